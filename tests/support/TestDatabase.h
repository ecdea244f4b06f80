#pragma once
// A fresh embedded host database in a temporary folder, attached to a connection named
// "data_base" as the module's would be.
#include <QTemporaryDir>
#include <memory>
#include <ostream>

#include "host/EmbeddedDatabase.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

struct sqlite3;

class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();

    sqlite3* handle() const { return m_db; }
    orvex::db::Database& database() { return *m_database; }
    // Runs host-side SQLite SQL directly (fixtures).
    void exec(const QString& sql) { host::EmbeddedDatabase::exec(m_db, sql); }
    // Opens Oracle SQL on "Data_Base" and renders every row as "a|b;c|d".
    QString rows(const QStringList& sql, const QList<QPair<QString, QVariant>>& params = {});
    QString folder() const { return m_dir.path(); }
    // The rows of SQLite SQL run straight on a host handle, rendered the same way.
    static QString staticRows(sqlite3* db, const QString& sql);

private:
    QTemporaryDir m_dir;
    sqlite3* m_db = nullptr;
    std::unique_ptr<orvex::db::Database> m_database;
};

// Renders the rows of an open query from the first: fields joined by "|", rows by ";".
QString renderRows(orvex::db::Query& q);

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
