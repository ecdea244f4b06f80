#pragma once
// The Ravex SiviraFull monitoring service: its SOAP, HTTP GET and HTTP POST bindings and its records and lists,
// registered once with the SOAP runtime.
void RegistraWSIntegracaoRavex();
