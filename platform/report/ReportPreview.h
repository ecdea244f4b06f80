#pragma once
// The modal print preview of a laid-out report: pages on screen, the printer's own dialog to
// print, and a button that saves the report as a PDF file.
#include <QPrintPreviewDialog>

namespace orvex::report {

class Report;

class ReportPreview : public QPrintPreviewDialog {
public:
    ReportPreview(Report& report, QPrinter* printer, QWidget* parent = nullptr);
    void savePdf();

private:
    Report& m_report;
};

}  // namespace orvex::report
