/*
 * Reads and writes one column of the owning query's current record, converting between what the
 * engine stores and the field's declared type. Reads go through Query::currentRaw and convert,
 * with a fast path when the stored value already has the field's type. Writes go through convert
 * or setAsString and then Query::setCurrentValue. Text is parsed with the helpers here: stored or
 * short-date timestamps, decimals with a comma or a dot, and whole numbers too wide for 64 bits,
 * which are kept as digit strings instead of being rounded.
 */
#include "platform/db/Field.h"

#include <QRegularExpression>
#include <cmath>

#include "platform/core/Exceptions.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/Query.h"
#include "platform/db/Values.h"

namespace orvex::db {

namespace {
// The stored timestamp form is tried first. Then the FormatSettings short date format is tried
// with seconds, with minutes, and alone, and a match is taken as UTC. An invalid result means no
// format matched.
QDateTime parseUserDateTime(const QString& s) {
    const QString t = s.trimmed();
    QDateTime dt = parseStoredDateTime(t);
    if (dt.isValid()) return dt;
    const QString date = FormatSettings::qtShortDateFormat();
    for (const QString& f : {date + QStringLiteral(" HH:mm:ss"), date + QStringLiteral(" HH:mm"), date}) {
        dt = QDateTime::fromString(t, f);
        if (dt.isValid()) return QDateTime(dt.date(), dt.time(), Qt::UTC);
    }
    return {};
}
// A whole number written in decimal digits (a sign, digits, and only zeros after a decimal point),
// its digits without leading zeros; empty when the text is not one.
QString wholeDigits(const QString& text) {
    // Example: " -007.00 " gives "-7", "-0" and "+0" give "0", and "12.5", "1e3" or "12a" give
    // empty. Only ASCII digits count.
    const QString t = text.trimmed();
    qsizetype i = 0;
    const bool negative = i < t.size() && t[i] == u'-';
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) ++i;
    const qsizetype start = i;
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) ++i;
    if (i == start) return {};
    QString digits = t.mid(start, i - start);
    if (i < t.size() && t[i] == u'.')
        for (++i; i < t.size(); ++i)
            if (t[i] != u'0') return {};
    if (i != t.size()) return {};
    while (digits.size() > 1 && digits.startsWith(u'0')) digits.remove(0, 1);
    return negative && digits != QLatin1String("0") ? u'-' + digits : digits;
}
// Whether a double is a whole number that a 64-bit integer holds (casting any other is undefined).
bool fitsInt64(double d) {
    // The lower bound -2^63 is exactly representable and fits in 64 bits, but 2^63 does not, hence
    // the strict upper bound. NaN and infinities fail isfinite.
    return std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0;
}
bool parseNumber(QString s, double* out) {
    s = s.trimmed();
    if (!s.contains(u'.')) s.replace(u',', u'.');
    bool ok = false;
    *out = s.toDouble(&ok);
    // An infinite result is refused, so callers only ever get finite numbers.
    return ok && std::isfinite(*out);
}
}  // namespace

Field::Field(Query* owner, QString name, FieldType type, int size, int index)
    : m_owner(owner), m_name(std::move(name)), m_type(type), m_size(size), m_index(index) {}

int Field::scaleOfDecl(const QString& decl) {
    const QString d = decl.toUpper().trimmed();
    if (d.startsWith(QLatin1String("NUMBER")) || d.startsWith(QLatin1String("NUMERIC")) ||
        d.startsWith(QLatin1String("DECIMAL"))) {
        // Example: "NUMBER(5,2)" gives 2 and "DECIMAL(10)" gives 0. "NUMBER(5,-2)" gives 0 because
        // negative scales are clamped, and "NUMBER" alone gives -1 because the pattern needs a
        // precision.
        static const QRegularExpression args(QStringLiteral("^\\w+\\s*\\(\\s*\\d+\\s*(?:,\\s*(-?\\d+)\\s*)?\\)"));
        const QRegularExpressionMatch m = args.match(d);
        if (!m.hasMatch()) return -1;  // NUMBER alone: any decimals
        return m.captured(1).isEmpty() ? 0 : std::max(0, m.captured(1).toInt());
    }
    // Any other declaration containing INT ("INTEGER", "BIGINT") counts as whole-number;
    // everything else declares no decimals.
    return d.contains(QLatin1String("INT")) ? 0 : -1;
}

QVariant Field::convert(const QVariant& raw) const {
    // Null in, Null out for every type, checked before any conversion can throw.
    if (db::isNull(raw)) return {};
    switch (m_type) {
        case FieldType::String:
        case FieldType::WideString:
        case FieldType::Memo:
            if (raw.typeId() == QMetaType::QString) return raw;
            // A double becomes text through toText, so 3.0 gives "3". A timestamp uses the stored
            // format.
            if (raw.typeId() == QMetaType::Double) return QVariant(toText(raw, FieldType::Float));
            if (raw.typeId() == QMetaType::QDateTime) return QVariant(toStoredDateTime(raw.toDateTime()));
            if (raw.typeId() == QMetaType::QByteArray) return QVariant(QString::fromUtf8(raw.toByteArray()));
            return QVariant(raw.toString());
        case FieldType::Integer: {
            if (raw.typeId() == QMetaType::LongLong) return raw;
            if (raw.typeId() == QMetaType::QString) {
                bool ok = false;
                // Three fallbacks, in order: an exact 64-bit parse, then digits beyond 64 bits
                // kept as text, then a decimal. Example: "12,0" fails the first two, parses as
                // 12.0 and becomes 12, while "12,5" is not whole and throws.
                const qint64 v = raw.toString().trimmed().toLongLong(&ok);
                if (ok) return QVariant(v);
                // A whole number beyond 64 bits (a NUMBER(20) of the server) stays exact, as its digits.
                const QString digits = wholeDigits(raw.toString());
                if (!digits.isEmpty()) return QVariant(digits);
                double d = 0;
                // The 2^53 bound keeps to doubles that hold every whole number exactly, so the
                // integer returned is the one written.
                if (parseNumber(raw.toString(), &d) && fitsInt64(d) && std::fabs(d) <= 9007199254740992.0)
                    return QVariant(qint64(d));
                throw Error(
                    QStringLiteral("'%1' is not a valid integer value (column %2)").arg(raw.toString(), m_name));
            }
            if (raw.typeId() == QMetaType::Double) {
                const double d = raw.toDouble();
                // An expression typed by its first row (a whole number) may hold fractions further on.
                if (m_byValue && std::isfinite(d) && d != std::trunc(d)) return raw;
                if (!std::isfinite(d) || !fitsInt64(std::round(d)))
                    throw Error(
                        QStringLiteral("Column %1 holds %2, a number beyond 64 bits that cannot be read exactly")
                            .arg(m_name, QString::number(d, 'g', 17)));
                // llround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. The
                // range was checked on the rounded value, so the result cannot overflow.
                return QVariant(qint64(std::llround(d)));
            }
            return QVariant(raw.toLongLong());
        }
        case FieldType::Float: {
            if (raw.typeId() == QMetaType::Double) return raw;
            if (raw.typeId() == QMetaType::QString) {
                double d = 0;
                if (!parseNumber(raw.toString(), &d))
                    throw Error(QStringLiteral("'%1' is not a valid floating point value (column %2)")
                                    .arg(raw.toString(), m_name));
                return QVariant(d);
            }
            return QVariant(raw.toDouble());
        }
        case FieldType::DateTime:
        case FieldType::Date: {
            QDateTime dt;
            // A DateTime field takes a stored QDateTime as it is. A Date field always goes on, so
            // that its time of day is cut below.
            if (raw.typeId() == QMetaType::QDateTime && m_type == FieldType::DateTime) return raw;
            if (raw.typeId() == QMetaType::QDateTime)
                dt = raw.toDateTime();
            else if (raw.typeId() == QMetaType::QDate)
                dt = QDateTime(raw.toDate(), QTime(0, 0), Qt::UTC);
            else
                dt = parseUserDateTime(raw.toString());
            if (!dt.isValid())
                throw Error(
                    QStringLiteral("'%1' is not a valid date and time (column %2)").arg(raw.toString(), m_name));
            if (m_type == FieldType::Date) dt.setTime(QTime(0, 0));
            return QVariant(dt);
        }
        case FieldType::Blob:
            // Bytes are kept as they are; any other value is stored as the UTF-8 of its text.
            return QVariant(raw.typeId() == QMetaType::QByteArray ? raw.toByteArray() : raw.toString().toUtf8());
    }
    return raw;
}

QString Field::toText(const QVariant& v, FieldType type) {
    if (db::isNull(v)) return {};
    switch (v.typeId()) {
        case QMetaType::Double: {
            const double d = v.toDouble();
            // Whole doubles under 9e15 in size print as integer digits, so 1e6 gives "1000000".
            // Others use 15 significant digits, so 0.1 prints as "0.1" without a binary tail.
            if (d == std::trunc(d) && std::fabs(d) < 9e15) return QString::number(qint64(d));
            return QString::number(d, 'g', 15);
        }
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            const QString date = FormatSettings::qtShortDateFormat();
            // A timestamp at exactly midnight shows as a date alone, even in a DateTime field.
            if (type == FieldType::Date || dt.time() == QTime(0, 0)) return dt.toString(date);
            return dt.toString(date + QStringLiteral(" HH:mm:ss"));
        }
        case QMetaType::QByteArray:
            return QString::fromUtf8(v.toByteArray());
        default:
            return v.toString();
    }
}

QVariant Field::value() const {
    QVariant raw = m_owner->currentRaw(m_index);
    const int id = raw.typeId();
    switch (m_type) {  // already of the field's type: no conversion, no copy
        case FieldType::Integer:
            if (id == QMetaType::LongLong) return raw;
            break;
        case FieldType::Float:
            if (id == QMetaType::Double) return raw;
            break;
        case FieldType::DateTime:
            if (id == QMetaType::QDateTime) return raw;
            break;
        case FieldType::String:
        case FieldType::WideString:
        case FieldType::Memo:
            if (id == QMetaType::QString) return raw;
            break;
        // Date and Blob have no fast path. A Date needs its time cut to midnight and a Blob may
        // hold text to turn into bytes, so both go through convert.
        default:
            break;
    }
    return convert(raw);
}
bool Field::isNull() const {
    // Tests the stored value without converting it, so this cannot throw on text that convert
    // would refuse.
    return db::isNull(m_owner->currentRaw(m_index));
}
QString Field::asString() const {
    return toText(value(), m_type);
}

qint64 Field::asInteger() const {
    const QVariant v = value();
    // Null reads as 0.
    if (db::isNull(v)) return 0;
    // Text that is not a 64-bit integer throws. A whole number beyond 64 bits, which convert keeps
    // as digits, gets its own message.
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 r = v.toString().trimmed().toLongLong(&ok);
        if (!ok) {
            if (!wholeDigits(v.toString()).isEmpty())
                throw Error(QStringLiteral("Column %1 holds %2, a number beyond 64 bits").arg(m_name, v.toString()));
            throw Error(QStringLiteral("'%1' is not a valid integer value (column %2)").arg(v.toString(), m_name));
        }
        return r;
    }
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        // The value is rounded before the range check, so 1.5 reads as 2 and the cast cannot
        // overflow.
        if (!fitsInt64(std::round(d)))
            throw Error(QStringLiteral("Column %1 holds %2, a number beyond 64 bits that cannot be read exactly")
                            .arg(m_name, QString::number(d, 'g', 17)));
        return std::llround(d);
    }
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QByteArray)
        throw Error(QStringLiteral("Field '%1' cannot be read as an integer").arg(m_name));
    return v.toLongLong();
}

double Field::asFloat() const {
    const QVariant v = value();
    // Null reads as 0.0. Text is parsed as in convert, so a number kept as digits beyond 64 bits
    // comes back as the nearest double.
    if (db::isNull(v)) return 0;
    if (v.typeId() == QMetaType::QString) {
        double d = 0;
        if (!parseNumber(v.toString(), &d))
            throw Error(
                QStringLiteral("'%1' is not a valid floating point value (column %2)").arg(v.toString(), m_name));
        return d;
    }
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QByteArray)
        throw Error(QStringLiteral("Field '%1' cannot be read as a number").arg(m_name));
    return v.toDouble();
}

QDateTime Field::asDateTime() const {
    const QVariant v = value();
    if (db::isNull(v)) return {};
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    // Text that is neither a stored timestamp nor in the short date format throws, instead of
    // returning an invalid time.
    const QDateTime dt = parseUserDateTime(v.toString());
    if (!dt.isValid())
        throw Error(QStringLiteral("'%1' is not a valid date and time (column %2)").arg(v.toString(), m_name));
    return dt;
}

QByteArray Field::asBytes() const {
    const QVariant v = value();
    // Any value other than bytes gives its display text in UTF-8; Null gives an empty array.
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : asString().toUtf8();
}

QVariant Field::oldValue() const {
    // Converted like the current value, so Null stays Null and the result has the field's type.
    return convert(m_owner->oldRaw(m_index));
}
bool Field::blobModified() const {
    // Only Blob and Memo fields answer here; for any other field this is false even after an edit.
    return isBlob() && m_owner->fieldModified(m_index);
}

void Field::setValue(const QVariant& v) {
    // Null clears the field. Text goes through setAsString so it is parsed by type. Other values
    // go through convert, which throws on a bad value before the record changes.
    if (db::isNull(v)) {
        m_owner->setCurrentValue(m_index, QVariant());
    } else if (v.typeId() == QMetaType::QString) {
        setAsString(v.toString());
    } else {
        m_owner->setCurrentValue(m_index, convert(v));
    }
}

void Field::setAsString(const QString& s) {
    switch (m_type) {
        case FieldType::String:
        case FieldType::WideString:
        case FieldType::Memo:
            // For text types an empty string is stored as Null, but spaces are kept.
            m_owner->setCurrentValue(m_index, s.isEmpty() ? QVariant() : QVariant(s));
            return;
        default:
            // For other types, blank or whitespace-only text clears the field. Anything else must
            // convert, or it throws and the value stays as it was.
            if (s.trimmed().isEmpty()) {
                m_owner->setCurrentValue(m_index, QVariant());
                return;
            }
            m_owner->setCurrentValue(m_index, convert(QVariant(s)));
    }
}

}  // namespace orvex::db
