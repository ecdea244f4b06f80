#pragma once
// Numbers as the session writes and reads them: the active language's notation (pt_BR, es: "2,5";
// en: "2.5"), never with group separators, with a number field's declared decimals.
#include <QLocale>
#include <QString>
#include <QVariant>

#include "platform/db/Field.h"

namespace orvex::lang {

// The locale of the active language: 1 Portuguese (Brazil), 2 Spanish, 3 English.
QLocale sessionLocale();
QChar sessionDecimalPoint();

// A number in the session's notation without group separators; `decimals` < 0 writes as many as
// the value needs (shortest text that reads back as it).
QString sessionNumber(double value, int decimals);
QString sessionNumber(qint64 value);

// A field's value (already converted to the field's type) as a clerk sees it: numbers in the
// session's notation with the field's declared decimals; anything else as the data layer writes it.
QString displayText(const QVariant& value, db::FieldType type, int scale);

// A number as a clerk types it. One rule for every window: an optional leading minus, digits,
// and in a decimal field one separator, '.' or ',' alike, which is the decimal point (there are
// no group separators); at most `scale` digits after it when the field declares its decimals
// (scale >= 0). `plain` gets the number in plain form ("-1.5"); `shown` the same in the
// session's notation. Partial texts ("-", "1,") pass `typing` but are no number yet.
struct TypedNumber {
    bool typing = false;    // what a clerk may have typed so far
    bool complete = false;  // a whole number as it stands
    QString plain, shown;
};
TypedNumber readTypedNumber(const QString& text, bool decimals, int scale);

}  // namespace orvex::lang
