#include "platform/db/Engine.h"

#include "platform/db/sqlite/SqliteEngine.h"

namespace orvex::db {

std::unique_ptr<Engine> Engine::create(const QString& engineName, const QString& connectionName) {
    if (engineName == QLatin1String("sqlite")) return std::make_unique<SqliteEngine>(connectionName);
    throw Error(QStringLiteral("Database %1: unsupported database engine \"%2\"; this module works on the engine "
                               "\"sqlite\"")
                    .arg(connectionName, engineName));
}

}  // namespace orvex::db
