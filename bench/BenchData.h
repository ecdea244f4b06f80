// The tables the benchmarks fill, written once: a generic ORVEX.BENCH table and the payment methods.
#pragma once

#include <sqlite3.h>

#include <QString>

#include "host/EmbeddedDatabase.h"

namespace bench {

// ORVEX.BENCH with `rows` rows of every column type the data layer keeps (ID 1..rows).
inline void fillBenchTable(sqlite3* db, int rows) {
    host::EmbeddedDatabase::exec(
        db, QString("CREATE TABLE ORVEX.BENCH (ID INTEGER PRIMARY KEY, CODIGO NUMBER(10), DESCRICAO VARCHAR2(40), "
                    "VALOR NUMBER(15,2), DATA DATE);"
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                    "INSERT INTO ORVEX.BENCH SELECT i, i % 9973, 'FORMA DE PAGAMENTO ' || i, (i % 10000) / 100.0, "
                    "'2026-12-' || printf('%02d', 1 + i % 28) || ' 10:00:00' FROM n;")
                .arg(rows));
}

// `rows` more payment methods (codes from 1000 on) and no terminal, so the guard asks nobody; a
// database filled before keeps its rows.
inline void fillFormasPagamento(sqlite3* db, int rows) {
    host::EmbeddedDatabase::exec(
        db, QString("DELETE FROM ORVEX_PDV.CUPOM; DELETE FROM ORVEX_PDV.PDV; "
                    "WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                    "INSERT OR IGNORE INTO ORVEX_PDV.FORMA_PAGAMENTO SELECT i, i, 'FORMA DE PAGAMENTO ' || i, 1, 1, "
                    "1, 204, NULL, '01', 1, NULL, 0 FROM n")
                .arg(rows + 999));
}

}  // namespace bench
