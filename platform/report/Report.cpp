#include "platform/report/Report.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <cmath>

#include "platform/core/Exceptions.h"
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/Application.h"

namespace orvex::report {

Report::Report(Unit unit, QObject* parent) : QObject(parent), m_unit(unit) {
    font = QFont(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(10);
}

Report::~Report() = default;

QSizeF Report::paperSize() const {
    const QSizeF mm = QPageSize(pageSize).size(QPageSize::Millimeter);
    const QSizeF size(mmToUnits(mm.width(), m_unit), mmToUnits(mm.height(), m_unit));
    return orientation == QPageLayout::Landscape ? size.transposed() : size;
}

double Report::bandWidth() const {
    const double w = paperSize().width() - margins.left() - margins.right();
    return m_unit == Unit::Pixel ? std::round(w) : w;
}

ReportBand* Report::addBand(BandKind kind, const QString& name) {
    m_bands.push_back(std::make_unique<ReportBand>(kind, name));
    return m_bands.back().get();
}

ReportBand* Report::band(const QString& name) const {
    for (const auto& b : m_bands)
        if (b->name() == name) return b.get();
    return nullptr;
}

const PageModel& Report::prepare() {
    if (beforePrint) beforePrint();
    m_model = ReportLayout(*this).run();
    m_prepared = true;
    return m_model;
}

void Report::printToPdf(const QString& path) {
    if (!m_prepared) prepare();
    ReportPainter painter(m_model);
    QPdfWriter pdf(path);
    pdf.setResolution(int(TextMetrics::kDpi));
    pdf.setPageLayout(painter.pageLayout());
    pdf.setTitle(documentName);
    pdf.setCreator(QStringLiteral("Orvex"));
    QPainter qp;
    if (!qp.begin(&pdf)) throw Error(QStringLiteral("Cannot write the PDF file %1").arg(path));
    painter.paint(qp, pdf);
    if (!qp.end()) throw Error(QStringLiteral("Cannot write the PDF file %1").arg(path));
}

void Report::print() {
    const QString pdf = qEnvironmentVariable("ORVEX_PRINT_TO_PDF");
    if (!pdf.isEmpty()) {
        printToPdf(pdf);
        return;
    }
    if (QPrinterInfo::defaultPrinter().isNull()) throw Error(QStringLiteral("No printer is installed"));
    if (!m_prepared) prepare();
    ReportPainter painter(m_model);
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    printer.setDocName(documentName);
    printer.setFullPage(true);
    printer.setPageLayout(painter.pageLayout());
    printer.setCopyCount(1);
    printer.setDuplex(QPrinter::DuplexNone);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setPaperSource(QPrinter::Auto);
    QPainter qp;
    if (!qp.begin(&printer)) throw Error(QStringLiteral("Cannot print on %1").arg(printer.printerName()));
    painter.paint(qp, printer);
}

void Report::preview() {
    if (!m_prepared) prepare();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName);
    printer.setFullPage(true);
    printer.setPageLayout(ReportPainter(m_model).pageLayout());
    printer.setCopyCount(1);
    printer.setDuplex(QPrinter::DuplexNone);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setPaperSource(QPrinter::Auto);
    ReportPreview dialog(*this, &printer, ui::Application::instance().mainWindow());
    dialog.exec();
}

}  // namespace orvex::report
