/*
 * Generates a WSDL text for an interface in two stages. The builder's constructor selects the
 * operations, assigns namespace prefixes and gathers every registered type reachable from their
 * parameters and results; document() then writes types, messages, port type, binding and service
 * from that state. Prefixes are numbered in order of first use but kept in a map keyed by
 * namespace, so they are written in namespace order. Rpc style gives SOAP-encoded parts and
 * soapenc arrays; document style gives literal wrapper elements named after each operation.
 */
#include "platform/soap/WsdlWriter.h"

#include <QMap>
#include <QSet>

#include "platform/core/Exceptions.h"

namespace orvex::soap {

namespace {

// Escapes &, <, > and double quotes, which is enough for the quoted attribute values it is used
// on.
QString esc(const QString& s) {
    return s.toHtmlEscaped();
}

class WsdlBuilder {
public:
    WsdlBuilder(const InvokableInterface& iface, const QStringList& only) : m_iface(iface) {
        // Operations keep the interface's order, not the order given in only; an empty only
        // selects every operation.
        for (const Operation& o : iface.operations)
            if (only.isEmpty() || only.contains(o.name)) m_ops << &o;
        // A requested name that the interface lacks throws before any type is collected.
        for (const QString& n : only)
            if (!iface.operation(n))
                throw Error(QStringLiteral("The interface %1 has no operation %2").arg(iface.name, n));
        m_rpc = iface.style == Style::Rpc;
        // Called before any type is collected, so the interface's own namespace always gets ns1.
        prefixOf(iface.nameSpace);
        for (const Operation* o : m_ops) {
            // Recursively gathers the registered types of parameters and results; an unregistered
            // name throws here.
            for (const Param& p : o->params) collect(p.type);
            collect(o->result);
        }
    }

    QString document(const QString& address) {
        // The declared encoding is copied from the interface, and wsdlDocument picks the byte
        // encoding from the same field so the two agree.
        QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n").arg(m_iface.encoding);
        x += QStringLiteral(
                 "<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" "
                 "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" "
                 "xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\" "
                 "xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                 "name=\"%1service\" targetNamespace=\"%2\"")
                 .arg(m_iface.name, esc(m_iface.nameSpace));
        // Every collected namespace gets its prefix declared on the root element.
        for (auto it = m_prefixes.cbegin(); it != m_prefixes.cend(); ++it)
            x += QStringLiteral(" xmlns:%1=\"%2\"").arg(it.value(), esc(it.key()));
        x += QStringLiteral(">\n<types>\n");
        // One schema per namespace, including the interface's own even when no type lives there.
        for (auto it = m_prefixes.cbegin(); it != m_prefixes.cend(); ++it) x += schema(it.key());
        x += QStringLiteral("</types>\n");
        x += messages();
        x += portType();
        x += binding();
        x += QStringLiteral(
                 "<service name=\"%1service\"><port name=\"%1Port\" binding=\"%2:%1binding\">"
                 "<soap:address location=\"%3\"/></port></service>\n</definitions>\n")
                 .arg(m_iface.name, tns(), esc(address));
        return x;
    }

private:
    QString tns() { return prefixOf(m_iface.nameSpace); }

    QString prefixOf(const QString& ns) {
        // Numbers from the current count, so the n-th new namespace gets nsN; e.g. the interface
        // namespace is ns1 and the first other type namespace is ns2.
        if (!m_prefixes.contains(ns)) m_prefixes.insert(ns, QStringLiteral("ns%1").arg(m_prefixes.size() + 1));
        return m_prefixes.value(ns);
    }

    const RemotableType* typeOf(const QString& name) const {
        // The interface's module is preferred, so a same-named type from another module is only a
        // fallback.
        const RemotableType* t = Registry::instance().type(name, m_iface.module);
        if (!t) throw Error(QStringLiteral("The type %1 is not registered").arg(name));
        return t;
    }

    void collect(const QString& type) {
        if (type.isEmpty() || isBuiltinType(type) || m_seen.contains(type)) return;
        // Marked as seen before recursing, so a record that contains itself, or a list of itself,
        // is collected once and the recursion ends.
        m_seen.insert(type);
        const RemotableType* t = typeOf(type);
        prefixOf(t->nameSpace);
        // m_types is in depth-first discovery order, which is the order the definitions appear in
        // each schema.
        m_types << t;
        for (const FieldDecl& f : t->fields) collect(f.type);
        collect(t->itemType);
    }

    QString qname(const QString& type) {
        // Neither has a schema type of its own, so both map to xs:anyType.
        if (type == QLatin1String("variant") || type == QLatin1String("xml")) return QStringLiteral("xs:anyType");
        if (isBuiltinType(type)) return QStringLiteral("xs:") + type;
        const RemotableType* t = typeOf(type);
        // E.g. a type whose namespace has prefix ns2 and whose XML name is Item gives ns2:Item.
        return prefixOf(t->nameSpace) + u':' + t->xmlName;
    }

    // Strings and registered types may be absent from a wrapper, so they get minOccurs 0; numbers,
    // booleans, dates, variant and xml are required.
    static bool mayBeLeftOut(const QString& type) { return type == QLatin1String("string") || !isBuiltinType(type); }

    QString element(const QString& name, const QString& type, bool optional) {
        // In document style, an xml value becomes an open sequence of lax any-elements that can
        // hold arbitrary XML. In rpc style it falls through to xs:anyType.
        if (type == QLatin1String("xml") && !m_rpc)
            return QStringLiteral(
                       "<xs:element name=\"%1\" minOccurs=\"%2\"><xs:complexType><xs:sequence>"
                       "<xs:any processContents=\"lax\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
                       "</xs:sequence></xs:complexType></xs:element>")
                .arg(name, optional ? "0" : "1");
        return QStringLiteral("<xs:element name=\"%1\" type=\"%2\" minOccurs=\"%3\"/>")
            .arg(name, qname(type), optional ? "0" : "1");
    }

    QString schema(const QString& ns) {
        // Document style qualifies local elements with the target namespace.
        QString x = QStringLiteral("<xs:schema targetNamespace=\"%1\"%2>\n")
                        .arg(esc(ns), m_rpc ? QString() : QStringLiteral(" elementFormDefault=\"qualified\""));
        // Rpc schemas reference soapenc:Array and soapenc:arrayType, so they import the encoding
        // namespace.
        if (m_rpc) x += QStringLiteral("<xs:import namespace=\"http://schemas.xmlsoap.org/soap/encoding/\"/>\n");
        // Imports only the other namespaces that this schema's types, or its wrapper elements,
        // refer to.
        for (auto it = m_prefixes.cbegin(); it != m_prefixes.cend(); ++it)
            if (it.key() != ns && usesNamespace(ns, it.key()))
                x += QStringLiteral("<xs:import namespace=\"%1\"/>\n").arg(esc(it.key()));
        QSet<QString> written;  // a type and its twin suffixed 2 share one XML name
        for (const RemotableType* t : m_types) {
            // Of twins that share an XML name in one namespace, only the first collected writes
            // the definition.
            if (t->nameSpace != ns || written.contains(t->xmlName)) continue;
            written.insert(t->xmlName);
            x += typeDefinition(*t);
        }
        // Wrapper elements are written only in document style, and only into the interface's own
        // namespace.
        if (!m_rpc && ns == m_iface.nameSpace) x += wrapperElements();
        x += QStringLiteral("</xs:schema>\n");
        return x;
    }

    bool usesNamespace(const QString& from, const QString& to) {
        for (const RemotableType* t : m_types) {
            if (t->nameSpace != from) continue;
            for (const FieldDecl& f : t->fields)
                if (!isBuiltinType(f.type) && typeOf(f.type)->nameSpace == to) return true;
            if (!t->itemType.isEmpty() && !isBuiltinType(t->itemType) && typeOf(t->itemType)->nameSpace == to)
                return true;
        }
        if (!m_rpc && from == m_iface.nameSpace) return true;  // the wrapper elements may use any of them
        return false;
    }

    QString typeDefinition(const RemotableType& t) {
        // A text type is a plain restriction of xs:string.
        if (t.kind == TypeKind::Text)
            return QStringLiteral("<xs:simpleType name=\"%1\"><xs:restriction base=\"xs:string\"/></xs:simpleType>\n")
                .arg(t.xmlName);
        if (t.kind == TypeKind::List) {
            // An rpc list is a SOAP-encoded array whose item type is carried by wsdl:arrayType,
            // e.g. ns2:Item[].
            if (m_rpc)
                return QStringLiteral(
                           "<xs:complexType name=\"%1\"><xs:complexContent><xs:restriction base=\"soapenc:Array\">"
                           "<xs:sequence/><xs:attribute ref=\"soapenc:arrayType\" wsdl:arrayType=\"%2[]\"/>"
                           "</xs:restriction></xs:complexContent></xs:complexType>\n")
                    .arg(t.xmlName, qname(t.itemType));
            // The item element takes the item type's name: the built-in name itself (e.g. string)
            // or the registered XML name.
            const QString item = isBuiltinType(t.itemType) ? t.itemType : typeOf(t.itemType)->xmlName;
            return QStringLiteral(
                       "<xs:complexType name=\"%1\"><xs:sequence><xs:element name=\"%2\" type=\"%3\" "
                       "minOccurs=\"0\" maxOccurs=\"unbounded\"/></xs:sequence></xs:complexType>\n")
                .arg(t.xmlName, item, qname(t.itemType));
        }
        QString x = QStringLiteral("<xs:complexType name=\"%1\"><xs:sequence>").arg(t.xmlName);
        // Fields keep their declared order; optional ones get minOccurs 0.
        for (const FieldDecl& f : t.fields) x += element(f.name, f.type, f.optional);
        return x + QStringLiteral("</xs:sequence></xs:complexType>\n");
    }

    QString wrapperElements() {
        QString x;
        for (const Operation* o : m_ops) {
            x += QStringLiteral("<xs:element name=\"%1\"><xs:complexType><xs:sequence>").arg(o->name);
            for (const Param& p : o->params)
                if (p.direction != Direction::Out) x += element(p.name, p.type, mayBeLeftOut(p.type));
            x += QStringLiteral("</xs:sequence></xs:complexType></xs:element>\n");
            x += QStringLiteral("<xs:element name=\"%1Response\"><xs:complexType><xs:sequence>").arg(o->name);
            // The result element is named after the operation plus Result and is always optional;
            // it comes before the out parameters.
            if (!o->result.isEmpty()) x += element(o->name + QStringLiteral("Result"), o->result, true);
            for (const Param& p : o->params)
                if (p.direction != Direction::In) x += element(p.name, p.type, mayBeLeftOut(p.type));
            x += QStringLiteral("</xs:sequence></xs:complexType></xs:element>\n");
        }
        return x;
    }

    QString messages() {
        QString x;
        for (const Operation* o : m_ops) {
            if (m_rpc) {
                // The rpc request has one typed part for each in and in-out parameter; the
                // response has a part named return for the result, then the out and in-out
                // parameters.
                x += QStringLiteral("<message name=\"%1Request\">").arg(o->name);
                for (const Param& p : o->params)
                    if (p.direction != Direction::Out)
                        x += QStringLiteral("<part name=\"%1\" type=\"%2\"/>").arg(p.name, qname(p.type));
                x += QStringLiteral("</message>\n<message name=\"%1Response\">").arg(o->name);
                if (!o->result.isEmpty())
                    x += QStringLiteral("<part name=\"return\" type=\"%1\"/>").arg(qname(o->result));
                for (const Param& p : o->params)
                    if (p.direction != Direction::In)
                        x += QStringLiteral("<part name=\"%1\" type=\"%2\"/>").arg(p.name, qname(p.type));
                x += QStringLiteral("</message>\n");
            } else {
                // In document style, each message has a single parameters part that points at the
                // wrapper element, e.g. ns1:Ping and ns1:PingResponse.
                x += QStringLiteral(
                         "<message name=\"%1SoapIn\"><part name=\"parameters\" element=\"%2:%1\"/></message>\n"
                         "<message name=\"%1SoapOut\"><part name=\"parameters\" element=\"%2:%1Response\"/>"
                         "</message>\n")
                         .arg(o->name, tns());
            }
        }
        return x;
    }

    QString portType() {
        QString x = QStringLiteral("<portType name=\"%1\">\n").arg(m_iface.name);
        // These suffixes must match the message names written by messages().
        const QString in = m_rpc ? QStringLiteral("Request") : QStringLiteral("SoapIn");
        const QString out = m_rpc ? QStringLiteral("Response") : QStringLiteral("SoapOut");
        for (const Operation* o : m_ops)
            x += QStringLiteral(
                     "<operation name=\"%1\"><input message=\"%2:%1%3\"/><output message=\"%2:%1%4\"/></operation>\n")
                     .arg(o->name, tns(), in, out);
        return x + QStringLiteral("</portType>\n");
    }

    QString binding() {
        const QString style = m_rpc ? QStringLiteral("rpc") : QStringLiteral("document");
        // One body description serves both input and output; in rpc style it carries the encoding
        // style and the interface namespace.
        QString body = m_rpc ? QStringLiteral(
                                   "<soap:body use=\"encoded\" "
                                   "encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" namespace=\"%1\"/>")
                                   .arg(esc(m_iface.nameSpace))
                             : QStringLiteral("<soap:body use=\"literal\"/>");
        QString x = QStringLiteral(
                        "<binding name=\"%1binding\" type=\"%2:%1\"><soap:binding style=\"%3\" "
                        "transport=\"http://schemas.xmlsoap.org/soap/http\"/>\n")
                        .arg(m_iface.name, tns(), style);
        for (const Operation* o : m_ops)
            x += QStringLiteral(
                     "<operation name=\"%1\"><soap:operation soapAction=\"%2\" style=\"%3\"/>"
                     "<input>%4</input><output>%4</output></operation>\n")
                     .arg(o->name, esc(m_iface.actionFor(o->name)), style, body);
        return x + QStringLiteral("</binding>\n");
    }

    const InvokableInterface& m_iface;
    QList<const Operation*> m_ops;
    bool m_rpc = true;
    QMap<QString, QString> m_prefixes;  // namespace -> prefix
    QSet<QString> m_seen;
    QList<const RemotableType*> m_types;
};

}  // namespace

QByteArray wsdlDocument(const InvokableInterface& iface, const QString& address, const QStringList& operations) {
    // Unknown operations and unregistered types throw inside the temporary builder, before any
    // text is returned.
    const QString x = WsdlBuilder(iface, operations).document(address);
    // Only "utf-8", in any case, gives UTF-8 bytes; any other encoding name, such as ISO-8859-1,
    // gives Latin-1 bytes.
    return iface.encoding.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0 ? x.toUtf8() : x.toLatin1();
}

}  // namespace orvex::soap
