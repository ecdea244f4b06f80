#pragma once
// Splits Oracle SQL text into tokens, dropping comments; the dialect translator and
// the parameter list both read statements through it.
#include <QString>
#include <QStringList>
#include <vector>

namespace orvex::db {

enum class TokKind { Ident, QuotedIdent, String, Number, Param, Op, OuterMark, Space };

struct Token {
    TokKind kind;
    QString text;  // Ident: as written; QuotedIdent: without quotes; String: the literal with its quotes;
                   // Param: the name without the colon
    bool is(TokKind k, const char* t) const {
        return kind == k && text.compare(QLatin1String(t), Qt::CaseInsensitive) == 0;
    }
    bool isWord(const char* w) const { return is(TokKind::Ident, w); }
    bool isOp(const char* o) const { return kind == TokKind::Op && text == QLatin1String(o); }
};

// Throws orvex::Error on an unterminated string, quoted name or comment.
std::vector<Token> tokenizeSql(const QString& sql);

// A token written back as SQL (a quoted name with its quotes, a parameter with its colon).
QString tokenSql(const Token& t);

// The distinct parameter names of a statement, in order of first appearance.
QStringList sqlParamNames(const QString& sql);

}  // namespace orvex::db
