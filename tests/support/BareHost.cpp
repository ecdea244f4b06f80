// A host with no Qt application and whatever display its environment gives: loads the module,
// calls DBSync and reports what happened, and whether the PostgreSQL client library was loaded
// (a host on the embedded engine never loads it). Exit 0 when DBSync refused with an exception.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <exception>

#include "include/forma_pagamento_pdv.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::printf("dlopen failed: %s\n", dlerror());
        return 3;
    }
    auto dbSync = reinterpret_cast<decltype(&DBSync)>(dlsym(lib, "DBSync"));
    auto libExit = reinterpret_cast<decltype(&LibExit)>(dlsym(lib, "LibExit"));
    int rc = 1;
    HostDatabase none{sizeof(HostDatabase), "sqlite", nullptr};
    try {
        dbSync(0, &none, "LANGUAGE=1");
        std::printf("DBSync returned\n");
    } catch (const std::exception& e) {
        std::printf("%s\n", e.what());
        rc = 0;
    }
    libExit();
    bool libpq = false;
    if (FILE* maps = std::fopen("/proc/self/maps", "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, maps))
            if (std::strstr(line, "/libpq.so")) libpq = true;
        std::fclose(maps);
    }
    std::printf("libpq loaded: %s\n", libpq ? "yes" : "no");
    dlclose(lib);
    return rc;
}
