/*
 * Registers the module's web-service interfaces with the SOAP runtime, one registration function
 * per service, called in a fixed order. InvoiceCareServices1's function returns early when it is
 * already registered, so repeated calls add nothing for that service.
 */
#include "integration/RegistroServicos.h"

#include "integration/InvoiceCareServices1.h"
#include "integration/U_AverbacaoSeguroATM.h"
#include "integration/U_ISDM_LogsIntegracaoPDVOffline.h"
#include "integration/WSIntegracaoRavex.h"
#include "integration/WSIntegracaoSafeTrace.h"
#include "integration/WS_CEP.h"
#include "integration/WS_SEFAZ.h"
#include "integration/u_webservice.h"
#include "integration/u_webservice_bde.h"

void RegistraServicosWeb() {
    RegistraIsDM();
    RegistraWS_CEP();
    RegistraWS_SEFAZ();
    RegistraInvoiceCareServices1();
    RegistraU_AverbacaoSeguroATM();
    RegistraWSIntegracaoRavex();
    RegistraWSIntegracaoSafeTrace();
    Registrau_webservice();
    Registrau_webservice_bde();
}
