// Fuzz target: the reader of a SOAP answer (statusWS's boolean). Any envelope gives true, false or
// "not understood"; a fault (a Fault element right inside the Body) or a DTD is never an answer.
#include <QStringList>
#include <QXmlStreamReader>

#include "fuzz/FuzzSupport.h"
#include "platform/soap/SoapClient.h"

namespace {

// Read on its own: whether the document has a DTD, or a Fault as a child of its first Body.
bool faultOrDtd(const QByteArray& envelope) {
    QXmlStreamReader xml(envelope);
    QStringList path;
    int bodyDepth = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.tokenType() == QXmlStreamReader::DTD) return true;
        if (xml.isStartElement()) {
            path << xml.name().toString();
            if (bodyDepth < 0 && path.last() == QLatin1String("Body")) bodyDepth = int(path.size());
            if (bodyDepth > 0 && int(path.size()) == bodyDepth + 1 && path.last() == QLatin1String("Fault"))
                return true;
        } else if (xml.isEndElement() && !path.isEmpty()) {
            path.removeLast();
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    const QByteArray envelope(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<bool> answer = orvex::soap::parseBooleanAnswer(envelope);
    if (answer) {
        FUZZ_CHECK(!faultOrDtd(envelope), "a fault or a DTD read as an answer");
        FUZZ_CHECK(orvex::soap::parseBooleanAnswer(envelope) == answer, "the same answer read twice differs");
    }
    return 0;
}
