#pragma once
// The taxpayer-registration lookup service (ISDMCad) and its record TPessoa, registered once with the SOAP runtime.
void RegistraWS_SEFAZ();
