// The point-of-sale guard with online terminals and offline terminals whose services run on loopback.
#include <gtest/gtest.h>

#include "integration/U_ISDM_LogsIntegracaoPDVOffline.h"
#include "payment/U_FormaPagamentoPDV.h"
#include "payment/U_FormaPagamentoPDVDetalhe.h"
#include "platform/ui/DBGrid.h"
#include "tests/support/ModalHelper.h"
#include "tests/support/ModuleFixture.h"
#include "tests/support/TestDatabase.h"

namespace {

class GuardTest : public ModuleFixture {
public:
    // This is public so the case lambdas, which get only a GuardTest pointer, can run SQL on the
    // host.
    void exec(const QString& sql) { hostExec(sql); }
    // The guard's answer and the message it showed (empty when none).
    std::pair<bool, QString> guard(double empresa = 0) {
        // The handler holds its own share of the text, so the text stays valid however long
        // onNextModal keeps the handler.
        auto shown = std::make_shared<QString>();
        // The handler is armed before the guard runs. It reads the box the guard shows and presses
        // OK, so the guard can return.
        auto watch = onNextModal(
            [shown](QWidget* box) {
                *shown = modalText(box);
                clickButton(box, "OK");
            },
            nullptr, 3000);
        const bool refused = OperacaoBloqueadaPDV(empresa);
        *watch = true;
        return {refused, *shown};
    }
};

// %1 is the terminal and %2 the company. kOnline.arg(2).arg(1) ends in "PDV: 2 Empresa:1".
const QString kOnline =
    "Operação não permitida! Já existe Caixa Aberto no PDV Online! Para alterar os dados é "
    "necessário que todos os \"Caixas\" estejam fechados!\rPDV: %1 Empresa:%2";
const QString kOffline =
    "Operação não permitida! Já existe Caixa Aberto no PDV Offline! Para alterar os dados é "
    "necessário que todos os \"Caixas\" estejam fechados!\rPDV: %1 Empresa:%2";
const QString kWs =
    "Operação não permitida! Webservice do PDV fora de operação! Para alterar os dados é necessário "
    "que o WebServie esteja Ativo!\rPDV: %1 Empresa:%2";

// Each case sets one terminal state, and the guard must give exactly the expected answer and
// message. An empty message means no box was shown.
TEST_F(GuardTest, EveryTerminalStateGivesItsAnswer) {
    const struct {
        const char* name;
        std::function<void(GuardTest*)> state;
        bool refused;
        QString message;
    } cases[] = {
        {"all closed, services running", [](GuardTest*) {}, false, ""},
        {"an online terminal with an open cash register",
         [](GuardTest* t) { t->exec("INSERT INTO ORVEX_PDV.ABERTURA VALUES (9, 2, '2026-12-13 08:00:00', 'A')"); },
         true, kOnline.arg(2).arg(1)},
        {"an offline service answering false", [](GuardTest* t) { t->terminal3.mode = IsdmSimulator::Mode::Down; },
         true, kWs.arg(1).arg(2)},
        {"an offline service in fault", [](GuardTest* t) { t->terminal4.mode = IsdmSimulator::Mode::Fault; }, true,
         kWs.arg(2).arg(2)},
        {"an offline service that is gone", [](GuardTest* t) { t->terminal3.stop(); }, true, kWs.arg(1).arg(2)},
        {"an offline terminal without its parameters",
         [](GuardTest* t) { t->exec("UPDATE ORVEX_PDV.PDV SET WS_WSTAVI_PORTA = NULL WHERE SEQUENCIAL_PDV = 4"); },
         true, kWs.arg(2).arg(2)},
        {"an open offline coupon",
         [](GuardTest* t) {
             // The expected message names terminal 4 as PDV 2 of company 2. Terminal 3 appears as
             // PDV 1 of company 2 in the kWs cases.
             t->exec("INSERT INTO ORVEX_PDV.CUPOM VALUES (70, 4, 1, '2026-12-13 09:00:00', 5, NULL, NULL, 9999)");
         },
         true, kOffline.arg(2).arg(2)},
        {"an offline coupon from before 2021",
         [](GuardTest* t) {
             // This coupon differs from the refused one only in its date and last column, so the
             // old date alone lets the guard pass.
             t->exec("INSERT INTO ORVEX_PDV.CUPOM VALUES (71, 4, 1, '2020-12-13 09:00:00', 5, NULL, NULL, 9998)");
         },
         false, ""},
        {"two refusing terminals: the first in company order is named",
         [](GuardTest* t) {
             // Terminal 3 refusing on its own would give kWs for PDV 1 of company 2. The online
             // refusal for company 1 is expected instead.
             t->terminal3.mode = IsdmSimulator::Mode::Down;
             t->exec("INSERT INTO ORVEX_PDV.ABERTURA VALUES (9, 1, '2026-12-13 08:00:00', 'A')");
         },
         true, kOnline.arg(1).arg(1)},
        {"a mode stored in lower case is not examined",
         [](GuardTest* t) {
             t->terminal3.mode = IsdmSimulator::Mode::Down;
             // Once the stored mode is changed, terminal 3's down service no longer causes a
             // refusal.
             t->exec("UPDATE ORVEX_PDV.PDV SET MODO_INTEGRACAO = 'offline' WHERE SEQUENCIAL_PDV = 3");
         },
         false, ""},
        {"no terminal has ever issued a coupon", [](GuardTest* t) { t->exec("DELETE FROM ORVEX_PDV.CUPOM"); }, false,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec("BEGIN");  // each case undone at its end
        c.state(this);
        const auto [refused, message] = guard();
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(message, c.message);
        // ROLLBACK undoes only the SQL. The simulator modes live outside the database, so the next
        // lines reset them by hand.
        exec("ROLLBACK");
        terminal3.mode = IsdmSimulator::Mode::Up;
        terminal4.mode = IsdmSimulator::Mode::Up;
        // The "gone" case stopped terminal 3. It restarts on its old port so the port stored in
        // the terminal rows reaches it again.
        if (!terminal3.running()) ASSERT_TRUE(terminal3.start(terminal3.port()));
    }
}

// A service later in the guard's order is not waited for once an earlier terminal refuses. Its
// answers come only after a long while, still within the overall time-out: a guard that waited
// for it would have had them.
TEST_F(GuardTest, TheFirstRefusalIsAnsweredWithoutWaitingForLaterServices) {
    const struct {
        const char* name;
        std::function<void(GuardTest*)> state;
        QString message;
    } cases[] = {
        {"an online terminal with an open cash register",
         [](GuardTest* t) { t->exec("INSERT INTO ORVEX_PDV.ABERTURA VALUES (9, 1, '2026-12-13 08:00:00', 'A')"); },
         kOnline.arg(1).arg(1)},
        {"an earlier offline service answering false",
         [](GuardTest* t) { t->terminal3.mode = IsdmSimulator::Mode::Down; }, kWs.arg(1).arg(2)},
    };
    // The limit is shared state, so it is saved here and restored after each case and after the
    // silent check.
    const long timeout = LimitesWebServicePDV().totalTimeoutMs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec("BEGIN");  // each case undone at its end
        c.state(this);
        LimitesWebServicePDV().totalTimeoutMs = 120000;  // as long as it takes to answer
        // 30000 ms is well inside the 120000 ms limit. A guard that waited for terminal 4 would
        // get its answer, and answered would go up.
        terminal4.delayMs = 30000;
        const int answeredBefore = terminal4.answered;
        const auto [refused, message] = guard();
        EXPECT_EQ(terminal4.answered, answeredBefore);
        EXPECT_TRUE(refused);
        EXPECT_EQ(message, c.message);
        exec("ROLLBACK");
        LimitesWebServicePDV().totalTimeoutMs = timeout;
        terminal4.delayMs = 0;
        terminal3.mode = IsdmSimulator::Mode::Up;
    }
    // A silent service that is the first to refuse is still waited for, up to the time-out.
    terminal3.mode = IsdmSimulator::Mode::Silent;
    // With 800 ms the silent service's wait ends quickly, and its refusal is still the one
    // reported.
    LimitesWebServicePDV().totalTimeoutMs = 800;
    const auto [refused, message] = guard();
    LimitesWebServicePDV().totalTimeoutMs = timeout;
    terminal3.mode = IsdmSimulator::Mode::Up;
    EXPECT_TRUE(refused);
    EXPECT_EQ(message, kWs.arg(1).arg(2));
}

// With company 1's online terminal holding an open register, each of the three buttons and a
// double click on the grid must show the warning and go no further.
TEST_F(GuardTest, RegisterButtonsStopAfterTheWarning) {
    exec("INSERT INTO ORVEX_PDV.ABERTURA VALUES (9, 1, '2026-12-13 08:00:00', 'A')");
    module::openRegister(0, false);
    QStringList shown;
    // A new handler is armed before each click, because each click raises its own box.
    for (auto* b : {F_FormaPagamentoPDV->B_Novo, F_FormaPagamentoPDV->B_Altera, F_FormaPagamentoPDV->B_Exclui}) {
        onNextModal([&](QWidget* box) {
            shown << modalText(box);
            clickButton(box, "OK");
        });
        b->click();
    }
    onNextModal([&](QWidget* box) {
        shown << modalText(box);
        clickButton(box, "OK");
    });
    emit F_FormaPagamentoPDV->cxGrdFormaPgto->doubleClicked(F_FormaPagamentoPDV->cxGrdFormaPgtoDBTV1->index(0, 0));
    // There are four clicks, so there are four copies of the same warning.
    EXPECT_EQ(shown, QStringList(4, kOnline.arg(1).arg(1)));
    EXPECT_FALSE(F_FormaPagamentoPDVDetalhe->isVisible());
    // The list still holds its 9 rows, so none of the actions changed data.
    EXPECT_EQ(F_FormaPagamentoPDV->MainTable->recordCount(), 9);
    EXPECT_EQ(IsDMRegistrado()->actionPattern, QString("urn:u_sDM-IsDM#%operationName%"));
}

}  // namespace
