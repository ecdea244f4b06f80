#pragma once
// The seam between the data layer and a database engine: adopting and letting go of the host's
// connection, preparing, binding, stepping and finishing statements, column names and types, the
// engine's error text and code. Query, RowStore and the datasets work through it alone; each
// engine lives in a folder of its own (sqlite/, ...) and no header outside it names its types.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/db/DialectOutput.h"

namespace orvex::db {

class RowBuilder;

// An error reported by the database engine: its own text, its code, and what kind of refusal it is.
class DatabaseError : public Error {
public:
    // Busy: a lock another session holds (wait bounded); Conflict: a deadlock or serialization
    // failure (the statement was undone); Timeout: a statement time-out; ConnectionLost: the
    // connection to the server is gone.
    enum class Kind { Other, UniqueViolation, Busy, Conflict, Timeout, ConnectionLost };
    // An error of a kind the module words itself: the text in the session's language, with the
    // engine's own message (the first cause) leading the technical copy.
    static DatabaseError mapped(Kind kind, const QString& engineMessage, int code, const QString& technical = {});
    DatabaseError(const QString& message, int code, Kind kind = Kind::Other, QString technical = {})
        : Error(message), m_code(code), m_kind(kind), m_technical(std::move(technical)) {}
    int code() const { return m_code; }
    Kind kind() const { return m_kind; }
    // What the engine adds for a technician (its error code, detail, context), beyond the message.
    const QString& technical() const { return m_technical; }

private:
    int m_code;
    Kind m_kind;
    QString m_technical;
};

// One prepared statement. Parameters are the dialect's numbered placeholders (?N in the
// translation: paramNames[N-1]).
class EngineStatement {
public:
    virtual ~EngineStatement() = default;
    enum class Step { Row, Done, Aborted };  // Aborted: the engine broke off the read (run it again)

    virtual std::vector<int> parameterNumbers() const = 0;  // the distinct N it holds
    virtual void bind(int number, const QVariant& value) = 0;
    virtual Step step() = 0;  // throws DatabaseError on any other failure
    virtual void reset() = 0;  // back to before the first row; holds nothing on the connection
    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    virtual QString columnDeclType(int column) const = 0;  // empty for an expression
    // Whether the column is a table's column declared NOT NULL (false when not known).
    virtual bool columnNotNull(int column) const { return false; }
    virtual QVariant value(int column) const = 0;          // the current row's value, as stored
    // Appends the current row to a row store's builder (one call a row, the columns read directly).
    virtual void encodeRow(RowBuilder& out, int columns, const std::vector<bool>* dateColumns) const = 0;
};

class Engine {
public:
    virtual ~Engine() = default;

    // The engine for a host's engine name; throws Error naming the engines there are.
    static std::unique_ptr<Engine> create(const QString& engineName, const QString& connectionName);

    virtual QString name() const = 0;
    // Throws when the connection is closed or cannot be used; touches nothing on it.
    virtual void check(void* connection) const = 0;
    // Adopts the host's open connection (checked first). `gone` is called when the
    // host closes the connection itself; nothing may touch it after that.
    virtual void adopt(void* connection, std::function<void()> gone) = 0;
    // Restores what adopting set and lets go of the connection (the host keeps it open).
    virtual void release() = 0;
    // The host closed the connection: forget it without a call on it.
    virtual void forget() = 0;
    virtual bool connected() const = 0;

    virtual std::unique_ptr<EngineStatement> prepare(const QString& sql) = 0;  // throws DatabaseError
    virtual void exec(const QString& sql) = 0;                                // throws DatabaseError
    virtual bool inTransaction() const = 0;
    virtual qint64 changes() const = 0;  // rows the last finished write changed
    // Inside a transaction: takes a lock held until it ends, which every instance of the module that
    // writes new records to `table` (SCHEMA.TABLE) takes first, so that two of them never choose a
    // record's code at once (the embedded engine's write lock on the table's file; an advisory lock
    // on the server). Waits as long as the engine bounds a lock wait; throws a Busy error then.
    virtual void lockWriters(const QString& table) = 0;

    // The dialect's output side: how this engine writes the translated statements.
    virtual std::shared_ptr<const DialectOutput> dialectOutput() = 0;
    // The engine's order of NULLs: first among ascending values (SQLite), or last.
    virtual bool nullsFirstAscending() const = 0;
    // Whether the statement has to sort its whole result before the first row comes (no index
    // gives its order).
    virtual bool sortsWholeResult(const QString& sql) = 0;
    // Statements of this connection still stepping (a read that holds the database).
    virtual int pendingStatements() const = 0;
    // Rows a list's page statement reads at most (0: no bound; the statement is stepped as far
    // as the list needs). An engine that reads results whole bounds its pages.
    virtual int pageRows() const { return 0; }
    // Whether a statement stepped part way holds the database until it is reset (a list then lets
    // go of it once control is back in the event loop).
    virtual bool readsHoldConnection() const { return true; }
};

}  // namespace orvex::db
