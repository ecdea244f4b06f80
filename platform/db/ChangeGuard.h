#pragma once
// Statements that change a record only while it still holds the values the list read: a modify
// or delete whose record another user changed since then finds no row, so nothing is overwritten.
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace orvex::db {

struct WrittenColumn {
    QString column;  // as the modify statement names it
    QString param;   // the parameter (a field name) whose value it takes
    bool text = false;  // a text column: '' and NULL are one value, as in Oracle
};

// The columns "SET COL = :PARAM, ..." of a modify statement writes from a parameter each.
std::vector<WrittenColumn> writtenColumns(const QStringList& modifySql);

// The statement with its WHERE condition extended: each written column must still hold its OLD_
// value (DECODE compares NULL with NULL as equal). Unchanged when it has no WHERE at its top level.
QStringList guardedStatement(const QStringList& statement, const std::vector<WrittenColumn>& columns);

// "SELECT <written columns> FROM <table> WHERE <the modify statement's condition>": the record as
// the database holds it now. Empty when the modify statement is not of the form UPDATE t SET ... WHERE.
QStringList rereadStatement(const QStringList& modifySql, const std::vector<WrittenColumn>& columns);

}  // namespace orvex::db
