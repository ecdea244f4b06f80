/* Learns from libpq when a host resets or closes a connection the module holds.
 *
 * libpq keeps an event procedure for the life of the connection and cannot forget one, so the
 * procedure must outlive the module, which a host may unload before it closes its connection.
 * This small library holds it: the module loads it once and never unloads it (RTLD_NODELETE), and
 * the procedure calls the module only while the module is watching. */
#include <libpq-events.h>
#include <stdlib.h>

typedef void (*orvex_pg_event_fn)(void* context, int event); /* 1: reset, 2: closed */

struct watch_slot {
    orvex_pg_event_fn fn;
    void* context;
};

static int on_event(PGEventId id, void* info, void* pass_through) {
    struct watch_slot* slot = (struct watch_slot*)pass_through;
    (void)info;
    if (id == PGEVT_CONNRESET && slot->fn) slot->fn(slot->context, 1);
    if (id == PGEVT_CONNDESTROY) {
        if (slot->fn) slot->fn(slot->context, 2);
        free(slot);
    }
    return 1;
}

/* Starts watching: the slot of this connection (made on first use) calls fn. NULL on failure. */
__attribute__((visibility("default"))) void* orvex_pg_watch(PGconn* conn, orvex_pg_event_fn fn, void* context) {
    struct watch_slot* slot = (struct watch_slot*)PQinstanceData(conn, on_event);
    if (!slot) {
        slot = (struct watch_slot*)calloc(1, sizeof *slot);
        if (!slot) return NULL;
        if (!PQregisterEventProc(conn, on_event, "orvex connection watch", slot)) {
            free(slot);
            return NULL;
        }
        PQsetInstanceData(conn, on_event, slot);
    }
    slot->fn = fn;
    slot->context = context;
    return slot;
}

/* Stops watching: the slot stays with the connection and calls nothing. */
__attribute__((visibility("default"))) void orvex_pg_unwatch(void* token) {
    struct watch_slot* slot = (struct watch_slot*)token;
    if (!slot) return;
    slot->fn = NULL;
    slot->context = NULL;
}
