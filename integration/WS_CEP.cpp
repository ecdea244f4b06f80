/*
 * Registers the postal-code interface ISDMCep under the module WS_CEP, together with the CepStruct
 * record and the CepStructArray list that both lookups return; nothing is done if the module is
 * already registered.
 */
#include "integration/WS_CEP.h"

#include "platform/soap/SoapDeclarations.h"

using namespace orvex::soap;

void RegistraWS_CEP() {
    Registry& r = Registry::instance();
    const QString modulo = QStringLiteral("WS_CEP");
    // Makes repeated calls a no-op.
    if (r.isRegistered(modulo)) return;
    // The interface starts with the data-provider operations, and its rpc action is the namespace,
    // a hash sign and the operation name.
    InvokableInterface i{modulo,
                         QStringLiteral("ISDMCep"),
                         {},
                         QStringLiteral("urn:U_SDM-ISDMCep"),
                         QStringLiteral("urn:U_SDM-ISDMCep#%operationName%"),
                         QStringLiteral("utf-8"),
                         Style::Rpc,
                         dataProviderOperations()};
    // ConsultaCep searches by code and ConsultaEndereco by address parts with a row limit; both
    // answer a CepStructArray.
    i.operations << op("ConsultaCep", "pHashAut:string cep:string pInfo:string", "CepStructArray")
                 << op("ConsultaEndereco",
                       "pHashAut:string endereco:string bairro:string nome_munic:string uf:string limit:int "
                       "pInfo:string",
                       "CepStructArray");
    r.registerInterface(i);
    // The record and list use this namespace, not the interface's own namespace.
    const QString ns = QStringLiteral("urn:ActionWebService");
    r.registerType(
        recordType(modulo, "CepStruct", "CepStruct", ns,
                   fields("cod_munic:string cep:string endereco:string uf:string nome_munic:string bairro:string")));
    // The list's items are CepStruct, registered on the line above.
    r.registerType(listType(modulo, "CepStructArray", "CepStructArray", ns, "CepStruct"));
}
