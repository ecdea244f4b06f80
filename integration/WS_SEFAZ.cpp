/*
 * Registers the taxpayer lookup interface ISDMCad under the module WS_SEFAZ, with ConsultaPessoa
 * added to the data-provider operations and its result record TPessoa; nothing is done if the
 * module is already registered.
 */
#include "integration/WS_SEFAZ.h"

#include "platform/soap/SoapDeclarations.h"

using namespace orvex::soap;

void RegistraWS_SEFAZ() {
    Registry& r = Registry::instance();
    const QString modulo = QStringLiteral("WS_SEFAZ");
    // Makes repeated calls a no-op.
    if (r.isRegistered(modulo)) return;
    // Rpc style, with an action of the namespace, a hash sign and the operation name.
    InvokableInterface i{modulo,
                         QStringLiteral("ISDMCad"),
                         {},
                         QStringLiteral("urn:U_SDM-ISDMCad"),
                         QStringLiteral("urn:U_SDM-ISDMCad#%operationName%"),
                         QStringLiteral("utf-8"),
                         Style::Rpc,
                         dataProviderOperations()};
    // The only operation added beyond the data-provider ones; it answers a single TPessoa record.
    i.operations << op("ConsultaPessoa", "pHashAut:string pTipoDocumento:string pCNPJ:string pUF:string pInfo:string",
                       "TPessoa");
    r.registerInterface(i);
    // TPessoa lives in the urn:U_SDM namespace, which differs from the interface's own namespace.
    r.registerType(recordType(modulo, "TPessoa", "TPessoa", QStringLiteral("urn:U_SDM"),
                              fields("XML:string SituacaoRetorno:string MotivoRetorno:string SituacaoCadastro:string "
                                     "Nome:string CNPJ:string IE:string Endereco:string Numero:string Bairro:string "
                                     "Cidade:string CEP:string UF:string RegimeApuracao:string CNAE:string")));
}
