// The built module loaded the way a host loads it: dlopen, DBSync with the host's handle,
// the register's entry point, LibExit, dlclose.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTableView>
#include <QTemporaryDir>

#include "host/EmbeddedDatabase.h"
#include "include/forma_pagamento_pdv.h"
#include "tests/support/ModalHelper.h"

namespace {

struct Module {
    void* lib = nullptr;
    decltype(&DBSync) dbSync = nullptr;
    decltype(&ex_F_FormaPagamentoPDV) open = nullptr;
    decltype(&LibExit) libExit = nullptr;

    Module() {
        lib = dlopen(MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!lib) return;
        dbSync = reinterpret_cast<decltype(dbSync)>(dlsym(lib, "DBSync"));
        open = reinterpret_cast<decltype(open)>(dlsym(lib, "ex_F_FormaPagamentoPDV"));
        libExit = reinterpret_cast<decltype(libExit)>(dlsym(lib, "LibExit"));
    }
    ~Module() {
        if (lib) dlclose(lib);
    }
};

QWidget* topLevel(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
    return nullptr;
}
int visibleRows(QWidget* list) {
    auto* grid = list->findChild<QTableView*>("cxGrdFormaPgto");
    if (!grid) return -1;
    // The grid fetches as it scrolls; fetch the rest as a scroll to the end would.
    QAbstractItemModel* model = grid->model();
    while (model->canFetchMore({})) model->fetchMore({});
    return model->rowCount();
}

TEST(EntryPointsTest, AHostLoadsAttachesOpensAndReleasesTheModule) {
    QTemporaryDir dir;
    sqlite3* db = host::EmbeddedDatabase::open(dir.path());
    HostDatabase handle{sizeof(HostDatabase), "sqlite", db};
    {
        Module m;
        ASSERT_TRUE(m.lib) << dlerror();
        ASSERT_TRUE(m.dbSync && m.open && m.libExit);

        // Refusals reach the host as std::exception and leave the module usable.
        HostDatabase wrong{sizeof(HostDatabase), "postgres", db};
        EXPECT_THROW(m.dbSync(0, &wrong, "LANGUAGE=1"), std::exception);
        EXPECT_THROW(m.dbSync(0, nullptr, nullptr), std::exception);
        EXPECT_THROW(m.open(0, false), std::exception);  // not attached yet

        m.dbSync(0, &handle, "SERVER NAME=embedded\nLANGUAGE=2\n");
        // The module shares the host's session: an uncommitted row of the host is listed.
        host::EmbeddedDatabase::exec(db,
                                     "BEGIN; INSERT INTO ORVEX_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, "
                                     "CODIGO_FORMA_PAGAMENTO, DESCRICAO, TIPO_PAGAMENTO) VALUES (30, 30, 'HOST', 9)");
        m.open(0, false);
        QWidget* list = topLevel("F_FormaPagamentoPDV");
        ASSERT_TRUE(list);
        EXPECT_EQ(list->windowTitle(), "Forma de Pagamento");
        EXPECT_EQ(visibleRows(list), 10);
        host::EmbeddedDatabase::exec(db, "ROLLBACK");

        int modalRows = -1;
        onNextModal([&](QWidget* w) {
            modalRows = visibleRows(w);
            w->close();
        });
        m.open(0, true);
        EXPECT_EQ(modalRows, 9);
        EXPECT_TRUE(topLevel("F_FormaPagamentoPDV"));  // the non-modal one is still there

        m.libExit();
        EXPECT_THROW(m.open(0, false), std::exception);
        EXPECT_THROW(m.dbSync(0, &handle, "LANGUAGE=1"), std::exception);
    }  // unloading destroys the windows the application still owns
    EXPECT_FALSE(topLevel("F_FormaPagamentoPDV"));
    host::EmbeddedDatabase::close(db);
}

TEST(EntryPointsTest, TheModuleCanBeLoadedAgainAfterUnloading) {
    QTemporaryDir dir;
    sqlite3* db = host::EmbeddedDatabase::open(dir.path());
    HostDatabase handle{sizeof(HostDatabase), "sqlite", db};
    {
        Module m;
        ASSERT_TRUE(m.lib);
        m.dbSync(0, &handle, "LANGUAGE=1");
        onNextModal([](QWidget* w) { w->close(); });
        m.open(0, true);
        m.libExit();
    }
    host::EmbeddedDatabase::close(db);
}

}  // namespace
