/*
 * Looks entries up in the process-wide registry by linear scans of lists kept in registration
 * order, and builds the type descriptions that get registered. Duplicates are refused by module
 * and name, so the first registration of each key is the one kept. Type lookups prefer a module's
 * own declaration and otherwise fall back to registration order.
 */
#include "platform/soap/SoapRegistry.h"

namespace orvex::soap {

const Operation* InvokableInterface::operation(const QString& n) const {
    for (const Operation& o : operations)
        if (o.name == n) return &o;
    return nullptr;
}

QString InvokableInterface::actionFor(const QString& operationName) const {
    // Works on a copy, so soapAction keeps its placeholder and every occurrence is replaced; e.g.
    // "Svc/%operationName%" for Ping gives "Svc/Ping".
    return QString(soapAction).replace(QLatin1String("%operationName%"), operationName);
}

RemotableType recordType(const QString& module, const QString& name, const QString& xmlName, const QString& nameSpace,
                         const QList<FieldDecl>& fields) {
    RemotableType t;
    t.module = module;
    t.name = name;
    t.xmlName = xmlName;
    t.nameSpace = nameSpace;
    t.kind = TypeKind::Record;
    t.fields = fields;
    return t;
}

RemotableType listType(const QString& module, const QString& name, const QString& xmlName, const QString& nameSpace,
                       const QString& itemType) {
    // Starts from an empty record description and changes only the kind and item type, so a list
    // has no fields.
    RemotableType t = recordType(module, name, xmlName, nameSpace, {});
    t.kind = TypeKind::List;
    t.itemType = itemType;
    return t;
}

RemotableType textType(const QString& module, const QString& name, const QString& nameSpace) {
    // A text type's XML name is its C++ name.
    RemotableType t = recordType(module, name, name, nameSpace, {});
    t.kind = TypeKind::Text;
    return t;
}

Registry& Registry::instance() {
    // Function-local static: built on first use and shared by every caller.
    static Registry r;
    return r;
}

bool Registry::registerInterface(const InvokableInterface& i) {
    // Uniqueness is by module and name only, so a later interface with the same key but other
    // operations is dropped.
    if (interface(i.module, i.name)) return false;
    m_interfaces.append(i);
    return true;
}

bool Registry::registerType(const RemotableType& t) {
    for (const RemotableType& e : m_types)
        if (e.module == t.module && e.name == t.name) return false;
    m_types.append(t);
    return true;
}

const InvokableInterface* Registry::interface(const QString& module, const QString& name) const {
    for (const InvokableInterface& i : m_interfaces)
        if (i.module == module && i.name == name) return &i;
    return nullptr;
}

const RemotableType* Registry::type(const QString& name, const QString& module) const {
    const RemotableType* first = nullptr;
    // E.g. T registered by A, then by B: type("T","B") gives B's entry, type("T","C") gives A's.
    // With the default empty module, only an entry registered with an empty module is preferred.
    for (const RemotableType& t : m_types) {
        if (t.name != name) continue;
        if (t.module == module) return &t;
        if (!first) first = &t;
    }
    return first;
}

const RemotableType* Registry::typeByXmlName(const QString& nameSpace, const QString& xmlName) const {
    // Returns the first match in registration order, so of two twins sharing an XML name, the
    // earlier one is returned.
    for (const RemotableType& t : m_types)
        if (t.nameSpace == nameSpace && t.xmlName == xmlName) return &t;
    return nullptr;
}

bool Registry::isRegistered(const QString& module) const {
    for (const InvokableInterface& i : m_interfaces)
        if (i.module == module) return true;
    return false;
}

bool isBuiltinType(const QString& t) {
    // variant and xml count as built-in, so they are never looked up as registered types, even
    // though neither is an XML Schema type name.
    static const QStringList builtins{"string",   "int",     "short",  "unsignedByte", "boolean",
                                      "dateTime", "decimal", "double", "variant",      "xml"};
    return builtins.contains(t);
}

}  // namespace orvex::soap
