#pragma once
// A fresh embedded host database and a fresh database on the PostgreSQL server side by side, with
// their rows read as text in one form (numbers without trailing zeros, blobs as \x hex), so that
// the host's schema on the two engines can be compared value by value.
#include <gtest/gtest.h>

#include <QList>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "tests/support/PgTestDatabase.h"
#include "tests/support/TestDatabase.h"

using Rows = QList<QStringList>;

// A value as both engines' rows are compared: a number loses its trailing fractional zeros.
QString normalised(const QString& v);
// Every value so, a NULL as "<NULL>"; sorted when the order is not the statement's own.
Rows normalised(Rows rows, bool sorted);

// Rows of SQLite SQL on a handle, $1... bound to params (a null QVariant is NULL); NULL is a null
// QString, a blob "\x" and its lower-case hex. Throws std::runtime_error with SQLite's message.
Rows sqliteRows(sqlite3* db, const QString& sql, const QList<QVariant>& params = {});
// The same on PostgreSQL (the server's text of each value).
Rows pgRows(PGconn* conn, const QString& sql, const QList<QVariant>& params = {});
// The error message a statement fails with ("" when it succeeds): SQLite's, or the server's primary one.
QString sqliteError(sqlite3* db, const QString& sql);
QString pgError(PGconn* conn, const QString& sql);

class TwoEngines : public ::testing::Test {
protected:
    void SetUp() override {
        ORVEX_PG_SKIP_IF_NO_SERVER();
        pg = std::make_unique<PgTestDatabase>();
    }
    sqlite3* lite() const { return embedded.handle(); }
    PGconn* server() const { return pg->handle(); }
    // Host SQL that both engines take as written, run on both.
    void execBoth(const QString& sql) {
        embedded.exec(sql);
        pg->exec(sql);
    }

    TestDatabase embedded;
    std::unique_ptr<PgTestDatabase> pg;
};
