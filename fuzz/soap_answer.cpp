// Fuzz target: the reader of a SOAP answer (statusWS's boolean). Any envelope gives true, false or
// "not understood"; a fault or a DTD is never an answer.
#include "fuzz/FuzzSupport.h"
#include "platform/soap/SoapClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    const QByteArray envelope(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<bool> answer = orvex::soap::parseBooleanAnswer(envelope);
    if (answer) {
        FUZZ_CHECK(!envelope.contains("<!DOCTYPE") && !envelope.contains("<!ENTITY"), "an answer read through a DTD");
        FUZZ_CHECK(!envelope.contains(":Fault") && !envelope.contains("<Fault"), "a fault read as an answer");
        FUZZ_CHECK(orvex::soap::parseBooleanAnswer(envelope) == answer, "the same answer read twice differs");
    }
    return 0;
}
