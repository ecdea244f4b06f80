// Which statements a list can read a page at a time, and the page statements it writes: a table of
// statements; then the pages themselves on a real database, against the statement read whole.
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "platform/db/KeysetPlan.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSql.h"
#include "tests/support/TestDatabase.h"

using namespace orvex::db;

namespace {

// The result's columns in order; plans name their terms by index into this list, and the key {0}
// passed to make is ID.
const QStringList kColumns{"ID", "CODIGO", "DESCRICAO", "ESPECIE"};

// make takes the statement, the result's column names, the key columns and a flag that the last
// test fills with the engine's nullsFirstAscending(); it returns a plan whose terms are the
// statement's order followed by the key as a tie-breaker, or nothing. ORDER BY CODIGO gives
// CODIGO, ID; ORDER BY ID DESC already holds the key and stays ID desc; ordinals map to columns,
// so ORDER BY 3 DESC, 1 is DESCRICAO desc, ID.
TEST(KeysetPlanTest, FindsTheStatementsOrderOrRefuses) {
    const struct {
        const char* sql;
        const char* order;  // the terms as "column[ desc]", or "-" for no plan
    } cases[] = {
        {"SELECT * FROM T ORDER BY CODIGO", "CODIGO ID"},
        {"SELECT * FROM T ORDER BY CODIGO DESC, DESCRICAO", "CODIGO desc DESCRICAO ID"},
        {"SELECT /*PRG*/ * FROM( SELECT FP.*, EC.DESCRICAO ESPECIE FROM FP, EC WHERE FP.X = EC.X(+) "
         "ORDER BY FP.CODIGO )",
         "CODIGO ID"},
        {"SELECT * FROM( SELECT FP.* FROM FP ORDER BY FP.CODIGO ) /* Clausula WHERE */ ORDER BY \"DESCRICAO\"",
         "DESCRICAO ID"},
        {"SELECT * FROM (SELECT * FROM (SELECT A.* FROM A ORDER BY 2) X) ORDER BY 3 DESC, 1", "DESCRICAO desc ID"},
        {"SELECT * FROM T ORDER BY ID DESC", "ID desc"},
        // A filter around the list: its own WHERE, the inner order.
        {"SELECT * FROM( SELECT FP.* FROM FP ORDER BY FP.CODIGO ) WHERE DESCRICAO LIKE 'A%' AND (CODIGO > 3)",
         "CODIGO ID"},
        {"SELECT * FROM( SELECT FP.* FROM FP ORDER BY FP.CODIGO ) X WHERE X.CODIGO > 3 ORDER BY 3", "DESCRICAO ID"},
        {"SELECT * FROM( SELECT FP.* FROM FP ORDER BY FP.CODIGO ) GROUP BY CODIGO", "-"},
        // A qualified name whose table this level does not select whole: it could be another column.
        {"SELECT FP.ID, FP.CODIGO, FP.DESCRICAO, EC.X ESPECIE FROM FP, EC ORDER BY EC.DESCRICAO", "-"},
        {"SELECT FP.ID, FP.CODIGO, EC.DESCRICAO, EC.X ESPECIE FROM FP, EC ORDER BY EC.DESCRICAO", "DESCRICAO ID"},
        {"SELECT FP.ID, FP.CODIGO, FP.DESCRICAO, EC.X ESPECIE FROM FP, EC ORDER BY FP.DESCRICAO", "DESCRICAO ID"},
        {"SELECT * FROM T ORDER BY UPPER(DESCRICAO)", "-"},
        {"SELECT * FROM T ORDER BY CODIGO NULLS LAST", "-"},
        {"SELECT * FROM T ORDER BY NAO_EXISTE", "-"},
        {"SELECT * FROM T", "-"},
        {"SELECT * FROM T UNION SELECT * FROM U ORDER BY 1", "-"},
        {"SELECT * FROM T WHERE X IN (SELECT Y FROM U ORDER BY Y)", "-"},
        {"SELECT * FROM T ORDER BY 9", "-"},
    };
    // An outer ORDER BY wins over an inner one, and an inner one serves when the outer has none; a
    // function, NULLS LAST, an unknown name, no order, UNION, GROUP BY, an order only inside a
    // WHERE subquery and ordinal 9 of four columns each give no plan.
    for (const auto& c : cases) {
        const auto plan = KeysetPlan::make(c.sql, kColumns, {0}, true);
        QStringList terms;
        if (plan)
            for (const auto& t : plan->terms()) terms << kColumns[t.column] + (t.desc ? " desc" : "");
        EXPECT_EQ(plan ? terms.join(' ') : QString("-"), QString(c.order)) << c.sql;
    }
    EXPECT_FALSE(KeysetPlan::make("SELECT * FROM T ORDER BY CODIGO", kColumns, {}, true)) << "no key, no plan";
    // ID names both column 0 and column 2, so the key cannot be found in the row and make refuses.
    EXPECT_FALSE(KeysetPlan::make("SELECT * FROM T ORDER BY CODIGO", {"ID", "CODIGO", "ID"}, {0}, true))
        << "a key whose name two columns share";
}

// pageSql(first bound, second bound, values) writes the page statement and fills values with the
// parameters it names; with no bounds, the inner ORDER BY is dropped, the statement is wrapped as
// ORVEX_PAGINA and the plan's full order is applied.
TEST(KeysetPlanTest, PageStatementsNameTheirBoundsAndLeaveTheInnerOrderOut) {
    const auto plan = KeysetPlan::make(
        "SELECT * FROM( SELECT FP.* FROM ORVEX_PDV.FORMA_PAGAMENTO FP ORDER BY FP.CODIGO ) ORDER BY DESCRICAO DESC",
        kColumns, {0}, true);
    ASSERT_TRUE(plan);
    std::vector<std::pair<QString, QVariant>> values;
    EXPECT_EQ(plan->pageSql(nullptr, nullptr, values),
              "SELECT * FROM ( SELECT * FROM ( SELECT FP.* FROM ORVEX_PDV.FORMA_PAGAMENTO FP ) ) ORVEX_PAGINA "
              "ORDER BY DESCRICAO DESC, ID");
    // Places hold the term values in plan order, DESCRICAO then ID: after ('PIX', 7), and after a
    // NULL description with ID 7.
    const std::vector<QVariant> after{QString("PIX"), 7}, nullAfter{QVariant(), 7};
    // NULL descriptions come after every other description here, as the IS NULL parts show: the
    // next rows have DESCRICAO below 'PIX' or NULL, or equal to 'PIX' with ID above 7; values
    // lists A2 before A1, as checked next.
    EXPECT_EQ(plan->pageSql(&after, nullptr, values).section(" WHERE ", 1),
              "((DESCRICAO <= :ORVEX_PAGE_A1 OR DESCRICAO IS NULL) AND ((DESCRICAO < :ORVEX_PAGE_A1 OR DESCRICAO IS "
              "NULL) OR ID > :ORVEX_PAGE_A2)) ORDER BY DESCRICAO DESC, ID");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].first + "=" + values[0].second.toString(), "ORVEX_PAGE_A2=7");
    EXPECT_EQ(values[1].first + "=" + values[1].second.toString(), "ORVEX_PAGE_A1=PIX");
    values.clear();
    // After a NULL description only NULL descriptions with a higher ID follow; the second bound is
    // written as CASE WHEN past-that-place THEN 1 ELSE 0 END = 0, which keeps a row whose test is
    // unknown, where NOT of an unknown test would drop it.
    EXPECT_EQ(plan->pageSql(&nullAfter, &after, values).section(" WHERE ", 1),
              "(DESCRICAO IS NULL AND ID > :ORVEX_PAGE_A2) AND CASE WHEN ((DESCRICAO <= :ORVEX_PAGE_U1 OR DESCRICAO "
              "IS NULL) AND ((DESCRICAO < :ORVEX_PAGE_U1 OR DESCRICAO IS NULL) OR ID > :ORVEX_PAGE_U2)) THEN 1 ELSE "
              "0 END = 0 ORDER BY DESCRICAO DESC, ID");
    // A column declared NOT NULL needs no IS NULL part: an index on it serves the page as a range.
    const auto notNull = KeysetPlan::make("SELECT * FROM ORVEX_PDV.FORMA_PAGAMENTO ORDER BY DESCRICAO DESC", kColumns,
                                          {0}, true, {true, true, true, false});
    ASSERT_TRUE(notNull);
    values.clear();
    EXPECT_EQ(notNull->pageSql(&after, nullptr, values).section(" WHERE ", 1),
              "(DESCRICAO <= :ORVEX_PAGE_A1 AND (DESCRICAO < :ORVEX_PAGE_A1 OR ID > :ORVEX_PAGE_A2)) ORDER BY "
              "DESCRICAO DESC, ID");
}

// Pages read one after another, from every row's place, give the rows of the statement read whole,
// in its order (ties in key order), for orders of every kind over columns with NULLs and ties.
TEST(KeysetPlanTest, PagesFromAnyPlaceAgreeWithTheWholeStatement) {
    TestDatabase db;
    db.exec(
        "CREATE TABLE ORVEX.PAGINAS (ID INTEGER PRIMARY KEY, CODIGO NUMERIC(5), DESCRICAO VARCHAR(20), "
        "DATA TIMESTAMP(0))");
    // A fixed seed gives the same 300 rows on each run; about one value in five, six or four is
    // NULL, and the small ranges make many ties that only the key breaks.
    QRandomGenerator rng(7);
    for (int i = 1; i <= 300; ++i) {
        const QString code = rng.bounded(5) == 0 ? "NULL" : QString::number(rng.bounded(20));
        const QString desc = rng.bounded(6) == 0 ? "NULL" : QString("'D%1'").arg(rng.bounded(30));
        const QString date = rng.bounded(4) == 0 ? "NULL"
                                                 : QString("'2026-01-%1 10:00:%2'")
                                                       .arg(1 + rng.bounded(9), 2, 10, QChar('0'))
                                                       .arg(rng.bounded(60), 2, 10, QChar('0'));
        db.exec(QString("INSERT INTO ORVEX.PAGINAS VALUES (%1, %2, %3, %4)").arg(i).arg(code, desc, date));
    }
    // Orders ascending and descending, on one column and mixed, one of them on the key itself.
    const QStringList orders{"CODIGO",  "CODIGO DESC",         "DESCRICAO, CODIGO DESC", "DATA DESC, DESCRICAO",
                             "ID DESC", "DESCRICAO DESC, DATA"};
    for (const QString& order : orders) {
        SCOPED_TRACE(order.toStdString());
        const QString sql = "SELECT * FROM ORVEX.PAGINAS ORDER BY " + order;
        const QStringList names{"ID", "CODIGO", "DESCRICAO", "DATA"};
        // The flag comes from the engine, so NULLs are placed in the page conditions where this
        // engine sorts them.
        const auto plan = KeysetPlan::make(sql, names, {0}, db.database().engine().nullsFirstAscending());
        ASSERT_TRUE(plan);
        std::vector<std::pair<QString, QVariant>> none;
        // The plan's statement with no bounds gives the reference order that every page is
        // compared with.
        const QString whole = db.rows({plan->pageSql(nullptr, nullptr, none)});
        const QStringList rows = whole.split(';');
        ASSERT_EQ(rows.size(), 300);
        // Every row's place: the rows after it are the rest of the whole statement.
        Query q;
        q.setDatabaseName("Data_Base");
        q.setSql({plan->pageSql(nullptr, nullptr, none)});
        q.open();
        // Every seventh row: setRecNo moves the query there, placeOf takes the plan's term values
        // from the row read, and the page after that place must be exactly the reference rows
        // after it, rows.mid(at + 1).
        for (int at = 0; at < rows.size(); at += 7) {
            q.setRecNo(at);
            std::vector<QVariant> row;
            for (int c = 0; c < q.fieldCount(); ++c) row.push_back(q.field(c).value());
            const std::vector<QVariant> place = plan->placeOf(row);
            std::vector<std::pair<QString, QVariant>> values;
            const QString page = plan->pageSql(&place, nullptr, values);
            QList<QPair<QString, QVariant>> params;
            for (const auto& [n, v] : values) params.append({n, v});
            EXPECT_EQ(db.rows({page}, params), QStringList(rows.mid(at + 1)).join(';')) << "after row " << at;
        }
    }
}

}  // namespace
