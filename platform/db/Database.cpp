/*
 * Holds one named connection handed over by the host, together with its dialect translator and the
 * Query datasets registered on it. Transactions and savepoints are run as plain statements through
 * execDirect, and every commit or rollback is passed on to each registered dataset. A process-wide
 * registry lets find() look a database up by name, ignoring case. Savepoint runs a block that
 * rolls back on destruction unless release() was called.
 */
#include "platform/db/Database.h"

#include "platform/db/Query.h"

namespace orvex::db {

namespace {
QList<Database*>& registry() {
    static QList<Database*> r;
    return r;
}
// Each entry is "KEY=value", and keys match ignoring case; an entry without '=' counts as a key in
// full.
int keyIndex(const QStringList& params, const QString& key) {
    for (int i = 0; i < params.size(); ++i) {
        const int eq = params[i].indexOf(u'=');
        const QString k = eq < 0 ? params[i] : params[i].left(eq);
        if (k.compare(key, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}
}  // namespace

Database::Database(QObject* parent) : QObject(parent) {
    registry().append(this);
}

Database::~Database() {
    registry().removeAll(this);
    close();
    // Datasets that outlive the database lose their pointer to it.
    for (Query* q : m_datasets) q->m_database = nullptr;
}

QString Database::paramValue(const QString& key) const {
    const int i = keyIndex(params, key);
    // For an entry without '=', indexOf gives -1, so mid(0) returns the whole entry.
    return i < 0 ? QString() : params[i].mid(params[i].indexOf(u'=') + 1);
}

void Database::setParamValue(const QString& key, const QString& value) {
    const int i = keyIndex(params, key);
    if (i < 0)
        params << key + QLatin1Char('=') + value;
    else
        params[i] = key + QLatin1Char('=') + value;
}

void Database::removeParam(const QString& key) {
    const int i = keyIndex(params, key);
    if (i >= 0) params.removeAt(i);
}

void Database::attachHandle(const QString& engine, void* connection) {
    auto adopted = Engine::create(engine, m_name);
    // The new handle is checked before close(), so the current connection is closed only once the
    // new one has passed the check.
    adopted->check(connection);
    close();
    adopted->adopt(connection, [this] { connectionGone(); });
    m_engine = std::move(adopted);
    m_dialect = std::make_unique<OracleDialect>(m_engine->dialectOutput());
    emit attached();
}

void Database::close() {
    closeDatasets();  // finishing the statements may be what lets a closed handle go
    if (m_engine) m_engine->release();
    m_engine.reset();
    m_dialect.reset();
}

void Database::connectionGone() {
    // The host closed its connection: forget it without a single call on it.
    if (m_engine) m_engine->forget();
    // The dialect is tied to the engine's output, so it goes along with the connection.
    m_dialect.reset();
}

Engine& Database::engine() const {
    // Every statement and every translation passes through this check, so using a detached
    // database fails with a message that names it.
    if (!m_engine || !m_engine->connected())
        throw Error(
            QStringLiteral("Database %1 is not connected: the host has not handed over its connection").arg(m_name));
    return *m_engine;
}

bool Database::inTransaction() const {
    return connected() && m_engine->inTransaction();
}

void Database::startTransaction() {
    if (inTransaction()) throw Error(QStringLiteral("Database %1: a transaction is already active").arg(m_name));
    execDirect(QStringLiteral("BEGIN"));
}

// Lazy datasets keep reading through a transaction: a rollback that aborts their read makes them
// read again after the rows they hold (Query::fetchOne), so nothing is fetched here.
void Database::commit() {
    execDirect(QStringLiteral("COMMIT"));
    transactionEnded(true);
}

void Database::rollback() {
    try {
        execDirect(QStringLiteral("ROLLBACK"));
    } catch (...) {
        // If ROLLBACK failed but the transaction is over anyway, the datasets are still told it
        // ended before the error goes on.
        if (!inTransaction()) transactionEnded(false);
        throw;
    }
    transactionEnded(false);
}

void Database::savepoint(const char* name) {
    execDirect(QStringLiteral("SAVEPOINT ") + QLatin1String(name));
}

void Database::releaseSavepoint(const char* name) {
    execDirect(QStringLiteral("RELEASE SAVEPOINT ") + QLatin1String(name));
}

void Database::rollbackToSavepoint(const char* name) {
    const QString n = QLatin1String(name);
    execDirect(QStringLiteral("ROLLBACK TO SAVEPOINT ") + n);
    // Rolling back to a savepoint is reported to the datasets like a rollback; the savepoint is
    // then released.
    transactionEnded(false);
    execDirect(QStringLiteral("RELEASE SAVEPOINT ") + n);
}

void Database::transactionEnded(bool committed) {
    // The loop runs over a copy, so changes made to m_datasets during the calls do not disturb it.
    const QList<Query*> open = m_datasets;
    for (Query* q : open) q->transactionEnded(committed);
}

void Database::closeDatasets() {
    emit datasetsClosing();
    const QList<Query*> open = m_datasets;
    for (Query* q : open) q->close();
}

void Database::finishPendingReads() {
    const QList<Query*> open = m_datasets;
    for (Query* q : open) q->fetchAll();
}

std::shared_ptr<const Translation> Database::translate(const QString& oracleSql) {
    // Called only for its check; it throws when not connected, before m_dialect is used.
    engine();
    return m_dialect->translate(oracleSql);
}

void Database::execDirect(const QString& engineSql) {
    engine().exec(engineSql);
}

Database* Database::find(const QString& name) {
    for (Database* d : registry())
        if (d->m_name.compare(name, Qt::CaseInsensitive) == 0) return d;
    return nullptr;
}

void Database::addDataset(Query* q) {
    // Registering the same dataset twice has no effect.
    if (!m_datasets.contains(q)) m_datasets.append(q);
}

void Database::removeDataset(Query* q) {
    m_datasets.removeAll(q);
}

// Outside a transaction the savepoint is a transaction of its own (a server takes a savepoint only
// inside one).
Savepoint::Savepoint(Database& db, const char* name)
    : m_db(db), m_name(QString::fromLatin1(name)), m_outermost(!db.inTransaction()) {
    m_db.execDirect(m_outermost ? QStringLiteral("BEGIN") : QStringLiteral("SAVEPOINT ") + m_name);
}

Savepoint::~Savepoint() {
    // A released savepoint leaves nothing to undo.
    if (!m_open) return;
    try {
        if (m_outermost) {
            m_db.execDirect(QStringLiteral("ROLLBACK"));
            return;
        }
        m_db.execDirect(QStringLiteral("ROLLBACK TO ") + m_name);
        m_db.execDirect(QStringLiteral("RELEASE ") + m_name);
    } catch (...) {
    }
}

void Savepoint::release() {
    m_db.execDirect(m_outermost ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + m_name);
    m_open = false;
}

}  // namespace orvex::db
