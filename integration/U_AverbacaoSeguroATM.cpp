/*
 * Declares the ATM endorsement SOAP interface to the runtime's registry once. It has seven
 * RPC-style operations, every parameter is a string, and each operation returns a string.
 */
#include "integration/U_AverbacaoSeguroATM.h"

#include "platform/soap/SoapDeclarations.h"

using namespace orvex::soap;

void RegistraU_AverbacaoSeguroATM() {
    Registry& r = Registry::instance();
    const QString modulo = QStringLiteral("U_AverbacaoSeguroATM");
    // The module name is the registration key: a second call finds it and returns without touching
    // the registry.
    if (r.isRegistered(modulo)) return;
    // The fields follow the order IsDM's registration uses: module, port type, an empty third
    // field (IsDM puts its GUID there), namespace urn:ATMWebSvr, the action pattern, encoding and
    // style. In the action pattern, %operationName% stands for the operation, which IsDMSoap fills
    // the same way. Each op gives the operation name, its space-separated name:type parameters,
    // and the result type.
    r.registerInterface(
        {modulo,
         QStringLiteral("ATMWebSvrPortType"),
         {},
         QStringLiteral("urn:ATMWebSvr"),
         QStringLiteral("urn:ATMWebSvr#%operationName%"),
         QStringLiteral("ISO-8859-1"),
         Style::Rpc,
         {op("averbaCTe", "usuario:string senha:string codatm:string xmlCTe:string", "string"),
          op("averbaCTe20", "usuario:string senha:string codatm:string xmlCTe:string", "string"),
          op("averbaNFe", "usuario:string senha:string codatm:string xmlNFe:string", "string"),
          op("averbaNFe20", "usuario:string senha:string codatm:string xmlNFe:string", "string"),
          op("averbaATM",
             "usuario:string senha:string codatm:string Serie:string Numero:string UFOrigem:string UFDestino:string "
             "Urbano:string TipoMercadoria:string ValorMercadoria:string Placa:string CodigoLiberacao:string "
             "CPFMotorista:string CNPJEmissor:string OCD:string IC:string RI:string TranspProprio:string "
             "DataEmissao:string TipoDocto:string TipoTransporte:string TipoMovimento:string TaxaRCFDC:string "
             "PercursoComplementar:string PercursoComplementarTransporte:string "
             "PercursoComplementarUFOrigem:string PercursoComplementarUFDestino:string RGMotorista:string "
             "Ramo:string Filial:string Rastreado:string Escolta:string Observacoes:string ValorContainner:string "
             "ValorAcessorios:string MeiosProprios:string DataEmbarque:string ValorFrete:string "
             "ValorDespesas:string ValorImpostos:string ValorLucrosEsperados:string ValorAvarias:string "
             "CodigoDaMercadoria:string HoraEmbarque:string CEPOrigem:string CEPDestino:string CNPJDDR:string "
             "MercadoriaNova:string TipoDeViagem:string",
             "string"),
          op("listaErros", "usuario:string senha:string codatm:string", "string"),
          op("AddBackMail",
             "usuario:string senha:string codatm:string aplicacao:string assunto:string remetentes:string "
             "destinatarios:string corpo:string chave:string chaveresp:string",
             "string")}});
}
