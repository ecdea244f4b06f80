/*
 * Gives each test its own PostgreSQL database on the server named by an environment variable,
 * copied from a template that holds the schema. The template is built once per process on first
 * use, through a shared maintenance connection, and dropped when the program ends. Each
 * PgTestDatabase copies it under a numbered name, connects to the copy and keeps a connection
 * string for other hosts, and drops the copy with FORCE when destroyed. table and staticRows run a
 * query and return its cells as strings.
 */
#include "tests/support/PgTestDatabase.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <stdexcept>

#include "host/PostgresDatabase.h"

namespace {

// Escapes backslash and single quote for a libpq connection value, so O'x becomes 'O\'x'.
QString quoted(const QString& v) {
    QString q = v;
    q.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

PGconn* connect(const QString& conninfo, const QString& dbname = {}) {
    const QByteArray base = conninfo.toUtf8(), db = dbname.toUtf8();
    // The connection string's settings, its database replaced when one is named.
    const char* keys[] = {"dbname", dbname.isEmpty() ? nullptr : "dbname", nullptr};
    const char* values[] = {base.constData(), db.constData(), nullptr};
    // With expand_dbname set, the first dbname is read as the whole connection string, and a
    // second dbname overrides its database; with no name, the null key ends the list early.
    PGconn* c = PQconnectdbParams(keys, values, 1);
    if (PQstatus(c) != CONNECTION_OK) {
        const std::string msg = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error("cannot connect to the test server: " + msg);
    }
    // The server's notices (DROP ... IF EXISTS, CASCADE) are no test output.
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
    return c;
}

// The server's maintenance connection and this program's template, dropped when the program ends.
struct Server {
    PGconn* admin = nullptr;
    QString templateName;  // set once the template holds the schema
    // Numbers the test databases, so their names stay unique within this process.
    int databases = 0;
    ~Server() {
        if (!admin) return;
        if (!templateName.isEmpty())
            PQclear(PQexec(admin, ("DROP DATABASE IF EXISTS " + templateName + " WITH (FORCE)").toUtf8().constData()));
        PQfinish(admin);
    }
};

Server& server() {
    static Server s;
    // A template whose build threw leaves the name empty, so the next call builds it again on the
    // same admin connection.
    if (!s.templateName.isEmpty()) return s;
    const QString conninfo = qEnvironmentVariable(PgTestDatabase::kConninfoVariable);
    if (!s.admin) s.admin = connect(conninfo);
    // One template per test program (programs run side by side on the one server).
    const QString name = QStringLiteral("orvex_template_%1").arg(getpid());
    const QString drop = "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)";
    host::PostgresDatabase::exec(s.admin, drop);
    host::PostgresDatabase::exec(s.admin, "CREATE DATABASE " + name);
    try {
        PGconn* t = connect(conninfo, name);
        try {
            host::PostgresDatabase::createSchema(t);
        } catch (...) {
            PQfinish(t);
            throw;
        }
        PQfinish(t);  // a template must have no session while it is copied
    } catch (...) {
        // Drops the half-built template so that no database with a broken schema remains.
        PQclear(PQexec(s.admin, drop.toUtf8().constData()));
        throw;
    }
    s.templateName = name;
    return s;
}

}  // namespace

QString PgTestDatabase::unavailable() {
    if (qEnvironmentVariableIsEmpty(kConninfoVariable))
        return QStringLiteral(
                   "no PostgreSQL server: %1 is not set (./test starts one; by hand: "
                   "scripts/pg-server run <test program>)")
            .arg(QLatin1String(kConninfoVariable));
    return {};
}

PgTestDatabase::PgTestDatabase() {
    // Refuses at once, with the same message a test can show when it skips.
    if (!unavailable().isEmpty()) throw std::runtime_error(unavailable().toStdString());
    Server& s = server();
    // For example, process 1234's third database is orvex_test_1234_3.
    m_name = QStringLiteral("orvex_test_%1_%2").arg(getpid()).arg(++s.databases);
    host::PostgresDatabase::exec(
        s.admin, QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY").arg(m_name, s.templateName));
    try {
        m_conn = connect(qEnvironmentVariable(kConninfoVariable), m_name);
    } catch (...) {
        // Drops the copy just made, since no object will exist to drop it later.
        PQclear(PQexec(s.admin, ("DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)").toUtf8().constData()));
        throw;
    }
    // Host, port and user come from the live connection, quoted; the database name needs no
    // quoting, being letters, digits and underscores.
    m_conninfo = QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
                     .arg(quoted(QString::fromUtf8(PQhost(m_conn))), quoted(QString::fromUtf8(PQport(m_conn))),
                          quoted(QString::fromUtf8(PQuser(m_conn))), m_name);
}

PgTestDatabase::~PgTestDatabase() {
    PQfinish(m_conn);
    // FORCE: a connection a test left open (a second host) does not keep the database.
    PQclear(PQexec(server().admin, ("DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)").toUtf8().constData()));
}

void PgTestDatabase::exec(const QString& sql) {
    host::PostgresDatabase::exec(m_conn, sql);
}

QList<QStringList> PgTestDatabase::table(PGconn* conn, const QString& sql) {
    PGresult* r = PQexec(conn, sql.toUtf8().constData());
    // Any status other than returned rows throws, including commands that return none.
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        const std::string msg = PQresultErrorMessage(r);
        PQclear(r);
        throw std::runtime_error(msg);
    }
    QList<QStringList> rows;
    for (int i = 0; i < PQntuples(r); ++i) {
        QStringList cells;
        // A NULL cell becomes a null QString, while an empty value becomes an empty one.
        for (int j = 0; j < PQnfields(r); ++j)
            cells << (PQgetisnull(r, i, j) ? QString() : QString::fromUtf8(PQgetvalue(r, i, j)));
        rows << cells;
    }
    PQclear(r);
    return rows;
}

QString PgTestDatabase::staticRows(PGconn* conn, const QString& sql) {
    QStringList rows;
    // For example, rows (1, a) and (2, NULL) give "1|a;2|".
    for (const QStringList& cells : table(conn, sql)) rows << cells.join(QLatin1Char('|'));
    return rows.join(QLatin1Char(';'));
}
