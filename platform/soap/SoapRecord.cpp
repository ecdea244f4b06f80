/*
 * Keeps a record's fields as an ordered list of name/value pairs found by linear search. A field
 * counts as assigned exactly when it has a pair, even if its value is an invalid QVariant.
 */
#include "platform/soap/SoapRecord.h"

namespace orvex::soap {

Record& Record::set(const QString& field, const QVariant& v) {
    for (auto& f : m_fields)
        if (f.first == field) {
            f.second = v;
            return *this;
        }
    // A new field goes to the end, so assignedFields lists fields in order of first assignment;
    // setting a field again keeps its place.
    m_fields.append({field, v});
    return *this;
}

bool Record::isAssigned(const QString& field) const {
    for (const auto& f : m_fields)
        if (f.first == field) return true;
    return false;
}

QVariant Record::value(const QString& field) const {
    for (const auto& f : m_fields)
        if (f.first == field) return f.second;
    return {};
}

QStringList Record::assignedFields() const {
    QStringList out;
    for (const auto& f : m_fields) out << f.first;
    return out;
}

}  // namespace orvex::soap
