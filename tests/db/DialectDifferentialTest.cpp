// The module's Oracle statements on both engines at once: the same statement through the data
// layer on a fresh embedded database and on a fresh server database with the same seed must give
// the same rows. A table of statements covers what the dialect accepts; a seeded random generator
// of expressions (ORVEX_DIFF_SEED, ORVEX_DIFF_COUNT) looks for the next place where they part.
#include <gtest/gtest.h>

#include <QDate>
#include <QRandomGenerator>
#include <cstdio>
#include <memory>

#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "tests/support/PgTestDatabase.h"
#include "tests/support/TestHostDatabase.h"

namespace {

using orvex::db::Database;
using orvex::db::Query;

// One engine's side: a fresh host database and the module's connection to it under its own name.
class Side {
public:
    Side(const QString& engine, const QString& name) : m_host(engine), m_name(name) {
        m_database.setDatabaseName(name);
        m_database.attachHandle(engine, m_host.handle());
    }
    ~Side() { m_database.close(); }
    TestHostDatabase& host() { return m_host; }

    // The rows of an Oracle statement through the data layer: fields by "|", rows by ";", a NULL
    // as <NULL>; a refusal or failure as "error: <message>".
    QString answer(const QString& sql) {
        try {
            Query q;
            q.setDatabaseName(m_name);
            q.setSql({sql});
            q.open();
            QStringList rows;
            q.first();
            while (!q.eof()) {
                QStringList cells;
                for (int i = 0; i < q.fieldCount(); ++i)
                    cells << (q.field(i).isNull() ? QStringLiteral("<NULL>") : q.field(i).asString());
                rows << cells.join(QLatin1Char('|'));
                q.next();
            }
            return rows.join(QLatin1Char(';'));
        } catch (const std::exception& e) {
            return QStringLiteral("error: ") + QString::fromUtf8(e.what());
        }
    }

private:
    TestHostDatabase m_host;
    QString m_name;
    Database m_database;
};

// A small table of the tests' own with NULLs, accents, LIKE's wildcards and dates, on both sides.
const char* const kSeedTable =
    "CREATE TABLE DIFF_T (ID NUMERIC(5) PRIMARY KEY, N NUMERIC(10,2), S VARCHAR(40), D TIMESTAMP(0));"
    "INSERT INTO DIFF_T VALUES (1, 7, 'ação', '2026-03-15 10:30:00');"
    "INSERT INTO DIFF_T VALUES (2, -2.5, 'Çedilha É', '2026-12-31 23:59:59');"
    "INSERT INTO DIFF_T VALUES (3, NULL, NULL, NULL);"
    "INSERT INTO DIFF_T VALUES (4, 0, 'a_b%c', '2024-02-29 00:00:00');"
    "INSERT INTO DIFF_T VALUES (5, 123.45, 'ABC', '2026-01-01 12:00:00');"
    "INSERT INTO DIFF_T VALUES (6, 3, 'x', '2025-07-04 08:15:00')";

class DialectDifferentialTest : public ::testing::Test {
protected:
    void SetUp() override {
        ORVEX_PG_SKIP_IF_NO_SERVER();
        lite = std::make_unique<Side>(QStringLiteral("sqlite"), QStringLiteral("diff_embedded"));
        server = std::make_unique<Side>(QStringLiteral("postgresql"), QStringLiteral("diff_server"));
        for (Side* s : {lite.get(), server.get()}) s->host().exec(QString::fromUtf8(kSeedTable));
    }
    std::unique_ptr<Side> lite, server;
};

struct Statement {
    const char* sql;
    const char* expected;  // Oracle's answer, on both engines
    // Where the engines legitimately part: each one's answer, and why.
    const char* embedded = nullptr;
    const char* onServer = nullptr;
    const char* why = nullptr;
};

TEST_F(DialectDifferentialTest, StatementsAnswerAlikeOnBothEngines) {
    const Statement statements[] = {
        // NVL, DECODE (a NULL matches a NULL), the empty text as NULL
        {"SELECT NVL(NULL, 'x'), NVL('a', 'x'), NVL('', 'vazio') FROM DUAL", "x|a|vazio"},
        {"SELECT DECODE(NULL, NULL, 'nulo', 'outro'), DECODE(2, 1, 'um', 2, 'dois'), DECODE(3, 1, 'um') FROM DUAL",
         "nulo|dois|<NULL>"},
        {"SELECT DECODE(S, NULL, '-', S) FROM DIFF_T ORDER BY ID", "ação;Çedilha É;-;a_b%c;ABC;x"},
        {"SELECT COUNT(*) FROM DIFF_T WHERE '' IS NULL", "6"},
        {"SELECT ID FROM DIFF_T WHERE S = '' ORDER BY ID", ""},
        // concatenation, NULL skipped as Oracle does, numbers written as text
        {"SELECT 'a' || NULL || 'b', NULL || NULL, 1 || 'x', 2.5 || '' FROM DUAL", "ab|<NULL>|1x|2.5"},
        {"SELECT ID || '-' || S FROM DIFF_T ORDER BY ID", "1-ação;2-Çedilha É;3-;4-a_b%c;5-ABC;6-x"},
        // LIKE with % and _ (a letter, not a byte), ESCAPE, case
        {"SELECT ID FROM DIFF_T WHERE S LIKE 'a_ão' ORDER BY ID", "1"},
        {"SELECT ID FROM DIFF_T WHERE S LIKE '%!_b!%%' ESCAPE '!' ORDER BY ID", "4"},
        {"SELECT ID FROM DIFF_T WHERE S LIKE 'a%' ORDER BY ID", "1;4"},
        {"SELECT ID FROM DIFF_T WHERE S NOT LIKE '%c%' ORDER BY ID", "1;2;5;6"},
        // UPPER, LOWER with accents, LENGTH in letters
        {"SELECT UPPER('ação é ç'), LOWER('ÇÃO É'), LENGTH('ação'), LENGTH(''), LENGTH(NULL) FROM DUAL",
         "AÇÃO É Ç|ção é|4|<NULL>|<NULL>"},
        {"SELECT ID FROM DIFF_T WHERE UPPER(S) LIKE '%ÇÃO%' ORDER BY ID", "1"},
        // SUBSTR with zero, negative and missing positions and lengths
        {"SELECT SUBSTR('abcdef', 0, 2), SUBSTR('abcdef', 1, 2), SUBSTR('abcdef', -2), SUBSTR('abcdef', -3, 2) "
         "FROM DUAL",
         "ab|ab|ef|de"},
        {"SELECT SUBSTR('abcdef', 3), SUBSTR('abcdef', 2, 0), SUBSTR('abcdef', 2, -1), SUBSTR('abcdef', 7), "
         "SUBSTR('ação', 2, 2) FROM DUAL",
         "cdef|<NULL>|<NULL>|<NULL>|çã"},
        {"SELECT SUBSTR('abcdef', 2.7, 1.9), SUBSTR('abcdef', -10, 2) FROM DUAL", "b|<NULL>"},
        // LPAD, RPAD: fill, cut, accents
        {"SELECT LPAD('ab', 5, '*'), RPAD('ab', 5), LPAD('abcdef', 3), RPAD('ab', 5, 'xy'), LPAD('ç', 3, 'ã') "
         "FROM DUAL",
         "***ab|ab   |abc|abxyx|ããç"},
        {"SELECT LPAD('ab', 0), RPAD(NULL, 3, '*'), LPAD('ab', 4, '') FROM DUAL", "<NULL>|<NULL>|<NULL>"},
        // TO_DATE with the masks the module writes, TO_CHAR of dates
        {"SELECT TO_CHAR(TO_DATE('09/12/2026', 'DD/MM/YYYY'), 'YYYY-MM-DD HH24:MI:SS') FROM DUAL",
         "2026-12-09 00:00:00"},
        {"SELECT TO_CHAR(TO_DATE('09-12-2026', 'DD-MM-YYYY'), 'DD/MM/YYYY') FROM DUAL", "09/12/2026"},
        {"SELECT TO_CHAR(TO_DATE('2026-12-09 15:22:07', 'YYYY-MM-DD HH24:MI:SS'), 'DD-MM-YYYY HH24:MI:SS') FROM DUAL",
         "09-12-2026 15:22:07"},
        {"SELECT TO_CHAR(D, 'DD/MM/YYYY') FROM DIFF_T ORDER BY ID",
         "15/03/2026;31/12/2026;<NULL>;29/02/2024;01/01/2026;04/07/2025"},
        {"SELECT ID FROM DIFF_T WHERE D BETWEEN TO_DATE('01/01/2026', 'DD/MM/YYYY') AND "
         "TO_DATE('31/12/2026', 'DD/MM/YYYY') ORDER BY ID",
         "1;5"},
        {"SELECT COUNT(*) FROM DIFF_T WHERE D >= TO_DATE('2026-01-01 12:00:00', 'YYYY-MM-DD HH24:MI:SS')", "3"},
        // TO_NUMBER, exact division, TRUNC of numbers
        {"SELECT TO_NUMBER('12.50') + 1, TO_NUMBER('-3'), 7/2, 1/4, 10/5 FROM DUAL", "13.5|-3|3.5|0.25|2"},
        {"SELECT TRUNC(7.89), TRUNC(-7.89), TRUNC(7.89, 1), TRUNC(1234.5, -2) FROM DUAL", "7|-7|7.8|1200"},
        {"SELECT ID, N * 2, N / 2, N + 0.5 FROM DIFF_T WHERE N IS NOT NULL ORDER BY ID",
         "1|14|3.5|7.5;2|-5|-1.25|-2;4|0|0|0.5;5|246.9|61.725|123.95;6|6|1.5|3.5"},
        {"SELECT N * 2 FROM DIFF_T WHERE ID = 5", "246.9"},  // alone: no earlier whole row in the column
        // TRUNC of dates, date + and - a number of days, date - date in days
        {"SELECT TO_CHAR(TRUNC(D), 'YYYY-MM-DD HH24:MI:SS') FROM DIFF_T WHERE ID = 1", "2026-03-15 00:00:00"},
        {"SELECT TO_CHAR(D + 1, 'YYYY-MM-DD HH24:MI:SS'), TO_CHAR(D - 30, 'DD/MM/YYYY') FROM DIFF_T WHERE ID = 2",
         "2027-01-01 23:59:59|01/12/2026"},
        {"SELECT TO_CHAR(D + 0.5, 'YYYY-MM-DD HH24:MI:SS') FROM DIFF_T WHERE ID = 4", "2024-02-29 12:00:00"},
        {"SELECT TO_DATE('10/03/2026', 'DD/MM/YYYY') - TO_DATE('01/03/2026', 'DD/MM/YYYY') FROM DUAL", "9"},
        {"SELECT TO_DATE('02/03/2026 12:00', 'DD/MM/YYYY HH24:MI') - TO_DATE('01/03/2026', 'DD/MM/YYYY') FROM DUAL",
         "1.5"},
        // SYSDATE compared, not shown
        {"SELECT COUNT(*) FROM DIFF_T WHERE D < SYSDATE + 3650", "5"},
        {"SELECT CASE WHEN SYSDATE > TO_DATE('01/01/2026', 'DD/MM/YYYY') THEN 'depois' END, "
         "CASE WHEN TRUNC(SYSDATE) <= SYSDATE THEN 'sim' END FROM DUAL",
         "depois|sim"},
        // ROWNUM <= n, (+) outer joins, MINUS
        {"SELECT ID FROM DIFF_T WHERE ROWNUM <= 2", "1;2"},
        {"SELECT * FROM (SELECT ID FROM DIFF_T ORDER BY ID DESC) WHERE ROWNUM <= 3", "6;5;4"},
        {"SELECT FP.CODIGO_FORMA_PAGAMENTO, EC.DESCRICAO FROM ORVEX_PDV.FORMA_PAGAMENTO FP, "
         "ORVEX_FIN.ESPECIE_COBRANCA EC WHERE FP.ID_ESPECIE_COBRANCA = EC.ID_ESPECIE_COBRANCA(+) AND "
         "FP.CODIGO_FORMA_PAGAMENTO IN (1, 7) ORDER BY 1",
         nullptr},
        {"SELECT COUNT(*) FROM ORVEX_PDV.PDV A, ORVEX_PDV.CUPOM B WHERE A.SEQUENCIAL_PDV = B.SEQUENCIAL_PDV(+)",
         nullptr},
        {"SELECT ID FROM DIFF_T MINUS SELECT ID FROM DIFF_T WHERE N > 1 ORDER BY 1", "2;3;4"},
        {"SELECT S FROM DIFF_T WHERE ID < 3 MINUS SELECT 'ação' FROM DUAL", "Çedilha É"},
        // the host's sequence and package functions
        {"SELECT ORVEX_PDV.SQ_FORMA_PAGAMENTO.NEXTVAL FROM DUAL", "10"},
        {"SELECT ORVEX.PKG_ORVEX.GET_EMPRESA, orvex.pkg_orvex.get_NO_INSERT FROM DUAL", "1|0"},
        {"SELECT orvex.pkg_erro.mensagem_erro('ORA-99999: algo') FROM DUAL", "ORA-99999: algo"},
        {"SELECT CODIGO_EMPRESA FROM ORVEX_FIS.EMPRESA WHERE CODIGO_EMPRESA = ORVEX.PKG_ORVEX.GET_EMPRESA", "1"},
        // aggregates over NULLs
        {"SELECT COUNT(N), SUM(N), MIN(S), MAX(ID), NVL(MAX(CASE WHEN ID > 9 THEN ID END), 0) FROM DIFF_T",
         "5|130.95|ABC|6|0"},
        // the order of NULLs
        {"SELECT ID FROM DIFF_T ORDER BY N", nullptr, "3;2;4;6;1;5", "2;4;6;1;5;3",
         "NULL order: the server puts NULLs last in ascending order as Oracle does, the embedded engine first"},
        {"SELECT ID FROM DIFF_T ORDER BY S DESC", nullptr, "2;6;1;4;5;3", "3;2;6;1;4;5",
         "NULL order: the server puts NULLs first in descending order as Oracle does, the embedded engine last"},
    };
    for (const Statement& s : statements) {
        const QString sql = QString::fromUtf8(s.sql);
        SCOPED_TRACE(s.sql);
        const QString a = lite->answer(sql), b = server->answer(sql);
        if (s.why) {
            EXPECT_EQ(a, QString::fromUtf8(s.embedded)) << "embedded engine; " << s.why;
            EXPECT_EQ(b, QString::fromUtf8(s.onServer)) << "server; " << s.why;
            continue;
        }
        EXPECT_EQ(a, b) << "the engines part";
        if (s.expected) {
            EXPECT_EQ(a, QString::fromUtf8(s.expected)) << "embedded engine";
            EXPECT_EQ(b, QString::fromUtf8(s.expected)) << "server";
        }
        EXPECT_FALSE(a.startsWith("error: ")) << "a statement of the table fails";
    }
}

// Oracle's own answers, written down from its documented rules (not one engine's answer checked
// against the other's): a number's text (TO_CHAR, LENGTH, SUBSTR, the pads, LIKE, ||) has no
// trailing zeros of its scale and no zero before the point (".5"); TRIM and REPLACE follow the
// empty-text-is-NULL rule; RR and YY years; GREATEST and LEAST with a NULL; TO_NUMBER of what is no
// number; DECODE's conversions to the first search value's and the first result's types; two text
// literals compared blank-padded. "error: X" stands for a failure whose message holds X.
TEST_F(DialectDifferentialTest, AnswersFollowOraclesRulesOnBothEngines) {
    // N2 a NUMBER(15,2), V a NUMBER without scale, K a whole NUMBER.
    for (Side* s : {lite.get(), server.get()})
        s->host().exec(QStringLiteral(
            "CREATE TABLE DIFF_O (ID NUMERIC(5) PRIMARY KEY, N2 NUMERIC(15,2), V NUMERIC, K NUMERIC(5));"
            "INSERT INTO DIFF_O VALUES (1, 12.5, 10, 3);"
            "INSERT INTO DIFF_O VALUES (2, -0.5, NULL, 0);"
            "INSERT INTO DIFF_O VALUES (3, 0.25, 2.50, NULL);"
            "INSERT INTO DIFF_O VALUES (4, 100, -0.75, 12)"));
    const QString year = QString::number(QDate::currentDate().year() / 100 * 100);  // 2000 until 2049
    const struct {
        const char* sql;
        QString oracle;
    } rows[] = {
        // a column's number as text: TO_CHAR without a format, LENGTH, SUBSTR, the pads
        {"SELECT TO_CHAR(N2), LENGTH(N2), SUBSTR(N2, 1, 3), RPAD(N2, 6, '*'), LPAD(K, 3, '0') FROM DIFF_O ORDER BY ID",
         "12.5|4|12.|12.5**|003;-.5|3|-.5|-.5***|000;.25|3|.25|.25***|<NULL>;100|3|100|100***|012"},
        {"SELECT TO_CHAR(V), LENGTH(V), V || '' FROM DIFF_O ORDER BY ID", "10|2|10;<NULL>|<NULL>|<NULL>;2.5|3|2.5;-.75|4|-.75"},
        // a computed number as text
        {"SELECT LENGTH(V * 1.5), SUBSTR(V * 1.5, 1, 3), (V * 1.5) || 'x', TO_CHAR(N2 * 2) FROM DIFF_O ORDER BY ID",
         "2|15|15x|25;<NULL>|<NULL>|x|-1;4|3.7|3.75x|.5;6|-1.|-1.125x|200"},
        {"SELECT TO_CHAR(1/4), TO_CHAR(-1/4), TO_CHAR(10/5), TO_CHAR(7/2), TO_CHAR(0), 0.5 || 'x', -0.5 || 'x' FROM DUAL",
         ".25|-.25|2|3.5|0|.5x|-.5x"},
        // LIKE on a number: its Oracle text, also through a subquery's column as the search dialogs write it
        {"SELECT ID FROM DIFF_O WHERE N2 LIKE '%.5' ORDER BY ID", "1;2"},
        {"SELECT ID FROM DIFF_O WHERE N2 LIKE '%50%' ORDER BY ID", ""},
        {"SELECT ID FROM DIFF_O WHERE N2 LIKE '__._' OR K LIKE '_' ORDER BY ID", "1;2"},
        {"SELECT * FROM (SELECT ID, N2 VALOR_DIFF FROM DIFF_O) WHERE \"VALOR_DIFF\" LIKE '%.5%' ORDER BY ID",
         "1|12.5;2|-0.5"},
        {"SELECT ID FROM (SELECT ID, N2 VALOR_DIFF FROM DIFF_O) WHERE \"VALOR_DIFF\" LIKE '%0%' ORDER BY ID", "4"},
        {"SELECT ID FROM (SELECT ID, K * 1 CODIGO_DIFF FROM DIFF_O) WHERE \"CODIGO_DIFF\" LIKE '%2%' ORDER BY ID", "4"},
        {"SELECT ID FROM (SELECT ID, S TEXTO_DIFF FROM DIFF_T) WHERE \"TEXTO_DIFF\" LIKE '%b%' ORDER BY ID", "4"},
        // two-digit years: RR within 50 years of the current one, YY in the current century
        {"SELECT TO_CHAR(TO_DATE('01/01/49', 'DD/MM/RR'), 'YYYY-MM-DD'), TO_CHAR(TO_DATE('01/01/50', 'DD/MM/RR'), "
         "'YYYY-MM-DD'), TO_CHAR(TO_DATE('29/02/52', 'DD/MM/RR'), 'DD/MM/YYYY'), TO_CHAR(TO_DATE('31/12/99', "
         "'DD/MM/YY'), 'YYYY') FROM DUAL",
         QString("%1-01-01|%2-01-01|29/02/%3|%4")
             .arg(QString::number(year.toInt() + 49), QString::number(year.toInt() - 50),
                  QString::number(year.toInt() - 48), QString::number(year.toInt() + 99))},
        {"SELECT TO_CHAR(TO_DATE('15/03/26 10:30', 'DD/MM/RR HH24:MI'), 'YYYY-MM-DD HH24:MI:SS') FROM DUAL",
         QString::number(year.toInt() + 26) + "-03-15 10:30:00"},
        // GREATEST and LEAST: NULL when any value is NULL
        {"SELECT GREATEST(V, 6), LEAST(NULL, 1), GREATEST(3, 1, 2), LEAST(K, 5), GREATEST(K) FROM DIFF_O ORDER BY ID",
         "10|<NULL>|3|3|3;<NULL>|<NULL>|3|0|0;6|<NULL>|3|<NULL>|<NULL>;6|<NULL>|3|5|12"},
        // TO_NUMBER of what is no number
        {"SELECT TO_NUMBER('NaN') FROM DUAL", "error: ORA-01722"},
        {"SELECT TO_NUMBER('Infinity') FROM DUAL", "error: ORA-01722"},
        {"SELECT TO_NUMBER(S) FROM DIFF_T WHERE ID = 5", "error: ORA-01722"},
        {"SELECT TO_NUMBER(' 1e3 '), TO_NUMBER('-.5') * 2, TO_NUMBER(NULL) FROM DUAL", "1000|-1|<NULL>"},
        // DECODE: compared as the first search value's type, answered as the first result's
        {"SELECT DECODE(K, 'z', 'zz', 0) FROM DIFF_O ORDER BY ID", "0;0;0;0"},
        {"SELECT DECODE(N2, '12.5', 'sim', '-.5', 'meio', 'não') FROM DIFF_O ORDER BY ID", "sim;meio;não;não"},
        {"SELECT DECODE('10', 10, 'y', 'n'), DECODE('010', 10, 'y', 'n'), DECODE(3, 1, 'um', 2.50), "
         "DECODE(K, 0, 'zero', 3, 'três', 'outro'), DECODE(K, 3, 0.5, '7') * 2 FROM DIFF_O WHERE ID = 1",
         "y|y|2.5|três|1"},
        {"SELECT DECODE('x', 10, 'y', 'n') FROM DUAL", "error: ORA-01722"},
        // TRIM, LTRIM, RTRIM and REPLACE: an empty result is NULL, a NULL search or replacement removes
        {"SELECT TRIM('  '), REPLACE('abc', 'b', NULL), REPLACE('abc', 'b'), REPLACE('abc', NULL, 'x'), "
         "LTRIM('xxa', 'x'), RTRIM('  '), REPLACE('b', 'b', '') FROM DUAL",
         "<NULL>|ac|ac|abc|a|<NULL>|<NULL>"},
        {"SELECT TRIM(' a '), REPLACE(N2, '.', ',') FROM DIFF_O WHERE ID = 2", "a|-,5"},
        // two text literals compare blank-padded; a concatenation is no literal
        {"SELECT CASE WHEN 'a ' = 'a' THEN 'y' ELSE 'n' END, CASE WHEN 'a' IN ('b', 'a  ') THEN 'y' ELSE 'n' END, "
         "CASE WHEN ' ' = '  ' THEN 'y' ELSE 'n' END, CASE WHEN 'a' || ' ' = 'a' THEN 'y' ELSE 'n' END, "
         "CASE WHEN 'b ' > 'b' THEN 'y' ELSE 'n' END FROM DUAL",
         "y|y|y|n|n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.sql);
        const QString sql = QString::fromUtf8(r.sql);
        for (Side* s : {lite.get(), server.get()}) {
            const QString answer = s->answer(sql);
            const char* engine = s == lite.get() ? "embedded engine" : "server";
            if (r.oracle.startsWith("error: ")) {
                EXPECT_TRUE(answer.startsWith("error: ") && answer.contains(r.oracle.mid(7)))
                    << engine << ": " << answer.toStdString();
            } else {
                EXPECT_EQ(answer, r.oracle) << engine;
            }
        }
    }

    // What neither engine can answer as Oracle does is refused naming the engine it runs on.
    const QString refused = "SELECT ID FROM DIFF_O CONNECT BY PRIOR ID = K";
    EXPECT_EQ(lite->answer(refused), "error: Oracle SQL not supported by the embedded engine: CONNECT");
    EXPECT_EQ(server->answer(refused), "error: Oracle SQL not supported by the PostgreSQL engine: CONNECT");
    // RRRR: four digits are the year, two are read as RR; the server has no form of it.
    const QString rrrr = "SELECT TO_CHAR(TO_DATE('01/01/1949', 'DD/MM/RRRR'), 'YYYY'), "
                         "TO_CHAR(TO_DATE('01/01/49', 'DD/MM/RRRR'), 'YYYY') FROM DUAL";
    EXPECT_EQ(lite->answer(rrrr), QString("1949|%1").arg(year.toInt() + 49));
    EXPECT_EQ(server->answer(rrrr),
              "error: Oracle SQL not supported by the PostgreSQL engine: TO_DATE with the mask element RRRR");
}

// Random expressions over literals, NULL, the seed table's columns and the functions above.
class ExpressionGenerator {
public:
    explicit ExpressionGenerator(quint32 seed) : m_rng(seed) {}

    QString number(int depth) {
        static const char* const leaves[] = {"0", "1", "2", "-3", "7", "2.5", "0.25", "100", "NULL", "N", "ID"};
        if (depth <= 0 || pick(3) == 0) return leaves[pick(std::size(leaves))];
        switch (pick(11)) {
            case 10:
                return QString::fromLatin1(pick(2) ? "GREATEST(" : "LEAST(") + number(depth - 1) + ", " +
                       number(depth - 1) + ")";
            case 0:
                return wrap(number(depth - 1) + " + " + number(depth - 1));
            case 1:
                return wrap(number(depth - 1) + " - " + number(depth - 1));
            case 2:
                return wrap(number(depth - 1) + " * " + QString::fromLatin1(leaves[pick(8)]));
            case 3:
                return wrap(number(depth - 1) + " / " + QString::fromLatin1(pick(2) ? "2" : "4"));
            case 4:
                return "NVL(" + number(depth - 1) + ", " + number(depth - 1) + ")";
            case 5:
                return "LENGTH(" + text(depth - 1) + ")";
            case 6:
                return "TRUNC(" + number(depth - 1) + (pick(2) ? ", 1)" : ")");
            case 7:
                return "DECODE(" + number(depth - 1) + ", 1, " + number(depth - 1) + ", NULL, -1, " +
                       number(depth - 1) + ")";
            case 8:
                return "TO_NUMBER('" + QString::number(int(pick(2000)) - 1000) + "." + QString::number(pick(100)) +
                       "')";
            default:
                return "TRUNC(" + date(depth - 1) + " - TO_DATE('01/01/2024', 'DD/MM/YYYY'))";
        }
    }

    QString text(int depth) {
        static const char* const leaves[] = {"''", "'abc'", "'Ação'", "'ÇÃO é'", "'a_b%'", "' x '", "NULL", "S"};
        if (depth <= 0 || pick(3) == 0) return leaves[pick(std::size(leaves))];
        switch (pick(13)) {
            case 10:
                return "TO_CHAR(" + number(depth - 1) + ")";
            case 11:
                return QString::fromLatin1(pick(2) ? "TRIM(" : "RTRIM(") + text(depth - 1) + ")";
            case 12:
                return "REPLACE(" + text(depth - 1) + ", 'a', " + text(depth - 1) + ")";
            case 0:
                return text(depth - 1) + " || " + text(depth - 1);
            case 1:
                return number(depth - 1) + " || " + text(depth - 1);
            case 2:
                return QString::fromLatin1(pick(2) ? "UPPER(" : "LOWER(") + text(depth - 1) + ")";
            case 3:
                return "SUBSTR(" + text(depth - 1) + ", " + small() + ")";
            case 4:
                return "SUBSTR(" + text(depth - 1) + ", " + small() + ", " + small() + ")";
            case 5:
                return QString::fromLatin1(pick(2) ? "LPAD(" : "RPAD(") + text(depth - 1) + ", " +
                       QString::number(pick(7)) + (pick(2) ? ", '*ç')" : ")");
            case 6:
                return "NVL(" + text(depth - 1) + ", " + text(depth - 1) + ")";
            case 7:
                return "DECODE(" + text(depth - 1) + ", 'abc', 'A', NULL, 'nulo', " + text(depth - 1) + ")";
            case 8: {
                static const char* const masks[] = {"'DD/MM/YYYY'", "'DD-MM-YYYY'", "'YYYY-MM-DD HH24:MI:SS'"};
                return "TO_CHAR(" + date(depth - 1) + ", " + masks[pick(3)] + ")";
            }
            default:
                return "CASE WHEN " + condition(depth - 1) + " THEN " + text(depth - 1) + " ELSE " + text(depth - 1) +
                       " END";
        }
    }

    QString date(int depth) {
        static const char* const leaves[] = {"D", "TO_DATE('15/03/2026', 'DD/MM/YYYY')",
                                             "TO_DATE('29-02-2024', 'DD-MM-YYYY')",
                                             "TO_DATE('2025-12-31 23:59:59', 'YYYY-MM-DD HH24:MI:SS')"};
        if (depth <= 0 || pick(2) == 0) return leaves[pick(std::size(leaves))];
        switch (pick(3)) {
            case 0:
                return "TRUNC(" + date(depth - 1) + ")";
            case 1:
                return wrap(date(depth - 1) + " + " + small());
            default:
                return wrap(date(depth - 1) + " - " + small());
        }
    }

    QString condition(int depth) {
        static const char* const ops[] = {"=", "<>", "<", "<=", ">", ">="};
        switch (pick(5)) {
            case 0:
                return number(depth) + " " + ops[pick(6)] + " " + number(depth);
            case 1:
                return text(depth) + " " + ops[pick(6)] + " " + text(depth);
            case 2:
                return text(depth) + QString::fromLatin1(pick(2) ? " LIKE " : " NOT LIKE ") +
                       QString::fromLatin1(pick(2) ? "'%a%'" : "'_b%'");
            case 3:
                return text(depth) + QString::fromLatin1(pick(2) ? " IS NULL" : " IS NOT NULL");
            default:
                return date(depth) + " " + ops[pick(6)] + " " + date(depth);
        }
    }

    // One statement: an expression of any kind (a date as its text) for every row of the seed table.
    QString statement() {
        QString e;
        switch (pick(4)) {
            case 0:
                e = number(3);
                break;
            case 1:
                e = text(3);
                break;
            case 2:
                e = "TO_CHAR(" + date(3) + ", 'YYYY-MM-DD HH24:MI:SS')";
                break;
            default:
                e = "CASE WHEN " + condition(2) + " THEN 1 ELSE 0 END";
        }
        return "SELECT ID, " + e + " X FROM DIFF_T ORDER BY ID";
    }

private:
    quint32 pick(quint32 n) { return m_rng.bounded(n); }
    QString small() { return QString::number(int(pick(9)) - 3); }
    static QString wrap(const QString& e) { return "(" + e + ")"; }
    QRandomGenerator m_rng;
};

TEST_F(DialectDifferentialTest, RandomExpressionsAnswerAlikeOnBothEngines) {
    const quint32 seed = qEnvironmentVariableIsSet("ORVEX_DIFF_SEED")
                             ? quint32(qEnvironmentVariable("ORVEX_DIFF_SEED").toULong())
                             : 20261213u;
    const int count =
        qEnvironmentVariableIntValue("ORVEX_DIFF_COUNT") > 0 ? qEnvironmentVariableIntValue("ORVEX_DIFF_COUNT") : 300;
    ExpressionGenerator gen(seed);
    int mismatches = 0, failedBoth = 0;
    for (int i = 0; i < count; ++i) {
        const QString sql = gen.statement();
        const QString a = lite->answer(sql), b = server->answer(sql);
        if (a.startsWith("error: ") && b.startsWith("error: ")) {
            ++failedBoth;  // refused by the dialect itself, or failing alike
            continue;
        }
        if (a != b) {
            ++mismatches;
            ADD_FAILURE() << "seed " << seed << " #" << i << ": " << sql.toStdString()
                          << "\n  embedded: " << a.toStdString() << "\n  server:   " << b.toStdString();
        }
    }
    std::printf("seed %u: %d expressions, %d failing on both engines, %d answered differently\n", seed, count,
                failedBoth, mismatches);
    // Most expressions must run: a generator whose statements all fail compares nothing.
    EXPECT_LT(failedBoth, count / 3);
}

}  // namespace
