// Writes the WSDL document of one of the module's registered SOAP interfaces, so that an
// independent SOAP toolkit can generate a peer from it:
//   orvex_service_wsdl <unit> <interface> <address> <output file> [operation ...]
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>

#include "integration/RegistroServicos.h"
#include "integration/U_ISDM_LogsIntegracaoPDVOffline.h"
#include "platform/soap/WsdlWriter.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s <unit> <interface> <address> <output file> [operation ...]\n", argv[0]);
        return 2;
    }
    RegistraServicosWeb();
    const auto* iface =
        orvex::soap::Registry::instance().interface(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    if (!iface) {
        std::fprintf(stderr, "no interface %s of %s is registered\n", argv[2], argv[1]);
        return 1;
    }
    QStringList ops;
    for (int i = 5; i < argc; ++i) ops << QString::fromLocal8Bit(argv[i]);
    try {
        const QByteArray wsdl = orvex::soap::wsdlDocument(*iface, QString::fromLocal8Bit(argv[3]), ops);
        QFile f(QString::fromLocal8Bit(argv[4]));
        if (!f.open(QIODevice::WriteOnly) || f.write(wsdl) != wsdl.size()) {
            std::fprintf(stderr, "cannot write %s\n", argv[4]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
