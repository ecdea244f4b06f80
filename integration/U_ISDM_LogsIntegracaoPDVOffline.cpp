/*
 * Guards changes on the point-of-sale side and reaches the terminals' SOAP service.
 * OperacaoBloqueadaPDV lists the active terminals that have coupons and probes every offline
 * terminal's statusWS side by side. It then checks each row for an open cash register and stops at
 * the first refusal, showing a warning. LeParametroWebService supplies the service settings,
 * ObtemServicoPDV turns them into an IsDMSoap client, and WebServiceAtivo reports any call failure
 * as false. IsDM's registration is cached in a function-local record that RegistraIsDM fills and
 * IsDMRegistrado reads, registering on first use.
 */
#include "integration/U_ISDM_LogsIntegracaoPDVOffline.h"

#include <map>
#include <optional>

#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"
#include "platform/soap/SoapDeclarations.h"
#include "platform/ui/MessageDialogs.h"

namespace {

// The cached copy of IsDM's registration, shared by RegistraIsDM and IsDMRegistrado. As a
// function-local static it exists from the first call, and it stays empty until RegistraIsDM fills
// it.
std::unique_ptr<RegistroIsDM>& registro() {
    static std::unique_ptr<RegistroIsDM> r;
    return r;
}

// Prepares the query but does not open it: callers set its parameters and open it. The query is
// destroyed with the returned pointer.
std::unique_ptr<orvex::db::Query> novaQuery(const char* base, const QStringList& sql) {
    auto q = std::make_unique<orvex::db::Query>();
    q->setDatabaseName(QLatin1String(base));
    q->setSql(sql);
    return q;
}

// IsDM over a THTTPRIO: reads the WSDL (or uses the plain address) and calls statusWS.
class IsDMSoap : public IsDM {
public:
    explicit IsDMSoap(THTTPRIO cliente) : m_cliente(std::move(cliente)) {}
    // With a WSDL location, fetches the WSDL under the client's limits, throws on any status but
    // 200, and reads the statusWS endpoint for the client's Service and Port. Without one, builds
    // the endpoint from the plain URL plus IsDM's registered namespace and action pattern,
    // registering IsDM first if needed. For example, urn:u_sDM-IsDM#%operationName% becomes
    // urn:u_sDM-IsDM#statusWS. Failures are thrown to the caller.
    bool statusWS() override {
        orvex::soap::Endpoint e;
        if (!m_cliente.WSDLLocation.isEmpty()) {
            const auto wsdl = orvex::soap::httpGet(m_cliente.WSDLLocation, m_cliente.limits);
            if (wsdl.status != 200) throw orvex::Error(QStringLiteral("WSDL not available (HTTP %1)").arg(wsdl.status));
            e = orvex::soap::readWsdl(wsdl.body, m_cliente.Service, m_cliente.Port, QStringLiteral("statusWS"));
        } else {
            const RegistroIsDM* r = IsDMRegistrado();
            e = {m_cliente.URL, QString(r->actionPattern).replace("%operationName%", "statusWS"), r->nameSpace, true};
        }
        return orvex::soap::callBoolean(e, QStringLiteral("statusWS"), m_cliente.limits);
    }

private:
    THTTPRIO m_cliente;
};

// %1 is the mode word passed in, so the text names the PDV as Online or Offline; %2 and %3 are the
// terminal code and the company.
QString mensagemCaixaAberto(const char* modo, const QString& pdv, const QString& empresa) {
    return QStringLiteral(
               "Operação não permitida! Já existe Caixa Aberto no PDV %1! Para alterar os dados é necessário "
               "que todos os \"Caixas\" estejam fechados!\rPDV: %2 Empresa:%3")
        .arg(QLatin1String(modo), pdv, empresa);
}

}  // namespace

// One shared set of limits for the terminals' services. ObtemServicoPDV assigns it to each client
// it builds, and OperacaoBloqueadaPDV passes it to its probe set.
orvex::soap::Limits& LimitesWebServicePDV() {
    static orvex::soap::Limits l;
    return l;
}

// Registers IsDM with the data-provider operations plus statusWS, RecepcaoFechamento and
// CaixaAbertoConsulta. It then caches what the registry holds, not the local copy: after an
// earlier registration, the cached guid, namespace, encoding, action and operation names are the
// registry's. Each call replaces the cached record.
void RegistraIsDM() {
    using namespace orvex::soap;
    InvokableInterface i{QStringLiteral("U_ISDM_LogsIntegracaoPDVOffline"),
                         QStringLiteral("IsDM"),
                         QStringLiteral("{8A5B0E05-478B-4B76-9DA2-1ACC24122093}"),
                         QStringLiteral("urn:u_sDM-IsDM"),
                         QStringLiteral("urn:u_sDM-IsDM#%operationName%"),
                         QStringLiteral("utf-8"),
                         Style::Rpc,
                         dataProviderOperations()};
    i.operations << op("statusWS", "", "boolean")
                 << op("RecepcaoFechamento", "PacoteFechamento:string Id_Fechamento:double", "string")
                 << op("CaixaAbertoConsulta", "Sequencial_PDV:double", "string");
    Registry::instance().registerInterface(i);  // a second load finds it there
    const InvokableInterface* r = Registry::instance().interface(i.module, i.name);
    QStringList operacoes;
    // Only the operation names go into the cache, in the registry's order.
    for (const Operation& o : r->operations) operacoes << o.name;
    registro() =
        std::make_unique<RegistroIsDM>(RegistroIsDM{r->guid, r->nameSpace, r->encoding, r->soapAction, operacoes});
}

// Registers lazily: the first caller triggers RegistraIsDM, and later callers get the same cached
// record.
const RegistroIsDM* IsDMRegistrado() {
    if (!registro()) RegistraIsDM();
    return registro().get();
}

// Chooses the web-service setting of active offline terminals with all four columns filled: the
// given terminal's, or with 0 the one shared by the most terminals. For example, with 0, if three
// terminals use one host/URL/port/service combination and one uses another, the group with qtde 3
// wins. No matching row returns a TParametroWebService with all four strings empty.
TParametroWebService LeParametroWebService(double sequencialPDV) {
    auto q = novaQuery(
        "Data_Base",
        {QStringLiteral(
            "select q.* from( select count(p.SEQUENCIAL_PDV) qtde, p.WS_WSTAVI_HOST, p.WS_WSTAVI_URL, "
            "p.WS_WSTAVI_PORTA, p.WS_WSTAVI_SERVICO from orvex_pdv.pdv p where p.MODO_INTEGRACAO = 'OFFLINE' and "
            "p.WS_WSTAVI_HOST is not null and p.WS_WSTAVI_URL is not null and p.WS_WSTAVI_PORTA is not null and "
            "p.WS_WSTAVI_SERVICO is not null and nvl(p.ATIVO,0) = 1 and p.sequencial_pdv = decode(:pSequencialPDV, 0, "
            "p.sequencial_pdv, :pSequencialPDV) group by p.WS_WSTAVI_HOST, p.WS_WSTAVI_URL, p.WS_WSTAVI_PORTA, "
            "p.WS_WSTAVI_SERVICO order by qtde desc) q where rownum = 1")});
    q->paramByName(QStringLiteral("pSequencialPDV")).setAsFloat(sequencialPDV);
    q->open();
    TParametroWebService p;
    if (q->isEmpty()) return p;
    p.Host = q->fieldByName(QStringLiteral("WS_WSTavi_HOST")).asString();
    p.Porta = q->fieldByName(QStringLiteral("WS_WSTavi_PORTA")).asString();
    p.Servico = q->fieldByName(QStringLiteral("WS_WSTavi_SERVICO")).asString();
    p.URL = q->fieldByName(QStringLiteral("WS_WSTavi_URL")).asString();
    return p;
}

// When wsdlAlternativo is empty, the settings are read from the database for sequencialPDV.
// Otherwise the alternative WSDL and address are used, with the fixed service IsDMservice and port
// IsDMPort.
std::unique_ptr<IsDM> ObtemServicoPDV(bool usaWSDL, const QString& endereco, THTTPRIO* cliente,
                                      const QString& wsdlAlternativo, const QString& enderecoAlternativo,
                                      double sequencialPDV) {
    QString wsdl, url, servico, porta;
    if (wsdlAlternativo.isEmpty()) {
        const TParametroWebService p = LeParametroWebService(sequencialPDV);
        wsdl = p.Host;
        url = p.URL;
        servico = p.Servico;
        porta = p.Porta;
    } else {
        wsdl = wsdlAlternativo;
        url = enderecoAlternativo;
        servico = QStringLiteral("IsDMservice");
        porta = QStringLiteral("IsDMPort");
    }
    // A non-empty endereco overrides both; otherwise usaWSDL picks the WSDL location or the plain
    // URL. For example, usaWSDL false with an empty endereco puts url into c.URL.
    const QString alvo = !endereco.isEmpty() ? endereco : (usaWSDL ? wsdl : url);
    // The caller's client, when given, serves as the template, but its limits are replaced by the
    // terminals' limits.
    THTTPRIO c = cliente ? *cliente : THTTPRIO{};
    c.limits = LimitesWebServicePDV();
    // Only the fields of the chosen mode are set, and IsDMSoap::statusWS takes the WSDL path
    // whenever WSDLLocation is not empty.
    if (usaWSDL) {
        c.WSDLLocation = alvo;
        c.Service = servico;
        c.Port = porta;
    } else {
        c.URL = alvo;
    }
    return std::make_unique<IsDMSoap>(c);
}

// Always goes through the WSDL with the database settings. Those settings are read before the try,
// so a database error propagates; only errors from the call itself become false.
bool WebServiceAtivo(double sequencialPDV) {
    std::unique_ptr<IsDM> servico = ObtemServicoPDV(true, QString(), nullptr, QString(), QString(), sequencialPDV);
    try {
        return servico->statusWS();
    } catch (const std::exception&) {
        return false;  // no WSDL, no connection, a fault: the service is not running
    }
}

// True when the terminal has at least one ABERTURA row with SITUACAO 'A'.
bool CaixaAbertoOnline(double sequencialPDV) {
    auto q = novaQuery("data_base", {QStringLiteral("SELECT COUNT(1) \"QTDE\""),
                                     QStringLiteral("FROM ORVEX_PDV.ABERTURA"), QStringLiteral("WHERE SITUACAO = 'A'"),
                                     QStringLiteral("AND SEQUENCIAL_PDV = :P_SEQUENCIAL_PDV")});
    q->paramByName(QStringLiteral("P_SEQUENCIAL_PDV")).setAsFloat(sequencialPDV);
    q->open();
    return q->fieldByName(QStringLiteral("QTDE")).asInteger() > 0;
}

// Counts the terminal's offline coupons that are tied to no closing, online or offline. It leaves
// out coupons inside a recorded closing's opening-to-closing span, and coupons followed by a
// later-day queued closing reception that has no FECHAMENTO yet. Any coupon left means an open
// offline register.
bool CaixaAbertoOffline(double sequencialPDV) {
    auto q = novaQuery(
        "data_base",
        {"SELECT COUNT(1) QTDE",
         "FROM ORVEX_PDV.CUPOM C",
         "WHERE C.SEQUENCIAL_PDV = :P_SEQUENCIAL_PDV",
         "AND C.ID_FECHAMENTO IS NULL",
         "AND C.ID_FECHAMENTO_OFFLINE IS NULL",
         "AND C.ID_CUPOM_OFFLINE IS NOT NULL",
         "AND C.CRIACAO_DATA >= TO_DATE('01/01/2021', 'DD/MM/YYYY') --QUANDO CRIADO O REGISTRO PARA TABELA DE ABERTURA",
         "AND NOT EXISTS (SELECT 1",
         "FROM ORVEX_PDV.FECHAMENTO F",
         "WHERE F.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV",
         "AND F.DATA_FECHAMENTO > C.CRIACAO_DATA",
         "AND F.DATA_ABERTURA <= C.CRIACAO_DATA)",
         "AND NOT EXISTS",
         "(SELECT 1",
         "FROM ORVEX_PDV.FILA_RECEPCAO_FECHAMENTO FF",
         "WHERE FF.SEQUENCIAL_PONTO_VENDA = C.SEQUENCIAL_PDV",
         "AND FF.DATA > TRUNC(C.CRIACAO_DATA)",
         "AND NOT EXISTS",
         "(SELECT 1",
         "FROM ORVEX_PDV.FECHAMENTO F",
         "WHERE FF.ID_FECHAMENTO_OFFLINE = F.ID_FECHAMENTO_OFFLINE",
         "AND FF.SEQUENCIAL_PONTO_VENDA = F.SEQUENCIAL_PDV))"});
    q->paramByName(QStringLiteral("P_SEQUENCIAL_PDV")).setAsFloat(sequencialPDV);
    q->open();
    return q->fieldByName(QStringLiteral("QTDE")).asInteger() > 0;
}

// A codigoEmpresa of 0 matches every company. The rows are active ONLINE or OFFLINE terminals with
// at least one coupon, ordered by company.
bool OperacaoBloqueadaPDV(double codigoEmpresa) {
    auto q =
        novaQuery("Data_Base",
                  {"select p.codigo_empresa, pd.sequencial_pdv, pd.modo_integracao, pd.codigo_pdv",
                   "from orvex_pdv.parametro_empresa p,", "orvex_pdv.pdv pd",
                   "where p.codigo_empresa = pd.codigo_empresa", "and nvl(pd.ativo,0) = 1",
                   "and p.codigo_empresa = decode(:p_codigo_empresa ,0, p.codigo_empresa,:p_codigo_empresa)",
                   "and pd.modo_integracao in ('ONLINE','OFFLINE')", "and exists (select 1", "from orvex_pdv.cupom c",
                   "where c.sequencial_pdv = pd.sequencial_pdv)", "order by p.codigo_empresa"});
    q->paramByName(QStringLiteral("p_codigo_empresa")).setAsFloat(codigoEmpresa);
    q->open();

    // The offline terminals' services are asked side by side first (their parameters read in row
    // order); the rows are then examined in the guard's order, each offline one waiting for its own
    // answer only: at the first refusal the probes still running are cancelled.
    std::map<double, size_t> sondas;
    // sondas maps a terminal's sequencial to the index of its probe in probes, so the second pass
    // waits on that terminal's own answer.
    std::vector<orvex::soap::Probe> probes;
    for (q->first(); !q->eof(); q->next()) {
        if (q->fieldByName(QStringLiteral("modo_integracao")).asString() == QLatin1String("ONLINE")) continue;
        const double pdv = q->fieldByName(QStringLiteral("sequencial_pdv")).asFloat();
        const TParametroWebService p = LeParametroWebService(pdv);
        sondas[pdv] = probes.size();
        probes.push_back({p.Host, p.Servico, p.Porta, QStringLiteral("statusWS")});
    }
    // Held in an optional so that reset can end the probe set before the dialog is shown or the
    // error is rethrown.
    std::optional<orvex::soap::ProbeSet> ativos(std::in_place, std::move(probes), LimitesWebServicePDV());

    QString mensagem;
    bool recusada = false;
    // The loop stops at the first refusal, so at most one message is shown and the terminals after
    // it are not examined.
    for (q->first(); !q->eof() && !recusada; q->next()) {
        const double pdv = q->fieldByName(QStringLiteral("sequencial_pdv")).asFloat();
        const QString codigoPdv = q->fieldByName(QStringLiteral("codigo_pdv")).asString();
        const QString empresa = q->fieldByName(QStringLiteral("codigo_empresa")).asString();
        try {
            if (q->fieldByName(QStringLiteral("modo_integracao")).asString() == QLatin1String("ONLINE")) {
                if (CaixaAbertoOnline(pdv)) {
                    recusada = true;
                    mensagem = mensagemCaixaAberto("Online", codigoPdv, empresa);
                }
            } else if (!ativos->answer(sondas.at(pdv))) {
                recusada = true;
                mensagem = QStringLiteral(
                               "Operação não permitida! Webservice do PDV fora de operação! Para alterar os "
                               "dados é necessário que o WebServie esteja Ativo!\rPDV: %1 Empresa:%2")
                               .arg(codigoPdv, empresa);
            } else if (CaixaAbertoOffline(pdv)) {
                recusada = true;
                mensagem = mensagemCaixaAberto("Offline", codigoPdv, empresa);
            }
        } catch (...) {
            ativos.reset();
            if (!mensagem.isEmpty()) orvex::ui::messageDlg(mensagem, orvex::ui::MsgType::Warning, orvex::ui::Btn::OK);
            throw;
        }
    }
    ativos.reset();  // the answers no longer needed are not waited for
    // The warning appears only on a refusal, and the return value tells the caller to refuse the
    // change.
    if (!mensagem.isEmpty()) orvex::ui::messageDlg(mensagem, orvex::ui::MsgType::Warning, orvex::ui::Btn::OK);
    return recusada;
}
