#pragma once
// The value of a registered record type: its fields by name, each with the assigned flag that
// setting it raises. A record holds its nested records and lists by value, so it owns them.
// Lists are QVariantList; strings QString; int/short/unsignedByte integers; boolean bool;
// double double; decimal QString in its XML Schema form (a double is accepted when writing);
// dateTime QDateTime; variant any of those.
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace orvex::soap {

class Record {
public:
    Record() = default;
    explicit Record(const QString& type) : m_type(type) {}

    const QString& type() const { return m_type; }
    // Sets a field and raises its assigned flag.
    Record& set(const QString& field, const QVariant& value);
    bool isAssigned(const QString& field) const;
    // The field's value, or an invalid QVariant when it was never assigned.
    QVariant value(const QString& field) const;
    Record record(const QString& field) const { return value(field).value<Record>(); }
    QVariantList list(const QString& field) const { return value(field).toList(); }
    QStringList assignedFields() const;

    bool operator==(const Record& o) const { return m_type == o.m_type && m_fields == o.m_fields; }

private:
    QString m_type;
    QList<QPair<QString, QVariant>> m_fields;
};

}  // namespace orvex::soap

Q_DECLARE_METATYPE(orvex::soap::Record)
