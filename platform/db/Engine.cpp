/*
 * Words the engine's errors of known kinds in the session's language, and picks the engine object
 * for a host's engine name. mapped keeps the engine's own message as the first line of the
 * technical text, so a technician still sees the cause. create compares names exactly, so only
 * "sqlite" and "postgresql" in lower case are accepted.
 */
#include "platform/db/Engine.h"

#include "platform/db/postgresql/PostgresEngine.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/lang/SessionText.h"

namespace orvex::db {

DatabaseError DatabaseError::mapped(Kind kind, const QString& engineMessage, int code, const QString& technical) {
    using orvex::lang::sessionText;
    QString text;
    // Each of the four worded kinds gets a fixed text in three languages, and sessionText picks
    // the one for the session.
    switch (kind) {
        case Kind::Busy:
            text = sessionText(QStringLiteral("O banco de dados está ocupado por outro usuário. Tente novamente."),
                               QStringLiteral("La base de datos está ocupada por otro usuario. Intente nuevamente."),
                               QStringLiteral("The database is busy with another user's work. Try again."));
            break;
        case Kind::Conflict:
            text = sessionText(
                QStringLiteral("A operação entrou em conflito com a de outro usuário e foi desfeita. Tente novamente."),
                QStringLiteral("La operación entró en conflicto con la de otro usuario y fue deshecha. Intente nuevamente."),
                QStringLiteral("The operation clashed with another user's and was undone. Try again."));
            break;
        case Kind::Timeout:
            text = sessionText(QStringLiteral("O banco de dados não respondeu a tempo. Tente novamente."),
                               QStringLiteral("La base de datos no respondió a tiempo. Intente nuevamente."),
                               QStringLiteral("The database did not answer in time. Try again."));
            break;
        case Kind::ConnectionLost:
            text = sessionText(
                QStringLiteral("A conexão com o banco de dados foi perdida. Feche a janela e entre novamente no sistema."),
                QStringLiteral("Se perdió la conexión con la base de datos. Cierre la ventana y vuelva a entrar al sistema."),
                QStringLiteral("The connection to the database was lost. Close the window and sign in to the system again."));
            break;
        // Other and UniqueViolation are not reworded: the engine's message becomes the error text
        // and the technical text passes through unchanged.
        default:
            return DatabaseError(engineMessage, code, kind, technical);
    }
    // The message is trimmed so it adds no blank lines around the newline that joins it to the
    // detail. With no detail, the trimmed message alone becomes the technical text.
    const QString first = engineMessage.trimmed();
    return DatabaseError(text, code, kind, technical.isEmpty() ? first : first + QLatin1Char('\n') + technical);
}

// The match is exact and case-sensitive. The connection name is given to the new engine and also
// appears in the refusal.
std::unique_ptr<Engine> Engine::create(const QString& engineName, const QString& connectionName) {
    if (engineName == QLatin1String("sqlite")) return std::make_unique<SqliteEngine>(connectionName);
    if (engineName == QLatin1String("postgresql")) return std::make_unique<PostgresEngine>(connectionName);
    throw Error(QStringLiteral("Database %1: unsupported database engine \"%2\"; this module works on the engines "
                               "\"sqlite\" and \"postgresql\"")
                    .arg(connectionName, engineName));
}

}  // namespace orvex::db
