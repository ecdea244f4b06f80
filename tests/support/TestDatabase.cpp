/*
 * Pairs a fresh host database with an orvex::db::Database attached to its handle, so tests can run
 * SQL through the module's query layer or straight on the host connection and compare the rendered
 * rows.
 */
#include "tests/support/TestDatabase.h"

TestDatabase::TestDatabase() : m_host(std::make_unique<TestHostDatabase>()) {
    m_database = std::make_unique<orvex::db::Database>();
    m_database->setDatabaseName(QStringLiteral("data_base"));
    m_database->attachHandle(m_host->engineName(), m_host->handle());
}

TestDatabase::~TestDatabase() {
    // The database attached to the host's handle goes first, while that handle is still open.
    m_database.reset();
    m_host.reset();
}

QString renderRows(orvex::db::Query& q) {
    QStringList rows;
    // An empty result renders as an empty string.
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
    return TestHostDatabase::rows(QStringLiteral("sqlite"), db, sql);
}
