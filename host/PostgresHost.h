#pragma once
// The demo host on a PostgreSQL server (--postgresql): a private throw-away server or the one a
// connection string names, the host's schema created once, the module attached with
// HostDatabase{"postgresql", PGconn*} and the register opened on it.
#include <QString>

namespace host {

struct PostgresHostOptions {
    QString conninfo;      // empty: start a private server with serverScript
    QString serverScript;  // scripts/pg-server
    QString modulePath;
    int language = 1;
    bool modal = true;
    bool open = true;  // false: attach, report and let go (a check that the module takes the server)
};

// Runs the demo host on the server until the register closes; returns the process's exit code.
int runOnPostgres(const PostgresHostOptions& options);

}  // namespace host
