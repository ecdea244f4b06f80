// The lookup dialogs PesquisaGlobal2 and PesquisaGlobal: their query-text steps, their use from a
// register with the keyboard, their sort, what lasts between calls, and the meta-object path.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QMetaObject>
#include <QTest>

#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/PesquisaSql.h"
#include "tests/framework/ContaTesteRegister.h"
#include "tests/support/ModalHelper.h"
#include "tests/support/ModuleFixture.h"
#include "tests/support/TestDatabase.h"

namespace {

using contateste::kEspecies;
using contateste::kTiposBaixa;

// Each row gives the query text, the clicked column and the text OrdenaTexto must return. For the
// first row, "SELECT A FROM T\r\nWHERE B = 1\r\n" with column A keeps the head up to the line
// break before WHERE. The condition is rewritten as " where B = 1" and " order by \"A\"" is
// appended, so the trailing line break is gone.
TEST(PesquisaSqlTest, SortTextSplitsWhereAndOrderBy) {
    // texto is the query as it stands, campo is the column whose title is clicked, and novo is the
    // full text expected back.
    struct {
        const char* texto;
        const char* campo;
        const char* novo;
    } casos[] = {
        // where only, order by only, both, neither
        {"SELECT A FROM T\r\nWHERE B = 1\r\n", "A", "SELECT A FROM T\r\n where B = 1 order by \"A\""},
        {"SELECT A FROM T\r\nORDER BY A\r\n", "A", "SELECT A FROM T\r\n order by \"A\""},
        {"SELECT A FROM T\r\nWHERE B = 1\r\nORDER BY A\r\n", "B", "SELECT A FROM T\r\n where B = 1 order by \"B\""},
        {"SELECT A FROM T\r\n", "Código", "SELECT A FROM T\r\n order by \"Código\""},
        // a second click on the same column drops the sort; another column replaces it
        {"SELECT A FROM T\r\n where B = 1 order by \"A\"\r\n", "A", "SELECT A FROM T\r\n  where B = 1"},
        {"SELECT A FROM T order by \"A\"\r\n", "A", "SELECT A FROM T "},
        {"SELECT A FROM T order by \"A\"\r\n", "B", "SELECT A FROM T  order by \"B\""},
        // line breaks after the keywords; the condition keeps its meaning
        {"SELECT A FROM T\r\nWHERE\r\nB = 1\r\nORDER BY\r\nA\r\n", "A",
         "SELECT A FROM T\r\n where B = 1 order by \"A\""},
        // the keywords inside literals, quoted names, comments, subqueries and longer words do not count
        {"SELECT A \"where x\" FROM T WHERE B = 'order by' AND C_WHERE = 2\r\n", "A",
         "SELECT A \"where x\" FROM T  where B = 'order by' AND C_WHERE = 2 order by \"A\""},
        {"SELECT /* where */ A FROM (SELECT A FROM U WHERE A > 0 ORDER BY A) X\r\n", "A",
         "SELECT /* where */ A FROM (SELECT A FROM U WHERE A > 0 ORDER BY A) X\r\n order by \"A\""},
        // a double quote in a column name is doubled
        {"SELECT 1 \"a\"\"b\" FROM DUAL\r\n", "a\"b", "SELECT 1 \"a\"\"b\" FROM DUAL\r\n order by \"a\"\"b\""},
        // keywords glued to what follows keep all of it
        {"SELECT ID FROM T WHERE(ID > 1)\r\n", "ID", "SELECT ID FROM T  where (ID > 1) order by \"ID\""},
        {"SELECT ID FROM T WHERE/* c */ID > 1\r\n", "ID", "SELECT ID FROM T  where /* c */ID > 1 order by \"ID\""},
        {"SELECT ID FROM T ORDER BY\"ID\"\r\n", "ID", "SELECT ID FROM T "},
        {"SELECT ID FROM T WHERE ID > 1ORDER BY ID\r\n", "ID", "SELECT ID FROM T  where ID > 1 order by \"ID\""},
        {"SELECT X1ORDER FROM T\r\n", "X1ORDER", "SELECT X1ORDER FROM T\r\n order by \"X1ORDER\""},
        // a condition or a head ending in a line comment: the sort goes on the next line, and a second
        // click drops it again instead of appending another
        {"SELECT ID FROM T WHERE ID > 1 -- c\r\n", "ID", "SELECT ID FROM T  where ID > 1 -- c\r\n order by \"ID\""},
        {"SELECT ID FROM T  where ID > 1 -- c\r\n order by \"ID\"\r\n", "ID", "SELECT ID FROM T   where ID > 1 -- c"},
        {"SELECT ID FROM T -- c\r\n", "ID", "SELECT ID FROM T -- c\r\n order by \"ID\""},
        {"SELECT ID FROM T WHERE ID > 1 -- c\r\nORDER BY ID -- d\r\n", "X",
         "SELECT ID FROM T  where ID > 1 -- c\r\n order by \"X\""},
        {"SELECT '--' A FROM T WHERE ID > 1\r\n", "A", "SELECT '--' A FROM T  where ID > 1 order by \"A\""},
        // a final ";" is dropped, as Oracle's tools do; one in a literal or a comment is not final
        {"SELECT A FROM T\r\nWHERE B = 1;\r\n", "A", "SELECT A FROM T\r\n where B = 1 order by \"A\""},
        {"SELECT A FROM T ORDER BY A ; \r\n", "B", "SELECT A FROM T  order by \"B\""},
        {"SELECT A FROM T;\r\n", "A", "SELECT A FROM T\r\n order by \"A\""},
        {"SELECT A FROM T WHERE B = ';'\r\n", "A", "SELECT A FROM T  where B = ';' order by \"A\""},
        {"SELECT A FROM T -- fim;\r\n", "A", "SELECT A FROM T -- fim;\r\n order by \"A\""},
    };
    // SCOPED_TRACE tags any failure with the input text, so a broken row in the table can be told
    // apart from the others.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // Both sides go through fromUtf8 because some columns and expected texts hold non-ASCII
        // characters such as "Código", which are stored as UTF-8 in these literals.
        EXPECT_EQ(PesquisaSql::OrdenaTexto(QString::fromUtf8(c.texto), QString::fromUtf8(c.campo)),
                  QString::fromUtf8(c.novo));
    }
}

// Element 1 of TextoInicial's list is the caller's own text, nested inside the wrapper lines. Its
// final ";" and the whitespace after it must already be gone there.
TEST(PesquisaSqlTest, ACallersFinalSemicolonIsDropped) {
    EXPECT_EQ(PesquisaSql::TextoInicial("SELECT A FROM T; \n")[1], QString("SELECT A FROM T"));
    EXPECT_EQ(PesquisaSql::SemPontoEVirgulaFinal("SELECT A FROM T WHERE B = 'x;'"),
              QString("SELECT A FROM T WHERE B = 'x;'"));
    EXPECT_EQ(PesquisaSql::SemPontoEVirgulaFinal("SELECT \"A;\" FROM T"), QString("SELECT \"A;\" FROM T"));
    EXPECT_EQ(PesquisaSql::SemPontoEVirgulaFinal("SELECT A FROM T /* ; */"), QString("SELECT A FROM T /* ; */"));
    // A ";" followed only by a line comment still counts as final: it is removed and the comment
    // is kept after a single space.
    EXPECT_EQ(PesquisaSql::SemPontoEVirgulaFinal("SELECT A FROM T; -- fim"), QString("SELECT A FROM T -- fim"));
    // Repeated final semicolons, with spaces and a line break between them, are all dropped
    // together.
    EXPECT_EQ(PesquisaSql::SemPontoEVirgulaFinal("SELECT A FROM T; ;\r\n"), QString("SELECT A FROM T"));
    // A ";" followed by another statement is not final, so two-statement text comes back
    // unchanged.
    EXPECT_EQ(PesquisaSql::SemPontoEVirgulaFinal("SELECT A FROM T; SELECT B FROM U"),
              QString("SELECT A FROM T; SELECT B FROM U"));
}

// Padrao trims and upper-cases the word, then places "%" by mode: on both sides for Conteudo,
// after it for Iniciado, and before it for Finalizado. An empty word gives "%%" or "%", which
// match every row. The apostrophe in "o'k" is passed through untouched.
TEST(PesquisaSqlTest, PatternsSectionsAndWidths) {
    using M = PesquisaSql::Modo;
    EXPECT_EQ(PesquisaSql::Padrao(M::Conteudo, ""), QString("%%"));
    EXPECT_EQ(PesquisaSql::Padrao(M::Iniciado, ""), QString("%"));
    EXPECT_EQ(PesquisaSql::Padrao(M::Conteudo, "  cartão "), QString("%CARTÃO%"));
    EXPECT_EQ(PesquisaSql::Padrao(M::Iniciado, "pix"), QString("PIX%"));
    EXPECT_EQ(PesquisaSql::Padrao(M::Finalizado, "o'k"), QString("%O'K"));

    // Search and sort each replace only their own section, in either order; the last marker counts.
    const QStringList base = PesquisaSql::TextoInicial("SELECT A FROM T");
    // The search section is set first and the sort second here; on the next line the order is
    // reversed. Both must yield the same seven lines, because each call rewrites only the line
    // under its own marker.
    const QStringList ordenado = PesquisaSql::ComOrdem(PesquisaSql::ComPesquisa(base, "WHERE \"A\" LIKE '%1%' "), "A");
    const QStringList pesquisado =
        PesquisaSql::ComPesquisa(PesquisaSql::ComOrdem(base, "A"), "WHERE \"A\" LIKE '%1%' ");
    // The layout is the wrapper opening, the caller's text, the closing parenthesis, the WHERE
    // marker, the search line, the ORDER BY marker and the sort line. Index 4 is therefore always
    // the search line, which the dialog tests read with value(4).
    const QStringList esperado{"SELECT * FROM (",      "SELECT A FROM T",         ")",
                               "/* Clausula WHERE */", "WHERE \"A\" LIKE '%1%' ", "/* Clausula ORDER BY */",
                               "ORDER BY \"A\""};
    EXPECT_EQ(ordenado, esperado);
    EXPECT_EQ(pesquisado, esperado);
    EXPECT_EQ(PesquisaSql::ComPesquisa(esperado, "WHERE \"A\" = '2' ")[4], QString("WHERE \"A\" = '2' "));
    // The first line only contains the marker text behind "-- ", and the third line is the marker
    // itself. The expected index is 2, the bare marker line, not the commented one at 0.
    EXPECT_EQ(
        PesquisaSql::LinhaDaMarca({"-- /* Clausula WHERE */", "x", "/* Clausula WHERE */"}, PesquisaSql::MarcaWhere),
        2);
}

// A register of the tests' own, with mixed-case descriptions for the case options.
class RegistroTest : public ModuleFixture {
public:
    // Created and shown in SetUp and deleted in TearDown, so each test starts from a fresh list
    // window.
    contateste::Lista* lista = nullptr;

    // The base fixture's SetUp must run first, because it provides hostDb, which the table
    // creation and the inserts below use.
    void SetUp() override {
        ModuleFixture::SetUp();
        contateste::criaTabela(*hostDb);
        // Three descriptions spelled in mixed, upper and lower case. The tests later expect IDs 1
        // to 4, and the case-option lookups can tell these rows apart only because their stored
        // case differs.
        for (const char* row : {"(2, 'Conta Corrente', NULL, NULL)", "(3, 'CONTA POUPANÇA', NULL, NULL)",
                                "(4, 'conta salário', NULL, NULL)"})
            hostExec(QString("INSERT INTO ORVEX_PDV.CONTA_TESTE VALUES ") + row);
        lista = new contateste::Lista;
        lista->Show();
        // Without an active window, QTest key clicks would go to no focus widget, and the focus
        // checks in the tests would see null.
        QApplication::setActiveWindow(lista);  // the list has the keyboard, as on a desktop
    }
    void TearDown() override {
        delete lista;
        ModuleFixture::TearDown();
    }
    static QWidget* foco() { return QApplication::focusWidget(); }
    // What a window manager does when a dialog closes: the window under it has the keyboard again.
    static void devolveTeclado(QWidget* janela) { QApplication::setActiveWindow(janela); }
    // Returns -1 for a closed query, so "query not open" cannot be mistaken for an open query with
    // no rows.
    static int linhas(TF_PesquisaBase* d) { return d->Query->active() ? d->Query->recordCount() : -1; }
    // Reads every row of column c from the grid's model and joins the values with ";". A whole
    // column's order can then be compared against one string.
    static QString coluna(TF_PesquisaBase* d, int c) {
        QStringList v;
        for (int r = 0; r < d->DBGrid1->model()->rowCount(); ++r)
            v << d->DBGrid1->model()->index(r, c).data().toString();
        return v.join(";");
    }
    // Clicks the middle of section c in the header viewport's coordinates. sectionViewportPosition
    // accounts for horizontal scrolling, so the click lands on the intended title even when the
    // grid is scrolled.
    static void cliqueTitulo(TF_PesquisaBase* d, int c) {
        QHeaderView* h = d->DBGrid1->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() / 2));
    }
    // Always targets column 0 of the given row. Only the row matters for the choice.
    static void duploClique(TF_PesquisaBase* d, int linha) {
        const QRect r = d->DBGrid1->visualRect(d->DBGrid1->model()->index(linha, 0));
        // What the mouse sends: press and release, then the double click and its release.
        QTest::mouseClick(d->DBGrid1->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(d->DBGrid1->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseRelease(d->DBGrid1->viewport(), Qt::LeftButton, {}, r.center());
    }
    // The expected strings show hostRows joining the three columns with "|", for example "CONTA
    // PIX|3|13".
    QString gravado(int id) {
        return hostRows(QString("SELECT DESCRICAO, ID_ESPECIE_COBRANCA, CODIGO_TIPO_BAIXA FROM ORVEX_PDV.CONTA_TESTE "
                                "WHERE ID = %1")
                            .arg(id));
    }
};

// Every nested onNextModal is registered before the key that opens its dialog, because the dialog
// runs modally and the registration could not happen afterwards. The whole flow below runs inside
// the Insert click at the end of the test.
TEST_F(RegistroTest, BothDialogsFromTheRegisterWithTheKeyboard) {
    contateste::Editor* ed = lista->editor;
    QString whereV2, texto, wordSearchVazio, wordSearch;
    int todasV1 = 0, chequesV1 = 0, cartoes = 0;
    // Runs once the editor opens modally after Insert is pressed on the list grid.
    onNextModal([&](QWidget*) {
        QTest::keyClicks(ed->dbedtDescricao, "CONTA PIX");
        QTest::keyClick(ed->dbedtDescricao, Qt::Key_Tab);
        // ASSERT inside a lambda only returns from the lambda, so a wrong focus here stops this
        // handler but not the test.
        ASSERT_EQ(foco(), ed->dbedtEspecie);

        // Variant 2: caption, size, operators, preselection, the word in upper case, Enter searches.
        TF_PesquisaGlobal2* d2 = F_PesquisaGlobal2;
        onNextModal(
            [&](QWidget* w) {
                EXPECT_EQ(w, d2);
                EXPECT_EQ(d2->windowTitle(), QString("Pesquisa "));
                EXPECT_EQ(d2->size(), QSize(447, 364));
                QStringList ops;
                for (int i = 0; i < d2->ComboBox2->count(); ++i) ops << d2->ComboBox2->itemText(i);
                EXPECT_EQ(ops, QStringList({"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"}));
                EXPECT_EQ(d2->ComboBox1->currentText(), QString("Descrição"));
                EXPECT_EQ(d2->ComboBox2->currentText(), QString("Contendo"));
                // Both boxes follow their contents once the dialog shows (their columns change per call).
                for (QComboBox* c : {d2->ComboBox1, d2->ComboBox2})
                    EXPECT_EQ(c->sizeAdjustPolicy(), QComboBox::AdjustToContents) << c->objectName().toStdString();
                EXPECT_GE(d2->ComboBox1->width(), d2->ComboBox1->fontMetrics().horizontalAdvance("Descrição"));
                EXPECT_EQ(foco(), d2->Word_Search);
                QTest::keyClicks(d2->Word_Search, "cart");
                texto = d2->Word_Search->text();
                // Return in the word field runs the search. The search line is read at index 4 of
                // the wrapped query, following the section layout shown in PesquisaSqlTest.
                QTest::keyClick(d2->Word_Search, Qt::Key_Return);
                whereV2 = d2->Query->sql().value(4);
                cartoes = linhas(d2);
                EXPECT_TRUE(d2->isVisible());  // several rows: still open, the grid has the focus
                EXPECT_EQ(foco(), d2->DBGrid1);
                // Down then Return takes the second matching row. The saved record at the end
                // expects code 3 from this choice.
                QTest::keyClick(d2->DBGrid1, Qt::Key_Down);
                QTest::keyClick(d2->DBGrid1, Qt::Key_Return);  // Enter in the grid confirms
            },
            ed);
        QTest::keyClick(ed->dbedtEspecie, Qt::Key_F3);
        // Nothing reactivates the editor when the dialog closes in this environment, so the test
        // does it by hand before sending more keys.
        devolveTeclado(ed);
        QTest::keyClick(ed->dbedtEspecie, Qt::Key_Tab);

        // Variant 1: the caller's own query; every row with the empty word, then the word's rows.
        TF_PesquisaGlobal* d1 = F_PesquisaGlobal;
        onNextModal(
            [&](QWidget* w) {
                EXPECT_EQ(w, d1);
                EXPECT_EQ(d1->windowTitle(), QString("Pesquisa "));
                EXPECT_EQ(d1->size(), QSize(429, 375));
                EXPECT_EQ(d1->Label1->text(), QString("Modo de Pesquisa:"));
                EXPECT_EQ(d1->RadioConteudo->text(), QString("Conteúdo"));
                EXPECT_TRUE(d1->RadioConteudo->isChecked());
                EXPECT_EQ(foco(), d1->Word_Search);
                // Read before typing: with the empty word in Conteudo mode, the parameter must
                // already be "%%", the same as Padrao's result for an empty word.
                wordSearchVazio = d1->Parametro("WordSearch").toString();
                todasV1 = linhas(d1);
                // The surrounding spaces and the lower case are both expected to vanish: the
                // parameter becomes "%CHEQUE%".
                QTest::keyClicks(d1->Word_Search, " cheque ");
                QTest::keyClick(d1->Word_Search, Qt::Key_Return);  // the search, then the grid
                wordSearch = d1->Parametro("WordSearch").toString();
                chequesV1 = linhas(d1);
                EXPECT_EQ(foco(), d1->DBGrid1);
                // Sorting by description puts CHEQUE EMITIDO in row 0, and the double click on row
                // 0 picks it. ValoresRegistro then holds that row's three columns.
                cliqueTitulo(d1, 1);  // by description: CHEQUE EMITIDO first
                duploClique(d1, 0);
            },
            ed);
        QTest::keyClick(ed->dbedtTipoBaixa, Qt::Key_F3);
        devolveTeclado(ed);
        // Ctrl+S saves the editor. The new record is expected as ID 5, after the fixture's rows 1
        // to 4.
        QTest::keyClick(ed, Qt::Key_S, Qt::ControlModifier);
    });
    // Insert opens the editor, and the outer handler with both lookups runs inside this call
    // before it returns.
    QTest::keyClick(lista->Grid, Qt::Key_Insert);

    EXPECT_EQ(texto, QString("CART"));
    EXPECT_EQ(whereV2, QString("WHERE \"Descrição\" LIKE '%CART%' "));
    EXPECT_EQ(cartoes, 3);
    EXPECT_EQ(wordSearchVazio, QString("%%"));
    EXPECT_EQ(todasV1, 13);
    EXPECT_EQ(wordSearch, QString("%CHEQUE%"));
    EXPECT_EQ(chequesV1, 2);
    EXPECT_EQ(ed->lblTipoBaixa->text(), QString("CHEQUE EMITIDO"));
    EXPECT_EQ(F_PesquisaGlobal->ValoresRegistro, QVariantList({13, "CHEQUE EMITIDO", "C"}));
    EXPECT_EQ(gravado(5), QString("CONTA PIX|3|13"));  // CARTÃO DE CRÉDITO, the second CART row
    // Both dialogs are expected to close their queries once they are dismissed.
    EXPECT_FALSE(F_PesquisaGlobal->Query->active());
    EXPECT_FALSE(F_PesquisaGlobal2->Query->active());
}

// Alt+Return edits the first account. The first lookup confirms the first row with Enter. The
// second lookup checks that Escape and F3 in the word field do nothing, then cancels with Escape
// in the grid.
TEST_F(RegistroTest, Variant1CancelKeepsTheRowAndEscActsOnlyInTheGrid) {
    contateste::Editor* ed = lista->editor;
    bool abertoAposEsc = false, f3NaPalavra = true;
    QVariantList depoisDoCancelamento;
    onNextModal([&](QWidget*) {
        ed->dbedtTipoBaixa->setFocus();
        onNextModal(
            [&](QWidget*) {
                F_PesquisaGlobal->DBGrid1->setFocus();
                QTest::keyClick(F_PesquisaGlobal->DBGrid1, Qt::Key_Return);
            },
            ed);
        // Focus was put on the grid in the handler, so Return confirms the first row without any
        // search.
        QTest::keyClick(ed->dbedtTipoBaixa, Qt::Key_F3);  // the first row: DEPÓSITO BANCÁRIO
        devolveTeclado(ed);
        onNextModal(
            [&](QWidget*) {
                TF_PesquisaGlobal* d1 = F_PesquisaGlobal;
                // The word typed in an earlier show must not carry over.
                EXPECT_TRUE(d1->Word_Search->text().isEmpty());  // emptied at every show
                QTest::keyClicks(d1->Word_Search, "pix");
                QTest::keyClick(d1->Word_Search, Qt::Key_Escape);
                abertoAposEsc = d1->isVisible();
                QTest::keyClick(d1->Word_Search, Qt::Key_F3);  // F3 belongs to the grid
                // This stays false only while the parameter is still "%%", which means the F3 in
                // the word field ran no search with "pix".
                f3NaPalavra = d1->Parametro("WordSearch").toString() != "%%";
                d1->DBGrid1->setFocus();
                QTest::keyClick(d1->DBGrid1, Qt::Key_Escape);
            },
            ed);
        QTest::keyClick(ed->dbedtTipoBaixa, Qt::Key_F3);
        devolveTeclado(ed);
        // Read after the cancel: the values of the row confirmed in the first lookup must survive
        // a cancelled second lookup.
        depoisDoCancelamento = F_PesquisaGlobal->ValoresRegistro;
        QTest::keyClick(ed, Qt::Key_S, Qt::ControlModifier);
    });
    QTest::keyClick(lista->Grid, Qt::Key_Return, Qt::AltModifier);  // Altera on the first account
    EXPECT_TRUE(abertoAposEsc);
    EXPECT_FALSE(f3NaPalavra);
    EXPECT_EQ(depoisDoCancelamento, QVariantList({1, "DEPÓSITO BANCÁRIO", "B"}));
    EXPECT_EQ(gravado(1), QString("CAIXA DA LOJA|1|1"));
}

// The word "c" with Iniciado gives the parameter "C%". Each title click rewrites the single query
// text through OrdenaTexto. Each rewrite adds one more leading space before "where", which the
// expected texts record as one, two and three spaces.
TEST_F(RegistroTest, Variant1SortRewritesTheQueryAndRestoresItWhenItFails) {
    TF_PesquisaGlobal* d1 = F_PesquisaGlobal;
    QStringList sql1, sql2, sql3;
    QString ordem1, ordem2, ordem3, parametro, erro, depoisDoErro, linhasDepoisDoErro;
    bool visivel = false;
    onNextModal([&](QWidget*) {
        QTest::keyClicks(d1->Word_Search, "c");
        d1->RadioIniciado->setChecked(true);
        QTest::keyClick(d1->Word_Search, Qt::Key_Return);  // rows that start with C
        cliqueTitulo(d1, 1);
        sql1 = d1->SQL();
        ordem1 = coluna(d1, 1);
        parametro = d1->Parametro("WordSearch").toString();
        // A second click on the same column drops the sort. Column 0 then shows the codes in the
        // query's own order, 2;3;6;8;12;13.
        cliqueTitulo(d1, 1);  // the same column again: the query's own order
        sql2 = d1->SQL();
        ordem2 = coluna(d1, 0);
        cliqueTitulo(d1, 2);
        sql3 = d1->SQL();
        ordem3 = coluna(d1, 2);
        // A column the sort cannot name: the error, then the previous text and rows. (The server
        // sorts by an expression's own column name, so nothing fails there.)
        if (!onServer()) {
            onNextModal([&](QWidget* box) {
                erro = modalText(box);
                clickButton(box, "OK");
            });
            d1->setSQL({"SELECT CODIGO_TIPO_BAIXA, DESCRICAO || '!' FROM ORVEX_FIN.TIPO_BAIXA",
                        "WHERE DESCRICAO LIKE :WordSearch"});
            d1->DefineParametro("WordSearch", "CHEQUE%");
            // The query is opened directly so the grid already shows rows 3 and 13 before the
            // failing sort, giving a baseline to compare against.
            d1->Query->open();
            cliqueTitulo(d1, 1);
            depoisDoErro = d1->SQL().join("|");
            linhasDepoisDoErro = coluna(d1, 0);
        }
        visivel = d1->isVisible();
        // Cancelling makes Open below return a null value.
        d1->B_Cancela->click();
    });
    d1->setSQL(kTiposBaixa);
    d1->HabilitaPesquisa = true;
    // Open runs the dialog modally, and the handler above executes before it returns.
    EXPECT_TRUE(d1->Open().isNull());

    const QString cabeca = "SELECT CODIGO_TIPO_BAIXA, DESCRICAO, TIPO\r\nFROM ORVEX_FIN.TIPO_BAIXA\r\n";
    EXPECT_EQ(sql1, QStringList({cabeca + " where UPPER(DESCRICAO) LIKE :WordSearch order by \"DESCRICAO\""}));
    EXPECT_EQ(ordem1, QString("CANCELAMENTO A PAGAR;CANCELAMENTO DE TÍTULO;CHEQUE EMITIDO;CHEQUE PRÉ-DATADO;"
                              "CONVERSÃO DE TÍTULO;CRÉDITO DE CARTÃO EM CONTA"));
    EXPECT_EQ(parametro, QString("C%"));  // the parameter survives the new text
    EXPECT_EQ(sql2, QStringList({cabeca + "  where UPPER(DESCRICAO) LIKE :WordSearch"}));
    EXPECT_EQ(ordem2, QString("2;3;6;8;12;13"));
    EXPECT_EQ(sql3, QStringList({cabeca + "   where UPPER(DESCRICAO) LIKE :WordSearch order by \"TIPO\""}));
    EXPECT_EQ(ordem3, QString("B;C;C;N;N;V"));
    if (!onServer()) {
        EXPECT_EQ(erro, QString("Erro no filtro!"));
        EXPECT_EQ(depoisDoErro,
                  QString("SELECT CODIGO_TIPO_BAIXA, DESCRICAO || '!' FROM ORVEX_FIN.TIPO_BAIXA|WHERE DESCRICAO LIKE "
                          ":WordSearch"));
        EXPECT_EQ(linhasDepoisDoErro, QString("3;13"));
    }
    EXPECT_TRUE(visivel);
    // A wait cursor set around the sort must be removed on every path, including the error path.
    EXPECT_FALSE(QApplication::overrideCursor());
}

// Each case checks one case option and a word, then searches with Enter from the column box. With
// the three rows of mixed case, "conta" under Maiuscula finds only ID 3 (CONTA POUPANÇA), and
// "CONTA" under Minuscula finds only ID 4 (conta salário).
TEST_F(RegistroTest, Variant2ComparesAsStoredOffersRowidAndKeepsItsState) {
    TF_PesquisaGlobal2* d2 = F_PesquisaGlobal2;
    const QString sql = "SELECT ROWID, ID, DESCRICAO FROM ORVEX_PDV.CONTA_TESTE ORDER BY ID";
    struct {
        // A pointer to a member, so one table can name which of the dialog's radio buttons each
        // case checks.
        QRadioButton* TF_PesquisaGlobal2::*caso;
        const char* digitado;
        const char* achados;
    } casos[] = {
        {&TF_PesquisaGlobal2::RadioMaiuscula, "", "1;2;3;4"},
        {&TF_PesquisaGlobal2::RadioMaiuscula, "conta", "3"},
        {&TF_PesquisaGlobal2::RadioMinuscula, "CONTA", "4"},
        {&TF_PesquisaGlobal2::RadioIdentico, "Conta", "3"},  // the box made it CONTA
    };
    // Column 1 of the grid is ID, since ROWID comes first in the query.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        QString achados, colunas, where;
        QStringList itens;
        bool aberto = false;
        onNextModal([&](QWidget*) {
            for (int i = 0; i < d2->ComboBox1->count(); ++i) itens << d2->ComboBox1->itemText(i);
            colunas = QString::number(d2->DBGrid1->model()->columnCount());
            (d2->*c.caso)->setChecked(true);
            d2->Word_Search->clear();
            QTest::keyClicks(d2->Word_Search, c.digitado);
            d2->ComboBox1->setFocus();
            QTest::keyClick(d2->ComboBox1, Qt::Key_Return);  // Enter anywhere in the panel searches
            where = d2->SQL().value(4);
            achados = coluna(d2, 1);
            aberto = d2->isVisible();  // even with a single row
            d2->B_Cancela->click();
        });
        // A null result confirms that the B_Cancela click in the handler returned no value.
        EXPECT_TRUE(d2->Open(sql, 2, 3, 1, true).isNull());
        EXPECT_EQ(itens, QStringList({"ROWID", "ID", "DESCRICAO"}));
        EXPECT_EQ(colunas, QString("3"));
        EXPECT_EQ(achados, QString(c.achados));
        // The column is compared as stored, with no function around it, whichever case option is
        // chosen.
        EXPECT_TRUE(where.startsWith("WHERE \"DESCRICAO\" LIKE '%"));
        EXPECT_TRUE(aberto);
    }

    // The same lookup again: the case option lasts, the word does not (the grid shows every row);
    // Enter on a radio button searches; the sort keeps the search; Enter in the grid confirms
    // ROWID's value.
    QString ordenado, ultima, palavra;
    QWidget* focoInicial = nullptr;
    QString selecionado = "?";
    bool identico = false;
    QList<QWidget*> tabs;
    // Reads the state left by the previous call: focus, word and selection, case option, and tab
    // order. It then clears the word, checks the first radio with Space and searches with Return
    // on it. Finally it sorts by DESCRICAO and confirms the second row.
    onNextModal([&](QWidget*) {
        focoInicial = foco();
        palavra = d2->Word_Search->text();
        selecionado = d2->Word_Search->selectedText();
        identico = d2->RadioIdentico->isChecked();
        // Follows the focus chain from the word field and keeps the first four widgets that take
        // Tab focus, to compare against the expected tab order.
        for (QWidget* w = d2->Word_Search->nextInFocusChain(); tabs.size() < 4; w = w->nextInFocusChain())
            if (w->focusPolicy() & Qt::TabFocus) tabs << w;
        QTest::keyClick(d2->Word_Search, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(d2->Word_Search, Qt::Key_Delete);
        QTest::keyClick(d2->Word_Search, Qt::Key_Tab);
        // Tab moved the focus to RadioMinuscula, the first radio in tab order, and Space checks
        // it. The next call expects it still checked.
        QTest::keyClick(foco(), Qt::Key_Space);  // the first radio button in tab order
        QTest::keyClick(foco(), Qt::Key_Return);
        cliqueTitulo(d2, 2);
        ultima = d2->SQL().join("|");
        ordenado = coluna(d2, 2);
        QTest::keyClick(d2->DBGrid1, Qt::Key_Down);
        QTest::keyClick(d2->DBGrid1, Qt::Key_Return);
    });
    // With the empty word, the search line is LIKE '%', which matches every row. Down then Return
    // in the sorted grid picks CONTA POUPANÇA, ID 3.
    const QVariant rowid = d2->Open(sql, 1, 3, 2, true);  // "Iniciado"
    EXPECT_EQ(focoInicial, d2->Word_Search);
    EXPECT_EQ(palavra, QString());
    EXPECT_EQ(selecionado, QString());  // not selected
    EXPECT_TRUE(identico);
    EXPECT_EQ(tabs, QList<QWidget*>({d2->RadioMinuscula, d2->RadioMaiuscula, d2->RadioIdentico, d2->DBGrid1}));
    EXPECT_EQ(ultima, QString("SELECT * FROM (|") + sql +
                          "|)|/* Clausula WHERE */|WHERE \"DESCRICAO\" LIKE '%' |/* Clausula ORDER BY */|"
                          "ORDER BY \"DESCRICAO\"");
    // Upper-case descriptions sort before mixed and lower case ones, so CONTA POUPANÇA precedes
    // Conta Corrente.
    EXPECT_EQ(ordenado, QString("CAIXA DA LOJA;CONTA POUPANÇA;Conta Corrente;conta salário"));
    if (onServer())
        EXPECT_EQ(rowid.toString(), QString("(0,3)"));  // the server's ROWID is the row's place, CTID
    else
        EXPECT_EQ(rowid.toInt(), 3);

    // Without the search: no panel, F3 does nothing, the grid has the focus; a double click confirms.
    bool painel = true, minuscula = false;
    QWidget* focoSemPesquisa = nullptr;
    QStringList antes, depois;
    // With the search off, the panel is hidden and the grid starts with the focus. F3 must leave
    // the query text unchanged. The double click on row 1 picks ID 2, whose DESCRICAO is returned.
    onNextModal([&](QWidget*) {
        painel = d2->Panel1->isVisibleTo(d2);
        minuscula = d2->RadioMinuscula->isChecked();
        focoSemPesquisa = foco();
        antes = d2->SQL();
        QTest::keyClick(d2->DBGrid1, Qt::Key_F3);
        depois = d2->SQL();
        duploClique(d2, 1);
    });
    // Row 1 in ID order is ID 2, so the returned value is its description, Conta Corrente.
    EXPECT_EQ(d2->Open(sql, 3, 3, 1, false).toString(), QString("Conta Corrente"));
    EXPECT_FALSE(painel);
    EXPECT_TRUE(minuscula);
    EXPECT_EQ(focoSemPesquisa, d2->DBGrid1);
    EXPECT_EQ(antes, depois);
}

// A caller's query ending with ";" as typed in Oracle's tools: both dialogs open it, search it and
// re-sort it instead of failing.
TEST_F(RegistroTest, ACallersQueryEndingInASemicolonIsSearchedAndSorted) {
    // Trailing ";", spaces and a line break on the caller's text must not break opening, sorting
    // or searching in the second dialog.
    TF_PesquisaGlobal2* d2 = F_PesquisaGlobal2;
    QString linhas2, ordenado2, achados2;
    onNextModal([&](QWidget*) {
        linhas2 = coluna(d2, 0);
        cliqueTitulo(d2, 1);
        ordenado2 = coluna(d2, 0);
        QTest::keyClicks(d2->Word_Search, "conta");
        d2->ComboBox1->setFocus();
        QTest::keyClick(d2->ComboBox1, Qt::Key_Return);  // Enter in the panel searches
        achados2 = coluna(d2, 0);
        d2->B_Cancela->click();
    });
    EXPECT_TRUE(d2->Open("SELECT ID, DESCRICAO FROM ORVEX_PDV.CONTA_TESTE ORDER BY ID; \r\n", 1, 2, 1, true).isNull());
    EXPECT_EQ(linhas2, QString("1;2;3;4"));
    // Sorting by DESCRICAO gives the IDs in the order of their descriptions, which puts upper-case
    // text before mixed and lower case.
    EXPECT_EQ(ordenado2, QString("1;3;2;4"));  // CAIXA DA LOJA, CONTA POUPANÇA, Conta Corrente, conta salário
    // The typed "conta" ends up compared as CONTA against the stored text, so only ID 3 matches.
    EXPECT_EQ(achados2, QString("3"));

    TF_PesquisaGlobal* d1 = F_PesquisaGlobal;
    QStringList sql1;
    QString ordenado1;
    int linhas1 = -1;
    onNextModal([&](QWidget*) {
        linhas1 = linhas(d1);
        cliqueTitulo(d1, 1);
        sql1 = d1->SQL();
        ordenado1 = coluna(d1, 0);
        d1->B_Cancela->click();
    });
    // The ";" ends the second line, after the parameter. The sorted text expected below has it
    // removed and the two lines joined by a line break.
    d1->setSQL({"SELECT ID, DESCRICAO FROM ORVEX_PDV.CONTA_TESTE", "WHERE UPPER(DESCRICAO) LIKE :WordSearch;"});
    d1->HabilitaPesquisa = true;
    EXPECT_TRUE(d1->Open().isNull());
    // The four rows are all of them, so the query with the ";" opened and matched every row.
    EXPECT_EQ(linhas1, 4);
    EXPECT_EQ(sql1, QStringList({"SELECT ID, DESCRICAO FROM ORVEX_PDV.CONTA_TESTE\r\n where UPPER(DESCRICAO) LIKE "
                                 ":WordSearch order by \"DESCRICAO\""}));
    EXPECT_EQ(ordenado1, QString("1;3;2;4"));
}

// Finds a top-level widget by object name and returns nullptr if none matches. The test uses it to
// reach the dialogs only through QWidget and the meta-object system.
QWidget* dialogo(const char* nome) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(nome)) return w;
    return nullptr;
}

// invokeMethod by name returns false when no invokable method matches the given argument types, so
// each ASSERT also checks that the signature exists. The dialogs must exist, hidden, before any
// Open.
TEST_F(RegistroTest, OpenThroughTheMetaObjectSystem) {
    QWidget* v5 = dialogo("F_PesquisaGlobal5");
    QWidget* v2 = dialogo("F_PesquisaGlobal2");
    QWidget* v1 = dialogo("F_PesquisaGlobal");
    ASSERT_TRUE(v5 && v2 && v1);
    EXPECT_FALSE(v5->isVisible() || v2->isVisible() || v1->isVisible());
    // The grid is looked up by object name so the same lambda works for all three dialogs without
    // their concrete types.
    auto enterNaGrade = [](QWidget* w) {
        auto* grid = w->findChild<QAbstractItemView*>("DBGrid1");
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Return);
    };

    QVariant r5, r2, r1, cancelado;
    onNextModal(enterNaGrade);
    // The fifth dialog takes one more QString, "Código" here. The result below shows that the grid
    // is then sorted by code, so the second row has code 2.
    ASSERT_TRUE(QMetaObject::invokeMethod(v5, "Open", Q_RETURN_ARG(QVariant, r5), Q_ARG(QString, kEspecies),
                                          Q_ARG(int, 2), Q_ARG(int, 2), Q_ARG(int, 3), Q_ARG(bool, true),
                                          Q_ARG(QString, "Código")));
    EXPECT_EQ(r5.toString(), QString("BOLETO BANCÁRIO"));  // sorted by code: the second row is code 2

    onNextModal(enterNaGrade);
    ASSERT_TRUE(QMetaObject::invokeMethod(v2, "Open", Q_RETURN_ARG(QVariant, r2), Q_ARG(QString, kEspecies),
                                          Q_ARG(int, 1), Q_ARG(int, 2), Q_ARG(int, 1), Q_ARG(bool, true)));
    EXPECT_EQ(r2.toInt(), 1);  // ordered by description: BOLETO BANCÁRIO, CARTEIRA

    // Set by property name. With CampoRetorno 2, the returned value is the second column of the
    // chosen row, while ValoresRegistro holds all three columns.
    v1->setProperty("SQL", kTiposBaixa);
    v1->setProperty("CampoRetorno", 2);
    v1->setProperty("HabilitaPesquisa", true);
    onNextModal(enterNaGrade);
    ASSERT_TRUE(QMetaObject::invokeMethod(v1, "Open", Q_RETURN_ARG(QVariant, r1)));
    EXPECT_EQ(r1.toString(), QString("CANCELAMENTO DE TÍTULO"));
    EXPECT_EQ(v1->property("ValoresRegistro").toList(), QVariantList({2, "CANCELAMENTO DE TÍTULO", "N"}));

    // The dialog's query is reachable too, by its name.
    QObject* query = v1->findChild<QObject*>("Query");
    ASSERT_TRUE(query);
    query->setProperty("SQL", QStringList{"SELECT CODIGO_TIPO_BAIXA FROM ORVEX_FIN.TIPO_BAIXA WHERE TIPO = :TIPO"});
    v1->setProperty("HabilitaPesquisa", false);
    ASSERT_TRUE(QMetaObject::invokeMethod(query, "DefineParametro", Q_ARG(QString, "TIPO"), Q_ARG(QVariant, "C")));
    int linhasC = 0;
    onNextModal([&](QWidget* w) {
        linhasC = w->findChild<QAbstractItemView*>("DBGrid1")->model()->rowCount();
        // Closing the window counts as a cancel, so Open returns a null value.
        w->close();
    });
    ASSERT_TRUE(QMetaObject::invokeMethod(v1, "Open", Q_RETURN_ARG(QVariant, cancelado)));
    EXPECT_EQ(linhasC, 2);
    EXPECT_TRUE(cancelado.isNull());
    // After the cancel, ValoresRegistro still starts with code 2 from the earlier confirmed row.
    EXPECT_EQ(v1->property("ValoresRegistro").toList().value(0).toInt(), 2);
}

// Each column must be wider than its widest cell text plus 4 pixels, and the columns together must
// fit the viewport. When cabe is false, only column 0 is held to the content rule, because long
// descriptions cannot all fit.
TEST_F(RegistroTest, GridsSizeTheirColumnsToTheContentWithinTheWidth) {
    const QString tipos = "SELECT CODIGO_TIPO_BAIXA \"Código\", DESCRICAO \"Descrição\" FROM ORVEX_FIN.TIPO_BAIXA";
    const QString meios = "SELECT CODIGO \"Código\", DESCRICAO \"Descrição\" FROM ORVEX_FIN.MEIO_PAGAMENTO_NFE";
    // Registers the measuring handler and then calls abre. abre opens the dialog modally, so the
    // handler runs during that call.
    auto mede = [&](TF_PesquisaBase* d, std::function<void()> abre, bool cabe) {
        SCOPED_TRACE(d->objectName().toStdString());
        onNextModal([&](QWidget*) {
            QHeaderView* h = d->DBGrid1->horizontalHeader();
            const QFontMetrics fm = d->DBGrid1->fontMetrics();
            int total = 0;
            for (int c = 0; c < h->count(); ++c) {
                int maior = 0;
                for (int r = 0; r < d->DBGrid1->model()->rowCount(); ++r)
                    maior = std::max(maior, fm.horizontalAdvance(d->DBGrid1->model()->index(r, c).data().toString()));
                if (cabe || c == 0) EXPECT_GT(h->sectionSize(c), maior + 4) << "column " << c;
                total += h->sectionSize(c);
            }
            EXPECT_LE(total, d->DBGrid1->viewport()->width());
            // findChild returns null when a dialog has no ComboBox1, and the condition skips the
            // check then. A box that is shown must be at least 20 pixels wider than its current
            // text.
            if (auto* combo = d->findChild<QComboBox*>("ComboBox1"); combo && combo->isVisible())
                EXPECT_GT(combo->width(), QFontMetrics(combo->font()).horizontalAdvance(combo->currentText()) + 20);
            d->B_Cancela->click();
        });
        abre();
    };
    mede(
        F_PesquisaGlobal5, [&] { F_PesquisaGlobal5->Open(tipos, 1, 2, 3, true, ""); }, true);
    mede(
        F_PesquisaGlobal2, [&] { F_PesquisaGlobal2->Open(tipos, 1, 2, 1, true); }, true);
    F_PesquisaGlobal->setSQL({tipos});
    F_PesquisaGlobal->HabilitaPesquisa = false;
    mede(
        F_PesquisaGlobal, [&] { F_PesquisaGlobal->Open(); }, true);
    mede(
        F_PesquisaGlobal5, [&] { F_PesquisaGlobal5->Open(meios, 1, 2, 3, true, ""); }, false);
}

}  // namespace

namespace {
// A search word that holds a marker is only a literal: the next search still finds the sections.
TEST(PesquisaSqlMarcaTest, AMarkerInsideASearchWordIsNotTheSection) {
    // The second argument sets the initial sort, which the last line below must still show as
    // ORDER BY "DESCRICAO".
    QStringList sql = PesquisaSql::TextoInicial("SELECT CODIGO, DESCRICAO FROM T", "DESCRICAO");
    // A Contendo predicate whose word is the WHERE marker text itself, so the marker appears
    // inside a literal on the search line.
    const QString hostil = PesquisaSql::Predicado("Contendo", "/* Clausula WHERE */");
    sql = PesquisaSql::ComPesquisa(sql, QStringLiteral("WHERE \"DESCRICAO\" ") + hostil);
    // The next search must find the real marker line, not the copy inside the literal. It then
    // replaces the whole search line, so the marker is counted once and the earlier predicate is
    // gone.
    const QStringList depois = PesquisaSql::ComPesquisa(sql, QStringLiteral("WHERE \"CODIGO\" = '1'"));
    EXPECT_EQ(depois.count(PesquisaSql::MarcaWhere), 1);
    EXPECT_FALSE(depois.join('\n').contains(hostil));
    EXPECT_EQ(depois.last(), QString("ORDER BY \"DESCRICAO\""));
}
}  // namespace
