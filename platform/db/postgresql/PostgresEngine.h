#pragma once
// The server engine: the host's libpq connection to PostgreSQL. Statements are prepared on the
// server once per text and read whole (a page is a bounded statement), so nothing stays open on
// the connection between commands; inside the host's transaction each statement runs under a
// savepoint, so a failing one leaves the transaction as it was.
#include <list>
#include <memory>
#include <unordered_map>

#include "platform/db/Engine.h"

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace orvex::db {

struct PgSession;

class PostgresEngine : public Engine {
public:
    explicit PostgresEngine(QString connectionName);
    ~PostgresEngine() override;

    QString name() const override { return QStringLiteral("postgresql"); }
    void check(void* connection) const override;
    void adopt(void* connection, std::function<void()> gone) override;
    void release() override;
    void forget() override;
    bool connected() const override;

    std::unique_ptr<EngineStatement> prepare(const QString& sql) override;
    void exec(const QString& sql) override;
    bool inTransaction() const override;
    qint64 changes() const override;
    void lockWriters(const QString& table) override;

    std::shared_ptr<const DialectOutput> dialectOutput() override;
    bool nullsFirstAscending() const override { return false; }
    bool sortsWholeResult(const QString& sql) override;
    int pendingStatements() const override { return 0; }  // results are read whole
    int pageRows() const override { return 1024; }
    bool readsHoldConnection() const override { return false; }

    // How long a statement waits for another user's lock before it gives up (lock_timeout).
    static constexpr const char* kLockTimeout = "5s";
    // A sort of fewer rows (the planner's estimate) is paid again by each page rather than once.
    static constexpr qint64 kSmallSort = 20000;

private:
    PGconn* handle() const;
    bool planSortsWholeResult(const QString& sql);
    QString m_name;
    std::shared_ptr<PgSession> m_session;
};

}  // namespace orvex::db
