#pragma once
// A column of an open query: typed reads and writes of the current record, with Null.
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace orvex::db {

class Query;

enum class FieldType { String, WideString, Integer, Float, DateTime, Date, Blob, Memo };

class Field {
public:
    Field(Query* owner, QString name, FieldType type, int size, int index);

    const QString& fieldName() const { return m_name; }
    FieldType dataType() const { return m_type; }
    int size() const { return m_size; }  // declared width of a text column, 0 when not given
    // Declared decimals of a number column (NUMBER(5,2): 2; a whole-number type: 0); -1 when not declared.
    int scale() const { return m_scale; }
    // The decimals a declared column type gives ("NUMBER(5,2)", "NUMERIC(5,2)": 2); -1 when it gives none.
    static int scaleOfDecl(const QString& decl);
    int index() const { return m_index; }
    bool isBlob() const { return m_type == FieldType::Blob || m_type == FieldType::Memo; }

    QString displayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void setDisplayLabel(const QString& l) { m_label = l; }
    bool visible() const { return m_visible; }
    void setVisible(bool v) { m_visible = v; }

    // Reads of the current record.
    QVariant value() const;
    bool isNull() const;
    QString asString() const;
    qint64 asInteger() const;
    double asFloat() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;
    QVariant oldValue() const;  // the value as read, before this edit
    bool blobModified() const;

    // Writes to the current record; the query must be in edit or insert state.
    void setValue(const QVariant& v);
    void setAsString(const QString& s);
    void setAsInteger(qint64 v) { setValue(QVariant(v)); }
    void setAsFloat(double v) { setValue(QVariant(v)); }
    void setAsDateTime(const QDateTime& v) { setValue(QVariant(v)); }
    void clear() { setValue(QVariant()); }

    // Converts a stored value to this field's type (Null stays Null); throws on text that does not fit.
    QVariant convert(const QVariant& raw) const;
    static QString toText(const QVariant& v, FieldType type);

private:
    friend class Query;
    Query* m_owner;
    QString m_name;
    FieldType m_type;
    int m_size;
    int m_index;
    int m_scale = -1;
    bool m_byValue = false;  // an expression's column, typed by its first row's value
    QString m_label;
    bool m_visible = true;
};

}  // namespace orvex::db
