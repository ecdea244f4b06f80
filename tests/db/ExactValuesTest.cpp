// Values through the optimistic save on either engine: each saved twice by one user and once by
// another. A record never stays refused as "changed by another user" because of how a value was
// read or stored, a change by another user never slips through, and no value is rewritten.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>

#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/UpdateSql.h"
#include "platform/db/Values.h"
#include "tests/support/TestDatabase.h"

using namespace orvex::db;

namespace {

const QString kChanged = QStringLiteral("Update failed: the record was changed or deleted by another user");

class ExactValuesTest : public ::testing::Test {
protected:
    TestDatabase db;
    void* otherHandle = nullptr;
    Database other;  // the other user: a connection of its own to the same database
    UpdateSql upd;

    void SetUp() override {
        db.exec(
            "CREATE TABLE ORVEX.T_VALORES_GUARDA (ID NUMERIC(10) PRIMARY KEY, T VARCHAR(40), N2 NUMERIC(15,2), "
            "N NUMERIC, K NUMERIC(5))");
        db.exec("INSERT INTO ORVEX.T_VALORES_GUARDA VALUES (1, 'A', 1, 1, 1)");
        upd.modifySql = {"UPDATE ORVEX.T_VALORES_GUARDA SET T = :T, N2 = :N2, N = :N, K = :K WHERE ID = :OLD_ID"};
        otherHandle = db.host().connect();
        other.setDatabaseName(QStringLiteral("host_b"));
        other.attachHandle(db.engineName(), otherHandle);
    }
    void TearDown() override {
        other.close();
        TestHostDatabase::disconnect(db.engineName(), otherHandle);
    }
    std::unique_ptr<Query> list(const QString& connection) {
        auto q = std::make_unique<Query>();
        q->setDatabaseName(connection);
        q->setSql({"SELECT ID, T, N2, N, K FROM ORVEX.T_VALORES_GUARDA ORDER BY ID"});
        q->cachedUpdates = true;
        q->updateObject = &upd;
        q->open();
        return q;
    }
    // One save of the list's first record: the fields set, applied and committed; the error met.
    static QString save(Query& q, const std::function<void(Query&)>& set) {
        Database* d = q.database();
        Transaction t(*d);
        try {
            q.first();
            q.edit();
            set(q);
            q.post();
            q.applyUpdates();
            t.commit();
            q.commitUpdates();
            return {};
        } catch (const orvex::Error& e) {
            // As the editor does: the change stays with the user, who has now seen the record.
            t.rollback();
            return e.message();
        }
    }
    QString stored(const char* column) {
        return db.hostRows(QStringLiteral("SELECT %1 FROM ORVEX.T_VALORES_GUARDA WHERE ID = 1").arg(column));
    }
    // Whether the column holds exactly the number (compared by the database, not as printed).
    bool holds(const char* column, const QString& number) {
        return db.hostRows(QStringLiteral("SELECT count(*) FROM ORVEX.T_VALORES_GUARDA WHERE ID = 1 AND %1 = %2")
                               .arg(column, number)) == QLatin1String("1");
    }
};

// Each row: what the host's own SQL stores first (or nothing), then the value user A saves into
// the column, and what the database holds afterwards.
TEST_F(ExactValuesTest, EachValueSavedTwiceByOneUserAndOnceByAnother) {
    struct Case {
        const char* what;
        const char* column;
        const char* hostSets;  // the column's value written by other programs first (SQL), or null
        QVariant typed;        // what user A saves (invalid: A only saves another column)
        const char* holds;     // what the database holds after A's first save
    };
    const Case cases[] = {
        {"empty text from another program", "T", "''", {}, ""},
        {"a decimal longer than a double", "N", "0.33333333333333333333", {}, nullptr},
        {"rounded on store", "N2", nullptr, 12.345, "12.35"},
        {"rounded half up as typed", "N2", nullptr, 1.005, "1.01"},
        {"below the scale", "N2", nullptr, 1e-7, "0"},
        {"sixteen digits", "N", nullptr, 1234567890.123456, "1234567890.123456"},
        {"a double's sum", "N", nullptr, 0.30000000000000004, "0.30000000000000004"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.hostSets) db.exec(QStringLiteral("UPDATE ORVEX.T_VALORES_GUARDA SET %1 = %2 WHERE ID = 1").arg(c.column, c.hostSets));
        const QString before = stored(c.column);
        auto a = list("data_base");
        auto b = list("host_b");  // B read the record before A's saves
        // A's first save: the typed value, or another column when the value came from elsewhere.
        EXPECT_EQ(save(*a,
                       [&](Query& q) {
                           if (c.typed.isValid())
                               q.fieldByName(c.column).setValue(c.typed);
                           else
                               q.fieldByName("K").setAsInteger(q.fieldByName("K").asInteger() + 1);
                       }),
                  "");
        if (c.holds && QByteArray(c.column) == "T")
            EXPECT_EQ(stored(c.column), c.holds);
        else if (c.holds)
            EXPECT_TRUE(holds(c.column, c.holds)) << stored(c.column).toStdString();
        else
            EXPECT_EQ(stored(c.column), before) << "a column the user did not touch is written back as it was";
        // A's second save of the same record is never refused.
        EXPECT_EQ(save(*a, [](Query& q) { q.fieldByName("K").setAsInteger(q.fieldByName("K").asInteger() + 1); }), "");
        // B's save over A's change is refused once (B has seen it), then B's value wins.
        EXPECT_EQ(save(*b, [](Query& q) { q.fieldByName("T").setAsString("B"); }), kChanged);
        EXPECT_EQ(save(*b, [](Query& q) { q.fieldByName("T").setAsString("B"); }), "");
        EXPECT_EQ(stored("T"), "B");
    }
}

// A value changed by another user in its 16th digit, or from 0.3 to 0.30000000000000004, is a change:
// the user's "own last write" is compared exactly, never as text of 15 digits.
TEST_F(ExactValuesTest, AChangeInTheLastDigitIsAnotherUsersChange) {
    for (auto [mine, theirs] : {std::pair{1234567890.123456, "1234567890.123457"},
                                std::pair{0.3, "0.30000000000000004"}}) {
        SCOPED_TRACE(theirs);
        auto a = list("data_base");
        EXPECT_EQ(save(*a, [&](Query& q) { q.fieldByName("N").setValue(mine); }), "");
        db.exec(QStringLiteral("UPDATE ORVEX.T_VALORES_GUARDA SET N = %1 WHERE ID = 1").arg(theirs));
        EXPECT_EQ(save(*a, [](Query& q) { q.fieldByName("T").setAsString("A"); }), kChanged);
        EXPECT_TRUE(holds("N", theirs)) << stored("N").toStdString();
    }
}

// The server's NaN and infinities are no number the module can show or save: the column is named.
TEST_F(ExactValuesTest, ANumberTheModuleCannotHoldIsRefusedNamingItsColumn) {
    if (!db.onServer()) GTEST_SKIP() << "the embedded engine stores no NaN";
    for (const char* special : {"'NaN'", "'Infinity'", "'-Infinity'"}) {
        SCOPED_TRACE(special);
        db.exec(QStringLiteral("UPDATE ORVEX.T_VALORES_GUARDA SET N = %1 WHERE ID = 1").arg(special));
        try {
            list("data_base");
            FAIL() << "read as a number";
        } catch (const orvex::Error& e) {
            EXPECT_TRUE(e.message().contains(" N ") || e.message().contains("Column n ") ||
                        e.message().contains("Column N "))
                << e.message().toStdString();
        }
    }
}

// Rounding to a column's scale on the number's decimal spelling, half away from zero.
TEST(RoundToScale, AsAColumnOfThatScaleStoresIt) {
    const struct {
        QVariant in;
        int scale;
        QVariant out;
    } rows[] = {
        {12.345, 2, 12.35},  {1.005, 2, 1.01},   {-1.005, 2, -1.01}, {1e-7, 2, 0.0},
        {9.995, 2, 10.0},    {2.5, 0, 3.0},      {-0.4, 0, 0.0},     {QVariant(QStringLiteral("0.333333333333333333335")), 20,
                                                                         QVariant(QStringLiteral("0.33333333333333333334"))},
        {12.5, -1, 12.5},    {QVariant(), 2, QVariant()},
    };
    for (const auto& r : rows) {
        const QVariant got = roundToScale(r.in, r.scale);
        EXPECT_EQ(exactText(got), exactText(r.out)) << r.in.toString().toStdString() << " to " << r.scale;
    }
}

}  // namespace
