// The demo host: opens (or creates) the embedded host database, loads the module like the
// business application does, attaches it and opens the payment-method register.
#include <dlfcn.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

#include "host/EmbeddedDatabase.h"
#include "host/HostWindow.h"
#include "host/PostgresHost.h"
#include "tools/IsdmSimulator.h"

int main(int argc, char** argv) {
    // The application object exists before the module is loaded, so the module uses this one
    // instead of creating its own.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvex Retaguarda"));
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Demo host of the payment-method register module"));
    cli.addHelpOption();
    const QCommandLineOption dataOpt({"d", "data"}, "Folder of the embedded host database.", "folder",
                                     QDir::current().filePath("var/hostdb"));
    const QCommandLineOption moduleOpt({"m", "module"}, "Path of the module's shared library.", "file",
                                       QApplication::applicationDirPath() + "/libforma_pagamento_pdv.so");
    const QCommandLineOption langOpt({"l", "language"}, "1 Portuguese, 2 Spanish, 3 English.", "n", "1");
    const QCommandLineOption nonModalOpt("non-modal", "Open the register as a non-modal window.");
    const QCommandLineOption noOpenOpt("no-open", "Do not open the register at start.");
    const QCommandLineOption pgOpt("postgresql",
                                   "Run on a PostgreSQL server instead of the embedded database: --postgresql alone "
                                   "starts a private throw-away server (scripts/pg-server), --postgresql=CONNINFO "
                                   "uses the server a libpq connection string names. The host's schema is created "
                                   "there once.",
                                   "conninfo");
    cli.addOptions({dataOpt, moduleOpt, langOpt, nonModalOpt, noOpenOpt, pgOpt});
    // --postgresql takes an optional value: alone it means an empty one.
    QStringList args = QApplication::arguments();
    // Without this, a bare --postgresql would take the next argument as its value or fail for lack
    // of one. The added '=' makes its value explicitly empty, which runOnPostgres reads as a
    // request to start a private server.
    for (QString& a : args)
        if (a == QLatin1String("--postgresql")) a += QLatin1Char('=');
    cli.process(args);
    // The PostgreSQL path returns here and never opens the embedded database. The flags are
    // inverted into modal and open, so --no-open gives open = false, the attach-only check.
    if (cli.isSet(pgOpt))
        return host::runOnPostgres({cli.value(pgOpt), QStringLiteral(ORVEX_PG_SERVER_SCRIPT), cli.value(moduleOpt),
                                    cli.value(langOpt).toInt(), !cli.isSet(nonModalOpt), !cli.isSet(noOpenOpt)});

    sqlite3* db = nullptr;
    try {
        bool created = false;
        db = host::EmbeddedDatabase::open(cli.value(dataOpt), &created);
        if (created) std::printf("Created the embedded host database in %s\n", qPrintable(cli.value(dataOpt)));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than at
    // the first call. RTLD_LOCAL keeps the module's symbols out of lookups for libraries loaded
    // later.
    void* lib = dlopen(cli.value(moduleOpt).toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "Cannot load the module: %s\n", dlerror());
        host::EmbeddedDatabase::close(db);
        return 1;
    }
    HostWindow::Module module{lib, reinterpret_cast<decltype(&DBSync)>(dlsym(lib, "DBSync")),
                              reinterpret_cast<decltype(&ex_F_FormaPagamentoPDV)>(dlsym(lib, "ex_F_FormaPagamentoPDV")),
                              reinterpret_cast<decltype(&LibExit)>(dlsym(lib, "LibExit"))};
    // dlsym returns null for a symbol the library lacks, and all three entry points are required.
    if (!module.dbSync || !module.open || !module.libExit) {
        std::fprintf(stderr, "The module does not export DBSync, ex_F_FormaPagamentoPDV and LibExit\n");
        return 1;
    }
    // The web services of the seed's two offline terminals, on the ports their rows name.
    IsdmSimulator terminal3, terminal4;
    // A port already in use only leaves that terminal's simulated service down; the host still
    // starts.
    for (auto [sim, port] : {std::pair{&terminal3, quint16(8711)}, std::pair{&terminal4, quint16(8712)}})
        if (!sim->start(port))
            std::fprintf(stderr, "Port %u is taken: that offline terminal's service stays down\n", unsigned(port));
    int rc = 0;
    {
        // The enclosing scope destroys the window and the switches before the module is unloaded
        // and the database is closed below.
        const auto switches = host::HostSwitches::embedded(db);
        HostWindow window(*switches, module, cli.value(langOpt).toInt(), &terminal3, &terminal4);
        window.show();
        // Attaches the module to the database before any register can be opened.
        window.sync();
        if (!cli.isSet(noOpenOpt)) {
            const bool modal = !cli.isSet(nonModalOpt);
            // A zero-delay timer opens the register once the event loop is running, so a modal
            // register's nested loop starts after the window is shown.
            QTimer::singleShot(0, &window, [&window, modal] { window.openRegister(modal); });
        }
        rc = app.exec();
    }
    // Runs only after the event loop has ended and the window is gone, so the module is unloaded
    // before its database connection closes.
    dlclose(lib);
    host::EmbeddedDatabase::close(db);
    return rc;
}
