/*
 * Chooses the host engine from the environment and hides the difference between the embedded
 * engine and the PostgreSQL server behind one set of calls that take the engine name and an
 * untyped connection. Each instance owns a fresh database: a temporary folder with an embedded
 * handle, or a PgTestDatabase whose handle it borrows. Rows from either engine come back as the
 * same text, with the server's decimals trimmed to the embedded engine's form.
 */
#include "tests/support/TestHostDatabase.h"

#include <sqlite3.h>

#include <QRegularExpression>
#include <stdexcept>

#include "host/EmbeddedDatabase.h"
#include "host/PostgresDatabase.h"
#include "tests/support/PgTestDatabase.h"

QString TestHostDatabase::engine() {
    // Trimmed and lowercased, so " PostgreSQL " selects the server; an unset variable means
    // sqlite.
    const QString e = qEnvironmentVariable(kEngineVariable).trimmed().toLower();
    if (e.isEmpty() || e == QLatin1String("sqlite")) return QStringLiteral("sqlite");
    if (e == QLatin1String("postgresql")) return e;
    throw std::runtime_error(QStringLiteral("%1=%2: the engines are sqlite and postgresql")
                                 .arg(QLatin1String(kEngineVariable), e)
                                 .toStdString());
}

QString TestHostDatabase::unavailable() {
    // Only a server run can be unusable; the embedded engine reports an empty reason.
    return onServer() ? PgTestDatabase::unavailable() : QString();
}

TestHostDatabase::TestHostDatabase(const QString& engineName) : m_engine(engineName) {
    if (m_engine == QLatin1String("postgresql")) {
        // Throws when the server database cannot be made; the connection stays owned by m_pg.
        m_pg = std::make_unique<PgTestDatabase>();
        m_handle = m_pg->handle();
    } else {
        m_handle = host::EmbeddedDatabase::open(m_dir.path());
    }
}

TestHostDatabase::~TestHostDatabase() {
    // On the server the connection is left to m_pg; the embedded handle is closed here, in the
    // destructor body, before m_dir removes its folder.
    if (!m_pg) disconnect(m_engine, m_handle);
}

sqlite3* TestHostDatabase::sqliteHandle() const {
    return m_pg ? nullptr : static_cast<sqlite3*>(m_handle);
}

PGconn* TestHostDatabase::pgHandle() const {
    return m_pg ? m_pg->handle() : nullptr;
}

QString TestHostDatabase::location() const {
    return m_pg ? m_pg->conninfo() : m_dir.path();
}

void* TestHostDatabase::connect(const QString& engine, const QString& location) {
    // Any engine name other than postgresql opens the embedded engine at that folder.
    if (engine == QLatin1String("postgresql")) return host::PostgresDatabase::open(location);
    return host::EmbeddedDatabase::open(location);
}

void TestHostDatabase::disconnect(const QString& engine, void* connection) {
    if (!connection) return;
    if (engine == QLatin1String("postgresql"))
        host::PostgresDatabase::close(static_cast<PGconn*>(connection));
    else
        host::EmbeddedDatabase::close(static_cast<sqlite3*>(connection));
}

void TestHostDatabase::exec(const QString& engine, void* connection, const QString& sql) {
    if (engine == QLatin1String("postgresql"))
        host::PostgresDatabase::exec(static_cast<PGconn*>(connection), sql);
    else
        host::EmbeddedDatabase::exec(static_cast<sqlite3*>(connection), sql);
}

namespace {

// The server writes a NUMERIC(p,s) with all its s digits; the embedded engine keeps none that are zero.
QString withoutTrailingZeros(const QString& v) {
    static const QRegularExpression decimal(QStringLiteral("^-?\\d+\\.\\d+$"));
    // Only a signed decimal with a point is touched: "12.500" becomes "12.5", "3.000" becomes "3",
    // while "100" keeps its zeros.
    if (!decimal.match(v).hasMatch()) return v;
    QString n = v;
    while (n.endsWith(QLatin1Char('0'))) n.chop(1);
    if (n.endsWith(QLatin1Char('.'))) n.chop(1);
    return n;
}

QList<QStringList> sqliteTable(sqlite3* db, const QString& sql) {
    sqlite3_stmt* st = nullptr;
    // Only the first statement of the text is compiled.
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    QList<QStringList> rows;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QStringList cells;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            cells << (sqlite3_column_type(st, i) == SQLITE_NULL
                          ? QString()
                          : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                              sqlite3_column_bytes(st, i)));
        rows << cells;
    }
    // The message is taken before the statement is finalized, so it still describes the failed
    // step.
    const std::string err = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) throw std::runtime_error(err);
    return rows;
}

}  // namespace

QList<QStringList> TestHostDatabase::table(const QString& engine, void* connection, const QString& sql) {
    // Trimming applies only to server rows, on every field that matches the decimal pattern.
    if (engine != QLatin1String("postgresql")) return sqliteTable(static_cast<sqlite3*>(connection), sql);
    QList<QStringList> rows = PgTestDatabase::table(static_cast<PGconn*>(connection), sql);
    for (QStringList& cells : rows)
        for (QString& c : cells) c = withoutTrailingZeros(c);
    return rows;
}

QString TestHostDatabase::rows(const QString& engine, void* connection, const QString& sql) {
    QStringList rows;
    for (const QStringList& cells : table(engine, connection, sql)) rows << cells.join(QLatin1Char('|'));
    return rows.join(QLatin1Char(';'));
}

// Doubles each quote, so it's becomes 'it''s'.
QString sqlText(const QString& value) {
    QString v = value;
    return QLatin1Char('\'') + v.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}
