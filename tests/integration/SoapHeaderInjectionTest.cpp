// A terminal's WSDL whose soapAction carries CR LF must not add headers to the call: the service
// counts as down, for the single call and for the side-by-side probes alike.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/core/Exceptions.h"
#include "platform/soap/SoapClient.h"
#include "tools/IsdmSimulator.h"

using namespace orvex::soap;

namespace {

// Serves one fixed document to every GET on loopback until destroyed.
class DocumentServer {
public:
    // Binding to port 0 lets the system pick a free loopback port, which getsockname then reads
    // back.
    explicit DocumentServer(QByteArray body) : m_body(std::move(body)) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_fd, 8);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] {
            for (;;) {
                const int c = ::accept(m_fd, nullptr, nullptr);
                // An accept error or the stop flag ends the thread. A connection accepted during
                // shutdown is closed unanswered.
                if (c < 0 || m_stop) {
                    if (c >= 0) ::close(c);
                    return;
                }
                // The request is read once and never parsed, because every request gets the same
                // document.
                char buf[4096];
                (void)::recv(c, buf, sizeof buf, 0);
                // Content-Length and Connection: close let the client know where the body ends.
                const QByteArray reply =
                    "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n"
                    "Content-Length: " +
                    QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body;
                (void)::send(c, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
                ::close(c);
            }
        });
    }
    // The stop flag is set first, so the connection made below to wake accept ends the loop
    // instead of being served.
    ~DocumentServer() {
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        const int poke = ::socket(AF_INET, SOCK_STREAM, 0);  // wakes the accept
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(m_port);
        (void)::connect(poke, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::close(poke);
        m_thread.join();
        ::close(m_fd);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/wsdl/IsDM").arg(m_port); }

private:
    QByteArray m_body;
    int m_fd = -1;
    quint16 m_port = 0;
    // This is atomic because the server thread reads it while the destructor writes it.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST(SoapHeaderInjectionTest, AControlCharacterInTheSoapActionMeansTheServiceIsDown) {
    IsdmSimulator sim;
    ASSERT_TRUE(sim.start());
    const QByteArray clean = httpGet(sim.wsdlUrl()).body;
    // XML character references put a real CR LF into the parsed soapAction.
    const QByteArray injected = QByteArray(clean).replace(
        "soapAction=\"urn:u_sDM-IsDM#statusWS\"", "soapAction=\"urn:u_sDM-IsDM#statusWS&#13;&#10;X-Injected: yes\"");
    // This guards against the replace silently finding nothing.
    ASSERT_NE(injected, clean);

    // The single call refuses before anything is sent.
    const Endpoint e = readWsdl(injected, "IsDMservice", "IsDMPort", "statusWS");
    EXPECT_TRUE(e.soapAction.contains(QLatin1String("\r\n")));
    EXPECT_THROW(callBoolean(e, "statusWS"), orvex::Error);
    // Each control character in the list must also stop the call before anything is sent.
    for (const char* bad : {"a\nb", "a\rb", "a\tb", "a\x7f", "\xc2\x85"}) {
        Endpoint other = readWsdl(clean, "IsDMservice", "IsDMPort", "statusWS");
        other.soapAction = QString::fromUtf8(bad);
        EXPECT_THROW(callBoolean(other, "statusWS"), orvex::Error) << bad;
    }
    // None of the refused calls reached the simulator.
    EXPECT_EQ(sim.calls.load(), 0);

    // The probes: the same service behind a clean WSDL answers true, behind the injected one false.
    DocumentServer good(clean), bad(injected);
    // Both documents name the simulator's endpoint. Only the clean one may lead to a call, hence
    // one call in total below.
    std::vector<Probe> probes{{good.url(), "IsDMservice", "IsDMPort", "statusWS"},
                              {bad.url(), "IsDMservice", "IsDMPort", "statusWS"}};
    runProbes(probes);
    EXPECT_TRUE(probes[0].answer);
    EXPECT_FALSE(probes[1].answer);
    EXPECT_EQ(sim.calls.load(), 1);
    EXPECT_FALSE(sim.lastRequest().contains("X-Injected"));
}

}  // namespace
