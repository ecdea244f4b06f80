// The list shell's buttons, shortcuts and title-click sort on the payment list.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include "framework/OrdenacaoSql.h"
#include "include/forma_pagamento_pdv.h"
#include "module/ModuleLifecycle.h"
#include "payment/U_FormaPagamentoPDV.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"
#include "tests/support/ModalHelper.h"
#include "tests/support/ModuleFixture.h"
#include "tests/support/TestDatabase.h"

namespace {

// OrdenaPorCampo gives plain SQL both markers and an ORDER BY line, 1 + 3 = 4 lines.
TEST(OrdenacaoSqlTest, TitleClickRewritesOnlyTheSortSection) {
    const QStringList plain{"SELECT * FROM T"};
    const QStringList once = OrdenaPorCampo(plain, "DESCRICAO", true);
    EXPECT_EQ(once, QStringList({"SELECT * FROM T", "/* Clausula WHERE */", "/* Clausula ORDER BY */",
                                 "ORDER BY \"DESCRICAO\""}));
    // Sorting by the same field again leaves the text unchanged.
    EXPECT_EQ(OrdenaPorCampo(once, "DESCRICAO", true), once);  // twice is the same as once
    // Another field only replaces the ORDER BY line, so the size stays 4.
    EXPECT_EQ(OrdenaPorCampo(once, "CODIGO", true).last(), QString("ORDER BY \"CODIGO\""));
    EXPECT_EQ(OrdenaPorCampo(once, "CODIGO", true).size(), 4);
    // Each double quote in the field name is doubled inside the quoted identifier.
    EXPECT_EQ(OrdenaPorCampo(plain, "Nome \"X\"", true).last(), QString("ORDER BY \"Nome \"\"X\"\"\""));
    // A filter already there stays; the editor's rule adds the WHERE marker whenever no sort was found.
    const QStringList filtered{"SELECT * FROM T", "/* Clausula WHERE */", "WHERE ", "  \"A\" = 1"};
    // The four filtered lines plus the ORDER BY marker and its line make 6. With false, one more
    // line is added, making 7.
    EXPECT_EQ(OrdenaPorCampo(filtered, "A", true).size(), 6);
    EXPECT_EQ(OrdenaPorCampo(filtered, "A", false).size(), 7);
}

using ListShellTest = ModuleFixture;

// In the table, 1 in NO_INSERT turns off only Novo, while NULL and 2 leave it on. NO_UPDATE = 1
// leaves Altera on. The fifth case repeats the second case's session but expects Altera and Exclui
// off, so the rows deleted in the fourth case stay deleted for it.
TEST_F(ListShellTest, ButtonsFollowPermissionsAndRows) {
    struct {
        const char* session;
        const char* where;
        bool novo, altera, exclui;
    } cases[] = {
        {"NO_INSERT = 0, NO_UPDATE = 0, NO_DELETE = 0", "", true, true, true},
        {"NO_INSERT = 1", "", false, true, true},
        {"NO_INSERT = NULL, NO_DELETE = 1, NO_UPDATE = 1", "", true, true, false},
        {"NO_INSERT = 2, NO_DELETE = 0", "DELETE FROM ORVEX_PDV.FORMA_PAGAMENTO", true, false, false},
        {"NO_INSERT = 1", "", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.session);
        session(c.session);
        // Only the fourth case empties the table.
        if (*c.where) hostExec(c.where);
        // A new list is built each time, so its buttons reflect the session and rows at that
        // moment.
        TF_FormaPagamentoPDV list;
        list.Show();
        EXPECT_EQ(list.B_Novo->isEnabled(), c.novo);
        EXPECT_EQ(list.Novo1->isEnabled(), c.novo);
        EXPECT_EQ(list.B_Altera->isEnabled(), c.altera);
        EXPECT_EQ(list.Altera1->isEnabled(), c.altera);
        EXPECT_EQ(list.B_Exclui->isEnabled(), c.exclui);
        EXPECT_EQ(list.Exclui1->isEnabled(), c.exclui);
        EXPECT_TRUE(list.B_Filtro->isEnabled());
        EXPECT_FALSE(list.B_Localiza->isVisibleTo(&list));
        EXPECT_FALSE(list.B_Print->isVisibleTo(&list));
    }
}

TEST_F(ListShellTest, HiddenButtonsAreLeftAloneAndDisabledShortcutsDoNothing) {
    TF_FormaPagamentoPDV list;
    // Disabled before Show: a button the list hides keeps whatever state it had.
    list.B_Print->setEnabled(false);
    list.Show();
    EXPECT_FALSE(list.B_Print->isEnabled());  // hidden: not enabled by the shell
    // Reopening the emptied table leaves no current row, which turns off the delete action.
    list.MainTable->close();
    hostExec("DELETE FROM ORVEX_PDV.FORMA_PAGAMENTO");
    list.MainTable->open();
    EXPECT_FALSE(list.Exclui1->isEnabled());
    int deletes = 0;
    // Counts every delete the query would start.
    list.MainTable->beforeDelete = [&](orvex::db::Query&) { ++deletes; };
    // The Ctrl+Delete shortcut of a disabled action starts no delete.
    QTest::keyClick(&list, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(deletes, 0);
    // Esc of the list is not bound; Alt+F4 is Sair.
    EXPECT_TRUE(list.isVisible());
    // Sair1 hides the list.
    list.Sair1->trigger();
    EXPECT_FALSE(list.isVisible());
}

TEST_F(ListShellTest, TitleClickSortsAndTheGridFollowsTheQuery) {
    TF_FormaPagamentoPDV list;
    list.Show();
    // Column 1 is DESCRICAO, as the ORDER BY checked below shows.
    list.cxGrdFormaPgto->OnTitleClick(1);
    list.MainTable->first();
    EXPECT_EQ(list.MainTable->fieldByName("DESCRICAO").asString(), QString("BOLETO BANCÁRIO"));
    EXPECT_EQ(list.MainTable->sql().last(), QString("ORDER BY \"DESCRICAO\""));
    // Whatever busy cursor the sort sets has been removed by the time it returns.
    EXPECT_FALSE(QApplication::overrideCursor());
    // The grid's current row is the query's record.
    list.MainTable->setRecNo(3);
    EXPECT_EQ(list.cxGrdFormaPgto->currentIndex().row(), 3);
    // Moving the grid's current index moves the query's record.
    list.cxGrdFormaPgto->setCurrentIndex(list.cxGrdFormaPgtoDBTV1->index(5, 0));
    EXPECT_EQ(list.MainTable->recNo(), 5);
}

}  // namespace
