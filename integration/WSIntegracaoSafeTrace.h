#pragma once
// The SafeTrace traceability reader service (document style), registered once with the SOAP runtime.
void RegistraWSIntegracaoSafeTrace();
