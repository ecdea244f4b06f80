// The demo host's database class on the server: the schema created once (and found again), and
// the host's switches as plain SQL, seen through the package functions and the trigger.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QDate>

#include "host/PostgresDatabase.h"
#include "tests/hostpg/TwoEngines.h"

namespace {

using host::PostgresDatabase;

// Each test gets a fresh PgTestDatabase on the server, or is skipped before one is made when no
// server answers.
class HostDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ORVEX_PG_SKIP_IF_NO_SERVER();
        pg = std::make_unique<PgTestDatabase>();
    }
    // Runs the query on pg's own connection, which is the one the schema was created through.
    Rows rows(const QString& sql) { return pgRows(pg->handle(), sql); }
    std::unique_ptr<PgTestDatabase> pg;
};

TEST_F(HostDatabaseTest, TheSchemaIsCreatedOnceAndFoundAgain) {
    // A second host on a database that has the schema writes nothing.
    bool created = true;
    // A second connection to a database that already has the schema must find it and not create it
    // again.
    PGconn* second = PostgresDatabase::open(pg->conninfo(), &created);
    EXPECT_FALSE(created);
    EXPECT_TRUE(PostgresDatabase::hasSchema(second));
    PostgresDatabase::close(second);
    // Still the nine seed rows, so opening the second host wrote nothing over the seed.
    EXPECT_EQ(rows("SELECT count(*) FROM ORVEX_PDV.FORMA_PAGAMENTO"), (Rows{{"9"}}));

    // A database without it gets the whole schema, seed and switch included.
    pg->exec("DROP SCHEMA ORVEX, ORVEX_PDV, ORVEX_FIN, ORVEX_FIS CASCADE");
    EXPECT_FALSE(PostgresDatabase::hasSchema(pg->handle()));
    // createSchema returns true only when it built the schema; the call right after, on a complete
    // schema, returns false.
    EXPECT_TRUE(PostgresDatabase::createSchema(pg->handle()));
    EXPECT_FALSE(PostgresDatabase::createSchema(pg->handle()));
    EXPECT_EQ(rows("SELECT count(*) FROM ORVEX_PDV.FORMA_PAGAMENTO"), (Rows{{"9"}}));
    // The switch row is seeded with FALHA 0, so saving works until a test turns it on.
    EXPECT_EQ(rows("SELECT FALHA FROM ORVEX_PDV.CONTABILIZACAO_ONLINE"), (Rows{{"0"}}));
    // The sequence carries on after the seed: nine rows, then 10 from the first nextval.
    EXPECT_EQ(rows("SELECT nextval('orvex_pdv.sq_forma_pagamento')"), (Rows{{"10"}}));

    // A database whose schema predates the accounting switch gets the switch alone.
    pg->exec("DROP TABLE ORVEX_PDV.CONTABILIZACAO_ONLINE; DROP FUNCTION ORVEX_PDV.TRG_FORMA_PAGAMENTO_CTB CASCADE");
    // Returns false even though it brings back the dropped table and trigger function, because the
    // schema itself was already there.
    EXPECT_FALSE(PostgresDatabase::createSchema(pg->handle()));
    // Three triggers with the prefix come back, one each for insert, update and delete, as the
    // names listed in PackageTest show.
    EXPECT_EQ(rows("SELECT count(*) FROM pg_trigger WHERE tgname LIKE 'trg_forma_pagamento_ctb_%'"), (Rows{{"3"}}));
}

TEST_F(HostDatabaseTest, AConnectionThatFailsSaysWhy) {
    try {
        // A database name that does not exist: the error must start with the fixed prefix and name
        // the database.
        PostgresDatabase::open(pg->conninfo() + " dbname=orvex_nao_existe");
        FAIL() << "connected";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("cannot connect to the PostgreSQL server: ")) << e.what();
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("orvex_nao_existe")) << e.what();
    }
    try {
        // A failing statement throws only the server's message text, with no prefix added.
        PostgresDatabase::exec(pg->handle(), "SELECT * FROM ORVEX.NAO_EXISTE");
        FAIL() << "ran";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "relation \"orvex.nao_existe\" does not exist");
    }
}

// setSession takes {company, noInsert, noUpdate, noDelete}; {2, true, false, true} reads back
// through the package functions as 2, 1, 0, 1.
TEST_F(HostDatabaseTest, TheSessionSwitchesAreWhatThePackageAnswers) {
    PGconn* c = pg->handle();
    auto s = PostgresDatabase::session(c);
    EXPECT_EQ(s.company, 1);
    EXPECT_FALSE(s.noInsert || s.noUpdate || s.noDelete);
    PostgresDatabase::setSession(c, {2, true, false, true});
    EXPECT_EQ(rows("SELECT orvex.pkg_orvex__get_empresa(), orvex.pkg_orvex__get_no_insert(), "
                   "orvex.pkg_orvex__get_no_update(), orvex.pkg_orvex__get_no_delete()"),
              (Rows{{"2", "1", "0", "1"}}));
    s = PostgresDatabase::session(c);
    EXPECT_EQ(s.company, 2);
    EXPECT_TRUE(s.noInsert && !s.noUpdate && s.noDelete);
}

TEST_F(HostDatabaseTest, TheCashRegisterSwitchOpensAndClosesTerminalOne) {
    PGconn* c = pg->handle();
    EXPECT_FALSE(PostgresDatabase::caixaAberto(c));
    // Called twice to show that opening is idempotent: only one open row, ID 100 for terminal 1,
    // is expected afterwards.
    PostgresDatabase::setCaixaAberto(c, true);
    PostgresDatabase::setCaixaAberto(c, true);
    EXPECT_TRUE(PostgresDatabase::caixaAberto(c));
    const Rows open = rows(
        "SELECT SEQUENCIAL_PDV, SITUACAO, CAST(DATA_ABERTURA AS DATE) = CURRENT_DATE FROM "
        "ORVEX_PDV.ABERTURA WHERE ID_ABERTURA = 100");
    EXPECT_EQ(open, (Rows{{"1", "A", "t"}}));
    PostgresDatabase::setCaixaAberto(c, false);
    EXPECT_FALSE(PostgresDatabase::caixaAberto(c));
    // After closing, caixaAberto answers false and ABERTURA holds three rows.
    EXPECT_EQ(rows("SELECT count(*) FROM ORVEX_PDV.ABERTURA"), (Rows{{"3"}}));
}

TEST_F(HostDatabaseTest, TheAccountingSwitchFailsSavesAndLeavesSamplesWaiting) {
    PGconn* c = pg->handle();
    const QString pending = QStringLiteral("SELECT CHAVE FROM ORVEX_FIS.INCONSISTENCIA_PENDENTE ORDER BY 1");
    // Samples only when nothing waits: the seed's two stay as they are.
    PostgresDatabase::setFalhaCtbOnline(c, true);
    EXPECT_TRUE(PostgresDatabase::falhaCtbOnline(c));
    EXPECT_EQ(rows(pending), (Rows{{"48211"}, {"48215"}}));
    // While the switch is on, even a plain update of row 7 is refused with the exact CTB_ONLINE
    // text.
    EXPECT_EQ(pgError(c, "UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET ATIVO = 0 WHERE ID_FORMA_PAGAMENTO = 7"),
              "ORA-20900: CTB_ONLINE - Falha na contabilização on-line da forma de pagamento.");

    // With nothing pending, turning the switch on again writes two sample keys dated today.
    pg->exec("SELECT orvex_fis.pkg_inconsistencia_contabil__zera_inconsistencia()");
    PostgresDatabase::setFalhaCtbOnline(c, true);
    EXPECT_EQ(rows(pending), (Rows{{"48230"}, {"48231"}}));
    EXPECT_EQ(rows("SELECT count(*) FROM ORVEX_FIS.INCONSISTENCIA_PENDENTE WHERE DATA = CURRENT_DATE"), (Rows{{"2"}}));

    PostgresDatabase::setFalhaCtbOnline(c, false);
    EXPECT_FALSE(PostgresDatabase::falhaCtbOnline(c));
    // An empty error means the same update now goes through.
    EXPECT_EQ(pgError(c, "UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET ATIVO = 0 WHERE ID_FORMA_PAGAMENTO = 7"), "");
}

}  // namespace
