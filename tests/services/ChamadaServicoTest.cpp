// Registered operations called through the module's SOAP client against peers that gSOAP
// generated from the module's own WSDL (an independent SOAP implementation), on loopback.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <ctime>

#include "module/ModuleLifecycle.h"
#include "platform/core/Exceptions.h"
#include "platform/soap/ServiceClient.h"
#include "tests/support/ModuleFixture.h"

using namespace orvex::soap;

namespace {

// A generated peer as a child process; it prints its port and ends when its stdin closes.
class Peer {
public:
    // Looks in the test binary's folder and then in ../bin; if both hold an executable, the ../bin
    // one is used because the loop overwrites m_path. An empty path means the peer was not built.
    explicit Peer(const QString& name) {
        const QString dir = QCoreApplication::applicationDirPath();
        for (const QString& p : {dir + "/" + name, dir + "/../bin/" + name})
            if (QFileInfo(p).isExecutable()) m_path = p;
    }
    // Closing stdin is the peer's signal to end; a peer still running after 3 s is killed.
    ~Peer() {
        if (m_proc.state() == QProcess::NotRunning) return;
        m_proc.closeWriteChannel();
        if (!m_proc.waitForFinished(3000)) {
            m_proc.kill();
            m_proc.waitForFinished();
        }
    }
    bool available() const { return !m_path.isEmpty(); }
    // The peer's stderr goes to the test's own. start waits up to 5 s to start and up to 5 s for
    // each read until a whole line arrives. That first line is the port; a line that is not a
    // number gives 0 and so a failed start.
    bool start() {
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.start(m_path, {});
        if (!m_proc.waitForStarted(5000)) return false;
        while (!m_proc.canReadLine())
            if (!m_proc.waitForReadyRead(5000)) return false;
        m_port = m_proc.readLine().trimmed().toInt();
        return m_port > 0;
    }
    // Always the loopback address, on the port the peer printed.
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }

private:
    QString m_path;
    QProcess m_proc;
    int m_port = 0;
};

class ChamadaServicoTest : public ModuleFixture {
protected:
    ChamadaServicoTest() { attach = false; }
    // Starts the named peer, or skips the test where gSOAP was not there to generate it.
    std::unique_ptr<Peer> peer(const char* name) {
        // A peer that was not built gives nullptr, so the test is skipped. A peer that was built
        // but did not start is still returned, with a failure recorded.
        auto p = std::make_unique<Peer>(name);
        if (!p->available()) return nullptr;
        if (!p->start()) ADD_FAILURE() << "the peer " << name << " did not start";
        return p;
    }
};

// Skips when the peer is missing and ends the test when the peer failed to start, since peer has
// then added a failure.
#define PEER_OR_SKIP(var, name)                                            \
    auto var = peer(name);                                                 \
    if (!var) GTEST_SKIP() << name << " was not built (gSOAP is missing)"; \
    if (HasFailure()) return

// A record of the given type with each field set in the order given.
Record rec(const char* type, std::initializer_list<std::pair<const char*, QVariant>> fields) {
    Record r(type);
    for (const auto& [k, v] : fields) r.set(k, v);
    return r;
}

// Wraps a record as a QVariant so it can go into argument lists and list fields.
QVariant v(const Record& r) {
    return QVariant::fromValue(r);
}

TEST_F(ChamadaServicoTest, RpcEncodedInIso88591WithAFault) {
    PEER_OR_SKIP(atm, "soap_peer_atm");
    const ServiceClient c = ServiceClient::registered("U_AverbacaoSeguroATM", "ATMWebSvrPortType", atm->url());
    const QString xml = QStringLiteral("<CTe>Ação & \"cotação\" € 3</CTe>");
    // The peer echoes every argument, so the accents, the ampersand, the quotes and the euro sign
    // must all reach it and come back unchanged.
    const CallResult r = c.call("averbaCTe", {"usuário", "segredo", "ATM-1", xml});
    EXPECT_EQ(r.result.toString(), "AVERBADO usuario=usuário codatm=ATM-1 xml=" + xml);
    EXPECT_EQ(c.call("listaErros", {"u", "s", "X<1>"}).result.toString(), "<erros usuario=\"u\" codatm=\"X<1>\"/>");

    // The request itself: Latin-1 bytes, what Latin-1 cannot hold as a character reference.
    const InvokableInterface& atmDecl = c.interfaceDecl();
    // buildRequest is called on its own to inspect the bytes. á is the single Latin-1 byte 0xE1,
    // and €, which Latin-1 lacks, becomes the character reference &#8364;.
    const QByteArray req = buildRequest(atmDecl, *atmDecl.operation("averbaCTe"), {"usuário", "s", "1", "€"});
    EXPECT_TRUE(req.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    EXPECT_TRUE(req.contains("usu\xE1rio")) << req.toStdString();
    EXPECT_TRUE(req.contains("&#8364;"));
    EXPECT_TRUE(req.contains("<NS1:averbaCTe xmlns:NS1=\"urn:ATMWebSvr\">"));

    // Wrong credentials come back as a SoapFault carrying the fault string, a code ending in
    // Client and the detail, never as a normal result.
    try {
        c.call("averbaCTe", {"usuário", "errada", "ATM-9", "<x/>"});
        FAIL() << "a fault was taken for an answer";
    } catch (const SoapFault& f) {
        EXPECT_EQ(f.faultString, "Usuario ou senha invalidos");
        EXPECT_TRUE(f.faultCode.endsWith("Client")) << f.faultCode.toStdString();
        EXPECT_EQ(f.detail, "codatm ATM-9");
        EXPECT_TRUE(f.message().contains("Usuario ou senha invalidos"));
    }
}

// An rpc result that is a list of CepStruct records, decoded with their accented texts intact.
TEST_F(ChamadaServicoTest, RpcEncodedListOfRecordsAsResult) {
    PEER_OR_SKIP(cep, "soap_peer_cep");
    const ServiceClient c = ServiceClient::registered("WS_CEP", "ISDMCep", cep->url());
    const QVariantList lista = c.call("ConsultaCep", {"chave", "01001-000", "Sé"}).result.toList();
    ASSERT_EQ(lista.size(), 2);
    const Record primeiro = lista[0].value<Record>();
    EXPECT_EQ(primeiro.type(), "CepStruct");
    EXPECT_EQ(primeiro.value("cep").toString(), "01001-000");
    EXPECT_EQ(primeiro.value("endereco").toString(), "Rua da Consolação");
    EXPECT_EQ(primeiro.value("nome_munic").toString(), "São Paulo");
    EXPECT_EQ(primeiro.value("cod_munic").toString(), "3550308");
    EXPECT_EQ(primeiro.value("bairro").toString(), "Sé");
    EXPECT_EQ(lista[1].value<Record>().value("uf").toString(), "RJ");
    EXPECT_THROW(c.call("ConsultaCep", {"outra", "01001-000", ""}), SoapFault);
    // A parameter count that does not match the declaration never reaches the wire.
    EXPECT_THROW(c.call("ConsultaCep", {"chave"}), orvex::Error);
    EXPECT_THROW(c.call("NaoExiste", {}), orvex::Error);
}

// A trip with two deliveries; the first holds one invoice with two items. The quantities are given
// once as a string and once as a double, and the start time is at UTC−3. Only comIdentificador
// sets the optional Identificador.
Record viagem(bool comIdentificador) {
    const Record item1 = rec("Item", {{"Sequencia", 1}, {"Codigo", "PRD-1"}, {"Quantidade", "3"}});
    const Record item2 = rec("Item", {{"Sequencia", 2}, {"Codigo", "PRD-2"}, {"Quantidade", 1.25}});
    const Record nota =
        rec("NotaFiscal", {{"Numero", "1001"}, {"Serie", 1}, {"Itens", QVariantList{v(item1), v(item2)}}});
    const Record entrega1 = rec("Entrega", {{"Sequencia", 1}, {"NotasFiscais", QVariantList{v(nota)}}});
    const Record entrega2 = rec("Entrega", {{"Sequencia", 2}, {"Cidade", "Curitiba"}});
    Record r = rec("Viagem", {{"EstimativaInicio", QDateTime(QDate(2026, 12, 13), QTime(7, 30), QTimeZone(-3 * 3600))},
                              {"Placa", "ABC1D23"},
                              {"Peso", "12.5"},
                              {"PossuiOrdemEspecial", true},
                              {"Entregas", QVariantList{v(entrega1), v(entrega2)}}});
    if (comIdentificador) r.set("Identificador", "VG-77");
    return r;
}

TEST_F(ChamadaServicoTest, DocumentLiteralRecordWithNestedListsAndUnassignedOptionalFields) {
    PEER_OR_SKIP(ravex, "soap_peer_ravex");
    const ServiceClient c = ServiceClient::registered("WSIntegracaoRavex", "SiviraFullWebServiceSoap", ravex->url());
    const CallResult r = c.call("ImportarViagem", {"login", "senha", v(viagem(true))});
    const Record ret = r.result.value<Record>();
    EXPECT_EQ(ret.type(), "Retorno2");
    EXPECT_EQ(ret.value("Id").toInt(), 212);  // 2 deliveries, 1 invoice, 2 items
    // The start time of 07:30 at −03:00 is sent as 10:30:00Z. The items are echoed as
    // code/quantity, with the string "3" and the double 1.25 both kept as written.
    EXPECT_EQ(ret.value("Mensagem").toString(),
              "placa=sim observacoes=nao peso=12.5 ordemEspecial=true inicio=2026-12-13T10:30:00Z "
              "itens=PRD-1/3;PRD-2/1.25;");
    EXPECT_EQ(ret.value("Identificador").toString(), "VG-77");
    // An optional field the service left out comes back unassigned.
    const Record semId = c.call("ImportarViagem", {"login", "senha", v(viagem(false))}).result.value<Record>();
    EXPECT_FALSE(semId.isAssigned("Identificador"));
    EXPECT_TRUE(semId.isAssigned("Mensagem"));

    // The request leaves unassigned optional fields out and writes the others.
    const InvokableInterface& decl = c.interfaceDecl();
    const QString req =
        QString::fromUtf8(buildRequest(decl, *decl.operation("ImportarViagem"), {"l", "s", v(viagem(false))}));
    // Observacoes and Identificador were never set, so they are left out, but IdCliente is written
    // as 0 even though it was never set.
    EXPECT_FALSE(req.contains("<Observacoes>"));
    EXPECT_FALSE(req.contains("<Identificador>"));
    EXPECT_TRUE(req.contains("<IdCliente>0</IdCliente>"));  // always written
    EXPECT_TRUE(req.contains("<Peso>12.5</Peso>"));
    EXPECT_TRUE(req.contains("<Entregas><Entrega><Sequencia>1</Sequencia>")) << req.toStdString();
    // Document-literal style: the operation element carries the interface's namespace as its
    // default namespace.
    EXPECT_TRUE(req.contains("<ImportarViagem xmlns=\"" + decl.nameSpace + "\">"));

    // A missing login is the service's fault.
    EXPECT_THROW(c.call("ImportarViagem", {"", "senha", v(viagem(true))}), SoapFault);
    // A field the record type does not have is refused before sending.
    Record errado = viagem(true);
    errado.set("NaoExiste", 1);
    EXPECT_THROW(c.call("ImportarViagem", {"l", "s", v(errado)}), orvex::Error);
    // So is a record of another type, or a list where a record goes.
    EXPECT_THROW(c.call("ImportarViagem", {"l", "s", v(rec("Pessoa", {{"Nome", "x"}}))}), orvex::Error);
    // An empty list where the record goes is refused like a record of the wrong type.
    EXPECT_THROW(c.call("ImportarViagem", {"l", "s", QVariantList{}}), orvex::Error);
}

TEST_F(ChamadaServicoTest, DocumentLiteralListResultWithNestedListsDecimalsAndDates) {
    PEER_OR_SKIP(ravex, "soap_peer_ravex");
    const ServiceClient c = ServiceClient::registered("WSIntegracaoRavex", "SiviraFullWebServiceSoap", ravex->url());
    // The arguments pass a string, two booleans and an integer; the integer 48 comes back as
    // TipoRetorno.
    const QVariantList devolucoes =
        c.call("RetornarViagemDevolucao", {"l", "s", "12.345.678/0001-90", true, false, 48}).result.toList();
    ASSERT_EQ(devolucoes.size(), 2);
    const Record d0 = devolucoes[0].value<Record>(), d1 = devolucoes[1].value<Record>();
    EXPECT_EQ(d0.type(), "RetornoDevolucao");
    EXPECT_EQ(d0.value("TipoRetorno").toInt(), 48);
    EXPECT_EQ(d0.value("Motivo").toString(), "Avaria no transporte");
    EXPECT_EQ(d0.value("CNPJUnidade").toString(), "12.345.678/0001-90");
    const QVariantList itens = d0.list("ItensDevolvidos");
    ASSERT_EQ(itens.size(), 2);
    // Decimals come back as text exactly as sent, keeping trailing zeros and signs: "129.90",
    // "-0.05", "0.125".
    EXPECT_EQ(itens[0].value<Record>().value("ValorDevolvido").toString(), "129.90");
    EXPECT_EQ(itens[1].value<Record>().value("ValorDevolvido").toString(), "-0.05");
    EXPECT_EQ(itens[1].value<Record>().value("CubagemDevolida").toString(), "0.125");
    EXPECT_EQ(itens[1].value<Record>().value("Codigo").toString(), "PRD-2");
    // The second return left out Motivo and ItensDevolvidos, and both read as unassigned rather
    // than empty.
    EXPECT_FALSE(d1.isAssigned("Motivo"));
    EXPECT_FALSE(d1.isAssigned("ItensDevolvidos"));
    EXPECT_EQ(d1.value("IdViagem").toInt(), 501);

    // The start is 23:15 UTC. The end, midnight at +02:00, is 22:00 UTC on the day before; the
    // peer echoes both in UTC, as Motivo shows.
    const QDateTime inicio(QDate(2026, 1, 31), QTime(23, 15, 0), QTimeZone::utc());
    const QDateTime fim(QDate(2026, 2, 1), QTime(0, 0, 0), QTimeZone(2 * 3600));
    const QVariantList ind = c.call("ConsultaIndicadores", {"l", "s", 42, "RESUMO", "", inicio, fim}).result.toList();
    ASSERT_EQ(ind.size(), 1);
    const Record i = ind[0].value<Record>();
    EXPECT_EQ(i.type(), "Indicadores");
    EXPECT_EQ(i.value("TripId").toInt(), 42);
    EXPECT_EQ(i.value("EfetividadeNF").toString(), "98.75");
    EXPECT_EQ(i.value("Motivo").toString(), "2026-01-31T23:15:00Z/2026-01-31T22:00:00Z");
}

TEST_F(ChamadaServicoTest, RecordsWithTheirOwnItemNamesAndAFault) {
    PEER_OR_SKIP(ravex, "soap_peer_ravex");
    const ServiceClient c = ServiceClient::registered("WSIntegracaoRavex", "SiviraFullWebServiceSoap", ravex->url());
    // Each DestinatarioProgramacao sets different optional fields, and the peer reports per
    // recipient whether Observacao arrived.
    const Record d1 = rec("DestinatarioProgramacao", {{"dsCliDestino", "Mercado Irmãos"}, {"Observacao", "frágil"}});
    const Record d2 = rec("DestinatarioProgramacao", {{"dsCliDestino", "Atacadão"}, {"vlProdutoDestinatario", 10.5}});
    const Record prog =
        rec("programacao",
            {{"nrProgramacao", "P-1"}, {"vlPeso", "1500.250"}, {"destinatarios", QVariantList{v(d1), v(d2)}}});
    // vlPeso is sent as the string "1500.250" and echoed with its trailing zero; ReturnDataset,
    // which the service left out, stays unassigned.
    const Record r = c.call("sgrEditarProgramacao", {"l", "s", "cnpj", 7, v(prog)}).result.value<Record>();
    EXPECT_EQ(r.type(), "sgrEditarProgramacaoResult");
    EXPECT_EQ(r.value("ReturnID").toInt(), 2);
    EXPECT_EQ(r.value("ReturnDescription").toString(),
              "vlPeso=1500.250 destino=Mercado Irmãos observacao=sim destino=Atacadão observacao=nao");
    EXPECT_FALSE(r.isAssigned("ReturnDataset"));

    const Record status = c.call("RetornarStatusVeiculo", {"l", "s", "ABC1D23"}).result.value<Record>();
    EXPECT_EQ(status.type(), "StatusVeiculo2");
    EXPECT_EQ(status.value("Status").toString(), "EM VIAGEM");
    EXPECT_EQ(status.value("CodigoStatus").toInt(), 3);
    // An unknown plate is a fault with its own string and detail, not a status record.
    try {
        c.call("RetornarStatusVeiculo", {"l", "s", "XXX0000"});
        FAIL() << "a fault was taken for an answer";
    } catch (const SoapFault& f) {
        EXPECT_EQ(f.faultString, "Placa nao cadastrada");
        EXPECT_EQ(f.detail, "placa desconhecida");
    }
}

TEST_F(ChamadaServicoTest, RpcEncodedDoublesBooleansAndAnOperationWithoutResult) {
    PEER_OR_SKIP(isdm, "soap_peer_isdm");
    const ServiceClient c = ServiceClient::registered("u_webservice", "IsDM", isdm->url());
    // The request carries 0.1 in its shortest form; the 17 digits in the answer are how the peer
    // itself prints that double.
    EXPECT_EQ(c.call("CupomRecepcao", {"<cupom/>", 12, 0.1}).result.toString(),
              "pdv=12 fila=0.10000000000000001 xml=<cupom/>");
    // The boolean result follows the fourth argument: NORMAL gives true and CONTINGENCIA gives
    // false.
    EXPECT_EQ(c.call("atualizaformaemissao", {"3", "A4", "", "NORMAL", ""}).result, QVariant(true));
    EXPECT_EQ(c.call("atualizaformaemissao", {"3", "A4", "", "CONTINGENCIA", ""}).result, QVariant(false));
    EXPECT_DOUBLE_EQ(c.call("LimiteCredito", {"42"}).result.toDouble(), 1234.56);
    // A result as large as 1e15 still comes back as a double.
    EXPECT_DOUBLE_EQ(c.call("LimiteCredito", {"grande"}).result.toDouble(), 1e15);
    try {
        c.call("LimiteCredito", {""});
        FAIL() << "a fault was taken for an answer";
    } catch (const SoapFault& f) {
        EXPECT_EQ(f.faultString, "Cliente nao informado");
        // A missing client is a fault whose code ends in Server, unlike the Client code of the ATM
        // peer's fault.
        EXPECT_TRUE(f.faultCode.endsWith("Server")) << f.faultCode.toStdString();
    }
    // An operation without a result gives an invalid QVariant, not an empty string.
    const CallResult nada = c.call("RecepcaoDadosIntegracao", {"<dados>ç</dados>"});
    EXPECT_FALSE(nada.result.isValid());
    // Expects back the text that the call before it sent to the same peer, so the two calls must
    // stay in this order.
    EXPECT_EQ(c.call("FechamentoCaixaConsulta", {""}).result.toString(), "<dados>ç</dados>");
}

TEST_F(ChamadaServicoTest, ValuesInTheirXmlSchemaForms) {
    struct Caso {
        const char* type;
        QVariant value;
        const char* form;  // nullptr: refused
    };
    // Each case gives an XML Schema type, a value and the text it must be written as, or nullptr
    // when the value must be refused. Integers are checked against the type's range (2147483647
    // fits int, 2147483648 does not) and must be whole (3.0 passes, 2.5 does not). Decimals given
    // as text are kept verbatim, a comma is refused, and a date-time is written in UTC with its
    // milliseconds: 07:30:00.250 at −3 h becomes 10:30:00.250Z.
    const Caso casos[] = {
        {"boolean", true, "true"},
        {"boolean", "0", "false"},
        {"boolean", "talvez", nullptr},
        {"int", 2147483647, "2147483647"},
        {"int", qint64(2147483648LL), nullptr},
        {"int", 2.5, nullptr},
        {"short", -32768, "-32768"},
        {"short", 40000, nullptr},
        {"unsignedByte", 255, "255"},
        {"unsignedByte", -1, nullptr},
        // doubles beyond 64 bits are refused before any cast (no undefined behaviour)
        {"int", 3.0, "3"},
        {"int", 1e19, nullptr},
        {"int", -1e300, nullptr},
        {"short", 9.3e18, nullptr},
        {"unsignedByte", 1e20, nullptr},
        {"unsignedByte", -1e20, nullptr},
        {"long", 9.3e18, nullptr},
        {"long", -9.3e18, nullptr},
        {"double", 0.1, "0.1"},
        {"double", 1e300, "1E+300"},
        {"double", std::numeric_limits<double>::infinity(), "INF"},
        {"decimal", 12.5, "12.5"},
        {"decimal", 1e21, "1000000000000000000000"},
        {"decimal", "-0.050", "-0.050"},
        {"decimal", "1,5", nullptr},
        {"decimal", std::numeric_limits<double>::quiet_NaN(), nullptr},
        {"dateTime", QDateTime(QDate(2026, 12, 13), QTime(7, 30, 0, 250), QTimeZone(-3 * 3600)),
         "2026-12-13T10:30:00.250Z"},
        {"dateTime", "2026-12-13", nullptr},
    };
    for (const Caso& c : casos) {
        // The trace names the type and the value, so a failing case can be told apart.
        SCOPED_TRACE(std::string(c.type) + " " + c.value.toString().toStdString());
        if (c.form)
            EXPECT_EQ(lexicalForm(c.type, c.value), c.form);
        else
            EXPECT_THROW(lexicalForm(c.type, c.value), orvex::Error);
    }
}

// Variant parameters go with an xsi:type matching their value, and the rpc encoding style is
// declared. An inout parameter in the answer comes back in out, under its own name and with the
// type the answer gives it, here a double.
TEST_F(ChamadaServicoTest, VariantsGoWithTheirTypeAndComeBackAsInOutParameters) {
    const InvokableInterface* pdv = Registry::instance().interface("U_ISDM_LogsIntegracaoPDVOffline", "IsDM");
    const Operation* op = pdv->operation("AS_GetParams");
    const QString req = QString::fromUtf8(buildRequest(*pdv, *op, {"Provedor", 5}));
    EXPECT_TRUE(req.contains("<ProviderName xsi:type=\"xsd:string\">Provedor</ProviderName>")) << req.toStdString();
    EXPECT_TRUE(req.contains("<OwnerData xsi:type=\"xsd:int\">5</OwnerData>"));
    EXPECT_TRUE(req.contains("SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\""));
    const CallResult r = readResponse(
        *pdv, *op,
        "<E:Envelope xmlns:E=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
        "<E:Body><n:AS_GetParamsResponse xmlns:n=\"urn:u_sDM-IsDM\"><return xsi:type=\"xsd:boolean\">true</return>"
        "<OwnerData xsi:type=\"xsd:double\">2.5</OwnerData></n:AS_GetParamsResponse></E:Body></E:Envelope>");
    EXPECT_EQ(r.result, QVariant(true));
    EXPECT_EQ(r.out.value("OwnerData"), QVariant(2.5));
}

TEST_F(ChamadaServicoTest, TheTransportKeepsItsRules) {
    const ServiceClient ftp =
        ServiceClient::registered("U_AverbacaoSeguroATM", "ATMWebSvrPortType", "ftp://127.0.0.1/");
    // Only HTTP is used for sending; an ftp URL is refused when the call is made, not when the
    // client is created.
    EXPECT_THROW(ftp.call("listaErros", {"u", "s", "c"}), orvex::Error);
    // An unknown port type is refused as soon as the client is looked up.
    EXPECT_THROW(ServiceClient::registered("U_AverbacaoSeguroATM", "NaoExiste", "http://127.0.0.1/"), orvex::Error);

    // An answer with a DTD is refused; so is a body that is not a SOAP envelope.
    const InvokableInterface* atm = Registry::instance().interface("U_AverbacaoSeguroATM", "ATMWebSvrPortType");
    const Operation* op = atm->operation("listaErros");
    // The DTD declares an entity that the body uses, and the whole answer is refused rather than
    // having the entity expanded.
    EXPECT_THROW(readResponse(*atm, *op,
                              "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e \"boom\">]>"
                              "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                              "<SOAP-ENV:Body><r><return>&e;</return></r></SOAP-ENV:Body></SOAP-ENV:Envelope>"),
                 orvex::Error);
    EXPECT_THROW(readResponse(*atm, *op, "<html>erro</html>"), orvex::Error);
    // An rpc answer that references its result elsewhere (href) is followed.
    const CallResult r =
        readResponse(*atm, *op,
                     "<E:Envelope xmlns:E=\"http://schemas.xmlsoap.org/soap/envelope/\"><E:Body>"
                     "<n:listaErrosResponse xmlns:n=\"urn:ATMWebSvr\"><return href=\"#1\"/></n:listaErrosResponse>"
                     "<s id=\"1\">sem erros</s></E:Body></E:Envelope>");
    EXPECT_EQ(r.result.toString(), "sem erros");
}

// An answer whose multi-references nest: K references to one element on each of four levels of
// sgrRetornaReservasCliente's result (record, record, list of Table1, Table1's field).
QByteArray multiReferencias(int k) {
    // refs[n] holds k elements, each pointing at the element with id rn. Element r0 contains
    // refs[1], r1 contains refs[2], r2 contains refs[3], and r3 holds "x". The answer grows in
    // proportion to k, but expanding every reference would give k^4 leaves: for k = 3, 81; for k =
    // 48, 5,308,416.
    QByteArray refs[4];
    const char* const campos[4] = {"sgrRetornaReservasCliente", "Table", "Table1", "CDMONIT"};
    for (int n = 0; n < 4; ++n)
        for (int i = 0; i < k; ++i)
            refs[n] += QByteArray("<") + campos[n] + " href=\"#r" + QByteArray::number(n) + "\"/>";
    return "<E:Envelope xmlns:E=\"http://schemas.xmlsoap.org/soap/envelope/\"><E:Body>"
           "<R:sgrRetornaReservasClienteResponse xmlns:R=\"http://www.ravex.com.br/SiviraFullWebService\">"
           "<sgrRetornaReservasClienteResult>" +
           refs[0] +
           "</sgrRetornaReservasClienteResult></R:sgrRetornaReservasClienteResponse>"
           "<m id=\"r0\">" +
           refs[1] + "</m><m id=\"r1\">" + refs[2] + "</m><m id=\"r2\">" + refs[3] +
           "</m><m id=\"r3\">x</m></E:Body></E:Envelope>";
}

// The same module may register more than one interface, so the document-style one that has this
// operation is looked for.
TEST_F(ChamadaServicoTest, MultiReferencesAreDecodedOnceAndBoundedByTheAnswersSize) {
    const InvokableInterface* ravex = nullptr;
    for (const InvokableInterface& i : Registry::instance().interfaces())
        if (i.module == "WSIntegracaoRavex" && i.operation("sgrRetornaReservasCliente") && i.style == Style::Document)
            ravex = &i;
    ASSERT_TRUE(ravex);
    const Operation* op = ravex->operation("sgrRetornaReservasCliente");

    // A few shared references are read, every one standing for the element it names.
    const CallResult r = readResponse(*ravex, *op, multiReferencias(3));
    // Three Table entries, one for each reference inside r0, each reaching r3's "x" through r1 and
    // r2.
    const QVariantList tabela = r.result.value<Record>().record("sgrRetornaReservasCliente").list("Table");
    ASSERT_EQ(tabela.size(), 3);
    EXPECT_EQ(tabela[2].value<Record>().value("CDMONIT").toString(), "x");

    // Many are refused as an unreadable answer (the failure the caller handles), at once: in CPU time
    // (the machine may be busy), a small part of the 3.9 s that K = 48 took when every reference was
    // decoded again.
    for (const int k : {32, 48, 64, 400}) {
        SCOPED_TRACE(k);
        // std::clock counts the process's CPU time, so a busy machine does not make the bound
        // fail.
        const std::clock_t antes = std::clock();
        try {
            readResponse(*ravex, *op, multiReferencias(k));
            ADD_FAILURE() << "an answer repeating its elements K^4 times was read";
        } catch (const orvex::Error& e) {
            EXPECT_TRUE(e.message().contains("too costly")) << e.message().toStdString();
        }
        EXPECT_LT(double(std::clock() - antes) / CLOCKS_PER_SEC, 1.5);
    }
}

// Each text is placed in three parameters: the CEP's cep, ATM's codatm, and inside ATM's xmlCTe
// payload. Noncharacters U+FFFE and U+FFFF, and surrogates that stand alone (even the one at the
// very end), must be refused with a message that starts with the parameter's name. A proper
// surrogate pair and U+FFFD must be accepted, giving a request that parses as XML.
TEST_F(ChamadaServicoTest, TextsXmlCannotCarryAreRefusedNamingTheParameter) {
    const InvokableInterface* cep = Registry::instance().interface("WS_CEP", "ISDMCep");
    const InvokableInterface* atm = Registry::instance().interface("U_AverbacaoSeguroATM", "ATMWebSvrPortType");
    ASSERT_TRUE(cep && atm);
    struct Caso {
        QString texto;
        bool aceito;
    };
    const Caso casos[] = {
        {QString(QChar(0xFFFE)), false},
        {QStringLiteral("a") + QChar(0xFFFF), false},
        {QString(QChar(0xD800)) + "x", false},             // a high surrogate alone
        {"x" + QString(QChar(0xDC00)), false},             // a low surrogate alone
        {QString(QChar(0xD800)), false},                   // at the end
        {QString::fromUtf8("\xF0\x9F\x98\x80 ok"), true},  // a pair: a character beyond U+FFFF
        {QString(QChar(0xFFFD)), true},
    };
    for (const Caso& c : casos) {
        // Traced by the text's first code point, so each case can be told apart.
        SCOPED_TRACE(c.texto.toUcs4().value(0));
        for (const auto& [iface, operacao, args, nome] :
             {std::tuple{cep, "ConsultaCep", QVariantList{"h", c.texto, "i"}, "cep"},
              std::tuple{atm, "averbaCTe", QVariantList{"u", "s", c.texto, "<x/>"}, "codatm"},
              std::tuple{atm, "averbaCTe", QVariantList{"u", "s", "1", "<x>" + c.texto + "</x>"}, "xmlCTe"}}) {
            try {
                const QByteArray req = buildRequest(*iface, *iface->operation(operacao), args);
                // A request was built, so the case must be one that is accepted, and the reader
                // must find no error anywhere in it.
                EXPECT_TRUE(c.aceito) << req.toStdString();
                QXmlStreamReader xml(req);
                while (!xml.atEnd()) xml.readNext();
                EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
            } catch (const orvex::Error& e) {
                EXPECT_FALSE(c.aceito) << e.message().toStdString();
                EXPECT_TRUE(e.message().startsWith(QString(nome) + ":")) << e.message().toStdString();
            }
        }
    }
}

}  // namespace
