#include "platform/db/Engine.h"

#include "platform/db/postgresql/PostgresEngine.h"
#include "platform/db/sqlite/SqliteEngine.h"

namespace orvex::db {

std::unique_ptr<Engine> Engine::create(const QString& engineName, const QString& connectionName) {
    if (engineName == QLatin1String("sqlite")) return std::make_unique<SqliteEngine>(connectionName);
    if (engineName == QLatin1String("postgresql")) return std::make_unique<PostgresEngine>(connectionName);
    throw Error(QStringLiteral("Database %1: unsupported database engine \"%2\"; this module works on the engines "
                               "\"sqlite\" and \"postgresql\"")
                    .arg(connectionName, engineName));
}

}  // namespace orvex::db
