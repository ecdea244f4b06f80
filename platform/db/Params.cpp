/*
 * Finds a statement's parameters by name without regard to case, by a linear search of the list
 * that reset builds.
 */
#include "platform/db/Params.h"

#include "platform/core/Exceptions.h"

namespace orvex::db {

void Params::reset(const QStringList& names) {
    m_items.clear();
    for (const QString& n : names) m_items.emplace_back(n);
}

Param* Params::find(const QString& name) {
    for (Param& p : m_items)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

const Param* Params::find(const QString& name) const {
    // Shares the non-const search; no parameter is changed by it.
    return const_cast<Params*>(this)->find(name);
}

Param& Params::byName(const QString& name) {
    if (Param* p = find(name)) return *p;
    throw Error(QStringLiteral("Parameter '%1' not found").arg(name));
}

}  // namespace orvex::db
