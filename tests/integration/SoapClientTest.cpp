// The SOAP client against the terminal service simulator on loopback, and dead or hostile peers.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>

#include "platform/core/Exceptions.h"
#include "platform/soap/SoapClient.h"
#include "tools/IsdmSimulator.h"

using namespace orvex::soap;

namespace {

bool status(IsdmSimulator& sim, const Limits& limits = {}) {
    const HttpReply wsdl = httpGet(sim.wsdlUrl(), limits);
    const Endpoint e = readWsdl(wsdl.body, "IsDMservice", "IsDMPort", "statusWS");
    return callBoolean(e, "statusWS", limits);
}

TEST(SoapClientTest, StatusOfARunningAndAStoppedService) {
    IsdmSimulator sim;
    ASSERT_TRUE(sim.start());
    EXPECT_TRUE(status(sim));
    const QByteArray req = sim.lastRequest();
    EXPECT_TRUE(req.contains("SOAPAction: \"urn:u_sDM-IsDM#statusWS\"")) << req.toStdString();
    EXPECT_TRUE(req.contains("Content-Type: text/xml; charset=\"utf-8\""));
    EXPECT_TRUE(req.contains("<NS1:statusWS xmlns:NS1=\"urn:u_sDM-IsDM\"/>"));
    sim.mode = IsdmSimulator::Mode::Down;
    EXPECT_FALSE(status(sim));
    sim.mode = IsdmSimulator::Mode::Fault;
    EXPECT_THROW(status(sim), orvex::Error);
}

TEST(SoapClientTest, DeadAndSilentPeersEndWithinTheTimeouts) {
    IsdmSimulator sim;
    ASSERT_TRUE(sim.start());
    sim.mode = IsdmSimulator::Mode::Silent;
    Limits fast;
    fast.totalTimeoutMs = 400;
    QElapsedTimer t;
    t.start();
    EXPECT_THROW(status(sim, fast), orvex::Error);
    EXPECT_LT(t.elapsed(), 2000);
    // A port where nothing listens.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close();
    t.restart();
    EXPECT_THROW(httpGet(QString("http://127.0.0.1:%1/wsdl/IsDM").arg(closed), fast), orvex::Error);
    EXPECT_LT(t.elapsed(), 2000);
}

TEST(SoapClientTest, RefusesOtherSchemesOversizedAnswersAndMissingPorts) {
    IsdmSimulator sim;
    ASSERT_TRUE(sim.start());
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "not a url"})
        EXPECT_THROW(httpGet(url), orvex::Error) << url;
    Limits tiny;
    tiny.maxBytes = 100;
    EXPECT_THROW(httpGet(sim.wsdlUrl(), tiny), orvex::Error);
    const QByteArray wsdl = httpGet(sim.wsdlUrl()).body;
    EXPECT_THROW(readWsdl(wsdl, "IsDMservice", "OutraPorta", "statusWS"), orvex::Error);
    EXPECT_THROW(readWsdl(wsdl, "OutroServico", "IsDMPort", "statusWS"), orvex::Error);
    EXPECT_FALSE(readWsdl(wsdl, "IsDMservice", "IsDMPort", "naoExiste").operationFound);
    EXPECT_THROW(readWsdl("<!DOCTYPE x [<!ENTITY a 'b'>]><definitions/>", "s", "p", "o"), orvex::Error);
    const Endpoint e = readWsdl(wsdl, "IsDMservice", "IsDMPort", "statusWS");
    EXPECT_EQ(e.address, sim.endpointUrl());
    EXPECT_EQ(e.soapAction, QString("urn:u_sDM-IsDM#statusWS"));
}

TEST(SoapClientTest, AnswersWhateverThePrefixes) {
    const struct {
        const char* xml;
        std::optional<bool> expected;
    } cases[] = {
        {"<soap:Envelope xmlns:soap='http://schemas.xmlsoap.org/soap/envelope/'><soap:Body><m:statusWSResponse "
         "xmlns:m='urn:u_sDM-IsDM'><return>true</return></m:statusWSResponse></soap:Body></soap:Envelope>",
         true},
        {"<Envelope xmlns='http://schemas.xmlsoap.org/soap/envelope/'><Body><statusWSResponse "
         "xmlns='urn:u_sDM-IsDM'><result>0</result></statusWSResponse></Body></Envelope>",
         false},
        {"<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/' xmlns:n='urn:u_sDM-IsDM'><e:Body>"
         "<n:statusWSResponse><return xsi:type='xsd:boolean' xmlns:xsi='x'> 1 </return></n:statusWSResponse>"
         "</e:Body></e:Envelope>",
         true},
        {"<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'><e:Body><r><a>true</a><b>true</b></r>"
         "</e:Body></e:Envelope>",
         std::nullopt},
        {"<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'><e:Body><e:Fault><faultcode>x</faultcode>"
         "</e:Fault></e:Body></e:Envelope>",
         std::nullopt},
        {"<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'><e:Body><r><return>yes</return></r>"
         "</e:Body></e:Envelope>",
         std::nullopt},
        {"<!DOCTYPE e [<!ENTITY t 'true'>]><e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'><e:Body>"
         "<r><return>&t;</return></r></e:Body></e:Envelope>",
         std::nullopt},
        {"<e:Envelope", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(parseBooleanAnswer(c.xml), c.expected);
    }
}

}  // namespace

namespace {

// Probes run side by side: several slow services cost about one of them, a silent one ends
// within the overall time-out, and every failure answers false.
TEST(SoapProbesTest, SideBySideWithinTheTimeout) {
    std::vector<std::unique_ptr<IsdmSimulator>> sims;
    std::vector<Probe> probes;
    for (int i = 0; i < 6; ++i) {
        sims.push_back(std::make_unique<IsdmSimulator>());
        ASSERT_TRUE(sims.back()->start());
        sims.back()->delayMs = 200;
        probes.push_back({sims.back()->wsdlUrl(), "IsDMservice", "IsDMPort", "statusWS"});
    }
    sims[1]->mode = IsdmSimulator::Mode::Down;
    sims[2]->mode = IsdmSimulator::Mode::Fault;
    sims[3]->mode = IsdmSimulator::Mode::Silent;
    probes[4].port = "OutraPorta";
    probes.push_back({"ftp://127.0.0.1/x", "IsDMservice", "IsDMPort", "statusWS"});
    Limits limits;
    limits.totalTimeoutMs = 1500;
    QElapsedTimer t;
    t.start();
    runProbes(probes, limits);
    const qint64 elapsed = t.elapsed();
    const std::vector<bool> expected{true, false, false, false, false, true, false};
    for (size_t i = 0; i < probes.size(); ++i) EXPECT_EQ(probes[i].answer, expected[i]) << i;
    EXPECT_LT(elapsed, 2500);  // the silent one ends with the overall time-out
    EXPECT_GE(elapsed, 1400);
    sims[3]->mode = IsdmSimulator::Mode::Up;
    std::vector<Probe> fast(probes.begin(), probes.begin() + 1);
    fast.push_back(probes[5]);
    t.restart();
    runProbes(fast, limits);
    EXPECT_TRUE(fast[0].answer && fast[1].answer);
    EXPECT_LT(t.elapsed(), 800);  // two probes of 2 × 200 ms each, side by side
}

}  // namespace
