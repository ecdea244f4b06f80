#include "tests/support/TestDatabase.h"

#include <sqlite3.h>

TestDatabase::TestDatabase() {
    m_db = host::EmbeddedDatabase::open(m_dir.path());
    m_database = std::make_unique<orvex::db::Database>();
    m_database->setDatabaseName(QStringLiteral("data_base"));
    m_database->attachHandle(QStringLiteral("sqlite"), m_db);
}

TestDatabase::~TestDatabase() {
    m_database.reset();
    host::EmbeddedDatabase::close(m_db);
}

QString renderRows(orvex::db::Query& q) {
    QStringList rows;
    q.first();
    while (!q.eof()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i) cells << q.field(i).asString();
        rows << cells.join(QLatin1Char('|'));
        q.next();
    }
    return rows.join(QLatin1Char(';'));
}

QString TestDatabase::rows(const QStringList& sql, const QList<QPair<QString, QVariant>>& params) {
    orvex::db::Query q;
    q.setDatabaseName(QStringLiteral("Data_Base"));
    q.setSql(sql);
    for (const auto& [name, value] : params) q.paramByName(name).setValue(value);
    q.open();
    return renderRows(q);
}

QString TestDatabase::staticRows(sqlite3* db, const QString& sql) {
    sqlite3_stmt* st = nullptr;
    QStringList rows;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList cells;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                cells << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            rows << cells.join('|');
        }
    }
    sqlite3_finalize(st);
    return rows.join(';');
}
