/*
 * Declares the point-of-sale integration interface IsDM. InterfaceIsDM builds the shared base, an
 * rpc interface with only the data-provider operations, and u_webservice_bde reuses it.
 * OperacoesSolicitaCarga generates 41 uniform load-request operations. Registrau_webservice
 * appends those 41 and then 22 hand-written operations, and registers the result under the module
 * u_webservice at most once.
 */
#include "integration/u_webservice.h"

#include "platform/soap/SoapDeclarations.h"

using namespace orvex::soap;

QList<Operation> OperacoesSolicitaCarga() {
    static const char* const nomes[] = {
        "SolicitaCargaProduto",
        "SolicitaCargaGrupoICMS",
        "SolicitaCargaItemGrupoICMS",
        "SolicitaCargaClassificacaoFiscal",
        "SolicitaCargaCliente",
        "SolicitaCargaParametrosEmpresa",
        "SolicitaCargaParametrosNFe",
        "SolicitaCargaConvenio",
        "SolicitaCargaFormaPagamento",
        "SolicitaCargaUsuario",
        "SolicitaCadPontoVenda",
        "SolicitaCargaCategoriaVenda",
        "SolicitaCargaClassificacaoFiscalPCFisica",
        "SolicitaCargaContaCorrente",
        "SolicitaCargaCEP",
        "SolicitaCargaCidade",
        "SolicitaCargaTabelaIBPT",
        "SolicitaCargaEntidade",
        "SolicitaCargaEntidadeEmail",
        "SolicitaCargaItemPreco",
        "SolicitaCargaTabelaPreco",
        "SolicitaCargaSituacaoTributaria",
        "SolicitaCargaNaturezaOperacao",
        "SolicitaCargaEmpresa",
        "SolicitaCargaCartaoOperadora",
        "SolicitaCargaCartaoTarifa",
        "SolicitaCargaConvenioCliente",
        "SolicitaCargaClassificacaoFiscalCFOP",
        "SolicitaCargaTipoEntidade",
        "SolicitaCargaRelacionamentoEntidade",
        "SolicitaCargaPropriedadeRural",
        "SolicitaCargaEstado",
        "SolicitaCargaHistoricoBancario",
        "SolicitaCargaModeloDocumentoEFD",
        "SolicitaCargaProdutoEAN",
        "SolicitaCargaRedeCartaoCredito",
        "SolicitaCargaAtendenteFrenteLoja",
        "SolicitaCargaVoucher",
        "SolicitaCargaMotivo",
        "SolicitaCargaEmpresaBeneficioICMS",
        "SolicitaCargaParametroNotaTecnica",
    };
    // The count is fixed at 41. u_webservice_bde takes the first 35 entries by position, so
    // inserting or reordering names before SolicitaCargaRedeCartaoCredito changes that interface
    // too.
    static_assert(std::size(nomes) == 41);
    QList<Operation> ops;
    // Every name, SolicitaCadPontoVenda included, gets the same two parameters and a text result.
    for (const char* n : nomes) ops << op(n, "XMLSolicitacao:string Id_Tabela_Exportar_Ponto_Venda:double", "string");
    return ops;
}

// Rpc interface whose action is the namespace, a hash sign and the operation name. It holds only
// the data-provider operations, and callers append their own operations before registering.
InvokableInterface InterfaceIsDM(const QString& modulo) {
    return {modulo,
            QStringLiteral("IsDM"),
            {},
            QStringLiteral("urn:u_sDM-IsDM"),
            QStringLiteral("urn:u_sDM-IsDM#%operationName%"),
            QStringLiteral("utf-8"),
            Style::Rpc,
            dataProviderOperations()};
}

void Registrau_webservice() {
    Registry& r = Registry::instance();
    const QString modulo = QStringLiteral("u_webservice");
    // Makes repeated calls a no-op.
    if (r.isRegistered(modulo)) return;
    InvokableInterface i = InterfaceIsDM(modulo);
    // The 41 load requests come first, followed by 22 others. SolicitaCargaFaixaNFe takes only
    // XMLSolicitacao, the SolicitaSequence operations are given an empty parameter text, and
    // RecepcaoDadosIntegracao is given no result type.
    i.operations << OperacoesSolicitaCarga()
                 << op("CupomRecepcao", "TextoXml:string Sequencial_PDV:double Id_Fila_Recepcao:double", "string")
                 << op("CupomConsulta", "ID_CUPOM_OFFLINE:string Sequencial_PDV:string", "string")
                 << op("RecepcaoFechamento", "PacoteFechamento:string Id_Fechamento:double", "string")
                 << op("SolicitaCargaFaixaNFe", "XMLSolicitacao:string", "string")
                 << op("SincronizaSituacaoCargaDados", "XMLSolicitacao:string", "string")
                 << op("PendenciaSituacaoCargaDados", "XMLSolicitacao:string", "string")
                 << op("AtualizaPendentesParaAguardando", "XMLSolicitacao:string", "string")
                 << op("FechamentoCaixaConsulta", "XmlSolicitacao:string", "string")
                 << op("FechamentoCaixaRecepcao", "XmlSolicitacao:string", "string")
                 << op("PossuiAtualizacao", "Id_Revisao:double", "string")
                 << op("SolicitaCargaAtualizacao", "Id_Revisao:string", "string")
                 << op("atualizaformaemissao",
                       "sequencial_pdv:string forma_impressao:string nfce_impressora:string tipo_emissao:string "
                       "contingencia_motivo:string",
                       "boolean")
                 << op("LimiteCredito", "codigo_cliente:string", "double")
                 << op("ValorDebito", "codigo_cliente:string", "double")
                 << op("RecepcaoCupomEmProcesso", "XMLSolicitacao:string", "string")
                 << op("DevolverFaixaNFe", "XMLSolicitacao:string", "string")
                 << op("SolicitaSequenceOperadora", "", "string") << op("SolicitaSequenceTarifa", "", "string")
                 << op("SolicitaSequenceCliente", "", "double") << op("SolicitaSequenceEntidade", "", "double")
                 << op("OperadoraTarifa_Recepcao", "TextoXml:string maxTarifaPDV:int maxOperadora:int", "string")
                 << op("RecepcaoDadosIntegracao", "TextoXml:string");
    // Registered only after all 63 operations have been appended.
    r.registerInterface(i);
}
