/*
 * Builds a listing report from a list window's grid. ImprimeListagem picks the first print source
 * given, and the matching Prepara method takes the grid's query and columns. AdicionaColuna then
 * places each column's bold title in the grey header band and its data cell in the detail band,
 * left to right. The page turns to landscape once, when a column would pass the band's right edge,
 * and a column that still does not fit is removed. The report is titled and previewed, then
 * deleted by a scope guard, which also clears F_Listagem5 if it still points at this report.
 */
#include "framework/U_Listagem5.h"

#include <QScopeGuard>

#include "platform/core/Exceptions.h"
#include "platform/report/QueryDataSource.h"
#include "platform/ui/Application.h"

using namespace orvex::report;
using orvex::db::FieldType;

TF_Listagem5* F_Listagem5 = nullptr;

namespace {
orvex::ui::DBGrid* grade(QObject* o) {
    auto* g = dynamic_cast<orvex::ui::DBGrid*>(o);
    // Any object other than a DBGrid throws before anything is prepared.
    if (!g) throw orvex::Error(QStringLiteral("The print source is not a data grid"));
    return g;
}
}  // namespace

// Adapts the inherited template: a taller header with the title lower down, the header rule and
// footer rule turned off in favour of a thin top frame on the footer band, and the footer texts
// moved up.
TF_Listagem5::TF_Listagem5(QObject* parent) : TF_Relatorio_Default5(parent) {
    setObjectName(QStringLiteral("F_Listagem5"));
    QRBand2->height = 66;
    QRLabel1->top = 40;
    QRImage1->height = 61;
    QRShape2->enabled = false;
    QRBand4->frame.top = true;
    QRBand4->frame.color = Qt::black;
    QRBand4->frame.widthPt = 0.75;  // one report pixel
    ShapeRodape->enabled = false;
    QRLabel4->top = 4;
    QRLabel6->top = 4;
    QRSysData2->top = 4;
    QRLabel5->left = 393;
    QRLabel5->top = 4;
    QRSysData1->left = 451;
    QRSysData1->top = 4;

    // Both bands start empty; AdicionaColuna fills them at run time.
    ColumnHeaderBand1 = addBand(BandKind::ColumnHeader, QStringLiteral("ColumnHeaderBand1"));
    ColumnHeaderBand1->height = 20;
    ColumnHeaderBand1->background = QColor(192, 192, 192);
    DetailBand1 = addBand(BandKind::Detail, QStringLiteral("DetailBand1"));
    DetailBand1->height = 17;
    DetailBand1->background = Qt::white;
}

// Example: a DateTime field is right-aligned when it comes from a view (Visao) and left-aligned
// from a plain grid. Integer and Float are right-aligned from either source, and every other type
// is left-aligned.
bool TF_Listagem5::Numerico(const orvex::db::Field* field, Origem origem) {
    if (!field) return false;  // a column bound to no field prints as text
    switch (field->dataType()) {
        case FieldType::Integer:
        case FieldType::Float:
            return true;
        case FieldType::String:
        case FieldType::DateTime:
            return origem == Origem::Visao;
        default:
            return false;
    }
}

void TF_Listagem5::PreparaDBGrid(QObject* Grid) {
    orvex::ui::DBGrid* g = grade(Grid);
    // A grid without a data source passes a null dataset, which Prepara turns into a report with
    // header and footer only.
    Prepara(g->dataSource() ? g->dataSource()->dataSet() : nullptr, g->columns(), Origem::Grade, false);
}

void TF_Listagem5::PreparaView(QObject* View) {
    orvex::ui::DBGrid* g = grade(View);
    Prepara(g->datasetModel() ? g->datasetModel()->query() : nullptr, g->columns(), Origem::Visao, false);
}

void TF_Listagem5::PreparaBandedView(QObject* View) {
    orvex::ui::DBGrid* g = grade(View);
    Prepara(g->datasetModel() ? g->datasetModel()->query() : nullptr, g->columns(), Origem::Visao, true);
}

void TF_Listagem5::Prepara(orvex::db::Query* dataset, const QList<orvex::ui::GridColumn>& columns, Origem origem,
                           bool somenteVisiveis) {
    DataSet = dataset;
    if (!DataSet) return;  // header and footer only
    // The report reads its rows through a QueryDataSource over the grid's query. No columns are
    // added when the dataset is null, because of the return above.
    setDataSource(std::make_unique<QueryDataSource>(DataSet));
    for (const orvex::ui::GridColumn& c : columns)
        if (c.visible || !somenteVisiveis) AdicionaColuna(c, origem);
}

void TF_Listagem5::AdicionaColuna(const orvex::ui::GridColumn& Column, Origem origem) {
    const bool numerico = Numerico(Column.field, origem);
    const HAlign alinhamento = numerico ? HAlign::Right : HAlign::Left;
    double left = 1;
    bool primeiro = true;
    // The new column starts 10 pixels after the rightmost right edge among the titles already in
    // the band, or at 1 when the band is empty. Example: titles at 1 (width 80) and 91 (width 60)
    // put the next column at 161.
    for (const auto& e : ColumnHeaderBand1->elements()) {
        left = primeiro ? e->left + e->width + 10 : std::max(left, e->left + e->width + 10);
        primeiro = false;
    }
    // The counter only grows, even when a column is removed below, so element names stay unique.
    ++m_colunas;
    ReportElement* titulo =
        ColumnHeaderBand1->add(ElementKind::Label, QStringLiteral("QRLabelColuna%1").arg(m_colunas));
    titulo->autoSize = false;
    titulo->caption = Column.caption;
    titulo->left = left;
    titulo->width = Column.width;
    QFont negrito = font;
    negrito.setBold(true);
    titulo->font = negrito;
    titulo->alignment = alinhamento;
    titulo->transparent = true;

    ReportElement* dado = DetailBand1->add(ElementKind::DataText, QStringLiteral("QRDBTextColuna%1").arg(m_colunas));
    dado->autoSize = false;
    dado->fieldName = Column.fieldName;
    // The data cell copies the title's left and width, so each column's title and data line up
    // vertically.
    dado->width = titulo->width;
    dado->left = titulo->left;
    dado->alignment = alinhamento;
    dado->transparent = false;
    dado->background = Qt::white;

    const double direita = dado->left + dado->width;
    // Only the first overflow in portrait turns the page; later columns are checked against the
    // landscape band width.
    if (bandWidth() < direita && orientation == QPageLayout::Portrait) {
        orientation = QPageLayout::Landscape;
        // These footer items keep a fixed left position, so they are moved right by a fixed
        // amount, once, when the page turns.
        for (ReportElement* e : {QRLabel5, QRSysData1, QRLabel6, QRSysData2}) e->left += 328;
    }
    // Checked again after the turn: a column still past the edge is removed from both bands, and
    // the next column starts after the last one kept.
    if (bandWidth() < direita) {
        ColumnHeaderBand1->remove(titulo);
        DetailBand1->remove(dado);
    }
}

void ImprimeListagem(orvex::ui::DBGrid* DBGridListagem, orvex::ui::DBGrid* TableViewListagem,
                     orvex::ui::DBGrid* BandedViewListagem, const std::function<QString()>& titulo) {
    // When no source is given, no report is created.
    if (!DBGridListagem && !TableViewListagem && !BandedViewListagem) return;
    auto* relatorio = orvex::ui::Application::instance().own(new TF_Listagem5());
    F_Listagem5 = relatorio;
    // The guard runs on every exit, including a throw from preparation, titulo() or preview. It
    // clears F_Listagem5 only if no newer listing has replaced this one.
    const auto libera = qScopeGuard([relatorio] {
        if (F_Listagem5 == relatorio) F_Listagem5 = nullptr;
        delete relatorio;
    });
    if (DBGridListagem)
        relatorio->PreparaDBGrid(DBGridListagem);
    else if (TableViewListagem)
        relatorio->PreparaView(TableViewListagem);
    else
        relatorio->PreparaBandedView(BandedViewListagem);
    // The title is asked for only after preparation succeeded; it also names the document.
    relatorio->QRLabel1->caption = titulo();
    relatorio->documentName = relatorio->QRLabel1->caption;  // the PDF's title and the printer's job name
    relatorio->preview();
}
