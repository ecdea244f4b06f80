/*
 * Reads query results from an embedded SQLite handle and from a PostgreSQL connection into one
 * shape, a list of rows of text cells, and brings those cells to a form that can be compared.
 * sqliteRows and pgRows bind parameters by position, give NULL as a null QString, and throw
 * std::runtime_error when the engine reports a failure. normalised then puts a marker in place of
 * each null, trims trailing fractional zeros and can sort the rows. sqliteError and pgError run a
 * statement without parameters and turn its outcome into the error text, which is empty on
 * success.
 */
#include "tests/hostpg/TwoEngines.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QRegularExpression>
#include <algorithm>
#include <stdexcept>

QString normalised(const QString& v) {
    // Only plain decimals with digits on both sides of the point match. "12.500" and "-3.0" are
    // trimmed, while "100", "1e5" and ".5" are returned unchanged.
    static const QRegularExpression decimal(QStringLiteral("^-?\\d+\\.\\d+$"));
    if (v.isNull() || !decimal.match(v).hasMatch()) return v;
    QString n = v;
    while (n.endsWith(QLatin1Char('0'))) n.chop(1);
    // The point goes only after every fractional zero is gone, so "3.000" becomes "3.", then "3",
    // and it matches the text an integer gives.
    if (n.endsWith(QLatin1Char('.'))) n.chop(1);
    return n;
}

Rows normalised(Rows rows, bool sorted) {
    // A NULL stays apart from the empty text (which Qt compares equal to a null QString).
    for (QStringList& r : rows)
        for (QString& v : r) v = v.isNull() ? QStringLiteral("<NULL>") : normalised(v);
    // QStringList's operator< compares cell by cell. Markers and trimmed numbers are already in
    // place, so both engines' rows sort the same way.
    if (sorted) std::sort(rows.begin(), rows.end(), [](const QStringList& a, const QStringList& b) { return a < b; });
    return rows;
}

Rows sqliteRows(sqlite3* db, const QString& sql, const QList<QVariant>& params) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    // Parameters bind from index 1 in list order. SQLITE_TRANSIENT makes SQLite copy the text,
    // because the UTF-8 buffer is a temporary that ends with the statement.
    for (int i = 0; i < params.size(); ++i) {
        if (params[i].isNull())
            sqlite3_bind_null(st, i + 1);
        else
            sqlite3_bind_text(st, i + 1, params[i].toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
    }
    Rows rows;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QStringList cells;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            switch (sqlite3_column_type(st, c)) {
                case SQLITE_NULL:
                    cells << QString();
                    break;
                case SQLITE_BLOB: {
                    const QByteArray b(static_cast<const char*>(sqlite3_column_blob(st, c)),
                                       sqlite3_column_bytes(st, c));
                    // A blob is written as lower-case hex behind \x, so bytes compare as text.
                    cells << QStringLiteral("\\x") + QString::fromLatin1(b.toHex());
                    break;
                }
                default:
                    cells << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                               sqlite3_column_bytes(st, c));
            }
        }
        rows << cells;
    }
    // The message is taken while the statement still exists, so it is the one the failing step
    // left.
    const std::string err = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    // Any code other than SQLITE_DONE ends the loop as a failure, even after some rows were read.
    if (rc != SQLITE_DONE) throw std::runtime_error(err);
    return rows;
}

Rows pgRows(PGconn* conn, const QString& sql, const QList<QVariant>& params) {
    QList<QByteArray> values;
    std::vector<const char*> pointers;
    // Every parameter gets an entry, nulls included, so values[i] stays aligned with params[i].
    // The list outlives the PQexecParams call that reads the pointers.
    for (const QVariant& v : params) values << v.toString().toUtf8();
    for (int i = 0; i < params.size(); ++i) pointers.push_back(params[i].isNull() ? nullptr : values[i].constData());
    PGresult* r =
        PQexecParams(conn, sql.toUtf8().constData(), int(params.size()), nullptr, pointers.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(r);
    // A statement without a result set counts as success and yields no rows.
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
        // If no result came back, PQresultStatus reports a fatal error and there is no primary
        // field, so the connection's message is used.
        const std::string msg = primary ? primary : PQerrorMessage(conn);
        PQclear(r);
        throw std::runtime_error(msg);
    }
    Rows rows;
    for (int i = 0; i < PQntuples(r); ++i) {
        QStringList cells;
        for (int c = 0; c < PQnfields(r); ++c)
            cells << (PQgetisnull(r, i, c) ? QString() : QString::fromUtf8(PQgetvalue(r, i, c)));
        rows << cells;
    }
    PQclear(r);
    return rows;
}

// The statement runs with no parameters, and any rows it returns are dropped.
QString sqliteError(sqlite3* db, const QString& sql) {
    try {
        sqliteRows(db, sql);
        return QString(QLatin1String(""));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

QString pgError(PGconn* conn, const QString& sql) {
    try {
        pgRows(conn, sql);
        return QString(QLatin1String(""));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}
