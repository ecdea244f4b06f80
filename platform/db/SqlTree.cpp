/*
 * Builds a tree from tokens: each parenthesised span becomes one group node holding its contents.
 * The tree is written back as SQL text with normalised spacing and upper-cased names. Lists can be
 * split at top-level commas and rejoined with a separator. Because a group is a single node,
 * commas inside parentheses are never split.
 */
#include "platform/db/SqlTree.h"

#include "platform/core/Exceptions.h"

namespace orvex::db {

List buildTree(const std::vector<Token>& toks) {
    std::vector<List> stack(1);
    for (const Token& t : toks) {
        if (t.kind == TokKind::Space) continue;
        if (t.isOp("(")) {
            // The stack holds the top level plus one list per open group, so up to kMaxNesting
            // nested groups are accepted and the next one throws.
            if (stack.size() > kMaxNesting)
                throw UnsupportedSql(QStringLiteral("parentheses nested deeper than %1 levels").arg(kMaxNesting));
            stack.emplace_back();
        } else if (t.isOp(")")) {
            // A ")" with no open group throws here instead of popping the top-level list.
            if (stack.size() < 2) throw Error(QStringLiteral("ORA-00933: SQL command not properly ended"));
            List kids = std::move(stack.back());
            stack.pop_back();
            stack.back().push_back(Node::grp(std::move(kids)));
        } else {
            stack.back().push_back(Node{t, false, {}});
        }
    }
    // More than one list left means a "(" was never closed.
    if (stack.size() != 1) throw Error(QStringLiteral("ORA-00907: missing right parenthesis"));
    return std::move(stack[0]);
}

// Spacing rule: one space between pieces, except none before "." or "," and none after ".", so "a
// . b , c" becomes "A.B, C". A group is emitted as "(" plus its serialized contents plus ")".
// Params become paramMark plus their name, so ":id" becomes "?id" by default.
QString serialize(const List& l, QChar paramMark) {
    QString out;
    bool noSpace = true;
    for (const Node& n : l) {
        QString piece;
        bool tight = false;
        if (n.group) {
            piece = QLatin1Char('(') + serialize(n.kids, paramMark) + QLatin1Char(')');
        } else {
            switch (n.tok.kind) {
                case TokKind::Ident:
                    piece = n.tok.text.toUpper();
                    // Oracle names may hold # and $; SQLite reads "#" as a parameter: quote the name.
                    if (piece.contains(u'#') || piece.contains(u'$'))
                        piece = QLatin1Char('"') + piece + QLatin1Char('"');
                    break;
                case TokKind::QuotedIdent:
                    piece = QLatin1Char('"') + QString(n.tok.text).replace(QLatin1String("\""), QLatin1String("\"\"")) +
                            QLatin1Char('"');
                    break;
                case TokKind::Param:
                    piece = paramMark + n.tok.text;
                    break;
                default:
                    piece = n.tok.text;
            }
            tight = n.isOp(".") || n.isOp(",");
        }
        if (!out.isEmpty() && !noSpace && !tight) out += QLatin1Char(' ');
        out += piece;
        noSpace = n.isOp(".");
    }
    return out;
}

// Always returns at least one part: an empty list gives one empty part, and a trailing comma
// leaves an empty last part.
std::vector<List> splitCommas(const List& l) {
    std::vector<List> parts(1);
    for (const Node& n : l) {
        if (n.isOp(","))
            parts.emplace_back();
        else
            parts.back().push_back(n);
    }
    return parts;
}
// Inverse of splitCommas when sep holds a comma; an empty parts vector gives an empty list.
List joinWith(const std::vector<List>& parts, const List& sep) {
    List out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out.insert(out.end(), sep.begin(), sep.end());
        out.insert(out.end(), parts[i].begin(), parts[i].end());
    }
    return out;
}

}  // namespace orvex::db
