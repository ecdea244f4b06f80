// Hostile and odd input for the dialect and its functions: every case either answers as Oracle
// would or fails with the module's error, never with another meaning, a crash or a hang.
#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "platform/db/OracleDialect.h"
#include "platform/db/Values.h"
#include "tests/support/TestDatabase.h"

namespace {

// Each test gets its own TestDatabase; the tests below treat a null db.handle() as running on the
// server, where there is no embedded connection to call.
class HostileInputTest : public ::testing::Test {
protected:
    TestDatabase db;
    // Runs SQL as written on the embedded connection through TestDatabase::staticRows, so
    // functions registered there, such as ORA_RPAD, are reached by their own names; callers check
    // db.handle() first.
    QString sqlite(const QString& sql) { return TestDatabase::staticRows(db.handle(), sql); }
};

// One expectation: a statement, its named parameters and the rows it must give as text, rows
// joined by ';' and columns by '|' ("1;2" is two rows, "1|1" one row of two columns).
struct Answer {
    const char* sql;
    QList<QPair<QString, QVariant>> params;
    QString expected;
    // Why the server answers otherwise (empty: both engines answer so).
    const char* embeddedOnly = nullptr;
};

// Positions and lengths far past any 64-bit integer must neither wrap nor fail: SUBSTR('abcdef',
// 1, 1e19) reads to the end, while a start of 1e19 or -1e19, or a length of -1e19, gives NULL,
// which NVL shows as 'null'.
TEST_F(HostileInputTest, FunctionsHoldAtTheirLimits) {
    // In the last two cases the start -9223372036854775808 lies before the text, so that SUBSTR
    // contributes nothing and SUBSTR('ação', 2, 2) gives 'çã', counted in characters; LPAD('ab',
    // 5, 'çx') fills three characters, 'çxç', and 1e19 - 1e19 + 3 is 3, so RPAD pads 'ab' to 'ab
    // '.
    const Answer cases[] = {
        {"SELECT SUBSTR('abcdef', 1, 1e19) FROM DUAL", {}, "abcdef"},
        {"SELECT NVL(SUBSTR('abcdef', 1e19), 'null') FROM DUAL", {}, "null"},
        {"SELECT NVL(SUBSTR('abcdef', -1e19, 2), 'null') FROM DUAL", {}, "null"},
        {"SELECT NVL(SUBSTR('abcdef', 3, -1e19), 'null') FROM DUAL", {}, "null"},
        {"SELECT SUBSTR('abcdef', -9223372036854775808, 2) || SUBSTR('ação', 2, 2) FROM DUAL", {}, "çã"},
        {"SELECT LPAD('ab', 5, 'çx') || RPAD('ab', 1e19 - 1e19 + 3) FROM DUAL", {}, "çxçabab "},
    };
    for (const Answer& c : cases) {
        SCOPED_TRACE(c.sql);
        if (c.embeddedOnly && db.onServer()) continue;  // c.embeddedOnly says why
        EXPECT_EQ(db.rows({QString::fromUtf8(c.sql)}, c.params), c.expected);
    }
    // An empty fill (a host's empty text, not a NULL) gives NULL as Oracle's does, and returns
    // (the embedded engine's registered functions called directly).
    if (!db.handle()) return;
    // On the embedded engine '' is a text, not NULL, so the padding functions must handle the
    // empty fill themselves; "1|1" means both answers are NULL.
    EXPECT_EQ(sqlite("SELECT ORA_RPAD('a', 5, '') IS NULL, ORA_LPAD('a', 5, '') IS NULL"), "1|1");
    // 1e308 * 10 overflows a double to infinity: an infinite start lies past the end and gives
    // NULL, while an infinite length reads to the end, giving 'bcdef'.
    EXPECT_EQ(sqlite("SELECT ORA_SUBSTR('abcdef', 1e308 * 10) IS NULL, ORA_SUBSTR('abcdef', 2, 1e308 * 10)"),
              "1|bcdef");
}

// Each statement either keeps ROWNUM's meaning, the number of a row as rows come out of its level,
// or throws orvex::Error.
TEST_F(HostileInputTest, RownumKeepsOraclesMeaningOrIsRefused) {
    db.exec("CREATE TABLE T (N NUMERIC(5), G NUMERIC(5))");
    // Five rows, N from 1 to 5, in two groups of G, so a row limit and a grouping give different
    // answers.
    db.exec("INSERT INTO T VALUES (1, 1), (2, 1), (3, 2), (4, 2), (5, 2)");
    // A bound is read as a number and compared with 1, 2 and so on: ROWNUM < 2.5 and < '2.5' keep
    // rows 1 and 2; a bound of 0, -1 or NULL keeps none; ROWNUM = 2 keeps none, since the first
    // row, numbered 1, fails and no row is ever numbered 2; :n >= ROWNUM is the same test written
    // backwards.
    const Answer kept[] = {
        {"SELECT N FROM T WHERE ROWNUM < 0", {}, ""},
        {"SELECT N FROM T WHERE ROWNUM <= :n", {{"n", 0}}, ""},
        {"SELECT N FROM T WHERE ROWNUM <= :n", {{"n", -1}}, ""},
        {"SELECT N FROM T WHERE ROWNUM <= :n", {{"n", QVariant()}}, ""},
        {"SELECT N FROM T WHERE ROWNUM < :n", {{"n", 0}}, ""},
        {"SELECT N FROM T WHERE ROWNUM < :n", {{"n", 3}}, "1;2"},
        {"SELECT N FROM T WHERE ROWNUM < :n", {{"n", QString("2.5")}}, "1;2"},
        {"SELECT N FROM T WHERE ROWNUM <= :n", {{"n", 2.5}}, "1;2"},
        {"SELECT N FROM T WHERE :n >= ROWNUM", {{"n", 1}}, "1"},
        {"SELECT N FROM T WHERE ROWNUM <= 2.5", {}, "1;2"},
        {"SELECT N FROM T WHERE ROWNUM < 2.5", {}, "1;2"},
        {"SELECT N FROM T WHERE ROWNUM = 2", {}, ""},
        {"SELECT N FROM T WHERE ROWNUM = :n", {{"n", 1}}, "1"},
        {"SELECT N FROM T WHERE G = 2 AND ROWNUM <= 1e30", {}, "3;4;5"},
        {"SELECT COUNT(*) FROM (SELECT N FROM T WHERE ROWNUM <= 1)", {}, "1"},
    };
    for (const Answer& c : kept) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(db.rows({QString::fromUtf8(c.sql)}, c.params), c.expected);
    }
    // Each of these mixes ROWNUM with COUNT, DISTINCT, an aggregate, a UNION arm or GROUP BY, or
    // asks for rows past the first, and must throw rather than run.
    const char* refused[] = {
        "SELECT COUNT(*) FROM T WHERE ROWNUM <= 1",
        "SELECT DISTINCT G FROM T WHERE ROWNUM <= 2",
        "SELECT NVL(MAX(N), 0) FROM T WHERE ROWNUM <= 2",
        "SELECT N FROM T WHERE ROWNUM <= 1 UNION SELECT G FROM T",
        "SELECT G FROM T UNION SELECT N FROM T WHERE ROWNUM <= 1",
        "SELECT N FROM T WHERE ROWNUM > 1",
        "SELECT G FROM T WHERE ROWNUM <= 2 GROUP BY G",
    };
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(db.rows({QString::fromUtf8(sql)}), orvex::Error);
    }
}

// A date plus a number adds days, and a fraction adds part of a day (1 / 24 is one hour, 00:00 to
// 01:00); a date minus a date gives days (10/12 00:00 minus 09/12 12:00 is 0.5); plain numbers
// divide exactly (7 / 2 is 3.5, not 3).
TEST_F(HostileInputTest, DateArithmeticIsOraclesEverywhere) {
    // Expected days come from orvex::db::wallClockNow, the clock the tests elsewhere hold SYSDATE
    // to; each line reads the clock again.
    const QString today = orvex::db::wallClockNow().date().toString("yyyy-MM-dd");
    const QString yesterday = orvex::db::wallClockNow().date().addDays(-1).toString("yyyy-MM-dd");
    const QString tomorrow = orvex::db::wallClockNow().date().addDays(1).toString("yyyy-MM-dd");
    EXPECT_EQ(db.rows({"SELECT TRUNC(SYSDATE) - 1 FROM DUAL"}), yesterday + " 00:00:00");
    EXPECT_TRUE(db.rows({"SELECT (SYSDATE) + 1 FROM DUAL"}).startsWith(tomorrow) ||
                db.rows({"SELECT (SYSDATE) + 1 FROM DUAL"}).startsWith(today));  // near midnight
    // A bound date crosses a month, 2026-02-27 + 2 = 2026-03-01; the text parameter ' 41 ' is read
    // as 41; NULL + 1 stays NULL, so NVL gives 0.
    const Answer cases[] = {
        {"SELECT TO_DATE('09/12/2026', 'DD/MM/YYYY') + 1 FROM DUAL", {}, "2026-12-10 00:00:00"},
        {"SELECT 1 + TO_DATE('31/12/2026', 'DD/MM/YYYY') FROM DUAL", {}, "2027-01-01 00:00:00"},
        {"SELECT TO_DATE('09/12/2026', 'DD/MM/YYYY') + 1 / 24 FROM DUAL", {}, "2026-12-09 01:00:00"},
        {"SELECT TO_DATE('10/12/2026', 'DD/MM/YYYY') - TO_DATE('09/12/2026 12', 'DD/MM/YYYY HH24') FROM DUAL",
         {},
         "0.5"},
        {"SELECT COUNT(*) FROM ORVEX_PDV.CUPOM WHERE CRIACAO_DATA + 1 > TO_DATE('11/12/2026', 'DD/MM/YYYY')",
         {},
         "2"},  // the coupons of 10/12, a day later
        {"SELECT 7 / 2, 6 / 3, 2 + 3 * 4 - 1, -2 * -3, (1 + 2) * 3, 10 - 2 - 3 FROM DUAL", {}, "3.5|2|13|6|9|5"},
        {"SELECT :d + 2 FROM DUAL", {{"d", QDate(2026, 2, 27)}}, "2026-03-01 00:00:00",
         "a parameter's type is known only when it is bound; the server's statement is typed before"},
        {"SELECT :x + 1 FROM DUAL", {{"x", QString(" 41 ")}}, "42"},
        {"SELECT NVL(NULL + 1, 0) FROM DUAL", {}, "0"},
    };
    for (const Answer& c : cases) {
        SCOPED_TRACE(c.sql);
        if (c.embeddedOnly && db.onServer()) continue;  // c.embeddedOnly says why
        EXPECT_EQ(db.rows({QString::fromUtf8(c.sql)}, c.params), c.expected);
    }
    // Adding two dates, subtracting a date from a number, multiplying a date, dividing by zero,
    // adding a number to a non-numeric text and passing the year 9999 must each throw.
    const char* refused[] = {
        "SELECT SYSDATE + SYSDATE FROM DUAL", "SELECT 1 - SYSDATE FROM DUAL",
        "SELECT SYSDATE * 2 FROM DUAL",       "SELECT 1 / 0 FROM DUAL",
        "SELECT 'abc' + 1 FROM DUAL",         "SELECT TO_DATE('01/01/9999', 'DD/MM/YYYY') + 365 FROM DUAL",
    };
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        // The server's dates reach far beyond Oracle's year 9999.
        if (db.onServer() && QByteArray(sql).contains("9999")) continue;
        EXPECT_THROW(db.rows({QString::fromUtf8(sql)}), orvex::Error);
    }
}

// Two statements in one text make execSQL throw; the count of ids 1 and 900 is then read to check
// what the table holds afterwards.
TEST_F(HostileInputTest, OneStatementAtATimeAndNoStrayCharacters) {
    orvex::db::Query q;
    q.setDatabaseName("data_base");
    q.setSql({"INSERT INTO ORVEX_FIN.ESPECIE_COBRANCA VALUES (900, 'X');",
              "DELETE FROM ORVEX_FIN.ESPECIE_COBRANCA WHERE ID_ESPECIE_COBRANCA = 1"});
    EXPECT_THROW(q.execSQL(), orvex::Error);
    EXPECT_EQ(db.rows({"SELECT COUNT(*) FROM ORVEX_FIN.ESPECIE_COBRANCA WHERE ID_ESPECIE_COBRANCA IN (1, 900)"}), "1");
    // A trailing semicolon, spaces, a comment line and a lone ';' still leave one statement, which
    // runs.
    q.setSql({"INSERT INTO ORVEX_FIN.ESPECIE_COBRANCA VALUES (900, 'X');  ", "-- done", ";"});
    EXPECT_NO_THROW(q.execSQL());

    const QString refused[] = {
        "SELECT 1 FROM DUAL; SELECT 2 FROM DUAL",
        "BEGIN NULL; END; DELETE FROM ORVEX_FIN.ESPECIE_COBRANCA",
        "SELECT (1; 2) FROM DUAL",
        "SELECT ? FROM DUAL",
        "SELECT 6 & 3, 7 % 2, 1 | 2 FROM DUAL",
        "SELECT [DUMMY] FROM DUAL",
        "SELECT 1 FROM DUAL WHERE 1 = 1" + QString(QChar(0)) + "OR 1 = 1",
        "SELECT * WHERE A.X = B.Y(+) FROM ORVEX_PDV.PDV A, ORVEX_PDV.CUPOM B",
        "PRAGMA writable_schema = 1",
        QString(20000, '(') + "1" + QString(20000, ')'),
        "SELECT 1" + QString("+1").repeated(20000) + " FROM DUAL",
    };
    for (const QString& sql : refused) {
        SCOPED_TRACE(sql.left(80).toStdString());
        // A fresh dialect for each text, so no translation cached by an earlier case is in play.
        orvex::db::OracleDialect dialect;
        EXPECT_THROW(dialect.translate(sql), orvex::Error);
    }
    orvex::db::OracleDialect dialect;
    // Depth 150 and 300 added terms still translate, so the depth and length limits lie between
    // these and 20000.
    EXPECT_NO_THROW(dialect.translate(QString(150, '(') + "1" + QString(150, ')')));
    EXPECT_NO_THROW(dialect.translate("SELECT 1" + QString("+1").repeated(300) + " FROM DUAL"));
}

// Capacity 50 against 1000 distinct texts: the size stops at 50, SELECT 0, asked for after every
// new text, is kept so the same object comes back, and SELECT 1, used once, is gone.
TEST(HostileInputCache, TranslationCacheKeepsTheRecentStatements) {
    orvex::db::OracleDialect dialect;
    dialect.setCacheCapacity(50);
    const auto first = dialect.translate("SELECT 0 FROM DUAL");
    for (int i = 1; i < 1000; ++i) {
        dialect.translate(QStringLiteral("SELECT %1 FROM DUAL").arg(i));
        dialect.translate("SELECT 0 FROM DUAL");  // used again and again: never the one to go
    }
    EXPECT_EQ(dialect.cacheSize(), 50u);
    EXPECT_EQ(dialect.translate("SELECT 0 FROM DUAL").get(), first.get());
    const auto old = dialect.translate("SELECT 1 FROM DUAL");  // evicted long ago: translated again
    // The fresh translation shows DUAL replaced by a one-row subquery whose DUMMY column holds
    // 'X'.
    EXPECT_EQ(old->statements, QStringList{"SELECT 1 FROM (SELECT 'X' AS DUMMY) DUAL"});
    dialect.clearCache();
    EXPECT_EQ(dialect.cacheSize(), 0u);
}

// The small corners where SQLite and Oracle part: each answers as Oracle does, or fails.
TEST_F(HostileInputTest, SmallCornersAnswerAsOracle) {
    // With ESCAPE '%', '%%' in the pattern is a literal percent sign, so 'a' fails and 'a%'
    // matches; a mask with time parts takes a date with none, giving midnight; and the embedded
    // engine reads '09122026' against a mask with slashes.
    const Answer cases[] = {
        {"SELECT COUNT(*) FROM DUAL WHERE 'a' LIKE 'a%%' ESCAPE '%'", {}, "0"},
        {"SELECT COUNT(*) FROM DUAL WHERE 'a%' LIKE 'a%%' ESCAPE '%'", {}, "1"},
        {"SELECT TO_DATE('09/12/2026', 'DD/MM/YYYY HH24:MI:SS') FROM DUAL", {}, "2026-12-09 00:00:00"},
        {"SELECT TO_DATE('09122026', 'DD/MM/YYYY') FROM DUAL", {}, "2026-12-09 00:00:00",
         "the server's TO_TIMESTAMP wants the mask's separators in the text"},
    };
    for (const Answer& c : cases) {
        SCOPED_TRACE(c.sql);
        if (c.embeddedOnly && db.onServer()) continue;  // c.embeddedOnly says why
        EXPECT_EQ(db.rows({QString::fromUtf8(c.sql)}, c.params), c.expected);
    }
    // A NUL escape character is an escape character like any other (the embedded engine's
    // registered function called directly; the server's texts hold no NUL).
    if (db.handle())
        EXPECT_EQ(sqlite("SELECT ORA_LIKE('a_', 'a' || char(0) || '_', char(0)), ORA_LIKE('ab', 'a' || char(0) || '_', "
                         "char(0))"),
                  "1|0");
    // A date text missing the mask's year, an escape character before a plain letter or at the end
    // of the pattern, (+) inside a function and (+) on a LIKE must each throw.
    const char* refused[] = {
        "SELECT TO_DATE('09/12', 'DD/MM/YYYY') FROM DUAL",
        "SELECT COUNT(*) FROM DUAL WHERE 'a' LIKE 'a!' ESCAPE '!'",
        "SELECT COUNT(*) FROM DUAL WHERE 'ab' LIKE 'a!b' ESCAPE '!'",
        "SELECT * FROM ORVEX_PDV.PDV A, ORVEX_PDV.CUPOM B WHERE NVL(B.SEQUENCIAL_PDV(+), 0) = A.SEQUENCIAL_PDV",
        "SELECT * FROM ORVEX_PDV.PDV A, ORVEX_PDV.CUPOM B WHERE A.SEQUENCIAL_PDV = B.SEQUENCIAL_PDV(+) "
        "AND B.NUMERO_CUPOM(+) LIKE '5%'",
    };
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        // The server answers these where Oracle refuses: a date without its year, and an escape
        // character before a plain letter or at the end (it reads them as the letter itself).
        if (db.onServer() && (QByteArray(sql).contains("'09/12'") || QByteArray(sql).contains("ESCAPE"))) continue;
        EXPECT_THROW(db.rows({QString::fromUtf8(sql)}), orvex::Error);
    }
}

}  // namespace
