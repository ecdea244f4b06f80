/*
 * Makes a modify or delete statement conditional on the record still holding the values that were
 * read. writtenColumns finds the "COL = :PARAM" pairs in an UPDATE's SET list. guardedStatement
 * adds one test per pair to a statement's top-level WHERE, and rereadStatement selects those same
 * columns from the same table under the same condition. All three work on tokens from tokenizeSql,
 * and they look for SET, WHERE and commas only outside parentheses.
 */
#include "platform/db/ChangeGuard.h"

#include "platform/db/SqlTokenizer.h"

namespace orvex::db {

namespace {

// Joins the SQL text of the tokens in [from, to) and trims the result; a `to` past the end is cut
// to toks.size().
QString joinTokens(const std::vector<Token>& toks, size_t from, size_t to) {
    QString out;
    for (size_t i = from; i < to && i < toks.size(); ++i) out += tokenSql(toks[i]);
    return out.trimmed();
}

// Index of the first word `word` outside parentheses, at or after `from`; toks.size() when none.
size_t topLevelWord(const std::vector<Token>& toks, const char* word, size_t from = 0) {
    int depth = 0;
    for (size_t i = from; i < toks.size(); ++i) {
        if (toks[i].isOp("(")) ++depth;
        if (toks[i].isOp(")")) --depth;
        if (depth == 0 && toks[i].isWord(word)) return i;
    }
    return toks.size();
}

std::vector<Token> tokensOf(const QStringList& lines) {
    return tokenizeSql(lines.join(QLatin1Char('\n')));
}

}  // namespace

std::vector<WrittenColumn> writtenColumns(const QStringList& modifySql) {
    std::vector<WrittenColumn> out;
    std::vector<Token> toks;
    for (const Token& t : tokensOf(modifySql))
        if (t.kind != TokKind::Space) toks.push_back(t);
    // Space tokens are dropped, so toks[0], toks[i + 1] and toks[i + 2] are the neighbouring
    // meaningful tokens; a statement that does not start with UPDATE yields no columns.
    if (toks.empty() || !toks[0].isWord("UPDATE")) return out;
    const size_t set = topLevelWord(toks, "SET");
    // With no SET, `set` is toks.size() and the loop below never runs; with no WHERE, the
    // assignments run to the end of the statement.
    const size_t where = topLevelWord(toks, "WHERE", set);
    // Assignments of the plain form COL = :PARAM, separated by commas; any other is left out.
    size_t i = set + 1;
    while (i < where) {
        size_t end = i;
        int depth = 0;
        for (; end < where; ++end) {
            if (toks[end].isOp("(")) ++depth;
            if (toks[end].isOp(")")) --depth;
            if (depth == 0 && toks[end].isOp(",")) break;
        }
        // In "SET A = :A, B = F(:B)" only "A = :A" is exactly three tokens and is kept; B is
        // skipped. A parameter starting with OLD_ is skipped too, because that prefix is what the
        // guard condition uses.
        if (end - i == 3 && (toks[i].kind == TokKind::Ident || toks[i].kind == TokKind::QuotedIdent) &&
            toks[i + 1].isOp("=") && toks[i + 2].kind == TokKind::Param &&
            !toks[i + 2].text.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive))
            out.push_back({tokenSql(toks[i]), toks[i + 2].text});
        // Moves past the comma to the next assignment.
        i = end + 1;
    }
    return out;
}

QStringList guardedStatement(const QStringList& statement, const std::vector<WrittenColumn>& columns) {
    if (columns.empty()) return statement;
    const std::vector<Token> toks = tokensOf(statement);
    const size_t where = topLevelWord(toks, "WHERE");
    if (where == toks.size()) return statement;
    // Wraps the original condition in parentheses, so an OR inside it cannot bypass the added
    // ANDs; e.g. "WHERE ID = :OLD_ID" with NOME/NOME becomes "WHERE (ID = :OLD_ID) AND
    // DECODE(NOME, :OLD_NOME, 1, 0) = 1".
    QString text = joinTokens(toks, 0, where) + QStringLiteral(" WHERE (") + joinTokens(toks, where + 1, toks.size()) +
                   QLatin1Char(')');
    for (const WrittenColumn& c : columns) {
        if (c.text)  // LENGTH of '' is NULL in Oracle's rules: '' written by others equals NULL read
            text += QStringLiteral(" AND (DECODE(%1, :OLD_%2, 1, 0) = 1 OR (:OLD_%2 IS NULL AND NVL(LENGTH(%1), 0) = 0))")
                        .arg(c.column, c.param);
        else
            text += QStringLiteral(" AND DECODE(%1, :OLD_%2, 1, 0) = 1").arg(c.column, c.param);
    }
    // The guarded statement is returned as a single line.
    return {text};
}

QStringList rereadStatement(const QStringList& modifySql, const std::vector<WrittenColumn>& columns) {
    if (columns.empty()) return {};
    const std::vector<Token> toks = tokensOf(modifySql);
    size_t update = 0;
    while (update < toks.size() && toks[update].kind == TokKind::Space) ++update;
    if (update == toks.size() || !toks[update].isWord("UPDATE")) return {};
    const size_t set = topLevelWord(toks, "SET");
    const size_t where = topLevelWord(toks, "WHERE", set);
    if (set == toks.size() || where == toks.size()) return {};
    QStringList names;
    for (const WrittenColumn& c : columns) names << c.column;
    // The table is the text between UPDATE and SET; "UPDATE T SET A = :A WHERE ID = :OLD_ID" gives
    // "SELECT A FROM T WHERE ID = :OLD_ID".
    return {QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
            joinTokens(toks, update + 1, set) + QStringLiteral(" WHERE ") + joinTokens(toks, where + 1, toks.size())};
}

}  // namespace orvex::db
