#pragma once
// The module's connection: found by its alias without regard to case, opened by adopting the
// host's connection through its engine, translating Oracle SQL, owning the transaction calls.
#include <QHash>
#include <QObject>
#include <QStringList>
#include <memory>

#include "platform/core/Exceptions.h"
#include "platform/db/Engine.h"
#include "platform/db/OracleDialect.h"

namespace orvex::db {

class Query;

class Database : public QObject {
    Q_OBJECT
public:
    explicit Database(QObject* parent = nullptr);
    ~Database() override;

    QString databaseName() const { return m_name; }
    void setDatabaseName(const QString& name) { m_name = name; }
    QString driverName;
    bool loginPrompt = false;
    QString sessionName = QStringLiteral("Default");

    // Connection parameters, one "KEY=VALUE" a line, in order.
    QStringList params;
    QString paramValue(const QString& key) const;
    void setParamValue(const QString& key, const QString& value);  // adds the key at the end when missing
    void removeParam(const QString& key);

    // Adopts the host's open connection; throws and stays closed when it cannot.
    void attachHandle(const QString& engine, void* connection);
    // Closes every dataset, then lets go of the handle (the host keeps it open). A handle that
    // the host has closed in the meantime is never touched again.
    void close();
    bool connected() const { return m_engine && m_engine->connected(); }
    Engine& engine() const;  // throws when not connected

    bool inTransaction() const;
    void startTransaction();
    void commit();
    void rollback();
    // A savepoint inside the active transaction; rolling back to it undoes only what followed it
    // (the datasets forget the writes they made since, as after a rollback).
    void savepoint(const char* name);
    void releaseSavepoint(const char* name);
    void rollbackToSavepoint(const char* name);

    void closeDatasets();
    const QList<Query*>& datasets() const { return m_datasets; }
    // Finishes fetching every open dataset (lazy datasets otherwise read on through writes and rollbacks).
    void finishPendingReads();

    std::shared_ptr<const Translation> translate(const QString& oracleSql);
    void execDirect(const QString& engineSql);  // runs the engine's own SQL as it stands

    static Database* find(const QString& name);

signals:
    // Before closeDatasets closes anything: owners of datasets keep what they want to bring back.
    void datasetsClosing();
    // After a handle was adopted: owners of datasets may open them again.
    void attached();

private:
    friend class Query;
    void transactionEnded(bool committed);
    void addDataset(Query* q);
    void removeDataset(Query* q);
    void connectionGone();

    QString m_name;
    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<OracleDialect> m_dialect;
    QList<Query*> m_datasets;
    // What this host's windows wrote last to each record (by table and key): a record holding it
    // was not changed by another user since.
    QHash<QString, QStringList> m_ownWrites;
};

// A savepoint: statements inside it take effect together or not at all.
class Savepoint {
public:
    Savepoint(Database& db, const char* name);
    ~Savepoint();
    void release();

private:
    Database& m_db;
    QString m_name;
    bool m_outermost;
    bool m_open = true;
};

}  // namespace orvex::db
