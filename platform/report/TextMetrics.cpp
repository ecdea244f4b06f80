/*
 * Measures text against a hidden 4×4 image whose resolution is set to kDpi, so font metrics come
 * out in 1200-dpi device pixels. toUnits and toDevice convert between those pixels and report
 * units. Metrics objects are cached per font key. fit first tries a cheap per-character ASCII
 * table and only then shapes the text and searches for the longest prefix that fits.
 */
#include "platform/report/TextMetrics.h"

#include <QTextLayout>

namespace orvex::report {

TextMetrics::TextMetrics(Unit unit) : m_unitsPerInch(unitsPerInch(unit)), m_device(4, 4, QImage::Format_RGB32) {
    // Qt stores image resolution per metre: 1200 / 0.0254 = 47244.09, which rounds to 47244.
    const int dpm = int(kDpi / 0.0254 + 0.5);
    m_device.setDotsPerMeterX(dpm);
    m_device.setDotsPerMeterY(dpm);
}

QFontMetricsF& TextMetrics::metrics(const QFont& font) {
    // operator[] inserts an empty pointer for an unseen font key, and it is filled once. The
    // returned reference points at the heap object, so it stays valid when the hash rehashes.
    auto& m = m_metrics[font.key()];
    if (!m) m = std::make_shared<QFontMetricsF>(font, &m_device);
    return *m;
}

double TextMetrics::width(const QFont& font, const QString& text) {
    return toUnits(metrics(font).horizontalAdvance(text));
}

double TextMetrics::lineHeight(const QFont& font) {
    return toUnits(metrics(font).height());
}

double TextMetrics::roughWidth(const QFont& font, const QString& text) {
    auto& table = m_asciiWidths[font.key()];
    if (table.empty()) {
        QFontMetricsF& m = metrics(font);
        table.resize(128);
        // The table holds device pixels, not report units, which is why fit compares its sum with
        // toDevice(width).
        for (int c = 0; c < 128; ++c) table[size_t(c)] = m.horizontalAdvance(QChar(c));
    }
    double w = 0;
    for (QChar c : text) {
        if (c.unicode() >= 128) return -1;
        w += table[c.unicode()];
    }
    return w;
}

QString TextMetrics::fit(const QFont& font, const QString& text, double width) {
    const double limit = toDevice(width);
    // Well inside the width by the glyphs' own advances: no need to shape the text.
    const double rough = roughWidth(font, text);
    // Summing per-glyph advances ignores kerning and shaping, so only a 10% margin is trusted.
    // With a limit of 1000 device pixels, a rough sum of 850 returns at once, while 950 falls
    // through to a real measurement.
    if (rough >= 0 && rough < limit * 0.9) return text;
    QFontMetricsF& m = metrics(font);
    if (m.horizontalAdvance(text) <= limit) return text;
    // The prefix of length lo always fits, since length 0 trivially does. The prefix of length hi
    // never fits, since the whole text was just measured too wide. For 10 characters: mid 5 fits
    // so lo=5, mid 7 fails so hi=7, mid 6 fits so lo=6, giving left(6).
    int lo = 0, hi = int(text.size());  // the longest prefix that fits lies in [lo, hi)
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (m.horizontalAdvance(text.left(mid)) <= limit)
            lo = mid;
        else
            hi = mid;
    }
    // This is empty when not even the first character fits.
    return text.left(lo);
}

QStringList TextMetrics::wrap(const QFont& font, const QString& text, double width) {
    QStringList out;
    const double limit = toDevice(width);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QString normalized = text;
    // A CRLF pair becomes a single break; a lone CR stays in the text.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const QString& paragraph : normalized.split(QLatin1Char('\n'))) {
        // An empty paragraph, such as one between two consecutive newlines, keeps its own blank
        // line.
        if (paragraph.isEmpty()) {
            out << QString();
            continue;
        }
        QTextLayout layout(paragraph, font, &m_device);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(limit);
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            while (piece.endsWith(QLatin1Char(' '))) piece.chop(1);
            out << piece;
        }
        layout.endLayout();
    }
    // An empty text splits into one empty paragraph, which would yield one blank line; this makes
    // empty input give no lines at all.
    if (text.isEmpty()) out.clear();
    return out;
}

}  // namespace orvex::report
