#pragma once
// Paints a laid-out report page by page onto a paged device (a PDF writer, a printer, the
// preview's printer), scaling report units to the device's resolution.
#include "platform/report/PageModel.h"

class QPagedPaintDevice;
class QPainter;

namespace orvex::report {

class ReportPainter {
public:
    explicit ReportPainter(const PageModel& model) : m_model(model) {}
    // The page layout a device needs for this report: its paper and orientation, no margins.
    QPageLayout pageLayout() const;
    // Paints every page; the device must already have pageLayout() and the painter be active on it.
    void paint(QPainter& painter, QPagedPaintDevice& device) const;
    void paintPage(QPainter& painter, const ReportPage& page, double scale) const;

private:
    const PageModel& m_model;
};

}  // namespace orvex::report
