// The SOAP declarations registered at load: interfaces in order with their namespaces, actions,
// encodings, styles and operations; record and list types with fields, flags and XML names.
#include <gtest/gtest.h>

#include <QXmlStreamReader>

#include "integration/U_ISDM_LogsIntegracaoPDVOffline.h"
#include "module/ModuleLifecycle.h"
#include "platform/core/Exceptions.h"
#include "platform/soap/SoapClient.h"
#include "platform/soap/SoapDeclarations.h"
#include "platform/soap/WsdlWriter.h"
#include "tests/support/ModuleFixture.h"

using namespace orvex::soap;

namespace {

// The constructor runs before the fixture's SetUp, so attach is already false when setup uses it.
class RegistroServicosTest : public ModuleFixture {
protected:
    RegistroServicosTest() { attach = false; }
    // Throws instead of returning null, so a missing registration fails the test with its module
    // and name rather than crashing on dereference.
    static const InvokableInterface& iface(const char* module, const char* name) {
        const InvokableInterface* i = Registry::instance().interface(module, name);
        if (!i) throw std::runtime_error(std::string("not registered: ") + module + "." + name);
        return *i;
    }
    static const RemotableType& type(const char* name) {
        const RemotableType* t = Registry::instance().type(name);
        if (!t) throw std::runtime_error(std::string("type not registered: ") + name);
        return *t;
    }
    static QStringList names(const InvokableInterface& i) {
        QStringList out;
        for (const Operation& o : i.operations) out << o.name;
        return out;
    }
    // Renders an operation as name(params):result. Each parameter is written as name:type, with
    // :inout or :out added by direction. The result part is omitted when empty, for example
    // statusWS():boolean or GravarLog(...) with no suffix.
    static QString signature(const Operation& o) {
        QStringList ps;
        for (const Param& p : o.params)
            ps << p.name + ':' + p.type +
                      (p.direction == Direction::InOut ? ":inout"
                       : p.direction == Direction::Out ? ":out"
                                                       : "");
        return o.name + '(' + ps.join(' ') + ")" + (o.result.isEmpty() ? QString() : ':' + o.result);
    }
};

// The registry must hold exactly these eleven interfaces in this order. Each carries its module,
// name, namespace, action template, encoding, style and operation count.
TEST_F(RegistroServicosTest, TheInterfacesInTheirOrderWithNamespaceActionEncodingAndStyle) {
    struct Linha {
        const char *module, *name, *ns, *action, *encoding;
        Style style;
        int operations;
    };
    // These namespaces are read back from the registry rather than written in the table, so the
    // table uses nullptr for them and they are compared only through actionFor.
    const QString ravex = iface("WSIntegracaoRavex", "SiviraFullWebServiceSoap").nameSpace;
    const QString invoice = iface("InvoiceCareServices1", "InvoiceCareServicesSoap").nameSpace;
    const QString safe = iface("WSIntegracaoSafeTrace", "LeitorCarnesWS").nameSpace;
    const Linha linhas[] = {
        {"U_ISDM_LogsIntegracaoPDVOffline", "IsDM", "urn:u_sDM-IsDM", "urn:u_sDM-IsDM#%operationName%", "utf-8",
         Style::Rpc, 10},
        {"WS_CEP", "ISDMCep", "urn:U_SDM-ISDMCep", "urn:U_SDM-ISDMCep#%operationName%", "utf-8", Style::Rpc, 9},
        {"WS_SEFAZ", "ISDMCad", "urn:U_SDM-ISDMCad", "urn:U_SDM-ISDMCad#%operationName%", "utf-8", Style::Rpc, 8},
        {"InvoiceCareServices1", "InvoiceCareServicesSoap", nullptr, nullptr, "utf-8", Style::Document, 2},
        {"U_AverbacaoSeguroATM", "ATMWebSvrPortType", "urn:ATMWebSvr", "urn:ATMWebSvr#%operationName%", "ISO-8859-1",
         Style::Rpc, 7},
        {"WSIntegracaoRavex", "SiviraFullWebServiceSoap", nullptr, nullptr, "utf-8", Style::Document, 27},
        {"WSIntegracaoRavex", "SiviraFullWebServiceHttpGet", nullptr, "", "utf-8", Style::Rpc, 11},
        {"WSIntegracaoRavex", "SiviraFullWebServiceHttpPost", nullptr, "", "utf-8", Style::Rpc, 11},
        {"WSIntegracaoSafeTrace", "LeitorCarnesWS", nullptr, "", "UTF-8", Style::Document, 1},
        {"u_webservice", "IsDM", "urn:u_sDM-IsDM", "urn:u_sDM-IsDM#%operationName%", "utf-8", Style::Rpc, 70},
        {"u_webservice_bde", "IsDM", "urn:u_sDM-IsDM", "urn:u_sDM-IsDM#%operationName%", "utf-8", Style::Rpc, 51},
    };
    const auto& all = Registry::instance().interfaces();
    // The size is asserted equal to the table so that all[k] below always pairs with linhas[k].
    ASSERT_EQ(all.size(), std::size(linhas));
    for (size_t k = 0; k < std::size(linhas); ++k) {
        const Linha& l = linhas[k];
        const InvokableInterface& i = all[k];
        SCOPED_TRACE(std::string(l.module) + "." + l.name);
        EXPECT_EQ(i.module, l.module);
        EXPECT_EQ(i.name, l.name);
        // A null ns or action in the table means the field is not compared.
        if (l.ns) EXPECT_EQ(i.nameSpace, l.ns);
        if (l.action) EXPECT_EQ(i.soapAction, l.action);
        EXPECT_EQ(i.encoding, l.encoding);
        EXPECT_EQ(i.style, l.style);
        EXPECT_EQ(i.operations.size(), l.operations);
    }
    EXPECT_EQ(all[0].guid, "{8A5B0E05-478B-4B76-9DA2-1ACC24122093}");
    // The services whose namespace is configuration share one rule each for their actions.
    EXPECT_FALSE(ravex.isEmpty());
    // Actions are built three ways here. The interface at index 5 uses namespace + "/" +
    // operation, the one at index 3 uses namespace + operation with no separator, and the RPC
    // interfaces replace %operationName% in their template.
    EXPECT_EQ(all[5].actionFor("Autenticar"), ravex + "/Autenticar");
    // The HTTP GET interface of the same module shares the SOAP interface's namespace.
    EXPECT_EQ(all[6].nameSpace, ravex);
    EXPECT_EQ(all[3].actionFor("ObterDadosNFe"), invoice + "ObterDadosNFe");
    EXPECT_FALSE(safe.isEmpty());
    EXPECT_EQ(all[1].actionFor("ConsultaCep"), "urn:U_SDM-ISDMCep#ConsultaCep");
}

// Checks operation signatures, including inout and out parameters, and results that are absent,
// scalar, record or list.
TEST_F(RegistroServicosTest, OperationsWithTheirParametersAndResults) {
    const InvokableInterface& cep = iface("WS_CEP", "ISDMCep");
    EXPECT_EQ(signature(cep.operations[0]),
              "AS_ApplyUpdates(ProviderName:string Delta:variant MaxErrors:int OwnerData:variant:inout "
              "ErrorCount:int:out):variant");
    EXPECT_EQ(signature(cep.operations[1]),
              "AS_GetRecords(ProviderName:string Count:int Options:int CommandText:string Params:variant:inout "
              "OwnerData:variant:inout RecsOut:int:out):variant");
    EXPECT_EQ(signature(cep.operations[6]),
              "AS_Execute(ProviderName:string CommandText:string Params:variant:inout OwnerData:variant:inout)");
    EXPECT_EQ(signature(cep.operations[8]),
              "ConsultaEndereco(pHashAut:string endereco:string bairro:string nome_munic:string uf:string limit:int "
              "pInfo:string):CepStructArray");
    EXPECT_EQ(signature(iface("WS_SEFAZ", "ISDMCad").operations[7]),
              "ConsultaPessoa(pHashAut:string pTipoDocumento:string pCNPJ:string pUF:string pInfo:string):TPessoa");
    EXPECT_EQ(signature(iface("InvoiceCareServices1", "InvoiceCareServicesSoap").operations[1]),
              "ObterListagemNFe(userName:string Password:string tipoNfe:int PeriodoMesAno:string):"
              "ObterListagemNFeResult");
    const InvokableInterface& atm = iface("U_AverbacaoSeguroATM", "ATMWebSvrPortType");
    EXPECT_EQ(names(atm), QStringList({"averbaCTe", "averbaCTe20", "averbaNFe", "averbaNFe20", "averbaATM",
                                       "listaErros", "AddBackMail"}));
    // averbaATM at index 4 has 49 parameters, the last being TipoDeViagem; AddBackMail at index 6
    // has 10.
    EXPECT_EQ(atm.operations[4].params.size(), 49);
    EXPECT_EQ(atm.operations[4].params.last().name, "TipoDeViagem");
    EXPECT_EQ(atm.operations[6].params.size(), 10);

    const InvokableInterface& soap = iface("WSIntegracaoRavex", "SiviraFullWebServiceSoap");
    // operation() finds by name, so these checks do not depend on position in the 27-operation
    // list.
    EXPECT_EQ(signature(*soap.operation("sgrRetornaReservasCliente")),
              "sgrRetornaReservasCliente(Login:string Senha:string CNPJUnidade:string IdUnidade:int "
              "dtInicial:dateTime dtFinal:dateTime):sgrRetornaReservasClienteResult2");
    EXPECT_EQ(signature(*soap.operation("GravarLog")),
              "GravarLog(Login:string Senha:string Texto:string Arquivo:string)");
    EXPECT_EQ(signature(soap.operations.last()),
              "CancelarViagemPlanejada(Login:string Senha:string IdViagem:int Identificador:string Anomalia:string):"
              "Retorno2");
    const InvokableInterface& get = iface("WSIntegracaoRavex", "SiviraFullWebServiceHttpGet");
    EXPECT_EQ(names(get),
              QStringList({"sgrCancelaProgramacao", "sgrRetornaReservasCliente", "Autenticar", "GravarLog",
                           "RetornarViagemDevolucao", "CancelarViagem", "RetornarAnomalias", "RetornarNFsEntregues",
                           "RetornarStatusVeiculo", "ConsultarPlacaDisponivel", "CancelarViagemPlanejada"}));
    EXPECT_EQ(signature(get.operations[4]),
              "RetornarViagemDevolucao(Login:string Senha:string CNPJEmissor:string viagemFechadas:string "
              "viagensCanceladas:string periodoHoras:string):ArrayOfRetornoDevolucao");
    // GravarLog declares no result, so its result string is empty.
    EXPECT_EQ(get.operations[3].result, "");
    const InvokableInterface& post = iface("WSIntegracaoRavex", "SiviraFullWebServiceHttpPost");
    // The POST interface repeats all 11 GET signatures at the same positions.
    for (int k = 0; k < 11; ++k) EXPECT_EQ(signature(post.operations[k]), signature(get.operations[k]));
}

// The two point-of-sale declarations share their first seven signatures with the terminal one and
// then diverge.
TEST_F(RegistroServicosTest, TheTwoPointOfSaleDeclarationsBesidesTheTerminalOne) {
    const InvokableInterface& ws = iface("u_webservice", "IsDM");
    const InvokableInterface& bde = iface("u_webservice_bde", "IsDM");
    const InvokableInterface& pdv = iface("U_ISDM_LogsIntegracaoPDVOffline", "IsDM");
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(signature(ws.operations[k]), signature(pdv.operations[k]));
        EXPECT_EQ(signature(bde.operations[k]), signature(pdv.operations[k]));
    }
    // The terminal interface's 10 operations end with these three after the shared seven.
    EXPECT_EQ(names(pdv).mid(7), QStringList({"statusWS", "RecepcaoFechamento", "CaixaAbertoConsulta"}));
    EXPECT_EQ(signature(pdv.operations[7]), "statusWS():boolean");
    EXPECT_EQ(signature(pdv.operations[8]), "RecepcaoFechamento(PacoteFechamento:string Id_Fechamento:double):string");

    EXPECT_EQ(signature(ws.operations[7]),
              "SolicitaCargaProduto(XMLSolicitacao:string Id_Tabela_Exportar_Ponto_Venda:double):string");
    EXPECT_EQ(ws.operations[47].name, "SolicitaCargaParametroNotaTecnica");
    EXPECT_EQ(signature(ws.operations[48]),
              "CupomRecepcao(TextoXml:string Sequencial_PDV:double Id_Fila_Recepcao:double):string");
    EXPECT_EQ(signature(*ws.operation("atualizaformaemissao")),
              "atualizaformaemissao(sequencial_pdv:string forma_impressao:string nfce_impressora:string "
              "tipo_emissao:string contingencia_motivo:string):boolean");
    EXPECT_EQ(signature(*ws.operation("SolicitaSequenceCliente")), "SolicitaSequenceCliente():double");
    EXPECT_EQ(signature(ws.operations.last()), "RecepcaoDadosIntegracao(TextoXml:string)");

    // bde matches ws for positions 7 through 41 (35 names). It then differs at 41, and its last 9
    // operations bring it to the 51 counted in the interface table.
    EXPECT_EQ(names(bde).mid(7, 35), names(ws).mid(7, 35));
    EXPECT_EQ(bde.operations[41].name, "SolicitaCargaProdutoEAN");
    EXPECT_EQ(names(bde).mid(42),
              QStringList({"CupomRecepcao", "CupomConsulta", "RecepcaoFechamento", "SolicitaCargaFaixaNFe",
                           "SincronizaSituacaoCargaDados", "PendenciaSituacaoCargaDados", "FechamentoCaixaConsulta",
                           "FechamentoCaixaRecepcao", "CaixaAbertoConsulta"}));
    EXPECT_EQ(signature(bde.operations.last()), "CaixaAbertoConsulta(Sequencial_PDV:double):string");
    // The guard's view of its interface comes from the same registry.
    EXPECT_EQ(IsDMRegistrado()->operations, names(pdv));
}

// params parses space-separated name:type[:inout|:out] and trims outer spaces. Directions map to 0
// (plain), 1 (inout) and 2 (out), and an empty type after the colon is kept. A missing type, an
// unknown or uppercase direction, a trailing part, or a bare name is refused.
TEST(SoapDeclarationTest, ParameterListsAreReadOrRefused) {
    const auto text = [](const QList<Param>& ps) {
        QStringList out;
        for (const Param& p : ps)
            out << p.name + '/' + p.type + '/' + QString::number(int(p.direction));
        return out.join(u' ');
    };
    EXPECT_EQ(text(params("")), QString());
    EXPECT_EQ(text(params("  A:int  B:string:inout C:variant:out ")), "A/int/0 B/string/1 C/variant/2");
    EXPECT_EQ(text(params("A:")), "A//0");
    for (const char* bad : {"A", "A:int:in", "A::out:", "A:int:out:x", "A:int B", "A:int:OUT"})
        EXPECT_THROW(params(bad), orvex::Error) << bad;
}

// Groups one module's types into records and lists and checks their namespaces, XML names, field
// order and optional flags. It also checks the six fields with item names and the types of the
// other modules.
TEST_F(RegistroServicosTest, RecordAndListTypesWithTheirXmlNamesFlagsAndItemNames) {
    const QString ravexNs = iface("WSIntegracaoRavex", "SiviraFullWebServiceSoap").nameSpace;
    QStringList records, lists;
    for (const RemotableType& t : Registry::instance().types()) {
        if (t.module != "WSIntegracaoRavex") continue;
        EXPECT_EQ(t.nameSpace, ravexNs) << t.name.toStdString();
        (t.kind == TypeKind::Record ? records : lists) << t.name;
        // A name ending in '2' is written under the same XML name without the 2. For example,
        // Retorno2 and Retorno both write as Retorno.
        EXPECT_EQ(t.xmlName, t.name.endsWith('2') ? t.name.chopped(1) : t.name) << t.name.toStdString();
    }
    // 35 records plus the 16 lists below make 51 types for this module, the 51 counted in the
    // registry size test.
    EXPECT_EQ(records.size(), 35);
    EXPECT_EQ(records.mid(0, 8), QStringList({"sgrRetornaReservasClienteResult2", "ReturnDataset", "ReturnDataset2",
                                              "sgrRetornaReservasCliente", "sgrRetornaReservasClienteResult",
                                              "sgrAdicionarProgramacaoResult", "Retorno2", "Retorno"}));
    EXPECT_EQ(records.last(), "Produto");
    EXPECT_EQ(lists, QStringList({"ArrayOfEntrega", "ArrayOfTable1", "ArrayOfDestinatarioProgramacao",
                                  "ArrayOfAnomalia2", "ArrayOfAnomalia", "ArrayOfItemAnomalia",
                                  "ArrayOfCoordenadaRoteiro", "ArrayOfEntregaPlanejada", "ArrayOfNotaEntregue2",
                                  "ArrayOfNotaEntregue", "ArrayOfIndicadores", "ArrayOfNotaFiscal", "ArrayOfItem",
                                  "ArrayOfItemDevolucao", "ArrayOfRetornoDevolucao2", "ArrayOfRetornoDevolucao"}));
    EXPECT_EQ(type("ArrayOfAnomalia2").itemType, "Anomalia");
    // Lookup by XML name resolves Retorno to Retorno2 and ArrayOfNotaEntregue to its 2 variant. In
    // both cases that variant is listed before the other in the registration order above.
    EXPECT_EQ(Registry::instance().typeByXmlName(ravexNs, "Retorno")->name, "Retorno2");
    EXPECT_EQ(Registry::instance().typeByXmlName(ravexNs, "ArrayOfNotaEntregue")->name, "ArrayOfNotaEntregue2");
    EXPECT_EQ(Registry::instance().typeByXmlName("urn:ActionWebService", "CepStruct")->name, "CepStruct");

    // Fields in order, optional exactly when string, list or record.
    const RemotableType& viagem = type("Viagem");
    ASSERT_EQ(viagem.fields.size(), 33);
    EXPECT_EQ(viagem.fields[25].name, "Entregas");
    EXPECT_EQ(viagem.fields[25].type, "ArrayOfEntrega");
    // For Viagem, a field is optional exactly when it is a string or an ArrayOf list. Numbers and
    // dates are always written.
    for (const FieldDecl& f : viagem.fields)
        EXPECT_EQ(f.optional, f.type == "string" || f.type.startsWith("ArrayOf")) << f.name.toStdString();
    // ReturnDataset2's first field is required even though the type shares its XML name with
    // ReturnDataset.
    EXPECT_FALSE(type("ReturnDataset2").fields[0].optional);
    EXPECT_EQ(type("ReturnDataset2").xmlName, "ReturnDataset");
    EXPECT_TRUE(type("sgrAdicionarProgramacaoResult").fields[2].optional);  // a nested record
    EXPECT_EQ(type("NotaFiscal").fields.size(), 37);
    EXPECT_EQ(type("Item").fields[0].type, "unsignedByte");
    EXPECT_EQ(type("Entrega").fields[0].type, "short");
    // Retorno is based on Retorno2 and has the same number of fields.
    EXPECT_EQ(type("Retorno").base, "Retorno2");
    EXPECT_EQ(type("Retorno").fields.size(), type("Retorno2").fields.size());

    // The six lists written with their own item element names.
    struct Itens {
        const char *record, *field, *item;
    };
    // Each named list field must exist in its record with the given item element name. found
    // catches a renamed or missing field.
    for (const Itens& i : {Itens{"sgrRetornaReservasCliente", "Table", "Table1"},
                           Itens{"programacao", "destinatarios", "DestinatarioProgramacao"},
                           Itens{"Anomalia", "ItensDevolvidos", "ItemAnomalia"},
                           Itens{"RoteiroViagem", "Coordenadas", "CoordenadaRoteiro"},
                           Itens{"ViagemPlanejada", "Entregas", "EntregaPlanejada"},
                           Itens{"RetornoDevolucao", "ItensDevolvidos", "ItemDevolucao"}}) {
        bool found = false;
        for (const FieldDecl& f : type(i.record).fields)
            if (f.name == i.field) {
                found = true;
                EXPECT_EQ(f.itemName, i.item);
            }
        EXPECT_TRUE(found) << i.record;
    }
    // Exactly six fields across the whole registry carry an item name, so no field outside the six
    // above has one.
    int named = 0;
    for (const RemotableType& t : Registry::instance().types())
        for (const FieldDecl& f : t.fields) named += !f.itemName.isEmpty();
    EXPECT_EQ(named, 6);

    // The postal-code and registration records: plain strings, always written.
    EXPECT_EQ(type("CepStruct").nameSpace, "urn:ActionWebService");
    EXPECT_EQ(type("CepStructArray").nameSpace, "urn:ActionWebService");
    EXPECT_EQ(type("CepStructArray").itemType, "CepStruct");
    EXPECT_EQ(type("TPessoa").nameSpace, "urn:U_SDM");
    EXPECT_EQ(type("TPessoa").fields.size(), 15);
    // CepStruct fields are never optional, so each one is always written.
    for (const FieldDecl& f : type("CepStruct").fields) EXPECT_FALSE(f.optional);
    EXPECT_EQ(type("ObterDadosNFeResult").kind, TypeKind::Text);
}

// Unload unregisters nothing, and a later load must not register the same interfaces or types
// again. The counts therefore stay the same after the cycle.
TEST_F(RegistroServicosTest, ASecondLoadRegistersNothingTwice) {
    const auto interfaces = Registry::instance().interfaces().size();
    const auto types = Registry::instance().types().size();
    module::libExit();
    module::unload();  // nothing is unregistered
    EXPECT_EQ(Registry::instance().interfaces().size(), interfaces);
    module::load();
    EXPECT_EQ(Registry::instance().interfaces().size(), interfaces);
    EXPECT_EQ(Registry::instance().types().size(), types);
    EXPECT_EQ(interfaces, 11);
    // 51 is this module's 35 records and 16 lists; the other 5 types come from the other modules.
    EXPECT_EQ(types, 51 + 2 + 1 + 2);
}

// A WSDL generated from the terminal interface must yield, when read back, the address given, the
// operation's action and the namespace. Every registered interface must also produce well-formed
// XML.
TEST_F(RegistroServicosTest, TheWsdlOfARegisteredInterfaceDescribesItsPortAndActions) {
    const InvokableInterface& pdv = iface("U_ISDM_LogsIntegracaoPDVOffline", "IsDM");
    const QByteArray wsdl = wsdlDocument(pdv, "http://127.0.0.1:8080/soap/IsDM");
    // The service and port names used to read back are the interface name followed by "service"
    // and "Port".
    const Endpoint e = readWsdl(wsdl, "IsDMservice", "IsDMPort", "statusWS");
    EXPECT_TRUE(e.operationFound);
    EXPECT_EQ(e.address, "http://127.0.0.1:8080/soap/IsDM");
    EXPECT_EQ(e.soapAction, "urn:u_sDM-IsDM#statusWS");
    EXPECT_EQ(e.nameSpace, "urn:u_sDM-IsDM");
    // Every interface gives a well-formed document.
    for (const InvokableInterface& i : Registry::instance().interfaces()) {
        // Reading to the end is enough for QXmlStreamReader to report any well-formedness error.
        QXmlStreamReader xml(wsdlDocument(i, "http://127.0.0.1/"));
        while (!xml.atEnd()) xml.readNext();
        EXPECT_FALSE(xml.hasError()) << i.name.toStdString() << ": " << xml.errorString().toStdString();
    }
    // Asking to restrict the document to an operation the interface lacks is refused.
    EXPECT_THROW(wsdlDocument(pdv, "http://127.0.0.1/", {"naoExiste"}), orvex::Error);
}

}  // namespace
