#pragma once
// Short server-side routines shared by every window: server clock, company name and logo,
// next key and code, one-value lookup, change detection, and switching an entry control
// between editable and read-only. Each runs one statement on its own query on "Data_Base".
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QVariant>
#include <memory>

class QWidget;
namespace orvex::db {
class Query;
}

QDateTime DataHoraServidor();
QString NomeEmpresa(double codigoEmpresa);
std::unique_ptr<QImage> LogotipoEmpresa();  // none on any failure
void BuscaCampo(const QString& NomeTabela, const QString& NomeCampo, const QString& CampoChave, const QString& Condicao,
                const QVariant& Valor, QVariant& Resultado);
QVariant EmpresaCorrente();
double ProximoSequence(const QString& nomeSequence);
double ProximoCodigo(const QString& campo, const QString& tabela);
void HabilitaControle(QWidget* controle, bool editavel);
void HabilitaControle(QWidget* controle, int editavel);
bool DataSetAlterado(orvex::db::Query* dataset);

// The background of a read-only entry control: the system colour of scroll bars.
QColor CorSomenteLeitura();
