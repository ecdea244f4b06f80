/*
 * Registers the older server's IsDM interface under the module u_webservice_bde, built from
 * InterfaceIsDM plus the first 35 load requests and nine further operations. Compared with
 * u_webservice, it adds CaixaAbertoConsulta and leaves out operations such as
 * AtualizaPendentesParaAguardando and LimiteCredito. Registration happens at most once.
 */
#include "integration/u_webservice_bde.h"

#include "integration/u_webservice.h"
#include "platform/soap/SoapDeclarations.h"

using namespace orvex::soap;

void Registrau_webservice_bde() {
    Registry& r = Registry::instance();
    const QString modulo = QStringLiteral("u_webservice_bde");
    // Makes repeated calls a no-op.
    if (r.isRegistered(modulo)) return;
    InvokableInterface i = InterfaceIsDM(modulo);
    // Taken by position, so this set depends on the order of OperacoesSolicitaCarga's list.
    i.operations << OperacoesSolicitaCarga().mid(0, 35)  // SolicitaCargaProduto to SolicitaCargaProdutoEAN
                 << op("CupomRecepcao", "TextoXml:string Sequencial_PDV:double Id_Fila_Recepcao:double", "string")
                 << op("CupomConsulta", "ID_CUPOM_OFFLINE:string Sequencial_PDV:string", "string")
                 << op("RecepcaoFechamento", "PacoteFechamento:string Id_Fechamento:double", "string")
                 << op("SolicitaCargaFaixaNFe", "XMLSolicitacao:string", "string")
                 << op("SincronizaSituacaoCargaDados", "XMLSolicitacao:string", "string")
                 << op("PendenciaSituacaoCargaDados", "XMLSolicitacao:string", "string")
                 << op("FechamentoCaixaConsulta", "XmlSolicitacao:string", "string")
                 << op("FechamentoCaixaRecepcao", "XmlSolicitacao:string", "string")
                 << op("CaixaAbertoConsulta", "Sequencial_PDV:double", "string");
    // Registered with 44 operations after the data-provider ones.
    r.registerInterface(i);
}
