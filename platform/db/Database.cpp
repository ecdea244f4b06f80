#include "platform/db/Database.h"

#include <sqlite3.h>

#include "platform/db/OracleFunctions.h"
#include "platform/db/Query.h"

namespace orvex::db {

namespace {
QList<Database*>& registry() {
    static QList<Database*> r;
    return r;
}
int keyIndex(const QStringList& params, const QString& key) {
    for (int i = 0; i < params.size(); ++i) {
        const int eq = params[i].indexOf(u'=');
        const QString k = eq < 0 ? params[i] : params[i].left(eq);
        if (k.compare(key, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}
}  // namespace

// A function registered on the host's connection only for its destroy callback: SQLite runs it
// when the connection really closes (sqlite3_close, or the last statement of a zombie finalized),
// and so tells the Database that the handle is gone before anything could touch it again.
struct ConnectionWatch {
    Database* owner;
    static void noop(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_null(ctx); }
    static void destroyed(void* p) {
        auto* w = static_cast<ConnectionWatch*>(p);
        if (w->owner) w->owner->connectionGone();
        delete w;
    }
};

namespace {
constexpr const char* kWatchName = "ORVEX_CONNECTION_WATCH";
}  // namespace

Database::Database(QObject* parent) : QObject(parent) {
    registry().append(this);
}

Database::~Database() {
    registry().removeAll(this);
    close();
    for (Query* q : m_datasets) q->m_database = nullptr;
}

QString Database::paramValue(const QString& key) const {
    const int i = keyIndex(params, key);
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

namespace {
// Whether the connection has a SQL function of this name, whatever its arguments: preparing a call
// with none tells, without listing every function the connection has.
bool hasFunction(sqlite3* db, const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    const QByteArray sql = "SELECT \"" + quoted.toUtf8() + "\"()";
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr);
    sqlite3_finalize(st);
    if (rc == SQLITE_OK) return true;
    const QByteArray msg = sqlite3_errmsg(db);
    if (msg.startsWith("wrong number of arguments")) return true;
    if (msg.startsWith("no such function")) return false;
    // Any other answer (a function refused without arguments in some other way): ask the list.
    bool found = false;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM pragma_function_list WHERE name = lower(?1)", -1, &st, nullptr) ==
        SQLITE_OK) {
        const QByteArray n = name.toUtf8();
        sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        found = sqlite3_step(st) == SQLITE_ROW;
    }
    sqlite3_finalize(st);
    return found;
}
}  // namespace

void Database::attachHandle(const QString& engine, void* connection) {
    if (engine != QLatin1String("sqlite"))
        throw Error(QStringLiteral("Database %1: unsupported database engine \"%2\"; this module works on the engine "
                                   "\"sqlite\"")
                        .arg(m_name, engine));
    if (!connection) throw Error(QStringLiteral("Database %1: the host's database connection is closed").arg(m_name));
    close();
    auto* db = static_cast<sqlite3*>(connection);
    // A live connection answers a trivial statement; a closed one reports misuse.
    sqlite3_stmt* probe = nullptr;
    const int rc = sqlite3_prepare_v2(db, "SELECT 1", -1, &probe, nullptr);
    sqlite3_finalize(probe);
    if (rc != SQLITE_OK)
        throw Error(QStringLiteral("Database %1: the host's database connection cannot be used: %2")
                        .arg(m_name, QString::fromUtf8(sqlite3_errstr(rc))));
    auto* watch = new ConnectionWatch{nullptr};
    if (sqlite3_create_function_v2(db, kWatchName, 0, SQLITE_UTF8, watch, &ConnectionWatch::noop, nullptr, nullptr,
                                   &ConnectionWatch::destroyed) != SQLITE_OK) {
        // SQLite has already run the destroy callback on failure.
        throw Error(QStringLiteral("Database %1: the host's database connection cannot be used: %2")
                        .arg(m_name, QString::fromUtf8(sqlite3_errmsg(db))));
    }
    watch->owner = this;
    m_watch = watch;
    m_registered = registerOracleFunctions(db);
    // Oracle has no double-quoted text literals: a misspelt "COLUMN" must fail, not become a string.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, -1, &m_previousDqs);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    m_db = db;
    m_dialect = std::make_unique<OracleDialect>([db](const QString& fn) { return hasFunction(db, fn); });
    emit attached();
}

void Database::close() {
    closeDatasets();  // finalizing the statements may be what lets a closed handle go
    if (!m_db) return;
    unregisterOracleFunctions(m_db, m_registered);
    if (m_previousDqs >= 0) sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, m_previousDqs, nullptr);
    stopWatching();
    m_registered.clear();
    m_previousDqs = -1;
    m_dialect.reset();
    m_db = nullptr;
}

void Database::stopWatching() {
    if (!m_watch) return;
    m_watch->owner = nullptr;  // our own removal is not the host closing the handle
    m_watch = nullptr;
    sqlite3_create_function_v2(m_db, kWatchName, 0, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void Database::connectionGone() {
    // The host closed its connection: forget it without a single call on it.
    m_watch = nullptr;
    m_registered.clear();
    m_previousDqs = -1;
    m_dialect.reset();
    m_db = nullptr;
}

sqlite3* Database::handle() const {
    if (!m_db)
        throw Error(
            QStringLiteral("Database %1 is not connected: the host has not handed over its connection").arg(m_name));
    return m_db;
}

bool Database::inTransaction() const {
    return m_db && !sqlite3_get_autocommit(m_db);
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
        if (!inTransaction()) transactionEnded(false);
        throw;
    }
    transactionEnded(false);
}

void Database::transactionEnded(bool committed) {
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
    handle();
    return m_dialect->translate(oracleSql);
}

void Database::execDirect(const QString& sqliteSql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(handle(), sqliteSql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        throw DatabaseError(msg, rc);
    }
}

void Database::raise(int rc) const {
    const QString msg = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw DatabaseError(msg, rc);
}

Database* Database::find(const QString& name) {
    for (Database* d : registry())
        if (d->m_name.compare(name, Qt::CaseInsensitive) == 0) return d;
    return nullptr;
}

void Database::addDataset(Query* q) {
    if (!m_datasets.contains(q)) m_datasets.append(q);
}

void Database::removeDataset(Query* q) {
    m_datasets.removeAll(q);
}

Savepoint::Savepoint(Database& db, const char* name) : m_db(db), m_name(QString::fromLatin1(name)) {
    m_db.execDirect(QStringLiteral("SAVEPOINT ") + m_name);
}

Savepoint::~Savepoint() {
    if (!m_open) return;
    try {
        m_db.execDirect(QStringLiteral("ROLLBACK TO ") + m_name);
        m_db.execDirect(QStringLiteral("RELEASE ") + m_name);
    } catch (...) {
    }
}

void Savepoint::release() {
    m_db.execDirect(QStringLiteral("RELEASE ") + m_name);
    m_open = false;
}

}  // namespace orvex::db
