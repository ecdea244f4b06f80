/*
 * Builds the preview dialog around a printer the caller supplies. Each time the dialog asks for
 * pages, a fresh ReportPainter paints the report's current page model onto that printer. A toolbar
 * action saves the report to PDF through the report itself, and both paths run inside the
 * application's guard.
 */
#include "platform/report/ReportPreview.h"

#include <QAction>
#include <QFileDialog>
#include <QPainter>
#include <QPrinter>
#include <QToolBar>

#include "platform/report/Report.h"
#include "platform/report/ReportPainter.h"
#include "platform/ui/Application.h"

namespace orvex::report {

ReportPreview::ReportPreview(Report& report, QPrinter* printer, QWidget* parent)
    : QPrintPreviewDialog(printer, parent), m_report(report) {
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(report.title);
    // paintRequested fires whenever the preview needs its pages again, for example on first show,
    // after a page setup change, or when printing. The QPainter ends when the inner lambda
    // returns.
    connect(this, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) {
        ui::Application::instance().guard([&] {
            ReportPainter painter(m_report.pageModel());
            QPainter qp(p);
            painter.paint(qp, *p);
        });
    });
    // The toolbar is QPrintPreviewDialog's own and is found by type. If none is found, the dialog
    // simply has no save button.
    if (auto* bar = findChild<QToolBar*>()) {
        bar->addSeparator();
        QAction* save = bar->addAction(QStringLiteral("Salvar PDF"));
        save->setObjectName(QStringLiteral("SalvarPdf"));
        save->setToolTip(QStringLiteral("Salvar o relatório em um arquivo PDF"));
        connect(save, &QAction::triggered, this, [this] { ui::Application::instance().guard([this] { savePdf(); }); });
    }
}

void ReportPreview::savePdf() {
    const QString file =
        QFileDialog::getSaveFileName(this, QStringLiteral("Salvar PDF"), m_report.documentName + QStringLiteral(".pdf"),
                                     QStringLiteral("PDF (*.pdf)"));
    // A cancelled file dialog gives an empty name, so nothing is written.
    if (!file.isEmpty()) m_report.printToPdf(file);
}

}  // namespace orvex::report
