// Process start to the list's first paint, against a bare Qt program showing one window: whole
// processes (offscreen, or the platform QT_QPA_PLATFORM names), run in A/B pairs; each child ends the
// moment its window is painted.
//   orvex_startup_bench [pairs [DIR]] runs the pairs and prints the medians (DIR: keep the database there)
//   orvex_startup_bench --bare        a QApplication and one QWidget
//   orvex_startup_bench --list DIR    a host: opens the database in DIR, loads the module (dlopen),
//                                     DBSync, opens the register non-modally
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchData.h"
#include "host/EmbeddedDatabase.h"
#include "include/forma_pagamento_pdv.h"

extern char** environ;

namespace {

// ORVEX_STARTUP_TRACE=1 prints when each step of the list's start ends (ms from the process start).
void trace(const char* step) {
    static const bool on = qEnvironmentVariableIsSet("ORVEX_STARTUP_TRACE");
    if (!on) return;
    timespec now{}, start{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The process start, from /proc/self/stat, in clock ticks since boot.
    static double startMs = [] {
        unsigned long long ticks = 0;
        if (FILE* f = std::fopen("/proc/self/stat", "r")) {
            char buf[1024];
            const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
            buf[n] = 0;
            std::fclose(f);
            const char* p = std::strrchr(buf, ')');
            for (int field = 2; p && field < 22; ++field) p = std::strchr(p + 1, ' ');
            if (p) ticks = std::strtoull(p + 1, nullptr, 10);
        }
        return double(ticks) * 1000.0 / double(sysconf(_SC_CLK_TCK));
    }();
    (void)start;
    std::fprintf(stderr, "%8.1f ms  %s\n", double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6 - startMs, step);
}

// Ends the process once the watched widget has been painted.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::function<bool(QObject*)> watched) : m_watched(std::move(watched)) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && m_watched(o))
            QTimer::singleShot(0, [] {
                trace("first paint");
                _exit(0);
            });
        return false;
    }

private:
    std::function<bool(QObject*)> m_watched;
};

int bare(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget w;
    w.resize(549, 319);
    FirstPaint watch([&](QObject* o) { return o == &w; });
    app.installEventFilter(&watch);
    w.show();
    return app.exec();
}

int list(int argc, char** argv, const char* dir) {
    trace("main");
    QApplication app(argc, argv);
    trace("QApplication");
    FirstPaint watch([](QObject* o) {
        QObject* p = o->parent();
        return p && p->objectName() == QLatin1String("cxGrdFormaPgto");  // the grid's viewport
    });
    app.installEventFilter(&watch);
    sqlite3* db = host::EmbeddedDatabase::open(QString::fromLocal8Bit(dir));
    trace("host database open");
    void* module = dlopen(ORVEX_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    trace("module loaded");
    if (!module) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto dbSync = reinterpret_cast<void (*)(uint32_t, void*, const char*)>(dlsym(module, "DBSync"));
    auto open = reinterpret_cast<void (*)(uint32_t, bool)>(dlsym(module, "ex_F_FormaPagamentoPDV"));
    HostDatabase handle{sizeof(HostDatabase), "sqlite", db};
    dbSync(0, &handle, "LANGUAGE=1");
    trace("DBSync");
    open(0, false);
    trace("register open");
    return app.exec();
}

double runChild(const std::vector<const char*>& args) {
    std::vector<char*> argv;
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless the caller names a platform (QT_QPA_PLATFORM=xcb with a display measures X11).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && std::string(argv[1]) == "--bare") return bare(argc, argv);
    if (argc > 2 && std::string(argv[1]) == "--list") return list(argc, argv, argv[2]);

    const int pairs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 9;
    QTemporaryDir dir;
    {
        sqlite3* db = host::EmbeddedDatabase::open(argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.path());
        bench::fillFormasPagamento(db, 1000000);
        host::EmbeddedDatabase::close(db);
    }
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    self[n] = 0;
    const QByteArray folder = argc > 2 ? QByteArray(argv[2]) : dir.path().toLocal8Bit();
    runChild({self, "--bare"});  // warms the page cache for both
    runChild({self, "--list", folder.constData()});
    std::vector<double> bareMs, listMs, ratios;
    for (int i = 0; i < pairs; ++i) {
        const double a = runChild({self, "--bare"});
        const double b = runChild({self, "--list", folder.constData()});
        if (a <= 0 || b <= 0) {
            std::fprintf(stderr, "a child failed\n");
            return 1;
        }
        bareMs.push_back(a);
        listMs.push_back(b);
        ratios.push_back(b / a);
    }
    std::printf(
        "%-58s %9.1f ms  anchor %8.1f ms  ratio %5.2f  (median of %d pairs; median of the pair ratios %.2f)  "
        "goal: <= 1.5x\n",
        qPrintable(QStringLiteral("process start -> list's first paint (1,000,000 rows, %1)")
                       .arg(qEnvironmentVariable("QT_QPA_PLATFORM"))),
        median(listMs), median(bareMs),
        median(listMs) / median(bareMs), pairs, median(ratios));
    return 0;
}
