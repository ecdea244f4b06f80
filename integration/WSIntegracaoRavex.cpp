/*
 * Registers the Ravex SiviraFull monitoring service with the SOAP runtime registry under the
 * module name kModulo. It registers three bindings: a document-style SOAP binding, and rpc-style
 * HTTP GET and HTTP POST bindings, followed by the records and lists their operations name.
 * operacoesSoap builds the operation list once, and operacoesHttp derives both HTTP lists from it.
 * registraTipos then registers every type through the helpers registro, herdeiro, registroComItens
 * and lista, all of which use the same module and namespace. RegistraWSIntegracaoRavex is the only
 * entry point and returns at once if the module is already registered.
 */
#include "integration/WSIntegracaoRavex.h"

#include "platform/soap/SoapDeclarations.h"

using namespace orvex::soap;

namespace {

// The service's namespace; its SOAP binding's action is this URI, "/" and the operation.
const char* const kNamespace = "http://www.ravex.com.br/SiviraFullWebService";
// Module name passed to every interface and type registered here; RegistraWSIntegracaoRavex also
// uses it to check whether registration already happened.
const char* const kModulo = "WSIntegracaoRavex";

// Builds the 27 SOAP operations, each from an operation name, a parameter text of space-separated
// name:type pairs and a result type. GravarLog is given no result type. A result ending in 2 names
// a record or list whose XML name drops the 2; operacoesHttp relies on that suffix.
QList<Operation> operacoesSoap() {
    // Parameter text shared by sgrImportarProgramacao, sgrAdicionarProgramacao and
    // sgrEditarProgramacao.
    const char* prog = "Login:string Senha:string CNPJUnidade:string IdUnidade:int programacao:programacao";
    // Parameter text shared by RetornarViagemDevolucao and RetornarAnomalias; RetornarNFsEntregues
    // spells out the same pairs without viagensCanceladas.
    const char* devol =
        "Login:string Senha:string CNPJEmissor:string viagemFechadas:boolean viagensCanceladas:boolean "
        "periodoHoras:int";
    // The types in these signatures, such as programacao, Viagem or ArrayOfAnomalia2, are
    // registered later by registraTipos, after the interfaces.
    return {
        op("sgrImportarProgramacao", prog, "sgrAdicionarProgramacaoResult"),
        op("sgrAdicionarProgramacao", prog, "sgrAdicionarProgramacaoResult"),
        op("sgrCancelaProgramacao",
           "Login:string Senha:string CNPJUnidade:string IdUnidade:int cdProgramacao:string "
           "cdMotivoCancelaProg:string dsDetalhamentoCancela:string dsEmail:string",
           "sgrCancelaProgramacaoResult2"),
        op("sgrEditarProgramacao", prog, "sgrEditarProgramacaoResult"),
        op("sgrRetornaReservasCliente",
           "Login:string Senha:string CNPJUnidade:string IdUnidade:int dtInicial:dateTime dtFinal:dateTime",
           "sgrRetornaReservasClienteResult2"),
        op("Autenticar", "Login:string Senha:string", "Retorno2"),
        op("ImportarViagem", "Login:string Senha:string Viagem:Viagem", "Retorno2"),
        op("ImportarVendedor", "Login:string Senha:string Vendedor:Pessoa", "Retorno2"),
        op("ImportarGerente", "Login:string Senha:string Gerente:Pessoa", "Retorno2"),
        op("ImportarSupervisor", "Login:string Senha:string Supervisor:Pessoa", "Retorno2"),
        op("ImportarPromotor", "Login:string Senha:string Promotor:Pessoa", "Retorno2"),
        op("ImportarMotorista", "Login:string Senha:string Motorista:Motorista", "Retorno2"),
        op("GravarLog", "Login:string Senha:string Texto:string Arquivo:string"),
        op("ImportarCliente", "Login:string Senha:string Cliente:Cliente", "Retorno2"),
        op("ImportarTransportadora", "Login:string Senha:string Transportadora:Transportadora", "Retorno2"),
        op("ImportarProduto", "Login:string Senha:string Produto:Produto", "Retorno2"),
        op("RetornarViagemDevolucao", devol, "ArrayOfRetornoDevolucao2"),
        op("CancelarViagem", "Login:string Senha:string IdViagem:int Identificador:string Cnpj:string Anomalia:string",
           "Retorno2"),
        op("ConsultaIndicadores",
           "Login:string Senha:string IdUnidade:int TipoRetorno:string CNPJTransportadora:string "
           "InicioPeriodo:dateTime FimPeriodo:dateTime",
           "ArrayOfIndicadores"),
        op("ImportarRoteiroViagem", "Login:string Senha:string Roteiro:RoteiroViagem", "Retorno2"),
        op("RetornarAnomalias", devol, "ArrayOfAnomalia2"),
        op("RetornarNFsEntregues",
           "Login:string Senha:string CNPJEmissor:string viagemFechadas:boolean periodoHoras:int",
           "ArrayOfNotaEntregue2"),
        op("RetornarStatusVeiculo", "Login:string Senha:string Placa:string", "StatusVeiculo2"),
        op("ConsultarPlacaDisponivel", "Login:string Senha:string Placa:string", "StatusVeiculo2"),
        op("ImportarViagemFaturada", "Login:string Senha:string Viagem:Viagem", "Retorno2"),
        op("ImportarViagemPlanejada", "Login:string Senha:string ViagemPlanejada:ViagemPlanejada", "Retorno2"),
        op("CancelarViagemPlanejada", "Login:string Senha:string IdViagem:int Identificador:string Anomalia:string",
           "Retorno2"),
    };
}

// The HTTP GET and POST bindings: the SOAP operations of these names, every parameter text and
// the results typed with the records without the 2.
QList<Operation> operacoesHttp(const QList<Operation>& soap) {
    // The eleven operations that the HTTP bindings expose; an operation is picked by name, so
    // renaming one in operacoesSoap without renaming it here drops it from both HTTP bindings.
    static const char* const nomes[] = {"sgrCancelaProgramacao",
                                        "sgrRetornaReservasCliente",
                                        "Autenticar",
                                        "GravarLog",
                                        "RetornarViagemDevolucao",
                                        "CancelarViagem",
                                        "RetornarAnomalias",
                                        "RetornarNFsEntregues",
                                        "RetornarStatusVeiculo",
                                        "ConsultarPlacaDisponivel",
                                        "CancelarViagemPlanejada"};
    QList<Operation> ops;
    // The outer loop runs over nomes, so the result follows this list's order, not the SOAP order.
    // A name missing from soap adds nothing, and a name listed twice in soap would be added twice.
    for (const char* n : nomes)
        for (const Operation& o : soap)
            if (o.name == QLatin1String(n)) {
                // Works on a copy so the SOAP operations keep their typed parameters.
                Operation h = o;
                // Every parameter becomes text, e.g. sgrRetornaReservasCliente's IdUnidade:int and
                // dtInicial:dateTime both turn into string.
                for (Param& p : h.params) p.type = QStringLiteral("string");
                // Drops one trailing 2, e.g. Retorno2 becomes Retorno, ArrayOfAnomalia2 becomes
                // ArrayOfAnomalia, and ArrayOfIndicadores stays as it is. Each resulting name is
                // registered by registraTipos through herdeiro or lista.
                if (h.result.endsWith(u'2')) h.result.chop(1);
                ops << h;
            }
    return ops;
}

// Registers a record whose program name and XML name are both nome, with its fields parsed from
// the name:type text.
void registro(const char* nome, const char* assinatura) {
    const QString ns = QLatin1String(kNamespace);
    Registry::instance().registerType(recordType(kModulo, nome, nome, ns, fields(assinatura, true)));
}

// A record that only inherits from its twin suffixed 2: same fields, the XML name without the 2.
void herdeiro(const char* nome, const char* base) {
    // The base must already be registered in this module, which is why each herdeiro call in
    // registraTipos comes right after its twin's registration.
    const RemotableType* b = Registry::instance().type(QLatin1String(base), QLatin1String(kModulo));
    // Copies the base's fields, so the heir always has the same fields its twin had when it was
    // registered.
    RemotableType t = recordType(kModulo, nome, nome, QLatin1String(kNamespace), b->fields);
    // Records the twin as the base type, so the heir is declared as inheriting from it, not merely
    // as a copy.
    t.base = QLatin1String(base);
    Registry::instance().registerType(t);
}

// Like registro, but for a record with an array field: campo is the field and item is the element
// name given to its items, e.g. Table with items Table1.
void registroComItens(const char* nome, const char* assinatura, const char* campo, const char* item) {
    QList<FieldDecl> fs = fields(assinatura, true);
    setItemName(fs, campo, item);
    Registry::instance().registerType(recordType(kModulo, nome, nome, QLatin1String(kNamespace), fs));
}

// Types whose name ends in 2 go on the wire under the name without the 2.
QString nomeXml(const char* nome) {
    // Chops only one trailing 2, e.g. ArrayOfNotaEntregue2 becomes ArrayOfNotaEntregue, while
    // ArrayOfEntrega is unchanged.
    QString n = QLatin1String(nome);
    if (n.endsWith(u'2')) n.chop(1);
    return n;
}

// Registers a list type named nome whose items are of type item; through nomeXml, the list
// ArrayOfAnomalia2 and the list ArrayOfAnomalia share the XML name ArrayOfAnomalia.
void lista(const char* nome, const char* item) {
    Registry::instance().registerType(
        listType(kModulo, nome, nomeXml(nome), QLatin1String(kNamespace), QLatin1String(item)));
}

// Field types are named before they are registered: sgrRetornaReservasCliente, ArrayOfTable1 and
// the other arrays are referenced in fields here but registered further down or at the end. Each
// heir follows its twin so that herdeiro can look the twin up.
void registraTipos() {
    const QString ns = QLatin1String(kNamespace);
    Registry& r = Registry::instance();
    // Registered directly, not through registro, because its XML name differs from its program
    // name.
    r.registerType(recordType(kModulo, "sgrRetornaReservasClienteResult2", "sgrRetornaReservasClienteResult", ns,
                              fields("sgrRetornaReservasCliente:sgrRetornaReservasCliente", true)));
    // ReturnDataset and ReturnDataset2 share the XML name ReturnDataset and the same schema field;
    // sgrAdicionarProgramacaoResult uses the first and sgrEditarProgramacaoResult the second.
    r.registerType(recordType(kModulo, "ReturnDataset", "ReturnDataset", ns, fields("schema:xml", true)));
    r.registerType(recordType(kModulo, "ReturnDataset2", "ReturnDataset", ns, fields("schema:xml", true)));
    registroComItens("sgrRetornaReservasCliente", "Table:ArrayOfTable1", "Table", "Table1");
    // Must stay after its twin on the line above.
    herdeiro("sgrRetornaReservasClienteResult", "sgrRetornaReservasClienteResult2");
    registro("sgrAdicionarProgramacaoResult", "ReturnID:int ReturnDescription:string ReturnDataset:ReturnDataset");
    r.registerType(
        recordType(kModulo, "Retorno2", "Retorno", ns, fields("Id:int Mensagem:string Identificador:string", true)));
    herdeiro("Retorno", "Retorno2");
    registro("Table1",
             "CDMONIT:string CDPROGRAMACAO:string NRPLACA:string CARRETA1:string NRCPFMOT:string DSMOT:string "
             "FLSITUACAO:string DSFLSITUACAO:string CDCIDORIG:string DSNOMECIDORIG:string CDCIDDEST:string "
             "DSNOMECIDDEST:string NRCONTROLEPROGRAMACAO1:string NRCONTROLEPROGRAMACAO2:string "
             "NRCONTROLEPROGRAMACAO3:string NRCONTROLEPROGRAMACAO4:string NRCONTROLEPROGRAMACAO6:string "
             "DTINCL:dateTime CARACTERISTICAVEICULO:string DSNOMEDESTINATARIO:string DTPREVORIG:dateTime "
             "DTPREVCHEGADA:dateTime DTULTPOS:dateTime PROGRAMADORINCLUSAO:string");
    r.registerType(recordType(kModulo, "sgrCancelaProgramacaoResult2", "sgrCancelaProgramacaoResult", ns,
                              fields("Codigo:int Mensagem:string", true)));
    herdeiro("sgrCancelaProgramacaoResult", "sgrCancelaProgramacaoResult2");
    registro("sgrEditarProgramacaoResult", "ReturnID:int ReturnDescription:string ReturnDataset:ReturnDataset2");
    // The programacao parameter of the three programming operations; its destinatarios array
    // carries DestinatarioProgramacao elements.
    registroComItens("programacao",
                     "nrProgramacao:string cdProduto:string vlPeso:decimal cdTipoCarga:string "
                     "nrCGCCPFLocalCarregamento:string dtPrevIniCarreg:dateTime dtPrevFimCarreg:dateTime "
                     "dtConfirmacao:dateTime destinatarios:ArrayOfDestinatarioProgramacao",
                     "destinatarios", "DestinatarioProgramacao");
    registro("DestinatarioProgramacao",
             "nrCGCCPFLocalDescarga:string dsCliDestino:string cdCidDestino:string dtPrevChegada:dateTime "
             "cdProdutoDestinatario:string vlProdutoDestinatario:decimal nrControleProgramacao1:string "
             "Observacao:string flTrocaNota:string");
    // Viagem's Entregas array is registered without an item name, unlike ViagemPlanejada's
    // Entregas, which goes through registroComItens.
    registro("Viagem",
             "Identificador:string EstimativaInicio:dateTime EstimativaFim:dateTime IdCliente:int IdEmbarcador:int "
             "IdUnidade:int CNPJUnidade:string IdCooperativa:int IdTransportadora:int CodigoOrigem:string "
             "Origem:string CodigoDestino:string Destino:string TemperaturaMinima:int TemperaturaMaxima:int "
             "Produto:string Observacoes:string Motorista:string Placa:string FoneMotorista:string Tipo:string "
             "Peso:decimal Valor:decimal Cubagem:decimal ViagemPrioritaria:int Entregas:ArrayOfEntrega "
             "NumeroOrdemCarregamento:string KmEstimado:decimal QtdCaixas:int PossuiOrdemEspecial:boolean "
             "InicioCarregamento:dateTime FimCarregamento:dateTime InicioPreFrio:dateTime");
    // The Anomalia field ItensDevolvidos carries ItemAnomalia elements, while the field of the
    // same name in RetornoDevolucao carries ItemDevolucao.
    registroComItens("Anomalia",
                     "TipoRetorno:int SenhaControle:string CodigoMotivo:string Motivo:string IdSetor:int Setor:string "
                     "IdArea:int Area:string Observacao:string IdUsuario:int IdOperador:int LoginUsuario:string "
                     "Operador:string NumeroViagem:string CNPJUnidade:string NumeroNF:string SerieNF:string "
                     "Placa:string IdViagem:int DevolucaoContabil:boolean ItensDevolvidos:ArrayOfItemAnomalia",
                     "ItensDevolvidos", "ItemAnomalia");
    registro("CoordenadaRoteiro", "Latitude:decimal Longitude:decimal Orderm:int");
    registro("Indicadores",
             "TripId:int EfetividadeNF:decimal Devolucao:decimal Reentrega:decimal ViagensAprovadasFrio:decimal "
             "Homologacao:decimal Largada:decimal Motivo:string");
    registroComItens("RoteiroViagem",
                     "Identificador:string Placa:string Coordenadas:ArrayOfCoordenadaRoteiro Observacoes:string",
                     "Coordenadas", "CoordenadaRoteiro");
    registroComItens("ViagemPlanejada",
                     "Id:int Identificador:string DataCriacao:dateTime DataEstimada:dateTime CodigoRota:string "
                     "IdVeiculo:int PesoTotal:decimal PesoLiquidoTotal:decimal CubagemTotal:decimal "
                     "ValorTotal:decimal QtdCaixas:int QtdEntregas:int DataConfirmacao:dateTime Observacoes:string "
                     "KmEstimado:decimal IdEmbarcador:int IdUnidade:int IdCooperativa:int IdTransportadora:int "
                     "Status:int Placa:string CNPJUnidade:string OrdemEmbarque:string Doca:string "
                     "Entregas:ArrayOfEntregaPlanejada",
                     "Entregas", "EntregaPlanejada");
    registro("EntregaPlanejada",
             "Id:int DataCriacao:dateTime CodigoCliente:string IdReferencia:int PesoTotal:decimal "
             "PesoLiquidoTotal:decimal CubagemTotal:decimal ValorTotal:decimal QtdCaixas:int Sequencia:int "
             "Observacoes:string Status:int EstimativaInicio:dateTime EstimativaFim:dateTime");
    r.registerType(recordType(kModulo, "StatusVeiculo2", "StatusVeiculo", ns,
                              fields("Placa:string Status:string CodigoStatus:int", true)));
    herdeiro("StatusVeiculo", "StatusVeiculo2");
    registro("ItemAnomalia",
             "Codigo:string QtdeDevolvida:decimal PesoBrutoDevolvido:decimal PesoLiquidoDevolvido:decimal "
             "NFDevolucao:string SerieNFDevolucao:string CodigoMotivo:string Motivo:string IdSetor:int Setor:string "
             "IdArea:int Area:string");
    registro("NotaEntregue",
             "Identificador:string IdViagem:int Placa:string NotaFiscal:string Serie:int InicioEntrega:dateTime "
             "ConclusaoEntrega:dateTime EntregaManual:boolean IdOperador:int Operador:string");
    registro("Pessoa", "Cargo:string Celular:string Codigo:string Email:string Fone:string Nome:string");
    registro("Motorista",
             "Apelido:string Nome:string Endereco:string Complemento:string Cep:string Cidade:string Estado:string "
             "RG:string CPF:string CNH:string Categoria:string TelefoneCasa:string Celular:string Email:string "
             "DataAdmissao:dateTime DataDemissao:dateTime Ativo:boolean LicencaMotoristaVencimento:dateTime "
             "DataLicenca:dateTime NomePai:string NomeMae:string TempoServico:int DataValidadeCNH:dateTime "
             "TelefoneTrabalho:string");
    registro("Item",
             "Sequencia:unsignedByte Codigo:string Descricao:string Unidade:string Quantidade:decimal "
             "ValorUnitario:decimal PesoUnitario:decimal PesoTotalBruto:decimal PesoTotalLiquido:decimal "
             "PesoLiquidoUnitario:decimal CubagemUnitaria:decimal Lote:string ValidoAte:dateTime "
             "FabricadoEm:dateTime DiasValidade:int");
    registro("Entrega",
             "Sequencia:short Codigo:string Referencia:string Latitude:decimal Longitude:decimal "
             "EstimativaInicio:dateTime EstimativaFim:dateTime Peso:decimal Cubagem:decimal Valor:decimal "
             "Endereco:string Bairro:string Cidade:string TipoCliente:string NotasFiscais:ArrayOfNotaFiscal "
             "QtdCaixas:int TempoEntrega:int IniRecebManha:string FimRecebManha:string IniRecebTarde:string "
             "FimRecebTarde:string");
    registro("NotaFiscal",
             "Sequencia:short Numero:string Serie:int TipoOperacao:string Referencia:string "
             "EstimativaInicio:dateTime EstimativaFim:dateTime Peso:decimal PesoLiquido:decimal Cubagem:decimal "
             "Valor:decimal Observacoes:string CodigoVendedor:string CodigoPromotor:string CodigoSupervisor:string "
             "CodigoGerente:string IdVendedor:string NomeVendedor:string FoneVendedor:string EmailVendedor:string "
             "NomeSupervisor:string FoneSupervisor:string EmailSupervisor:string IdPromotor:string "
             "NomePromotor:string FonePromotor:string EmailPromotor:string IdGerente:string NomeGerente:string "
             "FoneGerente:string EmailGerente:string Itens:ArrayOfItem DivisaoEmpresarial:int NumeroOrdem:string "
             "QtdCaixas:int OrdemEspecial:boolean NumeroPedido:int");
    // Item type for both ArrayOfRetornoDevolucao lists registered at the end.
    registroComItens("RetornoDevolucao",
                     "TipoRetorno:int SenhaControle:string CodigoMotivo:string Motivo:string NumeroViagem:string "
                     "CNPJUnidade:string NumeroNF:string Placa:string IdViagem:int "
                     "ItensDevolvidos:ArrayOfItemDevolucao",
                     "ItensDevolvidos", "ItemDevolucao");
    registro("ItemDevolucao",
             "Codigo:string QtdeDevolvida:decimal ValorDevolvido:decimal PesoBrutoDevolvido:decimal "
             "PesoLiquidoDevolvido:decimal CubagemDevolida:decimal NFDevolucao:string SerieNFDevolucao:string");
    registro("Cliente",
             "Latitude:decimal Longitude:decimal Nome:string Cidade:string Codigo:string Endereco:string "
             "Email:string Telefone:string Cep:string Bairro:string");
    registro("Transportadora",
             "Nome:string NomeFantasia:string CNPJ:string Endereco:string Complemento:string CEP:string "
             "Cidade:string Estado:string Fone:string Fax:string Celular:string Fone2:string Email:string "
             "Skype:string Email2:string EmailsPanico:string Observacoes:string Website:string Unidade:boolean "
             "Cooperativa:boolean");
    registro("Produto",
             "Codigo:string Descricao:string Peso:decimal Cubagem:decimal Valor:decimal Unidade:string Status:int");

    // Lists come last. Three names are registered in pairs with and without the 2: the 2 variant
    // is the SOAP result and the plain one is the HTTP result produced by operacoesHttp.
    lista("ArrayOfEntrega", "Entrega");
    lista("ArrayOfTable1", "Table1");
    lista("ArrayOfDestinatarioProgramacao", "DestinatarioProgramacao");
    // Both Anomalia lists go on the wire as ArrayOfAnomalia.
    lista("ArrayOfAnomalia2", "Anomalia");
    lista("ArrayOfAnomalia", "Anomalia");
    lista("ArrayOfItemAnomalia", "ItemAnomalia");
    lista("ArrayOfCoordenadaRoteiro", "CoordenadaRoteiro");
    lista("ArrayOfEntregaPlanejada", "EntregaPlanejada");
    lista("ArrayOfNotaEntregue2", "NotaEntregue");
    lista("ArrayOfNotaEntregue", "NotaEntregue");
    lista("ArrayOfIndicadores", "Indicadores");
    lista("ArrayOfNotaFiscal", "NotaFiscal");
    lista("ArrayOfItem", "Item");
    lista("ArrayOfItemDevolucao", "ItemDevolucao");
    lista("ArrayOfRetornoDevolucao2", "RetornoDevolucao");
    lista("ArrayOfRetornoDevolucao", "RetornoDevolucao");
}

}  // namespace

// Registers the three Ravex bindings and then all the types, at most once per registry.
void RegistraWSIntegracaoRavex() {
    Registry& r = Registry::instance();
    const QString modulo = QLatin1String(kModulo);
    // A second call finds the module and returns, so neither interfaces nor types are registered
    // twice.
    if (r.isRegistered(modulo)) return;
    const QString ns = QLatin1String(kNamespace);
    // Built once here and used both for the SOAP binding and as the source of the two HTTP lists.
    const QList<Operation> soap = operacoesSoap();
    // SOAP binding in document style; the action is the namespace, a slash and the operation name,
    // e.g. the namespace followed by /Autenticar.
    r.registerInterface({modulo,
                         QStringLiteral("SiviraFullWebServiceSoap"),
                         {},
                         ns,
                         ns + QStringLiteral("/%operationName%"),
                         QStringLiteral("utf-8"),
                         Style::Document,
                         soap});
    // HTTP GET binding in rpc style with an empty action text, holding the eleven string-typed
    // operations.
    r.registerInterface({modulo,
                         QStringLiteral("SiviraFullWebServiceHttpGet"),
                         {},
                         ns,
                         {},
                         QStringLiteral("utf-8"),
                         Style::Rpc,
                         operacoesHttp(soap)});
    // HTTP POST binding; operacoesHttp is called again and yields the same list as for GET.
    r.registerInterface({modulo,
                         QStringLiteral("SiviraFullWebServiceHttpPost"),
                         {},
                         ns,
                         {},
                         QStringLiteral("utf-8"),
                         Style::Rpc,
                         operacoesHttp(soap)});
    // Runs only on first registration, after all three interfaces are in place.
    registraTipos();
}
