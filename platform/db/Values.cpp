/*
 * Converts between QDateTime and the stored text form "yyyy-MM-dd HH:mm:ss", labelling all times
 * UTC without shifting them. Rounds decimal values on their digit text rather than in binary
 * floating point. Gives each value a canonical text for exact comparison. The same stored form is
 * recognised in RowStore, where text of this form in date columns is packed as stamps.
 */
#include "platform/db/Values.h"

#include <QLocale>
#include <cmath>

namespace orvex::db {

// No zone and no milliseconds are written; this is the form RowBuilder::stampOf recognises.
QString toStoredDateTime(const QDateTime& dt) {
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

namespace {
// Reads n digits at p; -1 when one is not a digit.
int digits(const QChar* p, int n) {
    // Returning -1 lets callers pass the result straight into QDate or QTime, which then comes out
    // invalid.
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c < u'0' || c > u'9') return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}
}  // namespace

// Accepts a bare date (midnight) or a date followed by a space or "T" and then HH:mm:ss or HH:mm;
// any fraction after a dot is dropped. The result is the same clock time labelled UTC.
QDateTime parseStoredDateTime(const QString& text) {
    QStringView t = QStringView(text).trimmed();
    if (t.size() < 10 || t[4] != u'-' || t[7] != u'-') return {};
    const QChar* p = t.data();
    const int year = digits(p, 4);
    const QDate d(year, digits(p + 5, 2), digits(p + 8, 2));
    // QDate accepts negative years, so a non-digit in the year (digits() gives -1) has to be
    // rejected explicitly.
    if (!d.isValid() || year < 0) return {};
    if (t.size() == 10) return QDateTime(d, QTime(0, 0), Qt::UTC);
    if (t[10] != u' ' && t[10] != u'T') return {};
    const qsizetype dot = t.indexOf(u'.', 11);
    if (dot >= 0) t.truncate(dot);
    QTime tm;
    // Any other length or layout leaves tm as a default QTime, which is invalid and rejected
    // below.
    if (t.size() == 19 && t[13] == u':' && t[16] == u':')
        tm = QTime(digits(p + 11, 2), digits(p + 14, 2), digits(p + 17, 2));
    else if (t.size() == 16 && t[13] == u':')
        tm = QTime(digits(p + 11, 2), digits(p + 14, 2));
    if (!tm.isValid()) return {};
    return QDateTime(d, tm, Qt::UTC);
}

// The local wall-clock date and time relabelled as UTC, so they compare directly with stored
// times, which are also labelled UTC without conversion.
QDateTime wallClockNow() {
    const QDateTime now = QDateTime::currentDateTime();
    return QDateTime(now.date(), now.time(), Qt::UTC);
}

bool isNull(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

namespace {
// A decimal's digits and the place of its point: "-1.25e-1" gives negative, "125", point -1+... ;
// false when the text is not a plain decimal number.
bool splitDecimal(const QString& text, bool* negative, QString* digits, int* point) {
    // Trace of "-1.25e-1": negative=true, digits "125", point=1 from the one digit before the dot,
    // then the exponent -1 makes point 0, i.e. 0.125.
    const QString t = text.trimmed();
    qsizetype i = 0;
    *negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) *negative = t[i++] == u'-';
    digits->clear();
    *point = 0;
    bool seenPoint = false, any = false;
    for (; i < t.size() && t[i] != u'e' && t[i] != u'E'; ++i) {
        if (t[i] == u'.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (t[i] < u'0' || t[i] > u'9') return false;
        any = true;
        *digits += t[i];
        // A second dot, or any non-digit before the exponent, makes the text rejected.
        if (!seenPoint) ++*point;
    }
    if (!any) return false;
    // The exponent shifts the point; a bare "e", or one that toInt cannot read, rejects the text.
    if (i < t.size()) {
        bool ok = false;
        *point += t.mid(i + 1).toInt(&ok);
        if (!ok) return false;
    }
    return true;
}

// The digits rounded half away from zero to `scale` decimals, spelt plainly ("-12.35", "0").
QString roundedText(bool negative, QString digits, int point, int scale) {
    // Digits before the point and the first `scale` after it; one more decides the rounding.
    while (point < 0) {
        // Left-pads with zeros until point is at least 0, so that keep counts from the first
        // digit.
        digits.prepend(u'0');
        ++point;
    }
    const int keep = point + scale;
    if (keep < 0) return QStringLiteral("0");
    // Example: digits "125", point 0, scale 2 gives keep 2; digits[2] is '5', so "12" rounds up to
    // "13" and the result is "0.13".
    bool up = keep < digits.size() && digits[keep] >= u'5';
    digits.truncate(keep);
    while (digits.size() < keep) digits += u'0';
    // Carries through trailing nines: "995" with point 1 and scale 1 turns "99" into "00", leaving
    // up set.
    for (int i = int(digits.size()) - 1; up && i >= 0; --i) {
        if (digits[i] == u'9') {
            digits[i] = u'0';
        } else {
            digits[i] = QChar(digits[i].unicode() + 1);
            up = false;
        }
    }
    // The carry ran past the first digit, so the number gains one whole digit: "00" becomes "100"
    // with point 2, giving "10".
    if (up) {
        digits.prepend(u'1');
        ++point;
    }
    QString whole = digits.left(point), fraction = digits.mid(point);
    while (whole.size() > 1 && whole.startsWith(u'0')) whole.remove(0, 1);
    if (whole.isEmpty()) whole = QStringLiteral("0");
    while (fraction.endsWith(u'0')) fraction.chop(1);
    QString out = fraction.isEmpty() ? whole : whole + u'.' + fraction;
    // Trailing fraction zeros are dropped, so the output is not fixed-width, and a value that
    // rounds to zero never gets a minus sign.
    if (negative && out != QLatin1String("0")) out.prepend(u'-');
    return out;
}
}  // namespace

// Only doubles and strings are rounded; nulls, other types, non-finite doubles and text that is
// not a plain decimal come back unchanged.
QVariant roundToScale(const QVariant& v, int scale) {
    if (scale < 0 || isNull(v)) return v;
    QString text;
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (!std::isfinite(d)) return v;
        // Rounding the shortest decimal text rather than the binary value makes 0.125 at scale 2
        // give 0.13.
        text = QString::number(d, 'g', QLocale::FloatingPointShortest);
    } else if (v.typeId() == QMetaType::QString) {
        text = v.toString();
    } else {
        return v;
    }
    bool negative = false;
    QString digits;
    int point = 0;
    if (!splitDecimal(text, &negative, &digits, &point)) return v;
    const QString rounded = roundedText(negative, digits, point, scale);
    // The result keeps the input's type: a double is parsed back, a string stays text.
    if (v.typeId() == QMetaType::Double) return QVariant(rounded.toDouble());
    return QVariant(rounded);
}

QString exactText(const QVariant& v) {
    // Null and empty text both give this same marker, so the two compare as equal; doubles,
    // date-times and blobs get one fixed spelling each.
    if (isNull(v)) return QStringLiteral("\x01null");
    switch (v.typeId()) {
        case QMetaType::Double:
            return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        case QMetaType::QDateTime:
            return toStoredDateTime(v.toDateTime());
        case QMetaType::QByteArray:
            return QString::fromLatin1(v.toByteArray().toHex());
        case QMetaType::QString:
            return v.toString().isEmpty() ? QStringLiteral("\x01null") : v.toString();
        default:
            return v.toString();
    }
}

}  // namespace orvex::db
