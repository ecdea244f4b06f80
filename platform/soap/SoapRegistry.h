#pragma once
// The SOAP runtime's registries: invokable interfaces (namespace, SOAP action, encoding, style and
// operations) and remotable types (records and lists with their XML names and namespaces).
// Entries stay registered for the life of the process; registering an entry again is ignored.
#include <QList>
#include <QString>
#include <QStringList>

namespace orvex::soap {

enum class Direction { In, InOut, Out };
enum class Style { Rpc, Document };

// A parameter or the result: a built-in XML Schema type name (string, int, short, unsignedByte,
// boolean, dateTime, decimal, double), "variant", or the name of a registered type.
struct Param {
    QString name;
    QString type;
    Direction direction = Direction::In;
};

struct Operation {
    QString name;
    QList<Param> params;
    QString result;  // empty: the operation returns nothing
};

struct InvokableInterface {
    QString module;      // the unit that declares it
    QString name;        // IsDM, ISDMCep, ...
    QString guid;        // may be empty
    QString nameSpace;   // of the interface's messages
    QString soapAction;  // default action; "%operationName%" stands for the operation called
    QString encoding;    // of the WSDL and of the messages ("utf-8", "ISO-8859-1")
    Style style = Style::Rpc;
    QList<Operation> operations;

    const Operation* operation(const QString& name) const;
    QString actionFor(const QString& operationName) const;
};

enum class TypeKind { Record, List, Text };

struct FieldDecl {
    QString name;
    QString type;           // as in Param; "xml" for a field holding an XML document
    bool optional = false;  // written only when assigned
    QString itemName;       // for a list field: the element name of its items, when registered
};

struct RemotableType {
    QString module;
    QString name;     // the C++-side name (may end in 2)
    QString xmlName;  // the name on the wire
    QString nameSpace;
    TypeKind kind = TypeKind::Record;
    QList<FieldDecl> fields;  // records
    QString itemType;         // lists: the type of the items
    QString base;             // a record that only inherits: the record it inherits from
};

RemotableType recordType(const QString& module, const QString& name, const QString& xmlName, const QString& nameSpace,
                         const QList<FieldDecl>& fields);
RemotableType listType(const QString& module, const QString& name, const QString& xmlName, const QString& nameSpace,
                       const QString& itemType);
RemotableType textType(const QString& module, const QString& name, const QString& nameSpace);

class Registry {
public:
    static Registry& instance();

    // Both return false (and change nothing) when an entry of that module and name exists.
    bool registerInterface(const InvokableInterface& i);
    bool registerType(const RemotableType& t);

    const QList<InvokableInterface>& interfaces() const { return m_interfaces; }
    const QList<RemotableType>& types() const { return m_types; }
    const InvokableInterface* interface(const QString& module, const QString& name) const;
    // The type of that name declared by the module, else the first of that name.
    const RemotableType* type(const QString& name, const QString& module = {}) const;
    // The first type registered under that XML name in that namespace (twins share one).
    const RemotableType* typeByXmlName(const QString& nameSpace, const QString& xmlName) const;
    bool isRegistered(const QString& module) const;

private:
    QList<InvokableInterface> m_interfaces;
    QList<RemotableType> m_types;
};

bool isBuiltinType(const QString& type);

}  // namespace orvex::soap
