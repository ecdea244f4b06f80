/*
 * Turns Oracle SQL text into tokens and writes tokens back as SQL. Whitespace and comments
 * collapse into single Space tokens. String literals keep their raw text with quotes, quoted names
 * are unescaped, and :name becomes a Param token without the colon. A "(+)" written with blanks
 * inside becomes one OuterMark token. tokenSql reverses the per-token changes, and sqlParamNames
 * tokenizes a statement to list its distinct parameters.
 */
#include "platform/db/SqlTokenizer.h"

#include "platform/core/Exceptions.h"

namespace orvex::db {

namespace {
bool isIdentStart(QChar c) {
    return c.isLetter() || c == u'_';
}
// Used for the character after the first, and also for the first character of a parameter, so ":1"
// is a parameter named "1".
bool isIdentChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}
}  // namespace

std::vector<Token> tokenizeSql(const QString& sql) {
    std::vector<Token> out;
    const int n = sql.size();
    int i = 0;
    // Collapses runs, so "a  -- note\n  b" yields a single Space token between the two
    // identifiers.
    auto pushSpace = [&] {
        if (out.empty() || out.back().kind != TokKind::Space) out.push_back({TokKind::Space, QStringLiteral(" ")});
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            pushSpace();
            ++i;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n') ++i;
            // The loop stops on the newline without consuming it; the next iteration sees it as
            // whitespace, and pushSpace merges that space with this one.
            pushSpace();
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            // An unterminated block comment throws rather than swallowing the rest of the
            // statement.
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0) throw Error(QStringLiteral("ORA-01756: comment not terminated"));
            i = end + 2;
            pushSpace();
        } else if (c == u'\'') {
            // A doubled quote inside the literal is an escaped quote, not the end; the token keeps
            // the literal verbatim, so 'it''s' stays as written.
            int j = i + 1;
            for (;;) {
                if (j >= n) throw Error(QStringLiteral("ORA-01756: quoted string not properly terminated"));
                if (sql[j] == u'\'') {
                    if (j + 1 < n && sql[j + 1] == u'\'') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out.push_back({TokKind::String, sql.mid(i, j - i + 1)});
            i = j + 1;
        } else if (c == u'"') {
            // Here doubled quotes are unescaped into the name, so "a""b" yields a"b; tokenSql
            // doubles them again.
            int j = i + 1;
            QString name;
            for (;;) {
                if (j >= n) throw Error(QStringLiteral("ORA-01740: missing double quote in identifier"));
                if (sql[j] == u'"') {
                    if (j + 1 < n && sql[j + 1] == u'"') {
                        name += u'"';
                        j += 2;
                        continue;
                    }
                    break;
                }
                name += sql[j++];
            }
            out.push_back({TokKind::QuotedIdent, name});
            i = j + 1;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && sql[i + 1].isDigit())) {
            // The fraction is taken only when the dot is not followed by another dot, so "1..5"
            // yields Number 1, two dot operators, then Number 5.
            int j = i;
            while (j < n && sql[j].isDigit()) ++j;
            if (j < n && sql[j] == u'.' && !(j + 1 < n && sql[j + 1] == u'.')) {
                ++j;
                while (j < n && sql[j].isDigit()) ++j;
            }
            // The exponent is consumed only when digits follow it, so "1e" gives Number "1"
            // followed by Ident "e".
            if (j < n && (sql[j] == u'e' || sql[j] == u'E')) {
                int k = j + 1;
                if (k < n && (sql[k] == u'+' || sql[k] == u'-')) ++k;
                if (k < n && sql[k].isDigit()) {
                    while (k < n && sql[k].isDigit()) ++k;
                    j = k;
                }
            }
            out.push_back({TokKind::Number, sql.mid(i, j - i)});
            i = j;
        } else if (isIdentStart(c)) {
            int j = i + 1;
            while (j < n && isIdentChar(sql[j])) ++j;
            out.push_back({TokKind::Ident, sql.mid(i, j - i)});
            i = j;
        } else if (c == u':' && i + 1 < n && isIdentChar(sql[i + 1])) {
            // Reached only after isIdentStart fails, and only when an identifier character follows
            // the colon, so ":=" falls through to the operators.
            int j = i + 1;
            while (j < n && isIdentChar(sql[j])) ++j;
            out.push_back({TokKind::Param, sql.mid(i + 1, j - i - 1)});
            i = j;
        } else if (c == u'(') {
            // Oracle's outer-join mark "(+)", blanks allowed inside.
            int j = i + 1;
            while (j < n && sql[j].isSpace()) ++j;
            // Any other "(" becomes a plain operator and is closed by its own ")" token.
            if (j < n && sql[j] == u'+') {
                int k = j + 1;
                while (k < n && sql[k].isSpace()) ++k;
                if (k < n && sql[k] == u')') {
                    out.push_back({TokKind::OuterMark, QStringLiteral("(+)")});
                    i = k + 1;
                    continue;
                }
            }
            out.push_back({TokKind::Op, QStringLiteral("(")});
            ++i;
        } else {
            // A two-character operator wins when the next two characters match an entry; otherwise
            // the single character is the token, whatever it is.
            static const char* twoChar[] = {"||", "<=", ">=", "<>", "!=", "^=", ":=", "=>"};
            QString op(c);
            if (i + 1 < n) {
                const QString two = sql.mid(i, 2);
                for (const char* t : twoChar)
                    if (two == QLatin1String(t)) op = two;
            }
            out.push_back({TokKind::Op, op});
            i += op.size();
        }
    }
    return out;
}

// Inverse of the tokenizer's changes: inner quotes of a quoted name are doubled again and a
// parameter gets its colon back; String tokens already carry their quotes.
QString tokenSql(const Token& t) {
    switch (t.kind) {
        case TokKind::QuotedIdent:
            return QLatin1Char('"') + QString(t.text).replace(QLatin1String("\""), QLatin1String("\"\"")) +
                   QLatin1Char('"');
        case TokKind::Param:
            return QLatin1Char(':') + t.text;
        default:
            return t.text;
    }
}

QStringList sqlParamNames(const QString& sql) {
    QStringList names;
    for (const Token& t : tokenizeSql(sql)) {
        if (t.kind != TokKind::Param) continue;
        bool seen = false;
        // Duplicates are matched case-insensitively and the first spelling is kept, so ":a, :A,
        // :b" gives [a, b].
        for (const QString& n : names) seen = seen || n.compare(t.text, Qt::CaseInsensitive) == 0;
        if (!seen) names << t.text;
    }
    return names;
}

}  // namespace orvex::db
