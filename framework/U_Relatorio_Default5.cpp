/*
 * Builds the template every printed report starts from: page settings in pixel units, a page
 * header band and a page footer band. The header holds the logo image, an auto-sized right-aligned
 * title and a rule; the footer holds a rule, the product line, the emission date-time and the page
 * number. The report's beforePrint and the header band's beforePrint both call CarregaLogotipo,
 * which uses QRImage1's tag to load the logo at most once per report.
 */
#include "framework/U_Relatorio_Default5.h"

#include "dbroutines/U_RotinasBanco.h"

using namespace orvex::report;

TF_Relatorio_Default5::TF_Relatorio_Default5(QObject* parent) : Report(Unit::Pixel, parent) {
    setObjectName(QStringLiteral("F_Relatorio_Default5"));
    title = QStringLiteral("Visualização");
    pageSize = QPageSize::A4;
    orientation = QPageLayout::Portrait;
    // Margins are set in the report's pixel units, so the 10 mm are converted first.
    const double m = mmToUnits(10, Unit::Pixel);
    margins = QMarginsF(m, m, m, m);
    font = QFont(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(10);

    // Sets the four geometry fields and returns the element, so each element can be created and
    // placed in one expression.
    auto sized = [](ReportElement* e, double l, double t, double w, double h) {
        e->left = l;
        e->top = t;
        e->width = w;
        e->height = h;
        return e;
    };
    QFont big = font;
    big.setPointSize(14);

    QRBand2 = addBand(BandKind::PageHeader, QStringLiteral("QRBand2"));
    QRBand2->height = 56;
    QRBand2->background = Qt::white;
    QRImage1 = sized(QRBand2->add(ElementKind::Image, QStringLiteral("QRImage1")), 4, 2, 145, 47);
    // Width 0 with autoSize on lets the caption decide the width, and the right band alignment
    // keeps the title against the right edge.
    QRLabel1 = sized(QRBand2->add(ElementKind::Label, QStringLiteral("QRLabel1")), 0, 26, 0, 23);
    QRLabel1->caption = QStringLiteral("Título do Relatório");
    QRLabel1->autoSize = true;
    QRLabel1->bandAlign = BandAlign::Right;
    QRLabel1->alignment = HAlign::Right;
    QRLabel1->wordWrap = true;
    QRLabel1->font = big;
    QRShape2 = sized(QRBand2->add(ElementKind::Shape, QStringLiteral("QRShape2")), 0, 49, 718, 5);
    QRShape2->shape = ShapeKind::HorizontalLine;

    QRBand4 = addBand(BandKind::PageFooter, QStringLiteral("QRBand4"));
    QRBand4->height = 33;
    QRBand4->background = Qt::white;
    ShapeRodape = sized(QRBand4->add(ElementKind::Shape, QStringLiteral("ShapeRodape")), 0, 4, 718, 3);
    ShapeRodape->shape = ShapeKind::HorizontalLine;
    // Every footer text sits 8 from the band's top and sizes itself; only the left position varies
    // from call to call.
    auto footerText = [&](ElementKind kind, const char* name, double left) {
        ReportElement* e = sized(QRBand4->add(kind, QString::fromLatin1(name)), left, 8, 0, 0);
        e->autoSize = true;
        return e;
    };
    QRLabel4 = footerText(ElementKind::Label, "QRLabel4", 0);
    QRLabel4->caption = QStringLiteral(" ORVEX - Sistemas Corporativos");
    QRLabel4->bandAlign = BandAlign::Left;
    QRLabel5 = footerText(ElementKind::Label, "QRLabel5", 388);
    QRLabel5->caption = QStringLiteral("Emissão:");
    QRSysData1 = footerText(ElementKind::SystemData, "QRSysData1", 446);
    QRSysData1->systemData = SystemDataKind::DateTime;
    QRLabel6 = footerText(ElementKind::Label, "QRLabel6", 624);
    QRLabel6->caption = QStringLiteral("Página:");
    QRSysData2 = footerText(ElementKind::SystemData, "QRSysData2", 0);
    QRSysData2->systemData = SystemDataKind::PageNumber;
    QRSysData2->bandAlign = BandAlign::Right;
    QRSysData2->alignment = HAlign::Right;

    // Both hooks lead to the same load; the tag check in CarregaLogotipo turns the second call
    // into a no-op.
    beforePrint = [this] { QuickRepBeforePrint(); };
    QRBand2->beforePrint = [this] { QRBand2BeforePrint(); };
}

void TF_Relatorio_Default5::CarregaLogotipo() {
    // A disabled image is never loaded; tag 0 means no attempt has been made yet.
    if (!QRImage1->enabled || QRImage1->tag != 0) return;
    QRImage1->tag = 1;  // before trying: a failed attempt is not repeated
    try {
        const std::unique_ptr<QImage> logo = LogotipoEmpresa();
        // A null logo clears the picture; otherwise the image is copied out before the unique_ptr
        // frees it.
        QRImage1->picture = logo ? logo->copy() : QImage();
    } catch (...) {
        // The report goes on without a logo.
    }
}
