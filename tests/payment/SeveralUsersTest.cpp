// The register with another user on the same database (a second connection to the same files):
// a list shown here never holds the other user's save, a change the other user saved is never
// overwritten without a word, and two new records never get the same code.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <QTest>

#include "framework/U_Erro.h"
#include "module/ModuleLifecycle.h"
#include "payment/U_FormaPagamentoPDV.h"
#include "payment/U_FormaPagamentoPDVDetalhe.h"
#include "platform/ui/DBGrid.h"
#include "tests/support/BusyWaits.h"
#include "tests/support/ModalHelper.h"
#include "tests/support/ModuleFixture.h"
#include "tests/support/TestDatabase.h"

namespace {

class SeveralUsersTest : public ModuleFixture {
public:
    void* other = nullptr;  // the other user's host: a connection of its own

    void SetUp() override {
        ModuleFixture::SetUp();
        other = hostDb->connect();
        // The other user's waits for this host's locks (on the server its statement would wait for
        // the lock time-out and fail).
        if (!onServer()) countBusyWaits(static_cast<sqlite3*>(other));
        module::openRegister(0, false);
    }
    void TearDown() override {
        TestHostDatabase::disconnect(hostDb->engineName(), other);
        ModuleFixture::TearDown();
    }
    TF_FormaPagamentoPDV* list() { return F_FormaPagamentoPDV; }
    TF_FormaPagamentoPDVDetalhe* ed() { return F_FormaPagamentoPDVDetalhe; }
    // The other user's save, as its host would run it; how often it waited for a lock.
    int otherSaves(const QString& sql) {
        QCoreApplication::sendPostedEvents();  // this host is back in its event loop between commands
        busyWaits() = 0;
        TestHostDatabase::exec(hostDb->engineName(), other, "BEGIN; " + sql + "; COMMIT;");
        return busyWaits();
    }
    QString stored(const QString& where) {
        return hostRows("SELECT CODIGO_FORMA_PAGAMENTO, DESCRICAO FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE " + where);
    }
    void type(QWidget* w, const QString& text) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_End);
        QTest::keyClicks(w, text);
    }
    // Presses Grava expecting the error dialog; returns its text and closes it.
    QString gravaRefused() {
        QString text;
        onNextModal(
            [&](QWidget* err) {
                if (err == F_Erro) text = F_Erro->Memo1->toPlainText();
                if (F_Erro) F_Erro->SpeedButton1->click();
            },
            ed());
        ed()->B_Grava->click();
        return text;
    }
};

// The list shown here, long and half read, sorted by a title click or not: the other user's save
// is done at once, not after a busy wait.
TEST_F(SeveralUsersTest, AListShownHereNeverHoldsTheOtherUsersSave) {
    hostExec(
        "WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < 20999) "
        "INSERT INTO ORVEX_PDV.FORMA_PAGAMENTO SELECT i, i, 'FORMA ' || i, 1, 1, 1, 204, NULL, '01', 1, NULL, 0 FROM "
        "n");
    orvex::db::Query* table = list()->MainTable;
    table->close();
    table->open();
    table->setRecNo(3000);
    EXPECT_EQ(otherSaves("UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET DESCRICAO = 'OUTRO' WHERE ID_FORMA_PAGAMENTO = 5000"),
              0);
    list()->cxGrdFormaPgto->OnTitleClick(1);  // by description: no index gives that order
    table->setRecNo(15000);
    EXPECT_EQ(otherSaves("DELETE FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE ID_FORMA_PAGAMENTO = 5001"), 0);
    EXPECT_EQ(table->fieldByName("DESCRICAO").asString().left(6), "FORMA ");
    table->last();
    EXPECT_EQ(otherSaves("DELETE FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE ID_FORMA_PAGAMENTO = 5002"), 0);
}

// Both users alter record 7. The other saves first: this user's Grava changes nothing and says so,
// the editor keeps the user's text, and a second Grava (the user has seen it) writes it.
TEST_F(SeveralUsersTest, AnAlterationOverTheOtherUsersIsRefusedOnceThenTheUsersValuesWin) {
    QString first, afterwards;
    bool stayedOpen = false;
    onNextModal([&](QWidget*) {
        type(ed()->dbedtDescricao, " A");
        otherSaves("UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET DESCRICAO = 'DO OUTRO' WHERE CODIGO_FORMA_PAGAMENTO = 7");
        first = gravaRefused();
        stayedOpen = ed()->isVisible();
        afterwards = ed()->dbedtDescricao->text();
        ed()->B_Grava->click();
    });
    list()->MainTable->setRecNo(6);  // code 7
    const QString before = list()->MainTable->fieldByName("DESCRICAO").asString();
    list()->B_Altera->click();
    EXPECT_EQ(first, "Update failed: the record was changed or deleted by another user");
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(afterwards, before + " A");
    EXPECT_FALSE(ed()->isVisible());
    EXPECT_EQ(stored("CODIGO_FORMA_PAGAMENTO = 7"), "7|" + before + " A");
}

// Both users press Novo and are offered the same code; the other saves first. This user's record
// is saved with the next free code, and the user is told which.
TEST_F(SeveralUsersTest, TwoNewRecordsNeverShareACode) {
    QString told;
    onNextModal([&](QWidget*) {
        const qint64 offered = list()->MainTable->fieldByName("CODIGO_FORMA_PAGAMENTO").asInteger();
        EXPECT_EQ(offered, 10);
        otherSaves(
            "INSERT INTO ORVEX_PDV.FORMA_PAGAMENTO SELECT 900, 10, 'DO OUTRO', 9, 1, 7, 203, 9, '17', 1, NULL, 0");
        type(ed()->dbedtDescricao, "PIX");
        ed()->dbrgTipoPgto->button(5)->click();
        list()->MainTable->fieldByName("ID_ESPECIE_COBRANCA").setAsInteger(7);
        list()->MainTable->fieldByName("CODIGO_TIPO_BAIXA").setAsInteger(9);
        list()->MainTable->fieldByName("CODIGO_HISTORICO_BANCARIO").setAsInteger(203);
        list()->MainTable->fieldByName("CODIGO_FORMA_PGTO_SEFAZ").setAsString("17");
        onNextModal(
            [&](QWidget* box) {
                told = modalText(box);
                clickButton(box, "OK");
            },
            ed());
        ed()->B_Grava->click();
        if (ed()->isVisible()) {  // refused: leave without saving, so that the test ends
            onNextModal([](QWidget* box) { clickButton(box, "No"); }, ed());
            ed()->B_Sair->click();
        }
    });
    list()->B_Novo->click();
    EXPECT_EQ(told, "O código 10 já foi usado por outro usuário. O registro foi gravado com o código 11.");
    EXPECT_EQ(stored("CODIGO_FORMA_PAGAMENTO >= 10 ORDER BY 1"), "10|DO OUTRO;11|PIX");
}

}  // namespace
