// The payment-method detail form on real widgets: screen rules, lookups on exit, and a full round.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include "include/forma_pagamento_pdv.h"
#include "module/ModuleLifecycle.h"
#include "payment/U_FormaPagamentoPDV.h"
#include "payment/U_FormaPagamentoPDVDetalhe.h"
#include "tests/support/DialogSequence.h"
#include "tests/support/ModalHelper.h"
#include "tests/support/ModuleFixture.h"
#include "tests/support/TestDatabase.h"

namespace {

using Step = DialogSequence::Step;

// Fixture for the editor tests. SetUp opens the register after the base fixture's own SetUp, so
// each test starts at the list form and its MainTable. list() and ed() hand out the two form
// globals, and the editor is always reached through the list's buttons.
class DetalheTest : public ModuleFixture {
public:
    void SetUp() override {
        ModuleFixture::SetUp();
        module::openRegister(0, false);
    }
    TF_FormaPagamentoPDV* list() { return F_FormaPagamentoPDV; }
    TF_FormaPagamentoPDVDetalhe* ed() { return F_FormaPagamentoPDVDetalhe; }
    // Focuses the widget and presses End before typing, so the characters go after the current
    // cursor position instead of over a selection. A field left empty simply takes the typed text.
    void type(QWidget* w, const QString& text) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_End);
        QTest::keyClicks(w, text);
    }
    // Leaves an edit by Enter; the exit check runs (a refusal's box is answered by the test's
    // DialogSequence) and the keyboard settles where the editor puts it.
    void leave(QWidget* w) {
        // Enter runs the edit's exit check. The short wait lets queued events run. The wait that
        // follows polls for up to 2000 ms until some widget has focus and no message box is the
        // active modal. Its result is ignored, so a timeout does not fail the test here.
        QTest::keyClick(w, Qt::Key_Return);
        QTest::qWait(20);
        QTest::qWaitFor(
            [] {
                const QWidget* modal = QApplication::activeModalWidget();
                return QApplication::focusWidget() && !(modal && modal->inherits("QMessageBox"));
            },
            2000);
    }
    WindowManager windowManager;  // the editor has the keyboard again after each box
};

TEST_F(DetalheTest, ScreenRulesForSystemNewAndExistingRecords) {
    bool descLocked = false, typesEnabled = true;
    // Runs once the editor opens modally. It records the read-only and enabled states, then closes
    // with Sair. B_Altera only returns after the editor closes, so the checks below see the
    // recorded values.
    onNextModal([&](QWidget*) {
        descLocked = ed()->dbedtDescricao->isReadOnly();
        typesEnabled = ed()->dbrgTipoPgto->isEnabled();
        ed()->B_Sair->click();
    });
    list()->MainTable->setRecNo(2);  // code 3: system record
    list()->B_Altera->click();
    EXPECT_TRUE(descLocked);
    EXPECT_FALSE(typesEnabled);

    QStringList choosable;
    bool liquidaShown = true;
    // The first step drives the new record. The second answers the save question that Sair raises
    // with No, so nothing is written.
    DialogSequence novo({[&](QWidget*) {
                             EXPECT_TRUE(ed()->dbrgTipoPgto->isEnabled());
                             for (int i = 0; i < ed()->dbrgTipoPgto->itemCount(); ++i)
                                 if (ed()->dbrgTipoPgto->button(i)->isEnabled())
                                     choosable << ed()->dbrgTipoPgto->button(i)->text();
                             ed()->dbrgTipoPgto->button(8)->click();  // Cartão
                             liquidaShown = ed()->Pn_LiquidaTitulo->isVisibleTo(ed());
                             ed()->dbrgTipoPgto->button(4)->setEnabled(true);
                             ed()->dbrgTipoPgto->button(4)->click();  // Duplicata (only reachable here by the test)
                             EXPECT_TRUE(ed()->dbedtTipoBaixa->isReadOnly());
                             EXPECT_FALSE(ed()->btnHistoricoBanc->isEnabled());
                             ed()->dbrgTipoPgto->button(5)->click();  // PIX
                             EXPECT_FALSE(ed()->dbedtTipoBaixa->isReadOnly());
                             EXPECT_TRUE(ed()->Pn_LiquidaTitulo->isVisibleTo(ed()));
                             ed()->B_Sair->click();
                         },
                         DialogSequence::click("No")});
    list()->B_Novo->click();
    // The buttons are collected in index order. Only enabled ones count, so Duplicata at index 4
    // is absent.
    EXPECT_EQ(choosable, QStringList({"Outros", "Voucher", "PIX", "Ticket", "Boleto", "Cartão", "A Prazo"}));
    EXPECT_FALSE(liquidaShown);
    // Answering No left the list at its nine records.
    EXPECT_EQ(list()->MainTable->recordCount(), 9);

    onNextModal([&](QWidget*) {
        EXPECT_FALSE(ed()->dbedtDescricao->isReadOnly());
        EXPECT_FALSE(ed()->dbrgTipoPgto->isEnabled());  // the type of an existing method is fixed
        ed()->B_Sair->click();
    });
    list()->MainTable->setRecNo(7);  // code 8
    list()->B_Altera->click();
}

TEST_F(DetalheTest, CodesAreCheckedOnLeavingTheirEdits) {
    const Step ok = DialogSequence::click("OK");
    // One editor step, then four answers: OK for each of the three refusals and No for the save
    // question. texts[0] belongs to the editor step, so the refusals sit at 1 to 3 and the
    // question at 4.
    DialogSequence dialogs({[&](QWidget*) {
                                // "77" matches no species. The field is left empty and the label
                                // falls back to its placeholder. The check then waits for focus to
                                // come back to the same edit.
                                type(ed()->dbedtEspecieCobranca, "77");
                                leave(ed()->dbedtEspecieCobranca);
                                EXPECT_EQ(list()->MainTable->fieldByName("ID_ESPECIE_COBRANCA").asString(),
                                          QString(""));
                                EXPECT_EQ(ed()->dbtxtEspecieCobranca->text(), QString("<Descrição Espécie Cobrança>"));
                                EXPECT_TRUE(QTest::qWaitFor(
                                    [&] { return QApplication::focusWidget() == ed()->dbedtEspecieCobranca; }, 2000));
                                // The edit holds focus again after the refusal, so the next digit
                                // is typed wherever focus is.
                                type(QApplication::focusWidget(), "7");
                                leave(ed()->dbedtEspecieCobranca);
                                EXPECT_EQ(ed()->dbtxtEspecieCobranca->text(), QString("PIX"));

                                type(ed()->dbedtTipoBaixa, "1");  // a bank kind: refused for Cheque
                                leave(ed()->dbedtTipoBaixa);
                                type(ed()->dbedtHistoricoBanc, "206");  // generates undefined credit
                                leave(ed()->dbedtHistoricoBanc);
                                type(ed()->dbedtHistoricoBanc, "203");
                                leave(ed()->dbedtHistoricoBanc);
                                EXPECT_EQ(ed()->lblHistoricoBanc->text(), QString("RECEBIMENTO PIX"));
                                ed()->B_Sair->click();
                            },
                            ok, ok, ok, DialogSequence::click("No")});
    list()->MainTable->setRecNo(1);  // code 2: Cheque
    list()->B_Altera->click();
    EXPECT_EQ(dialogs.texts.mid(1, 3),
              QStringList({"Espécie de Cobrança não localizada!\rVerifique se o código foi digitado corretamente.",
                           "Tipo Baixa Inválido!\rO Tipo de Baixa informado deve ser do Tipo Cheque.",
                           "Histórico Bancário inválido!\rO Histórico informado deve ser da Espécie do Tipo Crédito e "
                           "que não esteja configurado para gerar Crédito Indefinido."}));
    EXPECT_EQ(dialogs.texts.value(4), QString("Dados alterados. Deseja gravar o registro?"));
}

TEST_F(DetalheTest, APixMethodIsCreatedWithTheKeyboard) {
    // Builds a whole new record by keyboard and Grava. No answer step follows because a successful
    // save closes the editor without a question.
    DialogSequence dialogs({[&](QWidget*) {
        type(ed()->dbedtDescricao, "PIX");
        ed()->dbrgTipoPgto->button(5)->click();
        type(ed()->dbedtEspecieCobranca, "7");
        leave(ed()->dbedtEspecieCobranca);
        type(ed()->dbedtTipoBaixa, "9");
        leave(ed()->dbedtTipoBaixa);
        type(ed()->dbedtHistoricoBanc, "203");
        leave(ed()->dbedtHistoricoBanc);
        auto* sefaz = ed()->edtCODIGO_PAGAMENTO_SEFAZ;
        EXPECT_FALSE(ed()->dbeDescricaoMeioPagamento->isReadOnly());  // 99 opens the free description
        // setCurrentIndex alone does not emit activated in Qt. The signal is emitted by hand so
        // the editor's handler locks the free description again.
        sefaz->setCurrentIndex(sefaz->findText("17", Qt::MatchStartsWith));
        emit sefaz->activated(sefaz->currentIndex());
        EXPECT_TRUE(ed()->dbeDescricaoMeioPagamento->isReadOnly());
        ed()->B_Grava->click();
    }});
    list()->B_Novo->click();
    // Reads the stored row back. Code 10 comes after the nine seeded records. TIPO_PAGAMENTO is 9
    // for the PIX button, the same value the arrow-key test reads. ATIVO is 1.
    orvex::db::Query q;
    q.setDatabaseName("Data_Base");
    q.setSql(
        {"SELECT CODIGO_FORMA_PAGAMENTO, DESCRICAO, TIPO_PAGAMENTO, ID_ESPECIE_COBRANCA, CODIGO_TIPO_BAIXA, "
         "CODIGO_HISTORICO_BANCARIO, CODIGO_FORMA_PGTO_SEFAZ, ATIVO FROM ORVEX_PDV.FORMA_PAGAMENTO "
         "WHERE CODIGO_FORMA_PAGAMENTO = 10"});
    q.open();
    EXPECT_EQ(renderRows(q), QString("10|PIX|9|7|9|203|17|1"));
}

// Looking at a stored record is not changing it: tabbing through every field (the exit checks
// write the labels' descriptions) and leaving asks nothing; changing a written column asks.
TEST_F(DetalheTest, LeavingARecordTheUserOnlyLookedAtAsksNothing) {
    const int count = list()->MainTable->recordCount();
    ASSERT_EQ(count, 9);  // with and without species, settlement type and bank history
    for (int r = 0; r < count; ++r) {
        QStringList asked;
        // Records the box's text, then tries No and OK. This dismisses either a save question or a
        // refusal without writing.
        auto answer = [&](QWidget* box) {
            asked << modalText(box);
            clickButton(box, "No");
            clickButton(box, "OK");
        };
        onNextModal([&](QWidget*) {
            ed()->dbedtDescricao->setFocus();
            // Fourteen keystrokes alternate Return (even i) and Tab (odd i). This walks through
            // the fields so that each exit check runs.
            for (int i = 0; i < 14; ++i) {
                // Each watch lasts 300 ms and is ended by setting the flag. That way a later modal
                // is not taken by a watch meant for this keystroke.
                std::shared_ptr<bool> watch = onNextModal(answer, ed(), 300);
                // If nothing holds focus, the key goes to the editor itself.
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : ed(),
                                i % 2 ? Qt::Key_Tab : Qt::Key_Return);
                QTest::qWait(5);
                *watch = true;
            }
            // Sair gets a longer watch of 1000 ms. A save question raised on leaving would land in
            // asked and fail the check below.
            std::shared_ptr<bool> watch = onNextModal(answer, ed(), 1000);
            ed()->B_Sair->click();
            QTest::qWait(20);
            *watch = true;
        });
        list()->MainTable->setRecNo(r);
        const QString codigo = list()->MainTable->fieldByName("CODIGO_FORMA_PAGAMENTO").asString();
        list()->B_Altera->click();
        EXPECT_TRUE(asked.isEmpty()) << "record " << codigo.toStdString() << ": " << asked.join('|').toStdString();
        EXPECT_FALSE(ed()->isVisible());
    }
    // A written column changed: leaving asks as before.
    DialogSequence alterado({[&](QWidget*) {
                                 type(ed()->dbedtDescricao, "X");
                                 ed()->B_Sair->click();
                             },
                             DialogSequence::click("No")});
    list()->MainTable->setRecNo(8);
    list()->B_Altera->click();
    EXPECT_EQ(alterado.texts.value(1), QString("Dados alterados. Deseja gravar o registro?"));
}

// A number the field refused does not trap the editor: leaving (Esc, Sair, the title bar's X)
// asks whether to save; Cancel stays, Yes tells the refusal again and stays, No throws the typing
// away and closes, and nothing is written.
TEST_F(DetalheTest, ARefusedNumberStillLetsTheClerkLeave) {
    list()->MainTable->setRecNo(6);  // code 7, a record of the user's own
    const QString sql = "SELECT ID_ESPECIE_COBRANCA, DESCRICAO FROM ORVEX_PDV.FORMA_PAGAMENTO "
                        "WHERE CODIGO_FORMA_PAGAMENTO = 7";
    // Snapshots both the stored row and the field value before any typing, so the last checks can
    // prove that nothing changed.
    const QString antes = hostRows(sql);
    const QString especie = list()->MainTable->fieldByName("ID_ESPECIE_COBRANCA").asString();
    bool abertoAposCancel = false, abertoAposSim = false;
    QWidget *focoAposRecusa = nullptr, *focoAposSim = nullptr;
    const Step ok = DialogSequence::click("OK");
    // Answers in order: OK to the refusal, Cancel to Esc, Yes to Sair (which brings back the
    // refusal and its OK), and No to the close.
    DialogSequence dialogs({[&](QWidget*) {
                                auto* e = ed()->dbedtEspecieCobranca;
                                e->setFocus();
                                e->selectAll();
                                // After selectAll, "-" replaces the whole content, giving a value
                                // that is not an integer.
                                QTest::keyClicks(e, "-");
                                QTest::keyClick(e, Qt::Key_Tab);  // refused: the message, then the edit again
                                QTest::qWaitFor([&] { return QApplication::focusWidget() == e; }, 2000);
                                focoAposRecusa = QApplication::focusWidget();
                                QTest::keyClick(e, Qt::Key_Escape);  // asks; Cancel
                                abertoAposCancel = ed()->isVisible();
                                ed()->B_Sair->click();  // asks; Yes: the refusal again, and it stays
                                QTest::qWait(20);
                                abertoAposSim = ed()->isVisible();
                                focoAposSim = QApplication::focusWidget();
                                ed()->close();  // the title bar's X; No
                            },
                            ok, DialogSequence::click("Cancel"), DialogSequence::click("Yes"), ok,
                            DialogSequence::click("No")});
    list()->B_Altera->click();
    EXPECT_TRUE(dialogs.done());
    const QString recusa = "'-' não é um número inteiro válido.", pergunta = "Dados alterados. Deseja gravar o registro?";
    // Two refusal messages and three save questions, one for each way of leaving.
    EXPECT_EQ(dialogs.texts.mid(1), QStringList({recusa, pergunta, pergunta, recusa, pergunta}));
    EXPECT_EQ(focoAposRecusa, ed()->dbedtEspecieCobranca);
    EXPECT_TRUE(abertoAposCancel);
    EXPECT_TRUE(abertoAposSim);
    EXPECT_EQ(focoAposSim, ed()->dbedtEspecieCobranca);
    EXPECT_FALSE(ed()->isVisible());
    EXPECT_EQ(ed()->dbedtEspecieCobranca->text(), especie);  // the typing thrown away
    // Leaving with No cancels the edit, so the table is back in Browse.
    EXPECT_EQ(list()->MainTable->state(), orvex::db::DataSetState::Browse);
    EXPECT_EQ(hostRows(sql), antes);
}

// A new method's type with the keyboard: Tab into the radio group chooses nothing, an arrow key
// chooses the item it reaches (as it does once a type is chosen): Voucher, then PIX.
TEST_F(DetalheTest, ArrowKeysChooseAPaymentTypeWhenNoneIsChosenYet) {
    int aposTab = -2;
    QList<int> escolhidos;
    QList<QWidget*> focos;
    QStringList tipos;
    DialogSequence novo({[&](QWidget*) {
                             QWidget* grupo = ed()->dbrgTipoPgto;
                             type(ed()->dbedtDescricao, "PIX");
                             // At most four Tabs, stopping as soon as focus lands on a button
                             // inside the group.
                             for (int i = 0; i < 4 && QApplication::focusWidget()->parentWidget() != grupo; ++i)
                                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                             ASSERT_EQ(QApplication::focusWidget(), ed()->dbrgTipoPgto->button(1));  // Outros
                             aposTab = ed()->dbrgTipoPgto->itemIndex();
                             // Two Right presses. They go from Outros at index 1 to Voucher at 3,
                             // then to PIX at 5, passing over the disabled buttons at 2 and 4.
                             // Each press writes TIPO_PAGAMENTO at once, as the strings "7" and
                             // "9" show.
                             for (int vez = 0; vez < 2; ++vez) {
                                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
                                 escolhidos << ed()->dbrgTipoPgto->itemIndex();
                                 focos << QApplication::focusWidget();
                                 tipos << list()->MainTable->fieldByName("TIPO_PAGAMENTO").asString();
                             }
                             ed()->B_Sair->click();
                         },
                         DialogSequence::click("No")});
    list()->B_Novo->click();
    EXPECT_TRUE(novo.done());
    EXPECT_EQ(aposTab, -1);
    EXPECT_EQ(escolhidos, QList<int>({3, 5}));  // Voucher, PIX
    EXPECT_EQ(focos, QList<QWidget*>({ed()->dbrgTipoPgto->button(3), ed()->dbrgTipoPgto->button(5)}));
    EXPECT_EQ(tipos, QStringList({"7", "9"}));
}

}  // namespace
