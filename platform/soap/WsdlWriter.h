#pragma once
// The WSDL 1.1 document of a registered interface, so that a peer can be generated from it:
// its types (one schema per namespace), messages, port type, SOAP binding (rpc/encoded or
// document/literal, with the registered actions) and a service "<name>service" with the port
// "<name>Port" at the given address.
#include <QByteArray>
#include <QStringList>

#include "platform/soap/SoapRegistry.h"

namespace orvex::soap {

// With operations, only those (in the interface's order) are described.
QByteArray wsdlDocument(const InvokableInterface& iface, const QString& address, const QStringList& operations = {});

}  // namespace orvex::soap
