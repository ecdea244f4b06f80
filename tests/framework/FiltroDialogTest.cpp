// The filter dialog driven as a user would, from the payment list's Filtro button.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QMessageBox>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>

#include "framework/C_FiltroGlobal2.h"
#include "include/forma_pagamento_pdv.h"
#include "module/ModuleLifecycle.h"
#include "payment/U_FormaPagamentoPDV.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridStatus.h"
#include "tests/support/ModalHelper.h"
#include "tests/support/ModuleFixture.h"
#include "tests/support/TestDatabase.h"

namespace {

// Each test gets its own payment list, built and shown after the module fixture is set up.
// TearDown deletes the list before the base tear-down, the reverse of the order SetUp builds them.
class FiltroDialogTest : public ModuleFixture {
public:
    // Owned by the fixture: created in SetUp and deleted in TearDown.
    TF_FormaPagamentoPDV* list = nullptr;
    void SetUp() override {
        ModuleFixture::SetUp();
        list = new TF_FormaPagamentoPDV;
        list->Show();
    }
    void TearDown() override {
        delete list;
        ModuleFixture::TearDown();
    }
    // Opens the filter from the list, lets the test fill it, then presses OK or Cancela.
    QString filter(const std::function<void(TF_FiltroGlobal2*)>& fill, bool ok = true) {
        // Held in a shared_ptr so the nested handler, which captures it by value, writes into the
        // same string that filter returns. It stays empty when no message box appears after the
        // button press.
        auto message = std::make_shared<QString>();
        // Registered before the click at the end of filter, because B_Filtro opens the dialog
        // modally and this handler must already be waiting when it opens.
        onNextModal([&, message](QWidget* w) {
            auto* d = static_cast<TF_FiltroGlobal2*>(w);
            fill(d);
            // A message box the dialog may show after OK (only a message box is answered here).
            onNextModal(
                [message](QWidget* box) {
                    // Any other modal window is ignored and leaves the message empty, so a
                    // criterion that is accepted returns an empty string.
                    if (!qobject_cast<QMessageBox*>(box)) return;
                    *message = modalText(box);
                    clickButton(box, "OK");
                },
                d, 1500);
            (ok ? d->B_OK : d->B_Cancela)->click();
        });
        // The click blocks while the dialog is modal, so both handlers have run by the time it
        // returns and the message is final.
        list->B_Filtro->click();
        return *message;
    }
    // Appends a criterion row with NavInsere and fills it. QLineEdit::setText does not emit
    // textEdited, so the signal is emitted explicitly for each value box to reach whatever the
    // dialog connects to it.
    static void criterion(TF_FiltroGlobal2* d, const char* campo, const char* op, const char* v1, const char* v2 = "") {
        d->NavInsere->click();
        // The new row is taken to be the last visible one. For example, with one kept criterion
        // visibleRowCount becomes 2 after the insert, so r = 1.
        const int r = d->Q_Criterio->visibleRowCount() - 1;
        d->campoDe(r)->setCurrentText(campo);
        d->operadorDe(r)->setCurrentText(op);
        d->valor1De(r)->setText(v1);
        emit d->valor1De(r)->textEdited(v1);
        d->valor2De(r)->setText(v2);
        emit d->valor2De(r)->textEdited(v2);
    }
    // Rows in the list's main query after the last filter run.
    int rows() { return list->MainTable->recordCount(); }
};

TEST_F(FiltroDialogTest, ConfirmedCriteriaFilterTheListAndAreKept) {
    // The filter is expected to append its lines after the query's own text, so mid(before.size())
    // isolates exactly the lines it added.
    const QStringList before = list->MainTable->sql();
    filter([](TF_FiltroGlobal2* d) {
        EXPECT_EQ(d->PrimeiroCampo, QString("ID_FORMA_PAGAMENTO"));
        criterion(d, "DESCRICAO", "CONTENDO", "CART");
        // A new row starts with the connector E, even on the first row, where it never reaches the
        // statement.
        EXPECT_EQ(d->conectorDe(0)->currentText(), QString("E"));
    });
    // Only the two payment forms whose DESCRICAO contains CART remain.
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(list->MainTable->sql().mid(before.size()),
              QStringList({"/* Clausula WHERE */", "WHERE ", "  \"DESCRICAO\" LIKE '%CART%'"}));
    // The next run starts from the kept criteria; cancelling leaves everything as it was.
    bool kept = false;
    filter(
        [&](TF_FiltroGlobal2* d) {
            // Evaluated as the dialog reopens, before the extra criterion is added, so it shows
            // what was kept from the confirmed run.
            kept = d->Q_Criterio->visibleRowCount() == 1 && d->operadorDe(0)->currentText() == "CONTENDO";
            criterion(d, "CODIGO_FORMA_PAGAMENTO", "IGUAL", "1");
        },
        false);
    // The criterion typed before Cancela is discarded, and the two-row filter from the first run
    // stays in place.
    EXPECT_TRUE(kept);
    EXPECT_EQ(rows(), 2);
    // OK with no criteria removes the filter and keeps the sort.
    list->CliqueTitulo(list->cxGrdFormaPgto, 1);
    // Deleting the single kept row leaves no criteria, so OK removes the filter.
    filter([](TF_FiltroGlobal2* d) { d->NavExclui->click(); });
    // All nine payment forms are back.
    EXPECT_EQ(rows(), 9);
    // The ORDER BY written by the title click on column 1 survives the removal of the filter.
    EXPECT_EQ(list->MainTable->sql().last(), QString("ORDER BY \"DESCRICAO\""));
    list->MainTable->first();
    // The first row under that sort shows that the order is really applied to the data.
    EXPECT_EQ(list->MainTable->fieldByName("DESCRICAO").asString(), QString("BOLETO BANCÁRIO"));
}

TEST_F(FiltroDialogTest, HostileOrMalformedValuesChangeNothing) {
    // Narrows the list to two rows first, so a refused filter, which leaves those two, can be told
    // apart from a cleared one, which would show nine.
    filter([](TF_FiltroGlobal2* d) { criterion(d, "DESCRICAO", "INICIADO", "D"); });
    ASSERT_EQ(rows(), 2);  // DINHEIRO, DUPLICATA
    // Snapshot of the statement that every refused criterion must leave untouched.
    const QStringList sql = list->MainTable->sql();
    const struct {
        const char* campo;
        const char* op;
        const char* v1;
    } hostile[] = {{"CODIGO_FORMA_PAGAMENTO", "IGUAL", "1 OR 1=1"},
                   {"CODIGO_FORMA_PAGAMENTO", "DENTRO", "1); DELETE ORVEX_PDV.FORMA_PAGAMENTO; --"},
                   {"TIPO_PAGAMENTO", "MAIOR", "0; --"},
                   {"CODIGO_FORMA_PAGAMENTO", "CONTENDO", "1"}};
    // Each value is refused with the criterion error and leaves both the SQL and the rows as they
    // were. The last case uses a pattern operator on a number column, which is refused as well.
    for (const auto& h : hostile) {
        SCOPED_TRACE(h.v1);
        const QString msg = filter([&](TF_FiltroGlobal2* d) { criterion(d, h.campo, h.op, h.v1); });
        EXPECT_EQ(msg, QString("Erro no Critério de Seleção!"));
        EXPECT_EQ(list->MainTable->sql(), sql);
        EXPECT_EQ(rows(), 2);
    }
    // A quote in a text value stays inside the value.
    filter([](TF_FiltroGlobal2* d) {
        while (!d->Q_Criterio->isEmpty()) d->NavExclui->click();
        // The kept INICIADO row was removed just before, so this quoted value is the only
        // criterion.
        criterion(d, "DESCRICAO", "IGUAL", "x' OR '1'='1");
    });
    // The whole string is compared as one description, so it matches no row.
    EXPECT_EQ(rows(), 0);
    // Each quote in the value is doubled, so the literal ends only at the last quote.
    EXPECT_EQ(list->MainTable->sql().last(), QString("  \"DESCRICAO\" = 'x'' OR ''1''=''1'"));
}

TEST_F(FiltroDialogTest, ARefusedCriterionIsKeptAndItsRowSelectedAtTheNextRun) {
    const struct {
        const char* campo;
        const char* op;
        const char* v1;
        const char* mensagem;
    } casos[] = {{"CODIGO_FORMA_PAGAMENTO", "MAIOR", "abc", "Erro no Critério de Seleção!"},
                 {"DESCRICAO", "CONTENDO", "'); --", nullptr}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.v1);
        const QString msg = filter([&](TF_FiltroGlobal2* d) {
            while (!d->Q_Criterio->isEmpty()) d->NavExclui->click();
            // The criterion under test sits between two valid ones, so it is always row 1 of
            // three.
            criterion(d, "DESCRICAO", "CONTENDO", "A");
            criterion(d, c.campo, c.op, c.v1);
            criterion(d, "TIPO_PAGAMENTO", "MAIOR", "0");
        });
        // A quote in a text value is only text, so the three criteria are valid. No message
        // appears and nothing is kept for checking.
        if (!c.mensagem) {  // a quote is only text: the criteria are valid
            EXPECT_TRUE(msg.isEmpty());
            continue;
        }
        EXPECT_EQ(msg, QString::fromUtf8(c.mensagem));
        // A refused criterion leaves the list unfiltered, with all nine rows.
        EXPECT_EQ(rows(), 9);  // the list as it was
        // Reopening shows what was typed, the refused row current and its value selected.
        int linhas = 0, corrente = -1;
        QString valor, selecionado;
        filter(
            [&](TF_FiltroGlobal2* d) {
                // Processes events for 20 ms before the dialog's state is read.
                QTest::qWait(20);
                linhas = d->Q_Criterio->visibleRowCount();
                // Row 1, the second of three, is the refused criterion.
                corrente = d->Q_Criterio->recNo();
                valor = d->valor1De(1)->text();
                selecionado = d->valor1De(1)->selectedText();
            },
            false);
        EXPECT_EQ(linhas, 3);
        EXPECT_EQ(corrente, 1);
        EXPECT_EQ(valor, QString(c.v1));
        EXPECT_EQ(selecionado, QString(c.v1));
    }
}

TEST_F(FiltroDialogTest, OperatorRulesOnTheValueBoxesAndAnInvalidDate) {
    // The dialog is driven here directly on its own query, without the payment list.
    TF_FiltroGlobal2 d;
    orvex::db::Query cupons;
    cupons.setDatabaseName("Data_Base");
    // The inner SELECT carries the :pdv parameter that the filter must leave bound after it
    // rewrites the statement.
    cupons.setSql({"SELECT * FROM (SELECT ID_CUPOM, CRIACAO_DATA FROM ORVEX_PDV.CUPOM WHERE SEQUENCIAL_PDV >= :pdv)"});
    cupons.paramByName("pdv").setAsInteger(3);
    cupons.open();
    orvex::db::Query* q = &cupons;
    QString message;
    // Runs when Filtro below shows the dialog modally. The dialog starts empty here, so criterion
    // fills row 0.
    onNextModal([&](QWidget*) {
        criterion(&d, "CRIACAO_DATA", "ENTRE", "09/12/2026", "10/12/2026");
        // With ENTRE, clicking the second value box leaves it editable.
        d.DBEdit2Click(0);
        EXPECT_FALSE(d.valor2De(0)->isReadOnly());
        // NULO empties both value boxes, and a later click on the first one leaves it read-only.
        d.operadorDe(0)->setCurrentText("NULO");
        EXPECT_TRUE(d.valor1De(0)->text().isEmpty());
        EXPECT_TRUE(d.valor2De(0)->text().isEmpty());
        d.DBEdit1Click(0);
        EXPECT_TRUE(d.valor1De(0)->isReadOnly());
        // With IGUAL, the first box is editable again and the second, which is not used, is
        // read-only.
        d.operadorDe(0)->setCurrentText("IGUAL");
        d.DBEdit1Click(0);
        d.DBEdit2Click(0);
        EXPECT_FALSE(d.valor1De(0)->isReadOnly());
        EXPECT_TRUE(d.valor2De(0)->isReadOnly());
        // 31/02/2024 passes the DD/MM/AAAA shape but names no real day.
        d.valor1De(0)->setText("31/02/2024");
        emit d.valor1De(0)->textEdited("31/02/2024");
        // Answers the date error box that OK raises while the dialog stays open. The outer handler
        // then returns, and the dialog is closed by whatever follows the refused OK.
        onNextModal(
            [&](QWidget* box) {
                message = modalText(box);
                clickButton(box, "OK");
            },
            &d);
        d.B_OK->click();
    });
    // Returns once the dialog closes. The refused date means no filter is applied and all four
    // coupons stay.
    d.Filtro(q);
    EXPECT_EQ(message, QString("Data Inválida!\n\rFormato válido : DD/MM/AAAA"));
    EXPECT_FALSE(d.FiltroAplicado);
    EXPECT_EQ(cupons.recordCount(), 4);

    // Valid dates: the filter applies and the query keeps its parameter value.
    onNextModal([&](QWidget*) {
        d.operadorDe(0)->setCurrentText("ENTRE");
        d.valor1De(0)->setText("09/12/2026");
        emit d.valor1De(0)->textEdited("09/12/2026");
        d.valor2De(0)->setText("10/12/2026");
        emit d.valor2De(0)->textEdited("10/12/2026");
        d.B_OK->click();
    });
    d.Filtro(q);
    EXPECT_TRUE(d.FiltroAplicado);
    // The rewritten statement still has :pdv bound to 3.
    EXPECT_EQ(cupons.paramByName("pdv").value().toInt(), 3);
    // Only the coupons created on 09/12/2026 fall between the two dates.
    EXPECT_EQ(renderRows(cupons), QString("3|09/12/2026 15:22:10;4|09/12/2026 17:05:51"));
}

// The status line's tooltip gives the criteria as the clerk typed them, not the statement's SQL;
// the field box shows its longest field name whole.
TEST_F(FiltroDialogTest, TheTooltipShowsTheCriteriaAsTypedAndTheFieldBoxItsWholeNames) {
    int larguraCampo = 0, larguraTexto = 0;
    // Three criteria joined by OU: code 3, descriptions containing CART, and codes 7 to 8.
    const QString msg = filter([&](TF_FiltroGlobal2* d) {
        criterion(d, "CODIGO_FORMA_PAGAMENTO", "IGUAL", "3");
        criterion(d, "DESCRICAO", "CONTENDO", "CART");
        // Row 0's connector is left at its default and does not appear in the tooltip.
        d->conectorDe(1)->setCurrentText("OU");
        criterion(d, "CODIGO_FORMA_PAGAMENTO", "ENTRE", "7", "8");
        d->conectorDe(2)->setCurrentText("OU");
        // Measures the width the style gives to the combo's edit field, which is the part that
        // shows the chosen name.
        QComboBox* campo = d->campoDe(0);
        QStyleOptionComboBox opt;
        opt.initFrom(campo);
        opt.rect = campo->rect();
        opt.frame = campo->hasFrame();
        larguraCampo = campo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, campo)
                           .width();
        for (int i = 0; i < campo->count(); ++i)
            larguraTexto = std::max(larguraTexto, campo->fontMetrics().horizontalAdvance(campo->itemText(i)));
    });
    EXPECT_TRUE(msg.isEmpty()) << msg.toStdString();
    // Code 3, the two CART cards and codes 7 and 8 give four rows.
    EXPECT_EQ(rows(), 4);  // 3, the two cards, 7 and 8
    // The status line below the grid, whose tooltip lists the criteria.
    auto* linha = list->findChild<orvex::ui::GridStatus*>();
    ASSERT_TRUE(linha);
    // One criterion per line, each after the first prefixed with its connector, and ENTRE written
    // as "7 E 8", as typed rather than as SQL.
    EXPECT_EQ(linha->toolTip(), QString("CODIGO_FORMA_PAGAMENTO IGUAL 3\nOU DESCRICAO CONTENDO CART\n"
                                        "OU CODIGO_FORMA_PAGAMENTO ENTRE 7 E 8"));
    EXPECT_GE(larguraCampo, larguraTexto);
}

}  // namespace
