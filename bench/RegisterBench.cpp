// The register on a 1,000,000-row FORMA_PAGAMENTO, through its windows (offscreen): delete one
// record, alter and save one, Ctrl+End in the list, and the text filter's LIKE; each beside its
// anchor measured in the same run (the statements of the write run straight on the connection,
// SQLite's native GLOB on the same filter). Medians of several repetitions.
#include <sqlite3.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench/BenchData.h"
#include "host/EmbeddedDatabase.h"
#include "include/forma_pagamento_pdv.h"
#include "module/ModuleLifecycle.h"
#include "payment/U_FormaPagamentoPDV.h"
#include "payment/U_FormaPagamentoPDVDetalhe.h"
#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"

namespace {

constexpr int kRows = 1000000;
constexpr int kRepetitions = 5;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

// Memory freed by one repetition is reused by the next: the growth reported is the largest.
double maxOf(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

double residentMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// Answers the next modal window as soon as it shows.
void onModal(std::function<void(QWidget*)> act) {
    auto poll = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> self = poll;
    *poll = [act, self] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->isVisible()) return act(w);
        if (auto again = self.lock()) QTimer::singleShot(1, [again] { (*again)(); });
    };
    QTimer::singleShot(0, [poll] { (*poll)(); });
}

void click(QWidget* box, const char* name) {
    if (auto* b = box->findChild<QAbstractButton*>(QLatin1String(name))) b->click();
}

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

struct Row {
    const char* what;
    double ours, anchor, rssMb;
    const char* goal;
};

void print(const Row& r) {
    std::printf("%-58s %9.1f ms  anchor %8.1f ms  ratio %5.2f  RSS %+6.1f MB  goal: %s\n", r.what, r.ours, r.anchor,
                r.anchor > 0 ? r.ours / r.anchor : 0.0, r.rssMb, r.goal);
    std::fflush(stdout);
}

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
            table->setRecNo(20 + r);
            const double before = residentMb();
            QElapsedTimer t;
            t.start();
            onModal([](QWidget* box) { click(box, "Yes"); });
            list->Exclui1->trigger();
            settle();
            ours.push_back(ms(t));
            rss.push_back(residentMb() - before);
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
            table->setRecNo(40 + r);
            auto t = std::make_shared<QElapsedTimer>();
            double before = 0;
            onModal([&, t](QWidget*) {
                table->fieldByName("DESCRICAO").setAsString(QString("ALTERADA %1").arg(r));
                before = residentMb();
                t->start();
                F_FormaPagamentoPDVDetalhe->B_Grava->click();
            });
            list->B_Altera->click();
            settle();
            ours.push_back(ms(*t));
            rss.push_back(residentMb() - before);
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
            table->close();
            table->open();
            settle();
            list->cxGrdFormaPgto->setFocus();
            const double before = residentMb();
            QElapsedTimer t;
            t.start();
            QKeyEvent key(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
            QApplication::sendEvent(list->cxGrdFormaPgto, &key);
            settle();
            ours.push_back(ms(t));
            rss.push_back(residentMb() - before);
            const bool atLast = table->allFetched() && table->recNo() == table->visibleRowCount() - 1;
            if (!atLast)
                std::printf("Ctrl+End left the list at row %d of %d (all read: %d; the grid at row %d)\n",
                            table->recNo(), table->visibleRowCount(), int(table->allFetched()),
                            list->cxGrdFormaPgto->currentIndex().row());
            last = last && atLast;
            anchor.push_back(plainPassMs(db));
        }
        print({last ? "Ctrl+End in the list: the last record in one press" : "Ctrl+End: NOT at the last record",
               median(ours), median(anchor), maxOf(rss), "<= 500 ms, RSS <= +50 MB (anchor: a plain pass)"});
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
