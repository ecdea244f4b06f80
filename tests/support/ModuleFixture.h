#pragma once
// A test on the module linked into the test program: a fresh embedded host database, the module
// loaded and attached to it (language 1), and everything released afterwards.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include "host/EmbeddedDatabase.h"
#include "include/forma_pagamento_pdv.h"
#include "module/ModuleLifecycle.h"

class ModuleFixture : public ::testing::Test {
public:
    QTemporaryDir dir;
    sqlite3* hostDb = nullptr;
    HostDatabase handle{};

    void SetUp() override {
        hostDb = host::EmbeddedDatabase::open(dir.path());
        handle = HostDatabase{sizeof(HostDatabase), "sqlite", hostDb};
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
