#pragma once
// A test on the module linked into the test program: a fresh embedded host database, the module
// loaded and attached to it (language 1), and everything released afterwards.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include "host/EmbeddedDatabase.h"
#include "include/forma_pagamento_pdv.h"
#include "module/ModuleLifecycle.h"
#include "tools/IsdmSimulator.h"

class ModuleFixture : public ::testing::Test {
public:
    QTemporaryDir dir;
    sqlite3* hostDb = nullptr;
    HostDatabase handle{};

    // The web services of the two offline terminals of the seed (3 and 4), running.
    IsdmSimulator terminal3, terminal4;

    void SetUp() override {
        hostDb = host::EmbeddedDatabase::open(dir.path());
        handle = HostDatabase{sizeof(HostDatabase), "sqlite", hostDb};
        for (auto [sim, pdv] : {std::pair{&terminal3, 3}, std::pair{&terminal4, 4}}) {
            ASSERT_TRUE(sim->start());
            host::EmbeddedDatabase::exec(hostDb,
                                         QString("UPDATE ORVEX_PDV.PDV SET WS_WSTAVI_HOST = '%1', WS_WSTAVI_URL = "
                                                 "'%2' WHERE SEQUENCIAL_PDV = %3")
                                             .arg(sim->wsdlUrl(), sim->endpointUrl())
                                             .arg(pdv));
        }
        module::load();
        if (attach) module::dbSync(0, &handle, "LANGUAGE=1");
    }
    void TearDown() override {
        if (module::state() != module::State::Released) module::libExit();
        module::unload();
        host::EmbeddedDatabase::close(hostDb);
    }
    void session(const QString& set) { host::EmbeddedDatabase::exec(hostDb, "UPDATE ORVEX.SESSAO SET " + set); }

protected:
    bool attach = true;  // a fixture that tests DBSync itself turns this off
};
