// Fuzz target: the WSDL reader. Any document either fails with the module's error or gives an
// endpoint; a DTD is never accepted (no entity of any kind is expanded).
#include <QXmlStreamReader>
#include <exception>

#include "fuzz/FuzzSupport.h"
#include "platform/core/Exceptions.h"
#include "platform/soap/SoapClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;  // the transport refuses larger documents
    const QByteArray doc(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const auto& [service, port] : {std::pair{"IsDMservice", "IsDMPort"}, {"S", "P"}}) {
        try {
            const orvex::soap::Endpoint e = orvex::soap::readWsdl(doc, service, port, "statusWS");
            FUZZ_CHECK(!e.address.isEmpty(), "an endpoint without an address");
            QXmlStreamReader xml(doc);
            while (!xml.atEnd()) {
                xml.readNext();
                FUZZ_CHECK(xml.tokenType() != QXmlStreamReader::DTD, "a document with a DTD was read");
            }
            FUZZ_CHECK(
                !e.operationFound || e.soapAction == orvex::soap::readWsdl(doc, service, port, "statusWS").soapAction,
                "the same document read twice gave two actions");
        } catch (const orvex::Error&) {
        } catch (const std::exception& e) {
            finding(QStringLiteral("%1 escaped the WSDL reader").arg(QString::fromUtf8(e.what())));
        }
    }
    return 0;
}
