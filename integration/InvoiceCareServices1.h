#pragma once
// The InvoiceCare electronic-invoice query service (document style), registered once with the SOAP runtime.
void RegistraInvoiceCareServices1();
