/*
 * Wraps one registered interface and a URL. call looks up the operation and builds the envelope
 * with buildRequest. It posts the envelope through httpPost with the interface's encoding and
 * SOAPAction headers, then reads the reply into a CallResult with readResponse.
 */
#include "platform/soap/ServiceClient.h"

namespace orvex::soap {

ServiceClient::ServiceClient(const InvokableInterface& iface, const QString& url, const Limits& limits)
    : m_iface(iface), m_url(url), m_limits(limits) {}

ServiceClient ServiceClient::registered(const QString& module, const QString& interfaceName, const QString& url,
                                        const Limits& limits) {
    // The entry found in the registry is copied into the client by the constructor.
    const InvokableInterface* i = Registry::instance().interface(module, interfaceName);
    if (!i) throw Error(QStringLiteral("No interface %1 is registered by %2").arg(interfaceName, module));
    return ServiceClient(*i, url, limits);
}

CallResult ServiceClient::call(const QString& operation, const QVariantList& args) const {
    const Operation* op = m_iface.operation(operation);
    if (!op) throw Error(QStringLiteral("The interface %1 has no operation %2").arg(m_iface.name, operation));
    const QByteArray body = buildRequest(m_iface, *op, args);
    const QByteArray contentType = "Content-Type: text/xml; charset=\"" + m_iface.encoding.toLatin1() + '"';
    const QByteArray action = "SOAPAction: \"" + m_iface.actionFor(operation).toUtf8() + '"';
    const HttpReply reply = httpPost(m_url, body, {contentType, action}, m_limits);
    // Only HTTP 200 is read as a result.
    if (reply.status == 200) return readResponse(m_iface, *op, reply.body);
    // A 500 with a body is handed to readResponse, which throws for a fault. A 500 it does not
    // throw for, and any other status, ends in the HTTP error below.
    if (reply.status == 500 && !reply.body.isEmpty()) {
        readResponse(m_iface, *op, reply.body);  // a fault throws here
    }
    throw Error(QStringLiteral("Web service answered HTTP %1").arg(reply.status));
}

}  // namespace orvex::soap
