#pragma once
// Calls the operations of a registered interface over HTTP: the request built from the
// registry entry (parameters, SOAP action, encoding, style), the answer read back into the
// registered types, a fault raised as SoapFault. The transport keeps its limits (http and https
// only, time-outs, a size cap, no DTDs).
#include "platform/soap/SoapClient.h"
#include "platform/soap/SoapEnvelope.h"

namespace orvex::soap {

class ServiceClient {
public:
    ServiceClient(const InvokableInterface& iface, const QString& url, const Limits& limits = {});
    // The interface that module registered; throws orvex::Error when there is none.
    static ServiceClient registered(const QString& module, const QString& interfaceName, const QString& url,
                                    const Limits& limits = {});

    // args: the in and in-out parameters in their declared order.
    CallResult call(const QString& operation, const QVariantList& args = {}) const;

    const InvokableInterface& interfaceDecl() const { return m_iface; }
    const QString& url() const { return m_url; }

private:
    InvokableInterface m_iface;  // a copy: the client does not depend on the registry's storage
    QString m_url;
    Limits m_limits;
};

}  // namespace orvex::soap
