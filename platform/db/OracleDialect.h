#pragma once
// Translates the Oracle SQL that the module writes into SQLite SQL with the same meaning.
// A statement is translated once and cached; a construct without a faithful translation
// raises an error instead of running with a changed meaning.
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace orvex::db {

struct Translation {
    QStringList statements;  // one for a plain statement, one per step for a BEGIN ... END block
    QStringList paramNames;  // distinct names in order; "?N" in the statements is paramNames[N-1]
    bool isBlock = false;
};

class OracleDialect {
public:
    // hasFunction answers whether a SQLite function of that name is registered on the connection;
    // it decides whether a three-part name without parentheses is a package function.
    explicit OracleDialect(std::function<bool(const QString&)> hasFunction = {});

    // Cached translation; throws orvex::Error when the text cannot be translated faithfully.
    std::shared_ptr<const Translation> translate(const QString& oracleSql);
    void clearCache() { m_cache.clear(); }

    // Name under which the host registers package member SCHEMA.PACKAGE.MEMBER.
    static QString packageFunctionName(const QStringList& parts);

private:
    std::function<bool(const QString&)> m_hasFunction;
    QHash<QString, std::shared_ptr<const Translation>> m_cache;
};

}  // namespace orvex::db
