// The point-of-sale guard with 50 offline terminals whose services answer after 200 ms: one guard
// call (probes side by side) against the same probes one after another; and 5 silent services.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "host/EmbeddedDatabase.h"
#include "integration/U_ISDM_LogsIntegracaoPDVOffline.h"
#include "platform/db/Database.h"
#include "tools/IsdmSimulator.h"

namespace {

constexpr int kTerminals = 50;

struct Fixture {
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    orvex::db::Database database;
    std::vector<std::unique_ptr<IsdmSimulator>> sims;
    Fixture() {
        db = host::EmbeddedDatabase::open(dir.path());
        host::EmbeddedDatabase::exec(db, "DELETE FROM ORVEX_PDV.PDV; DELETE FROM ORVEX_PDV.CUPOM;");
        for (int i = 0; i < kTerminals; ++i) {
            sims.push_back(std::make_unique<IsdmSimulator>());
            sims.back()->start();
            sims.back()->delayMs = 100;  // 100 ms for the WSDL and 100 ms for the call: 200 ms a probe
            host::EmbeddedDatabase::exec(
                db, QString("INSERT INTO ORVEX_PDV.PDV VALUES (%1, %1, 2, 'PDV', 1, 'OFFLINE', '%2', '%3', 'IsDMPort', "
                            "'IsDMservice'); INSERT INTO ORVEX_PDV.CUPOM VALUES (%1, %1, 1, '2026-12-01 10:00:00', 1, "
                            "NULL, 1, 1);")
                        .arg(i + 1)
                        .arg(sims.back()->wsdlUrl(), sims.back()->endpointUrl()));
        }
        database.setDatabaseName("data_base");
        database.attachHandle("sqlite", db);
    }
    static Fixture& get() {
        static Fixture f;
        return f;
    }
};

void BM_GuardWith50OfflineTerminals(benchmark::State& state) {
    Fixture::get();
    for (auto _ : state) benchmark::DoNotOptimize(OperacaoBloqueadaPDV(0));
}
BENCHMARK(BM_GuardWith50OfflineTerminals)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OneProbe(benchmark::State& state) {
    Fixture::get();
    for (auto _ : state) benchmark::DoNotOptimize(WebServiceAtivo(1));
}
BENCHMARK(BM_OneProbe)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_50ProbesOneAfterAnother(benchmark::State& state) {
    Fixture::get();
    for (auto _ : state)
        for (int i = 1; i <= kTerminals; ++i) benchmark::DoNotOptimize(WebServiceAtivo(i));
}
BENCHMARK(BM_50ProbesOneAfterAnother)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_50ProbesWith5Silent(benchmark::State& state) {
    Fixture& f = Fixture::get();
    for (int i = 0; i < 5; ++i) f.sims[size_t(i) * 10]->mode = IsdmSimulator::Mode::Silent;
    for (auto _ : state) {
        std::vector<orvex::soap::Probe> probes;
        for (auto& s : f.sims) probes.push_back({s->wsdlUrl(), "IsDMservice", "IsDMPort", "statusWS"});
        orvex::soap::runProbes(probes, LimitesWebServicePDV());
    }
    for (int i = 0; i < 5; ++i) f.sims[size_t(i) * 10]->mode = IsdmSimulator::Mode::Up;
    state.counters["overall_timeout_ms"] = double(LimitesWebServicePDV().totalTimeoutMs);
}
BENCHMARK(BM_50ProbesWith5Silent)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
