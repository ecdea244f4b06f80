#pragma once
// A fresh host database on the test run's engine (TestHostDatabase: embedded, or a copy on the
// PostgreSQL server), attached to a connection named "data_base" as the module's would be.
#include <memory>
#include <ostream>

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "tests/support/TestHostDatabase.h"

struct sqlite3;

class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();

    QString engineName() const { return m_host->engineName(); }
    bool onServer() const { return m_host->pgHandle() != nullptr; }
    // The host's connection as the module takes it (sqlite3* or PGconn*).
    void* hostHandle() const { return m_host->handle(); }
    // The embedded engine's handle; null on the server (tests of the embedded engine's own parts).
    sqlite3* handle() const { return m_host->sqliteHandle(); }
    TestHostDatabase& host() { return *m_host; }
    orvex::db::Database& database() { return *m_database; }
    // Runs host-side SQL directly (fixtures): plain SQL that both engines take.
    void exec(const QString& sql) { m_host->exec(sql); }
    // Rows of host-side SQL run straight on the host's connection (TestHostDatabase::rows).
    QString hostRows(const QString& sql) const { return m_host->rows(sql); }
    // Opens Oracle SQL on "Data_Base" and renders every row as "a|b;c|d".
    QString rows(const QStringList& sql, const QList<QPair<QString, QVariant>>& params = {});
    // Where a further connection finds this database (a folder, or a connection string).
    QString folder() const { return m_host->location(); }
    // The rows of SQLite SQL run straight on an embedded host handle, rendered the same way.
    static QString staticRows(sqlite3* db, const QString& sql);

private:
    std::unique_ptr<TestHostDatabase> m_host;
    std::unique_ptr<orvex::db::Database> m_database;
};

// Renders the rows of an open query from the first: fields joined by "|", rows by ";".
QString renderRows(orvex::db::Query& q);

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// Skips the running test on the PostgreSQL run, with the reason (a test of the embedded engine itself).
#define ORVEX_SKIP_ON_SERVER(reason)                                                            \
    do {                                                                                        \
        if (TestHostDatabase::onServer()) GTEST_SKIP() << "embedded engine only: " << (reason); \
    } while (false)
