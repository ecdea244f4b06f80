#pragma once
// A host as a real one is: the built module loaded with dlopen, the host database (on the test run's
// engine), the
// offline terminals' services running, and the module's windows reached only through Qt by
// objectName (none of the module's C++ classes are used across the library boundary).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMap>
#include <QTableView>
#include <QTest>

#include "include/forma_pagamento_pdv.h"
#include "tests/support/ModalHelper.h"
#include "tests/support/TestHostDatabase.h"
#include "tools/IsdmSimulator.h"

namespace e2e {

struct Module {
    void* lib = nullptr;
    decltype(&DBSync) dbSync = nullptr;
    decltype(&ex_F_FormaPagamentoPDV) open = nullptr;
    decltype(&LibExit) libExit = nullptr;

    Module() { load(); }
    ~Module() { unload(); }
    void load() {
        lib = dlopen(MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!lib) return;
        dbSync = reinterpret_cast<decltype(dbSync)>(dlsym(lib, "DBSync"));
        open = reinterpret_cast<decltype(open)>(dlsym(lib, "ex_F_FormaPagamentoPDV"));
        libExit = reinterpret_cast<decltype(libExit)>(dlsym(lib, "LibExit"));
    }
    void unload() {
        if (lib) dlclose(lib);
        lib = nullptr;
    }
};

// The host's side: its database and the two offline terminals' services.
struct Host {
    TestHostDatabase database;  // made here; the host works on connections of its own to it
    QByteArray engine = database.engineName().toUtf8();
    void* db = nullptr;  // the host's connection now (a reconnect replaces it)
    HostDatabase handle{};
    IsdmSimulator terminal3, terminal4;

    Host() {
        db = database.connect();
        handle = HostDatabase{sizeof(HostDatabase), engine.constData(), db};
        for (auto [sim, pdv] : {std::pair{&terminal3, 3}, std::pair{&terminal4, 4}}) {
            if (!sim->start()) continue;
            exec(QString(
                     "UPDATE ORVEX_PDV.PDV SET WS_WSTAVI_HOST = '%1', WS_WSTAVI_URL = '%2' WHERE SEQUENCIAL_PDV = %3")
                     .arg(sim->wsdlUrl(), sim->endpointUrl())
                     .arg(pdv));
        }
    }
    ~Host() { close(db); }
    // Where another host process finds the database (a folder, or a connection string).
    QString location() const { return database.location(); }
    void exec(const QString& sql) const { TestHostDatabase::exec(database.engineName(), db, sql); }
    // A reconnect: a new connection to the same database; the old one is returned (still open).
    void* reconnect() {
        void* old = db;
        db = database.connect();
        handle = HostDatabase{sizeof(HostDatabase), engine.constData(), db};
        return old;
    }
    // Closes a connection the host let go of.
    void close(void* connection) const { TestHostDatabase::disconnect(database.engineName(), connection); }
    // The register's rows as the database holds them: code -> description.
    QMap<qint64, QString> rows() const {
        QMap<qint64, QString> out;
        for (const QStringList& row : TestHostDatabase::table(
                 database.engineName(), db, "SELECT CODIGO_FORMA_PAGAMENTO, DESCRICAO FROM ORVEX_PDV.FORMA_PAGAMENTO"))
            out.insert(row[0].toLongLong(), row[1].isNull() ? QStringLiteral("") : row[1]);
        return out;
    }
};

inline QList<QWidget*> visibleLists() {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("F_FormaPagamentoPDV") && w->isVisible()) out << w;
    return out;
}
inline QWidget* visibleWindow(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
    return nullptr;
}
inline QTableView* grid(QWidget* list) {
    return list->findChild<QTableView*>("cxGrdFormaPgto");
}
inline QAbstractButton* button(QWidget* window, const char* name) {
    return window->findChild<QAbstractButton*>(QLatin1String(name));
}
// The rows a list shows: code -> description, every row fetched as scrolling would.
inline QMap<qint64, QString> shownRows(QWidget* list) {
    QMap<qint64, QString> out;
    QAbstractItemModel* m = grid(list)->model();
    while (m->canFetchMore({})) m->fetchMore({});
    int codeCol = -1, descCol = -1;
    for (int c = 0; c < m->columnCount(); ++c) {
        const QString t = m->headerData(c, Qt::Horizontal).toString();
        if (t == QStringLiteral("Código")) codeCol = c;
        if (t == QStringLiteral("Descrição")) descCol = c;
    }
    if (codeCol < 0 || descCol < 0) return out;
    for (int r = 0; r < m->rowCount(); ++r)
        out.insert(m->index(r, codeCol).data().toString().toLongLong(), m->index(r, descCol).data().toString());
    return out;
}
// Makes row r (in the grid's order) the list's current record.
inline void selectRow(QWidget* list, int r) {
    QTableView* g = grid(list);
    QAbstractItemModel* m = g->model();
    if (r >= 0 && r < m->rowCount()) g->setCurrentIndex(m->index(r, 0));
}
inline int rowOfCode(QWidget* list, qint64 code) {
    QAbstractItemModel* m = grid(list)->model();
    while (m->canFetchMore({})) m->fetchMore({});
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 0).data().toString().toLongLong() == code) return r;
    return -1;
}
inline void titleClick(QWidget* list, int column) {
    emit grid(list)->horizontalHeader()->sectionClicked(column);
}
inline void typeInto(QWidget* w, const QString& text) {
    w->setFocus();
    QTest::keyClick(w, Qt::Key_End);
    QTest::keyClicks(w, text);
}

}  // namespace e2e
