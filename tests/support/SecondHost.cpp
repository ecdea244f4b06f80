// A second host on the same host database, as another back-office computer runs it: its own
// process and connection, the built module loaded with dlopen, its windows driven by objectName.
// The engine is the test run's (ORVEX_TEST_ENGINE); DATABASE is the embedded database's folder or
// the server database's connection string.
// It takes one command a line on standard input and answers one line: "done <ms> <waits> <text>",
// where <waits> is how often the command waited for another connection's lock (the embedded
// engine's busy handler; 0 on the server, whose waits the test sees itself) and <text> the message
// the command met (a message box or the error dialog), if any.
//   orvex_second_host MODULE DATABASE
// Commands (codes are CODIGO_FORMA_PAGAMENTO):
//   show ROW          scrolls the list to that row (reads it that far)
//   sort COLUMN       a title click
//   open CODE TEXT    opens the editor on that record and types " TEXT" after its description;
//                     answers the description as it then stands
//   novo TEXT         Novo: the editor on a new record (PIX, species 7, type 9, history 203)
//   grava             Grava in the open editor
//   sair              Sair in the open editor, answering "Não" to saving
//   alter CODE TEXT   open + grava
//   delete CODE       Exclui, answering Sim
//   quit
#include <dlfcn.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cstdio>


#include "include/forma_pagamento_pdv.h"
#include "tests/support/BusyWaits.h"
#include "tests/support/ModalHelper.h"
#include "tests/support/TestHostDatabase.h"

namespace {

QWidget* visible(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
    return nullptr;
}
QWidget* list() {
    return visible("F_FormaPagamentoPDV");
}
QTableView* grid() {
    QWidget* l = list();
    return l ? l->findChild<QTableView*>("cxGrdFormaPgto") : nullptr;
}
QAbstractButton* button(QWidget* w, const char* name) {
    return w ? w->findChild<QAbstractButton*>(QLatin1String(name)) : nullptr;
}
int rowOfCode(qint64 code) {
    QAbstractItemModel* m = grid()->model();
    for (int r = 0;; ++r) {
        if (r >= m->rowCount()) {
            if (!m->canFetchMore({})) return -1;
            m->fetchMore({});
        }
        if (r < m->rowCount() && m->index(r, 0).data().toString().toLongLong() == code) return r;
    }
}
void typeInto(QWidget* w, const QString& text) {
    // As a window manager would: the window under the user's hands is active, the edit has the focus.
    QApplication::setActiveWindow(w->window());
    w->setFocus();
    QTest::keyClick(w, Qt::Key_End);
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

// Every message box or error dialog that opens is answered (with g_answer) and its text noted.
QStringList g_met;
const char* g_answer = "OK";
void watchModals() {
    QWidget* w = QApplication::activeModalWidget();
    if (w && w->isVisible()) {
        if (w->objectName() == QLatin1String("F_Erro")) {
            if (auto* memo = w->findChild<QPlainTextEdit*>("Memo1")) g_met << memo->toPlainText();
            if (auto* b = button(w, "SpeedButton1")) b->click();
        } else if (w->inherits("QMessageBox")) {
            g_met << modalText(w);
            clickButton(w, g_answer);
            clickButton(w, "OK");
        }
    }
    QTimer::singleShot(5, watchModals);
}
// Runs `act` and returns the texts of the boxes it met.
QString answering(const std::function<void()>& act, const char* answer = "OK") {
    g_met.clear();
    g_answer = answer;
    act();
    const QString met = g_met.join(QStringLiteral(" | "));
    g_met.clear();
    return met;
}

void reply(qint64 ms, const QString& text) {
    // The module lets go of a half-read list once control is back in the event loop: the command
    // ends there, as it does for a host between two clicks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    std::printf("done %lld %d %s\n", static_cast<long long>(ms), busyWaits(), text.simplified().toUtf8().constData());
    std::fflush(stdout);
    busyWaits() = 0;
}

void run(const QString& line) {
    const QString cmd = line.section(' ', 0, 0);
    const QString arg = line.section(' ', 1, 1);
    const QString rest = line.section(' ', 2);
    QElapsedTimer t;
    t.start();
    if (cmd == "show") {
        QAbstractItemModel* m = grid()->model();
        while (m->rowCount() <= arg.toInt() && m->canFetchMore({})) m->fetchMore({});
        grid()->setCurrentIndex(m->index(std::min(arg.toInt(), m->rowCount() - 1), 0));
        reply(t.elapsed(), {});
    } else if (cmd == "sort") {
        emit grid()->horizontalHeader()->sectionClicked(arg.toInt());
        reply(t.elapsed(), {});
    } else if (cmd == "open" || cmd == "alter" || cmd == "novo") {
        const bool novo = cmd == "novo";
        const QString text = novo ? line.section(' ', 1) : rest;
        if (!novo) {
            const int r = rowOfCode(arg.toLongLong());
            if (r < 0) return reply(t.elapsed(), QStringLiteral("no such code"));
            grid()->setCurrentIndex(grid()->model()->index(r, 0));
        }
        // The editor runs modally: this command answers from inside its loop, and later commands
        // (grava, sair) arrive there too.
        const bool alsoSave = cmd == "alter";
        QTimer::singleShot(0, [text, novo, alsoSave, t] {
            QWidget* ed = visible("F_FormaPagamentoPDVDetalhe");
            if (!ed) return reply(t.elapsed(), QStringLiteral("no editor"));
            auto* descricao = ed->findChild<QLineEdit*>("dbedtDescricao");
            typeInto(descricao, novo ? text : QLatin1Char(' ') + text);
            QString offered = descricao->text();  // what Grava will write
            if (novo) {
                for (QRadioButton* b : ed->findChildren<QRadioButton*>())
                    if (b->text() == QLatin1String("PIX")) b->click();
                const char* codes[][2] = {
                    {"dbedtEspecieCobranca", "7"}, {"dbedtTipoBaixa", "9"}, {"dbedtHistoricoBanc", "203"}};
                for (auto [name, value] : codes) {
                    auto* e = ed->findChild<QLineEdit*>(name);
                    answering([&] {
                        typeInto(e, value);
                        QTest::keyClick(e, Qt::Key_Return);
                    });
                }
                if (auto* sefaz = ed->findChild<QComboBox*>("edtCODIGO_PAGAMENTO_SEFAZ")) {
                    sefaz->setCurrentIndex(sefaz->findText("17", Qt::MatchStartsWith));
                    answering([sefaz] { emit sefaz->activated(sefaz->currentIndex()); });
                }
                if (auto* code = ed->findChild<QWidget*>("dbtxtCodigo")) offered = code->property("text").toString();
            }
            if (!alsoSave) return reply(t.elapsed(), offered);
            QElapsedTimer save;
            save.start();
            const QString met = answering([ed] { button(ed, "B_Grava")->click(); });
            reply(save.elapsed(), met);
        });
        button(list(), novo ? "B_Novo" : "B_Altera")->click();
    } else if (cmd == "grava") {
        QWidget* ed = visible("F_FormaPagamentoPDVDetalhe");
        if (!ed) return reply(t.elapsed(), QStringLiteral("no editor"));
        const QString met = answering([ed] { button(ed, "B_Grava")->click(); });
        reply(t.elapsed(),
              met + (visible("F_FormaPagamentoPDVDetalhe") ? QStringLiteral(" [editor open]") : QString()));
    } else if (cmd == "sair") {
        QWidget* ed = visible("F_FormaPagamentoPDVDetalhe");
        if (!ed) return reply(t.elapsed(), QStringLiteral("no editor"));
        QString met = answering([ed] { button(ed, "B_Sair")->click(); }, "No");
        met.remove(QRegularExpression(QStringLiteral("^Dados alterados[^|]*( \\| )?")));  // the question asked
        reply(t.elapsed(), met);
    } else if (cmd == "delete") {
        const int r = rowOfCode(arg.toLongLong());
        if (r < 0) return reply(t.elapsed(), QStringLiteral("no such code"));
        grid()->setCurrentIndex(grid()->model()->index(r, 0));
        QString met = answering([] { button(list(), "B_Exclui")->click(); }, "Yes");
        met.remove(QRegularExpression(QStringLiteral("^Deseja excluir registro\\?( \\| )?")));  // the question asked
        reply(t.elapsed(), met);
    } else if (cmd == "quit") {
        QApplication::quit();
    } else {
        reply(t.elapsed(), QStringLiteral("unknown command"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) return 3;
    auto dbSync = reinterpret_cast<decltype(&DBSync)>(dlsym(lib, "DBSync"));
    auto open = reinterpret_cast<decltype(&ex_F_FormaPagamentoPDV)>(dlsym(lib, "ex_F_FormaPagamentoPDV"));
    auto libExit = reinterpret_cast<decltype(&LibExit)>(dlsym(lib, "LibExit"));
    const QString engine = TestHostDatabase::engine();
    const QByteArray engineName = engine.toUtf8();
    void* db = TestHostDatabase::connect(engine, QString::fromLocal8Bit(argv[2]));
    if (engine != QLatin1String("postgresql")) countBusyWaits(static_cast<sqlite3*>(db));
    HostDatabase handle{sizeof(HostDatabase), engineName.constData(), db};
    dbSync(0, &handle, "LANGUAGE=1");
    open(0, false);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            input.setEnabled(false);
            QApplication::quit();
            return;
        }
        pending.append(buf, n);
        for (int nl; (nl = pending.indexOf('\n')) >= 0;) {
            const QString line = QString::fromUtf8(pending.left(nl)).trimmed();
            pending.remove(0, nl + 1);
            if (!line.isEmpty()) run(line);
        }
    });
    QTimer::singleShot(0, watchModals);
    std::printf("ready\n");
    std::fflush(stdout);
    app.exec();
    libExit();
    TestHostDatabase::disconnect(engine, db);
    dlclose(lib);
    return 0;
}
