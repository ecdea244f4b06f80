/*
 * Registers the SafeTrace interface LeitorCarnesWS under the module WSIntegracaoSafeTrace, unless
 * that module is already in the registry.
 */
#include "integration/WSIntegracaoSafeTrace.h"

#include "platform/soap/SoapDeclarations.h"

using namespace orvex::soap;

namespace {
const char* const kNamespace = "http://ws.safetrace.com.br/";  // the service's namespace
}  // namespace

void RegistraWSIntegracaoSafeTrace() {
    Registry& r = Registry::instance();
    const QString modulo = QStringLiteral("WSIntegracaoSafeTrace");
    // Makes repeated calls a no-op.
    if (r.isRegistered(modulo)) return;
    // Document style with an empty action text and a single operation xml, which takes three text
    // parameters and answers text.
    r.registerInterface({modulo,
                         QStringLiteral("LeitorCarnesWS"),
                         {},
                         QLatin1String(kNamespace),
                         {},
                         QStringLiteral("UTF-8"),
                         Style::Document,
                         {op("xml", "xml:string codigoEmpresa:string senha:string", "string")}});
}
