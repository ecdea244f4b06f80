/*
 * Registers the InvoiceCare invoice query service with the SOAP registry once per process. The
 * registration covers the interface with its namespace, action template, UTF-8 encoding, document
 * style and two operations, plus a text type for each operation's result element. A later call
 * finds the module name already registered and returns.
 */
#include "integration/InvoiceCareServices1.h"

#include "platform/soap/SoapDeclarations.h"

using namespace orvex::soap;

namespace {
// The service's namespace; its SOAP action is this URI immediately followed by the operation.
const char* const kNamespace = "http://www.invoicecare.com.br/";
}  // namespace

void RegistraInvoiceCareServices1() {
    Registry& r = Registry::instance();
    const QString modulo = QStringLiteral("InvoiceCareServices1");
    if (r.isRegistered(modulo)) return;
    const QString ns = QLatin1String(kNamespace);
    r.registerInterface({modulo,
                         QStringLiteral("InvoiceCareServicesSoap"),
                         {},
                         ns,
                         ns + QStringLiteral("%operationName%"),
                         QStringLiteral("utf-8"),
                         Style::Document,
                         {op("ObterDadosNFe", "userName:string Password:string chaveNFe:string", "ObterDadosNFeResult"),
                          op("ObterListagemNFe", "userName:string Password:string tipoNfe:int PeriodoMesAno:string",
                             "ObterListagemNFeResult")}});
    // Each result element is declared as a text type in the service's own namespace.
    r.registerType(textType(modulo, "ObterDadosNFeResult", ns));
    r.registerType(textType(modulo, "ObterListagemNFeResult", ns));
}
