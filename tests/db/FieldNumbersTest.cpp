// Whole-number columns at and beyond 64 bits, read by every kind of reader of a field: exact, or
// refused naming the column, never another number; conversion refusals name their column and an
// error's text keeps what follows a NUL.
#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"
#include "tests/support/TestDatabase.h"

namespace {

using orvex::db::Field;
using orvex::db::FieldType;

TEST(FieldNumbersTest, WholeNumbersBeyond64BitsAreExactOrRefusedNamingTheColumn) {
    TestDatabase db;
    db.exec("CREATE TABLE N (QTDE NUMERIC(20))");
    struct Caso {
        const char* guardado;  // SQL of the stored value
        const char* texto;     // asString, or nullptr: refused naming the column
        bool inteiro;          // asInteger answers (the same number)
        // asString on the server, whose NUMERIC keeps every digit (nullptr: it refuses storing it);
        // asInteger answers there when the number fits 64 bits.
        const char* servidor;
    } casos[] = {
        {"9223372036854775807", "9223372036854775807", true, "9223372036854775807"},
        {"-9223372036854775808", "-9223372036854775808", true, "-9223372036854775808"},
        {"99999999999999999999", nullptr, false, "99999999999999999999"},  // kept by SQLite as a double
        {"-1e19", nullptr, false, "-10000000000000000000"},
        {"9.5e18", nullptr, false, "9500000000000000000"},             // beyond 2^63: a double
        {"9e18", "9000000000000000000", true, "9000000000000000000"},  // a whole number within 64 bits
        {"'n'", nullptr, false, nullptr},
    };
    if (db.onServer()) {
        for (Caso& c : casos) {
            bool fits = false;
            if (c.servidor) QString(c.servidor).toLongLong(&fits);
            c.inteiro = fits;
            c.texto = c.servidor;
        }
    }
    orvex::db::Query q;
    q.setDatabaseName("Data_Base");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.guardado);
        if (db.onServer() && !c.servidor) continue;
        db.exec("DELETE FROM N");
        db.exec(QString("INSERT INTO N VALUES (%1)").arg(c.guardado));
        q.setSql({"SELECT QTDE FROM N"});
        q.open();
        const Field& f = q.fieldByName("QTDE");
        ASSERT_EQ(f.dataType(), FieldType::Integer);
        try {
            EXPECT_EQ(f.asString(), QString(c.texto ? c.texto : "(refused)"));
        } catch (const orvex::Error& e) {
            EXPECT_EQ(c.texto, nullptr) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("QTDE")) << e.message().toStdString();
        }
        try {
            const qint64 n = f.asInteger();
            EXPECT_TRUE(c.inteiro) << n;
            EXPECT_EQ(QString::number(n), QString(c.texto));
        } catch (const orvex::Error& e) {
            EXPECT_FALSE(c.inteiro) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("QTDE")) << e.message().toStdString();
        }
        q.close();
    }
}

TEST(FieldNumbersTest, DigitsBeyond64BitsHandedOverAsTextStayExact) {
    // As an engine that hands numbers over as text (PostgreSQL's numeric) gives them.
    const Field f(nullptr, "QTDE", FieldType::Integer, 0, 0);
    const struct {
        const char* texto;
        const char* lido;  // nullptr: refused naming the column
    } casos[] = {
        {"99999999999999999999", "99999999999999999999"},
        {" -00123456789012345678901.000 ", "-123456789012345678901"},
        {"9223372036854775807", "9223372036854775807"},
        {"1e25", nullptr},  // not digits: a double, beyond what a 64-bit integer holds exactly
        {"12.5", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        try {
            EXPECT_EQ(Field::toText(f.convert(QString(c.texto)), FieldType::Integer), QString(c.lido ? c.lido : "?"));
        } catch (const orvex::Error& e) {
            EXPECT_EQ(c.lido, nullptr) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("QTDE")) << e.message().toStdString();
        }
    }
    EXPECT_THROW(f.convert(1e20), orvex::Error);
}

TEST(FieldNumbersTest, ConversionRefusalsNameTheColumnAndErrorsKeepTextAfterANul) {
    ORVEX_SKIP_ON_SERVER("only the embedded engine stores a text in a number or date column");
    TestDatabase db;
    db.exec("CREATE TABLE C (QTDE NUMERIC(5), PRECO NUMERIC(9,2), DIA TIMESTAMP(0))");
    db.exec("INSERT INTO C VALUES ('n', 'x', 'ontem')");
    orvex::db::Query q;
    q.setDatabaseName("Data_Base");
    q.setSql({"SELECT QTDE, PRECO, DIA FROM C"});
    q.open();
    for (const char* coluna : {"QTDE", "PRECO", "DIA"}) {
        SCOPED_TRACE(coluna);
        try {
            q.fieldByName(coluna).value();
            ADD_FAILURE() << "a value that does not fit its column was read";
        } catch (const orvex::Error& e) {
            EXPECT_TRUE(e.message().contains(QString("(column %1)").arg(coluna))) << e.message().toStdString();
        }
    }
    const orvex::Error e(QString("antes") + QChar(0) + "depois");
    EXPECT_EQ(e.message(), QString("antes\\0depois"));
    EXPECT_EQ(QString::fromUtf8(e.what()), QString("antes\\0depois"));
}

}  // namespace
