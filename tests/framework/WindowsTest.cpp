// The error dialog, the base forms and the language switch, on real windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "framework/C_Form5.h"
#include "framework/U_Erro.h"
#include "include/forma_pagamento_pdv.h"
#include "module/ModuleLifecycle.h"
#include "module/U_Datamodule_Library.h"
#include "payment/U_FormaPagamentoPDV.h"
#include "payment/U_FormaPagamentoPDVDetalhe.h"
#include "platform/ui/Application.h"
#include "tests/support/ModalHelper.h"
#include "tests/support/ModuleFixture.h"
#include "tests/support/TestDatabase.h"

namespace {

class WindowsTest : public ModuleFixture {
public:
};

TEST_F(WindowsTest, ErrorDialogShowsTheHostsTextAndCopiesTheReport) {
    // The two engines spell a CR LF pair differently, PostgreSQL with chr() and SQLite with
    // char(), and the stored text must hold a real line break so that the dialog shows two lines.
    const QString crlf = onServer() ? "chr(13) || chr(10)" : "char(13) || char(10)";  // each engine's own
    hostExec("INSERT INTO ORVEX.MENSAGEM_ERRO VALUES ('ORA-20001', 'Primeira linha' || " + crlf +
             " || 'Segunda linha', 1)");
    // Starts true, so the check after guard passes only if the callback ran and found the dialog
    // still open after Esc.
    bool escClosed = true;
    onNextModal([&](QWidget* w) {
        EXPECT_EQ(w, F_Erro);
        // The CR LF stored in the row reads back from the memo as a single \n.
        EXPECT_EQ(F_Erro->Memo1->toPlainText(), QString("Primeira linha\nSegunda linha"));
        // Esc must leave the error dialog open; the result is recorded and checked after the
        // dialog is gone, not inside the callback.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        escClosed = !F_Erro->isVisible();
        // Copies the report that the clipboard check below compares: the shown text, then the raw
        // text, each under its own header.
        F_Erro->Copiarinformaestcnicas1->trigger();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // Enter closes
    });
    // The Error thrown inside guard is what opens F_Erro here; its raw text contains 'ORA-20001',
    // the fragment that the inserted row matches.
    orvex::ui::Application::instance().guard([] { throw orvex::Error("ORA-20001: limite excedido"); });
    EXPECT_FALSE(escClosed);
    EXPECT_FALSE(F_Erro->isVisible());
    // The report joins lines with CR LF and puts two empty lines between the user's text and the
    // technical message.
    EXPECT_EQ(QApplication::clipboard()->text(),
              QString("****** Mensagem Exibida ******\r\nPrimeira linha\r\nSegunda linha\r\n\r\n\r\n"
                      "****** Mensagem Técnica ******\r\nORA-20001: limite excedido\r\n"));

    // The message query failing: the raw message rather than an empty window.
    DataModule_Library->Database1->close();
    // Filled in the callback, because the dialog is closed before guard returns.
    QString shown;
    onNextModal([&](QWidget*) {
        shown = F_Erro->Memo1->toPlainText();
        F_Erro->SpeedButton1->click();
    });
    // With Database1 closed, the message lookup cannot run, and the expected memo text is the raw
    // message itself.
    orvex::ui::Application::instance().guard([] { throw orvex::Error("conexão perdida"); });
    EXPECT_EQ(shown, QString("conexão perdida"));
}

// A bare TF_Single_Form5 with two edits: Enter walks the focus forward and wraps around, and Esc
// closes the form.
TEST_F(WindowsTest, SingleFormClosesWithEscAndMovesFocusWithEnter) {
    TF_Single_Form5 form;
    auto* a = new QLineEdit(form.ClientArea);
    auto* b = new QLineEdit(form.ClientArea);
    a->setGeometry(10, 10, 100, 20);
    b->setGeometry(10, 40, 100, 20);
    // The placeholder title that a form keeps until something sets its own.
    EXPECT_EQ(form.windowTitle(), QString("<Inserir um Título>"));
    onNextModal([&](QWidget*) {
        a->setFocus();
        QTest::keyClick(a, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), b);
        QTest::keyClick(b, Qt::Key_Return);  // from the last control back to the first
        EXPECT_EQ(QApplication::focusWidget(), a);
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    // Returns only after the callback's Esc has closed the form, so the form must be hidden by the
    // next check.
    form.ShowModal();
    EXPECT_FALSE(form.isVisible());
}

// One setActiveLanguage call must retranslate the list and its detail editor, both already open,
// without reopening them.
TEST_F(WindowsTest, LanguageSwitchRewritesTheListAndItsEditorAtOnce) {
    module::openRegister(0, false);
    TF_FormaPagamentoPDV* list = F_FormaPagamentoPDV;
    // Both pointers are set once openRegister returns, because the checks below read the editor's
    // buttons without opening it.
    ASSERT_TRUE(list && F_FormaPagamentoPDVDetalhe);
    EXPECT_EQ(list->B_Novo->text(), QString("&Novo"));
    DataModule_Library->siLangDispatcher_Main->setActiveLanguage(3);
    EXPECT_EQ(list->B_Novo->text(), QString("&New"));
    EXPECT_EQ(list->Exclui1->text(), QString("&Delete"));
    EXPECT_EQ(list->B_Localiza->text(), QString("&Find"));
    EXPECT_EQ(F_FormaPagamentoPDVDetalhe->B_Sair->text(), QString("E&xit"));
    // B_Grava has no English text, so after the switch it keeps its Portuguese caption rather than
    // going blank.
    EXPECT_EQ(F_FormaPagamentoPDVDetalhe->B_Grava->text(), QString("&Grava"));  // empty cell: Portuguese
    EXPECT_EQ(list->siLang_F_EntryGrid5->getString("IDS_0"), QString("Report"));
    // A window created later starts in the current language.
    module::openRegister(0, false);
    // list still points at the window that existed before this call; the checks after the next
    // switch go through it.
    EXPECT_EQ(F_FormaPagamentoPDV->B_Altera->text(), QString("&Edit"));
    // The expected answers below are Spanish, on the first window and on the editor's string
    // resource alike.
    DataModule_Library->siLangDispatcher_Main->setActiveLanguage(2);
    EXPECT_EQ(list->B_Altera->text(), QString("&Edita"));
    EXPECT_EQ(F_FormaPagamentoPDVDetalhe->siLang_F_DetailGrid5->getString("IDS_1"),
              QString("Desea gravar el registro?"));
}

}  // namespace
