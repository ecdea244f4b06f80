// The register on a 1,000,000-row FORMA_PAGAMENTO on a PostgreSQL server (ORVEX_PG_CONNINFO, a
// throw-away server: scripts/pg-server run), through its windows (offscreen): the first screen,
// Ctrl+End, delete, alter and save, a title click on a column without an index, a second host's
// save while the list is open, and the text filters. Each figure beside its anchor measured in the
// same run with plain libpq on a connection of its own: the same statement with LIMIT, the last rows
// read backwards, the bare writes, the same LIKE. Medians of several repetitions.
#include <libpq-fe.h>

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "bench/BenchData.h"
#include "bench/BenchTools.h"
#include "bench/RegisterDriver.h"
#include "framework/FiltroSql.h"
#include "host/PostgresDatabase.h"
#include "include/forma_pagamento_pdv.h"
#include "module/ModuleLifecycle.h"
#include "platform/db/Database.h"
#include "platform/db/KeysetPlan.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/UpdateSql.h"

namespace {

using namespace bench;

// ORVEX_BENCH_ROWS sets another number of rows (a quicker look at one figure).
const int kRows = qEnvironmentVariableIntValue("ORVEX_BENCH_ROWS") > 0 ? qEnvironmentVariableIntValue("ORVEX_BENCH_ROWS")
                                                                       : 1000000;
constexpr int kRepetitions = 5;

const char* const kJoin =
    "SELECT FP.*, EC.DESCRICAO ESPECIE_COBRANCA, TB.DESCRICAO TIPO_BAIXA FROM ORVEX_PDV.FORMA_PAGAMENTO FP LEFT JOIN "
    "ORVEX_FIN.ESPECIE_COBRANCA EC ON FP.ID_ESPECIE_COBRANCA = EC.ID_ESPECIE_COBRANCA LEFT JOIN ORVEX_FIN.TIPO_BAIXA "
    "TB ON FP.CODIGO_TIPO_BAIXA = TB.CODIGO_TIPO_BAIXA ";

// A plain libpq statement, prepared once on its connection and run as often as asked; each run
// reads every value of every row, as a list shows them.
class Plain {
public:
    Plain(PGconn* conn, const QString& sql) : m_conn(conn), m_name(QByteArray("plain_") + QByteArray::number(++s_count)) {
        PGresult* r = PQprepare(conn, m_name.constData(), sql.toUtf8().constData(), 0, nullptr);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok) throw std::runtime_error(PQerrorMessage(conn));
    }
    // Milliseconds of one run; *rows gets the number of rows, *first the first value of the first row.
    double run(long* rows = nullptr, QString* first = nullptr) const {
        QElapsedTimer t;
        t.start();
        PGresult* r = PQexecPrepared(m_conn, m_name.constData(), 0, nullptr, nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            const std::string why = PQresultErrorMessage(r);
            PQclear(r);
            throw std::runtime_error(why);
        }
        long seen = 0;
        for (int row = 0; row < PQntuples(r); ++row)
            for (int c = 0; c < PQnfields(r); ++c) seen += PQgetlength(r, row, c) + PQgetisnull(r, row, c);
        const double elapsed = ms(t);
        if (rows) *rows = PQntuples(r);
        if (first) *first = PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
        PQclear(r);
        return seen >= 0 ? elapsed : -1;
    }

private:
    static inline int s_count = 0;
    PGconn* m_conn;
    QByteArray m_name;
};

// A write's statements straight on the connection, in one round trip: BEGIN, the statement, COMMIT.
double statementsMs(PGconn* conn, const QString& sql) {
    QElapsedTimer t;
    t.start();
    host::PostgresDatabase::exec(conn, "BEGIN; " + sql + "; COMMIT");
    return ms(t);
}

// A count through the module's data layer: the Oracle statement translated for the server.
double moduleCountMs(const QString& sql, long* count) {
    orvex::db::Query q;
    q.setDatabaseName("data_base");
    q.setSql({sql});
    QElapsedTimer t;
    t.start();
    q.open();
    *count = q.field(0).asInteger();
    return ms(t);
}

// The first node of the server's plan for a statement, on the given connection.
QString topPlanNode(PGconn* conn, const QString& sql) {
    PGresult* r = PQexec(conn, ("EXPLAIN " + sql).toUtf8().constData());
    QString node = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0
                       ? QString::fromUtf8(PQgetvalue(r, 0, 0)).trimmed()
                       : QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    return node;
}

PGconn* connect(const QByteArray& conninfo) {
    PGconn* conn = PQconnectdb(conninfo.constData());
    if (PQstatus(conn) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn));
    PQsetClientEncoding(conn, "UTF8");
    return conn;
}

}  // namespace

int main(int argc, char** argv) {
    const QByteArray conninfo = qgetenv("ORVEX_PG_CONNINFO");
    if (conninfo.isEmpty()) {
        std::fprintf(stderr, "ORVEX_PG_CONNINFO is not set: run this under scripts/pg-server run\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PGconn* db = nullptr;
    PGconn* plain = nullptr;
    try {
        QElapsedTimer fill;
        fill.start();
        db = host::PostgresDatabase::open(QString::fromUtf8(conninfo));
        fillFormasPagamento(db, kRows);
        std::printf("PostgreSQL %d: %d payment methods filled and analysed in %.1f s\n", PQserverVersion(db),
                    kRows, ms(fill) / 1000);
        std::fflush(stdout);
        plain = connect(conninfo);  // the anchors' own connection, as a second program would have
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot prepare the server: %s\n", e.what());
        return 1;
    }
    HostDatabase handle{sizeof(HostDatabase), "postgresql", db};
    module::load();
    module::dbSync(0, &handle, "LANGUAGE=1");
    try {
        module::openRegister(0, false);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the register's list failed to open on the server: %s\n", e.what());
        return 1;
    }
    TF_FormaPagamentoPDV* list = F_FormaPagamentoPDV;
    orvex::db::Query* table = list->MainTable;
    const QStringList listSql = table->sql();  // the list's statement before any sort or filter
    settle();
    std::printf("FORMA_PAGAMENTO: %d rows; the list holds %d after its first paint\n\n", kRows + 9,
                table->fetchedCount());

    // The first screen (the list opened again and its first 40 rows read) against the same statement
    // with LIMIT 40, and Ctrl+End on a freshly opened list against its last 40 rows read backwards.
    // Twice: as the server plans the list, then with parallel plans off on the host's connection
    // (the list's order planned without a LIMIT is a Gather Merge on a million rows, which the
    // engine takes for a sort of the whole result: the list then reads every key when it opens).
    const Plain first(plain, QString(kJoin) + "ORDER BY FP.CODIGO_FORMA_PAGAMENTO LIMIT 40");
    const Plain lastRows(plain, QString(kJoin) + "ORDER BY FP.CODIGO_FORMA_PAGAMENTO DESC LIMIT 40");
    QString page;  // the list's page statement without LIMIT, as the engine's plan check gets it
    {
        QStringList columns;
        for (int c = 0; c < table->fieldCount(); ++c) columns << table->field(c).fieldName();
        const auto plan = orvex::db::KeysetPlan::make(table->sql().join('\n'), columns,
                                                      {int(columns.indexOf("ID_FORMA_PAGAMENTO"))}, false);
        std::vector<std::pair<QString, QVariant>> none;
        if (plan) page = orvex::db::Database::find("data_base")->translate(plan->pageSql(nullptr, nullptr, none))->statements[0];
    }
    for (const bool parallel : {true, false}) {
        if (!parallel) host::PostgresDatabase::exec(db, "SET max_parallel_workers_per_gather = 0");
        std::printf("%s\n", parallel ? "as the server plans the list:" : "with max_parallel_workers_per_gather = 0:");
        std::printf("%58s the list's order planned without LIMIT: %s; a sort of the whole result for the "
                    "engine: %s\n",
                    "", qPrintable(topPlanNode(db, page)),
                    orvex::db::Database::find("data_base")->engine().sortsWholeResult(page) ? "yes" : "no");
        std::vector<double> ours, anchor;
        for (int r = 0; r < kRepetitions; ++r) {
            ours.push_back(firstScreen(list));
            anchor.push_back(first.run());
        }
        const QByteArray held = QByteArray::number(table->fetchedCount()) + " rows held after opening";
        print({"open the list and read its first screen (40 rows)", median(ours), median(anchor), 0,
               "<= 2x anchor"});
        std::printf("%58s %s\n", "", held.constData());
        std::vector<double> end, rss, backwards;
        bool last = true;
        for (int r = 0; r < 3; ++r) {
            bool atLast = false;
            const Step s = ctrlEnd(list, &atLast);
            end.push_back(s.ms);
            rss.push_back(s.rssMb);
            last = last && atLast;
            backwards.push_back(lastRows.run());
            if (s.ms > 10000) break;  // read page by page to the end: once is enough to see it
        }
        print({last ? "Ctrl+End in the list: the last record in one press" : "Ctrl+End: NOT at the last record",
               median(end), median(backwards), maxOf(rss), "<= 100 ms (anchor: the last 40 rows, DESC LIMIT 40)"});
        if (!parallel) host::PostgresDatabase::exec(db, "RESET max_parallel_workers_per_gather");
    }
    table->close();
    table->open();
    settle();

    // Delete one record: Ctrl+Del, answered Sim; against BEGIN; DELETE; COMMIT.
    {
        std::vector<double> ours, anchor, rss;
        for (int r = 0; r < kRepetitions; ++r) {
            const Step s = deleteRecord(list, 20 + r);
            ours.push_back(s.ms);
            rss.push_back(s.rssMb);
            anchor.push_back(statementsMs(
                plain, QString("DELETE FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE ID_FORMA_PAGAMENTO = %1").arg(500000 + r)));
        }
        const double a = median(anchor);
        print({"delete one record (Ctrl+Del, Sim) until the list is usable", median(ours), a, maxOf(rss),
               "<= 3x anchor"});
        // The statements the module sends for one delete (as the server logs them), one round trip
        // each: the terminal look-up, the transaction, the savepoints of the apply and of the
        // statement, the guarded delete. What is left of the figure above is the window's own work.
        std::vector<double> replay;
        for (int r = 0; r < kRepetitions; ++r) {
            QElapsedTimer t;
            t.start();
            for (const QString& sql :
                 {QString("SELECT P.CODIGO_EMPRESA, PD.SEQUENCIAL_PDV, PD.MODO_INTEGRACAO, PD.CODIGO_PDV FROM "
                          "ORVEX_PDV.PARAMETRO_EMPRESA P, ORVEX_PDV.PDV PD WHERE P.CODIGO_EMPRESA = PD.CODIGO_EMPRESA"),
                  QString("BEGIN"), QString("SAVEPOINT ORVEX_APPLY"), QString("SAVEPOINT orvex_statement"),
                  QString("DELETE FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE ID_FORMA_PAGAMENTO = %1 AND DESCRICAO = "
                          "'FORMA DE PAGAMENTO %1'")
                      .arg(520000 + r),
                  QString("RELEASE SAVEPOINT orvex_statement"), QString("RELEASE ORVEX_APPLY"), QString("COMMIT")})
                host::PostgresDatabase::exec(plain, sql);
            replay.push_back(ms(t));
        }
        print({"  the same 8 statements, one round trip each, plain libpq", median(replay), a, 0,
               "(how much of the delete is the server's)"});
    }

    // Alter and save one record: Altera, a new description, Grava; against BEGIN; UPDATE; COMMIT.
    {
        std::vector<double> ours, anchor, rss;
        for (int r = 0; r < kRepetitions; ++r) {
            const Step s = alterAndSave(list, 40 + r, QString("ALTERADA %1").arg(r));
            ours.push_back(s.ms);
            rss.push_back(s.rssMb);
            anchor.push_back(statementsMs(plain, QString("UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET DESCRICAO = 'X%1' "
                                                         "WHERE ID_FORMA_PAGAMENTO = %2")
                                                     .arg(r)
                                                     .arg(600000 + r)));
        }
        print({"alter and save one record (Grava) until the list is usable", median(ours), median(anchor),
               maxOf(rss), "<= 3x anchor"});
    }

    // A title click on a column without an index (DESCRICAO), then page after page to the end; the
    // anchor is the same order read whole by one plain statement.
    {
        const Plain sorted(plain, QString(kJoin) + "ORDER BY FP.DESCRICAO");
        TitleClick c;
        constexpr double kBudget = 30000;  // a list read page by page, each page sorting anew, stops here
        bool stopped = false;
        try {
            c = titleClickAndPages(list, kBudget, &stopped);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "title click on DESCRICAO failed on the server: %s\n", e.what());
            return 1;
        }
        const double whole = sorted.run();
        print({"title click on a column without an index (first page)", c.clickMs, whole, c.rssMb,
               "the sort is paid here (anchor: the whole sorted result)"});
        print({"then every page of 40 rows to the end: the median page", median(c.pages), maxOf(c.pages), 0,
               "each page <= 50 ms (anchor column: the slowest)"});
        double total = 0;
        for (double p : c.pages) total += p;
        std::printf("%58s %d pages, %.0f ms in all%s\n", "", int(c.pages.size()), total,
                    stopped ? " (STOPPED there: the pages did not reach the end in 30 s)" : "");
    }

    // Two hosts: host B saves while this host's list is open, half read.
    {
        PGconn* other = connect(conninfo);
        orvex::db::Database hostB;
        hostB.setDatabaseName("host_b");
        hostB.attachHandle("postgresql", other);
        table->close();
        table->open();
        table->setRecNo(5000);
        settle();
        std::vector<double> ours, anchor;
        for (int r = 0; r < kRepetitions; ++r) {
            ours.push_back(hostBSave(hostB, 700000 + r));
            anchor.push_back(statementsMs(
                plain, QString("UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET DESCRICAO = 'B' WHERE ID_FORMA_PAGAMENTO = %1")
                           .arg(710000 + r)));
        }
        print({"host B saves while this host's list is open, half read", median(ours), median(anchor), 0,
               "<= 3x anchor"});
        hostB.close();
        PQfinish(other);
    }

    // The filter's text criteria (CONTENDO, INICIADO) as the filter window writes them: the list
    // filtered and its first screen read, and the matching rows counted through the data layer;
    // each against the same LIKE in plain libpq.
    {
        const struct {
            const char* what;
            const char* operador;
            const char* valor;
            const char* like;
        } cases[] = {
            {"CONTENDO", "CONTENDO", "PAGAMENTO 99", "%PAGAMENTO 99%"},
            {"INICIADO", "INICIADO", "FORMA DE PAGAMENTO 99", "FORMA DE PAGAMENTO 99%"},
        };
        const QStringList& original = listSql;
        for (const auto& c : cases) {
            QStringList base, ordenacao;
            FiltroSql::separa(original, &base, &ordenacao);
            const FiltroSql::Resultado filtro = FiltroSql::montaFiltro(
                {{"E", "DESCRICAO", c.operador, c.valor, {}}}, [table](const QString& campo) {
                    const orvex::db::Field* f = table->findField(campo);
                    return f ? std::optional<orvex::db::FieldType>(f->dataType()) : std::nullopt;
                });
            const QString like = FiltroSql::literalTexto(c.like);
            const Plain screen(plain, QString("SELECT * FROM (") + kJoin + ") FP WHERE DESCRICAO LIKE " + like +
                                          " ORDER BY CODIGO_FORMA_PAGAMENTO LIMIT 40");
            const Plain count(plain, "SELECT COUNT(*) FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE DESCRICAO LIKE " + like);
            QStringList lines = base + filtro.linhas + ordenacao;
            try {
                table->close();
                table->setSql(lines);
                table->open();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "text filter %s failed on the server: %s\n", c.what, e.what());
                return 1;
            }
            std::vector<double> ours, anchor, oursCount, anchorCount;
            long shown = 0, plainShown = 0, counted = 0;
            QString plainCount;
            for (int r = 0; r < kRepetitions; ++r) {
                table->close();
                table->setSql(lines);
                QElapsedTimer t;
                t.start();
                table->open();
                shown = 0;
                for (int row = 0; row < 40 && row < table->visibleRowCount(); ++row, ++shown)
                    (void)table->rowValue(row, 2);
                ours.push_back(ms(t));
                anchor.push_back(screen.run(&plainShown));
                oursCount.push_back(moduleCountMs(
                    "SELECT COUNT(*) FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE DESCRICAO LIKE " + like, &counted));
                anchorCount.push_back(count.run(nullptr, &plainCount));
            }
            const QByteArray what1 = QByteArray("text filter ") + c.what + " on the list: first screen";
            const QByteArray what2 = QByteArray("text filter ") + c.what + " counted through the data layer";
            print({what1.constData(), median(ours), median(anchor), 0,
                   shown == plainShown ? "<= 2x anchor (same rows)" : "ROWS DIFFER"});
            print({what2.constData(), median(oursCount), median(anchorCount), 0,
                   QString::number(counted) == plainCount ? "<= 1.2x anchor (same count)" : "COUNTS DIFFER"});
        }
        table->close();
        table->setSql(original);
        table->open();
    }

    module::libExit();
    module::unload();
    PQfinish(plain);
    host::PostgresDatabase::close(db);
    return 0;
}
