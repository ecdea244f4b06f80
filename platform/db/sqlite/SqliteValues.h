#pragma once
// Values between the data layer (QVariant: Null is an invalid QVariant) and SQLite.
#include <QVariant>

struct sqlite3_stmt;
struct sqlite3_value;

namespace orvex::db {

// Binds a value the way Oracle would take it: empty text is NULL, whole doubles go as integers.
void bindValue(sqlite3_stmt* stmt, int index, const QVariant& value);
QVariant columnValue(sqlite3_stmt* stmt, int column);
QVariant sqliteValue(sqlite3_value* value);

}  // namespace orvex::db
