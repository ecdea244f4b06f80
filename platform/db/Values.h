#pragma once
// Conversions between the data layer's values (QVariant: Null is an invalid QVariant) and the stored forms every engine shares.
#include <QDateTime>
#include <QVariant>

namespace orvex::db {

// Dates travel and are stored as "yyyy-MM-dd HH:mm:ss" text, which compares and sorts as a date.
QString toStoredDateTime(const QDateTime& dt);
// Date-times are wall-clock values without a zone, held in UTC QDateTimes so that no
// daylight-saving rule can move them.
// Reads a stored date ("yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss", with T or fractions); invalid when it is not one.
QDateTime parseStoredDateTime(const QString& text);
// The local clock as a wall-clock value, comparable with the database's dates.
QDateTime wallClockNow();

bool isNull(const QVariant& v);

// A number rounded to `scale` decimals as a database column of that scale stores it: half away
// from zero, on its decimal spelling (1.005 gives 1.01, as typed), never through binary halves. A
// double gives a double, a decimal text (a value more exact than a double) its rounded text; any
// other value, or a negative scale, is returned as it is.
QVariant roundToScale(const QVariant& v, int scale);
// A value spelt so that two values are the same text exactly when they are the same value to the
// database: a double by its shortest exact spelling (never rounded to fewer digits), NULL and
// empty text alike.
QString exactText(const QVariant& v);

}  // namespace orvex::db
