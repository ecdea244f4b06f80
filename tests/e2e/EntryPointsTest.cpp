// The built module loaded the way a host loads it: dlopen, DBSync with the host's handle,
// the register's entry point, LibExit, dlclose.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTableView>
#include <algorithm>
#include <string>
#include <vector>

#include "include/forma_pagamento_pdv.h"
#include "tests/support/ModalHelper.h"
#include "tests/support/TestHostDatabase.h"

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
    TestHostDatabase db;
    const QByteArray engine = db.engineName().toUtf8();
    HostDatabase handle{sizeof(HostDatabase), engine.constData(), db.handle()};
    {
        Module m;
        ASSERT_TRUE(m.lib) << dlerror();
        ASSERT_TRUE(m.dbSync && m.open && m.libExit);

        // Refusals reach the host as std::exception and leave the module usable.
        HostDatabase wrong{sizeof(HostDatabase), "postgres", db.handle()};
        EXPECT_THROW(m.dbSync(0, &wrong, "LANGUAGE=1"), std::exception);
        EXPECT_THROW(m.dbSync(0, nullptr, nullptr), std::exception);
        EXPECT_THROW(m.open(0, false), std::exception);  // not attached yet

        m.dbSync(0, &handle, "SERVER NAME=embedded\nLANGUAGE=2\n");
        // The module shares the host's session: an uncommitted row of the host is listed.
        db.exec(
            "BEGIN; INSERT INTO ORVEX_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, DESCRICAO, "
            "TIPO_PAGAMENTO) VALUES (30, 30, 'HOST', 9)");
        m.open(0, false);
        QWidget* list = topLevel("F_FormaPagamentoPDV");
        ASSERT_TRUE(list);
        EXPECT_EQ(list->windowTitle(), "Forma de Pagamento");
        EXPECT_EQ(visibleRows(list), 10);
        db.exec("ROLLBACK");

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
}

TEST(EntryPointsTest, TheModuleCanBeLoadedAgainAfterUnloading) {
    TestHostDatabase db;
    const QByteArray engine = db.engineName().toUtf8();
    HostDatabase handle{sizeof(HostDatabase), engine.constData(), db.handle()};
    {
        Module m;
        ASSERT_TRUE(m.lib);
        m.dbSync(0, &handle, "LANGUAGE=1");
        onNextModal([](QWidget* w) { w->close(); });
        m.open(0, true);
        m.libExit();
    }
}

// The symbols the library defines for others to bind to, read from its dynamic symbol table.
std::vector<std::string> exportedSymbols(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {"<cannot read the library>"};
    const QByteArray elf = f.readAll();
    auto at = [&](quint64 offset, quint64 size) { return offset + size <= quint64(elf.size()); };
    if (!at(0, sizeof(Elf64_Ehdr))) return {"<not an ELF file>"};
    const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(elf.constData());
    if (!at(eh->e_shoff, quint64(eh->e_shnum) * sizeof(Elf64_Shdr))) return {"<no sections>"};
    const auto* sh = reinterpret_cast<const Elf64_Shdr*>(elf.constData() + eh->e_shoff);
    std::vector<std::string> names;
    for (int i = 0; i < eh->e_shnum; ++i) {
        if (sh[i].sh_type != SHT_DYNSYM || sh[i].sh_link >= eh->e_shnum) continue;
        const Elf64_Shdr& strings = sh[sh[i].sh_link];
        if (!at(sh[i].sh_offset, sh[i].sh_size) || !at(strings.sh_offset, strings.sh_size)) continue;
        const auto* sym = reinterpret_cast<const Elf64_Sym*>(elf.constData() + sh[i].sh_offset);
        for (quint64 k = 0; k < sh[i].sh_size / sizeof(Elf64_Sym); ++k) {
            const int bind = ELF64_ST_BIND(sym[k].st_info), type = ELF64_ST_TYPE(sym[k].st_info);
            const bool defined = sym[k].st_shndx != SHN_UNDEF;
            // Weak definitions are the inline functions of other libraries' headers (Qt, the C++
            // library), the same code as theirs; the module's own symbols are strong.
            if (!defined || bind != STB_GLOBAL || (type != STT_FUNC && type != STT_OBJECT)) continue;
            if (sym[k].st_name < strings.sh_size)
                names.emplace_back(elf.constData() + strings.sh_offset + sym[k].st_name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The functions the public header declares (a line "void NAME(" outside comments), sorted.
std::vector<std::string> declaredEntryPoints() {
    QFile f(QStringLiteral(PUBLIC_HEADER_PATH));
    if (!f.open(QIODevice::ReadOnly)) return {"<cannot read the header>"};
    QString text = QString::fromUtf8(f.readAll());
    text.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    std::vector<std::string> names;
    const QRegularExpression declaration(QStringLiteral("^\\s*void\\s+(\\w+)\\s*\\("),
                                         QRegularExpression::MultilineOption);
    for (const auto& m : declaration.globalMatch(text)) names.push_back(m.captured(1).toStdString());
    std::sort(names.begin(), names.end());
    return names;
}

// Only the entry points the public header declares are visible: no symbol of the module can be
// bound to a host's symbol of the same name, and loading resolves none of its own.
TEST(EntryPointsTest, TheLibraryExportsOnlyTheEntryPointsItsHeaderDeclares) {
    const std::vector<std::string> declared = declaredEntryPoints();
    for (const char* entry : {"DBSync", "LibExit", "ex_F_FormaPagamentoPDV"})
        EXPECT_NE(std::find(declared.begin(), declared.end(), entry), declared.end()) << entry;
    EXPECT_EQ(exportedSymbols(QStringLiteral(MODULE_PATH)), declared);
}

// Every other register's entry point opens its list as the payment register's does: shown and
// returning at once, or modal until it closes; refused after LibExit.
TEST(EntryPointsTest, EveryRegistersEntryPointOpensItsListModalOrNot) {
    TestHostDatabase db;
    const QByteArray engine = db.engineName().toUtf8();
    HostDatabase handle{sizeof(HostDatabase), engine.constData(), db.handle()};
    {
        Module m;
        ASSERT_TRUE(m.lib) << dlerror();
        m.dbSync(0, &handle, "LANGUAGE=1");
        int registers = 0;
        for (const std::string& name : declaredEntryPoints()) {
            if (name.rfind("ex_F_", 0) != 0 || name == "ex_F_FormaPagamentoPDV") continue;
            SCOPED_TRACE(name);
            ++registers;
            using Entry = void (*)(uint32_t, bool);
            const auto open = reinterpret_cast<Entry>(dlsym(m.lib, name.c_str()));
            ASSERT_TRUE(open);
            const QWidgetList before = QApplication::topLevelWidgets();
            open(0, false);
            QWidget* shown = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (!before.contains(w) && w->isVisible() && !w->isModal()) shown = w;
            ASSERT_TRUE(shown);
            EXPECT_FALSE(shown->windowTitle().isEmpty());
            QString modalName;
            onNextModal([&](QWidget* w) {
                modalName = w->objectName();
                w->close();
            });
            open(0, true);
            EXPECT_EQ(modalName, shown->objectName());
            shown->close();
        }
        EXPECT_GE(registers, 1);
        m.libExit();
        for (const std::string& name : declaredEntryPoints())
            if (name.rfind("ex_F_", 0) == 0)
                EXPECT_THROW(reinterpret_cast<void (*)(uint32_t, bool)>(dlsym(m.lib, name.c_str()))(0, false),
                             std::exception)
                    << name;
    }
}

}  // namespace
