// The register as a guest in the host's open transaction: the host wrote a row of its own first.
// A save or delete the database refuses undoes only the module's work (the host's transaction stays
// open with the host's row); one that succeeds commits the transaction, the host's row with it.
// After every command the tables are read from a second connection.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>
#include <libpq-fe.h>
#include <sqlite3.h>

#include "framework/U_Erro.h"
#include "module/ModuleLifecycle.h"
#include "payment/U_FormaPagamentoPDV.h"
#include "payment/U_FormaPagamentoPDVDetalhe.h"
#include "platform/ui/DBGrid.h"
#include "tests/support/ModalHelper.h"
#include "tests/support/ModuleFixture.h"

namespace {

class HostTransactionTest : public ModuleFixture {
public:
    void* second = nullptr;  // another connection: what everyone else sees

    void SetUp() override {
        ModuleFixture::SetUp();
        second = hostDb->connect();
        // Refusals the database makes: a record described "RECUSA" is neither inserted nor
        // updated, record 8 is never deleted.
        if (onServer()) {
            hostExec(
                "CREATE FUNCTION ORVEX_PDV.RECUSA() RETURNS TRIGGER LANGUAGE plpgsql AS $$ BEGIN "
                "IF TG_OP = 'DELETE' THEN IF OLD.CODIGO_FORMA_PAGAMENTO = 8 THEN RAISE EXCEPTION 'exclusao recusada'; "
                "END IF; RETURN OLD; END IF; IF NEW.DESCRICAO LIKE '%RECUSA%' THEN RAISE EXCEPTION 'gravacao recusada'; "
                "END IF; RETURN NEW; END $$; CREATE TRIGGER RECUSA BEFORE INSERT OR UPDATE OR DELETE ON "
                "ORVEX_PDV.FORMA_PAGAMENTO FOR EACH ROW EXECUTE FUNCTION ORVEX_PDV.RECUSA()");
        } else {
            hostExec(
                "CREATE TRIGGER ORVEX_PDV.RECUSA_INS BEFORE INSERT ON FORMA_PAGAMENTO WHEN NEW.DESCRICAO LIKE "
                "'%RECUSA%' BEGIN SELECT RAISE(ABORT, 'gravacao recusada'); END; "
                "CREATE TRIGGER ORVEX_PDV.RECUSA_UPD BEFORE UPDATE ON FORMA_PAGAMENTO WHEN NEW.DESCRICAO LIKE "
                "'%RECUSA%' BEGIN SELECT RAISE(ABORT, 'gravacao recusada'); END; "
                "CREATE TRIGGER ORVEX_PDV.RECUSA_DEL BEFORE DELETE ON FORMA_PAGAMENTO WHEN "
                "OLD.CODIGO_FORMA_PAGAMENTO = 8 BEGIN SELECT RAISE(ABORT, 'exclusao recusada'); END;");
        }
        module::openRegister(0, false);
    }
    void TearDown() override {
        TestHostDatabase::disconnect(hostDb->engineName(), second);
        ModuleFixture::TearDown();
    }
    TF_FormaPagamentoPDV* list() { return F_FormaPagamentoPDV; }
    TF_FormaPagamentoPDVDetalhe* ed() { return F_FormaPagamentoPDVDetalhe; }

    // The host's state: "open" (a transaction, usable), "aborted" (the server refuses until a
    // rollback), or "none".
    QString hostTransaction() const {
        if (onServer()) {
            switch (PQtransactionStatus(hostDb->pgHandle())) {
                case PQTRANS_INTRANS:
                    return "open";
                case PQTRANS_INERROR:
                    return "aborted";
                default:
                    return "none";
            }
        }
        return sqlite3_get_autocommit(hostDb->sqliteHandle()) ? "none" : "open";
    }
    QString seenByOthers(const QString& sql) const { return TestHostDatabase::rows(hostDb->engineName(), second, sql); }
    QString hostRowSeenByOthers() const {
        return seenByOthers("SELECT count(*) FROM ORVEX.MENSAGEM_ERRO WHERE TRECHO = 'linha do host'");
    }
    QString descriptions() const {
        return seenByOthers(
            "SELECT CODIGO_FORMA_PAGAMENTO, DESCRICAO FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE CODIGO_FORMA_PAGAMENTO IN "
            "(7, 8) OR CODIGO_FORMA_PAGAMENTO >= 10 ORDER BY 1");
    }
    void hostBeginsItsWork() {
        hostExec("BEGIN");
        hostExec("INSERT INTO ORVEX.MENSAGEM_ERRO (TRECHO, MENSAGEM, PRIORIDADE) VALUES ('linha do host', 'x', 1)");
    }
    // Closes the error dialog if one opened; returns its text.
    QString closeError() {
        QString text;
        if (F_Erro && F_Erro->isVisible()) {
            text = F_Erro->Memo1->toPlainText();
            F_Erro->SpeedButton1->click();
        }
        return text;
    }
    // The list's row of a record, by its code (a new record takes its place where the list puts it).
    int rowOf(qint64 code) {
        orvex::db::Query* t = list()->MainTable;
        for (t->first(); !t->eof(); t->next())
            if (t->fieldByName("CODIGO_FORMA_PAGAMENTO").asInteger() == code) return t->recNo();
        ADD_FAILURE() << "no record " << code;
        return 0;
    }
    // Opens the editor (record `row` of the list, or a new one), writes the description and Grava.
    // Returns the error the save met ("" when saved); a refused editor is left without saving.
    QString save(int row, const QString& descricao) {
        QString met;
        onNextModal([&](QWidget*) {
            orvex::db::Query* t = list()->MainTable;
            t->fieldByName("DESCRICAO").setAsString(descricao);
            if (row < 0) {
                ed()->dbrgTipoPgto->button(5)->click();  // PIX
                t->fieldByName("ID_ESPECIE_COBRANCA").setAsInteger(7);
                t->fieldByName("CODIGO_TIPO_BAIXA").setAsInteger(9);
                t->fieldByName("CODIGO_HISTORICO_BANCARIO").setAsInteger(203);
                t->fieldByName("CODIGO_FORMA_PGTO_SEFAZ").setAsString("17");
            }
            // The error dialog, if the save meets one; the watch ends with the click either way.
            auto watch = onNextModal([&](QWidget*) { met = closeError(); }, ed());
            ed()->B_Grava->click();
            *watch = true;
            if (ed()->isVisible()) {
                onNextModal([](QWidget* box) { clickButton(box, "No"); }, ed());
                ed()->B_Sair->click();
            }
        });
        if (row < 0) {
            list()->B_Novo->click();
        } else {
            list()->MainTable->setRecNo(row);
            list()->B_Altera->click();
        }
        return met;
    }
    QString remove(int row) {
        QString met;
        std::shared_ptr<bool> watch;  // the error dialog, if the delete meets one
        onNextModal([&](QWidget* box) {
            watch = onNextModal([&](QWidget*) { met = closeError(); }, box);
            clickButton(box, "Yes");
        });
        list()->MainTable->setRecNo(row);
        list()->B_Exclui->click();
        if (watch) *watch = true;
        return met;
    }
};

// Each command, refused and then done, with the host's transaction open and the host's row in it.
TEST_F(HostTransactionTest, ARefusalKeepsTheHostsWorkAndASuccessCommitsIt) {
    struct Case {
        const char* what;
        std::function<QString(HostTransactionTest&)> run;
        bool refused;
    };
    // Record 8 is the one the database never deletes.
    const Case cases[] = {
        {"altered, refused", [](HostTransactionTest& t) { return t.save(t.rowOf(7), "RECUSA"); }, true},
        {"new, refused", [](HostTransactionTest& t) { return t.save(-1, "NOVA RECUSA"); }, true},
        {"deleted, refused", [](HostTransactionTest& t) { return t.remove(t.rowOf(8)); }, true},
        {"altered", [](HostTransactionTest& t) { return t.save(t.rowOf(7), "ALTERADA"); }, false},
        {"new", [](HostTransactionTest& t) { return t.save(-1, "NOVA"); }, false},
        {"deleted", [](HostTransactionTest& t) { return t.remove(t.rowOf(9)); }, false},
    };
    QString expected = descriptions();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hostBeginsItsWork();
        const QString met = c.run(*this);
        if (c.refused) {
            EXPECT_TRUE(met.contains("recusada")) << met.toStdString();
            EXPECT_EQ(hostTransaction(), "open");
            // The host's row is still in its transaction: the host sees it, others do not yet.
            EXPECT_EQ(hostRows("SELECT count(*) FROM ORVEX.MENSAGEM_ERRO WHERE TRECHO = 'linha do host'"), "1");
            EXPECT_EQ(hostRowSeenByOthers(), "0");
            EXPECT_EQ(descriptions(), expected);
            // The host's transaction goes on: it commits its own work.
            hostExec("COMMIT");
            EXPECT_EQ(hostRowSeenByOthers(), "1");
        } else {
            EXPECT_EQ(met, "");
            EXPECT_EQ(hostTransaction(), "none") << "a save commits the transaction it ran in";
            EXPECT_EQ(hostRowSeenByOthers(), "1");
            if (std::string(c.what) == "deleted") {
                EXPECT_EQ(seenByOthers("SELECT count(*) FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE CODIGO_FORMA_PAGAMENTO = "
                                       "9"),
                          "0");
            } else {
                EXPECT_TRUE(descriptions().contains(c.what == std::string("new") ? "NOVA" : "ALTERADA"));
            }
            expected = descriptions();
        }
        hostExec("DELETE FROM ORVEX.MENSAGEM_ERRO WHERE TRECHO = 'linha do host'");
    }
}

// A title click whose reading fails (the host renamed a column for a moment) shows the error; once
// the cause is gone the next command on the list reads it again: a title click, or a key on it.
TEST_F(HostTransactionTest, AListWhoseReadingFailedReadsAgainAtTheNextCommand) {
    QHeaderView* header = list()->cxGrdFormaPgto->horizontalHeader();
    const int rows = list()->MainTable->recordCount();
    ASSERT_GT(rows, 0);
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "a key on the list" : "a title click");
        hostExec("ALTER TABLE ORVEX_PDV.FORMA_PAGAMENTO RENAME COLUMN DESCRICAO TO DESCRICAO_FORA");
        QString met;
        auto watch = onNextModal([&](QWidget*) { met = closeError(); });
        emit header->sectionClicked(1);
        *watch = true;
        EXPECT_FALSE(met.isEmpty()) << "the failure is told";
        EXPECT_FALSE(list()->MainTable->active());
        hostExec("ALTER TABLE ORVEX_PDV.FORMA_PAGAMENTO RENAME COLUMN DESCRICAO_FORA TO DESCRICAO");
        if (byKey) {
            list()->cxGrdFormaPgto->setFocus();
            QTest::keyClick(list()->cxGrdFormaPgto, Qt::Key_End, Qt::ControlModifier);
        } else {
            emit header->sectionClicked(1);
        }
        ASSERT_TRUE(list()->MainTable->active());
        EXPECT_EQ(list()->MainTable->recordCount(), rows);
        EXPECT_EQ(list()->cxGrdFormaPgto->model()->rowCount() > 0, true);
    }
}

}  // namespace
