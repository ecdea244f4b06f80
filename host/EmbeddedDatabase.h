#pragma once
// The demo host's embedded database: one SQLite file per Oracle schema, attached to the
// host's connection under the schema's name, created and seeded on first use, with the
// host's package functions registered on the connection.
#include <QString>
#include <QStringList>

struct sqlite3;

namespace host {

class EmbeddedDatabase {
public:
    static const QStringList& schemas();  // ORVEX, ORVEX_PDV, ORVEX_FIN, ORVEX_FIS

    // Opens the database in folder dir, creating and seeding it when it is not there yet.
    // Throws std::runtime_error on failure. The caller owns the handle (close()).
    static sqlite3* open(const QString& dir, bool* created = nullptr);
    static void close(sqlite3* db);

    // Runs SQL on the handle (several statements allowed); throws std::runtime_error.
    static void exec(sqlite3* db, const QString& sql);
};

// The host's package functions, answered from host tables (see README):
// ORVEX.PKG_ORVEX.GET_EMPRESA / GET_NO_INSERT / GET_NO_UPDATE / GET_NO_DELETE,
// ORVEX.PKG_ERRO.MENSAGEM_ERRO(text), ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_/ZERA_INCONSISTENCIA.
void registerPackageFunctions(sqlite3* db);

}  // namespace host
