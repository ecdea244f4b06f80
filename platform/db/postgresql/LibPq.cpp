/*
 * Resolves libpq at run time. The first LibPq::get() call opens the shared library with dlopen and
 * fills one LibPq table of function pointers with dlsym, and every later call reuses that table. A
 * missing library or a missing function throws Error, naming which one. The handle is never
 * closed, so the pointers stay valid for the life of the process. This define must come before the
 * include: without it, the header's call macros would rewrite each `lib.PQxxx` member name
 * assigned below.
 */
#define ORVEX_LIBPQ_NO_CALL_MACROS
#include "platform/db/postgresql/LibPq.h"

#include <dlfcn.h>

#include <QString>

#include "platform/core/Exceptions.h"

namespace orvex::db {

namespace {
// Either returns a table with every member set, or throws before returning; a partial table never
// escapes.
LibPq load() {
    // The soname Debian's libpq5 installs; the unversioned name of a development install after it.
    void* h = nullptr;
    // RTLD_NOW resolves all of the library's own dependencies at once, so a broken install fails
    // here rather than at some later call. RTLD_LOCAL keeps its symbols out of the lookup used by
    // libraries opened afterwards.
    for (const char* name : {"libpq.so.5", "libpq.so"})
        if ((h = dlopen(name, RTLD_NOW | RTLD_LOCAL))) break;
    // dlerror reports the last failed attempt, which is the unversioned name.
    if (!h)
        throw Error(QStringLiteral("The PostgreSQL client library (libpq.so.5) cannot be loaded: %1")
                        .arg(QString::fromLocal8Bit(dlerror())));
    // Every member starts as nullptr, and each one is assigned below from a symbol of the same
    // name.
    LibPq lib;
    auto symbol = [h](const char* name) {
        void* f = dlsym(h, name);
        // Throwing here abandons `lib`, so get() never holds a table with a null entry.
        if (!f) throw Error(QStringLiteral("The PostgreSQL client library has no function %1").arg(QLatin1String(name)));
        return f;
    };
    // The cast goes to the member's own decltype, so the signature is the one libpq-fe.h declares.
    // A string that differs from the member's name would still compile but would bind the wrong
    // function.
    lib.PQclear = reinterpret_cast<decltype(lib.PQclear)>(symbol("PQclear"));
    lib.PQclientEncoding = reinterpret_cast<decltype(lib.PQclientEncoding)>(symbol("PQclientEncoding"));
    lib.PQcmdTuples = reinterpret_cast<decltype(lib.PQcmdTuples)>(symbol("PQcmdTuples"));
    lib.PQdescribePrepared = reinterpret_cast<decltype(lib.PQdescribePrepared)>(symbol("PQdescribePrepared"));
    lib.PQerrorMessage = reinterpret_cast<decltype(lib.PQerrorMessage)>(symbol("PQerrorMessage"));
    lib.PQexec = reinterpret_cast<decltype(lib.PQexec)>(symbol("PQexec"));
    lib.PQexecParams = reinterpret_cast<decltype(lib.PQexecParams)>(symbol("PQexecParams"));
    lib.PQexecPrepared = reinterpret_cast<decltype(lib.PQexecPrepared)>(symbol("PQexecPrepared"));
    lib.PQfmod = reinterpret_cast<decltype(lib.PQfmod)>(symbol("PQfmod"));
    lib.PQfname = reinterpret_cast<decltype(lib.PQfname)>(symbol("PQfname"));
    lib.PQfreemem = reinterpret_cast<decltype(lib.PQfreemem)>(symbol("PQfreemem"));
    lib.PQftable = reinterpret_cast<decltype(lib.PQftable)>(symbol("PQftable"));
    lib.PQftablecol = reinterpret_cast<decltype(lib.PQftablecol)>(symbol("PQftablecol"));
    lib.PQftype = reinterpret_cast<decltype(lib.PQftype)>(symbol("PQftype"));
    lib.PQgetisnull = reinterpret_cast<decltype(lib.PQgetisnull)>(symbol("PQgetisnull"));
    lib.PQgetlength = reinterpret_cast<decltype(lib.PQgetlength)>(symbol("PQgetlength"));
    lib.PQgetvalue = reinterpret_cast<decltype(lib.PQgetvalue)>(symbol("PQgetvalue"));
    lib.PQnfields = reinterpret_cast<decltype(lib.PQnfields)>(symbol("PQnfields"));
    lib.PQnparams = reinterpret_cast<decltype(lib.PQnparams)>(symbol("PQnparams"));
    lib.PQntuples = reinterpret_cast<decltype(lib.PQntuples)>(symbol("PQntuples"));
    lib.PQparameterStatus = reinterpret_cast<decltype(lib.PQparameterStatus)>(symbol("PQparameterStatus"));
    lib.PQprepare = reinterpret_cast<decltype(lib.PQprepare)>(symbol("PQprepare"));
    lib.PQresultErrorField = reinterpret_cast<decltype(lib.PQresultErrorField)>(symbol("PQresultErrorField"));
    lib.PQresultErrorMessage = reinterpret_cast<decltype(lib.PQresultErrorMessage)>(symbol("PQresultErrorMessage"));
    lib.PQresultStatus = reinterpret_cast<decltype(lib.PQresultStatus)>(symbol("PQresultStatus"));
    lib.PQsetClientEncoding = reinterpret_cast<decltype(lib.PQsetClientEncoding)>(symbol("PQsetClientEncoding"));
    lib.PQstatus = reinterpret_cast<decltype(lib.PQstatus)>(symbol("PQstatus"));
    lib.PQtransactionStatus = reinterpret_cast<decltype(lib.PQtransactionStatus)>(symbol("PQtransactionStatus"));
    lib.PQunescapeBytea = reinterpret_cast<decltype(lib.PQunescapeBytea)>(symbol("PQunescapeBytea"));
    lib.pg_char_to_encoding = reinterpret_cast<decltype(lib.pg_char_to_encoding)>(symbol("pg_char_to_encoding"));
    lib.pg_encoding_to_char = reinterpret_cast<decltype(lib.pg_encoding_to_char)>(symbol("pg_encoding_to_char"));
    return lib;  // the library stays loaded: connections the host made with it outlive the module
}
}  // namespace

const LibPq& LibPq::get() {
    // A function-local static is initialised once, and concurrent first callers wait for that. If
    // load() throws, the static stays uninitialised, so the next call tries again.
    static const LibPq lib = load();
    return lib;
}

}  // namespace orvex::db
