// A host with no Qt application and whatever display its environment gives: loads the module,
// calls DBSync and reports what happened. Exit 0 when DBSync refused with an exception.
#include <dlfcn.h>

#include <cstdio>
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
    dlclose(lib);
    return rc;
}
