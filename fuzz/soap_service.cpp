// Fuzz target: the SOAP messages of the registered services. The first byte picks the direction
// (even: a request built from values drawn from the input; odd: the rest of the input read as the
// answer), the next two the operation among those of every registered interface (or a first line
// "#INTERFACE/OPERATION" names it).
// A request that is built is well-formed XML in its declared encoding, or it is refused with an
// error; an answer is read, refused as unreadable, or a fault, and always within the answer
// reader's work budget.
#include <QDateTime>
#include <QElapsedTimer>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "integration/RegistroServicos.h"
#include "platform/core/Exceptions.h"
#include "platform/soap/SoapEnvelope.h"

using namespace orvex::soap;

namespace {

// The input as a stream of small values; past its end everything is zero or empty.
class Fonte {
public:
    Fonte(const uint8_t* d, size_t n) : m_d(d), m_n(n) {}
    uint8_t byte() { return m_i < m_n ? m_d[m_i++] : 0; }
    QByteArray bytes(size_t n) {
        n = std::min(n, m_n - m_i);
        QByteArray b(reinterpret_cast<const char*>(m_d + m_i), qsizetype(n));
        m_i += n;
        return b;
    }
    QByteArray rest() { return bytes(m_n - m_i); }
    // A text: a length, then UTF-8 or raw UTF-16 (which reaches lone surrogates and U+FFFE/U+FFFF).
    QString text() {
        const uint8_t how = byte();
        const QByteArray b = bytes(byte());
        if (how & 1) return QString::fromUtf8(b);
        return QString(reinterpret_cast<const QChar*>(b.constData()), b.size() / 2);
    }
    double real() {
        double d = 0;
        const QByteArray b = bytes(8);
        std::memcpy(&d, b.constData(), size_t(b.size()));
        return d;
    }
    qint64 integer() {
        qint64 v = 0;
        const QByteArray b = bytes(8);
        std::memcpy(&v, b.constData(), size_t(b.size()));
        return v;
    }

private:
    const uint8_t* m_d;
    size_t m_n, m_i = 0;
};

QVariant valor(Fonte& f, const QString& type, const QString& module, int depth) {
    const RemotableType* t = isBuiltinType(type) ? nullptr : Registry::instance().type(type, module);
    const uint8_t sel = f.byte();
    if (t && depth < 4 && (sel & 7) != 0) {
        if (t->kind == TypeKind::Record) {
            Record r(t->name);
            for (const FieldDecl& fd : t->fields)
                if (f.byte() & 1) r.set(fd.name, valor(f, fd.type, module, depth + 1));
            return QVariant::fromValue(r);
        }
        if (t->kind == TypeKind::List) {
            QVariantList items;
            for (int n = f.byte() % 4; n > 0; --n) items << valor(f, t->itemType, module, depth + 1);
            return items;
        }
    }
    switch (sel % 6) {
        case 0:
            return {};
        case 1:
            return f.text();
        case 2:
            return f.real();
        case 3:
            return f.integer();
        case 4:
            return bool(f.byte() & 1);
        default:
            return QDateTime::fromMSecsSinceEpoch(f.integer() % 253402300799000LL, QTimeZone::utc());
    }
}

void wellFormed(const QByteArray& xml) {
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        FUZZ_CHECK(r.tokenType() != QXmlStreamReader::DTD, "a request with a DTD");
    }
    FUZZ_CHECK(!r.hasError(),
               "a request that is not well-formed XML (" + r.errorString() + "): " + QString::fromUtf8(xml.left(2000)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    static const bool registered = [] {
        RegistraServicosWeb();
        return true;
    }();
    Q_UNUSED(registered);
    QList<std::pair<const InvokableInterface*, const Operation*>> ops;
    for (const InvokableInterface& i : Registry::instance().interfaces())
        for (const Operation& o : i.operations) ops.append({&i, &o});
    if (ops.isEmpty()) finding("no registered operation");

    // A first line "#INTERFACE/OPERATION" names the operation (readable seeds); otherwise two bytes pick it.
    int k = -1;
    if (size > 0 && data[0] == '#') {
        const QByteArray head(reinterpret_cast<const char*>(data), qsizetype(size));
        const qsizetype nl = head.indexOf('\n');
        const QString nome = QString::fromUtf8(head.mid(1, nl < 0 ? -1 : nl - 1));
        for (int j = 0; j < ops.size() && k < 0; ++j)
            if (ops[j].first->name + u'/' + ops[j].second->name == nome) k = j;
        const size_t skip = nl < 0 ? size : size_t(nl) + 1;
        data += skip;
        size -= skip;
    }
    Fonte f(data, size);
    const uint8_t modo = f.byte();
    if (k < 0) {
        const int alto = f.byte();
        k = (alto << 8 | f.byte()) % int(ops.size());
    }
    const auto [iface, op] = ops[k];
    if (modo % 2 == 0) {
        QVariantList args;
        for (const Param& p : op->params)
            if (p.direction != Direction::Out) args << valor(f, p.type, iface->module, 0);
        QByteArray req;
        try {
            req = buildRequest(*iface, *op, args);
        } catch (const orvex::Error& e) {
            FUZZ_CHECK(!e.message().isEmpty(), "a refusal without a message");
            return 0;
        }
        wellFormed(req);
        return 0;
    }
    const QByteArray answer = f.rest();
    QElapsedTimer t;
    t.start();
    try {
        readResponse(*iface, *op, answer);
    } catch (const orvex::Error&) {
        // unreadable or a fault: the failure the caller handles
    }
    FUZZ_CHECK(t.elapsed() < 5000,
               QStringLiteral("reading an answer of %1 bytes took %2 ms").arg(answer.size()).arg(t.elapsed()));
    return 0;
}
