#pragma once
// The filter dialog's criteria-to-SQL step, without widgets: turns criteria rows into the
// WHERE section of a list's query and rewrites the query around its section markers.
// User values reach SQL only as safe literals.
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/db/Field.h"

struct CriterioFiltro {
    QString conector;  // "E" or "OU"
    QString campo;
    QString operador;  // "CONTENDO", "DENTRO", ..., "NULO"
    QString valor1;
    QString valor2;
};

class FiltroSql {
public:
    enum class Falha { Nenhuma, DataInvalida, CriterioInvalido };

    struct Resultado {
        Falha falha = Falha::Nenhuma;
        QStringList linhas;  // "/* Clausula WHERE */", "WHERE " and one line per criterion (none without criteria)
    };

    // The type of a field of the caller's query by name; nothing when there is no such field.
    using TipoDoCampo = std::function<std::optional<orvex::db::FieldType>(const QString&)>;

    // Throws orvex::Error when a criterion names a field the query does not have.
    static Resultado montaFiltro(const QList<CriterioFiltro>& criterios, const TipoDoCampo& tipoDoCampo);

    // Splits the query text: what comes before the filter section, and the sort section.
    static void separa(const QStringList& sql, QStringList* base, QStringList* ordenacao);

    // A text as an SQL literal: between single quotes, inner quotes doubled.
    static QString literalTexto(const QString& texto);
    // A number as typed when it is one ("12", "-3.5", "-3,5"), in SQL's form ("-3.5"); nothing otherwise.
    static std::optional<QString> literalNumero(const QString& texto);
    // A day/month/year date as TO_DATE('dd/mm/yyyy', 'DD-MM-YYYY'); nothing when it is not a valid date.
    static std::optional<QString> literalData(const QString& texto);
};
