#pragma once
// The postal-code lookup service (ISDMCep) and its record CepStruct, registered once with the SOAP runtime.
void RegistraWS_CEP();
