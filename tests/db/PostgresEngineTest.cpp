// The server engine on a fresh database of the private PostgreSQL server: what it sets on the
// host's connection and restores, values both ways, statements inside the host's transaction,
// the server's error for the user and for the technician, a host that closes its connection,
// lists read in bounded pages, and a save that waits on another user's lock.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/UpdateSql.h"
#include "tests/support/PgTestDatabase.h"

using namespace orvex::db;

namespace {

QString setting(PGconn* conn, const char* name) {
    return PgTestDatabase::staticRows(conn, QStringLiteral("SELECT current_setting('%1')").arg(QLatin1String(name)));
}

class PostgresEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ORVEX_PG_SKIP_IF_NO_SERVER();
        pg = std::make_unique<PgTestDatabase>();
        db.setDatabaseName(QStringLiteral("data_base"));
        db.attachHandle(QStringLiteral("postgresql"), pg->handle());
    }
    QString rows(const QString& sql, const QList<QPair<QString, QVariant>>& params = {}) {
        Query q;
        q.setDatabaseName(QStringLiteral("data_base"));
        q.setSql({sql});
        for (const auto& [name, value] : params) q.paramByName(name).setValue(value);
        q.open();
        return renderRows(q);
    }
    void run(const QString& sql) {
        Query q;
        q.setDatabaseName(QStringLiteral("data_base"));
        q.setSql({sql});
        q.execSQL();
    }

    std::unique_ptr<PgTestDatabase> pg;
    Database db;
};

TEST_F(PostgresEngineTest, SetsWhatItNeedsOnTheConnectionAndRestoresItAtRelease) {
    PGconn* host = pg->handle();
    db.close();
    pg->exec("SET lock_timeout = '17s'; SET TimeZone = 'America/Sao_Paulo'; SET DateStyle = 'SQL, DMY'");
    const QString before = setting(host, "lock_timeout") + setting(host, "TimeZone") + setting(host, "DateStyle");
    db.attachHandle(QStringLiteral("postgresql"), host);
    EXPECT_EQ(setting(host, "lock_timeout"), "5s");
    EXPECT_EQ(setting(host, "TimeZone"), "America/Sao_Paulo");  // the host's clock is left alone
    const QDateTime sysdate = QDateTime::fromString(rows("SELECT SYSDATE FROM DUAL"), "yyyy-MM-dd HH:mm:ss");
    const QDateTime hosts =
        QDateTime::fromString(pg->rows("SELECT to_char(LOCALTIMESTAMP, 'DD/MM/YYYY HH24:MI:SS')"), "dd/MM/yyyy HH:mm:ss");
    ASSERT_TRUE(sysdate.isValid() && hosts.isValid()) << rows("SELECT SYSDATE FROM DUAL").toStdString();
    EXPECT_LE(std::abs(sysdate.secsTo(hosts)), 2) << rows("SELECT SYSDATE FROM DUAL").toStdString();
    EXPECT_EQ(rows("SELECT DESCRICAO FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE ID_FORMA_PAGAMENTO = 3"),
              QString::fromUtf8("CARTÃO DE CRÉDITO"));
    db.close();
    EXPECT_EQ(setting(host, "lock_timeout") + setting(host, "TimeZone") + setting(host, "DateStyle"), before);
    // No statement of the module is left prepared on the host's connection.
    EXPECT_EQ(pg->rows("SELECT count(*) FROM pg_prepared_statements"), "0");
}

TEST_F(PostgresEngineTest, ValuesTravelAsTheEmbeddedEngineKeepsThem) {
    pg->exec(
        "CREATE TABLE ORVEX.VALORES (ID NUMERIC(10) PRIMARY KEY, N NUMERIC(15,2), T VARCHAR(40), D TIMESTAMP(0), "
        "B BYTEA)");
    Query q;
    q.setDatabaseName(QStringLiteral("data_base"));
    q.setSql({QStringLiteral("INSERT INTO ORVEX.VALORES VALUES (:ID, :N, :T, :D, :B)")});
    q.paramByName("ID").setValue(1);
    q.paramByName("N").setValue(12.5);
    q.paramByName("T").setValue(QString::fromUtf8("ação 'x' \\n"));
    q.paramByName("D").setValue(QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6), Qt::UTC));
    q.paramByName("B").setValue(QByteArray("\x00\x01\xff", 3));
    q.execSQL();
    EXPECT_EQ(q.rowsAffected(), 1);
    q.paramByName("ID").setValue(2);
    for (const char* p : {"N", "T", "D", "B"}) q.paramByName(p).setValue(QVariant());
    q.execSQL();

    Query r;
    r.setDatabaseName(QStringLiteral("data_base"));
    r.setSql({QStringLiteral("SELECT ID, N, T, D, B, N * 2 DOBRO FROM ORVEX.VALORES ORDER BY ID")});
    r.open();
    EXPECT_EQ(r.fieldByName("ID").dataType(), FieldType::Integer);
    EXPECT_EQ(r.fieldByName("N").dataType(), FieldType::Float);
    EXPECT_EQ(r.fieldByName("T").dataType(), FieldType::String);
    EXPECT_EQ(r.fieldByName("T").size(), 40);
    EXPECT_EQ(r.fieldByName("D").dataType(), FieldType::DateTime);
    EXPECT_EQ(r.fieldByName("ID").asInteger(), 1);
    EXPECT_DOUBLE_EQ(r.fieldByName("N").asFloat(), 12.5);
    EXPECT_EQ(r.fieldByName("DOBRO").asInteger(), 25);
    EXPECT_EQ(r.fieldByName("T").asString(), QString::fromUtf8("ação 'x' \\n"));
    EXPECT_EQ(r.fieldByName("D").asDateTime(), QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6), Qt::UTC));
    EXPECT_EQ(r.fieldByName("B").value().toByteArray(), QByteArray("\x00\x01\xff", 3));
    r.next();
    EXPECT_TRUE(r.fieldByName("N").isNull());
    // A whole number beyond 64 bits stays exact as its digits, and what needs an integer refuses it.
    pg->exec("CREATE TABLE ORVEX.GRANDES (G NUMERIC(20))");
    pg->exec("INSERT INTO ORVEX.GRANDES VALUES (99999999999999999999)");
    Query g;
    g.setDatabaseName(QStringLiteral("data_base"));
    g.setSql({QStringLiteral("SELECT G FROM ORVEX.GRANDES")});
    g.open();
    EXPECT_EQ(g.field(0).asString(), "99999999999999999999");
    EXPECT_THROW(g.field(0).asInteger(), orvex::Error);
    EXPECT_TRUE(r.fieldByName("T").isNull());
    EXPECT_TRUE(r.fieldByName("D").isNull());
}

// Names and subqueries as Oracle reads them: a quoted upper-case name is the plain one, a quoted
// alias keeps its case, a subquery in FROM needs no name (a scalar one in the list keeps its own).
TEST_F(PostgresEngineTest, NamesAndSubqueriesAsOracleReadsThem) {
    EXPECT_EQ(rows("SELECT \"DESCRICAO\" FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE \"ID_FORMA_PAGAMENTO\" IN (1, 2) "
                   "ORDER BY \"DESCRICAO\" DESC"),
              "DINHEIRO;CHEQUE");
    Query q;
    q.setDatabaseName(QStringLiteral("data_base"));
    q.setSql({QStringLiteral("SELECT UM \"Um\", (SELECT 2 FROM DUAL) DOIS FROM (SELECT 1 UM FROM DUAL), "
                             "(SELECT 3 TRES FROM DUAL) WHERE ROWNUM <= 1")});
    q.open();
    EXPECT_EQ(q.fieldNames(), QStringList({"Um", "DOIS"}));
    EXPECT_EQ(renderRows(q), "1|2");
}

TEST_F(PostgresEngineTest, AFailingStatementLeavesTheHostsTransactionUsable) {
    pg->exec("BEGIN");
    pg->exec("UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET DESCRICAO = 'DO HOST' WHERE ID_FORMA_PAGAMENTO = 1");
    EXPECT_THROW(rows("SELECT NO_SUCH_COLUMN FROM ORVEX_PDV.FORMA_PAGAMENTO"), orvex::Error);
    EXPECT_THROW(run("UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET CODIGO_FORMA_PAGAMENTO = 2 WHERE ID_FORMA_PAGAMENTO = 1"),
                 DatabaseError);
    // The host's own change is still there and its transaction commits.
    EXPECT_EQ(rows("SELECT DESCRICAO FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE ID_FORMA_PAGAMENTO = 1"), "DO HOST");
    pg->exec("COMMIT");
    EXPECT_EQ(pg->rows("SELECT descricao FROM orvex_pdv.forma_pagamento WHERE id_forma_pagamento = 1"), "DO HOST");
}

TEST_F(PostgresEngineTest, TheUserGetsTheServersMessageAndTheTechnicianItsCodeAndContext) {
    pg->exec("UPDATE ORVEX_PDV.CONTABILIZACAO_ONLINE SET FALHA = 1");
    try {
        run("UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET DESCRICAO = 'X' WHERE ID_FORMA_PAGAMENTO = 1");
        FAIL() << "the trigger refuses";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith("ORA-20900: CTB_ONLINE")) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains("CONTEXT")) << e.message().toStdString();
        EXPECT_TRUE(e.technical().contains("SQLSTATE: P0001")) << e.technical().toStdString();
        EXPECT_TRUE(e.technical().contains("CONTEXT: ")) << e.technical().toStdString();
    }
    try {
        run("UPDATE ORVEX_PDV.CONTABILIZACAO_ONLINE SET FALHA = 0");
        run("UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET CODIGO_FORMA_PAGAMENTO = 2 WHERE ID_FORMA_PAGAMENTO = 1");
        FAIL() << "the code is taken";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.kind(), DatabaseError::Kind::UniqueViolation);
        EXPECT_TRUE(rows("SELECT ORVEX.PKG_ERRO.MENSAGEM_ERRO(:M) FROM DUAL", {{"M", e.message()}})
                        .startsWith(QString::fromUtf8("Já existe uma Forma de Pagamento com este código.")));
    }
}

TEST_F(PostgresEngineTest, AHostThatClosesItsConnectionIsNoticedAndTheConnectionNeverTouched) {
    PGconn* own = PQconnectdb(pg->conninfo().toUtf8().constData());
    ASSERT_EQ(PQstatus(own), CONNECTION_OK);
    Database other;
    other.setDatabaseName(QStringLiteral("host_b"));
    other.attachHandle(QStringLiteral("postgresql"), own);
    EXPECT_TRUE(other.connected());
    auto one = [] {
        Query q;
        q.setDatabaseName(QStringLiteral("host_b"));
        q.setSql({QStringLiteral("SELECT COUNT(*) FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE DESCRICAO LIKE :P")});
        q.paramByName("P").setValue(QStringLiteral("C%"));
        q.open();
        return q.field(0).asInteger();
    };
    EXPECT_EQ(one(), 4);
    // A reset is a new server session: the module prepares its statements and settings again.
    PQreset(own);
    ASSERT_EQ(PQstatus(own), CONNECTION_OK);
    EXPECT_EQ(one(), 4);
    EXPECT_EQ(setting(own, "lock_timeout"), "5s");
    PQfinish(own);
    EXPECT_FALSE(other.connected());
    Query q;
    q.setDatabaseName(QStringLiteral("host_b"));
    q.setSql({QStringLiteral("SELECT 1 FROM DUAL")});
    EXPECT_THROW(q.open(), orvex::Error);
    other.close();  // nothing to let go
}

TEST_F(PostgresEngineTest, AListReadsBoundedPagesAndHoldsNothingBetweenCommands) {
    pg->exec(
        "INSERT INTO ORVEX_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, DESCRICAO, "
        "TIPO_PAGAMENTO) SELECT 100 + g, 100 + g, 'FORMA ' || lpad(g::text, 5, '0'), 1 FROM generate_series(1, 3000) g");
    Query q;
    q.setDatabaseName(QStringLiteral("data_base"));
    q.setSql({QStringLiteral("SELECT ID_FORMA_PAGAMENTO, DESCRICAO FROM ORVEX_PDV.FORMA_PAGAMENTO ORDER BY DESCRICAO")});
    UpdateSql upd;
    upd.modifySql = {QStringLiteral("UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET DESCRICAO = :DESCRICAO "
                                    "WHERE ID_FORMA_PAGAMENTO = :OLD_ID_FORMA_PAGAMENTO")};
    q.updateObject = &upd;
    q.open();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(PQtransactionStatus(pg->handle()), PQTRANS_IDLE);
    q.fetchAll();
    EXPECT_EQ(q.recordCount(), 3009);
    QStringList order;
    for (q.first(); !q.eof(); q.next()) order << q.fieldByName("DESCRICAO").asString();
    QStringList sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(order, sorted);
    EXPECT_EQ(order.removeDuplicates(), 0);
}

// The end of a long list is a count and its last rows read backwards; the places between are read
// a window at a time wherever the user goes, each row where the whole statement has it.
TEST_F(PostgresEngineTest, TheEndOfALongListIsReachedWithoutReadingTheRowsBetween) {
    pg->exec(
        "INSERT INTO ORVEX_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, DESCRICAO, "
        "TIPO_PAGAMENTO, CODIGO_FORMA_PGTO_SEFAZ) SELECT 100 + g, 100 + g, 'F' || lpad(((g * 7919) % 9000)::text, 5, "
        "'0'), 1, CASE WHEN g % 3 = 0 THEN NULL ELSE lpad((g % 50)::text, 2, '0') END FROM generate_series(1, 9000) g");
    UpdateSql upd;
    upd.modifySql = {QStringLiteral("UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET DESCRICAO = :DESCRICAO "
                                    "WHERE ID_FORMA_PAGAMENTO = :OLD_ID_FORMA_PAGAMENTO")};
    for (const char* order : {"DESCRICAO", "CODIGO_FORMA_PGTO_SEFAZ DESC, DESCRICAO", "CODIGO_FORMA_PGTO_SEFAZ"}) {
        SCOPED_TRACE(order);
        const QString sql = QStringLiteral("SELECT ID_FORMA_PAGAMENTO, DESCRICAO, CODIGO_FORMA_PGTO_SEFAZ FROM "
                                           "ORVEX_PDV.FORMA_PAGAMENTO ORDER BY %1")
                                .arg(QLatin1String(order));
        const QStringList whole = pg->rows(sql.toLower() + ", id_forma_pagamento").split(QLatin1Char(';'));
        ASSERT_EQ(whole.size(), 9009);
        Query q;
        q.setDatabaseName(QStringLiteral("data_base"));
        q.setSql({sql});
        q.updateObject = &upd;
        q.open();
        q.last();
        EXPECT_EQ(q.recNo(), 9008);
        auto rowAt = [&](int r) {
            q.setRecNo(r);
            return q.fieldByName("ID_FORMA_PAGAMENTO").asString() + "|" + q.fieldByName("DESCRICAO").asString() + "|" +
                   q.fieldByName("CODIGO_FORMA_PGTO_SEFAZ").asString();
        };
        // Backwards from the end, a jump to the middle, then forwards from the start.
        for (int r : {9008, 7985, 7984, 7000, 4500, 4000, 4600, 0, 1, 600, 2000, 6000, 7500})
            EXPECT_EQ(rowAt(r), whole[r]) << r;
        for (int r = 0; r < 9009; r += 97) EXPECT_EQ(rowAt(r), whole[r]) << r;
        EXPECT_EQ(PQtransactionStatus(pg->handle()), PQTRANS_IDLE);
    }
}

TEST_F(PostgresEngineTest, ASaveBlockedByAnotherUsersTransactionGivesUpWithinItsBound) {
    PGconn* other = PQconnectdb(pg->conninfo().toUtf8().constData());
    ASSERT_EQ(PQstatus(other), CONNECTION_OK);
    PQclear(PQexec(other, "BEGIN; UPDATE orvex_pdv.forma_pagamento SET descricao = 'B' WHERE id_forma_pagamento = 4"));
    try {
        run("UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET DESCRICAO = 'A' WHERE ID_FORMA_PAGAMENTO = 4");
        FAIL() << "the row is locked";
    } catch (const DatabaseError& e) {
        // Known by its SQLSTATE, whatever the server's language; worded by the module in the
        // session's, with the server's own text first in the technical copy.
        EXPECT_EQ(e.kind(), DatabaseError::Kind::Busy);
        EXPECT_EQ(e.message(), QString::fromUtf8("O banco de dados está ocupado por outro usuário. Tente novamente."));
        EXPECT_TRUE(e.technical().contains("SQLSTATE: 55P03")) << e.technical().toStdString();
        EXPECT_EQ(rows("SELECT ORVEX.PKG_ERRO.MENSAGEM_ERRO(:M) FROM DUAL", {{"M", e.message()}}), e.message());
    }
    PQclear(PQexec(other, "ROLLBACK"));
    PQfinish(other);
    EXPECT_EQ(rows("SELECT DESCRICAO FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE ID_FORMA_PAGAMENTO = 4"), "OUTROS");
}

// The host rolls back the transaction it had open when it handed the connection over (or a later
// one): the module's settings are found undone and made again before its next statement, so a lock
// wait stays bounded. With a DateStyle of the host's own the server's report tells at no cost; with
// the module's own DateStyle already set the module asks once the transaction has ended.
TEST_F(PostgresEngineTest, SettingsHoldAfterTheHostRollsBackTheTransactionTheyWereMadeIn) {
    PGconn* host = pg->handle();
    for (const char* hostDateStyle : {"SQL, DMY", "ISO, YMD"}) {
        SCOPED_TRACE(hostDateStyle);
        db.close();
        pg->exec(QStringLiteral("SET DateStyle = '%1'; SET lock_timeout = 0").arg(QLatin1String(hostDateStyle)));
        pg->exec("BEGIN");
        db.attachHandle(QStringLiteral("postgresql"), host);
        EXPECT_EQ(setting(host, "lock_timeout"), "5s");
        pg->exec("ROLLBACK");
        EXPECT_EQ(setting(host, "lock_timeout"), "0");  // undone with the host's transaction
        EXPECT_EQ(rows("SELECT COUNT(*) FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE ID_FORMA_PAGAMENTO = 4"), "1");
        EXPECT_EQ(setting(host, "lock_timeout"), "5s");
        EXPECT_EQ(setting(host, "DateStyle"), "ISO, YMD");
        // A later transaction of the host's, rolled back after a module statement in it.
        pg->exec("BEGIN");
        pg->exec("SET lock_timeout = 0");
        EXPECT_EQ(rows("SELECT COUNT(*) FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE ID_FORMA_PAGAMENTO = 4"), "1");
        pg->exec("ROLLBACK");
        EXPECT_EQ(rows("SELECT COUNT(*) FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE ID_FORMA_PAGAMENTO = 4"), "1");
        EXPECT_EQ(setting(host, "lock_timeout"), "5s");
    }
}

// The module's code choice is serialized by a lock every saving module takes on the table's name:
// a second connection's lock waits (bounded) while the first holds it, and is granted once it ends.
TEST_F(PostgresEngineTest, WritersOfOneTableTakeTheirCodesOneAtATime) {
    PGconn* own = PQconnectdb(pg->conninfo().toUtf8().constData());
    ASSERT_EQ(PQstatus(own), CONNECTION_OK);
    Database other;
    other.setDatabaseName(QStringLiteral("host_b"));
    other.attachHandle(QStringLiteral("postgresql"), own);
    {
        Transaction a(db);
        db.engine().lockWriters(QStringLiteral("ORVEX_PDV.FORMA_PAGAMENTO"));
        EXPECT_EQ(pg->rows("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND granted AND database = "
                           "(SELECT oid FROM pg_database WHERE datname = current_database())"), "1");
        Transaction b(other);
        PQclear(PQexec(own, "SET LOCAL lock_timeout = '50ms'"));  // the wait shortened for the test
        try {
            other.engine().lockWriters(QStringLiteral("orvex_pdv.forma_pagamento"));
            FAIL() << "the first connection holds the lock";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.kind(), DatabaseError::Kind::Busy);
        }
        b.rollback();
        // Another table's writers are not held up.
        Transaction c(other);
        EXPECT_NO_THROW(other.engine().lockWriters(QStringLiteral("ORVEX_PDV.OPERADORA_CARTAO")));
        c.rollback();
        a.commit();
    }
    Transaction b(other);
    EXPECT_NO_THROW(other.engine().lockWriters(QStringLiteral("ORVEX_PDV.FORMA_PAGAMENTO")));
    b.rollback();
    other.close();
    PQfinish(own);
}

// The server ends the session: the user reads the module's words in the session's language, and
// the server's own reason stays first in the technical copy (never a later rollback's text).
TEST_F(PostgresEngineTest, ALostConnectionIsToldInTheSessionsLanguageWithItsFirstCause) {
    PGconn* own = PQconnectdb(pg->conninfo().toUtf8().constData());
    ASSERT_EQ(PQstatus(own), CONNECTION_OK);
    Database other;
    other.setDatabaseName(QStringLiteral("host_b"));
    other.attachHandle(QStringLiteral("postgresql"), own);
    PQclear(PQexec(own, "BEGIN"));  // inside the host's transaction: the rollback to the savepoint fails too
    const QString pid = PgTestDatabase::staticRows(own, "SELECT pg_backend_pid()");
    pg->exec("SELECT pg_terminate_backend(" + pid + ")");
    Query q;
    q.setDatabaseName(QStringLiteral("host_b"));
    q.setSql({QStringLiteral("SELECT COUNT(*) FROM ORVEX_PDV.FORMA_PAGAMENTO")});
    try {
        q.open();
        FAIL() << "the session was ended";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.kind(), DatabaseError::Kind::ConnectionLost);
        EXPECT_TRUE(e.message().startsWith(QString::fromUtf8("A conexão com o banco de dados foi perdida")))
            << e.message().toStdString();
        EXPECT_FALSE(e.technical().isEmpty());
    }
    other.close();
    PQfinish(own);
}

// Inside the module's own transaction a statement runs without a savepoint of its own (a failure
// there ends in the module's rollback). A later statement that the aborted transaction refuses
// repeats the first failure, the one the user must read; after the rollback all is as before.
TEST_F(PostgresEngineTest, InsideTheModulesTransactionTheFirstFailureIsTheOneTold) {
    {
        Transaction t(db);
        EXPECT_THROW(rows("SELECT NO_SUCH_COLUMN FROM ORVEX_PDV.FORMA_PAGAMENTO"), DatabaseError);
        try {
            run("UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET DESCRICAO = 'X' WHERE ID_FORMA_PAGAMENTO = 1");
            FAIL() << "the transaction is aborted";
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.message().contains("no_such_column")) << e.message().toStdString();
        }
        t.rollback();
    }
    EXPECT_EQ(rows("SELECT DESCRICAO FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE ID_FORMA_PAGAMENTO = 4"), "OUTROS");
    // Inside the host's transaction, with a savepoint of the module's: rolled back to it, the host's
    // work stays.
    pg->exec("BEGIN");
    pg->exec("UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET DESCRICAO = 'DO HOST' WHERE ID_FORMA_PAGAMENTO = 1");
    {
        Transaction t(db);
        EXPECT_FALSE(t.own());
        EXPECT_THROW(run("UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET CODIGO_FORMA_PAGAMENTO = 2 WHERE ID_FORMA_PAGAMENTO = 1"),
                     DatabaseError);
        t.rollback();
    }
    EXPECT_EQ(rows("SELECT DESCRICAO FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE ID_FORMA_PAGAMENTO = 1"), "DO HOST");
    pg->exec("COMMIT");
    EXPECT_EQ(pg->rows("SELECT descricao FROM orvex_pdv.forma_pagamento WHERE id_forma_pagamento = 1"), "DO HOST");
}

}  // namespace
