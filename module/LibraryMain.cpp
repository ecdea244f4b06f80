// The shared library's face: load and unload hooks and the three exported entry points.
#include "include/forma_pagamento_pdv.h"
#include "module/ModuleLifecycle.h"

namespace {
__attribute__((constructor)) void onLoad() {
    module::load();
}
__attribute__((destructor)) void onUnload() {
    module::unload();
}
}  // namespace

extern "C" __attribute__((visibility("default"))) void DBSync(uint32_t reserved, void* DBHandle, const char* Params) {
    module::dbSync(reserved, DBHandle, Params);
}

extern "C" __attribute__((visibility("default"))) void ex_F_FormaPagamentoPDV(uint32_t reserved, bool Modal) {
    module::openRegister(reserved, Modal);
}

extern "C" __attribute__((visibility("default"))) void LibExit(void) {
    module::libExit();
}
