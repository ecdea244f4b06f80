#pragma once
// A test on the module linked into the test program: a fresh host database on the test run's
// engine, the module loaded and attached to it (language 1), and everything released afterwards.
#include <gtest/gtest.h>

#include <memory>

#include "include/forma_pagamento_pdv.h"
#include "module/ModuleLifecycle.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHostDatabase.h"
#include "tools/IsdmSimulator.h"

class ModuleFixture : public ::testing::Test {
public:
    std::unique_ptr<TestHostDatabase> hostDb;
    HostDatabase handle{};

    // The web services of the two offline terminals of the seed (3 and 4), running.
    IsdmSimulator terminal3, terminal4;

    void SetUp() override {
        hostDb = std::make_unique<TestHostDatabase>();
        engine = hostDb->engineName().toUtf8();
        handle = HostDatabase{sizeof(HostDatabase), engine.constData(), hostDb->handle()};
        for (auto [sim, pdv] : {std::pair{&terminal3, 3}, std::pair{&terminal4, 4}}) {
            ASSERT_TRUE(sim->start());
            hostExec(QString("UPDATE ORVEX_PDV.PDV SET WS_WSTAVI_HOST = '%1', WS_WSTAVI_URL = "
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
        hostDb.reset();
    }
    // Host-side SQL straight on the host's connection (plain SQL that both engines take).
    void hostExec(const QString& sql) const { hostDb->exec(sql); }
    QString hostRows(const QString& sql) const { return hostDb->rows(sql); }
    void session(const QString& set) const { hostExec("UPDATE ORVEX.SESSAO SET " + set); }
    bool onServer() const { return hostDb->pgHandle() != nullptr; }

protected:
    bool attach = true;  // a fixture that tests DBSync itself turns this off
    QByteArray engine;   // the engine's name, kept for HostDatabase::engine
};
