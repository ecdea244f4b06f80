/*
 * Converts values between the data layer's QVariant and SQLite in both directions: bindValue puts
 * a parameter on a prepared statement, columnValue reads a result column, and sqliteValue reads an
 * argument given to a registered SQL function. On the binding side, empty text becomes NULL and
 * whole doubles become integers.
 */
#include "platform/db/sqlite/SqliteValues.h"

#include <sqlite3.h>

#include <cmath>

#include "platform/db/Values.h"

namespace orvex::db {

void bindValue(sqlite3_stmt* stmt, int index, const QVariant& value) {
    // A value that isNull reports as null binds SQL NULL before its type is looked at.
    if (isNull(value)) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (value.typeId()) {
        case QMetaType::Bool:
            sqlite3_bind_int(stmt, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Char:
            sqlite3_bind_int64(stmt, index, value.toLongLong());
            break;
        case QMetaType::ULongLong:
        case QMetaType::ULong:
            sqlite3_bind_int64(stmt, index, qint64(value.toULongLong()));
            break;
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = value.toDouble();
            // A finite, whole double below 9.0e15 in magnitude binds as an integer, so 12.0 is
            // stored as 12. Values such as 12.5, infinities, NaN and larger magnitudes stay
            // doubles.
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
                sqlite3_bind_int64(stmt, index, qint64(d));
            else
                sqlite3_bind_double(stmt, index, d);
            break;
        }
        case QMetaType::QDateTime:
            // Date-times are stored as the text toStoredDateTime gives. SQLITE_TRANSIENT makes
            // SQLite copy the buffer, because the temporary QString ends with the statement.
            sqlite3_bind_text16(stmt, index, toStoredDateTime(value.toDateTime()).utf16(), -1, SQLITE_TRANSIENT);
            break;
        case QMetaType::QDate:
            // A date alone is taken as midnight UTC of that day and is stored like a date-time.
            sqlite3_bind_text16(stmt, index, toStoredDateTime(QDateTime(value.toDate(), QTime(0, 0), Qt::UTC)).utf16(),
                                -1, SQLITE_TRANSIENT);
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = value.toByteArray();
            sqlite3_bind_blob(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        // Every other type goes as its toString text in UTF-16, with a byte length of twice the
        // code units; empty text binds NULL.
        default: {
            const QString s = value.toString();
            if (s.isEmpty())
                sqlite3_bind_null(stmt, index);
            else
                sqlite3_bind_text16(stmt, index, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
        }
    }
}

QVariant columnValue(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER:
            return QVariant(qint64(sqlite3_column_int64(stmt, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(stmt, column));
        case SQLITE_TEXT:
            if (sqlite3_column_bytes(stmt, column) == 0) return {};  // Oracle has no empty text: '' is NULL
            return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                                              sqlite3_column_bytes(stmt, column)));
        case SQLITE_BLOB:
            // The blob bytes are copied into the QByteArray, because SQLite's pointer only holds
            // until the statement moves on.
            return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, column)),
                                       sqlite3_column_bytes(stmt, column)));
        default:
            return {};
    }
}

// Unlike columnValue, this returns empty text as an empty QString, not as null.
QVariant sqliteValue(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            return QVariant(qint64(sqlite3_value_int64(v)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_value_double(v));
        case SQLITE_TEXT:
            return QVariant(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
        default:
            return {};
    }
}

}  // namespace orvex::db
