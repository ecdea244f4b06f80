// The lookup dialog: wrapped query, search by column and operator, sort, and what it returns.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include "framework/C_PesquisaGlobal5.h"
#include "include/forma_pagamento_pdv.h"
#include "module/ModuleLifecycle.h"
#include "payment/U_FormaPagamentoPDV.h"
#include "payment/U_FormaPagamentoPDVDetalhe.h"
#include "tests/support/ModalHelper.h"
#include "tests/support/ModuleFixture.h"
#include "tests/support/TestDatabase.h"

namespace {

// The aliases "Código" and "Descrição" are the column names the dialog offers for the search.
const QString kEspecies =
    "SELECT /*PRG# 9066*/ ID_ESPECIE_COBRANCA \"Código\", DESCRICAO \"Descrição\" "
    "FROM ORVEX_FIN.ESPECIE_COBRANCA ORDER BY DESCRICAO";

class PesquisaTest : public ModuleFixture {
public:
    // The dialog is the shared F_PesquisaGlobal5 instance, not one owned by the test.
    TF_PesquisaGlobal5* d() { return F_PesquisaGlobal5; }
    int rows() { return d()->Query->recordCount(); }
};

TEST(PredicadoTest, OperatorsAndQuotes) {
    // The word is trimmed, upper case is not applied here, quotes are doubled, and every value is
    // quoted, even after <=. The result ends with a space.
    EXPECT_EQ(TF_PesquisaGlobal5::Predicado("Contendo", " agua "), QString("LIKE '%agua%' "));
    EXPECT_EQ(TF_PesquisaGlobal5::Predicado("Iniciado", "A"), QString("LIKE 'A%' "));
    EXPECT_EQ(TF_PesquisaGlobal5::Predicado("Finalizado", "A"), QString("LIKE '%A' "));
    EXPECT_EQ(TF_PesquisaGlobal5::Predicado("<=", "7"), QString("<= '7' "));
    EXPECT_EQ(TF_PesquisaGlobal5::Predicado("=", "D'ÁGUA"), QString("= 'D''ÁGUA' "));
}

TEST_F(PesquisaTest, SearchConfirmsAloneOnOneRowAndStopsOnSeveral) {
    QString sql;
    int firstRows = 0, afterTwo = 0;
    QWidget* focusAfterTwo = nullptr;
    // Runs once Open below shows the dialog modally.
    onNextModal([&](QWidget*) {
        firstRows = rows();
        EXPECT_EQ(QApplication::focusWidget(), d()->Word_Search);
        EXPECT_EQ(d()->ComboBox1->currentText(), QString("Descrição"));
        EXPECT_EQ(d()->ComboBox2->currentText(), QString("Contendo"));
        // keyClicks types character by character, like a user.
        QTest::keyClicks(d()->Word_Search, "cartao");  // no accent: no row, the dialog stays
        QTest::keyClick(d()->Word_Search, Qt::Key_Return);
        EXPECT_EQ(rows(), 0);
        EXPECT_EQ(QApplication::focusWidget(), d()->DBGrid1);  // after a search, the grid has the focus
        d()->Word_Search->setFocus();
        // "cartÃo" is upper-cased to CARTÃO, which matches the two card species.
        d()->Word_Search->setText("cartÃo");  // upper case conversion knows accents
        QTest::keyClick(d()->Word_Search, Qt::Key_Return);
        afterTwo = rows();
        focusAfterTwo = QApplication::focusWidget();
        d()->Word_Search->setText("pix");
        // Read before the F3 search, so it still holds the CARTÃO predicate from the previous
        // search.
        sql = d()->Query->sql().join("\n");
        // "pix" matches one row, so the dialog confirms and closes, and Open returns.
        QTest::keyClick(d()->Word_Search, Qt::Key_F3);  // one row: confirmed at once
    });
    const QVariant r = d()->Open(kEspecies, 1, 2, 3, true, "");
    EXPECT_EQ(firstRows, 10);
    EXPECT_EQ(afterTwo, 2);
    EXPECT_EQ(focusAfterTwo, d()->Word_Search);  // two rows: the focus stays where it was
    EXPECT_TRUE(sql.contains("WHERE Upper(\"Descrição\") LIKE '%CARTÃO%' "));
    // Open returns 7 for the single row PIX matched.
    EXPECT_EQ(r.toInt(), 7);
    // The dialog's query is closed once Open returns.
    EXPECT_FALSE(d()->Query->active());
}

TEST_F(PesquisaTest, QuotesPercentAndLongWordsAreOnlyText) {
    const QStringList words{"D'ÁGUA", "100%", QString(200, 'x'), "'; DELETE ORVEX_FIN.ESPECIE_COBRANCA; --"};
    for (const QString& w : words) {
        SCOPED_TRACE(w.left(20).toStdString());
        int found = -1;
        onNextModal([&](QWidget*) {
            // Exact match on each word.
            d()->RadioIdentico->setChecked(true);
            d()->Word_Search->setText(w);
            QTest::keyClick(d()->Word_Search, Qt::Key_Return);
            // -2 would mean the query was not open after the search. 0 shows the query ran and the
            // value only failed to match.
            found = d()->Query->active() ? rows() : -2;
            d()->B_Cancela->click();
        });
        EXPECT_TRUE(d()->Open(kEspecies, 1, 2, 3, true, "").isNull());
        EXPECT_EQ(found, 0);
    }
    // None of the words deleted anything: all ten species are still there.
    EXPECT_EQ(hostRows("SELECT COUNT(*) FROM ORVEX_FIN.ESPECIE_COBRANCA"), QString("10"));
}

TEST_F(PesquisaTest, SortRowidAndTheGridAlone) {
    int visible = 0;
    QString first, searchKept;
    onNextModal([&](QWidget*) {
        visible = d()->DBGrid1->datasetModel()->columnCount();
        // The ROWID column is neither shown nor offered as a search column, leaving two of three.
        EXPECT_EQ(d()->ComboBox1->count(), 2);  // ROWID is not offered
        d()->Word_Search->setText("CART");
        QTest::keyClick(d()->Word_Search, Qt::Key_Return);  // three rows: CARTEIRA and the two cards
        // Sorts by the code column while keeping the three-row search.
        d()->DBGrid1->OnTitleClick(0);                      // sort by code, the search stays
        d()->Query->first();
        // Field 2 is Descrição, since ROWID is field 0.
        first = d()->Query->field(2).asString();
        searchKept = QString::number(rows());
        d()->DBGrid1->setFocus();
        // Enter in the grid confirms the current row, the first after the sort.
        QTest::keyClick(d()->DBGrid1, Qt::Key_Return);  // Enter in the grid confirms
    });
    const QVariant r = d()->Open(
        "SELECT ROWID, ID_ESPECIE_COBRANCA \"Código\", DESCRICAO \"Descrição\" FROM "
        "ORVEX_FIN.ESPECIE_COBRANCA",
        3, 3, 3, true, "Descrição");
    EXPECT_EQ(visible, 2);
    EXPECT_EQ(first, QString("CARTEIRA"));
    EXPECT_EQ(searchKept, QString("3"));
    // The returned value is the description of the confirmed row.
    EXPECT_EQ(r.toString(), QString("CARTEIRA"));

    bool panel = true, f3 = true;
    QWidget* focus = nullptr;
    // Checks the dialog as this Open call with false shows it, then leaves with Escape.
    onNextModal([&](QWidget*) {
        panel = d()->Panel1->isVisibleTo(d());
        f3 = d()->Pesquisar1->isEnabled();
        focus = QApplication::focusWidget();
        QTest::keyClick(d(), Qt::Key_Escape);
    });
    // Escape returns a null value.
    EXPECT_TRUE(d()->Open(kEspecies, 1, 2, 3, false, "").isNull());
    EXPECT_FALSE(panel);
    EXPECT_FALSE(f3);
    EXPECT_EQ(focus, d()->DBGrid1);
    // Every Open shows every row, so no word from an earlier call stays in the box.
    EXPECT_TRUE(d()->Word_Search->text().isEmpty());
}

TEST_F(PesquisaTest, F3InTheEditorFindsTheSpecies) {
    // Opens the payment editor; the handler below runs inside it.
    module::openRegister(0, false);
    onNextModal([&](QWidget*) {
        F_FormaPagamentoPDVDetalhe->dbedtEspecieCobranca->setFocus();
        // Registered before F3 and tied to the editor, so it answers the lookup that F3 opens.
        onNextModal(
            [&](QWidget*) {
                // "vale a" leaves a single row, so Enter confirms it and the lookup closes.
                d()->Word_Search->setText("vale a");
                QTest::keyClick(d()->Word_Search, Qt::Key_Return);
            },
            F_FormaPagamentoPDVDetalhe);
        QTest::keyClick(F_FormaPagamentoPDVDetalhe->dbedtEspecieCobranca, Qt::Key_F3);
        // The chosen species is written into the payment row being edited.
        EXPECT_EQ(F_FormaPagamentoPDV->MainTable->fieldByName("ID_ESPECIE_COBRANCA").asInteger(), 9);
        EXPECT_EQ(F_FormaPagamentoPDVDetalhe->dbtxtEspecieCobranca->text(), QString("VALE ALIMENTAÇÃO"));
        // Answers No to the box the editor shows when leaving it.
        onNextModal([](QWidget* box) { clickButton(box, "No"); }, F_FormaPagamentoPDVDetalhe);
        F_FormaPagamentoPDVDetalhe->B_Sair->click();
    });
    // Row 6 is the payment that B_Altera opens modally in the editor, where the handler above
    // runs.
    F_FormaPagamentoPDV->MainTable->setRecNo(6);
    F_FormaPagamentoPDV->B_Altera->click();
}

}  // namespace
