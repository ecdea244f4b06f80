#pragma once
// A private throw-away PostgreSQL server started with scripts/pg-server (a temporary folder, a Unix
// socket only, trust authentication), stopped and removed again when the object goes.
#include <QString>

namespace host {

class PgServer {
public:
    // Starts a server with the given pg-server script; throws std::runtime_error with the script's
    // own report when it cannot.
    explicit PgServer(const QString& script);
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    QString conninfo() const { return m_conninfo; }  // to the server's database "postgres"
    QString folder() const { return m_folder; }

private:
    QString m_script, m_conninfo, m_folder;
};

}  // namespace host
