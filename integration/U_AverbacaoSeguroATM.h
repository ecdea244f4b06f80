#pragma once
// The ATM cargo-insurance endorsement service (ISO-8859-1 messages), registered once with the SOAP runtime.
void RegistraU_AverbacaoSeguroATM();
