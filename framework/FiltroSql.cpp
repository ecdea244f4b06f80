/*
 * Turns filter criteria rows into the WHERE lines of a query, and splits a query's text around its
 * section markers. montaFiltro checks each criterion's field with the caller's lookup and maps its
 * operator name to SQL. It writes each value only through the literal helpers: quoted text,
 * number, date, or an IN list. It stops at the first criterion that cannot be written. separa lets
 * the caller drop an old WHERE section and keep the sort section, so new lines can go in between.
 */
#include "framework/FiltroSql.h"

#include <QDate>
#include <QRegularExpression>

#include "framework/MarcaSql.h"
#include "platform/core/Exceptions.h"

using orvex::db::FieldType;

namespace {

const QString kWhere = QStringLiteral("/* Clausula WHERE */");
const QString kOrderBy = QStringLiteral("/* Clausula ORDER BY */");

std::optional<QString> operadorSql(const QString& op) {
    static const QHash<QString, QString> map{{"ENTRE", "BETWEEN"},  {"INICIADO", "LIKE"}, {"FINALIZADO", "LIKE"},
                                             {"CONTENDO", "LIKE"},  {"IGUAL", "="},       {"MAIOR", ">"},
                                             {"MAIOR IGUAL", ">="}, {"MENOR", "<"},       {"MENOR IGUAL", "<="},
                                             {"DIFERENTE", "<>"},   {"NULO", "IS NULL"},  {"DENTRO", "IN"}};
    // Lookup is exact after trimming, so case matters: "igual" is not found, and montaFiltro
    // reports CriterioInvalido.
    const auto it = map.constFind(op.trimmed());
    if (it == map.constEnd()) return std::nullopt;
    return it.value();
}

// One value by the field's type; the failure says why it cannot be written.
std::optional<QString> valorPorTipo(const QString& v, FieldType tipo, FiltroSql::Falha* falha) {
    // Only String is quoted as text here; WideString, Memo and any other non-date type must parse
    // as a number.
    if (tipo == FieldType::String) return FiltroSql::literalTexto(v);
    if (tipo == FieldType::DateTime) {
        auto d = FiltroSql::literalData(v);
        // This failure is reported apart from the others; a LIKE pattern on a date column, such as
        // "%12/03/2020", lands here too.
        if (!d) *falha = FiltroSql::Falha::DataInvalida;
        return d;
    }
    // Any other type takes the value as typed, which is safe only for a number.
    auto n = FiltroSql::literalNumero(v);
    // For example, CONTENDO on a number column gives "%5%", which is not a number, so the
    // criterion fails.
    if (!n) *falha = FiltroSql::Falha::CriterioInvalido;
    return n;
}

// The members of an IN list, each rewritten as a safe literal: numbers, or texts in quotes.
std::optional<QString> listaDentro(const QString& typed, FieldType tipo) {
    QStringList membros;
    const QString t = typed.trimmed();
    int i = 0;
    const int n = int(t.size());
    // Members are separated by ',' or, when the list has a ';' outside quotes, by ';' (so that
    // numbers with a decimal comma can be listed: "2,5; 3").
    QChar separador = u',';
    // Each quote flips aspas, so a doubled quote flips it twice, and a ';' inside a text never
    // sets the separator.
    for (int k = 0, aspas = 0; k < n; ++k) {
        if (t[k] == u'\'') aspas ^= 1;
        if (!aspas && t[k] == u';') separador = u';';
    }
    while (i < n) {
        while (i < n && t[i].isSpace()) ++i;
        QString membro;
        // In a quoted member, '' becomes one quote in texto, and literalTexto doubles it again.
        if (i < n && t[i] == u'\'') {
            QString texto;
            int j = i + 1;
            for (;;) {
                if (j >= n) return std::nullopt;  // unterminated text
                if (t[j] == u'\'') {
                    if (j + 1 < n && t[j + 1] == u'\'') {
                        texto += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                texto += t[j++];
            }
            if (tipo != FieldType::String && tipo != FieldType::WideString && tipo != FieldType::Memo)
                return std::nullopt;  // a number column takes numbers
            membro = FiltroSql::literalTexto(texto);
            i = j + 1;
        } else {
            // An unquoted member runs up to the next separator and must be a number; without a
            // ';', "2,5" gives two members, 2 and 5.
            int j = i;
            while (j < n && t[j] != separador) ++j;
            auto num = FiltroSql::literalNumero(t.mid(i, j - i));
            if (!num) return std::nullopt;
            membro = *num;
            i = j;
        }
        membros << membro;
        while (i < n && t[i].isSpace()) ++i;
        // After a member only the separator or the end may follow, so "'a' 'b'" fails, and ",1"
        // fails on its empty first member.
        if (i < n) {
            if (t[i] != separador) return std::nullopt;
            ++i;
            if (i >= n) return std::nullopt;  // a trailing comma
        }
    }
    // A blank list gives no members; "2,5; 3" gives "(2.5, 3)".
    if (membros.isEmpty()) return std::nullopt;
    return QStringLiteral("(") + membros.join(QStringLiteral(", ")) + QStringLiteral(")");
}

}  // namespace

QString FiltroSql::literalTexto(const QString& texto) {
    return QLatin1Char('\'') + QString(texto).replace(QLatin1String("'"), QLatin1String("''")) + QLatin1Char('\'');
}

std::optional<QString> FiltroSql::literalNumero(const QString& texto) {
    // As a number edit reads it: one '.' or ',' alike is the decimal point, no group separators.
    static const QRegularExpression numero(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    const QString t = texto.trimmed();
    if (!numero.match(t).hasMatch()) return std::nullopt;
    // For example, "-3,5" gives "-3.5" and ",5" gives ".5", while "1.000,5" and "1e3" fail the
    // pattern.
    return QString(t).replace(u',', u'.');
}

std::optional<QString> FiltroSql::literalData(const QString& texto) {
    static const QRegularExpression data(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4}|\\d{2})$"));
    const QRegularExpressionMatch m = data.match(texto.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    int ano = m.captured(3).toInt();
    // With two-digit years, "1/2/49" is 2049 and "1/2/50" is 1950.
    if (m.captured(3).size() == 2) ano += ano < 50 ? 2000 : 1900;
    const QDate d(ano, m.captured(2).toInt(), m.captured(1).toInt());
    // QDate rejects impossible days, so "31/02/2020" gives nothing; a valid date comes out
    // zero-padded, so "1/2/2049" becomes '01/02/2049'.
    if (!d.isValid()) return std::nullopt;
    return QStringLiteral("TO_DATE('") + d.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("', 'DD-MM-YYYY')");
}

void FiltroSql::separa(const QStringList& sql, QStringList* base, QStringList* ordenacao) {
    QStringList a = sql;
    // Markers count only in the statement's own text: a filter value may hold the same words.
    const int w = UltimaLinhaComMarca(a, kWhere);
    const int s = UltimaLinhaComMarca(a, kOrderBy);
    ordenacao->clear();
    if (s >= 0) {
        *ordenacao = a.mid(s);
        a = a.mid(0, s);
    }
    // A WHERE marker found after the sort marker lies past the cut text, so base keeps all of it.
    if (w >= 0 && w < a.size()) a = a.mid(0, w);
    *base = a;
}

FiltroSql::Resultado FiltroSql::montaFiltro(const QList<CriterioFiltro>& criterios, const TipoDoCampo& tipoDoCampo) {
    Resultado r;
    for (int k = 0; k < criterios.size(); ++k) {
        const CriterioFiltro& c = criterios[k];
        const QString campo = c.campo.trimmed();
        const std::optional<FieldType> tipo = tipoDoCampo(campo);
        // The field is checked before the operator, so an unknown field throws even in a row that
        // is otherwise invalid.
        if (!tipo) throw orvex::Error(QStringLiteral("Field '%1' not found").arg(campo));
        const std::optional<QString> op = operadorSql(c.operador);
        const QString conector = c.conector.trimmed();
        // The first row's connector is ignored; later ones must be exactly "E" or "OU" after
        // trimming.
        if (!op || (k > 0 && conector != QLatin1String("E") && conector != QLatin1String("OU"))) {
            r.falha = Falha::CriterioInvalido;
            return r;
        }
        const QString operador = c.operador.trimmed();
        // A NUL cannot travel in a statement's text: no literal can carry it.
        if (c.valor1.contains(QChar(0)) || c.valor2.contains(QChar(0))) {
            r.falha = Falha::CriterioInvalido;
            return r;
        }
        QString valor;
        if (operador == QLatin1String("NULO")) {
        } else if (operador == QLatin1String("DENTRO")) {
            const auto lista = listaDentro(c.valor1, *tipo);
            if (!lista) {
                r.falha = Falha::CriterioInvalido;
                return r;
            }
            valor = *lista;
        } else {
            QString v = c.valor1.trimmed();
            // The wildcards join the value before it is quoted, so they end up inside the literal;
            // a % typed by the user is kept.
            if (operador == QLatin1String("INICIADO")) v = v + QLatin1Char('%');
            if (operador == QLatin1String("FINALIZADO")) v = QLatin1Char('%') + v;
            if (operador == QLatin1String("CONTENDO")) v = QLatin1Char('%') + v + QLatin1Char('%');
            // On failure, valorPorTipo has already set r.falha, and linhas still holds the lines
            // of earlier criteria.
            const auto v1 = valorPorTipo(v, *tipo, &r.falha);
            if (!v1) return r;
            valor = *v1;
            if (operador == QLatin1String("ENTRE")) {
                const auto v2 = valorPorTipo(c.valor2.trimmed(), *tipo, &r.falha);
                if (!v2) return r;
                valor += QStringLiteral(" AND ") + *v2;
            }
        }
        // The marker and "WHERE " are written only once, so an empty criteria list gives an empty
        // linhas.
        if (k == 0) r.linhas << kWhere << QStringLiteral("WHERE ");
        const QString sqlConector = k == 0 ? QString() : (conector == QLatin1String("E") ? "AND" : "OR");
        // For example, a second row "OU", NOME, CONTENDO, "ab" on a text column gives OR  "NOME"
        // LIKE '%ab%'; the field name is double-quoted, with inner quotes doubled.
        r.linhas << sqlConector + QStringLiteral("  \"") + QString(campo).replace("\"", "\"\"") +
                        QStringLiteral("\" ") + *op + QLatin1Char(' ') + valor;
    }
    return r;
}
