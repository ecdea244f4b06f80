// A list of 1,000,000 rows: opening it and showing its first screen, a full pass compared with
// a plain sqlite3_step loop, memory per cached row compared with QSqlQueryModel, and the cost
// of a cached statement translation.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTemporaryDir>
#include <cstdio>

#include "bench/BenchData.h"
#include "host/EmbeddedDatabase.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

namespace {

// Also the divisor that turns memory growth into bytes per row.
constexpr int kRows = 1000000;
// Ordered by the integer primary key, so SQLite walks the table in key order.
const QString kSelect = QStringLiteral("SELECT ID, CODIGO, DESCRICAO, VALOR, DATA FROM ORVEX.BENCH ORDER BY ID");

// One embedded database with the big table, shared by every benchmark.
struct Fixture {
    // The directory lives as long as the fixture, so the database file stays on disk for every
    // benchmark.
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    orvex::db::Database database;
    Fixture() {
        db = host::EmbeddedDatabase::open(dir.path());
        bench::fillBenchTable(db, kRows);
        database.setDatabaseName("data_base");
        database.attachHandle("sqlite", db);
    }
    static Fixture& get() {
        // Built once, on the first call. Benchmarks call get() before their loop, so filling the
        // table is never timed.
        static Fixture f;
        return f;
    }
};

orvex::db::Query* openList() {
    // The caller owns the query. A new one each time means every iteration pays for opening it.
    auto* q = new orvex::db::Query;
    q->setDatabaseName("Data_Base");
    q->setSql({kSelect});
    q->open();
    return q;
}

void BM_OpenAndShowFirstScreen(benchmark::State& state) {
    Fixture::get();
    for (auto _ : state) {
        std::unique_ptr<orvex::db::Query> q(openList());
        // 40 rows stand for one screen of a grid.
        q->fetchMore(40);  // one screen of a grid
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < q->fieldCount(); ++c) benchmark::DoNotOptimize(q->rowValue(r, c));
    }
    state.SetLabel("1,000,000-row list, first 40 rows");
}
BENCHMARK(BM_OpenAndShowFirstScreen)->Unit(benchmark::kMillisecond);

void BM_FullPassPlainSqlite(benchmark::State& state) {
    sqlite3* db = Fixture::get().db;
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        // Prepared inside the loop to match openList, which opens a new query each iteration.
        sqlite3_prepare_v2(db, kSelect.toUtf8().constData(), -1, &st, nullptr);
        int64_t sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Summing the first two columns keeps their reads from being optimised away.
            sum += sqlite3_column_int64(st, 0) + sqlite3_column_int64(st, 1);
            benchmark::DoNotOptimize(sqlite3_column_text(st, 2));
            benchmark::DoNotOptimize(sqlite3_column_double(st, 3));
            benchmark::DoNotOptimize(sqlite3_column_text(st, 4));
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_FullPassPlainSqlite)->Unit(benchmark::kMillisecond);

void BM_FullPassQuery(benchmark::State& state) {
    Fixture::get();
    for (auto _ : state) {
        std::unique_ptr<orvex::db::Query> q(openList());
        int64_t sum = 0;
        const int cols = q->fieldCount();
        // The same work as the plain loop: every column of every row read once, typed.
        while (!q->eof()) {
            sum += q->field(0).value().toLongLong() + q->field(1).value().toLongLong();
            for (int c = 2; c < cols; ++c) benchmark::DoNotOptimize(q->field(c).value());
            q->next();
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_FullPassQuery)->Unit(benchmark::kMillisecond);

// Fetching every row into the cache, without reading them back.
void BM_FetchOnly(benchmark::State& state) {
    Fixture::get();
    for (auto _ : state) {
        std::unique_ptr<orvex::db::Query> q(openList());
        // Fetches every row into the query's cache without reading them back.
        q->fetchAll();
    }
}
BENCHMARK(BM_FetchOnly)->Unit(benchmark::kMillisecond);

// Resident memory of the process, in bytes (what the rows really take, however they were allocated).
size_t heapInUse() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    // The second field of statm is the resident page count, so bytes are pages times the page
    // size. A failed read gives 0.
    return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

// Memory of the fetched rows, ours and QSqlQueryModel's, measured in the same run.
void BM_MemoryPerCachedRow(benchmark::State& state) {
    Fixture& f = Fixture::get();
    double ours = 0, qt = 0;
    for (auto _ : state) {
        // Returns freed heap to the system before the baseline, so memory freed by an earlier run
        // doesn't hide this run's growth.
        malloc_trim(0);
        size_t before = heapInUse();
        {
            std::unique_ptr<orvex::db::Query> q(openList());
            q->fetchAll();
            // For example, a growth of 80,000,000 bytes over 1,000,000 rows gives 80 bytes per
            // row.
            ours = double(heapInUse() - before) / kRows;
        }
        malloc_trim(0);
        {
            // A separate Qt connection named "bench" on the fixture's database file.
            QSqlDatabase qdb = QSqlDatabase::addDatabase("QSQLITE", "bench");
            qdb.setDatabaseName(f.dir.filePath("ORVEX.db"));
            qdb.open();
            // The baseline is taken after the connection opens, so only the model's rows are
            // counted.
            before = heapInUse();
            {
                QSqlQueryModel model;
                model.setQuery(QSqlQuery("SELECT ID, CODIGO, DESCRICAO, VALOR, DATA FROM BENCH ORDER BY ID", qdb));
                while (model.canFetchMore()) model.fetchMore();
                qt = double(heapInUse() - before) / kRows;
            }
            qdb.close();
        }
        // Called after qdb is out of scope, because Qt warns when a connection is removed while a
        // handle still uses it.
        QSqlDatabase::removeDatabase("bench");
    }
    state.counters["bytes_per_row_ours"] = ours;
    state.counters["bytes_per_row_QSqlQueryModel"] = qt;
    // A ratio below 1 means our cache uses fewer bytes per row than QSqlQueryModel.
    state.counters["ratio"] = ours / qt;
}
// One iteration, because each side loads a million rows.
BENCHMARK(BM_MemoryPerCachedRow)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TranslateCached(benchmark::State& state) {
    orvex::db::Database& db = Fixture::get().database;
    const QString sql =
        "SELECT /*PRG# 9065*/ * FROM( \nSELECT FP.*,\nEC.DESCRICAO ESPECIE_COBRANCA,\nTB.DESCRICAO TIPO_BAIXA\n"
        "FROM ORVEX_PDV.FORMA_PAGAMENTO FP,\nORVEX_FIN.ESPECIE_COBRANCA EC,\nORVEX_FIN.TIPO_BAIXA TB\n"
        "WHERE FP.ID_ESPECIE_COBRANCA = EC.ID_ESPECIE_COBRANCA(+)\nAND FP.CODIGO_TIPO_BAIXA   = "
        "TB.CODIGO_TIPO_BAIXA(+)\n"
        "ORDER BY FP.CODIGO_FORMA_PAGAMENTO\n)";
    // This warm-up call fills the cache, so the loop measures only cache hits.
    db.translate(sql);
    for (auto _ : state) benchmark::DoNotOptimize(db.translate(sql));
}
BENCHMARK(BM_TranslateCached);

void BM_TranslateFirstTime(benchmark::State& state) {
    orvex::db::OracleDialect dialect;
    const QString sql =
        "SELECT FP.*, EC.DESCRICAO FROM ORVEX_PDV.FORMA_PAGAMENTO FP, ORVEX_FIN.ESPECIE_COBRANCA EC "
        "WHERE FP.ID_ESPECIE_COBRANCA = EC.ID_ESPECIE_COBRANCA(+) AND NVL(FP.ATIVO, 0) = 1";
    for (auto _ : state) {
        // Clearing the cache each iteration makes every call a first-time translation.
        dialect.clearCache();
        benchmark::DoNotOptimize(dialect.translate(sql));
    }
}
BENCHMARK(BM_TranslateFirstTime);

}  // namespace

int main(int argc, char** argv) {
    // Qt's SQL classes expect an application object to exist.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
