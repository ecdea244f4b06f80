#include "platform/db/postgresql/PostgresDialect.h"

#include <QSet>

#include "platform/core/Exceptions.h"
#include "platform/db/SqlTree.h"

namespace orvex::db {

namespace {

// A finished piece of PostgreSQL text, kept whole by the passes above it.
Node raw(const QString& text, bool date = false) {
    Node n{{TokKind::Space, text}, false, {}};  // written as it stands
    n.dateTyped = date;
    return n;
}
Node rawNumber(const QString& text) {
    Node n = raw(text);
    n.numberTyped = true;
    return n;
}
Node rawText(const QString& text) {
    Node n = raw(text);
    n.textTyped = true;
    return n;
}

// A number's text as Oracle writes it: no trailing zeros of its scale, no zero before the point of
// a fraction under 1 ("12.5", ".5", "-.5", "15").
QString numberText(const QString& number) {
    return QStringLiteral("REGEXP_REPLACE(CAST(TRIM_SCALE(CAST(%1 AS NUMERIC)) AS TEXT), '^(-?)0[.]', '\\1.')")
        .arg(number);
}

QString text(const List& l) {
    return serialize(l, QLatin1Char('$'));
}

class Writer {
public:
    Writer(const PostgresDialectOutput::Server& server, std::function<QString(const QString&)> kind)
        : m_server(server), m_kind(std::move(kind)) {}

    void rewrite(List& l) {
        limitCounts(l);
        for (Node& n : l)
            if (n.group) rewrite(n.kids);
        aliasSubqueries(l);
        bool selectList = false;
        for (int i = 0; i < int(l.size()); ++i) {
            Node& n = l[i];
            if (n.group) continue;
            if (n.isWord("SELECT")) selectList = true;
            if (n.isWord("FROM")) selectList = false;
            const bool call = i + 1 < int(l.size()) && l[i + 1].group && !(i > 0 && l[i - 1].isOp("."));
            if (n.isWord("IS") && i + 1 < int(l.size()) && l[i + 1].group) {
                // DECODE's comparison, where NULL matches NULL.
                l.insert(l.begin() + i + 1, {Node::word("NOT"), Node::word("DISTINCT"), Node::word("FROM")});
                i += 3;
                continue;
            }
            if (n.isWord("REAL") && i > 0 && l[i - 1].isWord("AS")) {
                n.tok.text = QStringLiteral("DOUBLE PRECISION");
                continue;
            }
            // Oracle's ROWID: the row's place in its table, named ROWID in a select list.
            if (n.isWord("ROWID") && !(i + 1 < int(l.size()) && l[i + 1].group)) {
                n.tok.text = QStringLiteral("CTID");
                const bool named = i + 1 < int(l.size()) && (l[i + 1].isWord("AS") || (l[i + 1].isIdent() &&
                                                                                       !l[i + 1].isWord("FROM")));
                if (selectList && !named) {
                    l.insert(l.begin() + i + 1, Node::word(QStringLiteral("ROWID")));
                    ++i;
                }
                continue;
            }
            if (!call || n.tok.kind != TokKind::Ident) continue;
            const QString name = n.tok.text.toUpper();
            const std::vector<List> args =
                l[i + 1].kids.empty() ? std::vector<List>{} : splitCommas(l[i + 1].kids);
            bool replaced = true;
            Node out = call_(name, args, &replaced);
            if (!replaced) continue;
            l[i] = out;
            l.erase(l.begin() + i + 1);
        }
    }

private:
    const PostgresDialectOutput::Server& m_server;
    std::function<QString(const QString&)> m_kind;
    int m_aliases = 0;

    // The row count of a LIMIT the dialect wrote for ROWNUM <= :n counts as SQLite does: a cast to
    // an integer drops the fraction, and a comparison counts 1 or 0.
    static void limitCounts(List& l) {
        for (int i = 0; i < int(l.size()); ++i) {
            if (!l[i].isWord("LIMIT")) continue;
            for (int j = i + 1; j < int(l.size()) && !l[j].isWord("OFFSET"); ++j) countsInLimit(l, j);
        }
    }
    static void countsInLimit(List& l, int j) {
        Node& n = l[j];
        if (!n.group) return;
        // CAST(x AS INTEGER): the whole part of x.
        if (j > 0 && l[j - 1].isWord("CAST") && n.kids.size() >= 3 && n.kids.back().isWord("INTEGER") &&
            n.kids[n.kids.size() - 2].isWord("AS")) {
            List x(n.kids.begin(), n.kids.end() - 2);
            for (int k = 0; k < int(x.size()); ++k) countsInLimit(x, k);
            n.kids = {Node::word("TRUNC"),
                      Node::grp({Node::word("CAST"), Node::grp([&] {
                                     List inner = x;
                                     inner.insert(inner.end(), {Node::word("AS"), Node::word("NUMERIC")});
                                     return inner;
                                 }())}),
                      Node::word("AS"), Node::word("BIGINT")};
            return;
        }
        // (a = b) used as a number: CASE WHEN a = b THEN 1 ELSE 0 END.
        bool comparison = false;
        for (const Node& k : n.kids) comparison = comparison || k.isOp("=");
        for (int k = 0; k < int(n.kids.size()); ++k) countsInLimit(n.kids, k);
        if (comparison && j > 0 && l[j - 1].isOp("-")) {
            List c{Node::word("CASE"), Node::word("WHEN")};
            c.insert(c.end(), n.kids.begin(), n.kids.end());
            c.insert(c.end(), {Node::word("THEN"), Node{{TokKind::Number, "1"}, false, {}}, Node::word("ELSE"),
                               Node{{TokKind::Number, "0"}, false, {}}, Node::word("END")});
            n.kids = c;
        }
    }

    // Oracle reads a subquery in FROM without a name; PostgreSQL wants one.
    void aliasSubqueries(List& l) {
        static const QSet<QString> notAlias = {"WHERE", "GROUP",  "ORDER", "HAVING", "UNION", "INTERSECT", "EXCEPT",
                                               "JOIN",  "LEFT",   "RIGHT", "INNER",  "FULL",  "CROSS",     "ON",
                                               "LIMIT", "NATURAL", "USING", "CONNECT", "START", "FOR"};
        bool inFrom = false;
        for (int i = 0; i < int(l.size()); ++i) {
            const Node& n = l[i];
            if (n.isWord("FROM") || n.isWord("JOIN")) {
                inFrom = true;
                continue;
            }
            if (n.isWord("SELECT") || n.isWord("WHERE") || n.isWord("GROUP") || n.isWord("ORDER") ||
                n.isWord("HAVING") || n.isWord("ON") || n.isWord("LIMIT")) {
                inFrom = false;
                continue;
            }
            if (!inFrom || !n.group || n.kids.empty() || !n.kids[0].isWord("SELECT")) continue;
            if (i == 0 || !(l[i - 1].isWord("FROM") || l[i - 1].isWord("JOIN") || l[i - 1].isOp(","))) continue;
            const bool named = i + 1 < int(l.size()) && !l[i + 1].group &&
                               (l[i + 1].isWord("AS") || (l[i + 1].isIdent() && !notAlias.contains(l[i + 1].tok.text.toUpper())));
            if (!named) l.insert(l.begin() + i + 1, Node::word(QStringLiteral("ORVEX_SUBCONSULTA_%1").arg(++m_aliases)));
        }
    }

    // What a column, bare or qualified, is in every table that has its name ("" when not known).
    QString columnKind(const List& a) const {
        if (a.empty() || !a.back().isIdent() || !m_kind) return {};
        for (size_t k = 0; k < a.size(); ++k) {
            const bool name = k % 2 == 0;
            if (name ? !a[k].isIdent() : !a[k].isOp(".")) return {};
        }
        return m_kind(a.back().tok.text.toUpper());
    }
    bool isDate(const List& a) const {
        if (a.size() == 1 && a[0].group) return isDate(a[0].kids);
        if (a.size() == 1 && a[0].dateTyped) return true;
        return columnKind(a) == QLatin1String("date");
    }
    // The results of a CASE ... END (after each THEN and ELSE), or nothing when a is not one.
    static std::vector<List> caseResults(const List& a) {
        std::vector<List> out;
        if (a.size() < 3 || !a.front().isWord("CASE") || !a.back().isWord("END")) return out;
        int depth = 0;
        List* cur = nullptr;
        for (size_t k = 1; k + 1 < a.size(); ++k) {
            const Node& n = a[k];
            if (n.isWord("CASE")) ++depth;
            if (n.isWord("END")) --depth;
            if (depth == 0 && (n.isWord("THEN") || n.isWord("ELSE"))) {
                out.emplace_back();
                cur = &out.back();
                continue;
            }
            if (depth == 0 && n.isWord("WHEN")) {
                cur = nullptr;
                continue;
            }
            if (cur) cur->push_back(n);
        }
        return out;
    }
    bool isNumber(const List& a) const {
        if (a.size() == 1 && a[0].group) return isNumber(a[0].kids);
        if (const std::vector<List> results = caseResults(a); !results.empty()) {
            bool any = false;
            for (const List& r : results) {
                if (r.size() == 1 && r[0].isWord("NULL")) continue;
                if (!isNumber(r)) return false;
                any = true;
            }
            return any;
        }
        if (a.size() == 1 && (a[0].numberTyped || (!a[0].group && a[0].tok.kind == TokKind::Number && !a[0].dateTyped)))
            return true;
        if (a.size() == 2 && (a[0].isOp("-") || a[0].isOp("+")) && !a[1].group && a[1].tok.kind == TokKind::Number)
            return true;
        return columnKind(a) == QLatin1String("number");
    }
    static bool isTextLiteral(const List& a) { return a.size() == 1 && a[0].tok.kind == TokKind::String; }
    // A text literal pattern holding a character that no number's text (the server's or Oracle's:
    // digits, sign, point, exponent) holds, so that no number can match it.
    static bool onlyTextMatches(const List& pattern) {
        if (!isTextLiteral(pattern)) return false;
        const QString p = pattern[0].tok.text.mid(1, pattern[0].tok.text.size() - 2);
        for (const QChar c : p)
            if (!c.isDigit() && !QStringLiteral(".-+eE%_").contains(c)) return true;
        return false;
    }
    static bool isText(const List& a) {
        if (a.size() == 1 && a[0].group) return isText(a[0].kids);
        return a.size() == 1 && (a[0].textTyped || (!a[0].group && a[0].tok.kind == TokKind::String));
    }
    // A value whose text the server writes as Oracle does: text, a date, a parameter (bound as its
    // text), NULL.
    bool isTextAsItStands(const List& a) const {
        if (a.size() == 1 && a[0].group) return isTextAsItStands(a[0].kids);
        const bool param = a.size() == 1 && !a[0].group && a[0].tok.kind == TokKind::Param;
        const bool null = a.size() == 1 && a[0].isWord("NULL");
        return param || null || isText(a) || isDate(a);
    }
    // The value as Oracle converts it to text: a number without its scale's trailing zeros and
    // without the zero before the point (".5"); anything else as the server writes it. A value of
    // a kind not known here (a subquery's column, a CASE) is told apart by its type (int8, int2,
    // int4, float4, float8, numeric); the number branch is taken only for a number's text, so that
    // no text is ever cast to one (also not by the planner, which folds a constant branch).
    QString oracleText(const List& a) const {
        if (isNumber(a)) return numberText(text(a));
        if (isTextAsItStands(a)) return asText(a);
        const QString x = text(a);
        const QString asTextX = QStringLiteral("CAST(%1 AS TEXT)").arg(x);
        return QStringLiteral(
                   "CASE WHEN CAST(PG_TYPEOF(%1) AS OID) IN (20, 21, 23, 700, 701, 1700) "
                   "AND %2 ~ '^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?$' THEN %3 ELSE %2 END")
            .arg(x, asTextX, numberText(asTextX));
    }

    static QString asText(const List& a) { return QStringLiteral("CAST(%1 AS TEXT)").arg(text(a)); }
    // A position or length: its whole part, held within what an integer holds (beyond, as far).
    static QString asInteger(const List& a) {
        return QStringLiteral("CAST(LEAST(GREATEST(TRUNC(CAST(%1 AS NUMERIC)), -2147483647), 2147483647) AS INTEGER)")
            .arg(text(a));
    }
    QString caseFolded(const char* fn, const List& a) const {
        if (m_server.caseCollation.isEmpty()) return QStringLiteral("%1(%2)").arg(QLatin1String(fn), oracleText(a));
        QString coll = m_server.caseCollation;
        coll.replace(QLatin1String("\""), QLatin1String("\"\""));
        return QStringLiteral("%1((%2) COLLATE \"%3\")").arg(QLatin1String(fn), oracleText(a), coll);
    }
    QString days(const List& a) const {
        return QStringLiteral("CAST(%1 AS DOUBLE PRECISION) * INTERVAL '1 day'").arg(text(a));
    }

    static void arity(const QString& name, const std::vector<List>& args, size_t low, size_t high) {
        if (args.size() < low || args.size() > high)
            throw Error(QStringLiteral("ORA-00909: invalid number of arguments in %1").arg(name));
    }

    Node call_(const QString& name, const std::vector<List>& args, bool* replaced) const {
        if (name == QLatin1String("IFNULL")) {
            // A number (or a date) when each argument is one or NULL.
            QStringList parts;
            bool numbers = true, dates = true;
            for (const List& a : args) {
                parts << text(a);
                const bool null = a.size() == 1 && a[0].isWord("NULL");
                numbers = numbers && (null || isNumber(a));
                dates = dates && (null || isDate(a));
            }
            Node n = raw(QStringLiteral("COALESCE(%1)").arg(parts.join(QStringLiteral(", "))), dates && !numbers);
            n.numberTyped = numbers && !dates;
            return n;
        }
        if ((name == QLatin1String("MAX") || name == QLatin1String("MIN")) && args.size() >= 2) {
            // Oracle's GREATEST and LEAST: NULL when any value is NULL (the server's skip NULLs).
            QStringList parts;
            for (const List& a : args) parts << text(a);
            const QString list = parts.join(QStringLiteral(", "));
            return raw(QStringLiteral("CASE WHEN NUM_NULLS(%1) = 0 THEN %2(%1) END")
                           .arg(list, name == QLatin1String("MAX") ? QStringLiteral("GREATEST")
                                                                   : QStringLiteral("LEAST")));
        }
        if (!name.startsWith(QLatin1String("ORA_"))) {
            *replaced = false;
            return {};
        }
        if (name == QLatin1String("ORA_CONCAT")) {
            // CONCAT skips NULLs as Oracle's || does; an empty result is Oracle's NULL.
            // A number's text as Oracle writes it: no trailing zeros of its scale (25, not 25.00).
            QStringList parts;
            for (const List& a : args) parts << (isTextAsItStands(a) ? text(a) : oracleText(a));
            return rawText(QStringLiteral("NULLIF(CONCAT(%1), '')").arg(parts.join(QStringLiteral(", "))));
        }
        if (name == QLatin1String("ORA_LIKE")) {
            arity(name, args, 2, 3);
            // Oracle's LIKE has no escape character unless one is given. A pattern with a character
            // no number's text holds (a word) matches neither number text: the value's own text is
            // enough, and a text column keeps the plain form the planner knows (its index).
            const QString value = onlyTextMatches(args[1]) ? asText(args[0]) : oracleText(args[0]);
            return raw(QStringLiteral("(%1 LIKE %2 ESCAPE %3)")
                           .arg(value, text(args[1]), args.size() > 2 ? text(args[2]) : QStringLiteral("''")));
        }
        if (name == QLatin1String("ORA_UPPER") || name == QLatin1String("ORA_LOWER")) {
            arity(name, args, 1, 1);
            return rawText(caseFolded(name == QLatin1String("ORA_UPPER") ? "UPPER" : "LOWER", args[0]));
        }
        if (name == QLatin1String("ORA_LENGTH")) {
            arity(name, args, 1, 1);
            return rawNumber(QStringLiteral("NULLIF(LENGTH(%1), 0)").arg(oracleText(args[0])));
        }
        if (name == QLatin1String("ORA_SUBSTR")) {
            arity(name, args, 2, 3);
            // Position 0 is 1, a negative one counts from the end; outside the text, or a length
            // under 1, gives NULL.
            const QString s = oracleText(args[0]), p = asInteger(args[1]);
            const QString len = args.size() > 2 ? QStringLiteral(", ") + asInteger(args[2]) : QString();
            QString expr = QStringLiteral(
                               "CASE WHEN %2 > 0 THEN SUBSTR(%1, %2%3) WHEN %2 = 0 THEN SUBSTR(%1, 1%3) "
                               "WHEN -%2 <= LENGTH(%1) THEN SUBSTR(%1, LENGTH(%1) + %2 + 1%3) END")
                               .arg(s, p, len);
            if (args.size() > 2)
                expr = QStringLiteral("CASE WHEN %1 < 1 THEN NULL ELSE %2 END").arg(asInteger(args[2]), expr);
            return rawText(QStringLiteral("NULLIF(%1, '')").arg(expr));
        }
        if (name == QLatin1String("ORA_RPAD") || name == QLatin1String("ORA_LPAD")) {
            arity(name, args, 2, 3);
            const QString fill = args.size() > 2 ? QStringLiteral(", ") + oracleText(args[2]) : QString();
            return rawText(QStringLiteral("NULLIF(%1(%2, %3%4), '')")
                               .arg(name == QLatin1String("ORA_RPAD") ? QStringLiteral("RPAD") : QStringLiteral("LPAD"),
                                    oracleText(args[0]), asInteger(args[1]), fill));
        }
        if (name == QLatin1String("ORA_TO_DATE")) {
            arity(name, args, 1, 2);
            QString mask = args.size() > 1 ? text(args[1]) : QStringLiteral("'YYYY-MM-DD HH24:MI:SS'");
            const TwoDigitYear year = args.size() > 1 && isTextLiteral(args[1]) ? twoDigitYear(mask) : TwoDigitYear::None;
            const QString parsed = QStringLiteral("TO_TIMESTAMP(%1, %2)").arg(asText(args[0]), mask);
            if (year == TwoDigitYear::None)
                return raw(QStringLiteral("CAST(%1 AS TIMESTAMP(0))").arg(parsed), true);
            // The server reads YY as 1970-2069; Oracle's YY is in the current century, and RR in the
            // century that keeps the year within 50 of the current one. The year read is moved by
            // whole centuries to Oracle's.
            const QString y = QStringLiteral("CAST(EXTRACT(YEAR FROM %1) AS INTEGER)").arg(parsed);
            const QString now = QStringLiteral("CAST(EXTRACT(YEAR FROM CURRENT_DATE) AS INTEGER)");
            QString centuries = QStringLiteral("%1 / 100 * 100 - %2 / 100 * 100").arg(now, y);
            if (year == TwoDigitYear::RR)
                centuries += QStringLiteral(
                                 " + CASE WHEN MOD(%1, 100) < 50 AND MOD(%2, 100) >= 50 THEN -100 "
                                 "WHEN MOD(%1, 100) >= 50 AND MOD(%2, 100) < 50 THEN 100 ELSE 0 END")
                                 .arg(now, y);
            return raw(QStringLiteral("CAST(CAST(%1 AS TIMESTAMP) + MAKE_INTERVAL(years => %2) AS TIMESTAMP(0))")
                           .arg(parsed, centuries),
                       true);
        }
        if (name == QLatin1String("ORA_TO_CHAR")) {
            arity(name, args, 1, 2);
            if (args.size() == 1) return rawText(oracleText(args[0]));
            return rawText(QStringLiteral("TO_CHAR(%1, %2)").arg(text(args[0]), text(args[1])));
        }
        if (name == QLatin1String("ORA_TO_NUMBER")) {
            arity(name, args, 1, 1);
            if (isNumber(args[0])) return rawNumber(QStringLiteral("CAST(%1 AS NUMERIC)").arg(text(args[0])));
            // Oracle's number text only: the server's numeric also reads NaN and Infinity. What is
            // not one fails as Oracle's ORA-01722 (in the server's "invalid input syntax" error).
            const QString t = asText(args[0]);
            return rawNumber(
                QStringLiteral("CAST(CASE WHEN %1 IS NULL OR %1 ~ '^ *$' THEN NULL "
                               "WHEN %1 ~ '^ *[-+]?([0-9]+([.][0-9]*)?|[.][0-9]+)([eE][-+]?[0-9]+)? *$' THEN TRIM(%1) "
                               "ELSE 'ORA-01722: invalid number' END AS NUMERIC)")
                    .arg(t));
        }
        if (name == QLatin1String("ORA_TRUNC")) {
            arity(name, args, 1, 2);
            if (isDate(args[0]) || (args.size() > 1 && isTextLiteral(args[1]))) {
                QString unit = QStringLiteral("'day'");
                if (args.size() > 1) {
                    const QString f = text(args[1]).toUpper();
                    if (f == QLatin1String("'MM'") || f == QLatin1String("'MONTH'"))
                        unit = QStringLiteral("'month'");
                    else if (f == QLatin1String("'YYYY'") || f == QLatin1String("'YEAR'"))
                        unit = QStringLiteral("'year'");
                    else if (f != QLatin1String("'DD'") && f != QLatin1String("'DDD'"))
                        unit = QStringLiteral(
                                   "CASE UPPER(%1) WHEN 'MM' THEN 'month' WHEN 'MONTH' THEN 'month' WHEN 'YYYY' "
                                   "THEN 'year' WHEN 'YEAR' THEN 'year' WHEN 'DD' THEN 'day' WHEN 'DDD' THEN 'day' END")
                                   .arg(asText(args[1]));
                }
                return raw(QStringLiteral("CAST(DATE_TRUNC(%1, %2) AS TIMESTAMP(0))").arg(unit, text(args[0])), true);
            }
            if (args.size() == 1) return rawNumber(QStringLiteral("TRUNC(CAST(%1 AS NUMERIC))").arg(text(args[0])));
            return rawNumber(QStringLiteral("TRUNC(CAST(%1 AS NUMERIC), %2)").arg(text(args[0]), asInteger(args[1])));
        }
        if (name == QLatin1String("ORA_SYSDATE")) {
            arity(name, args, 0, 0);
            // The server's wall clock in the session's zone, to the second, for the whole statement.
            return raw(QStringLiteral("CAST(DATE_TRUNC('second', CAST(STATEMENT_TIMESTAMP() AS TIMESTAMP)) AS "
                                      "TIMESTAMP(0))"),
                       true);
        }
        if (name == QLatin1String("ORA_NEXTVAL")) {
            arity(name, args, 1, 1);
            return raw(QStringLiteral("NEXTVAL(%1)").arg(text(args[0])));
        }
        if (name == QLatin1String("ORA_ADD") || name == QLatin1String("ORA_SUB") || name == QLatin1String("ORA_MUL") ||
            name == QLatin1String("ORA_DIV")) {
            arity(name, args, 2, 2);
            const bool xd = isDate(args[0]), yd = isDate(args[1]);
            const QString x = text(args[0]), y = text(args[1]);
            if (name == QLatin1String("ORA_ADD") && xd != yd)
                return raw(QStringLiteral("CAST(%1 + %2 AS TIMESTAMP(0))").arg(xd ? x : y, days(xd ? args[1] : args[0])),
                           true);
            if (name == QLatin1String("ORA_SUB") && xd && yd)
                return rawNumber(QStringLiteral("(EXTRACT(EPOCH FROM (%1 - %2)) / 86400)").arg(x, y));
            if (name == QLatin1String("ORA_SUB") && xd)
                return raw(QStringLiteral("CAST(%1 - %2 AS TIMESTAMP(0))").arg(x, days(args[1])), true);
            if (xd || yd) return raw(QStringLiteral("(%1 %2 %3)").arg(x, opOf(name), y));  // the server refuses it
            // Numbers as Oracle has them: exact, never the integer division or overflow of int4.
            return rawNumber(QStringLiteral("(CAST(%1 AS NUMERIC) %2 %3)").arg(x, opOf(name), y));
        }
        *replaced = false;
        return {};
    }

    // A mask's two-digit year: YY or RR, written YY for the server. RRRR (two or four digits) has
    // no server form and is refused; a mask with a quoted part is left as it is (so is RM).
    enum class TwoDigitYear { None, YY, RR };
    static TwoDigitYear twoDigitYear(QString& maskLiteral) {
        if (maskLiteral.contains(u'"')) return TwoDigitYear::None;
        TwoDigitYear found = TwoDigitYear::None;
        QString out;
        for (qsizetype i = 0; i < maskLiteral.size();) {
            const QChar c = maskLiteral[i].toUpper();
            if (c != u'Y' && c != u'R') {
                out += maskLiteral[i++];
                continue;
            }
            qsizetype j = i;
            while (j < maskLiteral.size() && maskLiteral[j].toUpper() == c) ++j;
            const qsizetype run = j - i;
            if (c == u'R' && run == 4)
                throw UnsupportedSql(QStringLiteral("TO_DATE with the mask element %1").arg(QString(run, u'R')));
            if (run == 2) {
                found = c == u'R' ? TwoDigitYear::RR : TwoDigitYear::YY;
                out += QStringLiteral("YY");
            } else {
                out += maskLiteral.mid(i, run);
            }
            i = j;
        }
        maskLiteral = out;
        return found;
    }

    static QString opOf(const QString& name) {
        if (name == QLatin1String("ORA_ADD")) return QStringLiteral("+");
        if (name == QLatin1String("ORA_SUB")) return QStringLiteral("-");
        if (name == QLatin1String("ORA_MUL")) return QStringLiteral("*");
        return QStringLiteral("/");
    }
};

}  // namespace

QString PostgresDialectOutput::packageFunctionName(const QStringList& parts) const {
    if (parts.size() < 2) return parts.join(QLatin1Char('.')).toUpper();
    const QString member = parts.mid(parts.size() - 2).join(QLatin1String("__")).toUpper();
    return parts.size() > 2 ? parts[0].toUpper() + QLatin1Char('.') + member : member;
}

bool PostgresDialectOutput::hasFunction(const QString& name) const {
    const QString key = name.toUpper();
    if (auto it = m_functions.constFind(key); it != m_functions.constEnd()) return it.value();
    const bool found = m_server.hasFunction && m_server.hasFunction(key);
    m_functions.insert(key, found);
    return found;
}

QString PostgresDialectOutput::write(const QString& neutralSql) const {
    std::vector<Token> toks = tokenizeSql(neutralSql);
    // The neutral "?N" reads back as "?" and a number: one parameter token.
    std::vector<Token> merged;
    for (size_t i = 0; i < toks.size(); ++i) {
        // Oracle stores names in upper case, so "DESCRICAO" is DESCRICAO; the server stores them in
        // lower case: the quoted upper-case name is the server's lower-case one.
        if (toks[i].kind == TokKind::QuotedIdent && toks[i].text == toks[i].text.toUpper() &&
            toks[i].text != toks[i].text.toLower()) {
            merged.push_back({TokKind::QuotedIdent, toks[i].text.toLower()});
            continue;
        }
        if (toks[i].isOp("?") && i + 1 < toks.size() && toks[i + 1].kind == TokKind::Number) {
            merged.push_back({TokKind::Param, toks[i + 1].text});
            ++i;
            continue;
        }
        merged.push_back(toks[i]);
    }
    List tree = buildTree(merged);
    Writer(m_server, [this](const QString& column) {
        if (auto it = m_columnKinds.constFind(column); it != m_columnKinds.constEnd()) return it.value();
        const QString kind = m_server.columnKind ? m_server.columnKind(column) : QString();
        if (!kind.isEmpty()) m_columnKinds.insert(column, kind);  // a name not known yet may be a new table's
        return kind;
    }).rewrite(tree);
    return text(tree);
}

}  // namespace orvex::db
