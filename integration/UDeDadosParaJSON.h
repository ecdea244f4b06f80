#pragma once
// One entry of a column-to-JSON mapping of the boleto service (which column feeds which property
// and how its value is written), and the routine that turns a database row into a request object.
#include <QJsonObject>
#include <QString>
#include <cstdint>

namespace orvex::db {
class Query;
}
class TListaMapeamento;

class TDeDadosParaJSON {
public:
    TDeDadosParaJSON(const QString& Campo, const QString& ChaveJSON, uint8_t Tipo)
        : Campo(Campo), ChaveJSON(ChaveJSON), Tipo(Tipo) {}

    QString Campo;      // the column that supplies the value; empty when there is none
    QString ChaveJSON;  // the property in the request; empty where the item text is the property
    uint8_t Tipo;       // 0 text (dates too), 2 whole number, 3 yes/no, 6 monetary amount
};

// The current record of an open query as the service's request object, one property per entry of
// the table that has a column: the property is ChaveJSON (or the item text when ChaveJSON is empty)
// and the column is Campo (or the item text when both are empty). Text is written as is, dates as
// "dd/MM/yyyy"; Tipo 2 as a JSON integer, 3 as true/false, 6 as text with two decimals and a
// decimal comma ("1234,50"). A Null column is written as null. Throws orvex::Error naming the
// column when the query lacks it or its value does not fit the entry's Tipo.
QJsonObject DadosParaJSON(const orvex::db::Query& Registro, const TListaMapeamento& Tabela);
