// The tables the benchmarks fill, written once: a generic ORVEX.BENCH table and the payment methods.
#pragma once

#include <sqlite3.h>

#include <QString>

#include "host/EmbeddedDatabase.h"
#include "host/PostgresDatabase.h"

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

// The same payment methods on a PostgreSQL server in one statement, with the indexes the embedded
// table has (the key and the unique code) and fresh planner statistics. The code column is widened
// for the million codes (the host's NUMERIC(5) holds 99,999), the host's row triggers are off while
// the rows go in, and the key sequence continues after the last key.
inline void fillFormasPagamento(PGconn* conn, int rows) {
    host::PostgresDatabase::exec(
        conn, QString("ALTER TABLE ORVEX_PDV.FORMA_PAGAMENTO ALTER COLUMN CODIGO_FORMA_PAGAMENTO TYPE NUMERIC(10);"
                      "DELETE FROM ORVEX_PDV.CUPOM; DELETE FROM ORVEX_PDV.PDV;"
                      "ALTER TABLE ORVEX_PDV.FORMA_PAGAMENTO DISABLE TRIGGER USER;"
                      "INSERT INTO ORVEX_PDV.FORMA_PAGAMENTO SELECT i, i, 'FORMA DE PAGAMENTO ' || i, 1, 1, 1, 204, "
                      "NULL, '01', 1, NULL, 0 FROM generate_series(1000, %1) i ON CONFLICT DO NOTHING;"
                      "ALTER TABLE ORVEX_PDV.FORMA_PAGAMENTO ENABLE TRIGGER USER;"
                      "SELECT setval('ORVEX_PDV.SQ_FORMA_PAGAMENTO', %1)")
                  .arg(rows + 999));
    host::PostgresDatabase::exec(conn, "VACUUM ANALYZE ORVEX_PDV.FORMA_PAGAMENTO");
}

}  // namespace bench
