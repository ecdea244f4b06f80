#include "host/PostgresHost.h"

#include <dlfcn.h>
#include <unistd.h>

#include <csignal>
#include <libpq-fe.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "host/HostSwitches.h"
#include "host/HostWindow.h"
#include "host/PgServer.h"
#include "host/PostgresDatabase.h"
#include "include/forma_pagamento_pdv.h"
#include "tools/IsdmSimulator.h"

namespace host {

namespace {

// Lets go of the module, the library, the connection and the private server in that order.
struct Session {
    std::unique_ptr<PgServer> server;
    PGconn* conn = nullptr;
    void* library = nullptr;
    decltype(&LibExit) libExit = nullptr;
    ~Session() {
        if (libExit) try {
                libExit();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
            }
        if (library) dlclose(library);
        PostgresDatabase::close(conn);
    }
};

// Ctrl+C or a termination request ends the event loops, so that the private server is stopped
// and its folder removed on the way out (a signal handler may only write to a pipe).
int g_signalPipe[2] = {-1, -1};
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &byte, 1);
}

}  // namespace

int runOnPostgres(const PostgresHostOptions& o) {
    std::unique_ptr<QSocketNotifier> stopRequest;
    if (pipe(g_signalPipe) == 0) {
        stopRequest = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
        QObject::connect(stopRequest.get(), &QSocketNotifier::activated, [] { QCoreApplication::exit(130); });
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
    }
    Session s;
    try {
        QString conninfo = o.conninfo;
        if (conninfo.isEmpty()) {
            s.server = std::make_unique<PgServer>(o.serverScript);
            conninfo = s.server->conninfo();
            std::printf("Private PostgreSQL server (stopped when the host ends): %s\n", qPrintable(conninfo));
        }
        bool created = false;
        s.conn = PostgresDatabase::open(conninfo, &created);
        std::printf("%s the host's schema on PostgreSQL database \"%s\"\n", created ? "Created" : "Using",
                    PQdb(s.conn));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    s.library = dlopen(o.modulePath.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!s.library) {
        std::fprintf(stderr, "Cannot load the module: %s\n", dlerror());
        return 1;
    }
    auto dbSync = reinterpret_cast<decltype(&DBSync)>(dlsym(s.library, "DBSync"));
    auto open = reinterpret_cast<decltype(&ex_F_FormaPagamentoPDV)>(dlsym(s.library, "ex_F_FormaPagamentoPDV"));
    auto libExit = reinterpret_cast<decltype(&LibExit)>(dlsym(s.library, "LibExit"));
    if (!dbSync || !open || !libExit) {
        std::fprintf(stderr, "The module does not export DBSync, ex_F_FormaPagamentoPDV and LibExit\n");
        return 1;
    }
    s.libExit = libExit;
    // The web services of the seed's two offline terminals, on the ports their rows name.
    IsdmSimulator terminal3, terminal4;
    for (auto [sim, port] : {std::pair{&terminal3, quint16(8711)}, std::pair{&terminal4, quint16(8712)}})
        if (!sim->start(port))
            std::fprintf(stderr, "Port %u is taken: that offline terminal's service stays down\n", unsigned(port));

    const auto switches = HostSwitches::postgres(s.conn);
    if (!o.open) {
        // A check that the module takes the server: attach, report and let go.
        HostDatabase handle = switches->handle();
        const QByteArray params = QStringLiteral("SERVER NAME=%1\nUSER NAME=ORVEX$ADMIN\nLANGUAGE=%2\n")
                                      .arg(switches->serverName())
                                      .arg(o.language)
                                      .toUtf8();
        try {
            dbSync(0, &handle, params.constData());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "The module refused the PostgreSQL connection: %s\n", e.what());
            return 1;
        }
        std::printf("The module took the PostgreSQL connection.\n");
        return 0;
    }
    // The same window as on the embedded database: its switches act on the server's tables.
    s.libExit = nullptr;  // the window lets go of the module when it closes
    int rc = 0;
    {
        HostWindow window(*switches, HostWindow::Module{s.library, dbSync, open, libExit}, o.language, &terminal3,
                          &terminal4);
        window.show();
        window.sync();
        QTimer::singleShot(0, &window, [&window, modal = o.modal] { window.openRegister(modal); });
        rc = QApplication::exec();
    }
    return rc;
}

}  // namespace host
