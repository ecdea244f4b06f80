/*
 * Imitates a SOAP status service over plain HTTP on the loopback address, on a thread of its own.
 * A Server created inside that thread reads each request, serves the WSDL on GET, and answers
 * POSTs to the endpoint according to the shared mode after delayMs, while counting calls, answers
 * and requests in flight for the test to read. start blocks until the server listens; stop deletes
 * it on its thread before ending the thread.
 */
#include "tools/IsdmSimulator.h"

#include <QPointer>
#include <QSemaphore>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace {

QByteArray wsdl(const QString& endpoint) {
    // The service address carries the live endpoint, so a client that reads this WSDL posts back
    // to the same port.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" "
               "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" name=\"IsDMservice\" "
               "targetNamespace=\"http://tempuri.org/\" xmlns:tns=\"http://tempuri.org/\" "
               "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" "
               "xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\">\n"
               "  <message name=\"statusWS0Request\"/>\n"
               "  <message name=\"statusWS0Response\"><part name=\"return\" type=\"xs:boolean\"/></message>\n"
               "  <portType name=\"IsDM\">\n"
               "    <operation name=\"statusWS\"><input message=\"tns:statusWS0Request\"/>"
               "<output message=\"tns:statusWS0Response\"/></operation>\n"
               "  </portType>\n"
               "  <binding name=\"IsDMbinding\" type=\"tns:IsDM\">\n"
               "    <soap:binding style=\"rpc\" transport=\"http://schemas.xmlsoap.org/soap/http\"/>\n"
               "    <operation name=\"statusWS\"><soap:operation soapAction=\"urn:u_sDM-IsDM#statusWS\" style=\"rpc\"/>"
               "<input><soap:body use=\"encoded\" encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
               "namespace=\"urn:u_sDM-IsDM\"/></input>"
               "<output><soap:body use=\"encoded\" encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
               "namespace=\"urn:u_sDM-IsDM\"/></output></operation>\n"
               "  </binding>\n"
               "  <service name=\"IsDMservice\">\n"
               "    <port name=\"IsDMPort\" binding=\"tns:IsDMbinding\"><soap:address location=\"%1\"/></port>\n"
               "  </service>\n"
               "</definitions>\n")
        .arg(endpoint)
        .toUtf8();
}

QByteArray envelope(bool up) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding='UTF-8'?><SOAP-ENV:Envelope "
               "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
               "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
               "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body "
               "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><NS1:statusWSResponse "
               "xmlns:NS1=\"urn:u_sDM-IsDM\"><return xsi:type=\"xsd:boolean\">%1</return></NS1:statusWSResponse>"
               "</SOAP-ENV:Body></SOAP-ENV:Envelope>")
        .arg(up ? "true" : "false")
        .toUtf8();
}

QByteArray fault() {
    return "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>"
           "<faultstring>Banco de dados do PDV indisponível</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body>"
           "</SOAP-ENV:Envelope>";
}

QByteArray response(int status, const char* reason, const QByteArray& body) {
    // Content-Length and Connection: close let the client read the whole body; the server
    // disconnects right after writing it.
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
           "\r\nContent-Type: text/xml; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

class Server : public QTcpServer {
public:
    explicit Server(IsdmSimulator* sim) : m_sim(sim) {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Each socket settles its in-flight count on disconnect and then deletes itself.
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
                connect(s, &QTcpSocket::disconnected, this, [this, s] { settle(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

private:
    void serve(QTcpSocket* s) {
        // Data arrives in pieces, so each connection's bytes accumulate until the head and the
        // declared body are complete.
        QByteArray& buf = m_buffers[s];
        buf += s->readAll();
        const int head = buf.indexOf("\r\n\r\n");
        if (head < 0) return;
        const QByteArray first = buf.left(buf.indexOf("\r\n"));
        qsizetype length = 0;
        for (const QByteArray& line : buf.left(head).split('\n'))
            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
        // With the head ending at 100 and a length of 20, the request is complete at 124 bytes;
        // without the header the head alone suffices.
        if (buf.size() < head + 4 + length) return;
        // Copied before the map entry that buf refers to is removed.
        const QByteArray request = buf;
        m_buffers.remove(s);
        m_pending.insert(s);
        // Every complete request counts, WSDL fetches and unknown paths too, until settle takes it
        // off.
        m_sim->maxInFlight = std::max(m_sim->maxInFlight.load(), ++m_sim->inFlight);
        const QString endpoint = QStringLiteral("http://127.0.0.1:%1/soap/IsDM").arg(serverPort());
        QByteArray reply;
        if (first.startsWith("GET /wsdl/IsDM")) {
            reply = response(200, "OK", wsdl(endpoint));
        } else if (first.startsWith("POST /soap/IsDM")) {
            ++m_sim->calls;
            m_sim->recordRequest(request);
            switch (m_sim->mode.load()) {
                case IsdmSimulator::Mode::Silent:
                    return;  // keeps the connection open, never answers
                case IsdmSimulator::Mode::Fault:
                    reply = response(500, "Internal Server Error", fault());
                    break;
                case IsdmSimulator::Mode::Down:
                    reply = response(200, "OK", envelope(false));
                    break;
                case IsdmSimulator::Mode::Up:
                    reply = response(200, "OK", envelope(true));
                    break;
            }
        } else {
            reply = response(404, "Not Found", "not found");
        }
        QPointer<QTcpSocket> socket(s);
        // QPointer covers a socket already deleted; the pending check covers a client that
        // disconnected during the delay.
        QTimer::singleShot(m_sim->delayMs.load(), this, [this, socket, reply] {
            if (!socket || !m_pending.contains(socket)) return;  // the client gave up
            // Settling first takes the request off inFlight before answered grows.
            settle(socket);
            ++m_sim->answered;
            socket->write(reply);
            socket->disconnectFromHost();
        });
    }
    // The request on that connection is no longer in flight (answered, or its client went away).
    void settle(QTcpSocket* s) {
        m_buffers.remove(s);
        // Only a pending connection lowers the count, so the disconnect after an answer does not
        // lower it twice.
        if (m_pending.remove(s)) --m_sim->inFlight;
    }
    IsdmSimulator* m_sim;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QSet<QTcpSocket*> m_pending;  // connections whose request is in flight
};

}  // namespace

IsdmSimulator::IsdmSimulator() = default;
IsdmSimulator::~IsdmSimulator() {
    stop();
}

bool IsdmSimulator::start(quint16 port) {
    QSemaphore ready;
    bool ok = false;
    m_thread.start();
    auto* holder = new QObject;
    holder->moveToThread(&m_thread);
    // Runs on the simulator's thread through holder, so the server and its sockets belong to that
    // thread; the captured locals stay alive because acquire waits for release.
    QMetaObject::invokeMethod(holder, [&] {
        auto* server = new Server(this);
        ok = server->listen(QHostAddress::LocalHost, port);
        // With port 0 the system picks a free port; serverPort reports the one in use.
        m_port = server->serverPort();
        m_server = server;
        ready.release();
    });
    ready.acquire();
    holder->deleteLater();
    // A failed listen still leaves the thread running, so stop ends it.
    if (!ok) stop();
    return ok;
}

void IsdmSimulator::stop() {
    if (!m_thread.isRunning()) return;
    if (m_server)
        QMetaObject::invokeMethod(
            m_server, [s = m_server] { delete s; }, Qt::BlockingQueuedConnection);
    m_server = nullptr;
    m_thread.quit();
    m_thread.wait();
}

QByteArray IsdmSimulator::lastRequest() const {
    // The request is recorded on the server's thread; this side reads it under m_mutex.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastRequest;
}

QString IsdmSimulator::wsdlUrl() const {
    // Valid after a successful start, which sets m_port.
    return QStringLiteral("http://127.0.0.1:%1/wsdl/IsDM").arg(m_port);
}
QString IsdmSimulator::endpointUrl() const {
    // The same address the Server writes into the WSDL it serves.
    return QStringLiteral("http://127.0.0.1:%1/soap/IsDM").arg(m_port);
}
