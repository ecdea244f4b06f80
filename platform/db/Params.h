#pragma once
// Named parameters of a statement (":name" or ":1"), found without regard to case.
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <vector>

namespace orvex::db {

class Param {
public:
    explicit Param(QString name) : m_name(std::move(name)) {}
    const QString& name() const { return m_name; }
    const QVariant& value() const { return m_value; }
    void setValue(const QVariant& v) { m_value = v; }
    void setAsInteger(qint64 v) { m_value = QVariant(v); }
    void setAsFloat(double v) { m_value = QVariant(v); }
    void setAsString(const QString& v) { m_value = QVariant(v); }
    void setAsDateTime(const QDateTime& v) { m_value = QVariant(v); }
    void clear() { m_value = QVariant(); }
    bool isNull() const { return !m_value.isValid() || m_value.isNull(); }

private:
    QString m_name;
    QVariant m_value;
};

class Params {
public:
    // Rebuilds the list for a new statement: one parameter per distinct name, values empty.
    void reset(const QStringList& names);
    int count() const { return int(m_items.size()); }
    Param& at(int i) { return m_items.at(size_t(i)); }
    const Param& at(int i) const { return m_items.at(size_t(i)); }
    Param* find(const QString& name);
    const Param* find(const QString& name) const;
    Param& byName(const QString& name);  // throws when there is no such parameter

private:
    std::vector<Param> m_items;
};

}  // namespace orvex::db
