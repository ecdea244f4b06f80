#pragma once
// A small SOAP client for the terminals' web services: reads the WSDL at a location, finds the
// port's SOAP address and the operation's action through its binding and port type, and makes an
// rpc/encoded call. HTTP only over http and https, with connect and overall time-outs and a cap
// on what it reads; XML without DTDs.
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Exceptions.h"

namespace orvex::soap {

struct Limits {
    long connectTimeoutMs = 3000;  // a dead host is given up quickly
    long totalTimeoutMs = 5000;    // and so is a host that accepts and never answers
    qsizetype maxBytes = 1 << 20;  // a WSDL or an answer larger than this is refused
};

// How a transfer failed, known by the transport's code, never by its wording.
enum class TransportFailure {
    None,             // an HTTP answer came (whatever it said)
    TimedOut,         // the connect or the overall time-out ran out
    CouldNotConnect,  // nothing accepted the connection (refused, unreachable)
    Other,
};

// A transfer that got no HTTP answer.
class TransportError : public Error {
public:
    TransportError(TransportFailure failure, const QString& message) : Error(message), failure(failure) {}
    TransportFailure failure;
};

// An HTTP exchange; throws TransportError on a transport failure and orvex::Error on a refused
// scheme or an oversized body.
struct HttpReply {
    long status = 0;
    QByteArray body;
};
HttpReply httpGet(const QString& url, const Limits& limits = {});
HttpReply httpPost(const QString& url, const QByteArray& body, const QList<QByteArray>& headers,
                   const Limits& limits = {});

// What a WSDL says of one port and one of its operations.
struct Endpoint {
    QString address;     // soap:address of the port
    QString soapAction;  // of the operation, from the port's binding
    QString nameSpace;   // of the operation's rpc body
    bool operationFound = false;
};
// Throws orvex::Error when the document is not a readable WSDL or has no such service or port.
Endpoint readWsdl(const QByteArray& wsdl, const QString& service, const QString& port, const QString& operation);

// Calls a parameterless rpc operation that answers a boolean; throws orvex::Error on any failure
// (a fault, an HTTP error, an answer that is not a single true/false/1/0).
bool callBoolean(const Endpoint& endpoint, const QString& operation, const Limits& limits = {});

// The body of an answer: the value of the single child of the operation's response element.
std::optional<bool> parseBooleanAnswer(const QByteArray& envelope);

}  // namespace orvex::soap

namespace orvex::soap {

// Several boolean probes at once (read the WSDL, then call the operation), side by side on one
// thread with libcurl's multi interface; each ends within the limits. A probe that fails in any
// way answers false; one whose transfer got no HTTP answer says how (still running when the
// overall time-out ran out: timed out).
struct Probe {
    QString wsdlUrl, service, port, operation;
    bool answer = false;
    TransportFailure failure = TransportFailure::None;  // how its last transfer failed, if it did
};
void runProbes(std::vector<Probe>& probes, const Limits& limits = {});

// The same probes started side by side, answered one by one: answer(i) runs the transfers only
// until probe i has its answer, so a caller examining them in order stops waiting at the first it
// needs. Whatever still runs when the set is destroyed is cancelled.
class ProbeSet {
public:
    explicit ProbeSet(std::vector<Probe> probes, const Limits& limits = {});
    ~ProbeSet();
    ProbeSet(const ProbeSet&) = delete;
    ProbeSet& operator=(const ProbeSet&) = delete;
    bool answer(size_t index);
    void finish();  // every probe to its end (or the time-out)
    const std::vector<Probe>& probes() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

}  // namespace orvex::soap
