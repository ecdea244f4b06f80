// The register on a 1,000,000-row FORMA_PAGAMENTO, through its windows (offscreen): delete one
// record, alter and save one, Ctrl+End in the list, and the text filter's LIKE; each beside its
// anchor measured in the same run (the statements of the write run straight on the connection,
// SQLite's native GLOB on the same filter). Medians of several repetitions.
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "bench/BenchData.h"
#include "bench/BenchTools.h"
#include "bench/RegisterDriver.h"
#include "host/EmbeddedDatabase.h"
#include "include/forma_pagamento_pdv.h"
#include "module/ModuleLifecycle.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/UpdateSql.h"

namespace {

using namespace bench;

constexpr int kRows = 1000000;
constexpr int kRepetitions = 5;

// The statements of one write, straight on the connection: BEGIN, the statement, COMMIT.
double statementsMs(sqlite3* db, const QString& sql) {
    QElapsedTimer t;
    t.start();
    host::EmbeddedDatabase::exec(db, "BEGIN; " + sql + "; COMMIT;");
    return ms(t);
}

// A plain loop over the list's statement (as translated), looking at every column of every row.
double plainPassMs(sqlite3* db) {
    const char* sql =
        "SELECT * FROM (SELECT FP.*, EC.DESCRICAO ESPECIE_COBRANCA, TB.DESCRICAO TIPO_BAIXA FROM "
        "ORVEX_PDV.FORMA_PAGAMENTO FP LEFT JOIN ORVEX_FIN.ESPECIE_COBRANCA EC ON FP.ID_ESPECIE_COBRANCA = "
        "EC.ID_ESPECIE_COBRANCA LEFT JOIN ORVEX_FIN.TIPO_BAIXA TB ON FP.CODIGO_TIPO_BAIXA = TB.CODIGO_TIPO_BAIXA "
        "ORDER BY FP.CODIGO_FORMA_PAGAMENTO)";
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    long types = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st); ++c) types += sqlite3_column_type(st, c);
    sqlite3_finalize(st);
    return types > 0 ? ms(t) : -1;
}

double countMs(sqlite3* db, const char* sql, long* count) {
    sqlite3_stmt* st = nullptr;
    QElapsedTimer t;
    t.start();
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    *count = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return ms(t);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    sqlite3* db = host::EmbeddedDatabase::open(dir.path());
    // No terminal to ask: the guard answers from the database alone.
    bench::fillFormasPagamento(db, kRows);
    HostDatabase handle{sizeof(HostDatabase), "sqlite", db};
    module::load();
    module::dbSync(0, &handle, "LANGUAGE=1");
    module::openRegister(0, false);
    TF_FormaPagamentoPDV* list = F_FormaPagamentoPDV;
    orvex::db::Query* table = list->MainTable;
    settle();
    std::printf("FORMA_PAGAMENTO: %d rows; the list holds %d after its first paint\n\n", kRows + 9,
                table->fetchedCount());

    // Delete one record: Ctrl+Del (the list's Exclui item), answered Sim.
    {
        std::vector<double> ours, anchor, rss;
        for (int r = 0; r < kRepetitions; ++r) {
            const Step s = deleteRecord(list, 20 + r);
            ours.push_back(s.ms);
            rss.push_back(s.rssMb);
            anchor.push_back(statementsMs(
                db, QString("DELETE FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE ID_FORMA_PAGAMENTO = %1").arg(500000 + r)));
        }
        const double a = median(anchor);
        print({"delete one record (Ctrl+Del, Sim) until the list is usable", median(ours), a, maxOf(rss),
               "<= 3x anchor + 50 ms, RSS <= +20 MB"});
        std::printf("%58s budget %.1f ms\n", "", 3 * a + 50);
    }

    // Alter and save one record: Altera opens the editor, the description changes, Grava.
    {
        std::vector<double> ours, anchor, rss;
        for (int r = 0; r < kRepetitions; ++r) {
            const Step s = alterAndSave(list, 40 + r, QString("ALTERADA %1").arg(r));
            ours.push_back(s.ms);
            rss.push_back(s.rssMb);
            anchor.push_back(statementsMs(db, QString("UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET DESCRICAO = 'X%1' WHERE "
                                                      "ID_FORMA_PAGAMENTO = %2")
                                                  .arg(r)
                                                  .arg(600000 + r)));
        }
        const double a = median(anchor);
        print({"alter and save one record (Grava) until the list is usable", median(ours), a, maxOf(rss),
               "<= 3x anchor + 50 ms, RSS <= +20 MB"});
        std::printf("%58s budget %.1f ms\n", "", 3 * a + 50);
    }

    // Ctrl+End on a freshly opened list.
    {
        std::vector<double> ours, rss, anchor;
        bool last = true;
        for (int r = 0; r < 3; ++r) {
            bool atLast = false;
            const Step s = ctrlEnd(list, &atLast);
            ours.push_back(s.ms);
            rss.push_back(s.rssMb);
            last = last && atLast;
            anchor.push_back(plainPassMs(db));
        }
        print({last ? "Ctrl+End in the list: the last record in one press" : "Ctrl+End: NOT at the last record",
               median(ours), median(anchor), maxOf(rss), "<= 500 ms, RSS <= +50 MB (anchor: a plain pass)"});
    }

    // The first screen: the list opened again and its first 40 rows read, against the same rows read
    // by a plain LIMIT statement.
    {
        std::vector<double> ours, anchor;
        for (int r = 0; r < kRepetitions; ++r) {
            ours.push_back(firstScreen(list));
            QElapsedTimer a;
            a.start();
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db,
                               "SELECT FP.*, EC.DESCRICAO, TB.DESCRICAO FROM ORVEX_PDV.FORMA_PAGAMENTO FP LEFT JOIN "
                               "ORVEX_FIN.ESPECIE_COBRANCA EC ON FP.ID_ESPECIE_COBRANCA = EC.ID_ESPECIE_COBRANCA LEFT "
                               "JOIN ORVEX_FIN.TIPO_BAIXA TB ON FP.CODIGO_TIPO_BAIXA = TB.CODIGO_TIPO_BAIXA ORDER BY "
                               "FP.CODIGO_FORMA_PAGAMENTO LIMIT 40",
                               -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW) (void)sqlite3_column_text(st, 2);
            sqlite3_finalize(st);
            anchor.push_back(ms(a));
        }
        print({"open the list and read its first screen (40 rows)", median(ours), median(anchor), 0, "<= 5 ms"});
    }

    // Scrolling page by page (the grid asks 256 rows at a time): each page is a statement of its own
    // that starts after the last row read, near the top and deep down the list.
    {
        table->close();
        table->open();
        std::vector<double> top, deep;
        for (int p = 0; p < 200; ++p) {
            QElapsedTimer t;
            t.start();
            table->fetchMore(256);
            top.push_back(ms(t));
        }
        while (table->fetchedCount() < 500000 && !table->allFetched()) table->fetchMore(4096);
        for (int p = 0; p < 200; ++p) {
            QElapsedTimer t;
            t.start();
            table->fetchMore(256);
            deep.push_back(ms(t));
        }
        print({"a page of 256 rows near the top (median of 200)", median(top), maxOf(top), 0,
               "anchor column: the slowest page"});
        print({"a page of 256 rows after 500,000 (median of 200)", median(deep), maxOf(deep), 0,
               "anchor column: the slowest page"});
    }

    // A title click on a column without an index (DESCRICAO), then page after page to the end.
    {
        const TitleClick c = titleClickAndPages(list);
        print({"title click on a column without an index (first page)", c.clickMs, 0, c.rssMb,
               "the sort is paid here"});
        print({"then every page of 40 rows to the end: the median page", median(c.pages), maxOf(c.pages), 0,
               "each page <= 50 ms (anchor column: the slowest)"});
        std::printf("%58s %d pages\n", "", int(c.pages.size()));
    }

    // Two hosts: host B saves and deletes while this host's list is open, half read.
    {
        sqlite3* other = host::EmbeddedDatabase::open(dir.path());
        orvex::db::Database hostB;
        hostB.setDatabaseName("host_b");
        hostB.attachHandle("sqlite", other);
        table->close();
        table->open();
        table->setRecNo(5000);
        settle();  // the host is back in its event loop: the list holds nothing
        std::vector<double> ours, anchor;
        for (int r = 0; r < kRepetitions; ++r) {
            ours.push_back(hostBSave(hostB, 700000 + r));
            anchor.push_back(statementsMs(
                other, QString("UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET DESCRICAO = 'B' WHERE ID_FORMA_PAGAMENTO = %1")
                           .arg(710000 + r)));
        }
        const double a = median(anchor);
        print({"host B saves while this host's list is open, half read", median(ours), a, 0,
               "<= 3x anchor + 50 ms"});
        hostB.close();
        host::EmbeddedDatabase::close(other);
    }

    // The filter's text criteria (INICIADO, CONTENDO) against SQLite's GLOB on the same statement.
    {
        const struct {
            const char* what;
            const char* like;
            const char* glob;
        } cases[] = {
            {"text filter CONTENDO (ORA_LIKE '%...%') against GLOB",
             "SELECT COUNT(*) FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE ORA_LIKE(DESCRICAO, '%PAGAMENTO 99%')",
             "SELECT COUNT(*) FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE DESCRICAO GLOB '*PAGAMENTO 99*'"},
            {"text filter INICIADO (ORA_LIKE '...%') against GLOB",
             "SELECT COUNT(*) FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE ORA_LIKE(DESCRICAO, 'FORMA DE PAGAMENTO 99%')",
             "SELECT COUNT(*) FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE DESCRICAO GLOB 'FORMA DE PAGAMENTO 99*'"},
            {"text filter with '_' and accents against GLOB",
             "SELECT COUNT(*) FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE ORA_LIKE(DESCRICAO, '%PAGAMENTO _9_É%')",
             "SELECT COUNT(*) FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE DESCRICAO GLOB '*PAGAMENTO ?9?É*'"},
        };
        for (const auto& c : cases) {
            std::vector<double> ours, anchor;
            long a = 0, b = 0;
            for (int r = 0; r < kRepetitions; ++r) {
                ours.push_back(countMs(db, c.like, &a));
                anchor.push_back(countMs(db, c.glob, &b));
            }
            print({c.what, median(ours), median(anchor), 0, a == b ? "<= 1.2x (same count)" : "COUNTS DIFFER"});
        }
    }

    module::libExit();
    module::unload();
    host::EmbeddedDatabase::close(db);
    return 0;
}
