/*
 * Runs the database package that records accounting-posting inconsistencies, lists them in a
 * read-only grid with a row-count footer and a printable A4 report, and then empties the table
 * again. ProcessaInconsistenciaContabil sets the order: record the rows, build the window (its
 * constructor builds the report and opens the query), reopen the query, show the window modally
 * only when there are rows, delete it, and then clear. The grid, the footer and the report all
 * read the one Q_Inconsistencia query, through DS_Inconsistencia and a report data source.
 * FormCreate works out the company and period texts, and RelatorioBeforePrint copies them onto the
 * header labels before each print.
 */
#include "accounting/U_ProcessarContabilizacaoInconsistencia.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QVBoxLayout>

#include "dbroutines/U_RotinasBanco.h"
#include "platform/core/FormatSettings.h"
#include "platform/report/QueryDataSource.h"
#include "platform/ui/Application.h"

using namespace orvex::report;

// Set just after the window is created in ProcessaInconsistenciaContabil, and put back to null
// after it is deleted there.
TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia = nullptr;

namespace {
// One anonymous block on a query of its own on the module's alias.
void executaBloco(const QString& bloco) {
    // A new query for each block keeps Q_Inconsistencia's result set untouched; execSQL expects no
    // rows back, and errors are left to the caller.
    orvex::db::Query q;
    q.setDatabaseName(QStringLiteral("Data_Base"));
    q.setSql({bloco});
    q.execSQL();
}
}  // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* parent)
    : TF_Single_Form5(parent) {
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(663, 420);
    move(104, 115);

    Panel_ToolBar->addSeparator(QStringLiteral("ToolButton1"), true);
    // Fetched by the same name that was just given to the separator.
    ToolButton1 = Panel_ToolBar->findChild<QWidget*>(QStringLiteral("ToolButton1"));
    B_Imprime = Panel_ToolBar->addButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                                         QStringLiteral("Imprimir o relatório"), true);
    // The click goes through the application's guard instead of letting a print error escape the
    // Qt signal.
    connect(B_Imprime, &QToolButton::clicked, this,
            [this] { orvex::ui::Application::instance().guard([this] { B_ImprimeClick(); }); });

    Q_Inconsistencia = new orvex::db::Query(this);
    Q_Inconsistencia->setObjectName(QStringLiteral("Q_Inconsistencia"));
    Q_Inconsistencia->setDatabaseName(QStringLiteral("Data_Base"));
    // descricao is the error text cut to its first 250 characters for the grid. The report's memo
    // uses the full DESCRICAO_ERRO that i.* brings. Rows come sorted by date, then by species.
    Q_Inconsistencia->setSql({QStringLiteral("select i.*,"),
                              QStringLiteral("substr(i.descricao_erro, 1, 250) descricao"),
                              QStringLiteral("from orvex_fis.inconsistencia_contabilizacao i"),
                              QStringLiteral("order by i.data,"), QStringLiteral("i.especie")});
    DS_Inconsistencia = new orvex::db::DataSource(this);
    DS_Inconsistencia->setObjectName(QStringLiteral("DS_Inconsistencia"));
    DS_Inconsistencia->setDataSet(Q_Inconsistencia);

    auto* area = new QVBoxLayout(ClientArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    cxGrid1 = new orvex::ui::DBGrid(ClientArea);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setReadOnly(true);
    cxGrid1->setDataSource(DS_Inconsistencia);
    cxGrid1DBTableView1 = cxGrid1->datasetModel();
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    // Field names and captions are paired by position. Columns 0 to 4 get widths in colunas, and
    // the sixth (Descrição) takes what is left through stretchLastSection.
    cxGrid1DBTableView1->setFieldColumns(
        {QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("DATA"), QStringLiteral("CHAVE"), QStringLiteral("ESPECIE"),
         QStringLiteral("DOCUMENTO"), QStringLiteral("DESCRICAO")},
        {QStringLiteral("Empresa"), QStringLiteral("Data"), QStringLiteral("Chave"), QStringLiteral("Espécie"),
         QStringLiteral("Documento"), QStringLiteral("Descrição")});
    cxGrid1->verticalHeader()->hide();
    cxGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    area->addWidget(cxGrid1, 1);
    cxGrid1Footer = new QLabel(ClientArea);
    cxGrid1Footer->setObjectName(QStringLiteral("cxGrid1Footer"));
    cxGrid1Footer->setFrameShape(QFrame::StyledPanel);
    cxGrid1Footer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* footerRow = new QHBoxLayout();
    footerRow->setContentsMargins(0, 0, 0, 0);
    footerRow->addWidget(cxGrid1Footer);
    footerRow->addStretch(1);
    area->addLayout(footerRow);
    const auto colunas = [this] {
        // The widths of the design, or what a column's title and values need (a date and time);
        // the description takes the rest of the window.
        const int larguras[] = {76, 74, 69, 126, 146};
        // contentWidth depends on the loaded rows. For example, if the dates need 120 px, column 1
        // becomes max(74, 120) = 120, and a narrower column keeps its design width.
        for (int i = 0; i < 5; ++i) cxGrid1->setColumnWidth(i, std::max(larguras[i], cxGrid1->contentWidth(i)));
        atualizaRodape();
    };
    // Each open resets the model, so the widths and the footer are recomputed for every new
    // result. Later fetches only update the footer. Column resizes also update it, because the
    // footer's width follows column 0.
    connect(cxGrid1DBTableView1, &QAbstractItemModel::modelReset, this, colunas);
    connect(cxGrid1DBTableView1, &QAbstractItemModel::rowsInserted, this, [this] { atualizaRodape(); });
    connect(cxGrid1->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { atualizaRodape(); });

    // The query is opened last, after the modelReset connection exists, so the first load already
    // sizes the columns and sets the footer.
    criaRelatorio();
    FormCreate();
    Q_Inconsistencia->open();  // active in the design: open as soon as the window exists
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() {
    // A throwing destructor would end the program, so an error while closing is swallowed.
    try {
        Q_Inconsistencia->close();
    } catch (...) {
    }
}

QString TF_ProcessarContabilizacaoInconsistencia::TextoTotal(int linhas) {
    // Brazilian grouping and no space after the colon: 1234 rows gives "Total:1.234".
    return QStringLiteral("Total:") + QLocale(QLocale::Portuguese, QLocale::Brazil).toString(linhas);
}

void TF_ProcessarContabilizacaoInconsistencia::atualizaRodape() {
    // The count of every row, not only of those fetched for the screen so far.
    const int linhas = Q_Inconsistencia->active() ? Q_Inconsistencia->recordCount() : 0;
    cxGrid1Footer->setText(TextoTotal(linhas));
    // The footer is at least as wide as column 0, so it sits under Empresa. With column 0 at 76 px
    // and text needing 90 px, the footer is 90 px.
    cxGrid1Footer->setFixedWidth(std::max(cxGrid1->columnWidth(0), cxGrid1Footer->sizeHint().width()));
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate() {
    // The current company code is converted to a number to look up its name.
    TextoEmpresa = NomeEmpresa(EmpresaCorrente().toDouble());
    const QString formato = orvex::FormatSettings::qtShortDateFormat();
    // Both ends of the period are the server's current date, in the platform's short date format,
    // so the line reads as that date twice joined by " a ".
    TextoPeriodo = DataHoraServidor().date().toString(formato) + QStringLiteral(" a ") +
                   DataHoraServidor().date().toString(formato);
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow() {
    // Only forwards to the base form.
    TF_Single_Form5::FormShow();
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint() {
    // Runs before each print and replaces the "-" placeholders that criaRelatorio set.
    pplbEmpresa->caption = TextoEmpresa;
    pplbPeriodo->caption = TextoPeriodo;
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick() {
    // The platform's print dialog: printer, copies, or a PDF file (offered when there is no printer).
    Relatorio->prepare();
    Relatorio->printWithDialog(this, QStringLiteral("Inconsistencias_Contabeis.pdf"));
}

void TF_ProcessarContabilizacaoInconsistencia::criaRelatorio() {
    // Every position and size below is in millimetres.
    Relatorio = new Report(Unit::Millimetre, this);
    Relatorio->setObjectName(QStringLiteral("Relatorio"));
    Relatorio->pageSize = QPageSize::A4;
    // The order is left, top, right, bottom: a quarter inch (6.35 mm) on three sides and three
    // quarters of an inch (19.05 mm) at the bottom.
    Relatorio->margins = QMarginsF(6.35, 6.35, 6.35, 19.05);
    Relatorio->documentName = QStringLiteral("Report");
    Relatorio->title = QStringLiteral("Report");
    // The report walks the same query as the grid, so it prints the rows and the order the grid
    // shows.
    Relatorio->setDataSource(std::make_unique<QueryDataSource>(Q_Inconsistencia));
    Relatorio->beforePrint = [this] { RelatorioBeforePrint(); };

    auto arial = [](int pt, bool bold = false, bool italic = false) {
        QFont f(QStringLiteral("Arial"));
        // The sans-serif hint lets Qt substitute a similar font where Arial is missing.
        f.setStyleHint(QFont::SansSerif);
        f.setPointSize(pt);
        f.setBold(bold);
        f.setItalic(italic);
        return f;
    };
    Relatorio->font = arial(8);
    // Every text element is transparent and black. Whether it auto-sizes is left to the caller.
    auto texto = [&](ReportBand* b, ElementKind k, const char* name, double l, double t, double w, const QFont& f,
                     bool autoSize) {
        ReportElement* e = b->add(k, QString::fromLatin1(name));
        e->left = l;
        e->top = t;
        e->width = w;
        e->font = f;
        e->autoSize = autoSize;
        e->transparent = true;
        e->color = Qt::black;
        return e;
    };
    auto label = [&](ReportBand* b, const char* name, double l, double t, double w, const QString& caption,
                     const QFont& f) {
        // Labels always auto-size, so the column captions below can pass a width of 0.
        ReportElement* e = texto(b, ElementKind::Label, name, l, t, w, f, true);
        e->caption = caption;
        return e;
    };
    // A pen of 0.75 pt is 0.75 × 25.4 / 72 ≈ 0.265 mm, the same as the line's height.
    auto linha = [&](ReportBand* b, const char* name, double l, double t, double w) {
        ReportElement* e = b->add(ElementKind::Shape, QString::fromLatin1(name));
        e->shape = ShapeKind::HorizontalLine;
        e->left = l;
        e->top = t;
        e->width = w;
        e->height = 0.265;
        e->penWidthPt = 0.75;
        return e;
    };

    ReportBand* header = Relatorio->addBand(BandKind::PageHeader, QStringLiteral("ppHeaderBand1"));
    // The header is 38.1 mm tall, so the last rule at 37.306 mm still fits inside it.
    header->height = 38.100;
    ppLabel1 = label(header, "ppLabel1", 99.748, 11.377, 97.102,
                     QStringLiteral("Relação Inconsistências Contabilização"), arial(14, true));
    ppLabel1->alignment = HAlign::Right;
    ppLine1 = linha(header, "ppLine1", 0.265, 18.256, 202.142);
    ppLabel2 = label(header, "ppLabel2", 0.794, 20.638, 14.023, QStringLiteral("Empresa:"), arial(9, false, true));
    pplbEmpresa =
        texto(header, ElementKind::Label, "pplbEmpresa", 15.610, 20.638, 113.242, arial(9, false, true), false);
    pplbEmpresa->caption = QStringLiteral("-");
    ppLabel3 = label(header, "ppLabel3", 2.117, 25.400, 12.700, QStringLiteral("Período:"), arial(9, false, true));
    pplbPeriodo =
        texto(header, ElementKind::Label, "pplbPeriodo", 15.610, 25.400, 67.733, arial(9, false, true), false);
    pplbPeriodo->caption = QStringLiteral("-");
    ppLine2 = linha(header, "ppLine2", 0, 32.808, 202.142);
    // The caption x positions line up with the detail fields below, such as Data at 13.229,
    // Documento at 86.519 and Descrição at 107.950.
    ppLabel5 = label(header, "ppLabel5", 0.794, 33.338, 0, QStringLiteral("Empresa"), arial(8));
    ppLabel4 = label(header, "ppLabel4", 13.229, 33.338, 0, QStringLiteral("Data"), arial(8));
    ppLabel8 = label(header, "ppLabel8", 40.217, 33.338, 0, QStringLiteral("Chave"), arial(8));
    ppLabel6 = label(header, "ppLabel6", 49.477, 33.338, 0, QStringLiteral("Espécie"), arial(8));
    ppLabel7 = label(header, "ppLabel7", 86.519, 33.338, 0, QStringLiteral("Documento"), arial(8));
    ppLabel9 = label(header, "ppLabel9", 107.950, 33.338, 0, QStringLiteral("Descrição"), arial(8));
    ppLine3 = linha(header, "ppLine3", 0, 37.306, 202.142);

    ReportBand* detail = Relatorio->addBand(BandKind::Detail, QStringLiteral("ppDetailBand1"));
    // One printed row takes 3.704 mm.
    detail->height = 3.704;
    // Detail fields sit at the band's top and keep fixed widths, so each value stays inside its
    // column. The kind defaults to DataText.
    auto campo = [&](const char* name, double l, double w, const char* field, ElementKind k = ElementKind::DataText) {
        ReportElement* e = texto(detail, k, name, l, 0, w, arial(8), false);
        e->fieldName = QString::fromLatin1(field);
        return e;
    };
    ppDBText5 = campo("ppDBText5", 0.529, 11.113, "CODIGO_EMPRESA");
    // Numeric codes are right-aligned; CHAVE below is aligned the same way.
    ppDBText5->alignment = HAlign::Right;
    ppDBText4 = campo("ppDBText4", 13.229, 16.933, "DATA");
    ppDBText8 = campo("ppDBText8", 30.956, 17.463, "CHAVE");
    ppDBText8->alignment = HAlign::Right;
    ppDBText6 = campo("ppDBText6", 49.213, 35.983, "ESPECIE");
    ppDBText12 = campo("ppDBText12", 86.519, 20.638, "DOCUMENTO");
    // Bound to the full DESCRICAO_ERRO rather than to the grid's 250-character cut, and set as a
    // memo element.
    ppDBMemo1 = campo("ppDBMemo1", 107.950, 85.461, "DESCRICAO_ERRO", ElementKind::Memo);

    ReportBand* footer = Relatorio->addBand(BandKind::PageFooter, QStringLiteral("ppFooterBand1"));
    footer->height = 5.027;
    ppLine6 = linha(footer, "ppLine6", 0, 0, 202.142);
    ppLabel28 =
        label(footer, "ppLabel28", 0, 0.529, 52.652, QStringLiteral("Orvex - Sistemas Corporativos - RB"), arial(9));
    ppLabel29 = label(footer, "ppLabel29", 138.377, 0.529, 14.023, QStringLiteral("Emissão:"), arial(9));
    ppSystemVariable5 =
        texto(footer, ElementKind::SystemData, "ppSystemVariable5", 153.723, 0.529, 16.404, arial(9), true);
    // Prints the date of issue; the element further on prints the page number, right-aligned in
    // its narrow box.
    ppSystemVariable5->systemData = SystemDataKind::Date;
    ppLabel30 = label(footer, "ppLabel30", 178.859, 0.529, 7.408, QStringLiteral("Pag.:"), arial(9));
    ppSystemVariable6 =
        texto(footer, ElementKind::SystemData, "ppSystemVariable6", 194.998, 0.529, 1.852, arial(9), true);
    ppSystemVariable6->systemData = SystemDataKind::PageNumber;
    ppSystemVariable6->alignment = HAlign::Right;
}

void ProcessaInconsistenciaContabil() {
    // This runs outside the try: if recording fails, no window is made and nothing is cleared.
    executaBloco(QStringLiteral("BEGIN") +
                 QStringLiteral("  ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;") +
                 QStringLiteral("END;"));
    // Holds a failure from the window steps, so the clearing still runs before it is rethrown.
    std::exception_ptr falha;
    TF_ProcessarContabilizacaoInconsistencia* janela = nullptr;
    try {
        janela = orvex::ui::Application::instance().own(new TF_ProcessarContabilizacaoInconsistencia());
        F_ProcessarContabilizacaoInconsistencia = janela;
        // Closing and reopening runs the select again, so the emptiness test reads a fresh result.
        janela->Q_Inconsistencia->close();
        janela->Q_Inconsistencia->open();
        // With no rows the window is never shown, but the table is still cleared.
        if (!janela->Q_Inconsistencia->isEmpty()) janela->ShowModal();
    } catch (...) {
        falha = std::current_exception();
    }
    // The window's query lets go of its rows before the table is emptied.
    delete janela;
    // The global is reset only if it still points at the window deleted here.
    if (F_ProcessarContabilizacaoInconsistencia == janela) F_ProcessarContabilizacaoInconsistencia = nullptr;
    try {
        // Runs on both the normal and the failed path.
        executaBloco(QStringLiteral("BEGIN") +
                     QStringLiteral("  ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;") +
                     QStringLiteral("  DELETE ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;"));
    } catch (const std::exception& limpeza) {
        // Only the clearing failed, so its own exception is rethrown as it was.
        if (!falha) throw;
        // Both failed: the user hears of both.
        QString primeira;
        try {
            std::rethrow_exception(falha);
        } catch (const std::exception& e) {
            // If the first failure isn't a std::exception, its text stays empty and only the
            // clearing's message follows the newline.
            primeira = QString::fromUtf8(e.what());
        } catch (...) {
        }
        throw orvex::Error(primeira + QLatin1Char('\n') + QString::fromUtf8(limpeza.what()));
    }
    // The clearing worked but an earlier step failed, so that failure is passed on unchanged.
    if (falha) std::rethrow_exception(falha);
}
