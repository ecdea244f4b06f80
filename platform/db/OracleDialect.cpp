/*
 * Translates one Oracle SQL text (a single statement, or a BEGIN ... END block of calls and DML)
 * into statements for the engine behind a DialectOutput, whose comments refer to SQLite behaviour.
 * translate() tokenizes the text, refuses stray characters, numbers the parameters by name, builds
 * a tree of nested groups, and then hands each statement to a Translator. The Translator rewrites
 * every group from the innermost outwards, always running the same ordered chain of rewrites on
 * each level, and the result is serialized and written through the DialectOutput. Finished
 * translations are kept in a most-recently-used cache keyed by the Oracle text: m_order holds the
 * entries and m_cache maps each text to its place in m_order. Constructs with no translation throw
 * UnsupportedSql, which translate() turns into an Error.
 */
#include "platform/db/OracleDialect.h"

#include <QSet>
#include <cmath>
#include <list>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/core/Exceptions.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/db/SqlTree.h"

namespace orvex::db {

namespace {


// Marked noreturn so that helpers such as matchingEnd and matchingCase can end on this call
// without returning a value. Every rewrite reports a construct it cannot translate through this
// function.
[[noreturn]] void unsupported(const QString& what) {
    throw UnsupportedSql(what);  // translate() names the engine
}

// The words that isKeyword treats as SQL syntax rather than as a name, compared in upper case.
// Words not in this set, such as NULL, ROWNUM, OFFSET or FETCH, count as ordinary identifiers for
// the operand scanners.
const QSet<QString>& keywords() {
    static const QSet<QString> k = {
        "SELECT",    "FROM",   "WHERE",  "AND",   "OR",     "NOT",     "ON",      "JOIN",    "LEFT",   "RIGHT",
        "INNER",     "OUTER",  "FULL",   "CROSS", "GROUP",  "ORDER",   "BY",      "HAVING",  "UNION",  "ALL",
        "INTERSECT", "MINUS",  "EXCEPT", "AS",    "IN",     "IS",      "LIKE",    "BETWEEN", "EXISTS", "CASE",
        "WHEN",      "THEN",   "ELSE",   "END",   "INSERT", "INTO",    "VALUES",  "UPDATE",  "SET",    "DELETE",
        "DISTINCT",  "ESCAPE", "ASC",    "DESC",  "PRIOR",  "CONNECT", "START",   "WITH",    "BEGIN",  "DECLARE",
        "NULLS",     "FIRST",  "LAST",   "ANY",   "SOME",   "USING",   "NATURAL", "LIMIT"};
    return k;
}
// Only a bare identifier token can be a keyword; a group, a quoted identifier or a literal never
// is. The match ignores case because the text is upper-cased first.
bool isKeyword(const Node& n) {
    return !n.group && n.tok.kind == TokKind::Ident && keywords().contains(n.tok.text.toUpper());
}
// True when the node can end an operand (so a following sign is a binary operator).
bool endsOperand(const Node& n) {
    // A parenthesised group ends an operand, and END closes a CASE. Other keywords such as SELECT
    // or AND do not, so in "a - 1" the minus is binary, while in "= -1" or "SELECT -x" it is a
    // sign.
    if (n.group) return true;
    switch (n.tok.kind) {
        case TokKind::String:
        case TokKind::Number:
        case TokKind::Param:
        case TokKind::QuotedIdent:
            return true;
        case TokKind::Ident:
            return !isKeyword(n) || n.isWord("END");
        default:
            return false;
    }
}
// These four operators are also signs. Callers tell the two uses apart with endsOperand on the
// node before the operator.
bool isArith(const Node& n) {
    return n.isOp("+") || n.isOp("-") || n.isOp("*") || n.isOp("/");
}
// The Oracle spellings != and ^= are listed as well, although leafRewrites has already turned them
// into <> by the time the later rewrites run.
bool isComparison(const Node& n) {
    for (const char* o : {"=", "<", ">", "<=", ">=", "<>", "!=", "^="})
        if (n.isOp(o)) return true;
    return false;
}

// l[caseIdx] must be CASE. Nested CASE/END pairs on the same list level are counted, so the END
// that brings the depth back to zero is returned. Words inside groups are never seen, because a
// group is a single node.
int matchingEnd(const List& l, int caseIdx) {
    int depth = 0;
    for (int j = caseIdx; j < int(l.size()); ++j) {
        if (l[j].isWord("CASE")) ++depth;
        if (l[j].isWord("END") && --depth == 0) return j;
    }
    unsupported(QStringLiteral("CASE without END"));
}
// Mirrors matchingEnd, scanning backwards from an END to the CASE it closes.
int matchingCase(const List& l, int endIdx) {
    int depth = 0;
    for (int j = endIdx; j >= 0; --j) {
        if (l[j].isWord("END")) ++depth;
        if (l[j].isWord("CASE") && --depth == 0) return j;
    }
    unsupported(QStringLiteral("END without CASE"));
}

// End (exclusive) of the primary expression starting at i, or -1.
int primaryEnd(const List& l, int i) {
    const int n = int(l.size());
    if (i < n && (l[i].isOp("-") || l[i].isOp("+"))) ++i;
    if (i >= n) return -1;
    const Node& x = l[i];
    // A parenthesised group (a subexpression, a subquery or an argument list) is a whole primary
    // on its own.
    if (x.group) return i + 1;
    if (x.tok.kind == TokKind::String || x.tok.kind == TokKind::Number || x.tok.kind == TokKind::Param) return i + 1;
    if (x.isWord("CASE")) return matchingEnd(l, i) + 1;
    if (x.isWord("NULL") || (x.isIdent() && !isKeyword(x))) {
        int j = i + 1;
        while (j + 1 < n && l[j].isOp(".") && l[j + 1].isIdent()) j += 2;
        // Only one group can follow a name, so "f(1)(2)" ends after the first group.
        if (j < n && l[j].group) ++j;
        return j;
    }
    return -1;
}
// Start of the primary expression that ends just before e, or -1.
int primaryStart(const List& l, int e) {
    int k = e - 1;
    if (k < 0) return -1;
    const Node& x = l[k];
    if (x.group) {
        if (k >= 1 && l[k - 1].isIdent() && !isKeyword(l[k - 1])) {
            --k;
            while (k >= 2 && l[k - 1].isOp(".") && l[k - 2].isIdent()) k -= 2;
        }
    } else if (x.isWord("END")) {
        k = matchingCase(l, k);
    } else if (x.tok.kind == TokKind::String || x.tok.kind == TokKind::Number || x.tok.kind == TokKind::Param ||
               x.isWord("NULL")) {
    } else if (x.isIdent() && !isKeyword(x)) {
        while (k >= 2 && l[k - 1].isOp(".") && l[k - 2].isIdent()) k -= 2;
    } else {
        return -1;
    }
    // A sign is included only when the node before it cannot end an operand. In "a - b" the minus
    // before b stays an operator, while in "= - b" it becomes part of the operand "- b".
    if (k >= 1 && (l[k - 1].isOp("-") || l[k - 1].isOp("+")) && (k < 2 || !endsOperand(l[k - 2]))) --k;
    return k;
}

// How deeply groups nest in a list.
int depth(const List& l) {
    int d = 0;
    for (const Node& n : l)
        if (n.group) d = std::max(d, 1 + depth(n.kids));
    return d;
}

// Returns a copy of l[a, b). Bounds outside the list raise Oracle's "not properly ended" error
// instead of reading past the list.
List slice(const List& l, int a, int b) {
    if (a < 0 || b < a || b > int(l.size())) throw Error(QStringLiteral("ORA-00933: SQL command not properly ended"));
    return List(l.begin() + a, l.begin() + b);
}

// Rewrites Oracle syntax trees in place, level by level. m_out answers which functions the host
// provides and how package members are named, so the same rewrites serve every engine's output.
class Translator {
public:
    explicit Translator(const DialectOutput& out) : m_out(out) {}

    // Children are processed first, so every group on this level has already been translated when
    // this level's rewrites run. The order of the rewrites matters. leafRewrites first turns ''
    // into NULL and != into <>, before any rewrite adds '' literals of its own. DECODE becomes a
    // single grouped CASE before || looks for operands. || gathers its operands before LIKE and
    // arithmetic, and it applies those two itself to any CASE operand it moves.
    void process(List& l, bool topLevel) {
        for (Node& n : l)
            if (n.group) process(n.kids, false);
        leafRewrites(l);
        functionRewrite(l);
        literalComparisonRewrite(l);
        decodeRewrite(l);
        concatRewrite(l);
        likeRewrite(l);
        arithmeticRewrite(l);
        selectLevelRewrites(l);
        offsetFetchRewrite(l);
        // Oracle allows "DELETE table"; FROM is inserted only for a whole statement, never inside
        // a group.
        if (topLevel && !l.empty() && l[0].isWord("DELETE") && (l.size() < 2 || !l[1].isWord("FROM")))
            l.insert(l.begin() + 1, Node::word("FROM"));
        // Any ROWNUM still on this level is one that selectLevelRewrites could not turn into a
        // LIMIT.
        for (const Node& n : l)
            if (n.isWord("ROWNUM"))
                unsupported(QStringLiteral("ROWNUM outside a WHERE condition of the form ROWNUM <= n"));
    }

private:
    const DialectOutput& m_out;

    // Collects a dotted name starting at l[i] exactly as written, e.g. "hr . pkg . fn" gives [hr,
    // pkg, fn]. *end is set to the index just after the last part, which is where a call's
    // argument group would be.
    static QStringList chain(const List& l, int i, int* end) {
        QStringList parts{l[i].tok.text};
        int j = i + 1;
        while (j + 1 < int(l.size()) && l[j].isOp(".") && l[j + 1].isIdent()) {
            parts << l[j + 1].tok.text;
            j += 2;
        }
        *end = j;
        return parts;
    }

    // Rewrites single words, operators and dotted names on one level. The renames apply only when
    // the name is followed by an argument group, so a column called UPPER or LENGTH keeps its
    // name.
    void leafRewrites(List& l) {
        static const QHash<QString, QString> renames = {
            {"NVL", "IFNULL"},          {"UPPER", "ORA_UPPER"},        {"LOWER", "ORA_LOWER"},
            {"SUBSTR", "ORA_SUBSTR"},   {"RPAD", "ORA_RPAD"},          {"LPAD", "ORA_LPAD"},
            {"TO_DATE", "ORA_TO_DATE"}, {"TRUNC", "ORA_TRUNC"},        {"LENGTH", "ORA_LENGTH"},
            {"TO_CHAR", "ORA_TO_CHAR"}, {"TO_NUMBER", "ORA_TO_NUMBER"}};
        for (int i = 0; i < int(l.size()); ++i) {
            Node& n = l[i];
            if (n.group) continue;
            // A name right after "." belongs to the dotted chain that starts at its first part, so
            // it is never rewritten on its own.
            const bool afterDot = i > 0 && l[i - 1].isOp(".");
            // Only the exact token '' is replaced. A text that merely contains doubled quotes
            // stays a string.
            if (n.tok.kind == TokKind::String && n.tok.text == QLatin1String("''")) {
                n = Node::word("NULL");  // Oracle's empty text is NULL
                continue;
            }
            if (n.tok.kind == TokKind::Op) {
                // Oracle's assignment and named-argument operators have no counterpart in a single
                // statement, so they are refused.
                if (n.tok.text == QLatin1String(":=") || n.tok.text == QLatin1String("=>"))
                    unsupported(QStringLiteral("operator %1").arg(n.tok.text));
                if (n.tok.text == QLatin1String("!=") || n.tok.text == QLatin1String("^=")) n.tok.text = "<>";
                continue;
            }
            if (n.tok.kind != TokKind::Ident || afterDot) continue;
            const QString up = n.tok.text.toUpper();
            for (const char* w : {"CONNECT", "PRIOR", "MERGE", "RETURNING", "DECLARE", "CURRVAL"})
                if (up == QLatin1String(w)) unsupported(up);
            // Changed to EXCEPT here, so that selectLevelRewrites and offsetFetchRewrite later see
            // an ordinary set operator.
            if (up == QLatin1String("MINUS")) {
                n.tok.text = "EXCEPT";
                continue;
            }
            if (up == QLatin1String("START") && i + 1 < int(l.size()) && l[i + 1].isWord("WITH"))
                unsupported(QStringLiteral("START WITH"));
            int end = 0;
            const QStringList parts = chain(l, i, &end);
            const bool call = end < int(l.size()) && l[end].group;
            // seq.NEXTVAL or schema.seq.NEXTVAL becomes ORA_NEXTVAL('SEQ') or
            // ORA_NEXTVAL('SCHEMA.SEQ'). The sequence name is upper-cased and passed as a text.
            if (parts.size() >= 2 && parts.last().compare("NEXTVAL", Qt::CaseInsensitive) == 0 && parts.size() <= 3) {
                const QString seq = parts.mid(0, parts.size() - 1).join('.').toUpper();
                List repl{Node::word("ORA_NEXTVAL"), Node::grp({Node::str("'" + seq + "'")})};
                l.erase(l.begin() + i, l.begin() + end);
                l.insert(l.begin() + i, repl.begin(), repl.end());
                continue;
            }
            // A three-part name with no parentheses, none of whose parts is a keyword, becomes an
            // empty call, but only when the host has the mapped function. For example,
            // schema.pkg.constant becomes its mapped name followed by ().
            if (parts.size() == 3 && !call && isKeywordFree(parts) &&
                m_out.hasFunction(m_out.packageFunctionName(parts))) {
                l.erase(l.begin() + i, l.begin() + end);
                l.insert(l.begin() + i, {Node::word(m_out.packageFunctionName(parts)), Node::grp({})});
                continue;
            }
            // schema.package.member(...) is always a call; package.member(...) only when the host has it,
            // since "INSERT INTO schema.table (columns)" looks the same.
            if (call && (parts.size() == 3 ||
                         (parts.size() == 2 && m_out.hasFunction(m_out.packageFunctionName(parts))))) {
                // Only the name nodes are replaced; the argument group after them stays in place
                // and is processed as it already was.
                l.erase(l.begin() + i, l.begin() + end);
                l.insert(l.begin() + i, Node::word(m_out.packageFunctionName(parts)));
                continue;
            }
            if (parts.size() > 1) {
                // Any other dotted name, such as table.column, is skipped whole, so that its later
                // parts are not read as separate words. The loop's ++i then lands on end.
                i = end - 1;
                continue;
            }
            if (up == QLatin1String("SYSDATE") && !call) {
                // SYSDATE becomes the call ORA_SYSDATE(). The ++i below steps over the empty group
                // just inserted.
                l.insert(l.begin() + i + 1, Node::grp({}));
                l[i] = Node::word("ORA_SYSDATE");
                ++i;
                continue;
            }
            if (up == QLatin1String("DUAL") && !call) {
                // Only a following non-keyword identifier counts as an alias. In "FROM dual WHERE"
                // there is none, so the subquery is given the alias DUAL, and references like
                // DUAL.DUMMY still resolve.
                const bool hasAlias = i + 1 < int(l.size()) && l[i + 1].isIdent() && !isKeyword(l[i + 1]);
                l[i] = Node::grp({Node::word("SELECT"), Node::str("'X'"), Node::word("AS"), Node::word("DUMMY")});
                if (!hasAlias) {
                    l.insert(l.begin() + i + 1, Node::word("DUAL"));
                    ++i;  // the alias just added is not another DUAL to rewrite
                }
                continue;
            }
            // The name is looked up upper-cased but replaced whatever its case, so both nvl(x, 0)
            // and NVL(x, 0) become IFNULL.
            if (call && renames.contains(up)) n.tok.text = renames.value(up);
        }
    }
    // Oracle's row limiting clause, [OFFSET k ROW[S]] FETCH FIRST|NEXT n ROW[S] ONLY, becomes
    // LIMIT n [OFFSET k]; k and n are numbers or parameters.
    static void offsetFetchRewrite(List& l) {
        // A row count or offset must be a bare number or parameter token; an expression or a group
        // is refused.
        auto value = [&](int i) {
            return i < int(l.size()) && !l[i].group &&
                   (l[i].tok.kind == TokKind::Number || l[i].tok.kind == TokKind::Param);
        };
        auto rows = [&](int i) { return i < int(l.size()) && (l[i].isWord("ROW") || l[i].isWord("ROWS")); };
        // For example, OFFSET 10 ROWS FETCH NEXT 5 ROWS ONLY becomes LIMIT 5 OFFSET 10, and FETCH
        // FIRST 1 ROW ONLY becomes LIMIT 1. Any other use of the words OFFSET or FETCH on this
        // level is refused.
        for (int i = 0; i < int(l.size()); ++i) {
            const bool offset = l[i].isWord("OFFSET");
            if (!offset && !l[i].isWord("FETCH")) continue;
            int j = i;
            Node skip;
            if (offset) {
                if (!value(i + 1) || !rows(i + 2)) unsupported(QStringLiteral("OFFSET other than OFFSET n ROWS"));
                skip = l[i + 1];
                j = i + 3;
            }
            // The five tokens FETCH, FIRST or NEXT, n, ROW or ROWS, and ONLY must all be present,
            // which is why j + 4 has to lie inside the list.
            if (j >= int(l.size()) || !l[j].isWord("FETCH") || j + 4 >= int(l.size()) ||
                !(l[j + 1].isWord("FIRST") || l[j + 1].isWord("NEXT")) || !value(j + 2) || !rows(j + 3) ||
                !l[j + 4].isWord("ONLY"))
                unsupported(QStringLiteral("a row limit other than [OFFSET k ROWS] FETCH NEXT n ROWS ONLY"));
            List repl{Node::word("LIMIT"), l[j + 2]};
            if (offset) repl.insert(repl.end(), {Node::word("OFFSET"), skip});
            // The erase runs up to and including ONLY at j + 4. The loop then resumes after the
            // replacement.
            l.erase(l.begin() + i, l.begin() + j + 5);
            l.insert(l.begin() + i, repl.begin(), repl.end());
            i += int(repl.size()) - 1;
        }
    }

    // True when no part of a dotted name is a keyword in any letter case. This keeps a three-part
    // chain that contains a keyword from being taken for a package constant.
    static bool isKeywordFree(const QStringList& parts) {
        for (const QString& p : parts)
            if (keywords().contains(p.toUpper())) return false;
        return true;
    }

    static bool isTextLiteral(const List& a) {
        return a.size() == 1 && !a[0].group && a[0].tok.kind == TokKind::String;
    }
    // A number literal may carry one sign, as the two nodes "- 5", because the tokenizer keeps
    // signs separate.
    static bool isNumberLiteral(const List& a) {
        const size_t n = a.size();
        return (n == 1 || (n == 2 && (a[0].isOp("-") || a[0].isOp("+")))) && !a[n - 1].group &&
               a[n - 1].tok.kind == TokKind::Number;
    }
    static bool isNullLiteral(const List& a) { return a.size() == 1 && a[0].isWord("NULL"); }
    // Builds fn(a): the name followed by one group that holds the argument's nodes.
    static List called(const char* fn, const List& a) { return {Node::word(QLatin1String(fn)), Node::grp(a)}; }
    // A value as Oracle converts it to text (numbers without trailing zeros, ".5").
    static List asOracleText(const List& a) {
        // Text and NULL literals are already what Oracle would produce. A number, a column or any
        // expression is wrapped, so that the engine formats it the way Oracle turns a number into
        // text.
        return isTextLiteral(a) || isNullLiteral(a) ? a : called("ORA_TO_CHAR", a);
    }

    // Oracle's functions whose meaning the engines' namesakes change:
    // GREATEST and LEAST are NULL when any value is NULL (the multi-value MAX and MIN of the
    // neutral form); TRIM, LTRIM, RTRIM and REPLACE give NULL for an empty result, REPLACE takes a
    // NULL search or replacement as the empty text, and a number they are given is its Oracle text.
    void functionRewrite(List& l) {
        for (int i = 0; i + 1 < int(l.size()); ++i) {
            // Only a plain name directly followed by its argument group is considered. A name
            // after "." is a package member, not the built-in function.
            if (l[i].group || l[i].tok.kind != TokKind::Ident || !l[i + 1].group || (i > 0 && l[i - 1].isOp(".")))
                continue;
            const QString up = l[i].tok.text.toUpper();
            const bool greatest = up == QLatin1String("GREATEST"), least = up == QLatin1String("LEAST");
            const bool trim = up == QLatin1String("TRIM") || up == QLatin1String("LTRIM") || up == QLatin1String("RTRIM");
            const bool replace = up == QLatin1String("REPLACE");
            if (!greatest && !least && !trim && !replace) continue;
            // A call with an empty argument group, such as TRIM(), is refused with Oracle's own
            // error.
            if (l[i + 1].kids.empty()) throw Error(QStringLiteral("ORA-00938: not enough arguments for function"));
            std::vector<List> args = splitCommas(l[i + 1].kids);
            if (greatest || least) {
                if (args.size() == 1) {
                    // GREATEST(x) with a single argument is just (x): the name is erased and the
                    // group stays.
                    l.erase(l.begin() + i);  // the value itself, in its parentheses
                    continue;
                }
                l[i].tok.text = greatest ? QStringLiteral("MAX") : QStringLiteral("MIN");
                continue;
            }
            bool keywordForm = false;  // TRIM(LEADING 'x' FROM s) is left as written
            // A FROM anywhere at the top level of the arguments marks the keyword form. Its text
            // is passed through unchanged, apart from the NULLIF wrapping below.
            for (const Node& n : l[i + 1].kids) keywordForm = keywordForm || n.isWord("FROM");
            if (replace) {
                if (args.size() < 2 || args.size() > 3)
                    throw Error(QStringLiteral("ORA-00909: invalid number of arguments"));
                // REPLACE(s, a) behaves as REPLACE(s, a, NULL). The search and the replacement are
                // then each wrapped as COALESCE((arg), ''), so a NULL in either one acts as the
                // empty text.
                if (args.size() == 2) args.push_back({Node::word("NULL")});
                for (size_t k = 1; k < 3; ++k)
                    args[k] = {Node::word("COALESCE"), Node::grp({Node::grp(args[k]), Node::op(","), Node::str("''")})};
            }
            if (!keywordForm) args[0] = asOracleText(args[0]);
            // The whole call is rebuilt with its converted arguments. For example, TRIM(x) becomes
            // NULLIF(TRIM(ORA_TO_CHAR(x)), ''). The '' literals added here are never turned into
            // NULL, because leafRewrites has already run on this level and does not revisit new
            // groups.
            List call{Node::word(up), Node::grp(keywordForm ? l[i + 1].kids : joinWith(args, {Node::op(",")}))};
            call.insert(call.end(), {Node::op(","), Node::str("''")});
            l[i] = Node::word("NULLIF");
            l[i + 1] = Node::grp(std::move(call));
        }
    }

    // Two text literals compare as Oracle's CHAR values: blank-padded, so 'a ' = 'a'. The shorter
    // is padded with blanks to the longer's length (a literal that is part of a longer expression
    // is a VARCHAR2 value and is left alone). Also for x [NOT] IN ('a', 'b ') with only literals.
    static void literalComparisonRewrite(List& l) {
        // Padding applies only when neither end of the comparison is joined to a neighbour by ||
        // or arithmetic. In "'a' || 'b' = 'c'" the literals are not whole operands, so none of
        // them is padded.
        auto alone = [&](int from, int to) {  // l[from..to] is not an operand of || or arithmetic
            return !(from >= 1 && (l[from - 1].isOp("||") || isArith(l[from - 1]))) &&
                   !(to + 1 < int(l.size()) && (l[to + 1].isOp("||") || isArith(l[to + 1])));
        };
        // Counts the characters between the quotes, with a doubled quote counted once. For 'it''s'
        // the inner text is six characters with one pair of doubled quotes, so the length is 5.
        auto length = [](const Node& n) {
            const QString inner = n.tok.text.mid(1, n.tok.text.size() - 2);
            return inner.size() - inner.count(QLatin1String("''"));
        };
        auto pad = [](Node& n, qsizetype to, qsizetype has) {
            // The blanks go just before the closing quote. When both lengths are equal, nothing is
            // inserted.
            n.tok.text.insert(n.tok.text.size() - 1, QString(to - has, u' '));
        };
        auto literal = [](const Node& n) { return !n.group && n.tok.kind == TokKind::String; };
        // For example, 'a' = 'abc' becomes 'a  ' = 'abc'. In 'x' IN ('ab', 'c'), every literal is
        // padded to two characters. The scan starts at the literal on the left, l[i - 1].
        for (int i = 1; i + 1 < int(l.size()); ++i) {
            if (!literal(l[i - 1])) continue;
            std::vector<Node*> values{&l[i - 1]};
            int last = i + 1;
            if (isComparison(l[i]) && literal(l[i + 1])) {
                values.push_back(&l[i + 1]);
            } else if (l[i].isWord("IN") || (l[i].isWord("NOT") && i + 2 < int(l.size()) && l[i + 1].isWord("IN"))) {
                last = l[i].isWord("IN") ? i + 1 : i + 2;
                // NOT IN must be followed directly by its group. An IN over a subquery, or over
                // any item that is not a single literal, is left alone.
                if (!l[last].group) continue;
                const std::vector<List> items = splitCommas(l[last].kids);
                bool all = true;
                for (const List& it : items) all = all && it.size() == 1 && literal(it[0]);
                if (!all) continue;
                for (Node& k : l[last].kids)
                    if (literal(k)) values.push_back(&k);
            } else {
                continue;
            }
            if (!alone(i - 1, last)) continue;
            qsizetype longest = 0;
            for (const Node* v : values) longest = std::max(longest, length(*v));
            for (Node* v : values) pad(*v, longest, length(*v));
        }
    }

    // DECODE(e, s1, r1, ..., [default]) becomes a CASE that tests each search value with IS, so a
    // NULL search value matches a NULL expression, as it does in DECODE. Fewer than three
    // arguments are refused.
    void decodeRewrite(List& l) {
        for (int i = 0; i + 1 < int(l.size()); ++i) {
            if (!l[i].isWord("DECODE") || !l[i + 1].group || (i > 0 && l[i - 1].isOp("."))) continue;
            std::vector<List> args = splitCommas(l[i + 1].kids);
            if (args.size() < 3) throw Error(QStringLiteral("ORA-00938: not enough arguments for function"));
            // Oracle compares the expression and every search value as the first search value's type
            // and returns every result as the first result's type. A first result that is NULL
            // leaves the others as they are: Oracle's answer would be text, which Oracle converts
            // back wherever a number is expected (NVL, arithmetic, comparisons) and the server
            // does not. A parameter keeps the type of the value bound to it (and the server types
            // it from its other places in the statement).
            auto convert = [&](size_t k, bool toText, bool toNumber) {
                List& a = args[k];
                // NULL and a lone parameter are never converted. Any other argument gets
                // ORA_TO_CHAR or ORA_TO_NUMBER unless it is already a literal of the wanted type.
                if (isNullLiteral(a) || (a.size() == 1 && !a[0].group && a[0].tok.kind == TokKind::Param)) return;
                if (toText && !isTextLiteral(a)) a = called("ORA_TO_CHAR", a);
                if (toNumber && !isNumberLiteral(a)) a = called("ORA_TO_NUMBER", a);
            };
            // The target types are known only when the first search value or the first result is a
            // literal. With a column in that position, no argument of its kind is converted.
            const bool searchText = isTextLiteral(args[1]), searchNumber = isNumberLiteral(args[1]);
            const bool resultText = isTextLiteral(args[2]);
            const bool resultNumber = isNumberLiteral(args[2]);
            for (size_t k = 0; k < args.size(); ++k) {
                // The arguments from index 2 on alternate between result and search, and a
                // trailing default is also a result. For DECODE(x, 1, 'a', 2, 'b', 'z'), indices
                // 2, 4 and 5 are results, while 0, 1 and 3 are compared as the first search
                // value's type.
                const bool result = k >= 2 && (k % 2 == 0 || k + 1 == args.size());
                if (result)
                    convert(k, resultText, resultNumber);
                else
                    convert(k, searchText, searchNumber);
            }
            List cas{Node::word("CASE")};
            const Node expr = Node::grp(args[0]);
            size_t k = 1;
            // The expression is repeated in each WHEN, as (e) IS (s) THEN (r), so a DECODE with n
            // pairs evaluates e up to n times.
            for (; k + 1 < args.size(); k += 2) {
                cas.insert(cas.end(), {Node::word("WHEN"), expr, Node::word("IS"), Node::grp(args[k]),
                                       Node::word("THEN"), Node::grp(args[k + 1])});
            }
            if (k < args.size()) cas.insert(cas.end(), {Node::word("ELSE"), Node::grp(args[k])});
            cas.push_back(Node::word("END"));
            // The CASE is wrapped in one group, so that the || and arithmetic rewrites that follow
            // see the whole DECODE as a single primary.
            l[i] = Node::grp(cas);
            l.erase(l.begin() + i + 1);
        }
    }

    // The rewrites take only primary expressions as operands, so an operator next to the rewritten
    // span would regroup the expression. An operator before start counts only when it is binary,
    // that is, when the node before it ends an operand. For example, a + b || c is refused, and (a
    // + b) || c is accepted.
    static void checkOperandNeighbours(const List& l, int start, int end, const char* what) {
        if (start >= 1) {
            const Node& b = l[start - 1];
            if (b.isOp("||") || (isArith(b) && start >= 2 && endsOperand(l[start - 2])))
                unsupported(QStringLiteral("an operand of %1 built with arithmetic; add parentheses").arg(what));
        }
        if (end < int(l.size()) && (isArith(l[end]) || l[end].isOp("||")))
            unsupported(QStringLiteral("an operand of %1 built with arithmetic; add parentheses").arg(what));
    }

    // a || b || c becomes ORA_CONCAT(a, b, c), which skips NULLs as Oracle does.
    void concatRewrite(List& l) {
        // For example, 'x' || t.name || 1 becomes ORA_CONCAT('x', t.name, 1): one call holds every
        // operand of an unbroken || chain.
        for (int i = 0; i < int(l.size()); ++i) {
            if (!l[i].isOp("||")) continue;
            const int start = primaryStart(l, i);
            if (start < 0) unsupported(QStringLiteral("the left operand of ||"));
            std::vector<List> ops{slice(l, start, i)};
            int j = i;
            while (j < int(l.size()) && l[j].isOp("||")) {
                const int e = primaryEnd(l, j + 1);
                if (e < 0) unsupported(QStringLiteral("the right operand of ||"));
                ops.push_back(slice(l, j + 1, e));
                j = e;
            }
            checkOperandNeighbours(l, start, j, "||");
            // A CASE operand moves into the call's group after this level's groups were rewritten:
            // the rewrites that follow this one are made on it here.
            for (List& o : ops) {
                if (o.size() < 2 || !o[0].isWord("CASE")) continue;
                likeRewrite(o);
                arithmeticRewrite(o);
            }
            Node call = Node::grp(joinWith(ops, {Node::op(",")}));
            l.erase(l.begin() + start, l.begin() + j);
            l.insert(l.begin() + start, {Node::word("ORA_CONCAT"), call});
            // i is left on the call's group, and the loop's ++i continues after it.
            i = start + 1;
        }
    }

    // x [NOT] LIKE p [ESCAPE e] becomes [NOT] ORA_LIKE(x, p[, e]): Oracle's LIKE respects case.
    void likeRewrite(List& l) {
        // x NOT LIKE p ESCAPE e becomes NOT ORA_LIKE(x, p, e). The NOT just before LIKE is kept
        // outside the call, and the left operand ends before it.
        for (int i = 0; i < int(l.size()); ++i) {
            if (!l[i].isWord("LIKE")) continue;
            const bool negated = i >= 1 && l[i - 1].isWord("NOT");
            const int leftEnd = negated ? i - 1 : i;
            const int start = primaryStart(l, leftEnd);
            if (start < 0) unsupported(QStringLiteral("the left operand of LIKE"));
            int e = primaryEnd(l, i + 1);
            if (e < 0) unsupported(QStringLiteral("the pattern of LIKE"));
            List args = slice(l, start, leftEnd);
            args.push_back(Node::op(","));
            const List pat = slice(l, i + 1, e);
            args.insert(args.end(), pat.begin(), pat.end());
            if (e < int(l.size()) && l[e].isWord("ESCAPE")) {
                const int e2 = primaryEnd(l, e + 1);
                if (e2 < 0) unsupported(QStringLiteral("the ESCAPE character of LIKE"));
                args.push_back(Node::op(","));
                const List esc = slice(l, e + 1, e2);
                args.insert(args.end(), esc.begin(), esc.end());
                e = e2;
            }
            checkOperandNeighbours(l, start, e, "LIKE");
            // In "a = b LIKE c" the LIKE would take only b, so a comparison right before the left
            // operand is refused.
            if (start >= 1 && isComparison(l[start - 1])) unsupported(QStringLiteral("a comparison chained with LIKE"));
            List repl;
            if (negated) repl.push_back(Node::word("NOT"));
            repl.push_back(Node::word("ORA_LIKE"));
            repl.push_back(Node::grp(args));
            l.erase(l.begin() + start, l.begin() + e);
            l.insert(l.begin() + start, repl.begin(), repl.end());
            // i lands on the argument group, so the next LIKE searched for is one after this
            // replacement.
            i = start + int(repl.size()) - 1;
        }
    }

    // a + b, a - b, a * b, a / b become ORA_ADD, ORA_SUB, ORA_MUL, ORA_DIV, which do Oracle's date
    // arithmetic (date ± days, date - date) on the stored date texts and Oracle's exact division;
    // SQLite's own operators would read a date as the number of its year.
    void arithmeticRewrite(List& l) {
        // A worked case: a + b * c - d gathers the operands [a, b, c, d] and the operators [+, *,
        // -]. The loop below turns these into ORA_SUB(ORA_ADD(a, ORA_MUL(b, c)), d).
        for (int i = 1; i < int(l.size()); ++i) {
            if (!isArith(l[i])) continue;
            // An outer-join mark right before the operator would belong to the left operand, and
            // arithmetic cannot carry it.
            if (!l[i - 1].group && l[i - 1].tok.kind == TokKind::OuterMark)
                unsupported(QStringLiteral("(+) on an operand of arithmetic"));
            if (!endsOperand(l[i - 1])) continue;  // a sign, not an operator
            // The left operand may include a leading sign. In "-a * b" the first operand is "- a".
            const int start = primaryStart(l, i);
            if (start < 0) unsupported(QStringLiteral("the left operand of %1").arg(l[i].tok.text));
            std::vector<List> operands{slice(l, start, i)};
            QStringList ops;
            int j = i;
            while (j < int(l.size()) && isArith(l[j])) {
                const int e = primaryEnd(l, j + 1);
                if (e < 0) unsupported(QStringLiteral("the right operand of %1").arg(l[j].tok.text));
                ops << l[j].tok.text;
                operands.push_back(slice(l, j + 1, e));
                j = e;
            }
            if (j < int(l.size()) && !l[j].group && l[j].tok.kind == TokKind::OuterMark)
                unsupported(QStringLiteral("(+) on an operand of arithmetic"));
            // Each operator nests one call: a long run would nest as deep as it is long.
            int deepest = 0;
            for (const List& o : operands) deepest = std::max(deepest, depth(o));
            // The nesting of the operands' groups plus one call per operator must stay within
            // twice kMaxNesting. Otherwise the run is refused.
            if (deepest + int(ops.size()) > int(kMaxNesting) * 2)
                unsupported(QStringLiteral("an expression nested deeper than %1 levels").arg(kMaxNesting * 2));
            auto call = [](const char* fn, const List& a, const List& b) {
                List args = a;
                args.push_back(Node::op(","));
                args.insert(args.end(), b.begin(), b.end());
                return List{Node::word(QLatin1String(fn)), Node::grp(std::move(args))};
            };
            // * and / bind first, then + and -, each from left to right.
            std::vector<List> terms;
            QStringList termOps;
            List cur = operands[0];
            // * and / fold into the current term at once. A + or - closes the term and starts the
            // next one, so all multiplication and division are done before the sums.
            for (int k = 0; k < int(ops.size()); ++k) {
                if (ops[k] == QLatin1String("*") || ops[k] == QLatin1String("/")) {
                    cur = call(ops[k] == QLatin1String("*") ? "ORA_MUL" : "ORA_DIV", cur, operands[size_t(k) + 1]);
                } else {
                    terms.push_back(cur);
                    termOps << ops[k];
                    cur = operands[size_t(k) + 1];
                }
            }
            terms.push_back(cur);
            List acc = terms[0];
            // The terms are then combined from left to right, so a - b + c becomes
            // ORA_ADD(ORA_SUB(a, b), c).
            for (int k = 0; k < int(termOps.size()); ++k)
                acc = call(termOps[k] == QLatin1String("+") ? "ORA_ADD" : "ORA_SUB", acc, terms[size_t(k) + 1]);
            l.erase(l.begin() + start, l.begin() + j);
            l.insert(l.begin() + start, acc.begin(), acc.end());
            // i moves to the last node of the rewritten expression, so the loop never rescans the
            // nested calls.
            i = start + int(acc.size()) - 1;
        }
    }

    // Splits a condition at its top-level ANDs (the AND of BETWEEN and of CASE stay inside).
    static std::vector<List> conjuncts(const List& cond, bool* hasOr) {
        // Always at least one conjunct, which is empty for an empty condition. ANDs and ORs inside
        // parentheses are never seen, because a group is a single node. After a BETWEEN, the next
        // top-level AND stays in the same conjunct.
        std::vector<List> out(1);
        int caseDepth = 0;
        bool betweenPending = false;
        *hasOr = false;
        for (const Node& n : cond) {
            if (n.isWord("CASE")) ++caseDepth;
            if (n.isWord("END")) --caseDepth;
            if (n.isWord("BETWEEN")) betweenPending = true;
            if (caseDepth == 0 && n.isWord("OR")) *hasOr = true;
            if (caseDepth == 0 && n.isWord("AND")) {
                if (betweenPending) {
                    betweenPending = false;
                } else {
                    out.emplace_back();
                    continue;
                }
            }
            out.back().push_back(n);
        }
        return out;
    }

    // Searches nested groups too. rewriteSelect uses this to find the conditions that hold (+).
    static bool containsOuterMark(const List& l) {
        for (const Node& n : l)
            if ((n.group && containsOuterMark(n.kids)) || (!n.group && n.tok.kind == TokKind::OuterMark)) return true;
        return false;
    }

    // One comma-separated item of a FROM list, with its upper-cased alias. on collects the (+)
    // conditions that will become its LEFT JOIN ... ON.
    struct FromItem {
        List nodes;
        QString alias;
        std::vector<List> on;
    };

    // The alias is the item's last identifier, upper-cased. "emp e" gives E, "hr.emp" gives EMP,
    // and an item ending in a group, such as an unaliased subquery, gives the empty text.
    static QString itemAlias(const List& item) {
        if (item.empty()) unsupported(QStringLiteral("an empty FROM item"));
        const Node& last = item.back();
        if (item.size() >= 2 && last.isIdent() && !item[item.size() - 2].isOp(".")) return last.tok.text.toUpper();
        if (last.isIdent()) return last.tok.text.toUpper();
        return {};
    }

    // Collects every identifier that stands right before a ".", at any depth: the qualifiers that
    // a condition refers to.
    static void aliasesIn(const List& l, QSet<QString>& out) {
        for (int i = 0; i + 1 < int(l.size()); ++i) {
            if (l[i].group) aliasesIn(l[i].kids, out);
            if (l[i].isIdent() && l[i + 1].isOp(".")) out.insert(l[i].tok.text.toUpper());
        }
        // The loop stops one node before the end, so a final group is searched here.
        if (!l.empty() && l.back().group) aliasesIn(l.back().kids, out);
    }

    // Oracle's (+) joins become LEFT JOINs, and WHERE ROWNUM <= n becomes LIMIT n, for each SELECT on this level.
    void selectLevelRewrites(List& l) {
        // When any set operator sits on this level, each SELECT's ROWNUM is refused in
        // rewriteSelect.
        bool compound = false;
        for (const Node& n : l) compound = compound || n.isWord("UNION") || n.isWord("INTERSECT") || n.isWord("EXCEPT");
        for (int s = 0; s < int(l.size()); ++s) {
            if (!l[s].isWord("SELECT")) continue;
            // A SELECT's segment runs up to the next set operator on this level. Subqueries inside
            // it are groups, so they cannot end it early.
            int e = s + 1;
            while (e < int(l.size()) && !l[e].isWord("UNION") && !l[e].isWord("INTERSECT") && !l[e].isWord("EXCEPT"))
                ++e;
            List seg = slice(l, s, e);
            rewriteSelect(seg, compound);
            l.erase(l.begin() + s, l.begin() + e);
            l.insert(l.begin() + s, seg.begin(), seg.end());
            // s is moved past the rewritten segment, which may be longer or shorter than the
            // original.
            s += int(seg.size()) - 1;
        }
        // (+) left anywhere else (UPDATE, DELETE, a nested condition) has no translation.
        for (const Node& n : l)
            if ((!n.group && n.tok.kind == TokKind::OuterMark))
                unsupported(QStringLiteral("(+) outside a SELECT's WHERE"));
    }

    void rewriteSelect(List& seg, bool compound) {
        // tail is where GROUP BY, ORDER BY or HAVING begins, or the end of the segment. The WHERE
        // condition ends there.
        int from = -1, where = -1, tail = int(seg.size());
        for (int i = 1; i < int(seg.size()); ++i) {
            if (from < 0 && seg[i].isWord("FROM"))
                from = i;
            else if (where < 0 && seg[i].isWord("WHERE"))
                where = i;
            else if ((seg[i].isWord("GROUP") || seg[i].isWord("ORDER") || seg[i].isWord("HAVING")) &&
                     i + 1 < int(seg.size()) && (seg[i + 1].isWord("BY") || seg[i].isWord("HAVING"))) {
                tail = i;
                break;
            }
        }
        // Without WHERE there is no (+) or ROWNUM condition to move, so the segment is left as it
        // is.
        if (where < 0) return;
        if (from > where) throw Error(QStringLiteral("ORA-00933: SQL command not properly ended"));
        const List cond = slice(seg, where + 1, tail);
        bool hasOr = false;
        // The condition is split at its top-level ANDs, since each (+) or ROWNUM conjunct is moved
        // out on its own while the rest stay in WHERE.
        std::vector<List> parts = conjuncts(cond, &hasOr);
        const bool outer = containsOuterMark(cond);
        bool hasRownum = false;
        for (const Node& n : cond) hasRownum = hasRownum || n.isWord("ROWNUM");
        if (!outer && !hasRownum) return;
        // Moving a conjunct out of an OR would change which rows match, so (+) or ROWNUM together
        // with a top-level OR is refused.
        if (hasOr) unsupported(QStringLiteral("(+) or ROWNUM in a WHERE that has OR at its top level"));

        std::vector<FromItem> items;
        if (outer) {
            if (from < 0) unsupported(QStringLiteral("(+) without FROM"));
            // Each comma-separated FROM item becomes a FromItem. A JOIN in any item is refused,
            // since (+) joins and ANSI joins are not combined here.
            for (const List& it : splitCommas(slice(seg, from + 1, where))) {
                for (const Node& n : it)
                    if (n.isWord("JOIN")) unsupported(QStringLiteral("(+) mixed with JOIN"));
                items.push_back({it, itemAlias(it), {}});
            }
        }
        std::vector<List> kept;
        List limit;
        for (List& c : parts) {
            if (containsOuterMark(c)) {
                QString alias;
                List clean;
                for (int i = 0; i < int(c.size()); ++i) {
                    if (c[i].group && containsOuterMark(c[i].kids))
                        unsupported(QStringLiteral("(+) inside parentheses"));
                    if (!c[i].group && c[i].tok.kind == TokKind::OuterMark) {
                        // The mark must follow alias . column. For example, e.dept_id = d.id(+) is
                        // moved, without its mark, into the ON of the FROM item aliased D.
                        if (i < 3 || !c[i - 2].isOp(".") || !c[i - 3].isIdent())
                            unsupported(QStringLiteral("(+) on an unqualified column"));
                        const QString a = c[i - 3].tok.text.toUpper();
                        if (!alias.isEmpty() && alias != a)
                            unsupported(QStringLiteral("(+) on two tables in one condition"));
                        alias = a;
                        continue;
                    }
                    clean.push_back(c[i]);
                }
                FromItem* target = nullptr;
                for (FromItem& it : items)
                    if (it.alias == alias) target = &it;
                if (!target) unsupported(QStringLiteral("(+) on %1, which is not in FROM").arg(alias));
                target->on.push_back(clean);
            } else if (rownumLimit(c, limit)) {
            } else {
                kept.push_back(c);
            }
        }
        // ROWNUM counts the rows of FROM and WHERE before any grouping, aggregate, DISTINCT or sort;
        // LIMIT counts the answer's rows, so it keeps the meaning only for a plain SELECT.
        if (!limit.empty()) {
            if (tail < int(seg.size()))
                unsupported(
                    QStringLiteral("ROWNUM in a SELECT with its own ORDER BY or GROUP BY; move it to an outer query"));
            if (compound) unsupported(QStringLiteral("ROWNUM in a SELECT of UNION, INTERSECT or MINUS"));
            if (seg.size() > 1 && (seg[1].isWord("DISTINCT") || seg[1].isWord("UNIQUE")))
                unsupported(QStringLiteral("ROWNUM with DISTINCT; filter the rows in a subquery first"));
            // Only the select list is searched: the nodes between SELECT and FROM, or up to WHERE
            // when there is no FROM.
            if (hasAggregate(slice(seg, 1, from < 0 ? where : from)))
                unsupported(QStringLiteral("ROWNUM with an aggregate; filter the rows in a subquery first"));
        }

        // With outer joins, the statement is kept up to and including FROM and a new FROM list is
        // built. Otherwise it is kept only up to WHERE.
        List rebuilt = slice(seg, 0, outer ? from + 1 : where);
        if (outer) {
            std::vector<List> inner;
            std::vector<FromItem*> pending;
            QSet<QString> placed;
            // Tables with no (+) condition stay comma-joined first. Each marked table is then LEFT
            // JOINed once every alias its ON refers to has been placed. Aliases that are not in
            // this FROM, such as those of an outer query, never hold a join back.
            for (FromItem& it : items) {
                if (it.on.empty()) {
                    inner.push_back(it.nodes);
                    placed.insert(it.alias);
                } else {
                    pending.push_back(&it);
                }
            }
            if (inner.empty()) unsupported(QStringLiteral("(+) on every table of FROM"));
            // For example, FROM a, b, c WHERE a.x = b.x(+) AND b.y = c.y(+) gives FROM a LEFT JOIN
            // b ON (a.x = b.x) LEFT JOIN c ON (b.y = c.y).
            List fromList = joinWith(inner, {Node::op(",")});
            while (!pending.empty()) {
                bool progress = false;
                for (auto it = pending.begin(); it != pending.end();) {
                    QSet<QString> refs;
                    for (const List& c : (*it)->on) aliasesIn(c, refs);
                    refs.remove((*it)->alias);
                    bool ready = true;
                    for (const QString& r : refs) ready = ready && (placed.contains(r) || !hasItem(items, r));
                    if (!ready) {
                        ++it;
                        continue;
                    }
                    fromList.insert(fromList.end(), {Node::word("LEFT"), Node::word("JOIN")});
                    fromList.insert(fromList.end(), (*it)->nodes.begin(), (*it)->nodes.end());
                    fromList.push_back(Node::word("ON"));
                    std::vector<List> onParts;
                    for (const List& c : (*it)->on) onParts.push_back({Node::grp(c)});
                    const List on = joinWith(onParts, {Node::word("AND")});
                    fromList.insert(fromList.end(), on.begin(), on.end());
                    placed.insert((*it)->alias);
                    it = pending.erase(it);
                    progress = true;
                }
                // A pass that places no table means the remaining ON conditions refer to each
                // other's tables in a cycle.
                if (!progress) unsupported(QStringLiteral("(+) joins that depend on each other in a cycle"));
            }
            rebuilt.insert(rebuilt.end(), fromList.begin(), fromList.end());
        }
        // The conjuncts that were not moved are joined again with AND. When every conjunct was
        // moved, the WHERE disappears.
        if (!kept.empty()) {
            rebuilt.push_back(Node::word("WHERE"));
            const List w = joinWith(kept, {Node::word("AND")});
            rebuilt.insert(rebuilt.end(), w.begin(), w.end());
        }
        rebuilt.insert(rebuilt.end(), seg.begin() + tail, seg.end());
        // When there is a limit, tail is already the segment's end, so LIMIT comes last in the
        // SELECT.
        rebuilt.insert(rebuilt.end(), limit.begin(), limit.end());
        seg = rebuilt;
    }

    static bool hasItem(const std::vector<FromItem>& items, const QString& alias) {
        for (const FromItem& it : items)
            if (it.alias == alias) return true;
        return false;
    }

    // An aggregate or analytic call on this level of a select list (not inside a subquery).
    static bool hasAggregate(const List& l) {
        static const QSet<QString> aggregates{"COUNT",  "SUM",    "AVG",      "MIN",          "MAX",
                                              "STDDEV", "MEDIAN", "VARIANCE", "GROUP_CONCAT", "LISTAGG",
                                              "TOTAL",  "XMLAGG", "COLLECT",  "STATS_MODE",   "CORR"};
        for (int i = 0; i < int(l.size()); ++i) {
            const Node& n = l[i];
            if (n.group) {
                if ((n.kids.empty() || !n.kids[0].isWord("SELECT")) && hasAggregate(n.kids)) return true;
                continue;
            }
            if (n.isWord("OVER")) return true;
            if (n.tok.kind == TokKind::Ident && i + 1 < int(l.size()) && l[i + 1].group &&
                aggregates.contains(n.tok.text.toUpper()) && !(i > 0 && l[i - 1].isOp(".")))
                return true;
        }
        return false;
    }

    // Builds a number token node from computed text, for the LIMIT values below.
    static Node number(const QString& text) { return Node{{TokKind::Number, text}, false, {}}; }

    // ROWNUM = v, ROWNUM <= v, ROWNUM < v (or mirrored) give the LIMIT that keeps the same rows:
    // never a negative count (SQLite reads that as no limit), none for NULL, fractions as Oracle counts.
    static bool rownumLimit(const List& condition, List& limit) {
        // A signed number is one value: ROWNUM < -1.
        List c;
        // Merges a sign into the number after it, so "ROWNUM < - 1" becomes three nodes. A sign
        // right after an operand is binary and is left alone, and a "+" sign is dropped.
        for (const Node& n : condition) {
            if (!n.group && n.tok.kind == TokKind::Number && !c.empty() && (c.back().isOp("-") || c.back().isOp("+")) &&
                (c.size() == 1 || !endsOperand(c[c.size() - 2]))) {
                const QString sign = c.back().tok.text == QLatin1String("-") ? QStringLiteral("-") : QString();
                c.back() = number(sign + n.tok.text);
                continue;
            }
            c.push_back(n);
        }
        bool mentions = false;
        for (const Node& n : c) mentions = mentions || n.isWord("ROWNUM");
        // A conjunct without ROWNUM is not a limit; false tells rewriteSelect to keep it in WHERE.
        if (!mentions) return false;
        if (c.size() != 3) unsupported(QStringLiteral("ROWNUM in a condition other than ROWNUM <= n"));
        QString op;
        const Node* value = nullptr;
        // The mirrored form is flipped, so 5 >= ROWNUM is read as ROWNUM <= 5.
        if (c[0].isWord("ROWNUM")) {
            op = c[1].tok.text;
            value = &c[2];
        } else if (c[2].isWord("ROWNUM")) {
            op = c[1].tok.text;
            value = &c[0];
            if (op == QLatin1String("<"))
                op = ">";
            else if (op == QLatin1String(">"))
                op = "<";
            else if (op == QLatin1String("<="))
                op = ">=";
            else if (op == QLatin1String(">="))
                op = "<=";
        }
        // The value must be a single number or parameter token. A second ROWNUM condition in the
        // same WHERE is refused, because limit is already set.
        if (!value || value->group || (value->tok.kind != TokKind::Number && value->tok.kind != TokKind::Param) ||
            !limit.empty() || c[1].group)
            unsupported(QStringLiteral("ROWNUM in a condition other than ROWNUM <= n"));
        if (op != QLatin1String("=") && op != QLatin1String("<=") && op != QLatin1String("<"))
            unsupported(QStringLiteral("ROWNUM %1").arg(op));
        // Oracle numbers rows as they pass. ROWNUM = 1 keeps one row, and = 2 keeps none. ROWNUM
        // <= 3.7 keeps 3 rows. ROWNUM < 3 keeps ceil(3) - 1 = 2 rows, and ROWNUM < 3.2 keeps 4 - 1
        // = 3.
        if (value->tok.kind == TokKind::Number) {
            const double d = value->tok.text.toDouble();
            double rows = 0;
            if (op == QLatin1String("="))
                rows = d == 1 ? 1 : 0;
            else if (op == QLatin1String("<="))
                rows = std::floor(d);
            else
                rows = std::ceil(d) - 1;
            // Counts below one become 0, and counts too large for a 64-bit integer become the
            // largest such value.
            const QString n = rows < 1         ? QStringLiteral("0")
                              : rows >= 9.2e18 ? QStringLiteral("9223372036854775807")
                                               : QString::number(qint64(rows));
            limit = {Node::word("LIMIT"), number(n)};
            return true;
        }
        // A parameter: the same counting in SQL, on whatever type the value is bound with.
        const Node v = *value;
        const List asInteger{Node::word("CAST"), Node::grp({v, Node::word("AS"), Node::word("INTEGER")})};
        const List asReal{Node::word("CAST"), Node::grp({v, Node::word("AS"), Node::word("REAL")})};
        List rows;
        // = becomes CASE WHEN CAST(v AS REAL) = 1 THEN 1 ELSE 0 END, the same rule as for a
        // number.
        if (op == QLatin1String("=")) {
            rows = {Node::word("CASE"), Node::word("WHEN")};
            rows.insert(rows.end(), asReal.begin(), asReal.end());
            rows.insert(rows.end(), {Node::op("="), number("1"), Node::word("THEN"), number("1"), Node::word("ELSE"),
                                     number("0"), Node::word("END")});
        } else if (op == QLatin1String("<=")) {
            rows = asInteger;
        } else {
            // ceil(v) - 1: one less than the integer part when v is whole
            rows = asInteger;
            List whole = asInteger;
            whole.push_back(Node::op("="));
            whole.insert(whole.end(), asReal.begin(), asReal.end());
            rows.push_back(Node::op("-"));
            rows.push_back(Node::grp(whole));
        }
        // A NULL parameter yields 0 rows, since a comparison with NULL never holds. The
        // two-argument MAX then lifts any negative count to 0.
        List ifnull{Node::word("IFNULL"), Node::grp({Node::grp(rows), Node::op(","), number("0")})};
        List args{number("0"), Node::op(",")};
        args.insert(args.end(), ifnull.begin(), ifnull.end());
        limit = {Node::word("LIMIT"), Node::word("MAX"), Node::grp(args)};
        return true;
    }
};

// Numbers the parameters of a token list by their distinct names.
void numberParams(std::vector<Token>& toks, QStringList& names) {
    for (Token& t : toks) {
        if (t.kind != TokKind::Param) continue;
        int idx = -1;
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(t.text, Qt::CaseInsensitive) == 0) idx = i;
        if (idx < 0) {
            names << t.text;
            idx = int(names.size()) - 1;
        }
        t.text = QString::number(idx + 1);
    }
}

}  // namespace

// Owns a NeutralDialectOutput built with the host's check for which functions exist.
OracleDialect::OracleDialect(std::function<bool(const QString&)> hasFunction)
    : m_output(std::make_shared<NeutralDialectOutput>(std::move(hasFunction))) {}

// Uses any given output, so one translator can write another engine's dialect.
OracleDialect::OracleDialect(std::shared_ptr<const DialectOutput> output) : m_output(std::move(output)) {}

// Maps package names with a default-constructed NeutralDialectOutput, so it needs no OracleDialect
// instance and no host function check.
QString OracleDialect::packageFunctionName(const QStringList& parts) {
    return NeutralDialectOutput().packageFunctionName(parts);
}

namespace {

// Characters that are no Oracle operator but that SQLite would read as one (%, &, | as bit or
// modulo operators, ? $ @ # as parameters, [ ] and ` as quotes): refused before anything else.
void checkCharacters(const QString& sql, const std::vector<Token>& toks) {
    // A NUL character anywhere is refused, before any token is looked at.
    if (sql.contains(QChar(0))) throw Error(QStringLiteral("ORA-00911: invalid character"));
    static const QSet<QString> ops{"(", ")", ",",  ".",  ";",  "+",  "-",  "*",  "/",  "=",
                                   "<", ">", "<=", ">=", "<>", "!=", "^=", "||", ":=", "=>"};
    // Only operator tokens are checked, so these characters can still appear inside text literals
    // and quoted identifiers.
    for (const Token& t : toks)
        if (t.kind == TokKind::Op && !ops.contains(t.text))
            throw Error(QStringLiteral("ORA-00911: invalid character %1").arg(t.text));
}

// One statement per text: a ";" left inside would end the statement SQLite prepares and
// the rest would be dropped without a word.
void checkSingleStatement(const List& l) {
    // Searches nested groups as well, so a ";" inside parentheses is refused too.
    for (const Node& n : l) {
        if (n.group)
            checkSingleStatement(n.kids);
        else if (n.isOp(";"))
            throw Error(QStringLiteral("ORA-00933: SQL command not properly ended: one statement at a time"));
    }
}

}  // namespace

std::shared_ptr<const Translation> OracleDialect::translate(const QString& oracleSql) {
    // A hit moves its entry to the front of m_order without copying it, and returns the same
    // shared Translation.
    if (auto hit = m_cache.find(oracleSql); hit != m_cache.end()) {
        m_order.splice(m_order.begin(), m_order, hit.value());  // most recently used first
        return hit.value()->second;
    }

    auto result = std::make_shared<Translation>();
    try {
        std::vector<Token> toks = tokenizeSql(oracleSql);
        checkCharacters(oracleSql, toks);
        // Parameters are numbered over the whole text before it is split, so a name that is used
        // in several statements of a block gets one number and one entry in paramNames.
        numberParams(toks, result->paramNames);
        List tree = buildTree(toks);
        while (!tree.empty() && tree.back().isOp(";")) tree.pop_back();
        if (tree.empty()) throw Error(QStringLiteral("ORA-00900: invalid SQL statement"));
        // These commands are refused at the start of the text, since they are not Oracle
        // statements.
        for (const char* w : {"ATTACH", "DETACH", "PRAGMA", "VACUUM", "REINDEX"})
            if (tree.front().isWord(w)) throw Error(QStringLiteral("ORA-00900: invalid SQL statement"));
        Translator tr(*m_output);

        // The block's body is split at the top-level ";" tokens, and each part becomes one entry
        // in statements, in order. Empty parts and bare NULL; statements are skipped.
        if (tree.front().isWord("BEGIN")) {
            if (!tree.back().isWord("END")) throw Error(QStringLiteral("PLS-00103: block without END"));
            result->isBlock = true;
            List body = slice(tree, 1, int(tree.size()) - 1);
            std::vector<List> stmts(1);
            for (const Node& n : body) {
                if (n.isOp(";"))
                    stmts.emplace_back();
                else
                    stmts.back().push_back(n);
            }
            for (List& st : stmts) {
                if (st.empty() || (st.size() == 1 && st[0].isWord("NULL"))) continue;
                // A bare procedure call: name or name(args).
                int end = 0;
                // A bare procedure call is a non-keyword dotted name, either alone or followed by
                // exactly one argument group.
                bool isCall = st[0].isIdent() && !isKeyword(st[0]);
                if (isCall) {
                    end = 1;
                    while (end + 1 < int(st.size()) && st[end].isOp(".") && st[end + 1].isIdent()) end += 2;
                    isCall = end == int(st.size()) || (end + 1 == int(st.size()) && st[end].group);
                }
                if (isCall) {
                    QStringList parts;
                    for (int i = 0; i < end; i += 2) parts << st[i].tok.text;
                    List args = end < int(st.size()) ? st[end].kids : List{};
                    checkSingleStatement(args);
                    tr.process(args, false);
                    // A call is written as SELECT name(args). A dotted name is mapped through
                    // packageFunctionName, while a single name keeps its text as written.
                    List call{Node::word("SELECT"),
                              Node::word(parts.size() > 1 ? m_output->packageFunctionName(parts) : parts[0]),
                              Node::grp(args)};
                    result->statements << m_output->write(serialize(call));
                    continue;
                }
                // Apart from calls, only DELETE, INSERT and UPDATE are accepted inside a block.
                for (const char* w : {"DELETE", "INSERT", "UPDATE"}) {
                    if (st[0].isWord(w)) isCall = true;
                }
                if (!isCall) unsupported(QStringLiteral("a block statement other than a call, INSERT, UPDATE or DELETE"));
                checkSingleStatement(st);
                tr.process(st, true);
                result->statements << m_output->write(serialize(st));
            }
        } else {
            checkSingleStatement(tree);
            tr.process(tree, true);
            result->statements << m_output->write(serialize(tree));
        }
    } catch (const UnsupportedSql& e) {
        throw Error(UnsupportedSql::message(m_output->engineName(), e.construct()));
    }
    // Reached only when translation succeeded, so a failing text is never cached and is translated
    // again on every call.
    m_order.emplace_front(oracleSql, result);
    m_cache.insert(oracleSql, m_order.begin());
    // The least recently used entries are evicted from the back. A Translation already handed out
    // stays alive through its shared_ptr.
    while (m_order.size() > m_capacity) {
        m_cache.remove(m_order.back().first);
        m_order.pop_back();
    }
    return result;
}

void OracleDialect::setCacheCapacity(size_t statements) {
    // A capacity of zero is raised to one, and the cache is shrunk at once to fit the new
    // capacity.
    m_capacity = std::max<size_t>(1, statements);
    while (m_order.size() > m_capacity) {
        m_cache.remove(m_order.back().first);
        m_order.pop_back();
    }
}

OracleDialect::~OracleDialect() {
    // Emptying the cache here also lets clearCache hand a large cache's memory back to the
    // allocator.
    clearCache();
}

void OracleDialect::clearCache() {
    // The size is read before the containers are emptied. Only when more than 256 entries were
    // held is the allocator asked to trim.
    const bool large = m_order.size() > 256;
    // Swapping with empty containers frees their tables, which clear() alone may keep.
    Cache().swap(m_cache);
    std::list<std::pair<QString, std::shared_ptr<const Translation>>>().swap(m_order);
#ifdef __GLIBC__
    if (large) malloc_trim(0);  // and the allocator hands the freed pages back to the system
#endif
}

}  // namespace orvex::db
