/*
 * Keeps a band's elements as owned pointers: add appends a new one and returns its address, remove
 * frees it by that address, and find returns the first with a matching name.
 */
#include "platform/report/ReportBand.h"

#include <algorithm>

namespace orvex::report {

ReportElement* ReportBand::add(ElementKind kind, const QString& name) {
    m_elements.push_back(std::make_unique<ReportElement>(kind, name));
    return m_elements.back().get();
}

void ReportBand::remove(ReportElement* element) {
    std::erase_if(m_elements, [element](const auto& e) { return e.get() == element; });
}

ReportElement* ReportBand::find(const QString& name) const {
    for (const auto& e : m_elements)
        if (e->name() == name) return e.get();
    return nullptr;
}

}  // namespace orvex::report
