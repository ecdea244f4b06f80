#pragma once
// A fresh database with the host's schema on the private PostgreSQL server that ./test starts
// (its connection string in ORVEX_PG_CONNINFO). The first one in a test program creates a template
// database with the schema; every further one is a file copy of it, dropped again at the end.
#include <QString>
#include <QStringList>

#include "tests/support/TestDatabase.h"  // PrintTo(QString)

typedef struct pg_conn PGconn;

class PgTestDatabase {
public:
    // The environment variable that holds the server's connection string.
    static constexpr const char* kConninfoVariable = "ORVEX_PG_CONNINFO";
    // Why no server is there (empty when it is): ORVEX_PG_SKIP_IF_NO_SERVER() skips with it.
    static QString unavailable();

    PgTestDatabase();  // throws std::runtime_error
    ~PgTestDatabase();
    PgTestDatabase(const PgTestDatabase&) = delete;
    PgTestDatabase& operator=(const PgTestDatabase&) = delete;

    PGconn* handle() const { return m_conn; }
    QString name() const { return m_name; }
    // A connection string to this database, for further connections (a second host).
    QString conninfo() const { return m_conninfo; }
    // Runs host-side PostgreSQL SQL straight on the handle (fixtures); throws std::runtime_error.
    void exec(const QString& sql);
    // The rows of PostgreSQL SQL run straight on a handle: fields as the server's text joined by
    // "|", rows by ";", NULL as an empty field (as TestDatabase::staticRows renders SQLite's).
    QString rows(const QString& sql) const { return staticRows(m_conn, sql); }
    static QString staticRows(PGconn* conn, const QString& sql);
    // The same rows as lists of fields, a NULL as a null QString; throws std::runtime_error.
    static QList<QStringList> table(PGconn* conn, const QString& sql);

private:
    QString m_name, m_conninfo;
    PGconn* m_conn = nullptr;
};

// Skips the running test with a clear message when no server is there (a test program run by hand
// without ./test); under ./test the server is always there.
#define ORVEX_PG_SKIP_IF_NO_SERVER()                                         \
    do {                                                                     \
        const QString orvexPgWhy = PgTestDatabase::unavailable();            \
        if (!orvexPgWhy.isEmpty()) GTEST_SKIP() << orvexPgWhy.toStdString(); \
    } while (false)
