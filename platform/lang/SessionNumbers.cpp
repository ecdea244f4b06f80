/*
 * Formats and parses numbers in the active language's notation. sessionLocale maps the current
 * dispatcher's language to a locale. The writers and the reader first build plain text with a '.'
 * separator, and inSession then replaces it with the locale's decimal point.
 */
#include "platform/lang/SessionNumbers.h"

#include "platform/lang/LangDispatcher.h"

namespace orvex::lang {

QLocale sessionLocale() {
    // With no dispatcher alive the session is Portuguese, and any language other than 2 or 3 also
    // gets Brazil's locale.
    const int language = LangDispatcher::current() ? LangDispatcher::current()->activeLanguage() : 1;
    QLocale l = language == 2   ? QLocale(QLocale::Spanish, QLocale::Spain)
                : language == 3 ? QLocale(QLocale::English, QLocale::UnitedStates)
                                : QLocale(QLocale::Portuguese, QLocale::Brazil);
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}

QChar sessionDecimalPoint() {
    return sessionLocale().decimalPoint().front();
}

namespace {
// The plain text "-12.50" written with the session's decimal point.
QString inSession(QString plain) {
    return plain.replace(u'.', sessionDecimalPoint());
}
}  // namespace

QString sessionNumber(double value, int decimals) {
    return inSession(decimals >= 0 ? QString::number(value, 'f', decimals)
                                   : QString::number(value, 'f', QLocale::FloatingPointShortest));
}

// Integers have no decimal point, so they need no rewrite for the session.
QString sessionNumber(qint64 value) {
    return QString::number(value);
}

QString displayText(const QVariant& value, db::FieldType type, int scale) {
    if (value.isNull()) return {};
    // Only values already held as qint64 or double take these paths. A negative scale writes the
    // shortest text that reads back as the value.
    if (type == db::FieldType::Integer && value.typeId() == QMetaType::LongLong) return sessionNumber(value.toLongLong());
    if (type == db::FieldType::Float && value.typeId() == QMetaType::Double)
        return sessionNumber(value.toDouble(), scale);
    // Numbers kept as text (beyond 64 bits) and every other type: as the data layer writes them.
    if (type == db::FieldType::Float || type == db::FieldType::Integer)
        return inSession(db::Field::toText(value, type));
    return db::Field::toText(value, type);
}

// Walks the text once, copying digits and turning the first '.' or ',' into '.'. Any other
// character, a second separator, or a separator in an integer field returns all false. For
// example, "-12,5" with scale 2 gives plain "-12.5" and, in Portuguese, shown "-12,5". "1,234"
// with scale 2 fails on its third decimal, and "-" or empty text counts as typing but not
// complete.
TypedNumber readTypedNumber(const QString& text, bool decimals, int scale) {
    TypedNumber r;
    QString plain;
    qsizetype i = 0;
    if (i < text.size() && text[i] == u'-') {
        plain += u'-';
        ++i;
    }
    int before = 0, after = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 128) {
            (point ? after : before) += 1;
            plain += c;
        } else if (decimals && (c == u'.' || c == u',') && !point) {
            point = true;
            plain += u'.';
        } else {
            return r;
        }
    }
    if (point && scale >= 0 && after > scale) return r;
    r.typing = true;
    r.complete = before + after > 0;
    if (!r.complete) return r;
    if (point && after == 0) plain.chop(1);  // "12," is 12
    r.plain = plain;
    r.shown = inSession(plain);
    return r;
}

}  // namespace orvex::lang
