/*
 * Opens HOST.db as the main SQLite connection and attaches one file per name in schemas() under
 * that same name. It then registers the package functions, runs the compiled-in schema scripts
 * when ORVEX_PDV.db was absent, runs the CTB_ONLINE script when its trigger is missing, and
 * applies the table scripts not yet recorded. The exec and step helpers turn every SQLite error
 * into a std::runtime_error carrying SQLite's message. A failure anywhere in open closes the
 * handle, and for a new database it also deletes the schema files so the next open starts over.
 */
#include "host/EmbeddedDatabase.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <stdexcept>

// The schema scripts are compiled in; a static library must register its resources itself.
static void initHostResources() {
    // Each open calls this before any ":/hostdb" path is read; without it readResource finds
    // nothing and throws "missing resource".
    Q_INIT_RESOURCE(hostdb);
    Q_INIT_RESOURCE(hosttables);
}

namespace host {

namespace {
// The message is what, then ": ", then the connection's latest SQLite error text.
void fail(sqlite3* db, const QString& what) {
    throw std::runtime_error((what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db))).toStdString());
}
// Reads the whole resource as UTF-8; an absent path throws instead of returning empty text.
QString readResource(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(("missing resource " + path).toStdString());
    return QString::fromUtf8(f.readAll());
}

// Runs one statement with an optional text bound to ?1; true when it returned a row.
bool step(sqlite3* db, const char* sql, const QString& value = QString()) {
    // The statement is finalized before rc is checked, so it is released on the error path too;
    // only the first row is ever stepped.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) fail(db, QString::fromUtf8(sql));
    const QByteArray v = value.toUtf8();
    // A null QString binds nothing, so ?1 stays NULL, while an empty non-null one binds '';
    // SQLITE_TRANSIENT makes SQLite copy the text, so v may go out of scope.
    if (!value.isNull()) sqlite3_bind_text(st, 1, v.constData(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail(db, QString::fromUtf8(sql));
    return rc == SQLITE_ROW;
}

// The registers' table scripts, each applied once in name order and recorded in the host's own
// SCRIPT_APLICADO (HOST.db) in the same transaction: a database made before a register gets its
// table and seed once; a database that has every script is opened without writing.
void applyTableScripts(sqlite3* db) {
    // Scripts are applied in name order, so a script whose name sorts later can rely on what an
    // earlier one created.
    const QStringList scripts = QDir(QStringLiteral(":/hostdb/tables")).entryList(QDir::Files, QDir::Name);
    // With no scripts, the tracking table is not even created.
    if (scripts.isEmpty()) return;
    if (!step(db, "SELECT 1 FROM main.sqlite_master WHERE name = 'SCRIPT_APLICADO'"))
        EmbeddedDatabase::exec(db, QStringLiteral("CREATE TABLE main.SCRIPT_APLICADO (NOME VARCHAR2(200) PRIMARY KEY, "
                                                  "APLICADO_EM DATE NOT NULL)"));
    for (const QString& name : scripts) {
        // A name already recorded is skipped, so reopening a database that has every script writes
        // nothing.
        if (step(db, "SELECT 1 FROM main.SCRIPT_APLICADO WHERE NOME = ?1", name)) continue;
        // Outside a transaction, SAVEPOINT opens one and RELEASE commits it, so a script and its
        // SCRIPT_APLICADO row land together or not at all.
        EmbeddedDatabase::exec(db, QStringLiteral("SAVEPOINT script_aplicado"));
        try {
            EmbeddedDatabase::exec(db, readResource(QStringLiteral(":/hostdb/tables/") + name));
            step(db, "INSERT INTO main.SCRIPT_APLICADO VALUES (?1, datetime('now', 'localtime'))", name);
            EmbeddedDatabase::exec(db, QStringLiteral("RELEASE script_aplicado"));
        } catch (const std::exception& e) {
            // Undoes whatever part of the script ran, ends the savepoint, and rethrows with the
            // script's name in front of the original message.
            EmbeddedDatabase::exec(db, QStringLiteral("ROLLBACK TO script_aplicado; RELEASE script_aplicado"));
            throw std::runtime_error(("table script " + name + ": ").toStdString() + e.what());
        }
    }
}
}  // namespace

// The fixed order here is the order in which open attaches the files and runs their schema
// scripts.
const QStringList& EmbeddedDatabase::schemas() {
    static const QStringList s{QStringLiteral("ORVEX"), QStringLiteral("ORVEX_PDV"), QStringLiteral("ORVEX_FIN"),
                               QStringLiteral("ORVEX_FIS")};
    return s;
}

// sqlite3_exec runs every statement in the text; a null error text becomes "unknown error", and
// SQLite's text is freed before throwing.
void EmbeddedDatabase::exec(sqlite3* db, const QString& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw std::runtime_error(msg);
    }
}

sqlite3* EmbeddedDatabase::open(const QString& dir, bool* created) {
    initHostResources();
    if (!QDir().mkpath(dir)) throw std::runtime_error(("cannot create folder " + dir).toStdString());
    const QDir d(dir);
    // Only the existence of ORVEX_PDV.db decides whether the database counts as new.
    const bool fresh = !QFile::exists(d.filePath(QStringLiteral("ORVEX_PDV.db")));
    sqlite3* db = nullptr;
    // NOMUTEX gives the connection no internal locking, so the handle must not be used from two
    // threads at once.
    if (sqlite3_open_v2(d.filePath(QStringLiteral("HOST.db")).toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // On out-of-memory sqlite3_open_v2 may leave db null; otherwise the half-open handle must
        // still be closed.
        const std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error("cannot open the host database: " + msg);
    }
    try {
        // Waits up to 5000 ms on a locked file before a statement fails with SQLITE_BUSY.
        sqlite3_busy_timeout(db, 5000);
        // Rollback journals: one commit covers every attached schema atomically.
        exec(db, QStringLiteral("PRAGMA journal_mode = DELETE"));
        for (const QString& s : schemas()) {
            sqlite3_stmt* st = nullptr;
            // The file path and the schema name are bound as values, so a path containing quotes
            // needs no escaping.
            if (sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS ?2", -1, &st, nullptr) != SQLITE_OK) fail(db, "attach");
            const QByteArray file = d.filePath(s + QStringLiteral(".db")).toUtf8();
            const QByteArray name = s.toUtf8();
            sqlite3_bind_text(st, 1, file.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, name.constData(), -1, SQLITE_TRANSIENT);
            const int rc = sqlite3_step(st);
            sqlite3_finalize(st);
            if (rc != SQLITE_DONE) fail(db, "attach " + s);
            exec(db, QStringLiteral("PRAGMA %1.journal_mode = DELETE").arg(s));
        }
        // Registered before any script runs.
        registerPackageFunctions(db);
        if (fresh) {
            // All schema scripts run in one transaction; for example, "ORVEX_PDV" reads
            // ":/hostdb/ORVEX_PDV.sql". A failure rolls back and rethrows to the outer handler.
            exec(db, QStringLiteral("BEGIN"));
            try {
                for (const QString& s : schemas()) exec(db, readResource(QStringLiteral(":/hostdb/%1.sql").arg(s)));
                exec(db, QStringLiteral("COMMIT"));
            } catch (...) {
                exec(db, QStringLiteral("ROLLBACK"));
                throw;
            }
        }
        // Databases made before the accounting switch get it once; a database that has it is
        // opened without writing (another connection may be reading it).
        sqlite3_stmt* st = nullptr;
        bool temSwitch = false;
        // If the prepare fails, temSwitch stays false and the script runs; sqlite3_finalize on a
        // null statement does nothing.
        if (sqlite3_prepare_v2(db, "SELECT 1 FROM ORVEX_PDV.sqlite_master WHERE name = 'TRG_FORMA_PAGAMENTO_CTB_DEL'",
                               -1, &st, nullptr) == SQLITE_OK)
            temSwitch = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        if (!temSwitch) exec(db, readResource(QStringLiteral(":/hostdb/CTB_ONLINE.sql")));
        // Runs last, after the schemas and the switch exist.
        applyTableScripts(db);
    } catch (...) {
        // HOST.db itself is left in place; only the attached schema files of a new database are
        // removed.
        sqlite3_close(db);
        if (fresh)
            for (const QString& s : schemas()) QFile::remove(d.filePath(s + QStringLiteral(".db")));
        throw;
    }
    // created is written only on success.
    if (created) *created = fresh;
    return db;
}

void EmbeddedDatabase::close(sqlite3* db) {
    // Unlike sqlite3_close, sqlite3_close_v2 defers the real close until outstanding statements
    // are finalized.
    sqlite3_close_v2(db);
}

}  // namespace host
