// The SOAP client against the terminal service simulator on loopback, and dead or hostile peers.
#include <gtest/gtest.h>

#include <QTcpServer>

#include "platform/core/Exceptions.h"
#include "platform/soap/SoapClient.h"
#include "tools/IsdmSimulator.h"

using namespace orvex::soap;

namespace {

// The WSDL fetch and the boolean call use the same limits, so one time-out covers the whole round
// trip.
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
    // The SOAPAction header is built from the WSDL's soapAction, quoted.
    EXPECT_TRUE(req.contains("SOAPAction: \"urn:u_sDM-IsDM#statusWS\"")) << req.toStdString();
    EXPECT_TRUE(req.contains("Content-Type: text/xml; charset=\"utf-8\""));
    EXPECT_TRUE(req.contains("<NS1:statusWS xmlns:NS1=\"urn:u_sDM-IsDM\"/>"));
    sim.mode = IsdmSimulator::Mode::Down;
    EXPECT_FALSE(status(sim));
    sim.mode = IsdmSimulator::Mode::Fault;
    // A SOAP fault surfaces as an orvex::Error, unlike Down, which answers false.
    EXPECT_THROW(status(sim), orvex::Error);
}

// How a call failed: None when it did not fail as a transfer.
template <class Call>
TransportFailure failureOf(Call&& call) {
    // A call that throws nothing gives None, and so does a non-transport orvex::Error, which is
    // also logged as a test failure.
    try {
        call();
    } catch (const TransportError& e) {
        return e.failure;
    } catch (const orvex::Error& e) {
        ADD_FAILURE() << "not a transport failure: " << e.what();
    }
    return TransportFailure::None;
}

// A silent service ends with the overall time-out (it got the call and never answered); a port
// where nothing listens is a refused connection, not something waited for.
TEST(SoapClientTest, DeadAndSilentPeersEndWithinTheTimeouts) {
    IsdmSimulator sim;
    ASSERT_TRUE(sim.start());
    sim.mode = IsdmSimulator::Mode::Silent;
    Limits fast;
    fast.totalTimeoutMs = 400;
    EXPECT_EQ(failureOf([&] { status(sim, fast); }), TransportFailure::TimedOut);
    // The WSDL was answered and the SOAP call was received but never answered.
    EXPECT_EQ(sim.calls, 1);
    EXPECT_EQ(sim.answered, 1);  // the WSDL only
    QTcpServer probe;
    // Listening and then closing leaves a loopback port where nothing listens.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close();
    EXPECT_EQ(failureOf([&] { httpGet(QString("http://127.0.0.1:%1/wsdl/IsDM").arg(closed), fast); }),
              TransportFailure::CouldNotConnect);
}

TEST(SoapClientTest, RefusesOtherSchemesOversizedAnswersAndMissingPorts) {
    IsdmSimulator sim;
    ASSERT_TRUE(sim.start());
    // Each URL must throw, whether its scheme is not http or it is not a URL at all.
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "not a url"})
        EXPECT_THROW(httpGet(url), orvex::Error) << url;
    Limits tiny;
    // 100 bytes is below the WSDL's size, so the fetch must fail rather than truncate.
    tiny.maxBytes = 100;
    EXPECT_THROW(httpGet(sim.wsdlUrl(), tiny), orvex::Error);
    const QByteArray wsdl = httpGet(sim.wsdlUrl()).body;
    EXPECT_THROW(readWsdl(wsdl, "IsDMservice", "OutraPorta", "statusWS"), orvex::Error);
    EXPECT_THROW(readWsdl(wsdl, "OutroServico", "IsDMPort", "statusWS"), orvex::Error);
    // Unlike a wrong service or port, an unknown operation does not throw and is reported through
    // operationFound.
    EXPECT_FALSE(readWsdl(wsdl, "IsDMservice", "IsDMPort", "naoExiste").operationFound);
    // A document that declares entities is refused outright.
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
    // The prefixes and default namespaces vary. "0" reads as false, and " 1 " reads as true after
    // trimming. Two candidate booleans, a fault, "yes", an entity reference or a truncated
    // document each give no answer.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(parseBooleanAnswer(c.xml), c.expected);
    }
}

}  // namespace

namespace {

// Probes run side by side: each service gets its call at once, a silent one ends with the
// overall time-out, and every failure answers false.
TEST(SoapProbesTest, SideBySideWithinTheTimeout) {
    std::vector<std::unique_ptr<IsdmSimulator>> sims;
    std::vector<Probe> probes;
    for (int i = 0; i < 6; ++i) {
        sims.push_back(std::make_unique<IsdmSimulator>());
        ASSERT_TRUE(sims.back()->start());
        // Every answer from this service is held back 200 ms.
        sims.back()->delayMs = 200;
        probes.push_back({sims.back()->wsdlUrl(), "IsDMservice", "IsDMPort", "statusWS"});
    }
    sims[1]->mode = IsdmSimulator::Mode::Down;
    sims[2]->mode = IsdmSimulator::Mode::Fault;
    sims[3]->mode = IsdmSimulator::Mode::Silent;
    // The wrong port fails at the WSDL stage, so this service gets no call, and the failure is not
    // a transport one.
    probes[4].port = "OutraPorta";
    // This seventh probe has no simulator. Its scheme fails before any connection, as Other.
    probes.push_back({"ftp://127.0.0.1/x", "IsDMservice", "IsDMPort", "statusWS"});
    Limits limits;
    limits.totalTimeoutMs = 1500;
    runProbes(probes, limits);
    using F = TransportFailure;
    const struct {
        bool answer;
        F failure;
        int calls;
    } expected[] = {{true, F::None, 1},     {false, F::None, 1}, {false, F::None, 1}, {false, F::TimedOut, 1},
                    {false, F::None, 0},    {true, F::None, 1},  {false, F::Other, 0}};
    for (size_t i = 0; i < probes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(probes[i].answer, expected[i].answer);
        EXPECT_EQ(probes[i].failure, expected[i].failure);
        // The probe at index 6 has no simulator whose calls could be counted.
        if (i < sims.size()) {
            EXPECT_EQ(sims[i]->calls, expected[i].calls);
        }
    }
    // Two probes of the same slow service (200 ms for the WSDL, 200 ms for the call): both
    // requests are in its hands at once.
    std::vector<Probe> twice{probes[0], probes[0]};
    // The peak count is reset so that 2 can only come from these two probes.
    sims[0]->maxInFlight = 0;
    runProbes(twice, limits);
    EXPECT_TRUE(twice[0].answer && twice[1].answer);
    EXPECT_EQ(sims[0]->maxInFlight, 2);
}

}  // namespace
