/*
 * Paints a laid-out PageModel onto a paged device such as a PDF writer or a printer. paint scales
 * report units to device pixels, starts a device page between model pages and hands each page to
 * paintPage, which draws the items in their stored order while tracking the current font and pen
 * to skip needless changes.
 */
#include "platform/report/ReportPainter.h"

#include <QPagedPaintDevice>
#include <QPainter>

namespace orvex::report {

// No margins here: the items' positions already include the report's margins, measured from the
// paper's corner.
QPageLayout ReportPainter::pageLayout() const {
    return QPageLayout(QPageSize(m_model.pageSize), m_model.orientation, QMarginsF(0, 0, 0, 0));
}

void ReportPainter::paint(QPainter& painter, QPagedPaintDevice& device) const {
    // Device pixels per report unit: 600 dpi and a unit of 100 per inch give 6.
    const double scale = device.logicalDpiX() / unitsPerInch(m_model.unit);
    bool first = true;
    for (const ReportPage& page : m_model.pages) {
        // The device already stands on its first page, so a new one is started only between pages.
        if (!first) device.newPage();
        first = false;
        paintPage(painter, page, scale);
    }
}

void ReportPainter::paintPage(QPainter& painter, const ReportPage& page, double scale) const {
    auto dev = [scale](const QRectF& r) {
        return QRectF(r.left() * scale, r.top() * scale, r.width() * scale, r.height() * scale);
    };
    // Pen widths are in points; this gives device pixels per point.
    const double pointToDevice = scale * unitsPerInch(m_model.unit) / 72.0;
    int currentFont = -1;
    QColor currentPen;
    for (const PlacedItem& item : page.items) {
        switch (item.kind) {
            case ItemKind::Fill:
                painter.fillRect(dev(item.rect), item.color);
                break;
            case ItemKind::Text: {
                if (item.font != currentFont) {
                    painter.setFont(m_model.fonts[size_t(item.font)]);
                    currentFont = item.font;
                }
                if (item.color != currentPen) {
                    painter.setPen(item.color);
                    currentPen = item.color;
                }
                const int flags = Qt::TextSingleLine | Qt::AlignTop |
                                  (item.alignment == HAlign::Right    ? Qt::AlignRight
                                   : item.alignment == HAlign::Center ? Qt::AlignHCenter
                                                                      : Qt::AlignLeft);
                // Each text line has its own rect one line height tall; empty lines draw nothing
                // but still take their place.
                QRectF line(item.rect.left(), item.rect.top(), item.rect.width(), item.lineHeight);
                for (const QString& text : item.lines) {
                    if (!text.isEmpty()) painter.drawText(dev(line), flags, text);
                    line.translate(0, item.lineHeight);
                }
                break;
            }
            case ItemKind::Image:
                painter.drawImage(dev(item.rect), m_model.images[size_t(item.image)]);
                break;
            case ItemKind::Line:
            case ItemKind::Rect: {
                painter.save();
                // No line or rectangle is drawn thinner than one device pixel.
                painter.setPen(QPen(item.color, std::max(1.0, item.penWidthPt * pointToDevice)));
                painter.setBrush(Qt::NoBrush);
                const QRectF r = dev(item.rect);
                if (item.kind == ItemKind::Line)
                    painter.drawLine(r.topLeft(), r.bottomRight());
                else
                    painter.drawRect(r);
                painter.restore();
                // Forgotten so that the next text item sets its pen again.
                currentPen = QColor();
                break;
            }
        }
    }
}

}  // namespace orvex::report
