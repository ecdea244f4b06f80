#pragma once
// The SQL functions that the Oracle dialect translates into (ORA_LIKE, ORA_NEXTVAL, ...),
// registered on the host's connection while the module is attached to it.
#include <QDateTime>
#include <QStringList>

struct sqlite3;

namespace orvex::db {

// Registers every function the connection does not have yet; returns the names it registered,
// so that a host's own ORA_SYSDATE (the server clock) is kept.
QStringList registerOracleFunctions(sqlite3* db);
void unregisterOracleFunctions(sqlite3* db, const QStringList& names);

// Oracle's TO_DATE for the masks the module writes (DD, MM, YYYY, YY, HH24, HH, MI, SS; any separators).
// Throws orvex::Error with Oracle's message when the text does not fit the mask.
QDateTime oracleToDate(const QString& text, const QString& mask);

// Oracle's LIKE: case-sensitive, '%' and '_' wildcards, optional escape character.
bool oracleLike(const QString& value, const QString& pattern, QChar escape = QChar());

}  // namespace orvex::db
