#pragma once
// The point-of-sale guard: changes to the payment methods are refused while a terminal has an
// open cash register or, working offline, its web service is down. Also the terminals' web
// service parameters and the SOAP interface IsDM they publish.
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/soap/SoapClient.h"

struct TParametroWebService {
    QString Servico, URL, Host, Porta;
};

// The terminal web service's interface, as a client obtains it; only statusWS is called.
class IsDM {
public:
    virtual ~IsDM() = default;
    virtual bool statusWS() = 0;
};

// The HTTP SOAP client of a terminal service: a WSDL location with its service and port, or a
// plain address.
struct THTTPRIO {
    QString WSDLLocation, Service, Port, URL;
    orvex::soap::Limits limits;
};

// Registers IsDM (namespace "urn:u_sDM-IsDM", encoding "utf-8", action "urn:u_sDM-IsDM#%operationName%").
void RegistraIsDM();
struct RegistroIsDM {
    QString guid, nameSpace, encoding, actionPattern;
    QStringList operations;
};
const RegistroIsDM* IsDMRegistrado();

bool OperacaoBloqueadaPDV(double codigoEmpresa);
TParametroWebService LeParametroWebService(double sequencialPDV);
std::unique_ptr<IsDM> ObtemServicoPDV(bool usaWSDL, const QString& endereco, THTTPRIO* cliente,
                                      const QString& wsdlAlternativo, const QString& enderecoAlternativo,
                                      double sequencialPDV);
bool WebServiceAtivo(double sequencialPDV);
bool CaixaAbertoOnline(double sequencialPDV);
bool CaixaAbertoOffline(double sequencialPDV);

// The time-outs of the terminals' services (a few seconds: a dead terminal must not freeze the window).
orvex::soap::Limits& LimitesWebServicePDV();
