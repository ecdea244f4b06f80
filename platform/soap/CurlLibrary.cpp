/*
 * Resolves libcurl's functions by name at run time and keeps the outcome in a function-local
 * static. Loading and curl_global_init therefore happen once, on the first call, under C++'s
 * thread-safe static initialisation. A failed load is kept as a message and raised again on every
 * later call rather than retried.
 */
#include "platform/soap/CurlLibrary.h"

#include <dlfcn.h>

#include <QString>
#include <mutex>

#include "platform/core/Exceptions.h"

namespace orvex::soap {

namespace {

struct Loaded {
    CurlLibrary api{};
    QString error;
};

Loaded load() {
    Loaded l;
    // The library stays loaded for the life of the process: libcurl and its TLS libraries do not
    // support being unloaded once initialised.
    void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!lib) {
        l.error = QStringLiteral("HTTP client unavailable: %1").arg(QString::fromLocal8Bit(dlerror()));
        return l;
    }
    bool missing = false;
    // Casts the untyped dlsym result to the exact pointer type of the field it fills. A name that
    // is not found sets missing, and loading goes on so every field is assigned.
    auto sym = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
        if (!fn) missing = true;
    };
    CurlLibrary& c = l.api;
    sym(c.global_init, "curl_global_init");
    sym(c.easy_init, "curl_easy_init");
    sym(c.easy_setopt, "curl_easy_setopt");
    sym(c.easy_perform, "curl_easy_perform");
    sym(c.easy_getinfo, "curl_easy_getinfo");
    sym(c.easy_cleanup, "curl_easy_cleanup");
    sym(c.easy_strerror, "curl_easy_strerror");
    sym(c.slist_append, "curl_slist_append");
    sym(c.slist_free_all, "curl_slist_free_all");
    sym(c.multi_init, "curl_multi_init");
    sym(c.multi_add_handle, "curl_multi_add_handle");
    sym(c.multi_remove_handle, "curl_multi_remove_handle");
    sym(c.multi_perform, "curl_multi_perform");
    sym(c.multi_info_read, "curl_multi_info_read");
    sym(c.multi_poll, "curl_multi_poll");
    sym(c.multi_cleanup, "curl_multi_cleanup");
    // global_init runs only when every symbol resolved, so a partly usable library is never
    // initialised.
    if (missing)
        l.error = QStringLiteral("HTTP client unavailable: libcurl 7.66 or later is needed");
    else if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        l.error = QStringLiteral("HTTP client unavailable");
    return l;
}

}  // namespace

const CurlLibrary& curlLibrary() {
    static const Loaded loaded = load();
    // Every call after a failed load throws the same message; dlopen is not tried again.
    if (!loaded.error.isEmpty()) throw Error(loaded.error);
    return loaded.api;
}

}  // namespace orvex::soap
