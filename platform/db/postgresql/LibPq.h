/*
 * Declares a table of the libpq functions the engine uses, each typed from libpq-fe.h's own
 * declaration. It also defines macros that send each plain libpq call through that table, unless
 * ORVEX_LIBPQ_NO_CALL_MACROS is defined. Code that includes the header writes ordinary calls such
 * as PQexec(conn, sql). The macro turns that into a member of LibPq::get(), so the first call
 * loads the library, and a load failure surfaces as the Error that get() throws.
 */
#pragma once
// libpq, loaded when the module first adopts a server connection: a host on the embedded engine
// never loads it (nor what it pulls in: TLS, Kerberos, LDAP). A host on the server has loaded it
// already, so the module finds the same library the host's connection lives in.
#include <libpq-fe.h>

namespace orvex::db {

// Only the addresses come at run time; the types are fixed at compile time by libpq-fe.h. A
// member's type therefore always matches the header it was built against.
struct LibPq {
    // The members share their names with the macros below. The struct must therefore be declared
    // before those macros are defined.
    decltype(&::PQclear) PQclear = nullptr;
    decltype(&::PQclientEncoding) PQclientEncoding = nullptr;
    decltype(&::PQcmdTuples) PQcmdTuples = nullptr;
    decltype(&::PQdescribePrepared) PQdescribePrepared = nullptr;
    decltype(&::PQerrorMessage) PQerrorMessage = nullptr;
    decltype(&::PQexec) PQexec = nullptr;
    decltype(&::PQexecParams) PQexecParams = nullptr;
    decltype(&::PQexecPrepared) PQexecPrepared = nullptr;
    decltype(&::PQfmod) PQfmod = nullptr;
    decltype(&::PQfname) PQfname = nullptr;
    decltype(&::PQfreemem) PQfreemem = nullptr;
    decltype(&::PQftable) PQftable = nullptr;
    decltype(&::PQftablecol) PQftablecol = nullptr;
    decltype(&::PQftype) PQftype = nullptr;
    decltype(&::PQgetisnull) PQgetisnull = nullptr;
    decltype(&::PQgetlength) PQgetlength = nullptr;
    decltype(&::PQgetvalue) PQgetvalue = nullptr;
    decltype(&::PQnfields) PQnfields = nullptr;
    decltype(&::PQnparams) PQnparams = nullptr;
    decltype(&::PQntuples) PQntuples = nullptr;
    decltype(&::PQparameterStatus) PQparameterStatus = nullptr;
    decltype(&::PQprepare) PQprepare = nullptr;
    decltype(&::PQresultErrorField) PQresultErrorField = nullptr;
    decltype(&::PQresultErrorMessage) PQresultErrorMessage = nullptr;
    decltype(&::PQresultStatus) PQresultStatus = nullptr;
    decltype(&::PQsetClientEncoding) PQsetClientEncoding = nullptr;
    decltype(&::PQstatus) PQstatus = nullptr;
    decltype(&::PQtransactionStatus) PQtransactionStatus = nullptr;
    decltype(&::PQunescapeBytea) PQunescapeBytea = nullptr;
    decltype(&::pg_char_to_encoding) pg_char_to_encoding = nullptr;
    decltype(&::pg_encoding_to_char) pg_encoding_to_char = nullptr;

    // The library's functions; throws Error when libpq cannot be loaded (a missing function too).
    static const LibPq& get();
};

}  // namespace orvex::db

// The engine's calls go through the loaded library.
#ifndef ORVEX_LIBPQ_NO_CALL_MACROS
#define PQclear ::orvex::db::LibPq::get().PQclear
// These are object-like macros, so they rewrite every later use of these names in the including
// file, not only calls. Each use calls get() again, which after the first call only returns the
// static table.
#define PQclientEncoding ::orvex::db::LibPq::get().PQclientEncoding
#define PQcmdTuples ::orvex::db::LibPq::get().PQcmdTuples
#define PQdescribePrepared ::orvex::db::LibPq::get().PQdescribePrepared
#define PQerrorMessage ::orvex::db::LibPq::get().PQerrorMessage
#define PQexec ::orvex::db::LibPq::get().PQexec
#define PQexecParams ::orvex::db::LibPq::get().PQexecParams
#define PQexecPrepared ::orvex::db::LibPq::get().PQexecPrepared
#define PQfmod ::orvex::db::LibPq::get().PQfmod
#define PQfname ::orvex::db::LibPq::get().PQfname
#define PQfreemem ::orvex::db::LibPq::get().PQfreemem
#define PQftable ::orvex::db::LibPq::get().PQftable
#define PQftablecol ::orvex::db::LibPq::get().PQftablecol
#define PQftype ::orvex::db::LibPq::get().PQftype
#define PQgetisnull ::orvex::db::LibPq::get().PQgetisnull
#define PQgetlength ::orvex::db::LibPq::get().PQgetlength
#define PQgetvalue ::orvex::db::LibPq::get().PQgetvalue
#define PQnfields ::orvex::db::LibPq::get().PQnfields
#define PQnparams ::orvex::db::LibPq::get().PQnparams
#define PQntuples ::orvex::db::LibPq::get().PQntuples
#define PQparameterStatus ::orvex::db::LibPq::get().PQparameterStatus
#define PQprepare ::orvex::db::LibPq::get().PQprepare
#define PQresultErrorField ::orvex::db::LibPq::get().PQresultErrorField
#define PQresultErrorMessage ::orvex::db::LibPq::get().PQresultErrorMessage
#define PQresultStatus ::orvex::db::LibPq::get().PQresultStatus
#define PQsetClientEncoding ::orvex::db::LibPq::get().PQsetClientEncoding
#define PQstatus ::orvex::db::LibPq::get().PQstatus
#define PQtransactionStatus ::orvex::db::LibPq::get().PQtransactionStatus
#define PQunescapeBytea ::orvex::db::LibPq::get().PQunescapeBytea
// These two have no PQ prefix, but they are looked up in libpq and called through the table like
// the rest.
#define pg_char_to_encoding ::orvex::db::LibPq::get().pg_char_to_encoding
#define pg_encoding_to_char ::orvex::db::LibPq::get().pg_encoding_to_char
#endif
