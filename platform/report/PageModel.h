#pragma once
// A laid-out report: its pages, each with the positioned items to paint and their final
// texts. Positions are absolute on the paper, in the report's unit.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QStringList>
#include <vector>

#include "platform/report/ReportElement.h"
#include "platform/report/ReportUnits.h"

namespace orvex::report {

enum class ItemKind { Fill, Text, Image, Line, Rect };

struct PlacedItem {
    ItemKind kind = ItemKind::Text;
    QString band;       // name of the band it belongs to
    QString element;    // name of the element it comes from (empty for band fills and frames)
    QRectF rect;        // a line runs from rect.topLeft() to rect.bottomRight()
    QStringList lines;  // texts: one entry per printed line
    int font = -1;      // index into PageModel::fonts
    HAlign alignment = HAlign::Left;
    QColor color = Qt::black;
    double lineHeight = 0;  // texts: the advance from one line to the next
    double penWidthPt = 0;
    int image = -1;  // index into PageModel::images

    QString text() const { return lines.join(QLatin1Char('\n')); }
};

struct ReportPage {
    std::vector<PlacedItem> items;
    // The items of an element (or band fill and frame) by name, in print order.
    std::vector<const PlacedItem*> find(const QString& element) const;
    std::vector<const PlacedItem*> inBand(const QString& band) const;
};

struct PageModel {
    Unit unit = Unit::Pixel;
    QSizeF paper;  // in the report's unit, oriented
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QPageSize::PageSizeId pageSize = QPageSize::A4;
    double lineHeight = 0;  // height of one line of the report's font
    std::vector<QFont> fonts;
    std::vector<QImage> images;
    std::vector<ReportPage> pages;
};

}  // namespace orvex::report
