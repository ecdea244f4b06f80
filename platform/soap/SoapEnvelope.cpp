/*
 * Builds SOAP 1.1 request envelopes from registered interface and type declarations and reads
 * answers back into QVariants. buildRequest() checks the argument count and lets a Writer render
 * each input parameter, in rpc style with xsi:type and SOAP-ENC arrays or in document style with
 * namespace-qualified elements. It then wraps that in the envelope and encodes it as UTF-8 or
 * Latin-1. readResponse() parses the answer into a Node tree and turns a Fault into a SoapFault;
 * otherwise a Reader decodes the out parameters and the result, following href references under a
 * work budget. lexicalForm() is the scalar-to-text conversion the Writer uses.
 */
#include "platform/soap/SoapEnvelope.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <cmath>
#include <memory>
#include <vector>

namespace orvex::soap {

namespace {

// kEnvNs and kXsiNs are compared against parsed namespace URIs; buildRequest spells the same URIs
// out in its envelope text.
const char* const kEnvNs = "http://schemas.xmlsoap.org/soap/envelope/";
const char* const kEncNs = "http://schemas.xmlsoap.org/soap/encoding/";
const char* const kXsiNs = "http://www.w3.org/2001/XMLSchema-instance";

// Only these three spellings, compared case-insensitively, select the Latin-1 path of encoded();
// any other name gives UTF-8.
bool isLatin1(const QString& encoding) {
    const QString e = encoding.toLower();
    return e == QLatin1String("iso-8859-1") || e == QLatin1String("latin1") || e == QLatin1String("latin-1");
}

// Throws when the text holds a character XML 1.0 cannot carry: a control character, U+FFFE,
// U+FFFF or half of a surrogate pair (a pair, a character beyond U+FFFF, is fine).
void checkXmlChars(const QString& s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        // Works on UTF-16 units: tab, line feed and carriage return are the only characters below
        // 0x20 that pass.
        const char16_t u = s[i].unicode();
        if (u < 0x20 && u != 0x9 && u != 0xA && u != 0xD)
            throw Error(QStringLiteral("Text with a control character (code %1) cannot be sent in XML").arg(int(u)));
        if (u == 0xFFFE || u == 0xFFFF)
            throw Error(QStringLiteral("Text with the non-character U+%1 cannot be sent in XML")
                            .arg(QString::number(int(u), 16).toUpper()));
        // A high surrogate followed by a low one is a valid pair and both units are skipped, so
        // any surrogate reaching the next check is unpaired.
        if (QChar::isHighSurrogate(u) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(u))
            throw Error(QStringLiteral("Text with an unpaired surrogate (U+%1) cannot be sent in XML")
                            .arg(QString::number(int(u), 16).toUpper()));
    }
}

// Text and attribute values; characters XML 1.0 cannot carry are refused.
QString escaped(const QString& s) {
    checkXmlChars(s);
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        switch (u) {
            case '&':
                out += QLatin1String("&amp;");
                break;
            case '<':
                out += QLatin1String("&lt;");
                break;
            case '>':
                out += QLatin1String("&gt;");
                break;
            case '"':
                out += QLatin1String("&quot;");
                break;
            // A carriage return goes as a reference because an XML parser would otherwise
            // normalise it to a line feed.
            case '\r':
                out += QLatin1String("&#13;");
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The message in its encoding: what Latin-1 cannot hold goes as character references.
QByteArray encoded(const QString& xml, const QString& encoding) {
    if (!isLatin1(encoding)) return xml.toUtf8();
    QByteArray out;
    out.reserve(xml.size());
    // Works per code point, so a surrogate pair becomes one reference: U+20AC is written as
    // "&#8364;".
    for (const char32_t cp : xml.toUcs4()) {
        if (cp <= 0xFF)
            out += char(cp);
        else
            out += "&#" + QByteArray::number(uint(cp)) + ';';
    }
    return out;
}

Error notFitting(const QString& type, const QVariant& v) {
    return Error(QStringLiteral("The value \"%1\" is not a valid %2").arg(v.toString(), type));
}

qint64 integerOf(const QString& type, const QVariant& v, qint64 lo, qint64 hi) {
    bool ok = false;
    qint64 n = 0;
    // Doubles must be whole numbers. Strings are trimmed before parsing, so " 42 " is accepted.
    // Other types go through QVariant's own conversion.
    if (v.typeId() == QMetaType::Double) {
        // The range is checked on the double: casting one beyond 64 bits is undefined.
        const double d = v.toDouble();
        // double(INT64_MAX) rounds up to 2^63, about 9.22e18, so d <= double(hi) alone would let
        // 2^63 through for long; the 9.2e18 bound keeps the cast in range.
        ok = std::isfinite(d) && d == std::trunc(d) && d >= double(lo) && d <= double(hi) && std::fabs(d) < 9.2e18;
        if (ok) n = qint64(d);
    } else if (v.typeId() == QMetaType::QString) {
        n = v.toString().trimmed().toLongLong(&ok);
    } else {
        n = v.toLongLong(&ok);
    }
    if (!ok || n < lo || n > hi) throw notFitting(type, v);
    return n;
}

const QRegularExpression& decimalPattern() {
    // Accepts "12", "12.", ".5" and "+1.50"; rejects "", ".", exponents such as "1e3" and grouping
    // characters.
    static const QRegularExpression re(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    return re;
}

QString dateTimeForm(const QDateTime& dt) {
    const QDateTime utc = dt.toUTC();
    QString s = utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // Milliseconds are written only when non-zero and padded to three digits, so 45 ms gives
    // ".045". The value is always converted to UTC and marked Z.
    if (utc.time().msec()) s += QStringLiteral(".%1").arg(utc.time().msec(), 3, 10, QLatin1Char('0'));
    return s + u'Z';
}

// A default for a field that is always written but was never assigned.
QString defaultForm(const QString& type) {
    // Used when a scalar's QVariant is invalid in document style, since rpc writes xsi:nil
    // instead; every numeric type gets "0".
    if (type == QLatin1String("boolean")) return QStringLiteral("false");
    if (type == QLatin1String("dateTime")) return QStringLiteral("0001-01-01T00:00:00");
    if (type == QLatin1String("string") || type == QLatin1String("xml")) return {};
    return QStringLiteral("0");
}

// Picks the xsi:type of a variant parameter from the QVariant's runtime type. UInt maps to long
// because it may exceed int's range. Anything unlisted is sent in its string form.
QString variantXsdType(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Bool:
            return QStringLiteral("boolean");
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::UChar:
        case QMetaType::SChar:
            return QStringLiteral("int");
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return QStringLiteral("long");
        case QMetaType::Double:
        case QMetaType::Float:
            return QStringLiteral("double");
        case QMetaType::QDateTime:
            return QStringLiteral("dateTime");
        default:
            return QStringLiteral("string");
    }
}

// Builds the body of a request. Its work budget: values nested at most kMaxDepth deep (a record
// type that contains itself would otherwise be written without end).
class Writer {
public:
    static constexpr int kMaxDepth = 64;

    // m_rpc is fixed per interface and decides throughout between xsi:type annotations and
    // namespace qualification.
    Writer(const InvokableInterface& iface) : m_iface(iface), m_rpc(iface.style == Style::Rpc) {}

    QString out;

    // In rpc style parameters are unqualified; in document style they are qualified in the
    // interface's namespace.
    void parameter(const Param& p, const QVariant& v) {
        if (m_rpc)
            value(p.name, p.type, v, {}, p.name);
        else
            value(p.name, p.type, v, m_iface.nameSpace, p.name);
    }

private:
    // Types are looked up within the interface's module; an unregistered name throws.
    const RemotableType* typeOf(const QString& name) const {
        const RemotableType* t = Registry::instance().type(name, m_iface.module);
        if (!t) throw Error(QStringLiteral("The type %1 is not registered").arg(name));
        return t;
    }

    QString prefixFor(const QString& ns, QString& declarations) {
        // The counter starts at 0, so the first prefix is NS2, because NS1 is taken by the
        // operation element that buildRequest wraps around the output. Each call declares a fresh
        // prefix on its own element, even for a namespace declared before.
        const QString p = QStringLiteral("NS%1").arg(++m_prefixes + 1);
        declarations += QStringLiteral(" xmlns:%1=\"%2\"").arg(p, escaped(ns));
        return p;
    }

    // One element. In document style, elementNs is the namespace the element is qualified in.
    void value(const QString& name, const QString& type, const QVariant& v, const QString& elementNs,
               const QString& path, const QString& itemName = {}) {
        // The depth check comes before any output, and the scope guard decrements the depth
        // however the element is left, including by an exception.
        if (m_depth >= kMaxDepth)
            throw Error(
                QStringLiteral("%1: values nested deeper than %2 levels cannot be sent").arg(path).arg(kMaxDepth));
        ++m_depth;
        const auto leave = qScopeGuard([this] { --m_depth; });
        QString open = name;
        // A default namespace is declared only where it changes. m_defaultNs is saved and
        // restored, so siblings compare against their parent's default rather than a previous
        // sibling's.
        if (!m_rpc && elementNs != m_defaultNs) open += QStringLiteral(" xmlns=\"%1\"").arg(escaped(elementNs));
        const QString savedNs = m_defaultNs;
        m_defaultNs = m_rpc ? QString() : elementNs;
        // An invalid QVariant becomes nil only in rpc; document style falls through, so a scalar
        // gets defaultForm().
        if (!v.isValid() && m_rpc) {
            out += QStringLiteral("<%1 xsi:nil=\"true\"/>").arg(open);
        } else if (isBuiltinType(type)) {
            scalar(open, name, type, v, path);
        } else {
            const RemotableType* t = typeOf(type);
            if (t->kind == TypeKind::Text)
                scalar(open, name, QStringLiteral("string"), v, path);
            else if (t->kind == TypeKind::Record)
                record(open, name, *t, v, path);
            else
                list(open, name, *t, v, path, itemName);
        }
        m_defaultNs = savedNs;
    }

    // open is taken by value because attributes are appended to the start tag, while name alone
    // closes it.
    void scalar(QString open, const QString& name, const QString& type, const QVariant& v, const QString& path) {
        QString t = type;
        if (t == QLatin1String("variant")) t = variantXsdType(v);
        QString text;
        // xml values are inserted unescaped after a character and well-formedness check, so they
        // appear in the request as markup rather than text.
        if (t == QLatin1String("xml")) {
            try {
                if (v.isValid()) checkXmlChars(v.toString());
            } catch (const Error& e) {
                throw Error(QStringLiteral("%1: %2").arg(path, e.message()));
            }
            text = v.isValid() ? wellFormed(v.toString(), path) : QString();
            out += QStringLiteral("<%1>%2</%3>").arg(open, text, name);
            return;
        }
        try {
            text = v.isValid() ? escaped(lexicalForm(t, v)) : defaultForm(t);
        } catch (const Error& e) {
            throw Error(QStringLiteral("%1: %2").arg(path, e.message()));
        }
        // Only rpc style marks scalars with xsi:type. A variant is marked with the type derived
        // from its value, so a QDateTime is marked xsd:dateTime.
        if (m_rpc) open += QStringLiteral(" xsi:type=\"xsd:%1\"").arg(t);
        out += QStringLiteral("<%1>%2</%3>").arg(open, text, name);
    }

    void record(QString open, const QString& name, const RemotableType& t, const QVariant& v, const QString& path) {
        if (v.isValid() && !v.canConvert<Record>())
            throw Error(QStringLiteral("%1: a record %2 was expected").arg(path, t.name));
        const Record r = v.value<Record>();
        // An untyped record is accepted. A record of another registered type passes only if it has
        // the same XML name and namespace.
        if (!r.type().isEmpty() && r.type() != t.name) {
            const RemotableType* given = Registry::instance().type(r.type(), m_iface.module);
            if (!given || given->xmlName != t.xmlName || given->nameSpace != t.nameSpace)
                throw Error(
                    QStringLiteral("%1: a record %2 was given where %3 is expected").arg(path, r.type(), t.name));
        }
        // Every assigned field must be declared, so a misspelt field name throws instead of being
        // dropped.
        for (const QString& f : r.assignedFields()) {
            bool known = false;
            for (const FieldDecl& d : t.fields) known = known || d.name == f;
            if (!known) throw Error(QStringLiteral("%1: the record %2 has no field %3").arg(path, t.name, f));
        }
        if (m_rpc) {
            QString decl;
            const QString p = prefixFor(t.nameSpace, decl);
            open += QStringLiteral(" xsi:type=\"%1:%2\"%3").arg(p, t.xmlName, decl);
        }
        out += u'<' + open + u'>';
        // Fields are written in declaration order, whatever order they were assigned in.
        for (const FieldDecl& f : t.fields) {
            if (!r.isAssigned(f.name)) {
                if (f.optional) continue;  // unassigned optional fields are not written
                // An unassigned mandatory record or list field is still written: as nil in rpc,
                // and in document style from a Record of its type. Scalars and Text fields fall
                // through to the general write below.
                if (!isBuiltinType(f.type)) {
                    const RemotableType* ft = typeOf(f.type);
                    if (ft->kind != TypeKind::Text) {
                        value(f.name, f.type, m_rpc ? QVariant() : QVariant::fromValue(Record(f.type)), t.nameSpace,
                              path + u'.' + f.name, f.itemName);
                        continue;
                    }
                }
            }
            value(f.name, f.type, r.value(f.name), t.nameSpace, path + u'.' + f.name, f.itemName);
        }
        out += QStringLiteral("</%1>").arg(name);
    }

    void list(QString open, const QString& name, const RemotableType& t, const QVariant& v, const QString& path,
              const QString& itemName) {
        // An invalid QVariant is accepted and gives an empty list; a QStringList counts as a list.
        if (v.isValid() && v.typeId() != QMetaType::QVariantList && v.typeId() != QMetaType::QStringList)
            throw Error(QStringLiteral("%1: a list %2 was expected").arg(path, t.name));
        const QVariantList items = v.toList();
        QString itemNs = t.nameSpace, itemXml = t.itemType;
        if (!isBuiltinType(t.itemType)) {
            const RemotableType* it = typeOf(t.itemType);
            itemNs = it->nameSpace;
            itemXml = it->xmlName;
        }
        // Item elements take the field's itemName when it is set. Otherwise they are named "item"
        // in rpc and after the item type's XML name in document style.
        QString element = itemName.isEmpty() ? (m_rpc ? QStringLiteral("item") : itemXml) : itemName;
        if (m_rpc) {
            QString decl, arrayType;
            if (isBuiltinType(t.itemType))
                arrayType = QStringLiteral("xsd:%1").arg(t.itemType);
            else
                arrayType = prefixFor(itemNs, decl) + u':' + itemXml;
            // Three ints give SOAP-ENC:arrayType="xsd:int[3]"; a registered item type gets a
            // freshly declared prefix, as in NS2:xmlName[3].
            open += QStringLiteral(" xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"%1[%2]\"%3")
                        .arg(arrayType)
                        .arg(items.size())
                        .arg(decl);
        }
        out += u'<' + open + u'>';
        // Each item's path carries its index, so an error in the third item reports path[2].
        for (int i = 0; i < items.size(); ++i)
            value(element, t.itemType, items[i], t.nameSpace, QStringLiteral("%1[%2]").arg(path).arg(i));
        out += QStringLiteral("</%1>").arg(name);
    }

    static QString wellFormed(const QString& xml, const QString& path) {
        QXmlStreamReader r(xml);
        int depth = 0;
        while (!r.atEnd()) {
            r.readNext();
            // A declaration or DTD is refused because the fragment is embedded in an envelope that
            // already has its own declaration.
            if (r.tokenType() == QXmlStreamReader::DTD || r.tokenType() == QXmlStreamReader::StartDocument)
                throw Error(QStringLiteral("%1: an XML fragment without declaration or DTD is expected").arg(path));
            if (r.isStartElement()) ++depth;
        }
        // Text that is empty or only whitespace is accepted even when the reader reports an error
        // for it.
        if (r.hasError() && !xml.trimmed().isEmpty())
            throw Error(QStringLiteral("%1: not well-formed XML (%2)").arg(path, r.errorString()));
        return xml;
    }

    const InvokableInterface& m_iface;
    bool m_rpc;
    int m_prefixes = 0;
    int m_depth = 0;
    QString m_defaultNs;
};

// A small tree of the answer, so that rpc references (href="#id") can be followed.
struct Node {
    QString ns, name, text;
    QXmlStreamAttributes attrs;
    std::vector<std::unique_ptr<Node>> children;

    // attr matches the local name in any namespace, so href and id are found whether prefixed or
    // not; xsiAttr also requires the XML Schema instance namespace.
    QString attr(const char* local) const {
        for (const auto& a : attrs)
            if (a.name() == QLatin1String(local)) return a.value().toString();
        return {};
    }
    QString xsiAttr(const char* local) const {
        for (const auto& a : attrs)
            if (a.name() == QLatin1String(local) && a.namespaceUri() == QLatin1String(kXsiNs))
                return a.value().toString();
        return {};
    }
};

std::unique_ptr<Node> parse(const QByteArray& data) {
    QXmlStreamReader xml(data);
    std::unique_ptr<Node> root;
    std::vector<Node*> stack;
    while (!xml.atEnd()) {
        xml.readNext();
        // A DTD stops the parse at once, so no entity declared there is ever expanded.
        if (xml.tokenType() == QXmlStreamReader::DTD) throw Error(QStringLiteral("XML with a DTD is not accepted"));
        if (xml.isStartElement()) {
            // More than 200 open elements is refused, which keeps the recursive walks in index(),
            // decode() and innerXml() shallow.
            if (stack.size() > 200) throw Error(QStringLiteral("The answer is nested too deeply"));
            auto n = std::make_unique<Node>();
            n->ns = xml.namespaceUri().toString();
            n->name = xml.name().toString();
            n->attrs = xml.attributes();
            Node* raw = n.get();
            if (stack.empty()) {
                // A second top-level element is refused rather than silently replacing the first.
                if (root) throw Error(QStringLiteral("The answer has more than one root element"));
                root = std::move(n);
            } else {
                stack.back()->children.push_back(std::move(n));
            }
            stack.push_back(raw);
        } else if (xml.isEndElement()) {
            stack.pop_back();
        } else if (xml.isCharacters() && !stack.empty()) {
            // Text split around child elements (mixed content) is concatenated into the parent's
            // text.
            stack.back()->text += xml.text();
        }
    }
    // Errors are checked after the loop, so a truncated document ends with hasError set and is
    // refused.
    if (xml.hasError()) throw Error(QStringLiteral("The answer is not readable XML: %1").arg(xml.errorString()));
    if (!root) throw Error(QStringLiteral("The answer is empty"));
    return root;
}

// Decodes the body into the registered types. An element that references another (href="#id")
// is decoded once per type and shared, and the work of one answer is bounded: every value counted
// with what it holds, shared or not, at most kWorkPerNode per element of the answer. Beyond it the
// answer is refused as unreadable (an answer whose references nest repeats its elements K^depth
// times).
class Reader {
public:
    static constexpr qint64 kWorkPerNode = 16;
    static constexpr qint64 kWorkFloor = 4096;

    Reader(const InvokableInterface& iface, const Node& body) : m_iface(iface) {
        index(body);
        // A body of 100 elements allows 4096 + 16 × 100 = 5696 units of work; the floor gives
        // small answers room.
        m_budget = kWorkFloor + kWorkPerNode * m_nodes;
    }

    QVariant decode(const Node& raw, const QString& type) {
        qint64 size = 0;
        return decode(raw, type, size);
    }

private:
    // size counts the values inside as well, so a cached value replayed later is charged what
    // decoding it afresh would cost.
    struct Decoded {
        QVariant value;
        qint64 size = 1;  // values it stands for, itself included
    };

    void spend(qint64 n) {
        m_work += n;
        if (m_work > m_budget)
            throw Error(QStringLiteral("The answer is too costly to read: its references repeat its elements "
                                       "beyond %1 values (%2 per element)")
                            .arg(m_budget)
                            .arg(kWorkPerNode));
    }

    QVariant decode(const Node& raw, const QString& type, qint64& size) {
        const Node& n = follow(raw);
        // The key is the element reached after following references plus the type, so the same
        // element read as two types is decoded twice.
        const auto key = qMakePair(&n, type);
        if (const auto it = m_done.constFind(key); it != m_done.cend()) {
            // A cached value is charged its full size again: an element of size 10 referenced
            // three times costs 30, which is what bounds nested references.
            spend(it->size);
            size = it->size;
            return it->value;
        }
        // A new value costs 1 here; its contents are charged by the nested decode calls, and
        // together these add up to d.size.
        spend(1);
        Decoded d;
        d.value = decodeNew(n, type, d.size);
        m_done.insert(key, d);
        size = d.size;
        return d.value;
    }

    QVariant decodeNew(const Node& n, const QString& type, qint64& size) {
        // Nil, given as "true" or "1", decodes to an invalid QVariant before any type is looked
        // at.
        if (n.xsiAttr("nil") == QLatin1String("true") || n.xsiAttr("nil") == QLatin1String("1")) return {};
        if (type == QLatin1String("xml")) return innerXml(n);
        if (type == QLatin1String("variant")) return variant(n);
        // Builtin scalars are read from trimmed text, while a Text type keeps its text untrimmed.
        if (isBuiltinType(type)) return scalar(type, n.text.trimmed(), n.name);
        const RemotableType* t = Registry::instance().type(type, m_iface.module);
        if (!t) throw Error(QStringLiteral("The type %1 is not registered").arg(type));
        if (t->kind == TypeKind::Text) return n.text;
        qint64 part = 0;
        if (t->kind == TypeKind::List) {
            QVariantList items;
            for (const auto& c : n.children) {
                // Every child element is a list item, whatever its name.
                items << decode(*c, t->itemType, part);
                size += part;
            }
            return items;
        }
        Record r(t->name);
        // Children are matched to fields by local name; unknown children are ignored, and fields
        // with no child stay unassigned.
        for (const auto& c : n.children)
            for (const FieldDecl& f : t->fields)
                if (f.name == c->name) {
                    r.set(f.name, decode(*c, f.type, part));
                    size += part;
                    break;
                }
        return QVariant::fromValue(r);
    }

private:
    // Indexes every element of the body by id; QHash::insert replaces, so for a repeated id the
    // last element counts.
    void index(const Node& n) {
        ++m_nodes;
        const QString id = n.attr("id");
        if (!id.isEmpty()) m_ids.insert(id, &n);
        for (const auto& c : n.children) index(*c);
    }

    const Node& follow(const Node& n) const {
        const Node* cur = &n;
        // At most 16 hops; a chain needing more is reported as going round in circles.
        for (int hops = 0; hops < 16; ++hops) {
            const QString href = cur->attr("href");
            if (!href.startsWith(u'#')) return *cur;
            const Node* target = m_ids.value(href.mid(1));
            if (!target) throw Error(QStringLiteral("The answer refers to a missing element %1").arg(href));
            cur = target;
        }
        throw Error(QStringLiteral("The answer's references go round in circles"));
    }

    static QVariant scalar(const QString& type, const QString& t, const QString& element) {
        bool ok = true;
        QVariant v;
        if (type == QLatin1String("string")) {
            // A null text, from an empty element, becomes an empty non-null string.
            return t.isNull() ? QString(QLatin1String("")) : t;
        } else if (type == QLatin1String("int") || type == QLatin1String("short") ||
                   type == QLatin1String("unsignedByte")) {
            const qint64 n = t.toLongLong(&ok);
            // Bounds are -2^31..2^31-1 for int, -32768..32767 for short and 0..255 for
            // unsignedByte, so "300" as unsignedByte throws.
            const qint64 lo = type == QLatin1String("int") ? INT32_MIN : type == QLatin1String("short") ? -32768 : 0;
            const qint64 hi = type == QLatin1String("int") ? INT32_MAX : type == QLatin1String("short") ? 32767 : 255;
            ok = ok && n >= lo && n <= hi;
            v = int(n);
        } else if (type == QLatin1String("boolean")) {
            ok = t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("false") ||
                 t == QLatin1String("0");
            // Only the exact texts "true", "1", "false" and "0" are accepted, so "TRUE" throws.
            v = t == QLatin1String("true") || t == QLatin1String("1");
        } else if (type == QLatin1String("double")) {
            // XML Schema spells the special values INF, -INF and NaN.
            if (t == QLatin1String("INF"))
                v = std::numeric_limits<double>::infinity();
            else if (t == QLatin1String("-INF"))
                v = -std::numeric_limits<double>::infinity();
            else if (t == QLatin1String("NaN"))
                v = std::numeric_limits<double>::quiet_NaN();
            else
                v = t.toDouble(&ok);
        } else if (type == QLatin1String("decimal")) {
            // A decimal is kept as validated text, so none of its digits are lost.
            ok = decimalPattern().match(t).hasMatch();
            v = t;
        } else if (type == QLatin1String("dateTime")) {
            const QDateTime dt = parseDateTime(t);
            ok = dt.isValid();
            v = dt;
        }
        if (!ok) throw Error(QStringLiteral("The answer's %1 holds \"%2\", not a valid %3").arg(element, t, type));
        return v;
    }

    static QDateTime parseDateTime(QString t) {
        // Qt reads milliseconds: longer fractions are cut to three digits.
        static const QRegularExpression frac(QStringLiteral("\\.(\\d{3})\\d+"));
        // A fraction of ".1234567" becomes ".123".
        t.replace(frac, QStringLiteral(".\\1"));
        QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
        // A value with neither Z nor an offset is taken as UTC instead of local time; one with an
        // offset keeps it.
        if (dt.isValid() && dt.timeSpec() == Qt::LocalTime && !t.endsWith(u'Z'))
            dt = QDateTime(dt.date(), dt.time(), QTimeZone::utc());
        return dt;
    }

    static QVariant variant(const Node& n) {
        QString t = n.xsiAttr("type");
        // The prefix is dropped, so "xsd:int" gives "int". Without a colon, indexOf gives -1 and
        // the whole name is kept. An absent xsi:type matches nothing and returns the raw text.
        t = t.mid(t.indexOf(u':') + 1);
        const QString text = n.text.trimmed();
        // Integers come back as qlonglong and decimals as double; here a text that fails to
        // convert yields 0 instead of an error.
        if (t == QLatin1String("int") || t == QLatin1String("short") || t == QLatin1String("long") ||
            t == QLatin1String("byte") || t == QLatin1String("unsignedByte"))
            return text.toLongLong();
        if (t == QLatin1String("boolean")) return text == QLatin1String("true") || text == QLatin1String("1");
        if (t == QLatin1String("double") || t == QLatin1String("float") || t == QLatin1String("decimal"))
            return text.toDouble();
        if (t == QLatin1String("dateTime")) return parseDateTime(text);
        return n.text;
    }

    // Rebuilds only element names, namespaces and text, without attributes, placing each node's
    // text before its children's markup.
    static QString innerXml(const Node& n) {
        QString s;
        for (const auto& c : n.children) {
            s += u'<' + c->name;
            if (!c->ns.isEmpty()) s += QStringLiteral(" xmlns=\"%1\"").arg(escaped(c->ns));
            s += u'>' + escaped(c->text) + innerXml(*c) + QStringLiteral("</%1>").arg(c->name);
        }
        return s;
    }

    const InvokableInterface& m_iface;
    QHash<QString, const Node*> m_ids;
    QHash<QPair<const Node*, QString>, Decoded> m_done;
    qint64 m_nodes = 0, m_work = 0, m_budget = 0;
};

// Returns the first child with that local name, whatever its namespace, or null.
const Node* child(const Node& n, const char* name) {
    for (const auto& c : n.children)
        if (c->name == QLatin1String(name)) return c.get();
    return nullptr;
}

}  // namespace

QString lexicalForm(const QString& type, const QVariant& v) {
    if (type == QLatin1String("string")) return v.toString();
    // Each integer type is range-checked by integerOf: 3000000000 throws as int and is written as
    // long.
    if (type == QLatin1String("int")) return QString::number(integerOf(type, v, INT32_MIN, INT32_MAX));
    if (type == QLatin1String("long")) return QString::number(integerOf(type, v, INT64_MIN, INT64_MAX));
    if (type == QLatin1String("short")) return QString::number(integerOf(type, v, -32768, 32767));
    if (type == QLatin1String("unsignedByte")) return QString::number(integerOf(type, v, 0, 255));
    if (type == QLatin1String("boolean")) {
        if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        const QString t = v.toString().trimmed();
        if (t == QLatin1String("true") || t == QLatin1String("1")) return QStringLiteral("true");
        if (t == QLatin1String("false") || t == QLatin1String("0")) return QStringLiteral("false");
        throw notFitting(type, v);
    }
    if (type == QLatin1String("double")) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok) throw notFitting(type, v);
        if (std::isnan(d)) return QStringLiteral("NaN");
        if (std::isinf(d)) return d > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
        // Shortest round-tripping form, upper-cased so that an exponent reads "1E+20".
        return QString::number(d, 'g', QLocale::FloatingPointShortest).toUpper();
    }
    if (type == QLatin1String("decimal")) {
        // A string decimal is passed on unchanged once validated, keeping its exact digits; a
        // number is written in fixed notation.
        if (v.typeId() == QMetaType::QString) {
            const QString t = v.toString().trimmed();
            if (!decimalPattern().match(t).hasMatch()) throw notFitting(type, v);
            return t;
        }
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok || !std::isfinite(d)) throw notFitting(type, v);
        return QString::number(d, 'f', QLocale::FloatingPointShortest);
    }
    if (type == QLatin1String("dateTime")) {
        const QDateTime dt = v.toDateTime();
        // Only a real QDateTime is accepted; a string that Qt could convert is refused.
        if (v.typeId() != QMetaType::QDateTime || !dt.isValid()) throw notFitting(type, v);
        return dateTimeForm(dt);
    }
    // Only scalar types are handled; the Writer resolves variant to a concrete type and handles
    // xml itself before calling this.
    throw Error(QStringLiteral("Unknown XML Schema type %1").arg(type));
}

QByteArray buildRequest(const InvokableInterface& iface, const Operation& op, const QVariantList& args) {
    QList<const Param*> inputs;
    // Out parameters take no argument, so args match the In and InOut parameters in declaration
    // order.
    for (const Param& p : op.params)
        if (p.direction != Direction::Out) inputs << &p;
    if (inputs.size() != args.size())
        throw Error(
            QStringLiteral("%1 takes %2 input parameters, %3 given").arg(op.name).arg(inputs.size()).arg(args.size()));
    Writer w(iface);
    for (int i = 0; i < inputs.size(); ++i) w.parameter(*inputs[i], args[i]);
    const bool rpc = iface.style == Style::Rpc;
    // The prolog names iface.encoding, the same name encoded() chooses by, so the declaration
    // matches the bytes.
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(iface.encoding);
    xml += QStringLiteral(
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">");
    // rpc puts the operation under prefix NS1 and declares SOAP encoding; document style makes the
    // interface namespace the default.
    if (rpc) {
        xml += QStringLiteral(
                   "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
                   "<NS1:%1 xmlns:NS1=\"%2\">%3</NS1:%1>")
                   .arg(op.name, escaped(iface.nameSpace), w.out);
    } else {
        xml += QStringLiteral("<SOAP-ENV:Body><%1 xmlns=\"%2\">%3</%1>").arg(op.name, escaped(iface.nameSpace), w.out);
    }
    xml += QStringLiteral("</SOAP-ENV:Body></SOAP-ENV:Envelope>");
    return encoded(xml, iface.encoding);
}

CallResult readResponse(const InvokableInterface& iface, const Operation& op, const QByteArray& envelope) {
    // parse() checks only the XML; the name and namespace test then demands a SOAP 1.1 envelope.
    const auto root = parse(envelope);
    if (root->name != QLatin1String("Envelope") || root->ns != QLatin1String(kEnvNs))
        throw Error(QStringLiteral("The answer is not a SOAP envelope"));
    const Node* body = child(*root, "Body");
    // Only the first body child is read as the response; other children remain reachable as href
    // targets because the Reader indexes the whole body.
    if (!body || body->children.empty()) throw Error(QStringLiteral("The answer has no body"));
    const Node& first = *body->children.front();
    if (first.name == QLatin1String("Fault") && first.ns == QLatin1String(kEnvNs)) {
        const Node* code = child(first, "faultcode");
        const Node* text = child(first, "faultstring");
        const Node* detail = child(first, "detail");
        QString d;
        // The detail is its own text followed by each direct child's text, all trimmed.
        if (detail) {
            d = detail->text.trimmed();
            for (const auto& c : detail->children) d += c->text.trimmed();
        }
        throw SoapFault(code ? code->text.trimmed() : QString(), text ? text->text.trimmed() : QString(), d);
    }
    Reader reader(iface, *body);
    CallResult result;
    // An operation without a result starts as already having one, so no child is taken as its
    // result.
    bool haveResult = op.result.isEmpty();
    const QString resultName = op.name + QStringLiteral("Result");
    for (const auto& c : first.children) {
        const Param* out = nullptr;
        // Out and InOut parameters are matched by element name; if several declarations match, the
        // last wins.
        for (const Param& p : op.params)
            if (p.direction != Direction::In && p.name == c->name) out = &p;
        if (out) {
            result.out.insert(out->name, reader.decode(*c, out->type));
        } else if (!haveResult && (iface.style == Style::Rpc || c->name == resultName)) {
            result.result = reader.decode(*c, op.result);
            haveResult = true;
        }
    }
    // A document answer leaves out a null result; an rpc answer always carries it.
    if (!haveResult && iface.style == Style::Rpc)
        throw Error(QStringLiteral("The answer to %1 carries no result").arg(op.name));
    return result;
}

}  // namespace orvex::soap
