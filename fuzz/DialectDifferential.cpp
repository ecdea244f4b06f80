// Differential run of the Oracle dialect: statements drawn from a seeded grammar of the forms the
// module relies on (outer joins, ROWNUM, DECODE/NVL, LIKE, dates, blocks) run through the dialect
// on one database and, written by hand in SQLite's own SQL, on a twin database. Every answer must
// match, or the dialect must refuse the statement with its error: a silent difference fails.
// Usage: dialect_differential [CASES] [SEED]
#include <sqlite3.h>

#include <QDate>
#include <QHash>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <random>

#include "platform/core/Exceptions.h"
#include "platform/db/OracleDialect.h"
#include "platform/db/sqlite/OracleFunctions.h"

namespace {

// TB.AID refers to TA.ID and TC.BID refers to TB.ID, so the outer joins have rows to miss. SQLite
// accepts the Oracle type names through its type affinity rules.
const char* kSchema =
    "CREATE TABLE TA (ID INTEGER PRIMARY KEY, NAME VARCHAR2(20), X NUMBER(5), Y NUMBER(5), D DATE);"
    "CREATE TABLE TB (ID INTEGER PRIMARY KEY, AID NUMBER(5), W NUMBER(5), V VARCHAR2(20));"
    "CREATE TABLE TC (ID INTEGER PRIMARY KEY, BID NUMBER(5), Z NUMBER(5));";

// One generator serves the whole run and is seeded in main, so a given seed reproduces every case
// in the same order.
std::mt19937 rng;
int pick(int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}
template <class T>
const T& oneOf(const QList<T>& l) {
    // The list must not be empty; pick includes both of its ends.
    return l[pick(0, int(l.size()) - 1)];
}

// Both databases get identical rows. Columns are NULL on a regular cycle (NAME every 7th row, X
// every 5th, Y every 4th, D every 6th), and the names mix case, accents, %, _ and !, so the LIKE
// cases hit these edges.
void seed(sqlite3* db) {
    sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    const QStringList names{"Ana", "ana", "ANA", "Bruno", "Cartão", "cartão", "50%", "a_b", "a!b", "Zé", "João", "x"};
    for (int i = 1; i <= 12; ++i) {
        const QString name = i % 7 == 0 ? "NULL" : "'" + names[i - 1] + "'";
        // Example: row 3 gives X = 21 % 11 - 3 = 7 and Y = 9 % 5 = 4.
        const QString x = i % 5 == 0 ? "NULL" : QString::number((i * 7) % 11 - 3);
        const QString y = i % 4 == 0 ? "NULL" : QString::number((i * 3) % 5);
        // Dates are stored as 'yyyy-MM-dd HH:mm:00' text, the form SQLite's date functions read;
        // the hour is i % 24 and the minute i * 7 % 60, both zero-padded.
        const QString d =
            i % 6 == 0 ? "NULL"
                       : "'" + QDate(2026, 11, 25).addDays(i * 3).toString("yyyy-MM-dd") +
                             QString(" %1:%2:00'").arg(i % 24, 2, 10, QChar('0')).arg(i * 7 % 60, 2, 10, QChar('0'));
        sqlite3_exec(db, QString("INSERT INTO TA VALUES (%1, %2, %3, %4, %5)").arg(i).arg(name, x, y, d).toUtf8(),
                     nullptr, nullptr, nullptr);
    }
    // AID is (i * 5) % 14 and NULL every 9th row, so TA row 5 gets two matches and row 3 none; W
    // only takes the values 0 and 2.
    for (int i = 1; i <= 15; ++i) {
        const QString v = i % 6 == 0 ? "NULL" : QString("'v%1'").arg(i);
        sqlite3_exec(db,
                     QString("INSERT INTO TB VALUES (%1, %2, %3, %4)")
                         .arg(i)
                         .arg(i % 9 == 0 ? "NULL" : QString::number((i * 5) % 14))
                         .arg((i * 2) % 4)
                         .arg(v)
                         .toUtf8(),
                     nullptr, nullptr, nullptr);
    }
    for (int i = 1; i <= 8; ++i)
        sqlite3_exec(db, QString("INSERT INTO TC VALUES (%1, %2, %3)").arg(i).arg((i * 3) % 16).arg(i * 10).toUtf8(),
                     nullptr, nullptr, nullptr);
}

// Cells become text so the two sides compare as strings. A float with no fraction below 1e15
// prints as an integer, so 2.0 on one side matches 2 on the other; other floats print with 9
// significant digits.
QString cell(sqlite3_stmt* st, int c) {
    switch (sqlite3_column_type(st, c)) {
        case SQLITE_NULL:
            return "NULL";
        case SQLITE_INTEGER:
            return QString::number(sqlite3_column_int64(st, c));
        case SQLITE_FLOAT: {
            const double d = sqlite3_column_double(st, c);
            if (d == std::trunc(d) && std::fabs(d) < 1e15) return QString::number(qint64(d));
            return QString::number(d, 'g', 9);
        }
        default:
            // Text and blob cells both go through sqlite3_column_text.
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
    }
}

// Runs statements; the rows of the last one as "a|b;c|d", or throws with SQLite's message.
QString run(sqlite3* db, const QStringList& statements, const QStringList& paramNames = {},
            const QHash<QString, qint64>& values = {}) {
    QStringList rows;
    for (const QString& s : statements) {
        rows.clear();
        sqlite3_stmt* st = nullptr;
        const QByteArray u = s.toUtf8();
        if (sqlite3_prepare_v2(db, u.constData(), int(u.size()), &st, nullptr) != SQLITE_OK)
            throw orvex::Error(QString::fromUtf8(sqlite3_errmsg(db)));
        // Parameters are named :1, :2 and so on; the digits after the prefix give a 1-based index
        // into paramNames, and that name looks up the value. An index or name that is not found
        // binds 0, the default of value().
        for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) {
            const int n = QByteArray(sqlite3_bind_parameter_name(st, i) + 1).toInt();
            sqlite3_bind_int64(st, i, values.value(paramNames.value(n - 1)));
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList cells;
            for (int c = 0; c < sqlite3_column_count(st); ++c) cells << cell(st, c);
            rows << cells.join('|');
        }
        // Finalizing before the check releases the statement on the error path as well.
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) throw orvex::Error(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    return rows.join(';');
}

// Captures the full content of the three tables. Blocks are compared this way because their effect
// is on the data, not on a result set.
QString snapshot(sqlite3* db) {
    return run(db, {"SELECT * FROM TA ORDER BY ID"}) + " / " + run(db, {"SELECT * FROM TB ORDER BY ID"}) + " / " +
           run(db, {"SELECT * FROM TC ORDER BY ID"});
}

struct Case {
    QString oracle, sqlite;
    QList<QPair<QString, qint64>> params;  // bound on the Oracle side; written as literals on the SQLite side
    // Translate: the dialect must accept the statement and the answers must match. Refuse: it must
    // throw. Either: a refusal passes, and a translation must match.
    enum { Translate, Refuse, Either } expect = Translate;
    bool block = false;
};

// Oracle date literal with an explicit format; the SQLite side compares against 'yyyy-MM-dd
// 00:00:00'.
QString dateLiteral(const QDate& d) {
    return "TO_DATE('" + d.toString("dd/MM/yyyy") + "', 'DD/MM/YYYY')";
}

// Oracle (+) joins are tested against ANSI LEFT JOINs. A (+) on B.W makes the constant part of the
// join, so the twin puts it in the ON clause, while the NVL filter on A stays in WHERE. The (+) is
// written on either side of the equality.
Case outerJoin() {
    Case c;
    const bool reversed = pick(0, 1), extraA = pick(0, 1), extraB = pick(0, 1), third = pick(0, 2) == 0;
    const int k = pick(-3, 7), m = pick(0, 3);
    c.oracle = "SELECT A.ID, B.ID, B.V" + QString(third ? ", C.Z" : "") + " FROM TA A, TB B" + (third ? ", TC C" : "") +
               " WHERE " + (reversed ? "B.AID(+) = A.ID" : "A.ID = B.AID(+)");
    c.sqlite = "SELECT A.ID, B.ID, B.V" + QString(third ? ", C.Z" : "") + " FROM TA A LEFT JOIN TB B ON A.ID = B.AID" +
               (extraB ? QString(" AND B.W = %1").arg(m) : "") + (third ? " LEFT JOIN TC C ON B.ID = C.BID" : "");
    if (extraB) c.oracle += QString(" AND B.W(+) = %1").arg(m);
    if (third) c.oracle += " AND B.ID = C.BID(+)";
    if (extraA) {
        c.oracle += QString(" AND NVL(A.X, 0) > %1").arg(k);
        c.sqlite += QString(" WHERE IFNULL(A.X, 0) > %1").arg(k);
    }
    c.oracle += " ORDER BY 1, 2";
    c.sqlite += " ORDER BY 1, 2";
    return c;
}

// ROWNUM is matched by LIMIT: < n keeps n - 1 rows, <= n keeps n, and the count never goes below
// zero. Example: n = -2 with <= gives LIMIT 0; n = 5 with < gives LIMIT 4.
Case rownum() {
    Case c;
    const int n = pick(-2, 9);
    const bool strict = pick(0, 1), param = pick(0, 1), plain = pick(0, 2) == 0;
    const int rows = std::max(0, strict ? n - 1 : n);
    // The plain form applies ROWNUM to a filtered, unordered table; the other applies it to a
    // subquery ordered by ID descending.
    const QString inner = plain ? "SELECT ID, NAME FROM TA WHERE NVL(Y, 0) >= 1"
                                : "SELECT * FROM (SELECT ID, NAME FROM TA ORDER BY ID DESC)";
    c.oracle = inner + (plain ? " AND" : " WHERE") + " ROWNUM " + (strict ? "<" : "<=") + " " +
               (param ? QString(":n") : QString::number(n));
    if (param) c.params = {{"n", n}};
    c.sqlite = QString(inner).replace("NVL(", "IFNULL(") + QString(" LIMIT %1").arg(rows);
    // Cases 0 and 1 swap in forms the dialect must refuse: ROWNUM combined with COUNT(*) or with
    // DISTINCT. Case 2 uses a fractional bound, drops the parameter and expects the same rows as
    // the whole part; for example, n = -2 gives <= 2.5 and LIMIT 2.
    switch (pick(0, 5)) {
        case 0:
            c.oracle = QString("SELECT COUNT(*) FROM TA WHERE ROWNUM <= %1").arg(n);
            c.expect = Case::Refuse;
            break;
        case 1:
            c.oracle = QString("SELECT DISTINCT Y FROM TA WHERE ROWNUM <= %1").arg(n);
            c.expect = Case::Refuse;
            break;
        case 2:
            c.oracle = QString("SELECT * FROM (SELECT ID FROM TA ORDER BY ID) WHERE ROWNUM <= %1.5").arg(std::abs(n));
            c.params.clear();
            c.sqlite = QString("SELECT * FROM (SELECT ID FROM TA ORDER BY ID) LIMIT %1").arg(std::abs(n));
            break;
        default:
            break;
    }
    return c;
}

// DECODE treats NULL as equal to NULL, so the twin uses IS, which does the same, where = would
// not. A DECODE without a default gives NULL, hence ELSE NULL.
Case decodeNvl() {
    Case c;
    // Each search value is NULL about one time in four.
    const QString a = pick(0, 3) == 0 ? "NULL" : QString::number(pick(-3, 7));
    const QString b = pick(0, 3) == 0 ? "NULL" : QString::number(pick(-3, 7));
    const bool other = pick(0, 1);
    const int k = pick(-5, 5);
    c.oracle = QString("SELECT ID, DECODE(X, %1, 'r1', %2, 'r2'%3), NVL(Y, %4), NVL(NAME, 'none') FROM TA")
                   .arg(a, b, other ? ", 'other'" : "")
                   .arg(k);
    c.sqlite = QString(
                   "SELECT ID, CASE WHEN X IS %1 THEN 'r1' WHEN X IS %2 THEN 'r2' ELSE %3 END, IFNULL(Y, %4), "
                   "IFNULL(NAME, 'none') FROM TA")
                   .arg(a, b, other ? "'other'" : "NULL")
                   .arg(k);
    // In half the cases DECODE and NVL are also used in a WHERE filter.
    if (pick(0, 1)) {
        const int v = pick(-3, 7);
        c.oracle += QString(" WHERE DECODE(X, %1, 1, 0) = 1 OR NVL(Y, -1) = %2").arg(a).arg(v);
        c.sqlite += QString(" WHERE CASE WHEN X IS %1 THEN 1 ELSE 0 END = 1 OR IFNULL(Y, -1) = %2").arg(a).arg(v);
    }
    c.oracle += " ORDER BY ID";
    c.sqlite += " ORDER BY ID";
    return c;
}

// The pattern has 1 to 5 pieces, and ! escapes the % _ or ! that follows it.
Case like() {
    Case c;
    const QStringList pieces{"a", "A", "n", "ã", "o", "%", "_", "!%", "!_", "!!", "5", "0", "Z", "é", "x", "b"};
    QString pattern;
    const int len = pick(1, 5);
    bool escaped = false;
    for (int i = 0; i < len; ++i) {
        const QString p = oneOf(pieces);
        escaped = escaped || p.startsWith('!');
        pattern += p;
    }
    // ESCAPE is always used once an escaped piece has been drawn, and one time in four otherwise;
    // without it every ! is removed, so no stray escape character remains.
    const bool useEscape = escaped || pick(0, 3) == 0;
    if (!useEscape) pattern.replace("!", "");
    if (pattern.isEmpty()) pattern = "%";
    const bool negated = pick(0, 3) == 0;
    const QString esc = useEscape ? " ESCAPE '!'" : "";
    c.oracle = "SELECT ID FROM TA WHERE NAME " + QString(negated ? "NOT " : "") + "LIKE '" + pattern + "'" + esc +
               " ORDER BY ID";
    c.sqlite = c.oracle;  // SQLite's LIKE once it respects case (the twin runs with case_sensitive_like)
    return c;
}

// Covers DATE arithmetic: a number added to a date counts days, TRUNC drops the time, and the
// difference of two dates is in days. Each variant has its twin written with date, datetime and
// julianday.
Case dates() {
    Case c;
    const QDate day = QDate(2026, 11, 25).addDays(pick(0, 40));
    const int k = pick(-40, 40);
    switch (pick(0, 5)) {
        case 0:
            c.oracle = "SELECT ID FROM TA WHERE D >= " + dateLiteral(day) + " ORDER BY ID";
            c.sqlite = "SELECT ID FROM TA WHERE D >= '" + day.toString("yyyy-MM-dd") + " 00:00:00' ORDER BY ID";
            break;
        case 1:
            c.oracle = QString("SELECT ID, D + %1 FROM TA ORDER BY ID").arg(k);
            c.sqlite = QString("SELECT ID, datetime(D, '%1 days') FROM TA ORDER BY ID")
                           .arg(k >= 0 ? "+" + QString::number(k) : QString::number(k));
            break;
        case 2:
            c.oracle = "SELECT ID, TRUNC(D), TRUNC(D) - 1 FROM TA ORDER BY ID";
            c.sqlite = "SELECT ID, date(D) || ' 00:00:00', date(D, '-1 days') || ' 00:00:00' FROM TA ORDER BY ID";
            break;
        case 3:
            c.oracle = "SELECT ID, D - " + dateLiteral(day) + " FROM TA ORDER BY ID";
            // The twin rounds the difference to whole seconds and divides by 86400.0, which gives
            // days as a float.
            c.sqlite = "SELECT ID, round((julianday(D) - julianday('" + day.toString("yyyy-MM-dd") +
                       "')) * 86400) / 86400.0 FROM TA ORDER BY ID";
            break;
        case 4:
            c.oracle = QString("SELECT ID FROM TA WHERE TRUNC(D) + %1 < %2 ORDER BY ID").arg(k).arg(dateLiteral(day));
            c.sqlite = QString("SELECT ID FROM TA WHERE datetime(date(D), '%1 days') < '%2 00:00:00' ORDER BY ID")
                           .arg(k >= 0 ? "+" + QString::number(k) : QString::number(k), day.toString("yyyy-MM-dd"));
            break;
        default:
            // 1 / 24 is one hour. X / 4 must keep its fraction, so the twin multiplies by 1.0 to
            // avoid SQLite's integer division.
            c.oracle = "SELECT ID, D + 1 / 24, X / 4, X * 2 - Y FROM TA ORDER BY ID";
            c.sqlite = "SELECT ID, datetime(D, '+1 hours'), X * 1.0 / 4, X * 2 - Y FROM TA ORDER BY ID";
            break;
    }
    return c;
}

// An Oracle block with an update, a delete without FROM, and an insert; the twin joins the same
// statements with ";\n", and main splits them back. The insert can collide with an existing TC id
// (5 to 8, or ids added by earlier blocks), and the block then fails on both sides.
Case block() {
    Case c;
    c.block = true;
    const int i = pick(1, 14), j = pick(0, 15), k = pick(-3, 3), id = pick(5, 12), z = pick(0, 99);
    const QStringList oracle{QString("UPDATE TA SET X = NVL(X, 0) + %1 WHERE ID = %2").arg(k).arg(i),
                             QString("DELETE TB WHERE AID = %1").arg(j),
                             QString("INSERT INTO TC (ID, BID, Z) VALUES (%1, %2, %3)").arg(id).arg(j).arg(z)};
    const QStringList sqlite{QString("UPDATE TA SET X = IFNULL(X, 0) + %1 WHERE ID = %2").arg(k).arg(i),
                             QString("DELETE FROM TB WHERE AID = %1").arg(j),
                             QString("INSERT INTO TC (ID, BID, Z) VALUES (%1, %2, %3)").arg(id).arg(j).arg(z)};
    c.oracle = "BEGIN " + oracle.join("; ") + "; END;";
    c.sqlite = sqlite.join(";\n");
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    // Defaults to 400 cases and a fixed seed; a non-numeric count makes atoi return 0, and then no
    // case runs.
    const int cases = argc > 1 ? atoi(argv[1]) : 400;
    const unsigned seedValue = argc > 2 ? unsigned(strtoul(argv[2], nullptr, 10)) : 20261213u;
    rng.seed(seedValue);
    sqlite3 *ora = nullptr, *lite = nullptr;
    // Two in-memory databases: ora runs the dialect's output with the Oracle functions registered,
    // and lite runs the hand-written twin.
    sqlite3_open(":memory:", &ora);
    sqlite3_open(":memory:", &lite);
    seed(ora);
    seed(lite);
    orvex::db::registerOracleFunctions(ora);
    // Turns off double-quoted string literals in DML on the dialect's side, so a double-quoted
    // name can only be an identifier, as in Oracle.
    sqlite3_db_config(ora, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    // Only the twin is switched; the dialect's database keeps SQLite's default LIKE.
    sqlite3_exec(lite, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr);
    orvex::db::OracleDialect dialect;
    int translated = 0, refused = 0, failures = 0;
    for (int n = 0; n < cases; ++n) {
        Case c;
        // The kinds rotate in a fixed order, so every sixth case is a block and each kind gets a
        // sixth of the run.
        switch (n % 6) {
            case 0:
                c = outerJoin();
                break;
            case 1:
                c = rownum();
                break;
            case 2:
                c = decodeNvl();
                break;
            case 3:
                c = like();
                break;
            case 4:
                c = dates();
                break;
            default:
                c = block();
        }
        QString got, want, problem;
        try {
            // A refusal throws orvex::Error here and is counted in the catch below.
            const auto tr = dialect.translate(c.oracle);
            QHash<QString, qint64> values;
            for (const auto& [name, v] : c.params) values.insert(name, v);
            if (c.block) {
                // Each side opens a savepoint and rolls back to it on failure, so a block keeps
                // either all or none of its changes. Changes from successful blocks stay and carry
                // over to later cases on both databases alike.
                sqlite3_exec(ora, "SAVEPOINT B", nullptr, nullptr, nullptr);
                sqlite3_exec(lite, "SAVEPOINT B", nullptr, nullptr, nullptr);
                bool oraFailed = false, liteFailed = false;
                try {
                    run(ora, tr->statements, tr->paramNames, values);
                } catch (const orvex::Error&) {
                    oraFailed = true;
                    sqlite3_exec(ora, "ROLLBACK TO B", nullptr, nullptr, nullptr);
                }
                try {
                    run(lite, c.sqlite.split(";\n"));
                } catch (const orvex::Error&) {
                    liteFailed = true;
                    sqlite3_exec(lite, "ROLLBACK TO B", nullptr, nullptr, nullptr);
                }
                sqlite3_exec(ora, "RELEASE B", nullptr, nullptr, nullptr);
                sqlite3_exec(lite, "RELEASE B", nullptr, nullptr, nullptr);
                // The marker makes a failure on only one side show as a difference, while a
                // failure on both sides still compares equal.
                got = snapshot(ora) + (oraFailed ? " (failed)" : "");
                want = snapshot(lite) + (liteFailed ? " (failed)" : "");
            } else {
                // The twin takes no parameters, because their values are already written into its
                // text as literals.
                got = run(ora, tr->statements, tr->paramNames, values);
                want = run(lite, {c.sqlite});
            }
            ++translated;
            // A Refuse case that translates fails even when its answers match.
            if (c.expect == Case::Refuse)
                problem = "translated a statement that has no faithful translation";
            else if (got != want)
                problem = "answers differ";
        } catch (const orvex::Error& e) {
            ++refused;
            // A refusal in a Refuse or Either case is counted but is not a failure.
            if (c.expect == Case::Translate) problem = "refused: " + e.message();
        }
        if (!problem.isEmpty()) {
            ++failures;
            // The case number and seed are printed so the failing case can be replayed.
            std::fprintf(stderr, "case %d (seed %u): %s\n  Oracle: %s\n  SQLite: %s\n  got:  %s\n  want: %s\n", n,
                         seedValue, qPrintable(problem), qPrintable(c.oracle), qPrintable(c.sqlite), qPrintable(got),
                         qPrintable(want));
        }
    }
    std::printf("%d cases (seed %u): %d translated, %d refused, %d differences\n", cases, seedValue, translated,
                refused, failures);
    sqlite3_close(ora);
    sqlite3_close(lite);
    // Any difference makes the exit status 1.
    return failures == 0 ? 0 : 1;
}
