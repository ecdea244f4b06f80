#pragma once
// SQL as a tree of tokens and parenthesised groups: the dialect's front end rewrites Oracle SQL on
// it, and an engine's output side reads the neutral form back into it to write its own spelling.
#include <QString>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/db/SqlTokenizer.h"

namespace orvex::db {

// A construct the dialect has no faithful translation for. The translator names the engine it
// writes for in the message it shows ("Oracle SQL not supported by the PostgreSQL engine: ...").
class UnsupportedSql : public Error {
public:
    explicit UnsupportedSql(const QString& construct)
        : Error(message(QStringLiteral("embedded"), construct)), m_construct(construct) {}
    const QString& construct() const { return m_construct; }
    static QString message(const QString& engine, const QString& construct) {
        return QStringLiteral("Oracle SQL not supported by the %1 engine: %2").arg(engine, construct);
    }

private:
    QString m_construct;
};

// A token, or a parenthesised group of nodes.
struct Node {
    Token tok{TokKind::Op, {}};
    bool group = false;
    std::vector<Node> kids;
    bool dateTyped = false;    // an engine's output side: the expression is known to be a date
    bool numberTyped = false;  // ... or a number
    bool textTyped = false;    // ... or a text

    static Node word(const QString& w) { return Node{{TokKind::Ident, w}, false, {}}; }
    static Node op(const QString& o) { return Node{{TokKind::Op, o}, false, {}}; }
    static Node str(const QString& s) { return Node{{TokKind::String, s}, false, {}}; }
    static Node grp(std::vector<Node> k) { return Node{{TokKind::Op, {}}, true, std::move(k)}; }

    bool isWord(const char* w) const { return !group && tok.isWord(w); }
    bool isOp(const char* o) const { return !group && tok.isOp(o); }
    bool isIdent() const { return !group && (tok.kind == TokKind::Ident || tok.kind == TokKind::QuotedIdent); }
};
using List = std::vector<Node>;

// Deeper nesting than this is refused: the rewrites walk the tree recursively.
constexpr size_t kMaxNesting = 200;

// The tree of a token list (spaces dropped); throws Error on unbalanced parentheses.
List buildTree(const std::vector<Token>& toks);
// The tree written back as text: names upper case, parameters as paramMark followed by their text.
QString serialize(const List& l, QChar paramMark = QLatin1Char('?'));
// Splits a list at top-level commas.
std::vector<List> splitCommas(const List& l);
List joinWith(const std::vector<List>& parts, const List& sep);

}  // namespace orvex::db
