/*
 * Provides the HTTP transport and a small SOAP client for boolean probes. request is the blocking
 * path behind httpGet and httpPost: it checks the scheme and headers, runs one libcurl easy handle
 * under the limits, and collects the body in a size-capped Sink. readWsdl scans a WSDL in one pass
 * for a port's address and an operation's action and namespace, and callBoolean posts an
 * rpc/encoded envelope and reads back one boolean. ProbeSet runs many such probes at once on one
 * multi handle: each first fetches its WSDL, then posts the call when the operation exists, all
 * under one shared deadline.
 */
#include "platform/soap/SoapClient.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>

#include "platform/core/Exceptions.h"
#include "platform/soap/CurlLibrary.h"

namespace orvex::soap {

namespace {

// overflow records that write refused data, which is how callers tell a too-large answer apart
// from other transfer errors.
struct Sink {
    QByteArray data;
    qsizetype max;
    bool overflow = false;
};

// libcurl's write callback receives a chunk of size*n bytes. Returning any other count makes
// libcurl stop with a write error, so returning 0 ends the transfer. With max 1000 and 900 bytes
// held, a 200-byte chunk sets overflow, and none of it is kept.
size_t write(char* ptr, size_t size, size_t n, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t bytes = size * n;
    if (sink->data.size() + qsizetype(bytes) > sink->max) {
        sink->overflow = true;
        return 0;  // aborts the transfer
    }
    sink->data.append(ptr, qsizetype(bytes));
    return bytes;
}

// Only time-outs and refused connections get their own failure kinds; every other libcurl code
// maps to Other.
TransportFailure failureOf(CURLcode rc) {
    switch (rc) {
        case CURLE_OK:
            return TransportFailure::None;
        case CURLE_OPERATION_TIMEDOUT:
            return TransportFailure::TimedOut;
        case CURLE_COULDNT_CONNECT:
            return TransportFailure::CouldNotConnect;
        default:
            return TransportFailure::Other;
    }
}

// A null body means a GET. Otherwise it is a POST whose body must outlive easy_perform, because
// POSTFIELDS does not copy the data.
HttpReply request(const QString& url, const QByteArray* body, const QList<QByteArray>& headers, const Limits& limits) {
    const QUrl u(url);
    if (!u.isValid() || (u.scheme() != QLatin1String("http") && u.scheme() != QLatin1String("https")))
        throw Error(QStringLiteral("Web service address not allowed (only http and https): %1").arg(url));
    // A control character in a header would end it and start another one: never sent.
    for (const QByteArray& h : headers)
        for (const char ch : h)
            if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
                throw Error(QStringLiteral("Web service request refused: a header holds a control character"));
    // curlLibrary throws when libcurl cannot be loaded, before any handle exists.
    const CurlLibrary& c = curlLibrary();
    CURL* curl = c.easy_init();
    if (!curl) throw Error(QStringLiteral("HTTP client unavailable"));
    Sink sink{{}, limits.maxBytes};
    // libcurl writes a readable message into this buffer on failure. It starts zeroed so that an
    // empty message can be detected below.
    char error[CURL_ERROR_SIZE] = {0};
    const QByteArray target = u.toEncoded();
    c.easy_setopt(curl, CURLOPT_URL, target.constData());
    // Restricts both the request and any redirect to http and https at the libcurl level.
    // Redirects are not followed in any case.
    c.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    c.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    c.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals, for example for name-lookup time-outs.
    c.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    c.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    c.easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    c.easy_setopt(curl, CURLOPT_WRITEFUNCTION, write);
    c.easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    c.easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_slist* list = nullptr;
    // Each header is copied into libcurl's list. With no headers the list stays null and the
    // option is not set.
    for (const QByteArray& h : headers) list = c.slist_append(list, h.constData());
    if (list) c.easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    if (body) {
        c.easy_setopt(curl, CURLOPT_POST, 1L);
        c.easy_setopt(curl, CURLOPT_POSTFIELDS, body->constData());
        c.easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body->size()));
    }
    const CURLcode rc = c.easy_perform(curl);
    long status = 0;
    // status stays 0 when no response arrived.
    c.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Both handles are freed before any of the throws below, so nothing leaks on error.
    c.slist_free_all(list);
    c.easy_cleanup(curl);
    // Overflow is checked before rc because the callback's abort also turns rc into an error; this
    // way the message names the real cause.
    if (sink.overflow) throw Error(QStringLiteral("Web service answer too large: %1").arg(url));
    // The error buffer's text is used when present; otherwise the generic text for the code is
    // used.
    if (rc != CURLE_OK)
        throw TransportError(failureOf(rc), QStringLiteral("Web service unreachable: %1 (%2)")
                                                .arg(url, QString::fromUtf8(*error ? error : c.easy_strerror(rc))));
    // Any HTTP status is returned as is; each caller decides what a status other than 200 means.
    return {status, sink.data};
}

// A reader that refuses documents with a DTD (no entities of any kind are expanded).
void checkNoDtd(QXmlStreamReader& xml) {
    // It is called after every token, so a document type declaration stops parsing as soon as it
    // is read.
    if (xml.tokenType() == QXmlStreamReader::DTD) throw Error(QStringLiteral("XML with a DTD is not accepted"));
}

QString localName(const QString& qualified) {
    // Drops a namespace prefix, so "tns:B" becomes "B". With no colon, indexOf gives -1 and the
    // whole string is kept.
    return qualified.mid(qualified.indexOf(u':') + 1);
}

// The SOAPAction header for an action read from a WSDL; nothing when the action holds a control
// character (CR or LF would end the header and start another one): such a service counts as down.
std::optional<QByteArray> soapActionHeader(const QString& action) {
    // Rejects C0 controls below 0x20, plus DEL and the C1 range 0x7F–0x9F.
    for (const QChar c : action)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F)) return std::nullopt;
    return "SOAPAction: \"" + action.toUtf8() + "\"";
}

// The rpc/encoded request of a parameterless operation.
QByteArray envelopeFor(const QString& operation, const QString& nameSpace) {
    // The call element is empty because these operations take no parameters. The namespace goes
    // into an attribute value, so it is HTML-escaped.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
               "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
               "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
               "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
               "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
               "<NS1:%1 xmlns:NS1=\"%2\"/></SOAP-ENV:Body></SOAP-ENV:Envelope>")
        .arg(operation, nameSpace.toHtmlEscaped())
        .toUtf8();
}

}  // namespace

HttpReply httpGet(const QString& url, const Limits& limits) {
    return request(url, nullptr, {}, limits);
}

HttpReply httpPost(const QString& url, const QByteArray& body, const QList<QByteArray>& headers, const Limits& limits) {
    return request(url, &body, headers, limits);
}

// Works in one streaming pass, so WSDL sections may come in any order. It records the binding of
// the requested port, each binding's port type, the soapAction and body namespace per
// binding/operation, and the operations each port type declares. These are joined only after
// reading, and elements are matched by local name, so any prefix works.
Endpoint readWsdl(const QByteArray& wsdl, const QString& service, const QString& port, const QString& operation) {
    QXmlStreamReader xml(wsdl);
    QString currentService, currentPort, currentBinding, currentOperation, portBinding;
    QHash<QString, QString> bindingType;          // binding -> port type
    QHash<QString, QString> actions, namespaces;  // "binding/operation" -> action, namespace
    QSet<QString> portTypeOperations;             // "portType/operation"
    QString currentPortType;
    Endpoint e;
    bool inBindingOperation = false;
    while (!xml.atEnd()) {
        xml.readNext();
        checkNoDtd(xml);
        if (xml.isStartElement()) {
            const QStringView n = xml.name();
            const auto attr = [&](const char* a) { return xml.attributes().value(QLatin1String(a)).toString(); };
            if (n == QLatin1String("service"))
                currentService = attr("name");
            else if (n == QLatin1String("port") && currentService == service) {
                // Ports are tracked only inside the requested service, and only the requested
                // port's binding is kept.
                currentPort = attr("name");
                if (currentPort == port) portBinding = localName(attr("binding"));
            } else if (n == QLatin1String("address") && currentService == service && currentPort == port)
                e.address = attr("location");
            else if (n == QLatin1String("binding") &&
                     xml.namespaceUri() != QLatin1String("http://schemas.xmlsoap.org/wsdl/soap/")) {
                // Only a wsdl:binding opens a binding. The soap:binding inside it is skipped by
                // its namespace, and the type attribute names the port type the binding
                // implements.
                currentBinding = attr("name");
                bindingType.insert(currentBinding, localName(attr("type")));
            } else if (n == QLatin1String("portType"))
                currentPortType = attr("name");
            else if (n == QLatin1String("operation") &&
                     xml.namespaceUri() == QLatin1String("http://schemas.xmlsoap.org/wsdl/soap/"))
                actions.insert(currentBinding + '/' + currentOperation, attr("soapAction"));
            else if (n == QLatin1String("operation")) {
                // The name is stored here because the soap:operation child, handled above, is
                // keyed by the enclosing operation's name.
                currentOperation = attr("name");
                // An operation inside a portType and outside any binding counts as declared by
                // that port type.
                if (!currentPortType.isEmpty() && currentBinding.isEmpty())
                    portTypeOperations.insert(currentPortType + '/' + currentOperation);
                // Body namespaces, such as those of soap:body in the input or output, are taken
                // only inside a binding's operation.
                inBindingOperation = !currentBinding.isEmpty();
            } else if (n == QLatin1String("body") && inBindingOperation && !attr("namespace").isEmpty())
                namespaces.insert(currentBinding + '/' + currentOperation, attr("namespace"));
        } else if (xml.isEndElement()) {
            const QStringView n = xml.name();
            if (n == QLatin1String("service"))
                currentService.clear();
            else if (n == QLatin1String("port"))
                currentPort.clear();
            else if (n == QLatin1String("binding") &&
                     xml.namespaceUri() != QLatin1String("http://schemas.xmlsoap.org/wsdl/soap/"))
                currentBinding.clear();
            else if (n == QLatin1String("portType"))
                currentPortType.clear();
        }
    }
    // Parse errors are raised only after the loop; checkNoDtd may already have thrown.
    if (xml.hasError()) throw Error(QStringLiteral("Unreadable WSDL: %1").arg(xml.errorString()));
    // An address alone is not enough; the requested port must also name a binding.
    if (e.address.isEmpty() || portBinding.isEmpty())
        throw Error(QStringLiteral("The WSDL has no port %1 of service %2").arg(port, service));
    const QString key = portBinding + '/' + operation;
    // The operation is found only when the port's binding has a soap:operation for it and that
    // binding's port type declares it. For example, if port P uses binding B of type T, "T/Ping"
    // must be declared and "B/Ping" must carry a soapAction.
    e.operationFound =
        portTypeOperations.contains(bindingType.value(portBinding) + '/' + operation) && actions.contains(key);
    // Missing entries come back as empty strings.
    e.soapAction = actions.value(key);
    e.nameSpace = namespaces.value(key);
    return e;
}

// Accepts an envelope whose first Body holds exactly one element, and reads the text of that
// element's single child. For example, Body > PingResponse > return "true" gives true. depth
// counts elements from the root, so Body's depth marks the levels below it.
std::optional<bool> parseBooleanAnswer(const QByteArray& envelope) {
    QXmlStreamReader xml(envelope);
    int depthInBody = -1, depth = 0, children = 0;
    QString value;
    bool fault = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.tokenType() == QXmlStreamReader::DTD) return std::nullopt;
        if (xml.isStartElement()) {
            ++depth;
            // Only the first Body counts.
            if (xml.name() == QLatin1String("Body") && depthInBody < 0)
                depthInBody = depth;
            else if (depthInBody > 0 && depth == depthInBody + 1 && xml.name() == QLatin1String("Fault"))
                fault = true;
            else if (depthInBody > 0 && depth == depthInBody + 2) {
                ++children;
                // readElementText consumes the element through its end tag, so no end-element
                // event will undo the ++depth; it is undone here instead.
                value = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                --depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    // Faults, malformed XML, and answers with zero or several values are all rejected.
    if (xml.hasError() || fault || children != 1) return std::nullopt;
    // Only the xsd:boolean literals true, 1, false and 0 are understood; for example, "True" is
    // not.
    if (value == QLatin1String("true") || value == QLatin1String("1")) return true;
    if (value == QLatin1String("false") || value == QLatin1String("0")) return false;
    return std::nullopt;
}

// Needs an endpoint from readWsdl whose operation was found. Any status other than 200 is an
// error; a fault body is not read.
bool callBoolean(const Endpoint& endpoint, const QString& operation, const Limits& limits) {
    if (!endpoint.operationFound) throw Error(QStringLiteral("The web service has no operation %1").arg(operation));
    // An action with a control character stops the call before any header is built.
    const auto action = soapActionHeader(endpoint.soapAction);
    if (!action)
        throw Error(QStringLiteral("The web service's SOAPAction of %1 holds a control character").arg(operation));
    const QByteArray body = envelopeFor(operation, endpoint.nameSpace);
    const HttpReply reply =
        httpPost(endpoint.address, body, {"Content-Type: text/xml; charset=\"utf-8\"", *action}, limits);
    if (reply.status != 200) throw Error(QStringLiteral("Web service answered HTTP %1").arg(reply.status));
    const auto answer = parseBooleanAnswer(reply.body);
    if (!answer) throw Error(QStringLiteral("Web service answer not understood"));
    return *answer;
}

}  // namespace orvex::soap

namespace orvex::soap {

namespace {

// One HTTP transfer of a probe: the WSDL GET (post false) or the boolean call (post true). probe
// indexes State::probes. The Transfer owns the sink, header list and body that libcurl points at,
// and stays in transfers until the set is destroyed.
struct Transfer {
    size_t probe;
    bool post;
    Sink sink;
    CURL* easy = nullptr;  // while it runs
    curl_slist* headers = nullptr;
    QByteArray body;
    Endpoint endpoint;
};

// Builds the easy handle for one transfer. It returns null when the action holds a control
// character, the URL is not http or https, or libcurl cannot make a handle. Time-outs are clipped
// to what is left of the shared deadline: with totalTimeoutMs 5000 and 3200 ms elapsed, a
// follow-up call gets at most 1800 ms.
CURL* easyFor(const CurlLibrary& c, const QString& url, Transfer* t, const Limits& limits, long remainingMs) {
    // A GET sends no action header, so an empty value stands in and passes the check.
    const auto action = t->post ? soapActionHeader(t->endpoint.soapAction) : std::optional<QByteArray>(QByteArray());
    if (!action) return nullptr;  // the probe answers false
    const QUrl u(url);
    if (!u.isValid() || (u.scheme() != QLatin1String("http") && u.scheme() != QLatin1String("https"))) return nullptr;
    CURL* curl = c.easy_init();
    if (!curl) return nullptr;
    const QByteArray target = u.toEncoded();
    c.easy_setopt(curl, CURLOPT_URL, target.constData());  // libcurl copies the string
    c.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    c.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    c.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    c.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::min(limits.connectTimeoutMs, remainingMs));
    // At least 1 ms, because a time-out of 0 means no time-out at all to libcurl.
    c.easy_setopt(curl, CURLOPT_TIMEOUT_MS, std::max(1L, remainingMs));
    c.easy_setopt(curl, CURLOPT_WRITEFUNCTION, write);
    c.easy_setopt(curl, CURLOPT_WRITEDATA, &t->sink);
    // PRIVATE lets finished recover the Transfer from the completed handle.
    c.easy_setopt(curl, CURLOPT_PRIVATE, t);
    if (t->post) {
        // The list lives in the Transfer and is freed by ~ProbeSet, since libcurl reads it while
        // the transfer runs.
        t->headers = c.slist_append(t->headers, "Content-Type: text/xml; charset=\"utf-8\"");
        t->headers = c.slist_append(t->headers, action->constData());
        c.easy_setopt(curl, CURLOPT_HTTPHEADER, t->headers);
        c.easy_setopt(curl, CURLOPT_POST, 1L);
        c.easy_setopt(curl, CURLOPT_POSTFIELDS, t->body.constData());
        c.easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(t->body.size()));
    }
    return curl;
}

}  // namespace

// Everything a ProbeSet shares. probes and done run in parallel by index, and transfers owns every
// started Transfer. running is the count multi_perform last reported, and clock starts just before
// the first transfers are added.
struct ProbeSet::State {
    const CurlLibrary* c = nullptr;
    std::vector<Probe> probes;
    std::vector<bool> done;
    Limits limits;
    CURLM* multi = nullptr;
    std::vector<std::unique_ptr<Transfer>> transfers;
    QElapsedTimer clock;
    int running = 0;

    // Milliseconds left before the shared deadline; negative once it has passed.
    long remaining() const { return limits.totalTimeoutMs - long(clock.elapsed()); }
    void add(std::unique_ptr<Transfer> t, const QString& url) {
        if (CURL* easy = easyFor(*c, url, t.get(), limits, remaining())) {
            t->easy = easy;
            c->multi_add_handle(multi, easy);
            transfers.push_back(std::move(t));
            // Forces at least one more step, after which multi_perform sets the true count.
            // Without this, a call added from finished after multi_perform reported 0 would never
            // be driven.
            running = 1;
        } else {
            // A transfer that cannot start ends its probe at once with answer false.
            done[t->probe] = true;  // an address it may not call: answers false
            probes[t->probe].failure = TransportFailure::Other;
        }
    }
    // Handles one completed transfer. A WSDL fetch that names the operation starts the call as a
    // new transfer, and a completed call stores the parsed boolean, with false when unreadable.
    // Every other outcome leaves the answer false and marks the probe done.
    void finished(CURLMsg* msg) {
        CURL* easy = msg->easy_handle;
        Transfer* t = nullptr;
        c->easy_getinfo(easy, CURLINFO_PRIVATE, &t);
        long status = 0;
        c->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        // A reply counts only when libcurl succeeded, the status is 200, and the body was not cut
        // off by the size cap.
        const bool ok = msg->data.result == CURLE_OK && status == 200 && !t->sink.overflow;
        Probe& p = probes[t->probe];
        // This reflects only the latest transfer, so a WSDL that loaded followed by a failed call
        // ends with the call's failure.
        p.failure = failureOf(msg->data.result);
        bool last = true;
        if (ok && !t->post) {
            try {
                const Endpoint e = readWsdl(t->sink.data, p.service, p.port, p.operation);
                if (e.operationFound) {
                    // The call keeps the probe's index and gets a fresh sink with the same cap.
                    auto call = std::make_unique<Transfer>(Transfer{t->probe, true, Sink{{}, limits.maxBytes}});
                    call->endpoint = e;
                    call->body = envelopeFor(p.operation, e.nameSpace);
                    last = false;
                    // add may instead mark the probe done at once, for example for a WSDL address
                    // that is not http or https.
                    add(std::move(call), e.address);
                }
            } catch (const Error&) {
            }
        } else if (ok) {
            p.answer = parseBooleanAnswer(t->sink.data).value_or(false);
        }
        // done stays false while the follow-up call is pending, so answer() keeps stepping.
        if (last) done[t->probe] = true;
        // The Transfer stays in transfers with easy set to null, so the destructor skips the
        // handle.
        c->multi_remove_handle(multi, easy);
        c->easy_cleanup(easy);
        t->easy = nullptr;
    }
    // One round of the transfers; false once nothing runs any more or the time is up. At the
    // time-out the probes still running end as timed out.
    bool step() {
        // There is nothing to run with no probes, no libcurl, or once everything has finished.
        if (!multi || running <= 0) return false;
        if (remaining() > 0) {
            // Advances every transfer without blocking and updates running.
            c->multi_perform(multi, &running);
            int queued = 0;
            // Drains every queued completion message, so a new call added by finished is picked up
            // on the next step.
            while (CURLMsg* msg = c->multi_info_read(multi, &queued))
                if (msg->msg == CURLMSG_DONE) finished(msg);
            // Waits at most 50 ms for socket activity, less when the deadline is nearer, so the
            // loop does not spin.
            if (running > 0 && remaining() > 0)
                c->multi_poll(multi, nullptr, 0, int(std::min(50L, std::max(1L, remaining()))), nullptr);
        }
        // Past the deadline every unfinished probe is given up; its handle stays attached until
        // the destructor cancels it.
        if (running > 0 && remaining() <= 0) {
            for (size_t i = 0; i < probes.size(); ++i)
                if (!done[i]) {
                    done[i] = true;
                    probes[i].failure = TransportFailure::TimedOut;
                }
            running = 0;
        }
        return running > 0;
    }
};

// Resets every probe's answer and failure, then starts all WSDL fetches together without blocking.
// The answers come in as answer() or finish() drive step().
ProbeSet::ProbeSet(std::vector<Probe> probes, const Limits& limits) : d(std::make_unique<State>()) {
    d->probes = std::move(probes);
    d->limits = limits;
    d->done.assign(d->probes.size(), false);
    for (Probe& p : d->probes) {
        p.answer = false;
        p.failure = TransportFailure::None;
    }
    // With no probes, multi stays null and step returns false at once.
    if (d->probes.empty()) return;
    try {
        d->c = &curlLibrary();
    } catch (const Error&) {
        d->done.assign(d->probes.size(), true);  // no HTTP client: every probe answers false
        for (Probe& p : d->probes) p.failure = TransportFailure::Other;
        return;
    }
    d->multi = d->c->multi_init();
    // The shared deadline counts from here, just before the first transfer is added.
    d->clock.start();
    for (size_t i = 0; i < d->probes.size(); ++i)
        d->add(std::make_unique<Transfer>(Transfer{i, false, Sink{{}, limits.maxBytes}}), d->probes[i].wsdlUrl);
}

ProbeSet::~ProbeSet() {
    // Whatever still runs (past the time-out, or no longer needed) is cancelled.
    for (auto& t : d->transfers) {
        if (t->easy) {
            d->c->multi_remove_handle(d->multi, t->easy);
            d->c->easy_cleanup(t->easy);
        }
        // d->c is null only when libcurl failed to load, and then no transfer was ever started.
        if (d->c) d->c->slist_free_all(t->headers);
    }
    // multi exists only when libcurl loaded, so d->c is set whenever this runs.
    if (d->multi) d->c->multi_cleanup(d->multi);
}

// Steps the whole set until probe i is done, so the other probes advance too. i must be below the
// number of probes.
bool ProbeSet::answer(size_t i) {
    while (!d->done[i] && d->step()) {
    }
    return d->probes[i].answer;
}

// Returns once every transfer has finished or the deadline has passed.
void ProbeSet::finish() {
    while (d->step()) {
    }
}

const std::vector<Probe>& ProbeSet::probes() const {
    return d->probes;
}

void runProbes(std::vector<Probe>& probes, const Limits& limits) {
    // The set works on its own copy of the probes; the answers and failures are copied back when
    // it has finished.
    ProbeSet set(probes, limits);
    set.finish();
    probes = set.probes();
}

}  // namespace orvex::soap
