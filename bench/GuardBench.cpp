// The point-of-sale guard with 50 offline terminals whose services answer after 200 ms: one guard
// call (probes side by side) against the same probes one after another; 5 silent services; and the
// first terminal refusing while a later one is silent (answered without waiting for it).
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "host/EmbeddedDatabase.h"
#include "integration/U_ISDM_LogsIntegracaoPDVOffline.h"
#include "platform/db/Database.h"
#include "tools/IsdmSimulator.h"

namespace {

constexpr int kTerminals = 50;

// One embedded database with 50 terminals whose rows point at their own running simulators.
struct Fixture {
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    orvex::db::Database database;
    std::vector<std::unique_ptr<IsdmSimulator>> sims;
    Fixture() {
        db = host::EmbeddedDatabase::open(dir.path());
        // Clears the terminals and receipts so the IDs 1 to 50 inserted below are the only ones.
        host::EmbeddedDatabase::exec(db, "DELETE FROM ORVEX_PDV.PDV; DELETE FROM ORVEX_PDV.CUPOM;");
        for (int i = 0; i < kTerminals; ++i) {
            sims.push_back(std::make_unique<IsdmSimulator>());
            sims.back()->start();
            sims.back()->delayMs = 100;  // 100 ms for the WSDL and 100 ms for the call: 200 ms a probe
            // One terminal row with status 'OFFLINE' and its simulator's WSDL and endpoint URLs,
            // plus one receipt, both keyed by i + 1.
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
    // One guard call across all 50 terminals.
    for (auto _ : state) benchmark::DoNotOptimize(OperacaoBloqueadaPDV(0));
}
BENCHMARK(BM_GuardWith50OfflineTerminals)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OneProbe(benchmark::State& state) {
    Fixture::get();
    // A single probe of terminal 1, the anchor for the guard's time.
    for (auto _ : state) benchmark::DoNotOptimize(WebServiceAtivo(1));
}
BENCHMARK(BM_OneProbe)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_50ProbesOneAfterAnother(benchmark::State& state) {
    Fixture::get();
    // Sequential probes, about 50 × 200 ms, or roughly 10 s.
    for (auto _ : state)
        for (int i = 1; i <= kTerminals; ++i) benchmark::DoNotOptimize(WebServiceAtivo(i));
}
BENCHMARK(BM_50ProbesOneAfterAnother)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_50ProbesWith5Silent(benchmark::State& state) {
    Fixture& f = Fixture::get();
    // Simulators 0, 10, 20, 30 and 40 go silent. They are restored after the loop so later
    // benchmarks see every service up.
    for (int i = 0; i < 5; ++i) f.sims[size_t(i) * 10]->mode = IsdmSimulator::Mode::Silent;
    for (auto _ : state) {
        std::vector<orvex::soap::Probe> probes;
        for (auto& s : f.sims) probes.push_back({s->wsdlUrl(), "IsDMservice", "IsDMPort", "statusWS"});
        // Runs the probes side by side under the point-of-sale time limits.
        orvex::soap::runProbes(probes, LimitesWebServicePDV());
    }
    for (int i = 0; i < 5; ++i) f.sims[size_t(i) * 10]->mode = IsdmSimulator::Mode::Up;
    // Reported so the run time can be compared with the overall time-out.
    state.counters["overall_timeout_ms"] = double(LimitesWebServicePDV().totalTimeoutMs);
}
BENCHMARK(BM_50ProbesWith5Silent)->Unit(benchmark::kMillisecond)->Iterations(1);

// Answers the guard's warning as soon as it shows.
void answerNextWarning() {
    // The shared pointer holds the polling function. The lambda keeps only a weak reference to
    // itself, and each timer holds a strong copy until it fires, so the function stays alive while
    // it polls every 1 ms.
    auto poll = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> self = poll;
    *poll = [self] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->isVisible()) {
            // Presses the warning's button named "OK".
            if (auto* b = w->findChild<QAbstractButton*>(QStringLiteral("OK"))) b->click();
            return;
        }
        if (auto again = self.lock()) QTimer::singleShot(1, [again] { (*again)(); });
    };
    QTimer::singleShot(0, [poll] { (*poll)(); });
}

// The first terminal refuses (its service answers false) while the second one's is silent.
void BM_GuardFirstRefusalWithALaterSilentService(benchmark::State& state) {
    Fixture& f = Fixture::get();
    // The first terminal answers false, and the second never answers.
    f.sims[0]->mode = IsdmSimulator::Mode::Down;
    f.sims[1]->mode = IsdmSimulator::Mode::Silent;
    bool refused = false;
    for (auto _ : state) {
        // Armed before the guard call, because the call blocks in its modal warning and the poll
        // runs inside that window's event loop.
        answerNextWarning();
        refused = OperacaoBloqueadaPDV(0);
    }
    f.sims[0]->mode = IsdmSimulator::Mode::Up;
    f.sims[1]->mode = IsdmSimulator::Mode::Up;
    // 1 if the last guard call refused.
    state.counters["refused"] = refused;
}
BENCHMARK(BM_GuardFirstRefusalWithALaterSilentService)->Unit(benchmark::kMillisecond)->Iterations(3);

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // The middle element after sorting: the third of five values.
    return v[v.size() / 2];
}

template <class F>
double medianMs(int repetitions, F&& f) {
    std::vector<double> v;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        // Each run's elapsed time in milliseconds.
        v.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return median(v);
}

// The figures beside their anchors, measured here side by side.
void summary() {
    Fixture& f = Fixture::get();
    const double one = medianMs(5, [] { WebServiceAtivo(1); });
    const double all = medianMs(5, [] { OperacaoBloqueadaPDV(0); });
    // The goal is the guard taking at most 1.5 times one probe.
    std::printf("%-58s %9.1f ms  anchor %8.1f ms  ratio %5.2f  goal: <= 1.5x one probe\n",
                "guard: 50 offline terminals answering after 200 ms", all, one, all / one);
    // The same setup as the refusal benchmark, restored right after the measurement.
    f.sims[0]->mode = IsdmSimulator::Mode::Down;
    f.sims[1]->mode = IsdmSimulator::Mode::Silent;
    const double early = medianMs(5, [] {
        answerNextWarning();
        OperacaoBloqueadaPDV(0);
    });
    f.sims[0]->mode = IsdmSimulator::Mode::Up;
    f.sims[1]->mode = IsdmSimulator::Mode::Up;
    std::printf("%-58s %9.1f ms  anchor %8.1f ms  ratio %5.2f  goal: <= 300 ms (time-out %ld ms)\n",
                "guard: the first refuses, a later service is silent", early, one, early / one,
                LimitesWebServicePDV().totalTimeoutMs);
}

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets modal windows show without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n");
    // Runs after the benchmarks, on the fixture they already built.
    summary();
    return 0;
}
