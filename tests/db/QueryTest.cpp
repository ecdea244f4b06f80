// The data layer on a real embedded database: typed fields, parameters, lazy fetching,
// states and events, cached updates that survive failures, transactions.
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/UpdateSql.h"
#include "tests/support/TestDatabase.h"

using namespace orvex::db;

namespace {

class QueryTest : public ::testing::Test {
protected:
    TestDatabase db;

    // The payment-method list as the register edits it: cached updates through an update object.
    std::unique_ptr<Query> paymentMethods(UpdateSql& upd) {
        upd.modifySql = {"update ORVEX_PDV.FORMA_PAGAMENTO set DESCRICAO = :DESCRICAO, ATIVO = :ATIVO,",
                         "ID_FORMA_PAGAMENTO = :ID_FORMA_PAGAMENTO where ID_FORMA_PAGAMENTO = :OLD_ID_FORMA_PAGAMENTO"};
        upd.insertSql = {
            "insert into ORVEX_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, DESCRICAO,",
            "TIPO_PAGAMENTO, ATIVO) values (:ID_FORMA_PAGAMENTO, :CODIGO_FORMA_PAGAMENTO, :DESCRICAO,",
            ":TIPO_PAGAMENTO, :ATIVO)"};
        upd.deleteSql = {"delete from ORVEX_PDV.FORMA_PAGAMENTO where ID_FORMA_PAGAMENTO = :OLD_ID_FORMA_PAGAMENTO"};
        auto q = std::make_unique<Query>();
        q->setDatabaseName("Data_Base");
        q->setSql({"SELECT * FROM ORVEX_PDV.FORMA_PAGAMENTO ORDER BY CODIGO_FORMA_PAGAMENTO"});
        q->cachedUpdates = true;
        q->updateObject = &upd;
        q->open();
        return q;
    }
    QString stored(const QString& where) {
        return db.rows({"SELECT CODIGO_FORMA_PAGAMENTO, DESCRICAO, ATIVO FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE " +
                        where + " ORDER BY 1"});
    }
};

TEST_F(QueryTest, FieldsAreTypedAndFoundWithoutRegardToCase) {
    Query q;
    q.setDatabaseName("dAtA_bAsE");
    q.setSql({"SELECT C.ID_CUPOM, C.VALOR_TOTAL, C.CRIACAO_DATA, C.ID_FECHAMENTO, P.DESCRICAO, E.LOGOTIPO",
              "FROM ORVEX_PDV.CUPOM C, ORVEX_PDV.PDV P, ORVEX_FIS.EMPRESA E",
              "WHERE P.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV AND E.CODIGO_EMPRESA = P.CODIGO_EMPRESA AND C.ID_CUPOM = :1"});
    q.paramByName("1").setAsInteger(1);
    q.open();
    EXPECT_EQ(q.fieldByName("id_cupom").dataType(), FieldType::Integer);
    EXPECT_EQ(q.fieldByName("VALOR_TOTAL").dataType(), FieldType::Float);
    EXPECT_EQ(q.fieldByName("CRIACAO_DATA").dataType(), FieldType::DateTime);
    EXPECT_EQ(q.fieldByName("DESCRICAO").dataType(), FieldType::String);
    EXPECT_EQ(q.fieldByName("DESCRICAO").size(), 40);
    EXPECT_EQ(q.fieldByName("LOGOTIPO").dataType(), FieldType::Blob);
    EXPECT_DOUBLE_EQ(q.field(1).asFloat(), 57.9);
    EXPECT_EQ(q.field(2).asDateTime(), QDateTime(QDate(2026, 12, 10), QTime(9, 12, 44), Qt::UTC));
    EXPECT_EQ(q.field(2).asString(), "10/12/2026 09:12:44");
    EXPECT_EQ(q.field(3).asInteger(), 1);
    EXPECT_EQ(q.field(4).asString(), "CAIXA 01");
    EXPECT_TRUE(q.field(5).asBytes().startsWith("BM"));
    EXPECT_THROW(q.fieldByName("NAO_EXISTE"), orvex::Error);
    EXPECT_THROW(q.field(4).asInteger(), orvex::Error);

    q.close();
    q.paramByName("1").setAsInteger(3);
    q.open();
    EXPECT_TRUE(q.fieldByName("ID_FECHAMENTO").isNull());
    EXPECT_EQ(q.fieldByName("ID_FECHAMENTO").asInteger(), 0);
    EXPECT_EQ(q.fieldByName("ID_FECHAMENTO").asString(), "");
}

TEST_F(QueryTest, RowsAreFetchedAsTheyAreNeeded) {
    db.exec("CREATE TABLE ORVEX.GRANDE (ID INTEGER PRIMARY KEY, NOME VARCHAR(20))");
    db.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
        "INSERT INTO ORVEX.GRANDE SELECT i, 'linha ' || i FROM n");
    Query q;
    q.setDatabaseName("Data_Base");
    q.setSql({"SELECT * FROM ORVEX.GRANDE ORDER BY ID"});
    q.open();
    EXPECT_EQ(q.fetchedCount(), 64);  // its first page
    EXPECT_FALSE(q.allFetched());
    q.setRecNo(99);
    EXPECT_EQ(q.fieldByName("NOME").asString(), "linha 100");
    EXPECT_LT(q.fetchedCount(), 200);
    EXPECT_EQ(q.recordCount(), 5000);
    q.last();
    EXPECT_EQ(q.fieldByName("ID").asInteger(), 5000);
}

TEST_F(QueryTest, EventsRunInOrderAndAnAbortCancelsTheStep) {
    UpdateSql upd;
    auto q = paymentMethods(upd);
    QStringList log;
    q->beforeInsert = [&](Query&) { log << "beforeInsert"; };
    q->afterInsert = [&](Query& d) {
        log << "afterInsert";
        d.fieldByName("ID_FORMA_PAGAMENTO").setAsInteger(100);
        d.fieldByName("CODIGO_FORMA_PAGAMENTO").setAsInteger(100);
        d.fieldByName("TIPO_PAGAMENTO").setAsInteger(9);
    };
    bool refuse = true;
    q->beforePost = [&](Query&) {
        log << "beforePost";
        if (refuse) throw orvex::Abort();
    };
    q->afterPost = [&](Query&) { log << "afterPost"; };
    q->insert();
    q->fieldByName("DESCRICAO").setAsString("PIX LOJA");
    EXPECT_THROW(q->post(), orvex::Abort);
    EXPECT_EQ(q->state(), DataSetState::Insert);
    EXPECT_EQ(q->fieldByName("DESCRICAO").asString(), "PIX LOJA");
    EXPECT_FALSE(q->updatesPending());
    refuse = false;
    q->post();
    EXPECT_EQ(log, QStringList({"beforeInsert", "afterInsert", "beforePost", "beforePost", "afterPost"}));
    EXPECT_TRUE(q->updatesPending());
    EXPECT_EQ(q->updateStatus(), UpdateStatus::Inserted);

    q->first();
    q->beforeDelete = [](Query&) { throw orvex::Abort(); };
    EXPECT_THROW(q->deleteRecord(), orvex::Abort);
    EXPECT_EQ(q->recordCount(), 10);
    EXPECT_THROW(q->fieldByName("DESCRICAO").setAsString("x"), orvex::Error);  // browse state
}

TEST_F(QueryTest, CachedUpdatesApplyAllOrNoneAndNothingIsLost) {
    UpdateSql upd;
    auto q = paymentMethods(upd);
    q->setRecNo(6);  // code 7
    q->edit();
    q->fieldByName("DESCRICAO").setAsString("VALE REFEIÇÃO LOJA");
    q->post();
    q->setRecNo(8);  // code 9
    q->deleteRecord();
    q->append();
    q->fieldByName("ID_FORMA_PAGAMENTO").setAsInteger(50);
    q->fieldByName("CODIGO_FORMA_PAGAMENTO").setAsInteger(50);
    q->fieldByName("TIPO_PAGAMENTO").setAsInteger(9);
    q->fieldByName("DESCRICAO").setAsString(QString(41, 'X'));  // longer than the column allows
    q->fieldByName("ATIVO").setAsInteger(1);
    q->post();

    EXPECT_THROW(q->applyUpdates(), orvex::Error);
    // The database has none of the three changes, and the cache still has all of them.
    EXPECT_EQ(stored("CODIGO_FORMA_PAGAMENTO IN (7, 9, 50)"), QString("7|VALE REFEIÇÃO|1;9|CREDIÁRIO LOJA|0"));
    EXPECT_TRUE(q->updatesPending());
    EXPECT_EQ(q->recordCount(), 9);

    // The user corrects the new row, saves again: every change is written.
    q->last();
    q->edit();
    q->fieldByName("DESCRICAO").setAsString("PIX");
    q->post();
    q->applyUpdates();
    q->commitUpdates();
    EXPECT_FALSE(q->updatesPending());
    EXPECT_EQ(stored("CODIGO_FORMA_PAGAMENTO IN (7, 9, 50)"), QString("7|VALE REFEIÇÃO LOJA|1;50|PIX|1"));
}

TEST_F(QueryTest, CancelUpdatesPutsEveryRowBack) {
    UpdateSql upd;
    auto q = paymentMethods(upd);
    const QString before = renderRows(*q);
    q->setRecNo(0);
    q->edit();
    q->fieldByName("DESCRICAO").setAsString("ESPÉCIE");
    q->post();
    q->setRecNo(3);
    q->deleteRecord();
    q->insert();
    q->fieldByName("DESCRICAO").setAsString("NOVA");
    q->post();
    q->cancelUpdates();
    EXPECT_FALSE(q->updatesPending());
    EXPECT_EQ(renderRows(*q), before);
}

TEST_F(QueryTest, ModifyOfAVanishedRowFailsInsteadOfLosingTheEdit) {
    UpdateSql upd;
    auto q = paymentMethods(upd);
    q->setRecNo(7);
    q->edit();
    q->fieldByName("DESCRICAO").setAsString("BOLETO");
    q->post();
    db.exec("DELETE FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE ID_FORMA_PAGAMENTO = 8");
    EXPECT_THROW(q->applyUpdates(), orvex::Error);
    EXPECT_TRUE(q->updatesPending());
}

TEST_F(QueryTest, TransactionsAreScopedAndShareTheHostSession) {
    // The host's uncommitted row is visible to the module's queries.
    db.exec("BEGIN");
    db.exec("INSERT INTO ORVEX_FIN.ESPECIE_COBRANCA VALUES (77, 'DO HOST')");
    EXPECT_TRUE(db.database().inTransaction());
    EXPECT_EQ(db.rows({"SELECT DESCRICAO FROM ORVEX_FIN.ESPECIE_COBRANCA WHERE ID_ESPECIE_COBRANCA = 77"}), "DO HOST");
    db.exec("ROLLBACK");

    UpdateSql upd;
    auto q = paymentMethods(upd);
    {
        Transaction t(db.database());
        q->edit();
        q->fieldByName("DESCRICAO").setAsString("EM TRANSAÇÃO");
        q->post();
        q->applyUpdates();
    }  // left without commit: rolled back
    EXPECT_EQ(stored("CODIGO_FORMA_PAGAMENTO = 1"), "1|DINHEIRO|1");
    EXPECT_TRUE(q->updatesPending());
    {
        Transaction t(db.database());
        q->applyUpdates();
        t.commit();
    }
    q->commitUpdates();
    EXPECT_EQ(stored("CODIGO_FORMA_PAGAMENTO = 1"), QString("1|EM TRANSAÇÃO|1"));
    EXPECT_FALSE(db.database().inTransaction());
}

TEST_F(QueryTest, ALazyListSurvivesARollback) {
    db.exec("CREATE TABLE ORVEX.GRANDE (ID INTEGER PRIMARY KEY)");
    db.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO ORVEX.GRANDE SELECT i FROM n");
    Query list;
    list.setDatabaseName("Data_Base");
    list.setSql({"SELECT ID FROM ORVEX.GRANDE ORDER BY ID"});
    list.open();
    {
        Transaction t(db.database());
        db.exec("DELETE FROM ORVEX.GRANDE");
        t.rollback();
    }
    EXPECT_EQ(list.recordCount(), 3000);
    list.last();
    EXPECT_EQ(list.fieldByName("ID").asInteger(), 3000);
}

// A list of 3,000 payment methods read lazily while it writes and while others roll back: it never
// fetches the rest to write, and holds every record once, in order, whatever happened meanwhile.
class LazyListTest : public QueryTest {
protected:
    UpdateSql upd;
    std::unique_ptr<Query> list;
    void SetUp() override {
        db.exec(
            "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 3099) "
            "INSERT INTO ORVEX_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, DESCRICAO, "
            "TIPO_PAGAMENTO, ATIVO) SELECT i, i, 'FORMA ' || i, 1, 1 FROM n");
        for (const QString& c :
             db.rows({"SELECT CODIGO_FORMA_PAGAMENTO FROM ORVEX_PDV.FORMA_PAGAMENTO ORDER BY 1"}).split(';'))
            initial.push_back(c.toInt());
        list = paymentMethods(upd);
        upd.modifySql = {"update ORVEX_PDV.FORMA_PAGAMENTO set CODIGO_FORMA_PAGAMENTO = :CODIGO_FORMA_PAGAMENTO,",
                         "DESCRICAO = :DESCRICAO where ID_FORMA_PAGAMENTO = :OLD_ID_FORMA_PAGAMENTO"};
        list->setRecNo(99);  // 100 rows held of 3,010
        ASSERT_LT(list->fetchedCount(), 200);
    }
    // The codes of every row, read to the end.
    std::vector<int> codes() {
        std::vector<int> out;
        for (list->first(); !list->eof(); list->next())
            out.push_back(list->fieldByName("CODIGO_FORMA_PAGAMENTO").asInteger());
        return out;
    }
    // The codes as the table held them at the start, without some and with others put at a row.
    std::vector<int> expected(std::initializer_list<int> without, std::vector<std::pair<int, int>> put = {}) {
        std::vector<int> out = initial;
        for (int w : without) out.erase(std::find(out.begin(), out.end(), w));
        for (auto [at, code] : put) out.insert(out.begin() + at, code);
        return out;
    }
    std::vector<int> initial;
    // A transaction that creates a table and rolls back: SQLite aborts every pending read.
    void abortingRollback(const QString& sqlInside = {}) {
        Transaction t(db.database());
        db.exec("CREATE TABLE ORVEX.TEMPORARIA (X INTEGER)");
        if (!sqlInside.isEmpty()) db.exec(sqlInside);
        t.rollback();
    }
};

// Whatever reads rows from the statement announces them: a grid that counts the announced rows
// never stops short of the rows its query holds.
TEST_F(LazyListTest, EveryOperationThatReadsRowsAnnouncesThem) {
    const struct {
        const char* what;
        std::function<void(Query&)> op;
    } cases[] = {
        {"next", [](Query& q) { q.next(); }},
        {"a later record number", [](Query& q) { q.setRecNo(900); }},
        {"the last record", [](Query& q) { q.last(); }},
        {"every row", [](Query& q) { q.fetchAll(); }},
        {"the record count", [](Query& q) { (void)q.recordCount(); }},
        {"a block of rows", [](Query& q) { q.fetchMore(300); }},
        {"an edit held across a reopening, looked for far down",
         [](Query& q) {
             q.last();
             q.edit();
             q.fieldByName("DESCRICAO").setAsString("ALTERADA");
             ASSERT_TRUE(q.holdEdit());
             q.close();
             q.open();
             q.resumeHeldEdit({"ID_FORMA_PAGAMENTO"});  // the last record: every row is read
             q.cancel();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        list->close();
        list->open();
        // The rows read are announced as such, or the rows are given anew (rowsChanged).
        int announced = list->fetchedCount();
        const auto learn = [&] { announced = list->fetchedCount(); };
        const QMetaObject::Connection connections[] = {
            QObject::connect(list.get(), &Query::rowsFetched, learn),
            QObject::connect(list.get(), &Query::rowsChanged, learn),
        };
        c.op(*list);
        for (const auto& k : connections) QObject::disconnect(k);
        EXPECT_EQ(announced, list->fetchedCount());
        EXPECT_GT(list->fetchedCount(), 1);
    }
}

// A record being edited that the reopened statement no longer returns is kept by the list and its
// edit goes on: saving it works while it is in the database, and fails, keeping the edit, once it
// is gone. Left unsaved, it leaves the list again.
TEST_F(LazyListTest, AnEditHeldAcrossAReopeningKeepsARecordTheStatementNoLongerReturns) {
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deleted by another user" : "left out by the list's condition");
        list->close();
        list->setSql(
            {"SELECT * FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE DESCRICAO LIKE 'FORMA%' ORDER BY "
             "CODIGO_FORMA_PAGAMENTO"});
        list->open();
        list->setRecNo(10);
        const qint64 code = list->fieldByName("CODIGO_FORMA_PAGAMENTO").asInteger();
        list->edit();
        list->fieldByName("DESCRICAO").setAsString("EDITADA");
        ASSERT_TRUE(list->holdEdit());
        list->close();
        db.exec(deleted ? QString("DELETE FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE CODIGO_FORMA_PAGAMENTO = %1").arg(code)
                        : QString("UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET DESCRICAO = 'OUTRA' WHERE "
                                  "CODIGO_FORMA_PAGAMENTO = %1")
                              .arg(code));
        list->open();
        list->resumeHeldEdit({"ID_FORMA_PAGAMENTO"});
        EXPECT_EQ(list->state(), DataSetState::Edit);
        EXPECT_EQ(list->fieldByName("CODIGO_FORMA_PAGAMENTO").asInteger(), code);
        EXPECT_EQ(list->fieldByName("DESCRICAO").asString(), QString("EDITADA"));
        list->post();
        if (deleted) {
            EXPECT_THROW(list->applyUpdates(), orvex::Error);
            EXPECT_TRUE(list->updatesPending());
            const int rows = list->visibleRowCount();
            list->cancelUpdates();
            EXPECT_EQ(list->visibleRowCount(), rows - 1);  // the record gone is no longer shown
        } else {
            // Another user changed the record meanwhile: the save says so once, and writes the
            // user's values once the user has seen it.
            EXPECT_THROW(list->applyUpdates(), orvex::Error);
            list->applyUpdates();
            list->commitUpdates();
            EXPECT_EQ(stored(QString("CODIGO_FORMA_PAGAMENTO = %1").arg(code)), QString("%1|EDITADA|1").arg(code));
            list->edit();  // saved, it is a record the list wrote: it stays
            list->cancel();
            EXPECT_EQ(list->fieldByName("CODIGO_FORMA_PAGAMENTO").asInteger(), code);
        }
    }
    // Held, found missing, and then the edit cancelled: the list is as the statement gives it.
    list->close();
    list->open();
    list->setRecNo(5);
    const qint64 code = list->fieldByName("CODIGO_FORMA_PAGAMENTO").asInteger();
    list->edit();
    ASSERT_TRUE(list->holdEdit());
    list->close();
    db.exec(QString("DELETE FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE CODIGO_FORMA_PAGAMENTO = %1").arg(code));
    list->open();
    list->resumeHeldEdit({"ID_FORMA_PAGAMENTO"});
    const int withKept = list->visibleRowCount();
    list->cancel();
    EXPECT_EQ(list->visibleRowCount(), withKept - 1);
    list->fetchAll();
    for (list->first(); !list->eof(); list->next())
        EXPECT_NE(list->fieldByName("CODIGO_FORMA_PAGAMENTO").asInteger(), code);
}

TEST_F(LazyListTest, SurvivesARollbackInTheMiddleOfItsRows) {
    abortingRollback("DELETE FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE CODIGO_FORMA_PAGAMENTO BETWEEN 150 AND 2000");
    EXPECT_LT(list->fetchedCount(), 200);
    EXPECT_EQ(codes(), expected({}));
}

TEST_F(LazyListTest, DeletesAndAltersWithoutFetchingAndKeepsEveryRowOnce) {
    list->setRecNo(50);
    {
        Transaction t(db.database());
        list->deleteRecord();
        list->applyUpdates();
        t.commit();
    }
    list->commitUpdates();
    list->setRecNo(10);  // takes a code beyond every other: the statement meets it again
    list->edit();
    list->fieldByName("CODIGO_FORMA_PAGAMENTO").setAsInteger(5000);
    list->post();
    {
        Transaction t(db.database());
        list->applyUpdates();
        t.commit();
    }
    list->commitUpdates();
    EXPECT_LT(list->fetchedCount(), 200);
    abortingRollback();  // and a rollback aborts the read after the list's own writes
    std::vector<int> want = expected({initial[50], initial[10]}, {{10, 5000}});
    EXPECT_EQ(codes(), want);
    EXPECT_EQ(stored(QString("CODIGO_FORMA_PAGAMENTO IN (%1, %2, 5000)").arg(initial[10]).arg(initial[50])),
              QString("5000|FORMA %1|1").arg(initial[10]));
}

TEST_F(LazyListTest, ANewRecordShowsOnceAndAFailedSaveLeavesTheRestAsItWas) {
    list->insert();                                            // at row 99
    list->fieldByName("ID_FORMA_PAGAMENTO").setAsFloat(9000);  // the editor sets numbers as floats
    list->fieldByName("CODIGO_FORMA_PAGAMENTO").setAsFloat(9000);
    list->fieldByName("DESCRICAO").setAsString("PIX");
    list->fieldByName("TIPO_PAGAMENTO").setAsInteger(17);
    list->fieldByName("ATIVO").setAsInteger(1);
    list->post();
    {
        Transaction t(db.database());
        list->applyUpdates();
    }  // the save failed after the row was written: rolled back
    EXPECT_TRUE(list->updatesPending());
    {
        Transaction t(db.database());
        list->applyUpdates();
        t.commit();
    }
    list->commitUpdates();
    EXPECT_LT(list->fetchedCount(), 200);
    EXPECT_EQ(codes(), expected({}, {{99, 9000}}));
    EXPECT_EQ(stored("CODIGO_FORMA_PAGAMENTO = 9000"), "9000|PIX|1");
}

TEST_F(LazyListTest, TheEndIsReachedWithoutReadingTheRowsBetweenAndTheyKeepTheirPlaces) {
    list->last();
    EXPECT_EQ(list->fieldByName("CODIGO_FORMA_PAGAMENTO").asInteger(), 3099);
    EXPECT_EQ(list->recNo(), int(initial.size()) - 1);
    EXPECT_EQ(list->recordCount(), int(initial.size()));
    // A row in the middle, deleted and saved; another altered to sort last; a rollback aborts the reads.
    list->setRecNo(1500);
    const int deleted = list->fieldByName("CODIGO_FORMA_PAGAMENTO").asInteger();
    EXPECT_EQ(deleted, initial[1500]);
    {
        Transaction t(db.database());
        list->deleteRecord();
        list->applyUpdates();
        t.commit();
    }
    list->commitUpdates();
    list->setRecNo(700);
    const int moved = list->fieldByName("CODIGO_FORMA_PAGAMENTO").asInteger();
    list->edit();
    list->fieldByName("CODIGO_FORMA_PAGAMENTO").setAsInteger(7000);
    list->post();
    {
        Transaction t(db.database());
        list->applyUpdates();
        t.commit();
    }
    list->commitUpdates();
    abortingRollback();
    std::vector<int> want = expected({deleted, moved}, {{700, 7000}});
    EXPECT_EQ(codes(), want);
}

TEST_F(QueryTest, ConnectionClosesItsDatasetsAndRefusesWhenClosed) {
    Query q;
    q.setDatabaseName("Data_Base");
    q.setSql({"SELECT * FROM ORVEX_FIN.ESPECIE_COBRANCA"});
    q.open();
    db.database().closeDatasets();
    EXPECT_FALSE(q.active());
    db.database().close();
    try {
        q.open();
        FAIL() << "opened on a closed connection";
    } catch (const orvex::Error& e) {
        EXPECT_TRUE(e.message().contains("not connected")) << e.what();
    }
    EXPECT_THROW(db.database().attachHandle("oracle", db.hostHandle()), orvex::Error);
    EXPECT_THROW(db.database().attachHandle(db.engineName(), nullptr), orvex::Error);
    EXPECT_FALSE(db.database().connected());
}

}  // namespace
