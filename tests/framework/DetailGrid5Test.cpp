// The record editor shell on real widgets, over the payment list's query on a real database.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include "framework/C_DetailGrid5.h"
#include "framework/U_Erro.h"
#include "include/forma_pagamento_pdv.h"
#include "module/ModuleLifecycle.h"
#include "module/U_Datamodule_Library.h"
#include "payment/U_FormaPagamentoPDV.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MessageDialogs.h"
#include "tests/support/ModalHelper.h"
#include "tests/support/ModuleFixture.h"
#include "tests/support/TestDatabase.h"

namespace {

// A small editor on the payment list: description, payment type, free description and a grid.
class TestEditor : public TF_DetailGrid5 {
public:
    // Descricao and Tipo are created without a parent and moved into ClientArea by place; the
    // edits and the memo are stacked at y 10, 40 and 70, with the grid to their right.
    explicit TestEditor(orvex::db::DataSource* ds) {
        auto place = [this, ds](orvex::ui::DBEdit* e, const char* name, const char* field, int y) {
            e->setParent(ClientArea);
            e->setObjectName(name);
            e->link.setDataSource(ds);
            e->link.setDataField(field);
            e->setGeometry(10, y, 200, 22);
        };
        Descricao = new orvex::ui::DBEdit;
        place(Descricao, "dbedtDescricao", "DESCRICAO", 10);
        Tipo = new orvex::ui::DBEdit;
        place(Tipo, "dbedtTipo", "TIPO_PAGAMENTO", 40);
        Memo = new orvex::ui::DBMemo(ClientArea);
        Memo->setObjectName("dbmDescMeio");
        Memo->link.setDataSource(ds);
        Memo->link.setDataField("DESC_MEIO_PAGAMENTO_SEFAZ");
        Memo->setGeometry(10, 70, 200, 60);
        Grid = new orvex::ui::DBGrid(ClientArea);
        Grid->setObjectName("DBGrid1");
        Grid->setGeometry(220, 10, 280, 200);
        ControleInicial = Descricao;
        // Counting exits lets a test check that saving does not run the description's exit handler
        // a second time.
        Descricao->OnExit = [this](QObject*) { ++exits; };
    }
    orvex::ui::DBEdit *Descricao, *Tipo;
    orvex::ui::DBMemo* Memo;
    orvex::ui::DBGrid* Grid;
    int exits = 0;
};

// Each test gets a freshly shown list and an editor bound to the list's DS_MainTable, so the
// editor writes into the same query the list shows.
class DetailGrid5Test : public ModuleFixture {
public:
    TF_FormaPagamentoPDV* list = nullptr;
    TestEditor* editor = nullptr;
    orvex::db::Query* table = nullptr;

    void SetUp() override {
        ModuleFixture::SetUp();
        list = new TF_FormaPagamentoPDV;
        list->Show();
        table = list->MainTable;
        editor = new TestEditor(list->DS_MainTable);
    }
    void TearDown() override {
        // The editor is deleted first, because its edits are linked to the list's data source.
        delete editor;
        delete list;
        ModuleFixture::TearDown();
    }
    // Reads through a separate query, so only what reached the database is seen. Judging by the
    // expectations, columns are joined by '|' and rows by ';', as in "1|DINHEIRO|1;10|PIX|9", and
    // no rows give an empty string.
    QString stored(const QString& where) {
        orvex::db::Query q;
        q.setDatabaseName("Data_Base");
        q.setSql(
            {"SELECT CODIGO_FORMA_PAGAMENTO, DESCRICAO, TIPO_PAGAMENTO FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE " + where});
        q.open();
        return renderRows(q);
    }
    // What a new payment method needs besides description and type: species and the NF-e description.
    void completa() {
        table->fieldByName("ID_ESPECIE_COBRANCA").setAsInteger(7);
        table->fieldByName("DESC_MEIO_PAGAMENTO_SEFAZ").setAsString("PIX LOJA");
    }
    // Types at the end of the control's text (entering a control selects its text, as on the platform).
    void type(QWidget* w, const QString& text) {
        // End moves past the text selected on entry, so typing appends: "VALE REFEIÇÃO" plus " Y"
        // becomes "VALE REFEIÇÃO Y", as checked further down.
        w->setFocus();
        QTest::keyClick(w, Qt::Key_End);
        QTest::keyClicks(w, text);
    }
};

TEST_F(DetailGrid5Test, NewRecordIsTypedSavedAndTheWindowCloses) {
    // The handler runs once the editor is shown; NovoRegistro returns only after the window has
    // closed, so the checks below see the final state.
    onNextModal([&](QWidget* w) {
        EXPECT_EQ(w, editor);
        EXPECT_EQ(QApplication::focusWidget(), editor->Descricao);  // the initial control
        type(editor->Descricao, "PIX");
        type(editor->Tipo, "9");
        completa();
        editor->B_Grava->click();
    });
    editor->NovoRegistro(table);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(stored("CODIGO_FORMA_PAGAMENTO = 10"), QString("10|PIX|9"));
    // No updates are left pending in the cache after a successful save.
    EXPECT_FALSE(table->updatesPending());
    EXPECT_EQ(editor->exits, 1);  // leaving the description once; saving did not run it again
}

TEST_F(DetailGrid5Test, AFailedSaveKeepsTheWindowAndTheValuesAndCanBeCorrected) {
    bool stayedOpen = false;
    QString typed;
    onNextModal([&](QWidget*) {
        type(editor->Descricao, "PIX");
        type(editor->Tipo, "9");
        completa();
        // Code 1 already belongs to DINHEIRO, so the insert is refused by the database.
        table->fieldByName("CODIGO_FORMA_PAGAMENTO").setAsInteger(1);  // taken: the insert fails
        // This handler is registered before Grava is clicked, so it is ready for the error dialog
        // that the failed save opens.
        onNextModal(
            [&](QWidget* err) {  // the error dialog, with the host's text
                EXPECT_EQ(err, F_Erro);
                EXPECT_EQ(
                    F_Erro->Memo1->toPlainText(),
                    QString("Já existe uma Forma de Pagamento com este código.\nFeche a tela e tente novamente."));
                F_Erro->SpeedButton1->click();
                stayedOpen = editor->isVisible();
                typed = editor->Descricao->text();
                // After the failure the table is still in Edit, so the typed values survive;
                // changing the code to 10 and saving again succeeds.
                EXPECT_EQ(table->state(), orvex::db::DataSetState::Edit);
                table->fieldByName("CODIGO_FORMA_PAGAMENTO").setAsInteger(10);
                editor->B_Grava->click();
            },
            editor);
        editor->B_Grava->click();
    });
    editor->NovoRegistro(table);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(typed, QString("PIX"));
    EXPECT_EQ(stored("CODIGO_FORMA_PAGAMENTO IN (1, 10) ORDER BY 1"), QString("1|DINHEIRO|1;10|PIX|9"));
}

TEST_F(DetailGrid5Test, ClosingWithChangesAsksCancelNoYes) {
    table->setRecNo(6);  // code 7
    // Cancel keeps the window open, so the loop clicks Sair again; No then closes it without
    // saving, and the stored row stays unchanged.
    const char* answers[] = {"Cancel", "No"};
    int asked = 0;
    QString question;
    onNextModal([&](QWidget*) {
        type(editor->Descricao, " X");
        for (const char* a : answers) {
            // Each Sair click asks again, so a fresh handler is registered before every click, and
            // the wait lets the box be answered.
            onNextModal(
                [&, a](QWidget* box) {
                    question = modalText(box);
                    ++asked;
                    clickButton(box, a);
                },
                editor);
            editor->B_Sair->click();
            QTest::qWait(50);
        }
    });
    editor->AlteraRegistro(table);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(question, QString("Dados alterados. Deseja gravar o registro?"));
    EXPECT_EQ(stored("CODIGO_FORMA_PAGAMENTO = 7"), QString("7|VALE REFEIÇÃO|7"));

    // Yes saves before closing; the appended " Y" reaches the database.
    onNextModal([&](QWidget*) {
        type(editor->Descricao, " Y");

        onNextModal([&](QWidget* box) { clickButton(box, "Yes"); }, editor);
        QTest::keyClick(editor, Qt::Key_Escape);  // Esc is Sair
    });
    editor->AlteraRegistro(table);
    EXPECT_EQ(stored("CODIGO_FORMA_PAGAMENTO = 7"), QString("7|VALE REFEIÇÃO Y|7"));
}

TEST_F(DetailGrid5Test, ReadOnlyViewingForAUserWhoMayNotAlter) {
    hostExec("UPDATE ORVEX.SESSAO SET NO_UPDATE = 1");
    // The grid is made editable first, so the test can see the read-only session turn it
    // read-only.
    editor->Grid->setReadOnly(false);
    bool novo = true, grava = true, sair = false, gridReadOnly = false, graveMenu = true, editsReadOnly = false;
    QString typed;
    QColor colour;
    onNextModal([&](QWidget*) {
        novo = editor->B_Novo->isEnabled();
        grava = editor->B_Grava->isEnabled();
        graveMenu = editor->Grava1->isEnabled();
        sair = editor->B_Sair->isEnabled() && editor->Sair1->isEnabled();
        gridReadOnly = editor->Grid->readOnly();
        // The record looks and acts read-only: typing changes nothing, nothing is asked on leaving.
        editsReadOnly = editor->Descricao->isReadOnly() && editor->Tipo->isReadOnly() && editor->Memo->isReadOnly();
        colour = editor->Descricao->palette().color(QPalette::Base);
        type(editor->Descricao, " Z");
        typed = editor->Descricao->text();
        editor->B_Sair->click();
    });
    editor->AlteraRegistro(table);
    EXPECT_FALSE(novo);
    EXPECT_FALSE(grava);
    EXPECT_FALSE(graveMenu);
    EXPECT_TRUE(sair);
    EXPECT_TRUE(gridReadOnly);
    EXPECT_TRUE(editsReadOnly);
    // The base colour of a read-only edit must differ from white, so the clerk can see the record
    // cannot be changed.
    EXPECT_NE(colour, QColor(Qt::white));
    EXPECT_EQ(typed, QString("DINHEIRO"));
    EXPECT_EQ(table->state(), orvex::db::DataSetState::Browse);
    EXPECT_EQ(table->fieldByName("DESCRICAO").asString(), QString("DINHEIRO"));
    EXPECT_EQ(editor->QtdeControles, int(editor->EstadoControles.size()) + 1);

    // The next NovoRegistro gives the commands and the grid their former states back.
    hostExec("UPDATE ORVEX.SESSAO SET NO_UPDATE = 0");
    onNextModal([&](QWidget*) {
        novo = editor->B_Novo->isEnabled();
        grava = editor->B_Grava->isEnabled();
        gridReadOnly = editor->Grid->readOnly();
        editsReadOnly = editor->Descricao->isReadOnly() || editor->Tipo->isReadOnly();
        editor->B_Sair->click();
    });
    // This handler is registered before NovoRegistro because the defaults of the new row count as
    // changes, so Sair asks; answering No discards the row and the count stays 9.
    onNextModal([](QWidget* box) { clickButton(box, "No"); }, editor, 3000);  // the new row's defaults count
    editor->NovoRegistro(table);
    EXPECT_TRUE(novo);
    EXPECT_TRUE(grava);
    EXPECT_FALSE(gridReadOnly);
    EXPECT_FALSE(editsReadOnly);
    EXPECT_EQ(table->state(), orvex::db::DataSetState::Browse);
    EXPECT_EQ(table->recordCount(), 9);
}

TEST_F(DetailGrid5Test, EditorNovoIsClosedToAUserWhoMayNotInsert) {
    hostExec("UPDATE ORVEX.SESSAO SET NO_INSERT = 1");
    bool novo = true, novoMenu = true;
    onNextModal([&](QWidget*) {
        novo = editor->B_Novo->isEnabled();
        novoMenu = editor->Novo1->isEnabled();
        // Insert is the shortcut of Novo; with the item disabled the key adds no row, which the
        // record count confirms.
        QTest::keyClick(editor, Qt::Key_Insert);  // the shortcut of a disabled item does nothing
        editor->B_Sair->click();
    });
    editor->AlteraRegistro(table);
    EXPECT_FALSE(novo);
    EXPECT_FALSE(novoMenu);
    EXPECT_EQ(table->recordCount(), 9);
}

TEST_F(DetailGrid5Test, DeleteAsksRespectsTheAnswerAndRollsBackARefusal) {
    // Confirma true: the user's answer decides.
    table->setRecNo(6);
    QString question;
    onNextModal([&](QWidget* box) {
        question = modalText(box);
        clickButton(box, "No");
    });
    // With Confirma true the dialog is shown and its No keeps code 7. With Confirma false,
    // Resposta 7 keeps the row and Resposta 6 deletes it, so the count drops from 9 to 8.
    editor->ExcluiRegistro(table, true, 6);
    EXPECT_EQ(question, QString("Deseja excluir registro?"));
    EXPECT_EQ(stored("CODIGO_FORMA_PAGAMENTO = 7").isEmpty(), false);
    // Confirma false: Resposta decides.
    editor->ExcluiRegistro(table, false, 7);
    EXPECT_EQ(stored("CODIGO_FORMA_PAGAMENTO = 7").isEmpty(), false);
    editor->ExcluiRegistro(table, false, 6);
    EXPECT_EQ(stored("CODIGO_FORMA_PAGAMENTO = 7"), QString(""));
    EXPECT_EQ(table->recordCount(), 8);
    // A system record: refused, rolled back, the row is back in the list.
    table->first();
    onNextModal([](QWidget* box) { clickButton(box, "OK"); });
    EXPECT_THROW(editor->ExcluiRegistro(table, false, 6), orvex::Abort);
    EXPECT_EQ(table->recordCount(), 8);
    EXPECT_EQ(table->fieldByName("CODIGO_FORMA_PAGAMENTO").asInteger(), 1);
    EXPECT_FALSE(table->updatesPending());
}

TEST_F(DetailGrid5Test, EnterMovesTheFocusExceptInAMemo) {
    onNextModal([&](QWidget*) {
        editor->Descricao->setFocus();
        QTest::keyClick(editor->Descricao, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), editor->Tipo);
        editor->Memo->setFocus();
        QTest::keyClicks(editor->Memo, "a");
        QTest::keyClick(editor->Memo, Qt::Key_Return);
        QTest::keyClicks(editor->Memo, "b");
        EXPECT_EQ(QApplication::focusWidget(), editor->Memo);
        // Entering the memo selects its text, so the typed "a" replaces it. The first 16
        // characters of the literal are dropped, so the expected text is "a\nb": Return added a
        // line and the focus stayed in the memo.
        EXPECT_EQ(editor->Memo->toPlainText(), QString("CONVÊNIO EMPRESAa\nb").mid(16));
        // The memo was changed, so Sair asks whether to save; No discards the change.
        onNextModal([](QWidget* box) { clickButton(box, "No"); }, editor);
        editor->B_Sair->click();
    });
    table->setRecNo(0);
    editor->AlteraRegistro(table);
}

}  // namespace

namespace {

// A failure after the statements ran (AposGravar) rolls everything back and keeps the cache.
TEST_F(DetailGrid5Test, AFailureBeforeTheCommitRollsBackAndTheRetrySaves) {
    bool fail = true;
    // AposGravar throws while fail is true, after the statements have run. The save must then roll
    // back: code 10 is not stored and no transaction stays open. Clearing fail lets the retry save
    // the same cached values.
    editor->AposGravar = [&](bool) {
        if (fail) throw orvex::Error("falha depois de gravar");
    };
    onNextModal([&](QWidget*) {
        type(editor->Descricao, "PIX");
        type(editor->Tipo, "9");
        completa();
        onNextModal(
            [&](QWidget*) {
                F_Erro->SpeedButton1->click();
                EXPECT_TRUE(editor->isVisible());
                EXPECT_EQ(stored("CODIGO_FORMA_PAGAMENTO = 10"), QString(""));
                EXPECT_FALSE(DataModule_Library->Database1->inTransaction());
                fail = false;
                editor->B_Grava->click();
            },
            editor);
        editor->B_Grava->click();
    });
    editor->NovoRegistro(table);
    EXPECT_EQ(stored("CODIGO_FORMA_PAGAMENTO = 10"), QString("10|PIX|9"));
}

TEST_F(DetailGrid5Test, RadioGroupCheckBoxAndLookupListWriteTheirFields) {
    orvex::ui::DBRadioGroup radio(editor->ClientArea);
    radio.link.setDataSource(list->DS_MainTable);
    radio.link.setDataField("TIPO_PAGAMENTO");
    // Offers the values 1, 4, 2 and 9; record code 9 stores type 11, which is none of them, so
    // itemIndex is -1.
    radio.setItems({"Dinheiro", "Outros", "Cheque", "PIX"}, {"1", "4", "2", "9"}, 2);
    orvex::ui::DBCheckBox ativo(editor->ClientArea);
    ativo.link.setDataSource(list->DS_MainTable);
    ativo.link.setDataField("ATIVO");
    orvex::db::Query codigos;
    codigos.setDatabaseName("Data_Base");
    codigos.setSql({"SELECT CODIGO,", "DESCRICAO,", "CODIGO || ' - ' || DESCRICAO FORMA_PAGAMENTO",
                    "FROM ORVEX_FIN.V_MEIO_PAGAMENTO_NFE", "ORDER BY CODIGO"});
    orvex::db::DataSource codigosDs;
    codigosDs.setDataSet(&codigos);
    orvex::ui::DBLookupComboBox sefaz(editor->ClientArea);
    sefaz.link.setDataSource(list->DS_MainTable);
    sefaz.link.setDataField("CODIGO_FORMA_PGTO_SEFAZ");
    sefaz.setListSource(&codigosDs, "CODIGO", "FORMA_PAGAMENTO");

    table->setRecNo(8);  // code 9: type 11 (not offered here), inactive, NF-e 05
    EXPECT_EQ(radio.itemIndex(), -1);
    EXPECT_FALSE(ativo.isChecked());
    EXPECT_EQ(sefaz.currentText(),
              QString("05 - Cartão da Loja (Private Label), Crediário Digital, Outros Crediários"));
    // Disabling Cheque leaves PIX enabled; clicking PIX puts the table into Edit and writes 9.
    radio.button(2)->setEnabled(false);  // items can be disabled one by one
    EXPECT_TRUE(radio.button(3)->isEnabled());
    radio.button(3)->click();
    ativo.click();
    // The list row whose text starts with "17" is chosen. The signal is emitted by hand because
    // setCurrentIndex from code does not emit activated, and without it the field would keep "05".
    sefaz.setCurrentIndex(sefaz.findText("17", Qt::MatchStartsWith));
    emit sefaz.activated(sefaz.currentIndex());
    EXPECT_EQ(table->state(), orvex::db::DataSetState::Edit);
    EXPECT_EQ(table->fieldByName("TIPO_PAGAMENTO").asInteger(), 9);
    EXPECT_EQ(table->fieldByName("ATIVO").asInteger(), 1);
    EXPECT_EQ(table->fieldByName("CODIGO_FORMA_PGTO_SEFAZ").asString(), QString("17"));
    // Cancel restores the stored values, and each control follows: the radio group goes back to -1
    // and the lookup's key to "05".
    table->cancel();
    EXPECT_EQ(radio.itemIndex(), -1);
    EXPECT_EQ(sefaz.keyValue().toString(), QString("05"));
}

}  // namespace

namespace {

// Novo is enabled and Grava1 disabled beforehand, so the test can show that each gets back its own
// earlier state after viewing.
TEST_F(DetailGrid5Test, ViewingDisablesNovoAndGravaAndGivesThemBack) {
    editor->B_Novo->setEnabled(true);
    editor->Grava1->setEnabled(false);
    bool novo = true, grava = true, novoMenu = true;
    table->setRecNo(2);
    onNextModal([&](QWidget*) {
        novo = editor->B_Novo->isEnabled();
        grava = editor->B_Grava->isEnabled();
        novoMenu = editor->Novo1->isEnabled();
        EXPECT_EQ(editor->Descricao->text(), QString("CARTÃO DE CRÉDITO"));
        EXPECT_EQ(table->state(), orvex::db::DataSetState::Browse);
        editor->B_Sair->click();
    });
    // While viewing, record 2 is shown as "CARTÃO DE CRÉDITO" and stays in Browse; Novo, Grava and
    // the Novo menu item are disabled until the window closes.
    editor->ConsultaRegistro(table);
    EXPECT_FALSE(novo || grava || novoMenu);
    EXPECT_TRUE(editor->B_Novo->isEnabled());
    EXPECT_FALSE(editor->Grava1->isEnabled());  // its own remembered state
}

}  // namespace
