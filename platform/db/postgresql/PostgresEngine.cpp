#include "platform/db/postgresql/PostgresEngine.h"

#include <dlfcn.h>
#include <libpq-fe.h>

#include "platform/db/postgresql/LibPq.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <cmath>
#include <optional>

#include "platform/db/RowStore.h"
#include "platform/db/Values.h"
#include "platform/db/postgresql/PostgresDialect.h"

namespace orvex::db {

namespace {

// Type OIDs of the server's built-in types (pg_type.h), fixed since long.
enum : Oid {
    kBool = 16,
    kBytea = 17,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kText = 25,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kBpchar = 1042,
    kVarchar = 1043,
    kDate = 1082,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kNumeric = 1700,
};

QString fromUtf8(const char* s) {
    return s ? QString::fromUtf8(s) : QString();
}

// The kind of a failure, by its SQLSTATE (never by its wording, which follows the server's
// language) or, without one, by the connection's state.
DatabaseError::Kind kindOf(const QByteArray& state, PGconn* conn) {
    using Kind = DatabaseError::Kind;
    if (state == "23505") return Kind::UniqueViolation;
    if (state == "55P03") return Kind::Busy;  // lock_not_available (lock_timeout)
    if (state == "40P01" || state == "40001") return Kind::Conflict;  // deadlock, serialization failure
    if (state == "57014") return Kind::Timeout;  // query_canceled (statement_timeout)
    // connection exceptions, and the server ending the session (administrator, crash, shutdown)
    if (state.startsWith("08") || state == "57P01" || state == "57P02" || state == "57P03") return Kind::ConnectionLost;
    if (state.isEmpty() && conn && PQstatus(conn) == CONNECTION_BAD) return Kind::ConnectionLost;
    return Kind::Other;
}

// The server's error: its primary message for the user (and the host's message lookup); the
// SQLSTATE, detail, hint and context for the technical copy.
DatabaseError errorOf(const PGresult* res, PGconn* conn) {
    QString message = res ? fromUtf8(PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY)) : QString();
    if (message.isEmpty()) message = fromUtf8(res ? PQresultErrorMessage(res) : PQerrorMessage(conn)).trimmed();
    if (message.isEmpty()) message = fromUtf8(PQerrorMessage(conn)).trimmed();
    const QByteArray state = res ? QByteArray(PQresultErrorField(res, PG_DIAG_SQLSTATE)) : QByteArray();
    QStringList technical;
    if (!state.isEmpty()) technical << QStringLiteral("SQLSTATE: ") + QString::fromLatin1(state);
    if (res) {
        for (auto [field, label] : {std::pair{PG_DIAG_MESSAGE_DETAIL, "DETAIL: "},
                                    std::pair{PG_DIAG_MESSAGE_HINT, "HINT: "}, std::pair{PG_DIAG_CONTEXT, "CONTEXT: "}})
            if (const char* v = PQresultErrorField(res, field)) technical << QLatin1String(label) + fromUtf8(v);
    }
    // Codes are numbers for the data layer: the SQLSTATE's five characters read in base 36.
    const int code = state.isEmpty() ? -1 : int(state.toLongLong(nullptr, 36) & 0x7FFFFFFF);
    return DatabaseError::mapped(kindOf(state, conn), message, code, technical.join(QLatin1Char('\n')));
}


// A value as the server reads it in text form (NULL: no bytes).
struct Bound {
    bool null = true;
    bool binary = false;
    QByteArray bytes;
};

Bound toBound(const QVariant& value) {
    Bound b;
    if (isNull(value)) return b;
    b.null = false;
    switch (value.typeId()) {
        case QMetaType::Bool:
            b.bytes = value.toBool() ? "1" : "0";
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Char:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            b.bytes = value.toString().toLatin1();
            break;
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = value.toDouble();
            if (!std::isfinite(d)) throw DatabaseError(QStringLiteral("A number that is not finite cannot be stored"), -1);
            b.bytes = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
            break;
        }
        case QMetaType::QDateTime:
            b.bytes = toStoredDateTime(value.toDateTime()).toLatin1();
            break;
        case QMetaType::QDate:
            b.bytes = toStoredDateTime(QDateTime(value.toDate(), QTime(0, 0), Qt::UTC)).toLatin1();
            break;
        case QMetaType::QByteArray:
            b.binary = true;
            b.bytes = value.toByteArray();
            break;
        default: {
            const QString s = value.toString();
            if (s.isEmpty()) {
                b.null = true;  // Oracle's empty text is NULL
                break;
            }
            b.bytes = s.toUtf8();
        }
    }
    return b;
}

// A numeric text as the row store keeps numbers: whole ones within 64 bits as integers, whole
// ones beyond as their digits (exact, as the data layer reads them), others as reals.
enum class Numeric { Integer, Real, Digits };
Numeric numericKind(const char* s, int n, qint64* out) {
    int dot = -1;
    for (int i = 0; i < n; ++i) {
        if (s[i] == '.') dot = i;
        else if (s[i] == 'e' || s[i] == 'E' || s[i] == 'N' || s[i] == 'I') return Numeric::Real;
    }
    const int end = dot < 0 ? n : dot;
    for (int i = end + 1; i < n; ++i)
        if (s[i] != '0') return Numeric::Real;
    bool ok = false;
    *out = QByteArray::fromRawData(s, end).toLongLong(&ok);
    return ok ? Numeric::Integer : Numeric::Digits;
}

// A decimal's value as (sign, significant digits, place of the point), whatever its spelling:
// "12.50", "1.25e1" and "12.5" give the same key.
QByteArray decimalKey(const char* s, int n) {
    bool negative = false;
    int i = 0;
    if (i < n && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    QByteArray digits;
    int point = 0;  // digits before the decimal point
    bool seenPoint = false;
    for (; i < n && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (s[i] == '.') {
            seenPoint = true;
            continue;
        }
        if (s[i] < '0' || s[i] > '9') return {};
        if (digits.isEmpty() && s[i] == '0') {
            if (seenPoint) --point;  // a leading zero after the point moves it
            continue;
        }
        digits += s[i];
        if (!seenPoint) ++point;
    }
    if (i < n) point += QByteArray::fromRawData(s + i + 1, n - i - 1).toInt();
    while (digits.endsWith('0')) digits.chop(1);
    if (digits.isEmpty()) return "0";
    return (negative ? "-" : "+") + digits + 'e' + QByteArray::number(point);
}

// Whether a double holds the decimal exactly as written (its shortest spelling is the same number).
bool doubleHolds(const char* s, int n, double d) {
    const QByteArray shortest = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
    return decimalKey(shortest.constData(), int(shortest.size())) == decimalKey(s, n);
}

// NaN and the infinities of a numeric column: no value of the module holds them.
void refuseSpecialNumeric(const PGresult* res, int row, int col) {
    if (PQftype(res, col) != kNumeric || PQgetisnull(res, row, col)) return;
    const char* s = PQgetvalue(res, row, col);
    const char c = s[0] == '-' || s[0] == '+' ? s[1] : s[0];
    if (c == 'N' || c == 'I')
        throw DatabaseError(QStringLiteral("Column %1 holds %2, a value that cannot be shown or saved as a number")
                                .arg(QString::fromUtf8(PQfname(res, col)), QString::fromUtf8(s)),
                            -1);
}

// Reads one value of a result as the row store keeps values and hands it to `to`: the one place
// that knows the server's text form of each type. A numeric value that a double holds exactly is
// read as one; any other (more digits than a double has) stays its exact decimal text.
template <typename To>
void readValue(const PGresult* res, int row, int col, To& to) {
    if (PQgetisnull(res, row, col)) return to.null();
    const char* s = PQgetvalue(res, row, col);
    const int n = PQgetlength(res, row, col);
    switch (PQftype(res, col)) {
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid:
            return to.integer(QByteArray::fromRawData(s, n).toLongLong());
        case kBool:
            return to.integer(s[0] == 't' ? 1 : 0);
        case kNumeric:
        case kFloat4:
        case kFloat8: {
            qint64 whole = 0;
            switch (numericKind(s, n, &whole)) {
                case Numeric::Integer:
                    return to.integer(whole);
                case Numeric::Digits: {
                    int digits = 0;
                    while (digits < n && s[digits] != '.') ++digits;
                    return to.text(s, digits, false);
                }
                case Numeric::Real: {
                    const double d = QByteArray::fromRawData(s, n).toDouble();
                    if (PQftype(res, col) == kNumeric && !doubleHolds(s, n, d)) return to.text(s, n, false);
                    return to.real(d);
                }
            }
            return to.null();
        }
        case kBytea: {
            size_t len = 0;
            unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(s), &len);
            to.blob(bytes, int(len));
            PQfreemem(bytes);
            return;
        }
        default:
            if (n == 0) return to.null();  // Oracle has no empty text: '' is NULL to the module
            return to.text(s, n, true);
    }
}

// The value as the data layer hands it out.
struct ToVariant {
    QVariant value;
    void null() { value = {}; }
    void integer(qint64 v) { value = QVariant(v); }
    void real(double v) { value = QVariant(v); }
    void text(const char* s, int n, bool) { value = QVariant(QString::fromUtf8(s, n)); }
    void blob(const unsigned char* b, int n) { value = QVariant(QByteArray(reinterpret_cast<const char*>(b), n)); }
};

// The value appended to a row store's row.
struct ToRow {
    RowBuilder& out;
    bool dateColumn;
    void null() { out.putNull(); }
    void integer(qint64 v) { out.putInt(v); }
    void real(double v) { out.putReal(v); }
    void text(const char* s, int n, bool mayBeDate) {
        out.putText(reinterpret_cast<const uint8_t*>(s), n, mayBeDate && dateColumn);
    }
    void blob(const unsigned char* b, int n) { out.putBlob(b, n); }
};

// The column's declared type as a table gives it; empty for an expression (its values decide).
QString declaredType(const PGresult* desc, int col) {
    if (PQftable(desc, col) == InvalidOid) return {};  // an expression: its values decide, as on the embedded engine
    const int mod = PQfmod(desc, col);
    switch (PQftype(desc, col)) {
        case kNumeric:
            if (mod < 4) return QStringLiteral("NUMERIC");
            return QStringLiteral("NUMERIC(%1,%2)").arg(((mod - 4) >> 16) & 0xFFFF).arg((mod - 4) & 0xFFFF);
        case kVarchar:
            return mod < 4 ? QStringLiteral("VARCHAR") : QStringLiteral("VARCHAR(%1)").arg(mod - 4);
        case kBpchar:
            return mod < 4 ? QStringLiteral("CHAR") : QStringLiteral("CHAR(%1)").arg(mod - 4);
        case kText:
            return QStringLiteral("TEXT");
        case kInt2:
        case kInt4:
            return QStringLiteral("INTEGER");
        case kInt8:
            return QStringLiteral("BIGINT");
        case kFloat4:
        case kFloat8:
            return QStringLiteral("DOUBLE PRECISION");
        case kDate:
            return QStringLiteral("DATE");
        case kTimestamp:
        case kTimestampTz:
            return QStringLiteral("TIMESTAMP");
        case kBytea:
            return QStringLiteral("BLOB");
        default:
            return QStringLiteral("VARCHAR");
    }
}

// The small library that holds libpq's event procedure for the module (see watch/PgWatch.c).
struct WatchLibrary {
    using EventFn = void (*)(void*, int);
    void* (*watch)(PGconn*, EventFn, void*) = nullptr;
    void (*unwatch)(void*) = nullptr;

    static const WatchLibrary& get() {
        static const WatchLibrary lib = load();
        return lib;
    }

private:
    static WatchLibrary load() {
        WatchLibrary lib;
        QStringList candidates;
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&WatchLibrary::load), &info) && info.dli_fname)
            candidates << QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() +
                              QStringLiteral("/liborvex_pgwatch.so");
#ifdef ORVEX_PGWATCH_PATH
        candidates << QStringLiteral(ORVEX_PGWATCH_PATH);
#endif
        for (const QString& path : candidates) {
            // Never unloaded: libpq may call its procedure whenever the host closes the connection.
            void* h = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
            if (!h) continue;
            lib.watch = reinterpret_cast<decltype(lib.watch)>(dlsym(h, "orvex_pg_watch"));
            lib.unwatch = reinterpret_cast<decltype(lib.unwatch)>(dlsym(h, "orvex_pg_unwatch"));
            if (lib.watch && lib.unwatch) return lib;
            lib = WatchLibrary{};
        }
        return lib;
    }
};

// The parameter the server could not type: "... parameter $N".
int untypedParameter(const DatabaseError& e) {
    const QString m = e.message();
    const qsizetype at = m.lastIndexOf(QLatin1Char('$'));
    return at < 0 ? 0 : m.mid(at + 1).toInt();
}

struct Prepared {
    QByteArray name;
    PGresult* desc = nullptr;
    int params = 0;
    bool notNullKnown = false;
    std::vector<bool> notNull;  // per column: a table's column declared NOT NULL
    ~Prepared() { PQclear(desc); }
};

}  // namespace

// What the engine and its statements share: the connection (null once let go), the statements
// prepared on it, and the settings the module changed, to restore.
struct PgSession {
    PGconn* conn = nullptr;
    QString name;
    std::function<void()> gone;
    void* watch = nullptr;
    qint64 changes = 0;
    int counter = 0;
    // Prepared statements by text, most recently used first.
    std::list<std::pair<QString, std::shared_ptr<Prepared>>> order;
    std::unordered_map<QString, std::list<std::pair<QString, std::shared_ptr<Prepared>>>::iterator> cache;
    QList<QPair<QString, QString>> restore;  // setting, value before adopting
    QByteArray previousEncoding;
    std::shared_ptr<PostgresDialectOutput> output;
    QHash<QString, bool> sorts;  // whether a statement's plan sorts its whole result
    static constexpr size_t kCacheCapacity = 200;

    bool wasReset = false;  // PQreset: a new server session, without the module's settings
    // The settings were last made inside a transaction, whose rollback undoes them.
    bool settingsAtRisk = false;
    // The reported settings (DateStyle, client_encoding) the session had before: when one differs
    // from the module's, its report tells without a round trip whether a rollback undid them.
    bool reportTells = false;
    bool settingUp = false;

    PGconn* handle() {
        if (!conn)
            throw Error(
                QStringLiteral("Database %1 is not connected: the host has not handed over its connection").arg(name));
        if (!settingUp && (wasReset || settingsAtRisk)) keepSettings();
        return conn;
    }

    // The settings the module relies on hold before its next statement: made again after PQreset,
    // and after the host rolled back the transaction they were made in. The server reports
    // DateStyle and client_encoding on every change, so a rollback that undid them is seen without
    // asking; only when the session already had the module's values is the server asked, once the
    // transaction has ended.
    void keepSettings() {
        const PGTransactionStatusType tx = PQtransactionStatus(conn);
        if (tx == PQTRANS_INERROR || tx == PQTRANS_ACTIVE) return;  // refused now; tried at the next statement
        bool undone = wasReset;
        if (!undone) {
            const QByteArray dateStyle = PQparameterStatus(conn, "DateStyle");
            const QByteArray encoding = PQparameterStatus(conn, "client_encoding");
            undone = dateStyle != "ISO, YMD" || encoding != "UTF8";
            if (!undone) {
                if (reportTells) {
                    // Still the module's: no rollback since; once outside a transaction they are safe.
                    if (tx == PQTRANS_IDLE) settingsAtRisk = false;
                    return;
                }
                if (tx != PQTRANS_IDLE) return;  // the transaction they were made in may still be open
                undone = true;                   // ended: made again once, outside any transaction
            }
        }
        settingUp = true;
        auto done = qScopeGuard([this] { settingUp = false; });
        wasReset = false;
        if (qstrcmp(PQparameterStatus(conn, "client_encoding"), "UTF8") != 0) PQsetClientEncoding(conn, "UTF8");
        makeSettings();
        settingsAtRisk = PQtransactionStatus(conn) == PQTRANS_INTRANS;
    }

    // Every setting of the module in one statement.
    void makeSettings() {
        QByteArray sql = "SELECT ";
        QList<QByteArray> params;
        for (const auto& [setting, value] : settings()) {
            if (!params.isEmpty()) sql += ", ";
            sql += "set_config($" + QByteArray::number(params.size() + 1) + ", $" +
                   QByteArray::number(params.size() + 2) + ", false)";
            params << setting << value;
        }
        rows(sql.constData(), params);
    }

    // The settings the module's statements rely on, each restored when the module lets go.
    static const QList<QPair<QByteArray, QByteArray>>& settings() {
        static const QList<QPair<QByteArray, QByteArray>> wanted = {
            {"standard_conforming_strings", "on"},  // a backslash in a literal is a character
            {"DateStyle", "ISO, YMD"},              // dates read as yyyy-MM-dd HH:mm:ss
            {"IntervalStyle", "postgres"},
            {"lock_timeout", PostgresEngine::kLockTimeout},
            {"bytea_output", "hex"},
        };
        return wanted;
    }

    // Runs one command of the module's own; throws the server's error.
    void command(const char* sql) {
        PGresult* r = PQexec(handle(), sql);
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            DatabaseError e = errorOf(r, conn);
            PQclear(r);
            throw e;
        }
        PQclear(r);
    }
    // A query of the module's own with text parameters; the rows as text.
    QList<QStringList> rows(const char* sql, const QList<QByteArray>& params = {}) {
        std::vector<const char*> values;
        for (const QByteArray& p : params) values.push_back(p.constData());
        PGresult* r = PQexecParams(handle(), sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            DatabaseError e = errorOf(r, conn);
            PQclear(r);
            throw e;
        }
        QList<QStringList> out;
        for (int i = 0; i < PQntuples(r); ++i) {
            QStringList row;
            for (int c = 0; c < PQnfields(r); ++c)
                row << (PQgetisnull(r, i, c) ? QString() : QString::fromUtf8(PQgetvalue(r, i, c)));
            out << row;
        }
        PQclear(r);
        return out;
    }

    // Inside the host's open transaction a failing statement would abort all of it: each statement
    // runs under a savepoint of its own, rolled back when it fails.
    // Inside a transaction or savepoint of the module's own (a save, a delete), a failure ends in the
    // module's rollback of all of it: its statements need no savepoint each (two round trips saved
    // a statement). A statement that fails there leaves the transaction refusing everything until
    // that rollback; a later refusal ("current transaction is aborted") repeats the first failure,
    // which is the one the user must read.
    int moduleScopes = 0;
    std::optional<DatabaseError> firstFailure;
    void noteModuleCommand(const QByteArray& sql) {
        const QByteArray word = sql.trimmed().toUpper();
        if (word == "BEGIN" || word.startsWith("SAVEPOINT "))
            ++moduleScopes;
        else if (word.startsWith("RELEASE "))
            moduleScopes = std::max(0, moduleScopes - 1);
        else if (word.startsWith("ROLLBACK TO "))
            firstFailure.reset();  // the transaction takes statements again
        if (word == "COMMIT" || word == "ROLLBACK" || PQtransactionStatus(conn) == PQTRANS_IDLE) moduleScopes = 0;
        if (moduleScopes == 0) firstFailure.reset();
    }

    template <typename Run>
    PGresult* guarded(Run run) {
        PGconn* c = handle();
        if (PQtransactionStatus(c) == PQTRANS_IDLE) moduleScopes = 0;
        const bool inside = PQtransactionStatus(c) == PQTRANS_INTRANS && moduleScopes == 0;
        if (inside) command("SAVEPOINT orvex_statement");
        PGresult* r = run(c);
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            // The statement's own failure is what the user reads, whatever the rollback says.
            DatabaseError e = errorOf(r, c);
            PQclear(r);
            if (moduleScopes > 0) {
                static const int kAborted = int(QByteArray("25P02").toLongLong(nullptr, 36));
                if (e.code() == kAborted && firstFailure) throw *firstFailure;
                if (!firstFailure) firstFailure = e;
            }
            if (inside) {
                try {
                    command("ROLLBACK TO SAVEPOINT orvex_statement; RELEASE SAVEPOINT orvex_statement");
                } catch (...) {
                }
            }
            throw e;
        }
        if (inside) {
            try {
                command("RELEASE SAVEPOINT orvex_statement");
            } catch (...) {
                PQclear(r);
                throw;
            }
        }
        return r;
    }

    std::shared_ptr<Prepared> prepare(const QString& sql) {
        if (auto it = cache.find(sql); it != cache.end()) {
            order.splice(order.begin(), order, it->second);
            return it->second->second;
        }
        auto p = std::make_shared<Prepared>();
        p->name = "orvex_" + QByteArray::number(++counter);
        const QByteArray text = sql.toUtf8();
        // Parameters the server cannot type from their place (a bare SELECT $1, CONCAT($1)) are text.
        std::vector<Oid> types;
        static const int kIndeterminate = int(QByteArray("42P18").toLongLong(nullptr, 36));
        for (;;) {
            try {
                PQclear(guarded([&](PGconn* c) {
                    return PQprepare(c, p->name.constData(), text.constData(), int(types.size()),
                                     types.empty() ? nullptr : types.data());
                }));
                break;
            } catch (const DatabaseError& e) {
                const int n = untypedParameter(e);
                if (e.code() != kIndeterminate || n < 1 || n > 65535 || (size_t(n) <= types.size() && types[size_t(n - 1)]))
                    throw;
                if (types.size() < size_t(n)) types.resize(size_t(n), 0);
                types[size_t(n - 1)] = kText;
            }
        }
        p->desc = guarded([&](PGconn* c) { return PQdescribePrepared(c, p->name.constData()); });
        p->params = PQnparams(p->desc);
        order.emplace_front(sql, p);
        cache[sql] = order.begin();
        evict();
        return p;
    }

    // Which of a statement's columns are table columns declared NOT NULL (asked once per statement).
    void learnNotNull(Prepared& p) {
        p.notNullKnown = true;
        const int n = PQnfields(p.desc);
        p.notNull.assign(size_t(n), false);
        QHash<Oid, QSet<int>> declared;  // per table, its NOT NULL columns
        for (int c = 0; c < n; ++c) {
            const Oid table = PQftable(p.desc, c);
            const int column = PQftablecol(p.desc, c);
            if (table == InvalidOid || column <= 0) continue;
            if (!declared.contains(table)) {
                QSet<int>& set = declared[table];
                try {
                    for (const QStringList& row : rows("SELECT attnum FROM pg_attribute WHERE attrelid = $1 AND "
                                                       "attnum > 0 AND attnotnull",
                                                       {QByteArray::number(table)}))
                        set.insert(row.value(0).toInt());
                } catch (const std::exception&) {
                    // not known: the conditions keep their IS NULL part
                }
            }
            p.notNull[size_t(c)] = declared.value(table).contains(column);
        }
    }

    // Statements no one uses any more beyond the cache's size are deallocated on the server.
    void evict() {
        for (auto it = order.end(); order.size() > kCacheCapacity && it != order.begin();) {
            --it;
            if (it->second.use_count() > 1) continue;
            deallocate(*it->second);
            cache.erase(it->first);
            it = order.erase(it);
        }
    }
    void deallocate(const Prepared& p) {
        if (!conn || PQtransactionStatus(conn) == PQTRANS_INERROR) return;
        const QByteArray sql = "DEALLOCATE " + p.name;
        PQclear(PQexec(conn, sql.constData()));
    }
    void dropStatements(bool onServer) {
        if (onServer)
            for (const auto& [sql, p] : order) deallocate(*p);
        order.clear();
        cache.clear();
    }
};

namespace {

class PgStatement : public EngineStatement {
public:
    PgStatement(std::shared_ptr<PgSession> s, std::shared_ptr<Prepared> p)
        : m_session(std::move(s)), m_prepared(std::move(p)), m_values(size_t(m_prepared->params)) {}
    ~PgStatement() override { PQclear(m_result); }

    std::vector<int> parameterNumbers() const override {
        std::vector<int> out;
        for (int i = 1; i <= m_prepared->params; ++i) out.push_back(i);
        return out;
    }
    void bind(int number, const QVariant& value) override {
        if (number < 1 || number > m_prepared->params) return;
        m_values[size_t(number - 1)] = toBound(value);
    }
    Step step() override {
        if (!m_result) run();
        if (++m_row < PQntuples(m_result)) return Step::Row;
        m_row = PQntuples(m_result);
        return Step::Done;
    }
    void reset() override {
        PQclear(m_result);
        m_result = nullptr;
        m_row = -1;
    }
    int columnCount() const override { return PQnfields(m_prepared->desc); }
    QString columnName(int c) const override {
        // Names the server folded to lower case are the statement's upper-case ones.
        const QString n = QString::fromUtf8(PQfname(m_prepared->desc, c));
        return n == n.toLower() ? n.toUpper() : n;
    }
    QString columnDeclType(int c) const override { return declaredType(m_prepared->desc, c); }
    bool columnNotNull(int c) const override {
        if (!m_prepared->notNullKnown) m_session->learnNotNull(*m_prepared);
        return size_t(c) < m_prepared->notNull.size() && m_prepared->notNull[size_t(c)];
    }
    QVariant value(int c) const override {
        if (!m_result || m_row < 0 || m_row >= PQntuples(m_result)) return {};
        refuseSpecialNumeric(m_result, m_row, c);
        ToVariant v;
        readValue(m_result, m_row, c, v);
        return v.value;
    }
    void encodeRow(RowBuilder& out, int columns, const std::vector<bool>* dateColumns) const override {
        for (int c = 0; c < columns; ++c) refuseSpecialNumeric(m_result, m_row, c);  // before a part is encoded
        for (int c = 0; c < columns; ++c) {
            ToRow to{out, dateColumns && (*dateColumns)[size_t(c)]};
            readValue(m_result, m_row, c, to);
        }
    }

private:
    void run() {
        const int n = m_prepared->params;
        std::vector<const char*> values(size_t(n), nullptr);
        std::vector<int> lengths(size_t(n), 0), formats(size_t(n), 0);
        for (int i = 0; i < n; ++i) {
            const Bound& b = m_values[size_t(i)];
            if (b.null) continue;
            values[size_t(i)] = b.bytes.constData();
            lengths[size_t(i)] = int(b.bytes.size());
            formats[size_t(i)] = b.binary ? 1 : 0;
        }
        m_result = m_session->guarded([&](PGconn* c) {
            return PQexecPrepared(c, m_prepared->name.constData(), n, values.data(), lengths.data(), formats.data(), 0);
        });
        m_row = -1;
        if (PQresultStatus(m_result) == PGRES_COMMAND_OK) {
            const char* tuples = PQcmdTuples(m_result);
            m_session->changes = tuples && *tuples ? QByteArray(tuples).toLongLong() : 0;
        }
    }

    std::shared_ptr<PgSession> m_session;
    std::shared_ptr<Prepared> m_prepared;
    std::vector<Bound> m_values;
    PGresult* m_result = nullptr;
    int m_row = -1;
};

void onConnectionEvent(void* context, int event) {
    auto* session = static_cast<PgSession*>(context);
    if (event == 1) {
        // PQreset: a new server session, without the statements prepared on the old one and
        // without the module's settings (made again before the next statement).
        session->order.clear();
        session->cache.clear();
        session->sorts.clear();
        session->wasReset = true;
        return;
    }
    session->conn = nullptr;
    session->watch = nullptr;
    session->order.clear();
    session->cache.clear();
    if (session->gone) session->gone();
}

}  // namespace

PostgresEngine::PostgresEngine(QString connectionName) : m_name(std::move(connectionName)) {}

PostgresEngine::~PostgresEngine() {
    if (connected()) release();
}

bool PostgresEngine::connected() const {
    return m_session && m_session->conn;
}

void PostgresEngine::check(void* connection) const {
    auto* conn = static_cast<PGconn*>(connection);
    if (!conn) throw Error(QStringLiteral("Database %1: the host's database connection is closed").arg(m_name));
    if (PQstatus(conn) != CONNECTION_OK)
        throw Error(QStringLiteral("Database %1: the host's database connection cannot be used: %2")
                        .arg(m_name, fromUtf8(PQerrorMessage(conn)).trimmed()));
    if (PQtransactionStatus(conn) == PQTRANS_ACTIVE)
        throw Error(
            QStringLiteral("Database %1: the host's database connection is busy with a command of its own").arg(m_name));
}

PGconn* PostgresEngine::handle() const {
    if (!connected())
        throw Error(
            QStringLiteral("Database %1 is not connected: the host has not handed over its connection").arg(m_name));
    return m_session->conn;
}

void PostgresEngine::adopt(void* connection, std::function<void()> gone) {
    check(connection);
    auto session = std::make_shared<PgSession>();
    session->conn = static_cast<PGconn*>(connection);
    session->name = m_name;
    PGconn* conn = session->conn;

    // The settings the module's statements rely on, each restored when the module lets go.
    session->previousEncoding = pg_encoding_to_char(PQclientEncoding(conn));
    if (PQsetClientEncoding(conn, "UTF8") != 0)
        throw Error(QStringLiteral("Database %1: the connection does not take UTF-8 text: %2")
                        .arg(m_name, fromUtf8(PQerrorMessage(conn)).trimmed()));
    try {
        session->settingUp = true;
        QByteArray sql = "SELECT ";
        QList<QByteArray> names;
        for (const auto& [setting, value] : PgSession::settings()) {
            if (!names.isEmpty()) sql += ", ";
            sql += "current_setting($" + QByteArray::number(names.size() + 1) + ")";
            names << setting;
        }
        const QStringList before = session->rows(sql.constData(), names).value(0);
        for (int i = 0; i < names.size(); ++i)
            session->restore << qMakePair(QString::fromLatin1(names[i]), before.value(i));
        session->reportTells = before.value(names.indexOf("DateStyle")) != QLatin1String("ISO, YMD") ||
                               session->previousEncoding != "UTF8";
        session->makeSettings();
        session->settingsAtRisk = PQtransactionStatus(conn) == PQTRANS_INTRANS;
        session->settingUp = false;
    } catch (...) {
        for (const auto& [setting, before] : session->restore) {
            try {
                session->rows("SELECT set_config($1, $2, false)", {setting.toUtf8(), before.toUtf8()});
            } catch (...) {
            }
        }
        PQsetClientEncoding(conn, session->previousEncoding.constData());
        throw;
    }

    PostgresDialectOutput::Server server;
    std::weak_ptr<PgSession> weak = session;
    server.hasFunction = [weak](const QString& fn) {
        auto s = weak.lock();
        if (!s || !s->conn) return false;
        const int dot = fn.lastIndexOf(QLatin1Char('.'));
        if (dot < 0)
            return !s->rows("SELECT 1 FROM pg_proc WHERE proname = lower($1) AND pg_function_is_visible(oid)",
                            {fn.toUtf8()})
                        .isEmpty();
        return !s->rows("SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                        "WHERE n.nspname = lower($1) AND p.proname = lower($2)",
                        {fn.left(dot).toUtf8(), fn.mid(dot + 1).toUtf8()})
                    .isEmpty();
    };
    // What a column name is wherever it appears: dates count days in arithmetic, numbers lose the
    // trailing zeros of their scale in text. Asked when a statement first uses the name.
    server.columnKind = [weak](const QString& column) -> QString {
        auto s = weak.lock();
        if (!s || !s->conn) return {};
        try {
            const QString kind =
                s->rows("SELECT CASE WHEN bool_and(a.atttypid IN (1082, 1114, 1184)) THEN 'date' "
                        "WHEN bool_and(a.atttypid IN (20, 21, 23, 700, 701, 1700)) THEN 'number' END "
                        "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                        "JOIN pg_namespace n ON n.oid = c.relnamespace "
                        "WHERE upper(a.attname) = $1 AND a.attnum > 0 AND NOT a.attisdropped "
                        "AND c.relkind IN ('r', 'v', 'm', 'p', 'f') "
                        "AND n.nspname NOT IN ('pg_catalog', 'information_schema') AND n.nspname NOT LIKE 'pg_toast%'",
                        {column.toUtf8()})
                    .value(0)
                    .value(0);
            return kind;
        } catch (const std::exception&) {
            return {};
        }
    };
    // A database in the C locale upper-cases ASCII only: accents need a collation that knows them.
    const QString ctype = session->rows("SELECT current_setting('lc_ctype')").value(0).value(0);
    if (ctype == QLatin1String("C") || ctype == QLatin1String("POSIX")) {
        for (const char* candidate : {"und-x-icu", "C.utf8", "C.UTF-8", "en_US.utf8", "pt_BR.utf8"}) {
            if (!session->rows("SELECT 1 FROM pg_collation WHERE collname = $1 AND collencoding IN (-1, "
                               "pg_char_to_encoding('UTF8'))",
                               {QByteArray(candidate)})
                     .isEmpty()) {
                server.caseCollation = QString::fromLatin1(candidate);
                break;
            }
        }
    }
    session->output = std::make_shared<PostgresDialectOutput>(std::move(server));

    session->gone = std::move(gone);
    const WatchLibrary& lib = WatchLibrary::get();
    if (lib.watch) session->watch = lib.watch(conn, &onConnectionEvent, session.get());
    m_session = std::move(session);
}

void PostgresEngine::release() {
    if (!m_session) return;
    PgSession& s = *m_session;
    if (s.watch) WatchLibrary::get().unwatch(s.watch);
    s.watch = nullptr;
    s.gone = nullptr;
    if (s.conn) {
        s.dropStatements(true);
        for (const auto& [setting, before] : s.restore) {
            try {
                s.rows("SELECT set_config($1, $2, false)", {setting.toUtf8(), before.toUtf8()});
            } catch (...) {
                // an aborted transaction of the host's refuses it; its rollback restores the value
            }
        }
        if (!s.previousEncoding.isEmpty()) PQsetClientEncoding(s.conn, s.previousEncoding.constData());
    }
    s.conn = nullptr;
    m_session.reset();
}

void PostgresEngine::forget() {
    if (!m_session) return;
    m_session->watch = nullptr;
    m_session->gone = nullptr;
    m_session->conn = nullptr;
    m_session->dropStatements(false);
    m_session.reset();
}

std::unique_ptr<EngineStatement> PostgresEngine::prepare(const QString& sql) {
    handle();
    return std::make_unique<PgStatement>(m_session, m_session->prepare(sql));
}

void PostgresEngine::exec(const QString& sql) {
    const QByteArray text = sql.toUtf8();
    PGresult* r = PQexec(handle(), text.constData());
    const ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        DatabaseError e = errorOf(r, m_session->conn);
        PQclear(r);
        if (m_session->conn && PQtransactionStatus(m_session->conn) == PQTRANS_IDLE) m_session->moduleScopes = 0;
        throw e;
    }
    m_session->noteModuleCommand(text);
    const char* tuples = PQcmdTuples(r);
    if (tuples && *tuples) m_session->changes = QByteArray(tuples).toLongLong();
    PQclear(r);
}

bool PostgresEngine::inTransaction() const {
    if (!connected()) return false;
    const PGTransactionStatusType st = PQtransactionStatus(m_session->conn);
    return st == PQTRANS_INTRANS || st == PQTRANS_INERROR;
}

// A transaction-scoped advisory lock whose key is the table's name: the module's own class of
// keys ("ORVX") and an FNV-1a hash of the lower-case name. Waits at most lock_timeout.
void PostgresEngine::lockWriters(const QString& table) {
    if (!inTransaction()) throw Error(QStringLiteral("Database %1: a lock on writers needs a transaction").arg(m_name));
    quint32 hash = 2166136261u;
    for (const char c : table.trimmed().toLower().toUtf8()) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    const QByteArray key = QByteArray::number(qint32(hash));
    const char* values[] = {key.constData()};
    PQclear(m_session->guarded([&](PGconn* c) {
        return PQexecParams(c, "SELECT pg_advisory_xact_lock(1330796632, $1::integer)", 1, nullptr, values, nullptr,
                            nullptr, 0);
    }));
}

qint64 PostgresEngine::changes() const {
    return m_session ? m_session->changes : 0;
}

std::shared_ptr<const DialectOutput> PostgresEngine::dialectOutput() {
    handle();
    return m_session->output;
}

// The plan says so: its first node below a LIMIT is a sort of everything the scan gives.
bool PostgresEngine::sortsWholeResult(const QString& sql) {
    handle();
    if (sql.contains(QLatin1Char('$'))) return false;  // a plan with parameters needs their values
    // Asked once per statement text while the module holds the connection.
    if (auto it = m_session->sorts.constFind(sql); it != m_session->sorts.constEnd()) return it.value();
    const bool sorts = planSortsWholeResult(sql);
    if (m_session->sorts.size() > 1000) m_session->sorts.clear();
    m_session->sorts.insert(sql, sorts);
    return sorts;
}

bool PostgresEngine::planSortsWholeResult(const QString& sql) {
    QList<QStringList> plan;
    try {
        const QByteArray text = "EXPLAIN " + sql.toUtf8();
        PGresult* r = m_session->guarded([&](PGconn* c) { return PQexec(c, text.constData()); });
        for (int i = 0; i < PQntuples(r); ++i) plan << QStringList{QString::fromUtf8(PQgetvalue(r, i, 0))};
        PQclear(r);
    } catch (const std::exception&) {
        return false;
    }
    // A sort of every row below the limit (a top-N sort included, also under Gather Merge) of more
    // rows than a page statement sorts again at little cost; an incremental sort over an index
    // reads only what the page needs.
    static const QRegularExpression estimate(QStringLiteral("\\brows=(\\d+)"));
    for (const QStringList& line : plan) {
        const QString node = line.value(0).trimmed().remove(QLatin1String("->")).trimmed();
        if (!node.startsWith(QLatin1String("Sort ")) || !line.value(0).contains(QLatin1String("(cost="))) continue;
        const QRegularExpressionMatch m = estimate.match(line.value(0));
        if (!m.hasMatch() || m.captured(1).toLongLong() >= kSmallSort) return true;
    }
    return false;
}

}  // namespace orvex::db
