#pragma once
// Measures texts for the layout in report units, at a fine printing resolution, so that the
// laid-out widths and line breaks hold on paper and in PDF files.
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/report/ReportUnits.h"

namespace orvex::report {

class TextMetrics {
public:
    static constexpr double kDpi = 1200;
    explicit TextMetrics(Unit unit);

    double width(const QFont& font, const QString& text);
    double lineHeight(const QFont& font);
    // The text cut at its end so that it fits the width (the whole text when it fits).
    QString fit(const QFont& font, const QString& text, double width);
    // Lines of at most the width, broken at word boundaries (a word longer than a whole line is
    // broken where it must be, so nothing is lost); line breaks in the text start new lines.
    QStringList wrap(const QFont& font, const QString& text, double width);

private:
    QFontMetricsF& metrics(const QFont& font);
    // The sum of the characters' advances (ASCII only; -1 otherwise), a cheap first estimate.
    double roughWidth(const QFont& font, const QString& text);
    double toUnits(double devicePixels) const { return devicePixels / kDpi * m_unitsPerInch; }
    double toDevice(double units) const { return units / m_unitsPerInch * kDpi; }

    double m_unitsPerInch;
    QImage m_device;
    QHash<QString, std::shared_ptr<QFontMetricsF>> m_metrics;
    QHash<QString, std::vector<double>> m_asciiWidths;
};

}  // namespace orvex::report
