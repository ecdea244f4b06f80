/*
 * Wraps libpq for the demo host. run() executes SQL text, with or without positional text
 * parameters, and throws the server's primary message unless the command succeeds; exec() and
 * value() are built on it. open() connects, switches the client to UTF-8 and lets createSchema()
 * apply the compiled-in scripts under a transaction-scoped advisory lock, finishing the connection
 * on any failure. The switches are small reads and writes on fixed rows: SESSAO ID 1, ABERTURA row
 * 100 and CONTABILIZACAO_ONLINE.
 */
#include "host/PostgresDatabase.h"

#include <libpq-fe.h>

#include <QFile>
#include <memory>
#include <stdexcept>

// The schema scripts are compiled in; a static library must register its resources itself.
static void initPostgresResources() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in this free function outside
    // host, which script() calls before every read.
    Q_INIT_RESOURCE(hostdb_postgresql);
}

namespace host {

namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Prefers the result's primary message field, which carries no detail or hint lines. Without a
// result it falls back to the connection's message, trimmed of its trailing newline.
std::string primaryMessage(PGconn* conn, const PGresult* r) {
    const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    return QString::fromUtf8(primary ? primary : PQerrorMessage(conn)).trimmed().toStdString();
}

// With no parameters it uses PQexec, which accepts a script of several statements in one call.
// Otherwise it uses PQexecParams, which takes one statement with text values whose types the
// server infers.
Result run(PGconn* conn, const QString& sql, const QList<QVariant>& params) {
    if (!conn) throw std::runtime_error("no PostgreSQL connection");
    const QByteArray text = sql.toUtf8();
    PGresult* r = nullptr;
    if (params.isEmpty()) {
        r = PQexec(conn, text.constData());
    } else {
        QList<QByteArray> values;
        std::vector<const char*> pointers;
        // values holds the UTF-8 bytes until PQexecParams returns, and pointers is filled only
        // after values is complete, so no later append can move the bytes. A null QVariant becomes
        // a null pointer, which libpq sends as NULL: {5, QVariant()} sends '5' and NULL.
        for (const QVariant& v : params) values << (v.isNull() ? QByteArray() : v.toString().toUtf8());
        for (int i = 0; i < params.size(); ++i)
            pointers.push_back(params[i].isNull() ? nullptr : values[i].constData());
        r = PQexecParams(conn, text.constData(), int(params.size()), nullptr, pointers.data(), nullptr, nullptr, 0);
    }
    // The result is wrapped before the status check so that PQclear also runs when the check
    // throws. A null result counts as a fatal error.
    Result result(r, &PQclear);
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) throw std::runtime_error(primaryMessage(conn, r));
    return result;
}

}  // namespace

const QStringList& PostgresDatabase::scripts() {
    static const QStringList s{QStringLiteral("ORVEX"), QStringLiteral("ORVEX_PDV"), QStringLiteral("ORVEX_FIN"),
                               QStringLiteral("ORVEX_FIS"), QStringLiteral("CTB_ONLINE")};
    return s;
}

QString PostgresDatabase::script(const QString& name) {
    initPostgresResources();
    QFile f(QStringLiteral(":/hostdb/postgresql/%1.sql").arg(name));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(("missing resource " + f.fileName()).toStdString());
    return QString::fromUtf8(f.readAll());
}

void PostgresDatabase::exec(PGconn* conn, const QString& sql, const QList<QVariant>& params) {
    run(conn, sql, params);
}

QVariant PostgresDatabase::value(PGconn* conn, const QString& sql, const QList<QVariant>& params) {
    const Result r = run(conn, sql, params);
    // Every value comes back as text, so callers convert it themselves: hasSchema compares with
    // "t", and caixaAberto tests only whether a row came back.
    if (PQntuples(r.get()) == 0 || PQnfields(r.get()) == 0 || PQgetisnull(r.get(), 0, 0)) return {};
    return QString::fromUtf8(PQgetvalue(r.get(), 0, 0));
}

// *created is written only on success. After a connection exists, any failure finishes it before
// rethrowing, so the caller owns a connection only when one is returned.
PGconn* PostgresDatabase::open(const QString& conninfo, bool* created) {
    PGconn* conn = PQconnectdb(conninfo.toUtf8().constData());
    if (!conn) throw std::runtime_error("cannot connect to the PostgreSQL server: out of memory");
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string msg = QString::fromUtf8(PQerrorMessage(conn)).trimmed().toStdString();
        PQfinish(conn);
        throw std::runtime_error("cannot connect to the PostgreSQL server: " + msg);
    }
    try {
        // PQsetClientEncoding returns 0 on success. There is no result to read, so the message
        // comes from the connection.
        if (PQsetClientEncoding(conn, "UTF8") != 0) throw std::runtime_error(primaryMessage(conn, nullptr));
        const bool fresh = createSchema(conn);
        if (created) *created = fresh;
    } catch (...) {
        PQfinish(conn);
        throw;
    }
    return conn;
}

void PostgresDatabase::close(PGconn* conn) {
    if (conn) PQfinish(conn);
}

bool PostgresDatabase::hasSchema(PGconn* conn) {
    // to_regclass yields NULL rather than an error for a missing table, so this also works on an
    // empty database.
    return value(conn, QStringLiteral("SELECT to_regclass('orvex_pdv.forma_pagamento') IS NOT NULL")).toString() ==
           QLatin1String("t");
}

bool PostgresDatabase::createSchema(PGconn* conn) {
    // Seen from outside: the schema exists and the accounting switch too, so nothing is written
    // (another host may be working on the tables).
    const QString hasSwitch = QStringLiteral(
        "SELECT count(*) FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid JOIN pg_namespace n ON "
        "n.oid = c.relnamespace WHERE n.nspname = 'orvex_pdv' AND t.tgname = 'trg_forma_pagamento_ctb_del'");
    // Fast path without a transaction or lock: when the table exists and exactly one trigger of
    // that name is found, it writes nothing and returns false.
    if (hasSchema(conn) && value(conn, hasSwitch).toInt() == 1) return false;
    exec(conn, QStringLiteral("BEGIN"));
    try {
        exec(conn, QStringLiteral("SET LOCAL client_min_messages = warning"));  // no notices of IF NOT EXISTS
        // The lock key is a hash of a fixed text and the lock is released at COMMIT or ROLLBACK.
        // Concurrent hosts therefore queue here, and each one re-checks the schema after the
        // previous one has committed.
        exec(conn, QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('orvex host schema'))"));
        const bool fresh = !hasSchema(conn);
        // CTB_ONLINE is skipped here and left to the trigger check below, so it runs at most once
        // on both new and older databases.
        if (fresh)
            for (const QString& s : scripts())
                if (s != QLatin1String("CTB_ONLINE")) exec(conn, script(s));
        // Databases made before the accounting switch get it once.
        if (value(conn, hasSwitch).toInt() == 0) exec(conn, script(QStringLiteral("CTB_ONLINE")));
        exec(conn, QStringLiteral("COMMIT"));
        return fresh;
    } catch (...) {
        // The result of ROLLBACK is discarded so that the original exception propagates; the
        // advisory lock goes with the transaction.
        PQclear(PQexec(conn, "ROLLBACK"));
        throw;
    }
}

PostgresDatabase::Session PostgresDatabase::session(PGconn* conn) {
    const Result r = run(conn,
                         QStringLiteral("SELECT CODIGO_EMPRESA, NO_INSERT, NO_UPDATE, NO_DELETE FROM ORVEX.SESSAO "
                                        "WHERE ID = 1"),
                         {});
    Session s;
    if (PQntuples(r.get()) == 1) {
        // toInt gives 0 for text it cannot parse, so only "1" turns a switch on. With zero rows or
        // several rows the defaults are returned: company 0 and every switch off.
        auto number = [&r](int col) { return QByteArray(PQgetvalue(r.get(), 0, col)).toInt(); };
        s.company = number(0);
        s.noInsert = number(1) == 1;
        s.noUpdate = number(2) == 1;
        s.noDelete = number(3) == 1;
    }
    return s;
}

void PostgresDatabase::setSession(PGconn* conn, const Session& s) {
    exec(conn,
         QStringLiteral("UPDATE ORVEX.SESSAO SET CODIGO_EMPRESA = $1, NO_INSERT = $2, NO_UPDATE = $3, "
                        "NO_DELETE = $4 WHERE ID = 1"),
         {s.company, s.noInsert ? 1 : 0, s.noUpdate ? 1 : 0, s.noDelete ? 1 : 0});
}

bool PostgresDatabase::caixaAberto(PGconn* conn) {
    // value() is null when no row matches, so the test is whether row 100 exists and is open, not
    // what it holds.
    return !value(conn, QStringLiteral("SELECT 1 FROM ORVEX_PDV.ABERTURA WHERE ID_ABERTURA = 100 AND SITUACAO = 'A'"))
                .isNull();
}

void PostgresDatabase::setCaixaAberto(PGconn* conn, bool aberto) {
    // ON CONFLICT makes reopening repeatable: an existing row 100 is reset to open with a fresh
    // timestamp instead of failing on the key.
    exec(conn, aberto ? QStringLiteral("INSERT INTO ORVEX_PDV.ABERTURA VALUES (100, 1, LOCALTIMESTAMP(0), 'A') "
                                       "ON CONFLICT (ID_ABERTURA) DO UPDATE SET SEQUENCIAL_PDV = 1, "
                                       "DATA_ABERTURA = LOCALTIMESTAMP(0), SITUACAO = 'A'")
                      : QStringLiteral("DELETE FROM ORVEX_PDV.ABERTURA WHERE ID_ABERTURA = 100"));
}

bool PostgresDatabase::falhaCtbOnline(PGconn* conn) {
    return value(conn, QStringLiteral("SELECT FALHA FROM ORVEX_PDV.CONTABILIZACAO_ONLINE WHERE ID = 1")).toInt() == 1;
}

void PostgresDatabase::setFalhaCtbOnline(PGconn* conn, bool falha) {
    exec(conn, QStringLiteral("UPDATE ORVEX_PDV.CONTABILIZACAO_ONLINE SET FALHA = $1"), {falha ? 1 : 0});
    // Turning the failure off stops here and leaves any rows already in INCONSISTENCIA_PENDENTE
    // untouched.
    if (!falha) return;
    // What the posting found wrong, when nothing is waiting yet (the module clears it each time).
    exec(conn, QStringLiteral(
                   "INSERT INTO ORVEX_FIS.INCONSISTENCIA_PENDENTE SELECT * FROM (SELECT 1, "
                   "date_trunc('day', LOCALTIMESTAMP(0)), 48230, 'CUPOM FISCAL', 'NFC-e 10240', 'Conta contábil de "
                   "receita não configurada para a Forma de Pagamento alterada. Configure a conta no plano de contas "
                   "da empresa, no grupo de receitas de vendas do ponto de venda, e associe-a ao histórico padrão "
                   "antes de gravar novamente.' UNION ALL SELECT 1, date_trunc('day', LOCALTIMESTAMP(0)), 48231, "
                   "'BAIXA DE TÍTULO', 'DUP 5540/1', 'Histórico bancário sem conta de contrapartida.') AS AMOSTRA "
                   "WHERE NOT EXISTS (SELECT 1 FROM ORVEX_FIS.INCONSISTENCIA_PENDENTE)"));
}

}  // namespace host
