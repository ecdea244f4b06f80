#pragma once
// The demo host's database on a PostgreSQL server: the host's schemas (ORVEX, ORVEX_PDV, ORVEX_FIN,
// ORVEX_FIS) created once from the scripts in host/sql/postgresql, and the switches the demo host
// offers on its database, as plain SQL on the host's connection.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

typedef struct pg_conn PGconn;

namespace host {

class PostgresDatabase {
public:
    // The scripts in the order they run on a fresh database (ORVEX ... ORVEX_FIS, then CTB_ONLINE).
    static const QStringList& scripts();
    // The text of one script (name as in scripts()).
    static QString script(const QString& name);

    // Connects with a libpq connection string and creates the host's schema when the database has
    // none. Throws std::runtime_error. The caller owns the connection (close()).
    static PGconn* open(const QString& conninfo, bool* created = nullptr);
    static void close(PGconn* conn);
    // Creates the host's schema unless the database has it; true when it did. Hosts starting at
    // once on one database take turns: one creates it, the others find it.
    static bool createSchema(PGconn* conn);
    static bool hasSchema(PGconn* conn);

    // Runs SQL: without parameters several statements are allowed; with them one statement whose
    // $1, $2 ... take the values (a null QVariant is NULL). Throws std::runtime_error with the
    // server's primary message.
    static void exec(PGconn* conn, const QString& sql, const QList<QVariant>& params = {});
    // The first column of the first row, a null QVariant when there is none or it is NULL.
    static QVariant value(PGconn* conn, const QString& sql, const QList<QVariant>& params = {});

    // The demo host's switches.
    struct Session {
        int company = 0;
        bool noInsert = false, noUpdate = false, noDelete = false;
    };
    static Session session(PGconn* conn);  // ORVEX.SESSAO
    static void setSession(PGconn* conn, const Session& s);
    // An open cash register on the online terminal 1 of company 1 (ORVEX_PDV.ABERTURA row 100).
    static bool caixaAberto(PGconn* conn);
    static void setCaixaAberto(PGconn* conn, bool aberto);
    // ORVEX_PDV.CONTABILIZACAO_ONLINE.FALHA; turning it on also puts two sample rows into
    // ORVEX_FIS.INCONSISTENCIA_PENDENTE when none are waiting.
    static bool falhaCtbOnline(PGconn* conn);
    static void setFalhaCtbOnline(PGconn* conn, bool falha);
};

}  // namespace host
