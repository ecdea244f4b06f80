#pragma once
// A band of a report: its kind decides where and how often it prints; it has a height in the
// report's unit, a background, an optional frame and the elements it owns.
#include <QColor>
#include <functional>
#include <memory>
#include <vector>

#include "platform/report/ReportElement.h"

namespace orvex::report {

// PageHeader/PageFooter print on every page; ReportHeader once before the first detail and
// ReportFooter once after the last; ColumnHeader under the page header of every page; Detail
// once per row of the report's data.
enum class BandKind { PageHeader, ReportHeader, ColumnHeader, Detail, ReportFooter, PageFooter };

struct BandFrame {
    bool top = false, bottom = false, left = false, right = false;
    QColor color = Qt::black;
    double widthPt = 0.75;
};

class ReportBand {
public:
    ReportBand(BandKind kind, QString name) : m_kind(kind), m_name(std::move(name)) {}

    BandKind kind() const { return m_kind; }
    const QString& name() const { return m_name; }

    double height = 0;
    bool enabled = true;
    QColor background = Qt::white;
    bool transparent = false;
    BandFrame frame;
    std::function<void()> beforePrint;  // runs each time before the band prints

    ReportElement* add(ElementKind kind, const QString& name);
    // Frees an element of this band.
    void remove(ReportElement* element);
    const std::vector<std::unique_ptr<ReportElement>>& elements() const { return m_elements; }
    ReportElement* find(const QString& name) const;

private:
    BandKind m_kind;
    QString m_name;
    std::vector<std::unique_ptr<ReportElement>> m_elements;
};

}  // namespace orvex::report
