#pragma once
// One printable element of a band: a label, a data-bound text or memo, an image, a shape or a
// line, or a system datum (date, time, page number). Positions are in the report's unit,
// relative to the band.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <optional>

namespace orvex::report {

enum class ElementKind { Label, DataText, Memo, Image, Shape, SystemData };
enum class ShapeKind { HorizontalLine, VerticalLine, Rectangle };
enum class SystemDataKind { Date, Time, DateTime, PageNumber };
enum class HAlign { Left, Right, Center };
// Where an element sits across its band: at its own left, or against the band's left or right edge.
enum class BandAlign { None, Left, Right };

class ReportElement {
public:
    ReportElement(ElementKind kind, QString name) : m_kind(kind), m_name(std::move(name)) {}

    ElementKind kind() const { return m_kind; }
    const QString& name() const { return m_name; }

    double left = 0, top = 0, width = 0, height = 0;
    bool enabled = true;
    int tag = 0;
    bool autoSize = false;    // the width follows the text (a right-aligned element keeps its right edge)
    bool transparent = true;  // otherwise the background colour fills the frame
    QColor background = Qt::white;
    QColor color = Qt::black;   // text, line or shape colour
    std::optional<QFont> font;  // the report's font when not set
    HAlign alignment = HAlign::Left;
    BandAlign bandAlign = BandAlign::None;
    bool wordWrap = false;  // labels: wrap at word boundaries within the width, growing downwards

    QString caption;    // labels
    QString fieldName;  // data-bound texts and memos
    QImage picture;     // images: stretched to the frame; none when null
    ShapeKind shape = ShapeKind::HorizontalLine;
    double penWidthPt = 1;  // shapes and lines, in points
    SystemDataKind systemData = SystemDataKind::Date;
    QString dateFormat;  // system data: Qt date pattern; the module's short date when empty

private:
    ElementKind m_kind;
    QString m_name;
};

}  // namespace orvex::report
