#pragma once
// The embedded engine: the host's SQLite connection, with the Oracle functions the dialect
// translates into registered on it while the module holds it.
#include "platform/db/Engine.h"

struct sqlite3;

namespace orvex::db {

class SqliteEngine : public Engine {
public:
    explicit SqliteEngine(QString connectionName) : m_name(std::move(connectionName)) {}
    ~SqliteEngine() override;

    QString name() const override { return QStringLiteral("sqlite"); }
    void check(void* connection) const override;
    void adopt(void* connection, std::function<void()> gone) override;
    void release() override;
    void forget() override;
    bool connected() const override { return m_db != nullptr; }

    std::unique_ptr<EngineStatement> prepare(const QString& sql) override;
    void exec(const QString& sql) override;
    bool inTransaction() const override;
    qint64 changes() const override;
    void lockWriters(const QString& table) override;

    std::shared_ptr<const DialectOutput> dialectOutput() override;
    bool nullsFirstAscending() const override { return true; }
    bool sortsWholeResult(const QString& sql) override;
    int pendingStatements() const override;

private:
    sqlite3* handle() const;
    QString m_name;
    sqlite3* m_db = nullptr;
    QStringList m_registered;
    int m_previousDqs = -1;
    struct ConnectionWatch* m_watch = nullptr;  // learns from SQLite when the host closes the handle
};

}  // namespace orvex::db
