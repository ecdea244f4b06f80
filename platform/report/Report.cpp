/*
 * Holds a report's settings and bands, lays it out into a PageModel, and sends that model to a PDF
 * file, the default printer, a print dialog or a preview. prepare runs the beforePrint hook and
 * then the layout. Each output method calls prepare only when no model exists yet, so later
 * changes need an explicit prepare. Each output gives a ReportPainter's page layout to its device
 * so the paper matches the layout. ORVEX_PRINT_TO_PDF redirects print and printWithDialog to that
 * file.
 */
#include "platform/report/Report.h"

#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <cmath>

#include "platform/core/Exceptions.h"
#include "platform/lang/SessionText.h"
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

// The paper size is the page size in millimetres converted to the report's unit. Landscape swaps
// the sides, so A4 becomes 297 by 210 mm before conversion.
QSizeF Report::paperSize() const {
    const QSizeF mm = QPageSize(pageSize).size(QPageSize::Millimeter);
    const QSizeF size(mmToUnits(mm.width(), m_unit), mmToUnits(mm.height(), m_unit));
    return orientation == QPageLayout::Landscape ? size.transposed() : size;
}

double Report::bandWidth() const {
    const double w = paperSize().width() - margins.left() - margins.right();
    // In pixels, the band width is rounded to a whole number.
    return m_unit == Unit::Pixel ? std::round(w) : w;
}

// The report owns its bands, and the returned pointer lives as long as the report.
ReportBand* Report::addBand(BandKind kind, const QString& name) {
    m_bands.push_back(std::make_unique<ReportBand>(kind, name));
    return m_bands.back().get();
}

// Returns the first band with that name, or null.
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
    // A failure to begin or to finish the file throws an Error naming the path.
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
    // Without a default printer this throws an Error in the session language before any layout is
    // done.
    if (QPrinterInfo::defaultPrinter().isNull())
        throw Error(lang::sessionText(QStringLiteral("Nenhuma impressora está instalada."),
                                      QStringLiteral("Ninguna impresora está instalada."),
                                      QStringLiteral("No printer is installed.")));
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

bool Report::printWithDialog(QWidget* parent, const QString& pdfName) {
    const QString pdf = qEnvironmentVariable("ORVEX_PRINT_TO_PDF");
    if (!pdf.isEmpty()) {
        printToPdf(pdf);
        return true;
    }
    if (!m_prepared) prepare();
    ReportPainter painter(m_model);
    const QPrinterInfo standard = QPrinterInfo::defaultPrinter();
    QPrinter printer(standard, QPrinter::HighResolution);
    if (standard.isNull()) {
        // No printer: the dialog offers printing to a PDF file.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QDir(QDir::homePath()).filePath(pdfName));
    }
    printer.setDocName(documentName);
    printer.setFullPage(true);
    printer.setPageLayout(painter.pageLayout());
    printer.setCopyCount(1);
    printer.setDuplex(QPrinter::DuplexNone);
    printer.setPrintRange(QPrinter::AllPages);
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    // Cancelling returns false and prints nothing.
    if (dialog.exec() != QDialog::Accepted) return false;
    // The report is laid out for its own page: the dialog's choice of printer, file and copies counts.
    printer.setFullPage(true);
    printer.setPageLayout(painter.pageLayout());
    // When the device cannot make copies itself, the model is painted once per copy. For example,
    // copyCount 3 paints it three times, with a new page before the second and third copies. A
    // device that makes its own copies is painted once.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    QPainter qp;
    if (!qp.begin(&printer))
        throw Error(lang::sessionText(QStringLiteral("Não foi possível imprimir em %1."),
                                      QStringLiteral("No fue posible imprimir en %1."),
                                      QStringLiteral("Cannot print on %1."))
                        .arg(printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName()));
    for (int copy = 0; copy < copies; ++copy) {
        if (copy > 0) printer.newPage();
        painter.paint(qp, printer);
    }
    qp.end();
    return true;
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
    // The preview opens modally over the main window and gets a printer set up the same way as in
    // print().
    ReportPreview dialog(*this, &printer, ui::Application::instance().mainWindow());
    dialog.exec();
}

}  // namespace orvex::report
