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

}  // namespace orvex::db
