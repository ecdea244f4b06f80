// ORA_LIKE on the connection answers as the reference matcher on the same texts: case, accents,
// '_' taking one letter (not one byte), escapes, numbers, and text that is not valid UTF-8.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/db/sqlite/OracleFunctions.h"
#include "tests/support/TestDatabase.h"

namespace {

// The answer of ORA_LIKE(value, pattern[, escape]) run as SQL over bound values, once per row of a
// small table so that the compiled pattern is reused across rows.
std::vector<int> sqlLike(sqlite3* db, const std::vector<QByteArray>& values, const QByteArray& pattern,
                         const QString& escape) {
    sqlite3_exec(db, "CREATE TEMP TABLE IF NOT EXISTS V (N INTEGER, X); DELETE FROM V;", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO V VALUES (?1, ?2)", -1, &ins, nullptr);
    for (size_t i = 0; i < values.size(); ++i) {
        sqlite3_bind_int(ins, 1, int(i));
        if (values[i] == "<42>")
            sqlite3_bind_int(ins, 2, 42);
        else
            sqlite3_bind_text(ins, 2, values[i].constData(), int(values[i].size()), SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    const QByteArray sql =
        escape.isEmpty() ? "SELECT ORA_LIKE(X, ?1) FROM V ORDER BY N" : "SELECT ORA_LIKE(X, ?1, ?2) FROM V ORDER BY N";
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_bind_text(st, 1, pattern.constData(), int(pattern.size()), SQLITE_TRANSIENT);
    const QByteArray e = escape.toUtf8();
    if (!escape.isEmpty()) sqlite3_bind_text(st, 2, e.constData(), int(e.size()), SQLITE_TRANSIENT);
    std::vector<int> out;
    while (sqlite3_step(st) == SQLITE_ROW) out.push_back(sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    return out;
}

TEST(OracleLikeTest, AnswersAsTheReferenceMatcher) {
    ORVEX_SKIP_ON_SERVER("ORA_LIKE is the embedded engine's registered function");
    TestDatabase db;
    const std::vector<QByteArray> values = {"CARTÃO DE CRÉDITO",
                                            "cartão de crédito",
                                            "CARTAO",
                                            "CART",
                                            "",
                                            "PIX",
                                            "100% CERTO",
                                            "A_B",
                                            "AXB",
                                            "É",
                                            "ÉÉ",
                                            "abcabcabd",
                                            "<42>",
                                            QByteArray("CART\xC3\x28O", 6),
                                            QByteArray("\xFF\xFE", 2),
                                            "Ação 😀 ok"};
    const struct {
        QByteArray pattern;
        QString escape;
    } patterns[] = {
        {"CART%", {}},    {"%CRÉDITO%", {}}, {"%crédito", {}}, {"CART_O%", {}},  {"CART__O%", {}},
        {"_", {}},        {"__", {}},        {"%", {}},        {"%%", {}},       {"%abd", {}},
        {"%abc%abd", {}}, {"100!%%", "!"},   {"A!_B", "!"},    {"A!_B", {}},     {"A_B", "!"},
        {"4_", {}},       {"%!!", "!"},      {"%😀%", {}},      {"Ação _ %", {}}, {"CART%O", {}},
    };
    for (const auto& p : patterns) {
        SCOPED_TRACE(p.pattern.toStdString() + " escape " + p.escape.toStdString());
        const std::vector<int> got = sqlLike(db.handle(), values, p.pattern, p.escape);
        ASSERT_EQ(got.size(), values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            const QString v = values[i] == "<42>" ? QStringLiteral("42") : QString::fromUtf8(values[i]);
            // An empty text is NULL in Oracle: the answer is NULL, never a match.
            const bool want = !v.isEmpty() && orvex::db::oracleLike(v, QString::fromUtf8(p.pattern),
                                                                    p.escape.isEmpty() ? QChar() : p.escape[0]);
            EXPECT_EQ(got[i], int(want)) << "value " << values[i].toStdString();
        }
    }
}

// The pattern compiled for the first row is not reused for a row whose escape character differs.
TEST(OracleLikeTest, EscapeThatChangesFromRowToRow) {
    ORVEX_SKIP_ON_SERVER("ORA_LIKE is the embedded engine's registered function");
    TestDatabase db;
    sqlite3_exec(db.handle(),
                 "CREATE TEMP TABLE E (N INTEGER, X, ESC); INSERT INTO E VALUES (1, 'A_B', '!'), (2, 'AXB', '!'), "
                 "(3, 'A_B', '#'), (4, 'AXB', '#'), (5, 'A!XB', '#'), (6, 'AXB', 5)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.handle(), "SELECT ORA_LIKE(X, 'A!_B', ESC) FROM E ORDER BY N", -1, &st, nullptr),
              SQLITE_OK);
    std::vector<int> got;
    while (sqlite3_step(st) == SQLITE_ROW) got.push_back(sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    // '!' escapes the '_'; with '#' the '!' is a letter and '_' takes one; the number 5 as escape.
    EXPECT_EQ(got, (std::vector<int>{1, 0, 0, 0, 1, 0}));
}

}  // namespace
