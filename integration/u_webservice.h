#pragma once
// The point-of-sale integration interface IsDM as the integration server declares it (63 operations after the
// data-provider ones), registered once.
void Registrau_webservice();

#include <QList>

#include "platform/soap/SoapRegistry.h"

// The integration server's IsDM interface of a unit, with the data-provider operations only.
orvex::soap::InvokableInterface InterfaceIsDM(const QString& modulo);

// The 41 operations that take (XMLSolicitacao, Id_Tabela_Exportar_Ponto_Venda) and answer text.
QList<orvex::soap::Operation> OperacoesSolicitaCarga();
