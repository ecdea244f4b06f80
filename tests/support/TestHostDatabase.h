#pragma once
// A fresh host database on the engine of the test run: ORVEX_TEST_ENGINE=sqlite (the default) an
// embedded one in a temporary folder, =postgresql a fresh copy on ./test's private server. Fixture
// SQL runs on it as the host's own SQL; what the fixtures write is plain SQL both engines take.
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

struct sqlite3;
typedef struct pg_conn PGconn;
class PgTestDatabase;

class TestHostDatabase {
public:
    // The environment variable that chooses the engine, and its value: "sqlite" or "postgresql".
    static constexpr const char* kEngineVariable = "ORVEX_TEST_ENGINE";
    static QString engine();
    static bool onServer() { return engine() == QLatin1String("postgresql"); }
    // Why the run's engine cannot be used ("" when it can): a server run without a server.
    static QString unavailable();

    // On the run's engine, or on the one named (a test that holds both); throws std::runtime_error.
    explicit TestHostDatabase(const QString& engineName = engine());
    ~TestHostDatabase();
    TestHostDatabase(const TestHostDatabase&) = delete;
    TestHostDatabase& operator=(const TestHostDatabase&) = delete;

    QString engineName() const { return m_engine; }
    // The host's connection as the module takes it: sqlite3* or PGconn*.
    void* handle() const { return m_handle; }
    sqlite3* sqliteHandle() const;  // null on the server
    PGconn* pgHandle() const;       // null on the embedded engine
    // Where a further connection finds the same database: the folder, or a connection string.
    QString location() const;

    // Host-side SQL on this connection (several statements allowed); throws std::runtime_error.
    void exec(const QString& sql) const { exec(m_engine, m_handle, sql); }
    // Rows of host-side SQL: fields joined by "|", rows by ";", NULL as an empty field, numbers
    // as the embedded engine writes them (no trailing fractional zeros); throws std::runtime_error.
    QString rows(const QString& sql) const { return rows(m_engine, m_handle, sql); }

    // A further connection to this database, as another host or a reconnect opens it.
    void* connect() const { return connect(m_engine, location()); }
    // The same on any connection of an engine.
    static void* connect(const QString& engine, const QString& location);
    static void disconnect(const QString& engine, void* connection);
    static void exec(const QString& engine, void* connection, const QString& sql);
    static QString rows(const QString& engine, void* connection, const QString& sql);
    // The same rows as lists of fields, a NULL as a null QString.
    static QList<QStringList> table(const QString& engine, void* connection, const QString& sql);

private:
    QString m_engine;
    QTemporaryDir m_dir;
    std::unique_ptr<PgTestDatabase> m_pg;
    void* m_handle = nullptr;
};

// A text as an SQL literal both engines read ('' inside doubled).
QString sqlText(const QString& value);
