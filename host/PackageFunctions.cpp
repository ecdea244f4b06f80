// The host's Oracle packages on the embedded engine: each member is a SQL function named
// SCHEMA__PACKAGE__MEMBER that answers from the host's own tables.
#include <sqlite3.h>

#include <stdexcept>
#include <string>

#include "host/EmbeddedDatabase.h"

namespace host {

namespace {

// Runs a one-value query on the function's own connection and hands its value back as the result.
void answer(sqlite3_context* ctx, const char* sql, sqlite3_value* arg = nullptr) {
    sqlite3* db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
        return;
    }
    if (arg) sqlite3_bind_value(st, 1, arg);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        sqlite3_result_value(ctx, sqlite3_column_value(st, 0));
    else if (rc == SQLITE_DONE)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
    sqlite3_finalize(st);
}

void run(sqlite3_context* ctx, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(sqlite3_context_db_handle(ctx), sql, nullptr, nullptr, &err) != SQLITE_OK) {
        sqlite3_result_error(ctx, err ? err : "error", -1);
        sqlite3_free(err);
        return;
    }
    sqlite3_result_null(ctx);
}

void getEmpresa(sqlite3_context* c, int, sqlite3_value**) {
    answer(c, "SELECT CODIGO_EMPRESA FROM ORVEX.SESSAO WHERE ID = 1");
}
void getNoInsert(sqlite3_context* c, int, sqlite3_value**) {
    answer(c, "SELECT NO_INSERT FROM ORVEX.SESSAO WHERE ID = 1");
}
void getNoUpdate(sqlite3_context* c, int, sqlite3_value**) {
    answer(c, "SELECT NO_UPDATE FROM ORVEX.SESSAO WHERE ID = 1");
}
void getNoDelete(sqlite3_context* c, int, sqlite3_value**) {
    answer(c, "SELECT NO_DELETE FROM ORVEX.SESSAO WHERE ID = 1");
}

// The user's text for a raw message: the most specific registered fragment found in it, else the raw text.
void mensagemErro(sqlite3_context* c, int, sqlite3_value** a) {
    answer(c,
           "SELECT COALESCE((SELECT MENSAGEM FROM ORVEX.MENSAGEM_ERRO WHERE instr(?1, TRECHO) > 0 "
           "ORDER BY PRIORIDADE, length(TRECHO) DESC LIMIT 1), ?1)",
           a[0]);
}
void gravaInconsistencia(sqlite3_context* c, int, sqlite3_value**) {
    run(c, "INSERT INTO ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO SELECT * FROM ORVEX_FIS.INCONSISTENCIA_PENDENTE");
}
void zeraInconsistencia(sqlite3_context* c, int, sqlite3_value**) {
    run(c, "DELETE FROM ORVEX_FIS.INCONSISTENCIA_PENDENTE");
}

struct Def {
    const char* name;
    int nArg;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
};
const Def kPackages[] = {
    {"ORVEX__PKG_ORVEX__GET_EMPRESA", 0, getEmpresa},
    {"ORVEX__PKG_ORVEX__GET_NO_INSERT", 0, getNoInsert},
    {"ORVEX__PKG_ORVEX__GET_NO_UPDATE", 0, getNoUpdate},
    {"ORVEX__PKG_ORVEX__GET_NO_DELETE", 0, getNoDelete},
    {"ORVEX__PKG_ERRO__MENSAGEM_ERRO", 1, mensagemErro},
    {"ORVEX_FIS__PKG_INCONSISTENCIA_CONTABIL__GRAVA_INCONSISTENCIA", 0, gravaInconsistencia},
    {"ORVEX_FIS__PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA", 0, zeraInconsistencia},
};

}  // namespace

void registerPackageFunctions(sqlite3* db) {
    for (const Def& d : kPackages) {
        if (sqlite3_create_function_v2(db, d.name, d.nArg, SQLITE_UTF8, nullptr, d.fn, nullptr, nullptr, nullptr) !=
            SQLITE_OK)
            throw std::runtime_error(std::string("cannot register ") + d.name);
    }
}

}  // namespace host
