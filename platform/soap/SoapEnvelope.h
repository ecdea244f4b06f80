#pragma once
// The messages of a registered operation: the request envelope built from its parameters (rpc
// with SOAP encoding, or document/literal) and the answer read back into the registered types.
#include <QByteArray>
#include <QVariantList>
#include <QVariantMap>

#include "platform/core/Exceptions.h"
#include "platform/soap/SoapRecord.h"
#include "platform/soap/SoapRegistry.h"

namespace orvex::soap {

// A SOAP fault answered by the service.
class SoapFault : public Error {
public:
    SoapFault(const QString& code, const QString& text, const QString& detail)
        : Error(QStringLiteral("The web service answered with a fault: %1 (%2)").arg(text, code)),
          faultCode(code),
          faultString(text),
          detail(detail) {}
    QString faultCode, faultString, detail;
};

struct CallResult {
    QVariant result;  // invalid when the operation returns nothing (or answered nil)
    QVariantMap out;  // the out and in-out parameters, by name
};

// The request: args are the values of the in and in-out parameters, in their declared order.
// Throws orvex::Error on a wrong count, an unknown field, or a value that does not fit its type.
QByteArray buildRequest(const InvokableInterface& iface, const Operation& op, const QVariantList& args);

// Reads an answer; throws SoapFault for a fault and orvex::Error for anything unreadable.
CallResult readResponse(const InvokableInterface& iface, const Operation& op, const QByteArray& envelope);

// The XML Schema lexical form of a value of a built-in type; throws orvex::Error when it does not fit.
QString lexicalForm(const QString& type, const QVariant& value);

}  // namespace orvex::soap
