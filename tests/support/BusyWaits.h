#pragma once
// Waits for another connection's lock on the embedded engine, counted where they happen: a busy
// handler that counts each call, then waits as the host's busy time-out would (about 5 s).
#include <sqlite3.h>

inline int& busyWaits() {
    static int waits = 0;
    return waits;
}

inline int countingBusyHandler(void*, int tries) {
    ++busyWaits();
    if (tries >= 1000) return 0;
    sqlite3_sleep(5);
    return 1;
}

// Counts the waits of this connection (it replaces the connection's busy time-out).
inline void countBusyWaits(sqlite3* db) {
    sqlite3_busy_handler(db, countingBusyHandler, nullptr);
}
