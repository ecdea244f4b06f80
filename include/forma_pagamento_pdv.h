/*
 * forma_pagamento_pdv.h - the host interface of the payment-method register module.
 *
 * The module is a shared library (libforma_pagamento_pdv.so). A host loads it, hands it its
 * open database connection with DBSync, opens the register with ex_F_FormaPagamentoPDV as
 * often as it likes, and calls LibExit before unloading it:
 *
 *     load  ->  DBSync (again after a reconnect)  ->  ex_F_FormaPagamentoPDV ...  ->  LibExit  ->  unload
 *
 * Qt: the module's windows need a Qt application object. If the host created one before
 * loading the module, the module uses it; otherwise the module creates its own at load and
 * destroys it at unload. Modal calls run their own nested event loop; windows opened with
 * Modal = false need the host to run Qt's event loop. Everything runs on the thread that
 * loaded the module.
 *
 * Failures: the entry points report failures to a C++ host as exceptions derived from
 * std::exception whose what() carries the message (UTF-8). A C host must not let them reach
 * C frames: call the entry points from a C++ shim that catches std::exception.
 */
#ifndef FORMA_PAGAMENTO_PDV_H
#define FORMA_PAGAMENTO_PDV_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The host's database connection, handed to DBSync. */
typedef struct HostDatabase {
    uint32_t size;      /* sizeof(HostDatabase): the module checks it */
    const char* engine; /* "sqlite" now; room for other engines later */
    void* connection;   /* the engine's own handle (sqlite3 *), owned and kept open by the host */
} HostDatabase;

/*
 * Attaches the module to the host's connection. DBHandle points to a HostDatabase; Params is
 * UTF-8 text, one KEY=VALUE a line (LF or CR LF), with the connection parameters and
 * "LANGUAGE" (1 Portuguese, 2 Spanish, 3 English; 1 when missing or not a number).
 * Throws (see above) when the handle is null, of the wrong size or engine, or closed.
 */
void DBSync(uint32_t reserved, void* DBHandle, const char* Params);

/*
 * Opens the payment-method register. Modal = true: checks the database clock against the local
 * clock, runs the window and returns when it closes. Modal = false: shows it and returns.
 */
void ex_F_FormaPagamentoPDV(uint32_t reserved, bool Modal);

/*
 * The module's other registers open the same way (the same clock check when modal); each one's
 * entry point is declared here, one line a register:
 */
void ex_F_OperadoraCartao(uint32_t reserved, bool Modal); /* the card acquirers */

/* Frees the module's shared objects; afterwards only unloading may follow. */
void LibExit(void);

#ifdef __cplusplus
}
#endif

#endif
