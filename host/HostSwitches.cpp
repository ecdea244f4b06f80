/*
 * Two implementations of HostSwitches, one over a SQLite handle and one over a libpq connection,
 * each returned by its factory. The embedded one runs its own SQL against the attached schemas,
 * while the PostgreSQL one forwards each call to PostgresDatabase. Neither object owns or closes
 * its handle, so the caller must keep the connection open for as long as the object is used.
 */
#include "host/HostSwitches.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include "host/EmbeddedDatabase.h"
#include "host/PostgresDatabase.h"

namespace host {

namespace {

class EmbeddedSwitches : public HostSwitches {
public:
    explicit EmbeddedSwitches(sqlite3* db) : m_db(db) {}
    // Fills the struct with its own size, the engine name and the raw handle.
    HostDatabase handle() const override { return HostDatabase{sizeof(HostDatabase), "sqlite", m_db}; }
    QString serverName() const override { return QStringLiteral("embedded"); }
    QString connectedText() const override { return QStringLiteral("Módulo conectado ao banco embutido."); }

    // Each column is read with its own query; only the value 1 counts as true, and a missing row
    // gives company 0 with every flag false.
    Session session() override {
        return {value("CODIGO_EMPRESA"), value("NO_INSERT") == 1, value("NO_UPDATE") == 1, value("NO_DELETE") == 1};
    }
    void setSession(const Session& s) override {
        // Only an int and 0/1 flags are formatted into the SQL; if row ID 1 is missing, nothing
        // changes and no error is raised.
        EmbeddedDatabase::exec(m_db, QStringLiteral("UPDATE ORVEX.SESSAO SET CODIGO_EMPRESA = %1, NO_INSERT = %2, "
                                                    "NO_UPDATE = %3, NO_DELETE = %4 WHERE ID = 1")
                                         .arg(s.company)
                                         .arg(s.noInsert ? 1 : 0)
                                         .arg(s.noUpdate ? 1 : 0)
                                         .arg(s.noDelete ? 1 : 0));
    }
    void setCaixaAberto(bool aberto) override {
        // INSERT OR REPLACE lets repeated toggling rewrite the same row 100 instead of failing on
        // a duplicate.
        EmbeddedDatabase::exec(m_db, aberto ? QStringLiteral("INSERT OR REPLACE INTO ORVEX_PDV.ABERTURA VALUES "
                                                             "(100, 1, datetime('now','localtime'), 'A')")
                                            : QStringLiteral("DELETE FROM ORVEX_PDV.ABERTURA WHERE ID_ABERTURA = 100"));
    }
    // Reads FALHA from row ID 1, whereas setFalhaCtbOnline updates every row of the table.
    bool falhaCtbOnline() override { return value("FALHA", "ORVEX_PDV.CONTABILIZACAO_ONLINE") == 1; }
    void setFalhaCtbOnline(bool falha) override {
        EmbeddedDatabase::exec(m_db,
                               QStringLiteral("UPDATE ORVEX_PDV.CONTABILIZACAO_ONLINE SET FALHA = %1").arg(falha ? 1 : 0));
        // Turning the failure off returns here and leaves any pending rows in place.
        if (!falha) return;
        // What the posting found wrong, when nothing is waiting yet (the module clears it each time).
        EmbeddedDatabase::exec(
            m_db,
            QStringLiteral(
                "INSERT INTO ORVEX_FIS.INCONSISTENCIA_PENDENTE SELECT * FROM (SELECT 1, datetime('now','localtime',"
                "'start of day'), 48230, 'CUPOM FISCAL', 'NFC-e 10240', 'Conta contábil de receita não configurada "
                "para a Forma de Pagamento alterada. Configure a conta no plano de contas da empresa, no grupo de "
                "receitas de vendas do ponto de venda, e associe-a ao histórico padrão antes de gravar novamente.' "
                "UNION ALL SELECT 1, datetime('now','localtime','start of day'), 48231, 'BAIXA DE TÍTULO', "
                "'DUP 5540/1', 'Histórico bancário sem conta de contrapartida.') WHERE NOT EXISTS (SELECT 1 FROM "
                "ORVEX_FIS.INCONSISTENCIA_PENDENTE)"));
    }

private:
    // column and table are spliced into the SQL unquoted, so callers pass literals only. Any
    // failure, whether a prepare error or no row, reads as 0.
    int value(const char* column, const char* table = "ORVEX.SESSAO") const {
        sqlite3_stmt* st = nullptr;
        int v = 0;
        const QByteArray sql = QByteArray("SELECT ") + column + " FROM " + table + " WHERE ID = 1";
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return v;
    }
    sqlite3* m_db;
};

class PostgresSwitches : public HostSwitches {
public:
    explicit PostgresSwitches(PGconn* conn) : m_conn(conn) {}
    HostDatabase handle() const override { return HostDatabase{sizeof(HostDatabase), "postgresql", m_conn}; }
    // Formatted as host:port/database, for example "localhost:5432/orvex".
    QString serverName() const override {
        return QString::fromUtf8(PQhost(m_conn)) + QLatin1Char(':') + QString::fromUtf8(PQport(m_conn)) +
               QLatin1Char('/') + QString::fromUtf8(PQdb(m_conn));
    }
    QString connectedText() const override {
        return QStringLiteral("Módulo conectado ao servidor PostgreSQL (banco \"%1\").").arg(QString::fromUtf8(PQdb(m_conn)));
    }
    Session session() override {
        // Copies field by field between the two Session structs; errors come from
        // PostgresDatabase.
        const PostgresDatabase::Session s = PostgresDatabase::session(m_conn);
        return {s.company, s.noInsert, s.noUpdate, s.noDelete};
    }
    void setSession(const Session& s) override {
        PostgresDatabase::setSession(m_conn, {s.company, s.noInsert, s.noUpdate, s.noDelete});
    }
    void setCaixaAberto(bool aberto) override { PostgresDatabase::setCaixaAberto(m_conn, aberto); }
    bool falhaCtbOnline() override { return PostgresDatabase::falhaCtbOnline(m_conn); }
    void setFalhaCtbOnline(bool falha) override { PostgresDatabase::setFalhaCtbOnline(m_conn, falha); }

private:
    PGconn* m_conn;
};

}  // namespace

// The returned object borrows db and does not close it.
std::unique_ptr<HostSwitches> HostSwitches::embedded(sqlite3* db) {
    return std::make_unique<EmbeddedSwitches>(db);
}

// The returned object borrows conn and does not finish it.
std::unique_ptr<HostSwitches> HostSwitches::postgres(PGconn* conn) {
    return std::make_unique<PostgresSwitches>(conn);
}

}  // namespace host
