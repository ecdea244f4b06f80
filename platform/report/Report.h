#pragma once
// A banded report: page setup, bands with their elements, the rows it walks, and its output.
// prepare() lays it out into a PageModel (pages of positioned items with their final texts);
// the model is then painted into a PDF file, onto a printer or into the modal preview.
#include <QFont>
#include <QMarginsF>
#include <QObject>
#include <QPageLayout>
#include <functional>
#include <memory>
#include <vector>

#include "platform/report/PageModel.h"
#include "platform/report/ReportBand.h"
#include "platform/report/ReportDataSource.h"

namespace orvex::report {

class Report : public QObject {
    Q_OBJECT
public:
    explicit Report(Unit unit, QObject* parent = nullptr);
    ~Report() override;

    Unit unit() const { return m_unit; }
    QPageSize::PageSizeId pageSize = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins;  // in the report's unit
    QFont font;         // the report's font, for elements without their own
    QString title;      // the preview's caption
    QString documentName = QStringLiteral("Report");
    std::function<void()> beforePrint;  // runs once before the report is laid out

    // The paper, oriented, and the width of the bands (the printable width; whole report
    // pixels in a report measured in pixels).
    QSizeF paperSize() const;
    double bandWidth() const;

    ReportBand* addBand(BandKind kind, const QString& name);
    ReportBand* band(const QString& name) const;
    const std::vector<std::unique_ptr<ReportBand>>& bands() const { return m_bands; }

    // The rows of the detail band; none prints the report without detail lines.
    void setDataSource(std::unique_ptr<ReportDataSource> source) { m_data = std::move(source); }
    ReportDataSource* dataSource() const { return m_data.get(); }

    // Lays the report out (running its events) and keeps the result.
    const PageModel& prepare();
    const PageModel& pageModel() const { return m_model; }

    // Output of the prepared model (each prepares first when nothing was prepared yet).
    void printToPdf(const QString& path);
    // To the system's default printer, without preview. When ORVEX_PRINT_TO_PDF names a
    // file, the output goes to that PDF file instead (tests, demonstrations).
    void print();
    // The platform's print dialog (printer, copies, print to a PDF file), then the output there;
    // with no printer installed, a PDF file named `pdfName` in the home folder is offered. When
    // ORVEX_PRINT_TO_PDF names a file, the output goes to that file without the dialog. False
    // when the user cancelled.
    bool printWithDialog(QWidget* parent, const QString& pdfName);
    // The modal preview, from which the user prints or saves a PDF; returns when it closes.
    void preview();

private:
    Unit m_unit;
    std::vector<std::unique_ptr<ReportBand>> m_bands;
    std::unique_ptr<ReportDataSource> m_data;
    PageModel m_model;
    bool m_prepared = false;
};

}  // namespace orvex::report
