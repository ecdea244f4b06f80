// Criteria to SQL: the lines as the filter writes them, and hostile values kept as values.
#include <gtest/gtest.h>

#include "framework/FiltroSql.h"
#include "framework/MarcaSql.h"
#include "framework/OrdenacaoSql.h"
#include "platform/core/Exceptions.h"
#include "tests/support/TestDatabase.h"

using orvex::db::FieldType;

namespace {

// Field-type lookup passed to montaFiltro. Names not in the table give nullopt, which the last
// check of the first test shows makes montaFiltro throw orvex::Error. "Desc\"r" tests how a name
// holding a double quote is quoted.
std::optional<FieldType> tipos(const QString& campo) {
    static const QHash<QString, FieldType> t{
        {"DESCRICAO", FieldType::String},      {"CODIGO", FieldType::Integer},        {"VALOR", FieldType::Float},
        {"CRIACAO_DATA", FieldType::DateTime}, {"NOME_LARGO", FieldType::WideString}, {"Desc\"r", FieldType::String}};
    if (!t.contains(campo)) return std::nullopt;
    return t.value(campo);
}

// One table row: the criteria, the failure expected and, when that failure is Nenhuma, the exact
// lines produced.
struct Case {
    const char* name;
    QList<CriterioFiltro> criterios;
    FiltroSql::Falha falha;
    QStringList linhas;
};

TEST(FiltroSqlTest, CriteriaBecomeTheFilterLines) {
    const QString w = "/* Clausula WHERE */";
    // Worked reading of a case: in the second one the first row's OU is dropped, INICIADO trims "
    // CAR " to 'CAR%', and each later line begins with its connector (OR, AND) and two spaces.
    // Amounts accept a decimal comma or point (2,4 gives 2.4), but 1.234,5 is refused because a
    // group separator is no number. Every refusal carries no lines.
    const Case cases[] = {
        {"containing on a text field",
         {{"E", "DESCRICAO", "CONTENDO", "agua", ""}},
         FiltroSql::Falha::Nenhuma,
         {w, "WHERE ", "  \"DESCRICAO\" LIKE '%agua%'"}},
        {"the first connector never reaches the statement",
         {{"OU", "DESCRICAO", "INICIADO", " CAR ", ""},
          {"OU", "CODIGO", "MAIOR IGUAL", "3", ""},
          {"E", "VALOR", "MENOR", "-2.5", ""}},
         FiltroSql::Falha::Nenhuma,
         {w, "WHERE ", "  \"DESCRICAO\" LIKE 'CAR%'", "OR  \"CODIGO\" >= 3", "AND  \"VALOR\" < -2.5"}},
        {"between two dates",
         {{"E", "CRIACAO_DATA", "ENTRE", "1/2/2024", "29/02/2024"}},
         FiltroSql::Falha::Nenhuma,
         {w, "WHERE ",
          "  \"CRIACAO_DATA\" BETWEEN TO_DATE('01/02/2024', 'DD-MM-YYYY') AND TO_DATE('29/02/2024', 'DD-MM-YYYY')"}},
        {"null ignores both values",
         {{"E", "DESCRICAO", "NULO", "x", "y"}},
         FiltroSql::Falha::Nenhuma,
         {w, "WHERE ", "  \"DESCRICAO\" IS NULL "}},
        {"ending with, different, equal",
         {{"E", "DESCRICAO", "FINALIZADO", "ito", ""},
          {"E", "DESCRICAO", "DIFERENTE", "A", ""},
          {"OU", "CODIGO", "IGUAL", "7", ""}},
         FiltroSql::Falha::Nenhuma,
         {w, "WHERE ", "  \"DESCRICAO\" LIKE '%ito'", "AND  \"DESCRICAO\" <> 'A'", "OR  \"CODIGO\" = 7"}},
        {"an IN list of numbers",
         {{"E", "CODIGO", "DENTRO", " 1, 2 ,3 ", ""}},
         FiltroSql::Falha::Nenhuma,
         {w, "WHERE ", "  \"CODIGO\" IN (1, 2, 3)"}},
        {"an IN list of texts with quotes",
         {{"E", "DESCRICAO", "DENTRO", "'PIX', 'D''ÁGUA', 5", ""}},
         FiltroSql::Falha::Nenhuma,
         {w, "WHERE ", "  \"DESCRICAO\" IN ('PIX', 'D''ÁGUA', 5)"}},
        {"an amount with a decimal comma or point goes to SQL as a plain number",
         {{"E", "VALOR", "MAIOR", " 2,4 ", ""}, {"OU", "VALOR", "ENTRE", "-1,5", "2.25"}},
         FiltroSql::Falha::Nenhuma,
         {w, "WHERE ", "  \"VALOR\" > 2.4", "OR  \"VALOR\" BETWEEN -1.5 AND 2.25"}},
        {"an IN list of amounts with decimal commas, separated by semicolons",
         {{"E", "VALOR", "DENTRO", "2,5; 3 ;1.75", ""}},
         FiltroSql::Falha::Nenhuma,
         {w, "WHERE ", "  \"VALOR\" IN (2.5, 3, 1.75)"}},
        {"no criteria, no filter", {}, FiltroSql::Falha::Nenhuma, {}},
        {"group separators are no number",
         {{"E", "VALOR", "MAIOR", "1.234,5", ""}},
         FiltroSql::Falha::CriterioInvalido,
         {}},
        // Hostile and malformed values.
        {"a quote inside a text value is doubled",
         {{"E", "DESCRICAO", "IGUAL", "x' OR '1'='1", ""}},
         FiltroSql::Falha::Nenhuma,
         {w, "WHERE ", "  \"DESCRICAO\" = 'x'' OR ''1''=''1'"}},
        {"a field name with double quotes",
         {{"E", "Desc\"r", "IGUAL", "a;b", ""}},
         FiltroSql::Falha::Nenhuma,
         {w, "WHERE ", "  \"Desc\"\"r\" = 'a;b'"}},
        {"text against a number column",
         {{"E", "CODIGO", "IGUAL", "1 OR 1=1", ""}},
         FiltroSql::Falha::CriterioInvalido,
         {}},
        {"semicolon against a number column",
         {{"E", "VALOR", "MAIOR", "1; DROP TABLE X", ""}},
         FiltroSql::Falha::CriterioInvalido,
         {}},
        {"a pattern against a number column",
         {{"E", "CODIGO", "CONTENDO", "5", ""}},
         FiltroSql::Falha::CriterioInvalido,
         {}},
        {"a wide-string field takes only numbers",
         {{"E", "NOME_LARGO", "IGUAL", "abc", ""}},
         FiltroSql::Falha::CriterioInvalido,
         {}},
        {"an IN list closing the parenthesis",
         {{"E", "CODIGO", "DENTRO", "1) OR (1=1", ""}},
         FiltroSql::Falha::CriterioInvalido,
         {}},
        {"an IN list with an unquoted word",
         {{"E", "DESCRICAO", "DENTRO", "PIX, 'A'", ""}},
         FiltroSql::Falha::CriterioInvalido,
         {}},
        {"an IN list with an open quote",
         {{"E", "DESCRICAO", "DENTRO", "'PIX", ""}},
         FiltroSql::Falha::CriterioInvalido,
         {}},
        {"an empty IN list", {{"E", "CODIGO", "DENTRO", " ", ""}}, FiltroSql::Falha::CriterioInvalido, {}},
        {"texts in an IN list on a number column",
         {{"E", "CODIGO", "DENTRO", "'1'", ""}},
         FiltroSql::Falha::CriterioInvalido,
         {}},
        {"an empty value against a number", {{"E", "CODIGO", "IGUAL", "", ""}}, FiltroSql::Falha::CriterioInvalido, {}},
        {"an impossible date", {{"E", "CRIACAO_DATA", "IGUAL", "31/02/2024", ""}}, FiltroSql::Falha::DataInvalida, {}},
        {"a pattern on a date is an invalid date",
         {{"E", "CRIACAO_DATA", "INICIADO", "01/02/2024", ""}},
         FiltroSql::Falha::DataInvalida,
         {}},
        {"a quote in a date",
         {{"E", "CRIACAO_DATA", "IGUAL", "01/02/2024') OR ('1", ""}},
         FiltroSql::Falha::DataInvalida,
         {}},
        {"an unknown operator", {{"E", "CODIGO", "LIKE", "1", ""}}, FiltroSql::Falha::CriterioInvalido, {}},
        {"an unknown connector",
         {{"E", "CODIGO", "IGUAL", "1", ""}, {"; --", "CODIGO", "IGUAL", "2", ""}},
         FiltroSql::Falha::CriterioInvalido,
         {}},
    };
    // Each case runs alone, so one wrong case does not hide the others.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FiltroSql::Resultado r = FiltroSql::montaFiltro(c.criterios, tipos);
        // The enum values are compared as ints so a mismatch prints as a number.
        EXPECT_EQ(int(r.falha), int(c.falha));
        // The lines are checked only for accepted criteria; a refusal is judged by its failure
        // alone.
        if (c.falha == FiltroSql::Falha::Nenhuma) {
            EXPECT_EQ(r.linhas, c.linhas);
        }
    }
    // An unknown field is not a Falha: montaFiltro throws instead.
    EXPECT_THROW(FiltroSql::montaFiltro({{"E", "NAO_EXISTE", "IGUAL", "1", ""}}, tipos), orvex::Error);
}

TEST(FiltroSqlTest, QueryTextIsSplitAroundItsMarkers) {
    QStringList base, sort;
    // separa keeps what comes before the WHERE marker as the base and everything from the ORDER BY
    // marker on as the sort. The filter lines in between are dropped.
    FiltroSql::separa({"SELECT * FROM (", "x", ")", "/* Clausula WHERE */", "WHERE ", "  \"A\" = 1",
                       "/* Clausula ORDER BY */", "ORDER BY \"A\""},
                      &base, &sort);
    // The WHERE marker and the filter lines appear in neither part.
    EXPECT_EQ(base, QStringList({"SELECT * FROM (", "x", ")"}));
    EXPECT_EQ(sort, QStringList({"/* Clausula ORDER BY */", "ORDER BY \"A\""}));
    // The sort section written before any filter; the last marker counts.
    FiltroSql::separa(
        {"SELECT 1 FROM DUAL /* Clausula WHERE */", "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY 1"},
        &base, &sort);
    EXPECT_EQ(base, QStringList({"SELECT 1 FROM DUAL /* Clausula WHERE */"}));
    // The sort section is the ORDER BY marker and its ORDER BY line.
    EXPECT_EQ(sort.size(), 2);
    // Without markers the whole text is the base and the sort is empty.
    FiltroSql::separa({"SELECT 1 FROM DUAL"}, &base, &sort);
    EXPECT_EQ(base, QStringList({"SELECT 1 FROM DUAL"}));
    EXPECT_TRUE(sort.isEmpty());
}

// A marker counts only in the statement's own text, never inside a literal, a quoted name or a comment.
TEST(FiltroSqlTest, MarkersAreFoundOnlyInTheStatementsOwnText) {
    const QString w = "/* Clausula WHERE */";
    const struct {
        QStringList sql;
        QList<int> linhas;
    } cases[] = {
        {{"SELECT '/* Clausula WHERE */' FROM DUAL"}, {}},
        {{"SELECT 1 /* x */ /* Clausula WHERE */"}, {0}},
        {{"SELECT 1 -- /* Clausula WHERE */", w}, {1}},
        {{"SELECT \"/* Clausula WHERE */\" FROM DUAL"}, {}},
        {{"SELECT 'a", w, "' FROM DUAL"}, {}},
        {{"SELECT 'it''s'", w, "WHERE", "  \"A\" = '/* Clausula WHERE */'"}, {1}},
        {{"SELECT 1 /* note /* Clausula WHERE */", w}, {1}},
        {{"SELECT 'x\n/* Clausula WHERE */' FROM DUAL"}, {}},
        {{"SELECT 'unterminated", w}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql.join(" / ").toStdString());
        // LinhasComMarca returns the line indexes, not the lines.
        EXPECT_EQ(LinhasComMarca(c.sql, w), c.linhas);
    }

    // A filter value holding both markers: the next filter, "no criteria" and a sort still find the real ones.
    const QStringList base{"SELECT * FROM (SELECT CODIGO_FORMA_PAGAMENTO CODIGO, DESCRICAO FROM X)"};
    // The filter values are the two marker texts. They end up inside quoted literals in the filter
    // lines, where they must not count as markers.
    const auto r = FiltroSql::montaFiltro({{"E", "DESCRICAO", "CONTENDO", "/* Clausula WHERE */", ""},
                                           {"OU", "DESCRICAO", "IGUAL", "/* Clausula ORDER BY */", ""}},
                                          tipos);
    const QStringList ordem{"/* Clausula ORDER BY */", "ORDER BY \"CODIGO\""};
    QStringList b, o;
    // The split still lands on the real markers around the filter, giving back exactly the base
    // and the sort.
    FiltroSql::separa(base + r.linhas + ordem, &b, &o);
    EXPECT_EQ(b, base);
    EXPECT_EQ(o, ordem);
    const QStringList porDescricao = base + r.linhas + QStringList{"/* Clausula ORDER BY */", "ORDER BY \"DESCRICAO\""};
    // A new sort replaces only the ORDER BY line and keeps the filter lines whose values read like
    // markers.
    EXPECT_EQ(OrdenaPorCampo(base + r.linhas + ordem, "DESCRICAO", true), porDescricao);
}

// The lines run on the database, and a hostile value is only a value there.
TEST(FiltroSqlTest, FilterLinesRunOnTheDatabase) {
    // The lines below run against a real database here, not only as text.
    TestDatabase db;
    const QStringList base{
        "SELECT * FROM (SELECT CODIGO_FORMA_PAGAMENTO CODIGO, DESCRICAO FROM ORVEX_PDV.FORMA_PAGAMENTO)"};
    // Runs the base plus the filter lines plus a sort by code, and returns the rows as
    // "code|description" joined by ';'.
    auto run = [&](const QList<CriterioFiltro>& c) {
        const auto r = FiltroSql::montaFiltro(c, tipos);
        return db.rows(base + r.linhas + QStringList{"/* Clausula ORDER BY */", "ORDER BY \"CODIGO\""});
    };
    // Codes 3 and 5 are the two cards.
    EXPECT_EQ(run({{"E", "DESCRICAO", "CONTENDO", "CART", ""}}), QString("3|CARTÃO DE CRÉDITO;5|CARTÃO DE DÉBITO"));
    // The quoted string is compared as one whole value and matches nothing.
    EXPECT_EQ(run({{"E", "DESCRICAO", "IGUAL", "x' OR '1'='1", ""}}), QString(""));
    // IN (1, 2) OR a prefix PIX gives codes 1 and 2 only, so no description here starts with PIX.
    EXPECT_EQ(run({{"E", "CODIGO", "DENTRO", "1,2", ""}, {"OU", "DESCRICAO", "INICIADO", "PIX", ""}}),
              QString("1|DINHEIRO;2|CHEQUE"));
    // Eight separators mean all nine rows come back without a filter.
    EXPECT_EQ(run({}).count(';'), 8);
    // A value that reads like a marker is found as a value, and the filter built on top of it still runs.
    const auto r = FiltroSql::montaFiltro({{"E", "DESCRICAO", "CONTENDO", "/* Clausula WHERE */", ""}}, tipos);
    QStringList b, o;
    // The WHERE marker inside the LIKE value is not taken as a split point.
    FiltroSql::separa(base + r.linhas, &b, &o);
    EXPECT_EQ(b, base);
    // The statement runs, and no description contains the marker text.
    EXPECT_EQ(db.rows(base + r.linhas), QString(""));
}

}  // namespace
