/*
 * Builds keyset pagination for an Oracle SELECT. make finds the level whose ORDER BY orders the
 * rows, maps each ordering term to an output column, and appends the key columns as tie-breakers.
 * It keeps that statement, minus its redundant ORDER BYs, as m_base. The SQL builders wrap m_base
 * as "( ... ) ORVEX_PAGINA" and add their own filter and order. condition turns a row's place,
 * taken by placeOf, into a seek predicate with named parameters, so a page starts after the last
 * row seen. make gives no plan whenever the order cannot be tied to output columns.
 */
#include "platform/db/KeysetPlan.h"

#include <QRegularExpression>

#include "platform/db/SqlTokenizer.h"

namespace orvex::db {

namespace {

using Tokens = std::vector<Token>;

// The tokens [b, e) written back as SQL (comments are gone; a name keeps its dots tight).
QString join(const Tokens& t, size_t b, size_t e) {
    // Example: the tokens T . X give "T.X", and a = 1 give "a = 1".
    QString out;
    for (size_t i = b; i < e; ++i) {
        const bool tight = t[i].isOp(".") || (i > b && t[i - 1].isOp("."));
        if (!out.isEmpty() && !tight) out += QLatin1Char(' ');
        out += tokenSql(t[i]);
    }
    return out;
}

bool isName(const Token& t) {
    return t.kind == TokKind::Ident || t.kind == TokKind::QuotedIdent;
}

// Returns the index of the ")" that matches the "(" at open, or e when it is never closed.
size_t closing(const Tokens& t, size_t open, size_t e) {
    int depth = 0;
    for (size_t i = open; i < e; ++i) {
        if (t[i].isOp("(")) ++depth;
        if (t[i].isOp(")") && --depth == 0) return i;
    }
    return e;
}

// Splits [b, e) at the commas outside parentheses.
std::vector<std::pair<size_t, size_t>> commaParts(const Tokens& t, size_t b, size_t e) {
    // Example: "a, f(b, c), d" gives three parts. An empty range still gives one empty part.
    std::vector<std::pair<size_t, size_t>> out;
    int depth = 0;
    size_t start = b;
    for (size_t i = b; i < e; ++i) {
        if (t[i].isOp("(")) ++depth;
        if (t[i].isOp(")")) --depth;
        if (depth == 0 && t[i].isOp(",")) {
            out.emplace_back(start, i);
            start = i + 1;
        }
    }
    out.emplace_back(start, e);
    return out;
}

// One SELECT of the statement: where its FROM and ORDER BY are, and whether it is only a
// "SELECT * FROM ( inner ) [alias]" around another.
struct Level {
    // b and e bound the level's tokens. from and orderBy hold e when their clause is missing.
    size_t b = 0, e = 0;
    size_t from = 0;    // e when none
    size_t orderBy = 0; // the ORDER word; e when none
    // The parentheses around a wrapper's inner SELECT; they mean something only when wrapper is
    // true.
    size_t innerOpen = 0, innerClose = 0;
    bool wrapper = false;
    // The wrapper's alias after the closing parenthesis; empty when there is none.
    QString alias;
    QString tail;  // the wrapper's own WHERE condition
};

bool readLevel(const Tokens& t, size_t b, size_t e, Level& lv) {
    // A level that does not start with SELECT is refused, and so is one with a set operator, FOR,
    // CONNECT or START at its own depth.
    if (b >= e || !t[b].isWord("SELECT")) return false;
    lv = Level{b, e, e, e, 0, 0, false, {}, {}};
    int depth = 0;
    for (size_t i = b; i < e; ++i) {
        if (t[i].isOp("(")) ++depth;
        if (t[i].isOp(")")) --depth;
        if (depth != 0) continue;
        for (const char* w : {"UNION", "INTERSECT", "MINUS", "EXCEPT", "FOR", "CONNECT", "START"})
            if (t[i].isWord(w)) return false;
        // Only depth-zero words count: the first FROM, and the last ORDER BY, because a later one
        // overwrites orderBy.
        if (t[i].isWord("FROM") && lv.from == e) lv.from = i;
        if (t[i].isWord("ORDER") && i + 1 < e && t[i + 1].isWord("BY")) lv.orderBy = i;
    }
    // "SELECT * FROM ( inner ) [alias] [WHERE ...]": the rows of inner, some of them, in its order.
    const size_t end = lv.orderBy;
    // Example: "SELECT * FROM ( SELECT a FROM t ORDER BY a ) x WHERE a > 1 ORDER BY a" is a
    // wrapper with alias x and tail "WHERE a > 1". The search stops at the level's own ORDER BY.
    if (b + 3 < end && t[b + 1].isOp("*") && t[b + 2].isWord("FROM") && t[b + 3].isOp("(")) {
        const size_t close = closing(t, b + 3, end);
        size_t at = close + 1;
        QString alias;
        // Only a bare identifier becomes the alias. With a quoted alias or AS, the check below
        // fails and the level is read as an ordinary SELECT.
        if (at < end && t[at].kind == TokKind::Ident && !t[at].isWord("WHERE") && !t[at].isWord("GROUP") &&
            !t[at].isWord("HAVING"))
            alias = tokenSql(t[at++]);
        bool filterOnly = at == end || t[at].isWord("WHERE");
        int depth = 0;
        for (size_t i = at; i < end && filterOnly; ++i) {
            if (t[i].isOp("(")) ++depth;
            if (t[i].isOp(")")) --depth;
            // GROUP BY or HAVING on the wrapper turns inner rows into groups, so such a level is
            // not a plain wrapper.
            if (depth == 0 && (t[i].isWord("GROUP") || t[i].isWord("HAVING"))) filterOnly = false;
        }
        // close < end fails when the inner "(" is not closed before the level's ORDER BY.
        if (close < end && filterOnly) {
            lv.wrapper = true;
            lv.innerOpen = b + 3;
            lv.innerClose = close;
            lv.alias = alias;
            lv.tail = join(t, at, end);
        }
    }
    return true;
}

QString closeWith(const Level& lv) {
    // Rebuilds the end of a wrapper, for example " ) x WHERE a > 1"; the wrapper's own ORDER BY is
    // left out.
    QString out = QStringLiteral(" )");
    if (!lv.alias.isEmpty()) out += QLatin1Char(' ') + lv.alias;
    if (!lv.tail.isEmpty()) out += QLatin1Char(' ') + lv.tail;
    return out;
}

// The level [b, e) without the ORDER BY clauses that only order rows an outer level orders again.
QString withoutOrder(const Tokens& t, size_t b, size_t e) {
    Level lv;
    // A level the reader refuses is copied whole, with any ORDER BY it holds.
    if (!readLevel(t, b, e, lv)) return join(t, b, e);
    if (lv.wrapper)
        return QStringLiteral("SELECT * FROM ( ") + withoutOrder(t, lv.innerOpen + 1, lv.innerClose) + closeWith(lv);
    return join(t, b, lv.orderBy);
}

}  // namespace

std::optional<KeysetPlan> KeysetPlan::make(const QString& oracleSql, const QStringList& columns,
                                          const std::vector<int>& keys, bool nullsFirstAscending,
                                          const std::vector<bool>& notNull) {
    // With no key columns there is nothing to break ties, so there is no plan.
    if (keys.empty()) return std::nullopt;
    Tokens t;
    // A statement the tokenizer rejects gives no plan instead of an error.
    try {
        for (const Token& tok : tokenizeSql(oracleSql))
            if (tok.kind != TokKind::Space) t.push_back(tok);
    } catch (...) {
        return std::nullopt;
    }
    while (!t.empty() && t.back().isOp(";")) t.pop_back();

    // The level that orders the rows: the outermost ORDER BY, through "SELECT * FROM ( ... )".
    size_t b = 0, e = t.size();
    Level lv;
    QString prefix, suffix;
    // Descends through wrappers without an ORDER BY until a level has one, collecting their
    // openings in prefix and their closings in suffix. Example: "SELECT * FROM ( SELECT a FROM t
    // ORDER BY a ) x" gives prefix "SELECT * FROM ( ", suffix " ) x" and the inner level.
    for (;;) {
        if (!readLevel(t, b, e, lv)) return std::nullopt;
        if (lv.orderBy != e) break;
        if (!lv.wrapper) return std::nullopt;  // no order of its own to keep
        prefix += QStringLiteral("SELECT * FROM ( ");
        suffix = closeWith(lv) + suffix;
        b = lv.innerOpen + 1;
        e = lv.innerClose;
    }
    // Names are matched without regard to case; a name two output columns share places nothing.
    auto outputColumn = [&](const QString& name) {
        // -1 means no output column has the name, and -2 means two do. Either one makes the plan
        // fail at the check below.
        int found = -1;
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].compare(name, Qt::CaseInsensitive) == 0) {
                if (found >= 0) return -2;
                found = i;
            }
        return found;
    };
    // A qualified name Q.N is the output column N only when this level selects Q.* or Q.N itself.
    auto selects = [&](const QString& qualifier, const QString& name) {
        if (lv.from == e) return false;
        // Looks only at this level's select list, between SELECT and FROM.
        for (auto [ib, ie] : commaParts(t, b + 1, lv.from)) {
            if (ie - ib < 3 || !isName(t[ib]) || t[ib].text.compare(qualifier, Qt::CaseInsensitive) != 0 ||
                !t[ib + 1].isOp("."))
                continue;
            if (ie - ib == 3 && t[ib + 2].isOp("*")) return true;
            if (!isName(t[ib + 2]) || t[ib + 2].text.compare(name, Qt::CaseInsensitive) != 0) continue;
            if (ie - ib == 3) return true;
            const size_t a = t[ib + 3].isWord("AS") ? ib + 4 : ib + 3;
            // Accepts "Q.N", "Q.N AS N" and "Q.N N". An alias that renames the column, as in "Q.N
            // AS M", does not match N.
            if (a + 1 == ie && isName(t[a]) && t[a].text.compare(name, Qt::CaseInsensitive) == 0) return true;
        }
        return false;
    };

    KeysetPlan plan;
    plan.m_nullsFirst = nullsFirstAscending;
    plan.m_notNull = notNull;
    for (auto [tb, te] : commaParts(t, lv.orderBy + 2, e)) {
        bool desc = false;
        // A trailing ASC or DESC sets the direction and is dropped before the term is matched. A
        // NULLS FIRST or NULLS LAST term matches nothing, so the plan is refused.
        if (te > tb && (t[te - 1].isWord("ASC") || t[te - 1].isWord("DESC"))) {
            desc = t[te - 1].isWord("DESC");
            --te;
        }
        int column = -1;
        // ORDER BY 2 names the second output column; a position outside 1 to the number of columns
        // fails.
        if (te - tb == 1 && t[tb].kind == TokKind::Number) {
            bool ok = false;
            const int n = t[tb].text.toInt(&ok);
            if (ok && n >= 1 && n <= columns.size()) column = n - 1;
        } else if (te - tb == 1 && isName(t[tb])) {
            column = outputColumn(t[tb].text);
        } else if (te - tb == 3 && isName(t[tb]) && t[tb + 1].isOp(".") && isName(t[tb + 2])) {
            if (selects(t[tb].text, t[tb + 2].text)) column = outputColumn(t[tb + 2].text);
        }
        // Any other expression, such as UPPER(a) or a + 1, cannot be tied to an output column, so
        // the statement gets no plan.
        if (column < 0) return std::nullopt;
        bool seen = false;
        // A column ordered twice keeps only its first term, because a repeat cannot change the
        // order.
        for (const Term& x : plan.m_terms) seen = seen || x.column == column;
        if (!seen) plan.m_terms.push_back({column, desc});
    }
    for (int k : keys) {
        // A key must name exactly one output column, so a key whose name another column shares is
        // refused. Keys not already ordered are appended ascending as tie-breakers.
        if (k < 0 || k >= columns.size() || outputColumn(columns[k]) != k) return std::nullopt;
        bool seen = false;
        for (const Term& x : plan.m_terms) seen = seen || x.column == k;
        if (!seen) plan.m_terms.push_back({k, false});
    }
    // A plain name stays unquoted (each engine folds it as it folds the statement's own names).
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*$"));
    static const QStringList reserved{"SELECT", "FROM",  "WHERE", "ORDER",  "GROUP",  "BY",   "AND",  "OR",
                                      "NOT",    "NULL",  "IS",    "IN",     "LIKE",   "CASE", "WHEN", "THEN",
                                      "ELSE",   "END",   "DATE",  "LEVEL",  "NUMBER", "SIZE", "USER", "ROWNUM",
                                      "UID",    "TABLE", "INDEX", "UNION",  "AS",     "ON",   "DESC", "ASC",
                                      "HAVING", "ALL",   "ANY",   "EXISTS", "BETWEEN", "DISTINCT", "SYSDATE"};
    for (const QString& c : columns) {
        // A name outside the plain pattern, or one matching a reserved word in upper case, is
        // double-quoted with inner quotes doubled. So a"b becomes "a""b" and Level becomes
        // "Level".
        const bool bare = plain.match(c).hasMatch() && !reserved.contains(c.toUpper());
        plan.m_names << (bare ? c
                              : QLatin1Char('"') + QString(c).replace(u'"', QLatin1String("\"\"")) + QLatin1Char('"'));
    }
    // The base keeps the outer wrappers and the ordered level, minus its ORDER BY; every generated
    // statement supplies the order again.
    plan.m_base = prefix + withoutOrder(t, b, e) + suffix;
    return plan;
}

std::vector<QVariant> KeysetPlan::placeOf(const std::vector<QVariant>& row) const {
    std::vector<QVariant> out;
    out.reserve(m_terms.size());
    // A row's place is its values for the ordering terms, in term order. The row must hold every
    // output column.
    for (const Term& term : m_terms) out.push_back(row[size_t(term.column)]);
    return out;
}

// "The row comes after `at` in the plan's order", written as nested conditions whose first part
// (column >= value) an index on the first column can serve:
//   after_i = at_or_after_i AND (strictly_after_i OR after_i+1)
// NULLs come first in an ascending column where the engine sorts them first, last otherwise.
QString KeysetPlan::condition(const std::vector<QVariant>& at, const QString& prefix,
                              std::vector<std::pair<QString, QVariant>>& values) const {
    static const QString kTrue = QStringLiteral("1 = 1"), kFalse = QStringLiteral("1 = 0");
    auto both = [](const QString& a, const QString& b) {
        if (a == kTrue) return b;
        if (b == kTrue) return a;
        if (a == kFalse || b == kFalse) return kFalse;
        return QLatin1Char('(') + a + QStringLiteral(" AND ") + b + QLatin1Char(')');
    };
    auto either = [](const QString& a, const QString& b) {
        if (a == kFalse) return b;
        if (b == kFalse) return a;
        if (a == kTrue || b == kTrue) return kTrue;
        return QLatin1Char('(') + a + QStringLiteral(" OR ") + b + QLatin1Char(')');
    };
    QString after = kFalse;
    // Built from the last term backward, so each step wraps the condition of the terms after it.
    // Example: ascending a then id, neither nullable, at (5, 9). The first step gives "id >
    // :ORVEX_PAGE_A2", the second "(a >= :ORVEX_PAGE_A1 AND (a > :ORVEX_PAGE_A1 OR id >
    // :ORVEX_PAGE_A2))".
    for (size_t i = m_terms.size(); i-- > 0;) {
        const Term& term = m_terms[i];
        const QString& c = m_names[term.column];
        // Nulls come before the values in this term's direction in two cases: the engine puts them
        // first and the term is ascending, or the engine puts them last and the term is
        // descending.
        const bool nullsBefore = !term.desc == m_nullsFirst;
        const QString op = term.desc ? QStringLiteral("<") : QStringLiteral(">");
        QString atOrAfter, strictly;
        const QVariant& v = at[i];
        // At a Null, when Nulls come first, every row is at or after it and the non-null rows are
        // strictly after. When Nulls come last, only Nulls are at it and no row is strictly after.
        if (!v.isValid() || v.isNull()) {
            atOrAfter = nullsBefore ? kTrue : c + QStringLiteral(" IS NULL");
            strictly = nullsBefore ? c + QStringLiteral(" IS NOT NULL") : kFalse;
        } else {
            const QString p = QStringLiteral(":ORVEX_PAGE_%1%2").arg(prefix).arg(i + 1);
            // The value is stored under the name without its colon. The prefix, A or U, keeps the
            // two conditions of one statement from sharing names.
            values.emplace_back(p.mid(1), v);
            atOrAfter = QStringLiteral("%1 %2= %3").arg(c, op, p);
            strictly = QStringLiteral("%1 %2 %3").arg(c, op, p);
            const bool maybeNull = size_t(term.column) >= m_notNull.size() || !m_notNull[size_t(term.column)];
            // When Nulls come after the values, a nullable column's Null rows also lie after any
            // value, so IS NULL joins both parts. A column reported NOT NULL skips this.
            if (!nullsBefore && maybeNull) {
                atOrAfter = either(atOrAfter, c + QStringLiteral(" IS NULL"));
                strictly = either(strictly, c + QStringLiteral(" IS NULL"));
            }
        }
        // With nothing after it yet, the term needs no at-or-after part, and the condition is just
        // its strict part.
        after = after == kFalse ? strictly : both(atOrAfter, either(strictly, after));
    }
    return after;
}

QString KeysetPlan::pageSql(const std::vector<QVariant>* after, const std::vector<QVariant>* until,
                            std::vector<std::pair<QString, QVariant>>& values, bool reversed) const {
    // reversed flips every term's direction, to read the rows before a place.
    QString sql = rangeSql(QStringLiteral("*"), after, until, values);
    QStringList order;
    for (const Term& term : m_terms)
        order << m_names[term.column] + (term.desc != reversed ? QStringLiteral(" DESC") : QString());
    return sql + QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
}

QString KeysetPlan::countSql(const std::vector<QVariant>* after, std::vector<std::pair<QString, QVariant>>& values) const {
    // Counts the rows after `after`, with no upper bound and no order.
    return rangeSql(QStringLiteral("COUNT(*)"), after, nullptr, values);
}

QString KeysetPlan::rangeSql(const QString& what, const std::vector<QVariant>* after, const std::vector<QVariant>* until,
                             std::vector<std::pair<QString, QVariant>>& values) const {
    QString sql = QStringLiteral("SELECT ") + what + QStringLiteral(" FROM ( ") + m_base + QStringLiteral(" ) ORVEX_PAGINA");
    QStringList where;
    if (after) where << condition(*after, QStringLiteral("A"), values);
    // Keeps rows up to and including `until`. The CASE turns an unknown comparison into 0, so such
    // a row counts as not after `until`, where NOT would drop it.
    if (until)
        where << QStringLiteral("CASE WHEN ") + condition(*until, QStringLiteral("U"), values) +
                     QStringLiteral(" THEN 1 ELSE 0 END = 0");
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    return sql;
}

QString KeysetPlan::keysSql(const std::vector<int>& keyColumns) const {
    QStringList keys, order;
    for (int k : keyColumns) keys << m_names[k];
    // Selects only the key columns, in the plan's full order, not reversed.
    for (const Term& term : m_terms) order << m_names[term.column] + (term.desc ? QStringLiteral(" DESC") : QString());
    return QStringLiteral("SELECT ") + keys.join(QStringLiteral(", ")) + QStringLiteral(" FROM ( ") + m_base +
           QStringLiteral(" ) ORVEX_PAGINA ORDER BY ") + order.join(QStringLiteral(", "));
}

QString KeysetPlan::byKeysSql(const std::vector<int>& keyColumns, int count) const {
    QString sql = QStringLiteral("SELECT * FROM ( ") + m_base + QStringLiteral(" ) ORVEX_PAGINA WHERE ");
    QStringList any;
    // A single key uses an IN list of the parameters :ORVEX_KEY_1_1 up to :ORVEX_KEY_<count>_1.
    if (keyColumns.size() == 1) {
        for (int n = 1; n <= count; ++n) any << QStringLiteral(":ORVEX_KEY_%1_1").arg(n);
        return sql + m_names[keyColumns[0]] + QStringLiteral(" IN (") + any.join(QStringLiteral(", ")) +
               QLatin1Char(')');
    }
    // Several keys give one AND group per row, joined by OR. For keys a and b with count 2: "((a =
    // :ORVEX_KEY_1_1 AND b = :ORVEX_KEY_1_2) OR (a = :ORVEX_KEY_2_1 AND b = :ORVEX_KEY_2_2))".
    for (int n = 1; n <= count; ++n) {
        QStringList all;
        for (size_t k = 0; k < keyColumns.size(); ++k)
            all << QStringLiteral("%1 = :ORVEX_KEY_%2_%3").arg(m_names[keyColumns[k]]).arg(n).arg(k + 1);
        any << QLatin1Char('(') + all.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    }
    return sql + QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

}  // namespace orvex::db
