// The listing report laid out from a list's grid: columns, widths, landscape, dropped columns,
// hidden columns per grid kind, alignment by type, title per language, logo, the print command.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QHeaderView>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include "framework/C_EntryGrid5.h"
#include "framework/U_Erro.h"
#include "framework/U_Listagem5.h"
#include "platform/db/Field.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"
#include "tests/report/ReportOutput.h"
#include "tests/support/ModalHelper.h"
#include "tests/support/ModuleFixture.h"

using namespace orvex::report;
using orvex::ui::DBGrid;

namespace {

// A list window of the framework's own over ORVEX.LISTA_TESTE, with a grid showing some fields.
class ListaTeste : public TF_EntryGrid5 {
public:
    // The grid the listing is prepared from; its columns are the fields passed in, in that order,
    // titled by the matching entries of titulos.
    DBGrid* Grade;
    // Widths and hidden columns are set in the modelReset handler, so they are applied when the
    // query opens and again on every later reset. The handler reads escondidas when it runs, so a
    // value set after construction but before Show still takes effect.
    ListaTeste(const QStringList& campos, const QStringList& titulos, const QList<int>& larguras) {
        setWindowTitle(QStringLiteral("Clientes"));
        MainTable->setSql({QStringLiteral("SELECT * FROM ORVEX.LISTA_TESTE ORDER BY ID")});
        Grade = new DBGrid(ClientArea);
        Grade->setObjectName(QStringLiteral("Grade"));
        Grade->setDataSource(DS_MainTable);
        Grade->datasetModel()->setFieldColumns(campos, titulos);
        ClientArea->layout()->addWidget(Grade);
        connect(Grade->datasetModel(), &QAbstractItemModel::modelReset, this, [this, larguras] {
            for (int i = 0; i < larguras.size(); ++i) Grade->setColumnWidth(i, larguras[i]);
            for (int c : escondidas) Grade->setColumnHidden(c, true);
        });
    }
    // The reset handler captures this, so the model's connections to this window are dropped here;
    // otherwise a reset after the window is gone would run the handler on a destroyed object.
    ~ListaTeste() override { Grade->datasetModel()->disconnect(this); }
    // Indexes of the grid columns to hide on each model reset; they are only hidden, so each keeps
    // its width.
    QList<int> escondidas;
};

// Statement callback for sqlite3_trace_v2 with SQLITE_TRACE_STMT, where the last argument is the
// statement's UTF-8 text. It counts statements that mention LOGOTIPO in any case, and returns 0 as
// the trace interface expects.
int countLogoQueries(unsigned, void* counter, void*, void* sql) {
    if (QString::fromUtf8(static_cast<const char*>(sql)).contains(QLatin1String("LOGOTIPO"), Qt::CaseInsensitive))
        ++*static_cast<int*>(counter);
    return 0;
}

class ListagemTest : public ModuleFixture {
public:
    // Every test starts with the table created and three rows in it.
    void SetUp() override {
        ModuleFixture::SetUp();
        hostExec(
            "CREATE TABLE ORVEX.LISTA_TESTE (ID NUMERIC(5), NOME VARCHAR(40), VALOR NUMERIC(10,2), "
            "DATA TIMESTAMP(0), OBS VARCHAR(40))");
        linhas(3);
    }
    // Replaces the table's rows with n generated ones. Row i gets ID i, NOME "Cliente i", VALOR
    // i.5 and the day 1 + i % 9, so the day always has one digit; for example, row 1 is dated
    // 2026-12-02 10:30 with VALOR 1.5.
    void linhas(int n) {
        hostExec("DELETE FROM ORVEX.LISTA_TESTE");
        for (int i = 1; i <= n; ++i)
            hostExec(QString("INSERT INTO ORVEX.LISTA_TESTE VALUES (%1, 'Cliente %1', "
                             "%1.5, '2026-12-0%2 10:30:00', 'obs %1')")
                         .arg(i)
                         .arg(1 + i % 9));
    }
    // A list shown (its query open) with the given columns.
    std::unique_ptr<ListaTeste> lista(const QList<int>& larguras, QStringList campos = {},
                                      const QList<int>& escondidas = {}) {
        // By default the fields are the first larguras.size() of ID, NOME, DATA, VALOR, OBS, so
        // each width goes with the field in the same position.
        if (campos.isEmpty()) campos = QStringList{"ID", "NOME", "DATA", "VALOR", "OBS"}.mid(0, larguras.size());
        QStringList titulos;
        // The titles are "Título " plus the field name, which is what the tests look for in the
        // laid-out pages and the PDFs.
        for (const QString& c : campos) titulos << QStringLiteral("Título ") + c;
        auto l = std::make_unique<ListaTeste>(campos, titulos, larguras);
        // Set before Show so that the reset that follows opening the query hides these columns.
        l->escondidas = escondidas;
        l->Show();
        return l;
    }
    // Only the first page is read; the items keep the page model's order, so a detail band gives
    // its cells row by row, column by column.
    static std::vector<const PlacedItem*> texts(const PageModel& m, const QString& band) {
        std::vector<const PlacedItem*> out;
        for (const PlacedItem* i : m.pages.front().inBand(band))
            if (i->kind == ItemKind::Text) out.push_back(i);
        return out;
    }
    // The left of every element of a band, in the band's order, before any margin is added.
    static QList<double> lefts(const ReportBand* band) {
        QList<double> out;
        for (const auto& e : band->elements()) out << e->left;
        return out;
    }
};

// Each column starts 10 after the end of the one before: 1, 1 + 300 + 10 = 311, 311 + 300 + 10 =
// 621. About 921 of columns turn the page to landscape, with a band width of 1047, and the three
// footer labels move right by the same 328.
TEST_F(ListagemTest, ThreeColumnsOf300PixelsTurnThePageToLandscape) {
    auto l = lista({300, 300, 300});
    TF_Listagem5 r;
    r.PreparaDBGrid(l->Grade);
    r.QRLabel1->caption = QStringLiteral("Listagem Clientes");
    EXPECT_EQ(lefts(r.ColumnHeaderBand1), QList<double>({1, 311, 621}));
    EXPECT_EQ(lefts(r.DetailBand1), QList<double>({1, 311, 621}));
    EXPECT_EQ(r.orientation, QPageLayout::Landscape);
    EXPECT_EQ(r.bandWidth(), 1047);
    EXPECT_EQ(r.QRLabel5->left, 393 + 328);
    EXPECT_EQ(r.QRSysData1->left, 451 + 328);
    EXPECT_EQ(r.QRLabel6->left, 624 + 328);

    const PageModel& m = r.prepare();
    ASSERT_EQ(m.pages.size(), 1u);
    // The 10 mm margin in pixels at 96 per inch, about 37.8; every placed item sits at this margin
    // plus its element's left.
    const double margin = 10 / 25.4 * 96;
    // 297 mm is the long side of A4, so the paper is A4 turned to landscape.
    EXPECT_NEAR(m.paper.width(), 297 / 25.4 * 96, 0.01);
    const auto titles = texts(m, "ColumnHeaderBand1");
    ASSERT_EQ(titles.size(), 3u);
    EXPECT_NEAR(titles[2]->rect.left(), margin + 621, 1e-6);
    EXPECT_EQ(titles[1]->text(), QString("Título NOME"));
    EXPECT_TRUE(m.fonts[size_t(titles[0]->font)].bold());
    const auto cells = texts(m, "DetailBand1");
    // Three rows by three columns; cells[4] is the second row's second column, NOME of row 2.
    ASSERT_EQ(cells.size(), 9u);
    EXPECT_EQ(cells[4]->text(), QString("Cliente 2"));
    EXPECT_NEAR(cells[4]->rect.left(), margin + 311, 1e-6);
    EXPECT_NEAR(cells[4]->rect.width(), 300, 1e-6);
    // Page number against the right edge of the landscape band.
    const auto page = m.pages[0].find("QRSysData2");
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0]->text(), QString("1"));
    // The page number ends at the right edge of the 1047 landscape band.
    EXPECT_NEAR(page[0]->rect.right(), margin + 1047, 1e-6);
    EXPECT_NEAR(m.pages[0].find("QRLabel5")[0]->rect.left(), margin + 721, 1e-6);

    const QString pdf = reportOutput("listing-three-300px-columns-landscape.pdf");
    r.printToPdf(pdf);
    const QStringList info = pdfPagesAndSize(pdf);
    EXPECT_EQ(info.value(0), QString("1"));
    // 297 mm is 841.89 points, which pdfinfo may print rounded either way.
    EXPECT_TRUE(info.value(1).startsWith("842 x 595") || info.value(1).startsWith("841.89 x 595"))
        << info.value(1).toStdString();
    const QString text = pdfText(pdf);
    for (const char* s : {"Listagem Clientes", "Título ID", "Título NOME", "Título DATA", "Cliente 3",
                          "ORVEX - Sistemas Corporativos", "Emissão:", "Página:"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
}

// No orientation has room for a 1200 column, so ID is dropped. NOME then starts at 1 and DATA at 1
// + 100 + 10 = 111, and the landscape shift of the footer labels is applied a single time.
TEST_F(ListagemTest, ColumnThatCannotFitIsLeftOutAndTheNextTakesItsPlace) {
    auto l = lista({1200, 100, 200});
    TF_Listagem5 r;
    r.PreparaDBGrid(l->Grade);
    r.QRLabel1->caption = QStringLiteral("Listagem Clientes");
    EXPECT_EQ(r.orientation, QPageLayout::Landscape);
    EXPECT_EQ(lefts(r.ColumnHeaderBand1), QList<double>({1, 111}));
    EXPECT_EQ(r.QRLabel5->left, 393 + 328);  // moved once only
    const PageModel& m = r.prepare();
    const auto titles = texts(m, "ColumnHeaderBand1");
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0]->text(), QString("Título NOME"));
    const QString pdf = reportOutput("listing-1200px-first-column-dropped.pdf");
    r.printToPdf(pdf);
    const QString text = pdfText(pdf);
    EXPECT_FALSE(text.contains("Título ID"));
    EXPECT_TRUE(text.contains("Título NOME"));
    EXPECT_TRUE(text.contains("Título DATA"));
}

// Each kind of grid source is prepared through a pointer to its member function. The plain grid
// and the table view keep the hidden NOME column (three columns at 1, 111, 221), while the banded
// view leaves it out (two columns).
TEST_F(ListagemTest, HiddenColumnPrintsInPlainGridAndTableViewButNotInBandedView) {
    struct Caso {
        const char* kind;
        void (TF_Listagem5::*prepara)(QObject*);
        QList<double> lefts;
    } casos[] = {{"plain-grid", &TF_Listagem5::PreparaDBGrid, {1, 111, 221}},
                 {"table-view", &TF_Listagem5::PreparaView, {1, 111, 221}},
                 {"banded-view", &TF_Listagem5::PreparaBandedView, {1, 111}}};
    auto l = lista({100, 100, 100}, {}, {1});
    ASSERT_TRUE(l->Grade->isColumnHidden(1));
    EXPECT_EQ(l->Grade->columns()[1].width, 100);  // a hidden column keeps its width for the listing
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.kind);
        TF_Listagem5 r;
        (r.*c.prepara)(l->Grade);
        r.QRLabel1->caption = QStringLiteral("Listagem Clientes");
        EXPECT_EQ(lefts(r.ColumnHeaderBand1), c.lefts);
        EXPECT_EQ(r.orientation, QPageLayout::Portrait);
        const QString pdf = reportOutput(QString("listing-hidden-column-%1.pdf").arg(c.kind));
        r.printToPdf(pdf);
        // NOME's title reaches the PDF exactly when the case lays out three columns.
        EXPECT_EQ(pdfText(pdf).contains("Título NOME"), c.lefts.size() == 3);
    }
}

// With a plain grid as the source, only Integer and Float fields are numeric; with a view, String
// and DateTime also are. Date, WideString, Memo and Blob are numeric for neither, and a null field
// is never numeric.
TEST_F(ListagemTest, NumericColumnsByFieldTypeAndGridKind) {
    using orvex::db::FieldType;
    struct {
        FieldType type;
        bool grade, visao;
    } tipos[] = {{FieldType::Integer, true, true}, {FieldType::Float, true, true},
                 {FieldType::String, false, true}, {FieldType::DateTime, false, true},
                 {FieldType::Date, false, false},  {FieldType::WideString, false, false},
                 {FieldType::Memo, false, false},  {FieldType::Blob, false, false}};
    for (const auto& t : tipos) {
        const orvex::db::Field f(nullptr, "F", t.type, 0, 0);
        EXPECT_EQ(TF_Listagem5::Numerico(&f, TF_Listagem5::Origem::Grade), t.grade) << int(t.type);
        EXPECT_EQ(TF_Listagem5::Numerico(&f, TF_Listagem5::Origem::Visao), t.visao) << int(t.type);
    }
    EXPECT_FALSE(TF_Listagem5::Numerico(nullptr, TF_Listagem5::Origem::Visao));

    // ID integer, NOME string, DATA date-time, VALOR float, as printed by the plain grid and a view.
    auto l = lista({60, 150, 150, 90});
    for (bool visao : {false, true}) {
        SCOPED_TRACE(visao ? "view" : "plain grid");
        TF_Listagem5 r;
        visao ? r.PreparaView(l->Grade) : r.PreparaDBGrid(l->Grade);
        r.QRLabel1->caption = QStringLiteral("Listagem Clientes");
        const PageModel& m = r.prepare();
        const auto titles = texts(m, "ColumnHeaderBand1");
        const auto cells = texts(m, "DetailBand1");
        ASSERT_EQ(titles.size(), 4u);
        // The view counts NOME (a string) and DATA (a date-time) as numeric, so they are right
        // aligned there and left aligned under the plain grid. Titles take the same alignment as
        // their cells.
        const HAlign texto = visao ? HAlign::Right : HAlign::Left;
        const HAlign esperado[] = {HAlign::Right, texto, texto, HAlign::Right};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(titles[size_t(i)]->alignment, esperado[i]) << i;
            EXPECT_EQ(cells[size_t(i)]->alignment, esperado[i]) << i;
        }
        // Row 1 has the day 1 + 1 % 9 = 2.
        EXPECT_EQ(cells[2]->text(), QString("02/12/2026 10:30:00"));
        EXPECT_EQ(cells[3]->text(), QString("1,50"));  // the session's notation, the column's two decimals
        r.printToPdf(reportOutput(visao ? "listing-alignment-table-view.pdf" : "listing-alignment-plain-grid.pdf"));
    }
}

// Even with no rows, the report yields one page with the title, the column titles and page number
// 1, and nothing in the detail band.
TEST_F(ListagemTest, EmptyDatasetGivesOnePageWithHeaderAndFooter) {
    linhas(0);
    auto l = lista({100, 200});
    TF_Listagem5 r;
    r.PreparaDBGrid(l->Grade);
    r.QRLabel1->caption = QStringLiteral("Listagem Clientes");
    const PageModel& m = r.prepare();
    ASSERT_EQ(m.pages.size(), 1u);
    EXPECT_TRUE(texts(m, "DetailBand1").empty());
    EXPECT_EQ(texts(m, "ColumnHeaderBand1").size(), 2u);
    EXPECT_EQ(m.pages[0].find("QRLabel1")[0]->text(), QString("Listagem Clientes"));
    EXPECT_EQ(m.pages[0].find("QRSysData2")[0]->text(), QString("1"));
    const QString pdf = reportOutput("listing-empty-dataset.pdf");
    r.printToPdf(pdf);
    EXPECT_EQ(pdfPagesAndSize(pdf).value(0), QString("1"));
    EXPECT_TRUE(pdfText(pdf).contains("ORVEX - Sistemas Corporativos"));
}

// 130 rows fill three pages. Company 1 has a logo and company 2 has none; in both cases the logo
// is looked up once per report, not once per page.
TEST_F(ListagemTest, LogoIsReadOncePerReportAndMissingLogoLeavesTheFrameEmpty) {
    linhas(130);  // three pages
    for (int empresa : {1, 2}) {
        SCOPED_TRACE(empresa);
        session(QString("CODIGO_EMPRESA = %1").arg(empresa));
        auto l = lista({100, 200});
        int consultas = 0;
        // Statements are counted by the embedded engine's trace; the server has no such hook per connection.
        sqlite3* traced = hostDb->sqliteHandle();
        if (traced) sqlite3_trace_v2(traced, SQLITE_TRACE_STMT, countLogoQueries, &consultas);
        TF_Listagem5 r;
        r.PreparaDBGrid(l->Grade);
        r.QRLabel1->caption = QStringLiteral("Listagem Clientes");
        const PageModel& m = r.prepare();
        if (traced) {
            // The trace is removed before consultas, a local of this iteration, goes out of scope,
            // so later statements are not counted into a dead variable.
            sqlite3_trace_v2(traced, 0, nullptr, nullptr);
            EXPECT_EQ(consultas, 1);
        }
        EXPECT_EQ(r.QRImage1->tag, 1);
        ASSERT_EQ(m.pages.size(), 3u);
        for (const ReportPage& p : m.pages) {
            const auto logo = p.find("QRImage1");
            // Company 1's logo is placed on every page at 145 by 61, while company 2 leaves the
            // frame empty on all three.
            EXPECT_EQ(logo.size(), empresa == 1 ? 1u : 0u);
            if (!logo.empty()) {
                EXPECT_EQ(logo[0]->rect.size(), QSizeF(145, 61));
            }
        }
        EXPECT_EQ(m.pages[2].find("QRSysData2")[0]->text(), QString("3"));
        if (empresa == 2) r.printToPdf(reportOutput("listing-company-without-logo.pdf"));
    }
}

// The added column names a field the dataset lacks. Its title is still printed and, since a
// missing field is not numeric, left aligned; its cells are empty.
TEST_F(ListagemTest, UnboundColumnPrintsItsTitleOverEmptyCells) {
    auto l = lista({100});
    TF_Listagem5 r;
    r.PreparaDBGrid(l->Grade);
    r.AdicionaColuna({QStringLiteral("Sem campo"), 120, QStringLiteral("NAO_EXISTE"), nullptr, true},
                     TF_Listagem5::Origem::Visao);
    const PageModel& m = r.prepare();
    const auto titles = texts(m, "ColumnHeaderBand1");
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[1]->text(), QString("Sem campo")) << titles[1]->text().toStdString();
    EXPECT_EQ(titles[1]->alignment, HAlign::Left);
    const auto cells = texts(m, "DetailBand1");
    // Three rows by two columns; cells[1] is the added column's cell in the first row.
    ASSERT_EQ(cells.size(), 6u);
    EXPECT_EQ(cells[1]->text(), QString());
}

// The print command of the list window: the preview runs modally under the list's title in the
// active language, and the listing is freed when it closes.
TEST_F(ListagemTest, PrintCommandPreviewsTheTitledListingAndFreesIt) {
    // One case per language with the title the listing must carry; only the Spanish one also
    // writes a PDF.
    struct {
        int language;
        const char* title;
        const char* pdf;
    } casos[] = {{1, "Listagem Clientes", nullptr},
                 {2, "ListadoClientes", "listing-spanish-title.pdf"},
                 {3, "ReportClientes", nullptr}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.language);
        // Switches the session's language before the list is built, so the listing picks up this
        // case's language.
        module::dbSync(0, &handle, QString("LANGUAGE=%1").arg(c.language).toUtf8().constData());
        auto l = lista({100, 200});
        // Gives the print command a grid to list from; without it the command does nothing, as the
        // next test shows.
        l->DBGridListagem = l->Grade;
        ASSERT_TRUE(l->B_Print->isEnabled());
        QPointer<TF_Listagem5> visto;
        QString caption, titulo;
        // Runs when the preview goes modal. It reads the title off the listing's first page while
        // the listing still exists, then closes the preview so the command can return.
        onNextModal([&](QWidget* w) {
            caption = w->windowTitle();
            EXPECT_NE(w->findChild<QAction*>("SalvarPdf"), nullptr);  // the user can also save a PDF
            // The guarded pointer becomes null once the listing is deleted, which is checked after
            // the command returns.
            visto = F_Listagem5;
            if (F_Listagem5) {
                titulo = F_Listagem5->pageModel().pages.at(0).find("QRLabel1").at(0)->text();
                if (c.pdf) F_Listagem5->printToPdf(reportOutput(c.pdf));
            }
            w->close();
        });
        // The Spanish case goes through the menu action and the others through the button, so both
        // ways into the command are tried.
        if (c.language == 2)
            l->Imprime1->trigger();
        else
            l->B_Print->click();
        // The preview's caption is the same in every language.
        EXPECT_EQ(caption, QString("Visualização"));
        EXPECT_EQ(titulo, QString::fromUtf8(c.title)) << titulo.toStdString();
        EXPECT_TRUE(visto.isNull());  // freed
        EXPECT_EQ(F_Listagem5, nullptr);
        if (c.pdf) {
            EXPECT_TRUE(pdfText(reportOutput(c.pdf)).contains(QString::fromUtf8(c.title)));
            // The PDF's title is the listing's own.
            QString metadado;
            // mid(6) skips the "Title:" label of pdfinfo's line.
            for (const QString& linha : poppler("pdfinfo", {reportOutput(c.pdf)}).split('\n'))
                if (linha.startsWith("Title:")) metadado = linha.mid(6).trimmed();
            EXPECT_EQ(metadado, QString::fromUtf8(c.title));
        }
    }
}

// Without DBGridListagem, clicking print must open no modal window at all.
TEST_F(ListagemTest, PrintCommandWithoutSourceDoesNothingAndAFailureStillFreesTheListing) {
    auto l = lista({100});
    bool modal = false;
    auto cancel = onNextModal(
        [&](QWidget* w) {
            modal = true;
            w->close();
        },
        nullptr, 500);
    l->B_Print->click();
    // The wait outlasts the 500 given to the handler, and the flag is then set so the handler
    // cannot fire on the error dialog later in this test.
    QTest::qWait(600);
    *cancel = true;
    EXPECT_FALSE(modal);

    // The rows cannot be read: the listing is freed and the failure reaches the error dialog.
    l->DBGridListagem = l->Grade;
    // The table is pointed at a table that does not exist, so reading the rows for the listing
    // fails.
    l->MainTable->close();
    l->MainTable->setSql({QStringLiteral("SELECT * FROM ORVEX.TABELA_QUE_NAO_EXISTE")});
    l->B_Print->setEnabled(true);  // a closed list disables Imprime; here the failure is what is tried
    QString mensagem;
    onNextModal([&](QWidget* w) {
        // Only the error dialog's technical message is kept; any other modal is just closed.
        if (F_Erro && w == F_Erro) mensagem = F_Erro->MensagemTecnica;
        w->close();
    });
    l->B_Print->click();
    EXPECT_TRUE(mensagem.contains("TABELA_QUE_NAO_EXISTE", Qt::CaseInsensitive)) << mensagem.toStdString();
    // The failed listing is not left behind.
    EXPECT_EQ(F_Listagem5, nullptr);
}

}  // namespace
