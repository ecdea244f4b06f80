#include "platform/db/sqlite/SqliteEngine.h"

#include <sqlite3.h>

#include "platform/db/RowStore.h"
#include "platform/db/sqlite/OracleFunctions.h"
#include "platform/db/sqlite/SqliteValues.h"

namespace orvex::db {

namespace {

DatabaseError::Kind kindOf(int extended) {
    if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY)
        return DatabaseError::Kind::UniqueViolation;
    if ((extended & 0xFF) == SQLITE_BUSY || (extended & 0xFF) == SQLITE_LOCKED) return DatabaseError::Kind::Busy;
    return DatabaseError::Kind::Other;
}

[[noreturn]] void fail(sqlite3* db, int rc) {
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    throw DatabaseError::mapped(kindOf(extended), msg, extended);
}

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

class SqliteStatement : public EngineStatement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* st) : m_db(db), m_st(st) {}
    ~SqliteStatement() override { sqlite3_finalize(m_st); }

    std::vector<int> parameterNumbers() const override {
        std::vector<int> out;
        const int count = sqlite3_bind_parameter_count(m_st);
        for (int i = 1; i <= count; ++i) {
            const char* name = sqlite3_bind_parameter_name(m_st, i);
            if (name && name[0] == '?') out.push_back(QByteArray(name + 1).toInt());
        }
        return out;
    }
    void bind(int number, const QVariant& value) override {
        const QByteArray name = '?' + QByteArray::number(number);
        const int i = sqlite3_bind_parameter_index(m_st, name.constData());
        if (i > 0) bindValue(m_st, i, value);
    }
    Step step() override {
        const int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW) return Step::Row;
        if (rc == SQLITE_DONE) return Step::Done;
        if ((rc & 0xFF) == SQLITE_ABORT) {
            sqlite3_reset(m_st);
            return Step::Aborted;
        }
        const QString msg = QString::fromUtf8(sqlite3_errmsg(m_db));
        const int extended = sqlite3_extended_errcode(m_db);
        sqlite3_reset(m_st);
        throw DatabaseError::mapped(kindOf(extended), msg, extended);
    }
    void reset() override { sqlite3_reset(m_st); }
    int columnCount() const override { return sqlite3_column_count(m_st); }
    QString columnName(int c) const override { return QString::fromUtf8(sqlite3_column_name(m_st, c)); }
    QString columnDeclType(int c) const override { return QString::fromUtf8(sqlite3_column_decltype(m_st, c)); }
    QVariant value(int c) const override { return columnValue(m_st, c); }
    void encodeRow(RowBuilder& out, int columns, const std::vector<bool>* dateColumns) const override {
        for (int c = 0; c < columns; ++c) {
            // The value's own accessors do not go through the statement again.
            sqlite3_value* v = sqlite3_column_value(m_st, c);
            switch (sqlite3_value_type(v)) {
                case SQLITE_INTEGER:
                    out.putInt(sqlite3_value_int64(v));
                    break;
                case SQLITE_FLOAT:
                    out.putReal(sqlite3_value_double(v));
                    break;
                case SQLITE_TEXT:
                    if (sqlite3_value_bytes(v) == 0) {  // Oracle has no empty text: '' is NULL
                        out.putNull();
                        break;
                    }
                    out.putText(sqlite3_value_text(v), sqlite3_value_bytes(v),
                                dateColumns && (*dateColumns)[size_t(c)]);
                    break;
                case SQLITE_BLOB:
                    out.putBlob(static_cast<const uint8_t*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
                    break;
                default:
                    out.putNull();
            }
        }
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_st;
};

constexpr const char* kWatchName = "ORVEX_CONNECTION_WATCH";

}  // namespace

// A function registered on the host's connection only for its destroy callback: SQLite runs it
// when the connection really closes (sqlite3_close, or the last statement of a zombie finalized),
// and so tells the engine that the handle is gone before anything could touch it again.
struct ConnectionWatch {
    std::function<void()> gone;
    static void noop(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_null(ctx); }
    static void destroyed(void* p) {
        auto* w = static_cast<ConnectionWatch*>(p);
        if (w->gone) w->gone();
        delete w;
    }
};

SqliteEngine::~SqliteEngine() {
    if (m_db) release();
}

void SqliteEngine::check(void* connection) const {
    if (!connection) throw Error(QStringLiteral("Database %1: the host's database connection is closed").arg(m_name));
    // A live connection answers a trivial statement; a closed one reports misuse.
    sqlite3_stmt* probe = nullptr;
    const int rc = sqlite3_prepare_v2(static_cast<sqlite3*>(connection), "SELECT 1", -1, &probe, nullptr);
    sqlite3_finalize(probe);
    if (rc != SQLITE_OK)
        throw Error(QStringLiteral("Database %1: the host's database connection cannot be used: %2")
                        .arg(m_name, QString::fromUtf8(sqlite3_errstr(rc))));
}

void SqliteEngine::adopt(void* connection, std::function<void()> gone) {
    check(connection);
    auto* db = static_cast<sqlite3*>(connection);
    auto* watch = new ConnectionWatch{};
    if (sqlite3_create_function_v2(db, kWatchName, 0, SQLITE_UTF8, watch, &ConnectionWatch::noop, nullptr, nullptr,
                                   &ConnectionWatch::destroyed) != SQLITE_OK) {
        // SQLite has already run the destroy callback on failure.
        throw Error(QStringLiteral("Database %1: the host's database connection cannot be used: %2")
                        .arg(m_name, QString::fromUtf8(sqlite3_errmsg(db))));
    }
    watch->gone = std::move(gone);
    m_watch = watch;
    m_registered = registerOracleFunctions(db);
    // Oracle has no double-quoted text literals: a misspelt "COLUMN" must fail, not become a string.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, -1, &m_previousDqs);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    m_db = db;
}

void SqliteEngine::release() {
    if (!m_db) return;
    unregisterOracleFunctions(m_db, m_registered);
    if (m_previousDqs >= 0) sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, m_previousDqs, nullptr);
    if (m_watch) {
        m_watch->gone = nullptr;  // our own removal is not the host closing the handle
        m_watch = nullptr;
        sqlite3_create_function_v2(m_db, kWatchName, 0, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    m_registered.clear();
    m_previousDqs = -1;
    m_db = nullptr;
}

void SqliteEngine::forget() {
    m_watch = nullptr;
    m_registered.clear();
    m_previousDqs = -1;
    m_db = nullptr;
}

sqlite3* SqliteEngine::handle() const {
    if (!m_db)
        throw Error(
            QStringLiteral("Database %1 is not connected: the host has not handed over its connection").arg(m_name));
    return m_db;
}

std::unique_ptr<EngineStatement> SqliteEngine::prepare(const QString& sql) {
    sqlite3* db = handle();
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        fail(db, rc);
    }
    if (!st) throw DatabaseError(QStringLiteral("empty statement"), SQLITE_MISUSE);
    return std::make_unique<SqliteStatement>(db, st);
}

void SqliteEngine::exec(const QString& sql) {
    sqlite3* db = handle();
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        const int extended = sqlite3_extended_errcode(db);
        throw DatabaseError::mapped(kindOf(extended), msg, extended);
    }
}

bool SqliteEngine::inTransaction() const {
    return m_db && !sqlite3_get_autocommit(m_db);
}

// A write that changes nothing still takes the write lock on the table's database file, which
// SQLite holds to the end of the transaction and grants to one connection at a time.
void SqliteEngine::lockWriters(const QString& table) {
    if (!inTransaction()) throw Error(QStringLiteral("Database %1: a lock on writers needs a transaction").arg(m_name));
    QStringList parts;
    for (QString part : table.split(QLatin1Char('.'))) {
        part = part.trimmed();
        if (part.startsWith(QLatin1Char('"')) && part.endsWith(QLatin1Char('"')) && part.size() > 1)
            part = part.mid(1, part.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
        parts << QLatin1Char('"') + part.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    }
    exec(QStringLiteral("DELETE FROM ") + parts.join(QLatin1Char('.')) + QStringLiteral(" WHERE 0"));
}

qint64 SqliteEngine::changes() const {
    return m_db ? sqlite3_changes64(m_db) : 0;
}

// SQLite runs the neutral form as it stands: the ORA_* functions are registered on the
// connection, and the host registers its package members under their neutral names.
std::shared_ptr<const DialectOutput> SqliteEngine::dialectOutput() {
    sqlite3* db = handle();
    return std::make_shared<NeutralDialectOutput>([db](const QString& fn) { return hasFunction(db, fn); });
}

// SQLite's plan says so: "USE TEMP B-TREE FOR ORDER BY" (not for its right part only).
bool SqliteEngine::sortsWholeResult(const QString& sql) {
    sqlite3* db = handle();
    const QByteArray text = "EXPLAIN QUERY PLAN " + sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    bool sorts = false;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QByteArray detail(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
        if (detail.contains("TEMP B-TREE FOR ORDER BY") && !detail.contains("RIGHT PART")) sorts = true;
    }
    sqlite3_finalize(st);
    return sorts;
}

int SqliteEngine::pendingStatements() const {
    int n = 0;
    if (m_db)
        for (sqlite3_stmt* s = sqlite3_next_stmt(m_db, nullptr); s; s = sqlite3_next_stmt(m_db, s))
            if (sqlite3_stmt_busy(s)) ++n;
    return n;
}

}  // namespace orvex::db
