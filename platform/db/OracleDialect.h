#pragma once
// Translates the Oracle SQL that the module writes into the engine's SQL with the same meaning:
// the front end (tokens, tree, refusals) is shared; the engine's DialectOutput writes the result.
// A statement is translated once and cached; a construct without a faithful translation
// raises an error instead of running with a changed meaning.
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <list>
#include <memory>

#include "platform/db/DialectOutput.h"

namespace orvex::db {

struct Translation {
    QStringList statements;  // one for a plain statement, one per step for a BEGIN ... END block
    QStringList paramNames;  // distinct names in order; "?N" in the statements is paramNames[N-1]
    bool isBlock = false;
};

class OracleDialect {
public:
    // The neutral output (the embedded engine's): hasFunction answers whether a function of that
    // name is registered on the connection.
    explicit OracleDialect(std::function<bool(const QString&)> hasFunction = {});
    explicit OracleDialect(std::shared_ptr<const DialectOutput> output);
    ~OracleDialect();  // empties the cache as clearCache() does

    // Cached translation; throws orvex::Error when the text cannot be translated faithfully.
    // The cache keeps the most recently used statements (every search word makes a new text).
    std::shared_ptr<const Translation> translate(const QString& oracleSql);
    void clearCache();  // and gives a large cache's memory back to the system
    size_t cacheSize() const { return m_order.size(); }
    void setCacheCapacity(size_t statements);
    static constexpr size_t kDefaultCacheCapacity = 2000;

    // Name under which the host registers package member SCHEMA.PACKAGE.MEMBER (neutral form).
    static QString packageFunctionName(const QStringList& parts);

private:
    std::shared_ptr<const DialectOutput> m_output;
    using Entry = std::pair<QString, std::shared_ptr<const Translation>>;
    using Cache = QHash<QString, std::list<Entry>::iterator>;
    std::list<Entry> m_order;  // most recently used first
    Cache m_cache;
    size_t m_capacity = kDefaultCacheCapacity;
};

}  // namespace orvex::db
