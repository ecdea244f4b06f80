#pragma once
// What the demo host's window switches on its database (the session's answers, an open cash
// register, the on-line accounting failing), whichever engine holds the host's database.
#include <QString>
#include <memory>

#include "include/forma_pagamento_pdv.h"

struct sqlite3;
typedef struct pg_conn PGconn;

namespace host {

class HostSwitches {
public:
    struct Session {
        int company = 0;
        bool noInsert = false, noUpdate = false, noDelete = false;
    };
    virtual ~HostSwitches() = default;
    // The handle the module is given, and how DBSync names the server and the window says where it is.
    virtual HostDatabase handle() const = 0;
    virtual QString serverName() const = 0;
    virtual QString connectedText() const = 0;

    virtual Session session() = 0;  // ORVEX.SESSAO
    virtual void setSession(const Session& s) = 0;
    // An open cash register on the online terminal 1 of company 1 (ORVEX_PDV.ABERTURA row 100).
    virtual void setCaixaAberto(bool aberto) = 0;
    // ORVEX_PDV.CONTABILIZACAO_ONLINE.FALHA; turning it on also puts two sample rows into
    // ORVEX_FIS.INCONSISTENCIA_PENDENTE when none are waiting.
    virtual bool falhaCtbOnline() = 0;
    virtual void setFalhaCtbOnline(bool falha) = 0;

    static std::unique_ptr<HostSwitches> embedded(sqlite3* db);
    static std::unique_ptr<HostSwitches> postgres(PGconn* conn);
};

}  // namespace host
