// What a clerk meets on every window: number edits that refuse what a number cannot hold, the
// toolbar's pictures and greyed captions, menu commands that follow their buttons, grids that
// show their contents and keep the current record, the status line under a grid, and lookups
// whose word and case option agree with the rows shown.
#include <gtest/gtest.h>

#include <QFile>
#include <QHeaderView>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>

#include "framework/C_DetailGrid5.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "payment/U_FormaPagamentoPDV.h"
#include "platform/lang/LangDispatcher.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridStatus.h"
#include "platform/ui/ToolBand.h"
#include "tests/support/ModalHelper.h"
#include "tests/support/ModuleFixture.h"

namespace {

class ClerkScreensTest : public ModuleFixture {
public:
    TF_FormaPagamentoPDV* list = nullptr;
    void SetUp() override {
        ModuleFixture::SetUp();
        list = new TF_FormaPagamentoPDV;
        list->Show();
    }
    void TearDown() override {
        delete list;
        orvex::lang::LangDispatcher::current()->setActiveLanguage(1);
        QLocale::setDefault(QLocale::c());
        ModuleFixture::TearDown();
    }
    static orvex::ui::GridStatus* status(QWidget* w) { return w->findChild<orvex::ui::GridStatus*>(); }
    static bool hasColour(const QImage& img, QColor c) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y) == c) return true;
        return false;
    }
    static bool hasDarkPixel(const QImage& img, const QRect& area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(img.pixel(x, y)) < 200) return true;
        return false;
    }
};

// An editor of the payment list with an integer edit on TIPO_PAGAMENTO.
class NumberEditor : public TF_DetailGrid5 {
public:
    explicit NumberEditor(orvex::db::DataSource* ds) {
        Tipo = new orvex::ui::DBEdit(ClientArea);
        Tipo->setObjectName("dbedtTipo");
        Tipo->link.setDataSource(ds);
        Tipo->link.setDataField("TIPO_PAGAMENTO");
        Tipo->setGeometry(10, 10, 100, 22);
        Outro = new orvex::ui::DBEdit(ClientArea);
        Outro->setObjectName("dbedtDescricao");
        Outro->link.setDataSource(ds);
        Outro->link.setDataField("DESCRICAO");
        Outro->setGeometry(10, 40, 200, 22);
        ControleInicial = Tipo;
    }
    orvex::ui::DBEdit *Tipo, *Outro;
};

TEST_F(ClerkScreensTest, NumberEditsRefuseWhatTheirFieldCannotHold) {
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // Typed characters: an integer takes digits and a leading minus; a decimal also one decimal
    // point ('.' or ',', shown as the session's comma) and at most the column's two decimals.
    orvex::db::Query cupons;
    cupons.setDatabaseName("Data_Base");
    cupons.setSql({"SELECT VALOR_TOTAL, ID_CUPOM FROM ORVEX_PDV.CUPOM"});
    cupons.cachedUpdates = true;  // typing puts it into edit state; nothing is written
    cupons.open();
    orvex::db::DataSource fonte;
    fonte.setDataSet(&cupons);
    const struct {
        const char* field;
        const char* typed;
        const char* shown;
    } cases[] = {
        {"ID_CUPOM", "a1,5-2x", "152"},
        {"ID_CUPOM", "-12", "-12"},
        {"ID_CUPOM", "1-2", "12"},
        {"VALOR_TOTAL", "12,5,0", "12,50"},
        {"VALOR_TOTAL", "1.234,5", "1,23"},
        {"VALOR_TOTAL", "abc3e2", "32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        orvex::ui::DBEdit edit;
        edit.link.setDataSource(&fonte);
        edit.link.setDataField(c.field);
        edit.clear();
        QTest::keyClicks(&edit, c.typed);
        EXPECT_EQ(edit.text(), QString(c.shown));
    }
    cupons.cancel();

    // A text that still fails (set, as a paste of "-" would leave it): a message in the session's
    // language, the text and the focus stay, and saving does nothing.
    const struct {
        int language;
        const char* message;
    } languages[] = {{1, "'-' não é um número inteiro válido."},
                     {2, "'-' no es un número entero válido."},
                     {3, "'-' is not a valid whole number."}};
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language);
        orvex::lang::LangDispatcher::current()->setActiveLanguage(l.language);
        list->MainTable->setRecNo(6);  // a record of the user's own (code 7)
        const QString original = QString::number(list->MainTable->fieldByName("TIPO_PAGAMENTO").asInteger());
        NumberEditor editor(list->DS_MainTable);
        QString message, kept, title;
        std::shared_ptr<bool> prompt;
        bool focusBack = false, stillOpen = false;
        onNextModal([&](QWidget*) {
            editor.Tipo->setFocus();
            editor.Tipo->setText("-");
            emit editor.Tipo->textEdited("-");
            onNextModal(
                [&](QWidget* box) {
                    message = modalText(box);
                    clickButton(box, "OK");
                },
                &editor, 3000);
            editor.Outro->setFocus();  // leaving the edit
            QTest::qWait(50);
            kept = editor.Tipo->text();
            focusBack = QApplication::focusWidget() == editor.Tipo;
            onNextModal(
                [&](QWidget* box) {
                    title = modalText(box);
                    clickButton(box, "OK");
                },
                &editor, 3000);
            editor.B_Grava->click();  // refused again, nothing saved, the window stays
            QTest::qWait(50);
            stillOpen = editor.isVisible();
            prompt = onNextModal([](QWidget* box) { clickButton(box, "No"); }, &editor, 3000);
            editor.Tipo->setText(original);
            emit editor.Tipo->textEdited(original);
            editor.B_Sair->click();
        });
        editor.AlteraRegistro(list->MainTable);
        if (prompt) *prompt = true;
        EXPECT_EQ(message, QString::fromUtf8(l.message));
        EXPECT_EQ(title, QString::fromUtf8(l.message));
        EXPECT_EQ(kept, QString("-"));
        EXPECT_TRUE(focusBack);
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(list->MainTable->state(), orvex::db::DataSetState::Browse);
    }
}

TEST_F(ClerkScreensTest, ToolbarButtonsHavePicturesAndGreyCaptionsWhenDisabled) {
    EXPECT_TRUE(QFile::exists(":/orvex/icons/LICENSE"));
    QList<QImage> pictures;
    for (auto* b : {list->B_Novo, list->B_Altera, list->B_Exclui, list->B_Filtro, list->B_Sair}) {
        SCOPED_TRACE(b->objectName().toStdString());
        const QImage normal = b->icon().pixmap(16, 16, QIcon::Normal).toImage();
        const QImage disabled = b->icon().pixmap(16, 16, QIcon::Disabled).toImage();
        ASSERT_FALSE(normal.isNull());
        EXPECT_NE(normal, disabled);
        EXPECT_FALSE(pictures.contains(normal));  // each command its own picture
        pictures << normal;
        // The disabled glyph is grey: no pixel has colour.
        bool coloured = false;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const QColor c = disabled.pixelColor(x, y);
                if (c.alpha() > 0 && (c.red() != c.green() || c.green() != c.blue())) coloured = true;
            }
        EXPECT_FALSE(coloured);
    }
    // The caption is navy while enabled and grey when disabled, in every language.
    for (int language : {1, 2, 3}) {
        orvex::lang::LangDispatcher::current()->setActiveLanguage(language);
        list->B_Filtro->setEnabled(true);
        EXPECT_TRUE(hasColour(list->B_Filtro->grab().toImage(), QColor(0, 0, 128))) << language;
        list->B_Filtro->setEnabled(false);
        EXPECT_FALSE(hasColour(list->B_Filtro->grab().toImage(), QColor(0, 0, 128))) << language;
    }
}

TEST_F(ClerkScreensTest, AMenuCommandFollowsItsButton) {
    // The register hides Imprime: its menu item is hidden and Ctrl+P does nothing, even with a
    // print source that would otherwise open the listing.
    list->DBGridListagem = list->cxGrdFormaPgto;
    EXPECT_FALSE(list->Imprime1->isVisible());
    EXPECT_FALSE(list->Imprime1->isEnabled());
    bool opened = false;
    auto watch = onNextModal(
        [&](QWidget* w) {
            opened = true;
            static_cast<QDialog*>(w)->reject();
        },
        nullptr, 500);
    QTest::keyClick(list, Qt::Key_P, Qt::ControlModifier);
    QTest::qWait(600);
    *watch = true;
    EXPECT_FALSE(opened);
    // Shown again, the item is back with the button's state; disabling the button disables it.
    list->B_Print->setVisible(true);
    list->HabilitaBotoes();
    EXPECT_TRUE(list->Imprime1->isVisible());
    EXPECT_TRUE(list->Imprime1->isEnabled());
    list->B_Altera->setEnabled(false);
    EXPECT_FALSE(list->Altera1->isEnabled());
    list->B_Altera->setEnabled(true);
    EXPECT_TRUE(list->Altera1->isEnabled());
}

TEST_F(ClerkScreensTest, ListGridKeepsTheCurrentRecordShowsTheSortAndStretches) {
    orvex::ui::DBGrid* grid = list->cxGrdFormaPgto;
    // At opening the first record is current and highlighted.
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(0, {}));
    EXPECT_FALSE(grid->horizontalHeader()->isSortIndicatorShown());
    // A title click sorts, shows the arrow, and the record that was current stays current.
    list->MainTable->setRecNo(4);
    const QString current = list->MainTable->fieldByName("DESCRICAO").asString();
    grid->OnTitleClick(1);
    EXPECT_EQ(list->MainTable->fieldByName("DESCRICAO").asString(), current);
    EXPECT_EQ(grid->currentIndex().row(), list->MainTable->recNo());
    EXPECT_TRUE(grid->horizontalHeader()->isSortIndicatorShown());
    EXPECT_EQ(grid->horizontalHeader()->sortIndicatorSection(), 1);
    // The last column takes the room a wider window gives.
    const int before = grid->columnWidth(1);
    list->resize(list->width() + 300, list->height());
    QApplication::processEvents();
    EXPECT_GE(grid->columnWidth(1), before + 250);
    EXPECT_EQ(grid->columnWidth(0), 90);
}

TEST_F(ClerkScreensTest, StatusLineCountsWithoutReadingToTheEndAndShowsTheFilter) {
    orvex::ui::GridStatus* linha = status(list);
    ASSERT_NE(linha, nullptr);
    QTest::qWait(20);  // the grid reads its first screen once shown
    EXPECT_EQ(linha->text(), QString("9 registros"));
    // A long list: "or more" while rows are still to be read, and the status never reads them.
    hostExec(
        "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 3099) "
        "INSERT INTO ORVEX_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, "
        "DESCRICAO, TIPO_PAGAMENTO) SELECT i, i, 'FORMA ' || i, 1 FROM n");
    list->MainTable->close();
    list->MainTable->open();
    QTest::qWait(20);
    ASSERT_FALSE(list->MainTable->allFetched());
    const int read = list->MainTable->fetchedCount();
    EXPECT_EQ(linha->text(), QLocale().toString(read) + QString(" registros ou mais"));
    EXPECT_EQ(list->MainTable->fetchedCount(), read);
    for (auto [language, more] : {std::pair{2, " registros o más"}, std::pair{3, " records or more"}}) {
        orvex::lang::LangDispatcher::current()->setActiveLanguage(language);
        EXPECT_EQ(linha->text(), QLocale().toString(read) + QString(more));
    }
    orvex::lang::LangDispatcher::current()->setActiveLanguage(1);
    QTest::keyClick(list->cxGrdFormaPgto, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(linha->text(), QLocale().toString(3009) + QString(" registros"));

    // A filter: said, its criteria as the tooltip; an empty result says so in the grid.
    QStringList filtrado = list->MainTable->sql();
    const QStringList original = filtrado;
    filtrado << "/* Clausula WHERE */"
             << "WHERE "
             << "  \"DESCRICAO\" LIKE '%NADA%'";
    list->MainTable->setSql(filtrado);
    list->MainTable->open();
    EXPECT_EQ(linha->text(), QString("0 registros  ·  Filtro ativo"));
    EXPECT_EQ(linha->toolTip(), QString("\"DESCRICAO\" LIKE '%NADA%'"));
    const QImage vazio = list->cxGrdFormaPgto->viewport()->grab().toImage();
    const QRect faixa(0, 4, vazio.width(), 24);
    EXPECT_TRUE(hasDarkPixel(vazio, faixa));  // "Nenhum registro"
    list->MainTable->setSql(original);
    list->MainTable->open();
    EXPECT_FALSE(linha->filterActive());
    EXPECT_TRUE(linha->toolTip().isEmpty());
}

TEST_F(ClerkScreensTest, SearchGridsShowWholeValuesAndScrollSideways) {
    hostExec(
        "UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET DESCRICAO = 'PAGAMENTO COM UMA "
        "DESCRIÇÃO BEM LONGA' WHERE CODIGO_FORMA_PAGAMENTO = 7");
    // A value far wider than any column may be: the description three times over.
    const QString sql =
        "SELECT CODIGO_FORMA_PAGAMENTO \"Código\", DESCRICAO || ' / ' || DESCRICAO || ' / ' || "
        "DESCRICAO \"Descrição\", TIPO_PAGAMENTO, ID_FORMA_PAGAMENTO, ATIVO FROM "
        "ORVEX_PDV.FORMA_PAGAMENTO";
    for (TF_PesquisaBase* d :
         {static_cast<TF_PesquisaBase*>(F_PesquisaGlobal2), static_cast<TF_PesquisaBase*>(F_PesquisaGlobal5)}) {
        SCOPED_TRACE(d->objectName().toStdString());
        int descricao = 0, cap = 0;
        bool scrolls = false, fits = false, first = false;
        QString status;
        onNextModal([&](QWidget*) {
            orvex::ui::DBGrid* g = d->DBGrid1;
            QApplication::processEvents();
            descricao = g->columnWidth(1);
            cap = g->contentWidth(1);
            // A shorter value than the cap fits whole; the code column fits its title.
            const QFontMetrics fm(g->font());
            fits = g->columnWidth(0) >= QFontMetrics(g->horizontalHeader()->font()).horizontalAdvance("Código");
            scrolls = g->horizontalScrollBar()->maximum() > 0;
            first = g->currentIndex().row() == 0 && g->selectionModel()->isRowSelected(0, {});
            status = ClerkScreensTest::status(d) ? ClerkScreensTest::status(d)->text() : QString("none");
            d->B_CancelaClick();
        });
        if (d == F_PesquisaGlobal2)
            F_PesquisaGlobal2->Open(sql, 1, 2, 1, true);
        else
            F_PesquisaGlobal5->Open(sql, 1, 2, 1, true, "");
        EXPECT_EQ(descricao, 320);  // capped: the long value is cut, its whole text in the tooltip
        EXPECT_GT(cap, 320);
        EXPECT_TRUE(fits);
        EXPECT_TRUE(scrolls);
        EXPECT_TRUE(first);
        EXPECT_EQ(status, QString("9 registros"));
    }
}

TEST_F(ClerkScreensTest, ALookupStartsWithAWordAndModeThatAgreeWithItsRows) {
    const QString tipos = "SELECT CODIGO_TIPO_BAIXA, DESCRICAO FROM ORVEX_FIN.TIPO_BAIXA";
    const QString formas = "SELECT CODIGO_FORMA_PAGAMENTO, DESCRICAO FROM ORVEX_PDV.FORMA_PAGAMENTO";
    TF_PesquisaGlobal5* d = F_PesquisaGlobal5;
    const auto abre = [&](const QString& sql, const std::function<void()>& acao) {
        onNextModal([&](QWidget*) {
            acao();
            d->B_CancelaClick();
        });
        d->Open(sql, 1, 2, 3, true, "");
    };
    abre(tipos, [&] {
        d->RadioIdentico->setChecked(true);
        d->Word_Search->setText("pix");
        d->B_Localiza->click();
    });
    // Another lookup: no word, "Maiúsculas", every row; typing "boleto" finds BOLETO BANCÁRIO.
    QString palavra = "?";
    bool maiusculas = false;
    int antes = 0, depois = 0;
    abre(formas, [&] {
        palavra = d->Word_Search->text();
        maiusculas = d->RadioMaiuscula->isChecked();
        antes = d->Query->recordCount();
        d->Word_Search->setText("boleto");
        d->Pesquisar1->trigger();
        depois = d->Query->active() ? d->Query->recordCount() : -1;
    });
    EXPECT_EQ(palavra, QString());
    EXPECT_TRUE(maiusculas);
    EXPECT_EQ(antes, 9);
    EXPECT_EQ(depois, 1);  // one row (which confirms the dialog)
    // The same lookup again keeps its case option, and shows every row under an empty word.
    abre(formas, [&] { d->RadioMinuscula->setChecked(true); });
    bool minusculas = false;
    abre(formas, [&] {
        minusculas = d->RadioMinuscula->isChecked();
        palavra = d->Word_Search->text();
        antes = d->Query->recordCount();
    });
    EXPECT_TRUE(minusculas);
    EXPECT_EQ(palavra, QString());
    EXPECT_EQ(antes, 9);
}

}  // namespace
