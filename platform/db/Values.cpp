#include "platform/db/Values.h"

#include <cmath>

namespace orvex::db {

QString toStoredDateTime(const QDateTime& dt) {
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

namespace {
// Reads n digits at p; -1 when one is not a digit.
int digits(const QChar* p, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c < u'0' || c > u'9') return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}
}  // namespace

QDateTime parseStoredDateTime(const QString& text) {
    QStringView t = QStringView(text).trimmed();
    if (t.size() < 10 || t[4] != u'-' || t[7] != u'-') return {};
    const QChar* p = t.data();
    const int year = digits(p, 4);
    const QDate d(year, digits(p + 5, 2), digits(p + 8, 2));
    if (!d.isValid() || year < 0) return {};
    if (t.size() == 10) return QDateTime(d, QTime(0, 0), Qt::UTC);
    if (t[10] != u' ' && t[10] != u'T') return {};
    const qsizetype dot = t.indexOf(u'.', 11);
    if (dot >= 0) t.truncate(dot);
    QTime tm;
    if (t.size() == 19 && t[13] == u':' && t[16] == u':')
        tm = QTime(digits(p + 11, 2), digits(p + 14, 2), digits(p + 17, 2));
    else if (t.size() == 16 && t[13] == u':')
        tm = QTime(digits(p + 11, 2), digits(p + 14, 2));
    if (!tm.isValid()) return {};
    return QDateTime(d, tm, Qt::UTC);
}

QDateTime wallClockNow() {
    const QDateTime now = QDateTime::currentDateTime();
    return QDateTime(now.date(), now.time(), Qt::UTC);
}

bool isNull(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

}  // namespace orvex::db
