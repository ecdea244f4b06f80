#pragma once
// A terminal's web service, as the field's servers publish it: the WSDL under /wsdl/IsDM, the
// endpoint under /soap/IsDM (service "IsDMservice", port "IsDMPort"), answering statusWS as set.
// It runs its own thread, so a blocking client on the caller's thread gets its answers.
#include <QHostAddress>
#include <QThread>
#include <atomic>
#include <mutex>

class IsdmSimulator {
public:
    enum class Mode { Up, Down, Fault, Silent };

    IsdmSimulator();
    ~IsdmSimulator();
    // Listens on 127.0.0.1 (port 0: any free one); false when the port cannot be had.
    bool start(quint16 port = 0);
    void stop();
    quint16 port() const { return m_port; }
    bool running() const { return m_thread.isRunning(); }
    QString wsdlUrl() const;
    QString endpointUrl() const;

    std::atomic<Mode> mode{Mode::Up};
    std::atomic<int> delayMs{0};  // every answer (the WSDL's too) is sent this long after its request
    std::atomic<int> calls{0};    // SOAP requests received
    // Requests (WSDL or SOAP) received and not yet answered nor given up by their client, the most
    // of them at once, and the answers sent to a client still connected.
    std::atomic<int> inFlight{0}, maxInFlight{0}, answered{0};
    QByteArray lastRequest() const;  // the last SOAP request as received, headers and body

private:
    mutable std::mutex m_mutex;
    QByteArray m_lastRequest;

public:
    void recordRequest(const QByteArray& r) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastRequest = r;
    }

private:
    QThread m_thread;
    QObject* m_server = nullptr;
    quint16 m_port = 0;
};
