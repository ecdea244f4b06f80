/*
 * Registers ORA_-prefixed scalar functions on a SQLite connection so that SQL written for Oracle
 * behaves as Oracle would: empty text counts as NULL, numbers print as Oracle prints them, LIKE
 * takes an escape, and dates stored as text take part in arithmetic. registerOracleFunctions reads
 * the connection's function names once, leaves alone any name the connection already had, and
 * returns the names it added so unregisterOracleFunctions can remove only those. Most functions
 * share three helpers: anyNull picks the NULL result, oracleText turns an argument into Oracle
 * text, and resultText turns an empty result into NULL. ORA_LIKE keeps its compiled pattern as
 * SQLite auxiliary data for later rows of the same statement. Failures become Oracle-style
 * messages through sqlite3_result_error, and fnToDate turns an Error thrown by oracleToDate into
 * one.
 */
#include "platform/db/sqlite/OracleFunctions.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/db/Values.h"

namespace orvex::db {

namespace {

using Args = sqlite3_value**;

// Every text result passes through here, so a function that builds an empty QString returns SQL
// NULL instead.
void resultText(sqlite3_context* ctx, const QString& s) {
    if (s.isEmpty()) {
        sqlite3_result_null(ctx);  // Oracle has no empty text
        return;
    }
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because u is destroyed when this function
    // returns.
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}
// Passing the byte length keeps embedded NUL characters. A number argument comes back in SQLite's
// text form, not Oracle's; oracleText handles that case.
QString argText(Args a, int i) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(a[i])), sqlite3_value_bytes(a[i]));
}
// NULL, or an empty text, which Oracle does not tell from NULL (a host's table may hold one).
bool anyNull(int argc, Args a, int upto) {
    // Only the first min(argc, upto) arguments are tested. Callers pass 1 to test just the value
    // and argc to test every argument.
    for (int i = 0; i < std::min(argc, upto); ++i) {
        const int type = sqlite3_value_type(a[i]);
        if (type == SQLITE_NULL || (type == SQLITE_TEXT && sqlite3_value_bytes(a[i]) == 0)) return true;
    }
    return false;
}
// Text of a number as Oracle converts it: whole numbers without a fraction, no trailing zeros, and
// no zero before the point of a fraction under 1 (".5", "-.5"); 15 significant digits.
QString oracleNumberText(double d) {
    // Whole numbers below 9e15 in magnitude are printed through qint64, so 3.0 gives "3". Below
    // that bound every integer is exact in a double, and the cast stays in range.
    if (d == std::trunc(d) && std::fabs(d) < 9e15) return QString::number(qint64(d));
    // Fifteen significant digits hide binary noise, so 0.1 + 0.2 gives "0.3". The 'g' form
    // switches to an exponent for very small or very large values, which the branch below
    // rewrites.
    QString s = QString::number(d, 'g', 15);
    if (s.contains(u'e')) {
        // A fraction this small is written out in full, as Oracle does ("0.00001" in place of "1e-05").
        const int exponent = int(std::floor(std::log10(std::fabs(d))));
        // A value with a non-negative exponent here is at least 1e15 and so already whole. It is
        // written out in full up to 40 digits and otherwise keeps the exponent form.
        if (exponent >= 0) return exponent < 40 ? QString::number(d, 'f', 0) : s;  // a whole number
        // Using 14 - exponent decimals keeps 15 significant digits. For 1.5e-5 that is 19
        // decimals, "0.0000150000000000000", which the trailing-zero chop below reduces to
        // "0.000015".
        s = QString::number(d, 'f', 14 - exponent);
        while (s.endsWith(u'0')) s.chop(1);
        if (s.endsWith(u'.')) s.chop(1);
    }
    // This step drops the zero before the point, so "0.000015" becomes ".000015" and "-0.5"
    // becomes "-.5".
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    return s;
}
// Text of a value as Oracle converts it: numbers as above, text as it is.
QString oracleText(sqlite3_value* v) {
    // Only reals are rewritten. Integers, text and blobs take SQLite's own text conversion.
    if (sqlite3_value_type(v) == SQLITE_FLOAT) return oracleNumberText(sqlite3_value_double(v));
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

// A NULL argument is skipped rather than making the whole result NULL, as with Oracle's ||. The
// result is NULL only when nothing but NULL or empty text was joined. For example, ORA_CONCAT('a',
// NULL, 2.50) gives "a2.5".
void fnConcat(sqlite3_context* ctx, int argc, Args a) {
    QString out;
    bool any = false;
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(a[i]) == SQLITE_NULL) continue;
        out += oracleText(a[i]);
        any = true;
    }
    if (!any)
        sqlite3_result_null(ctx);
    else
        resultText(ctx, out);
}
// ORA_LIKE runs on every row of a filtered list: the pattern is compiled once per statement
// (kept as the call's auxiliary data) and matched on the value's UTF-8 bytes as they are stored.
struct LikeToken {
    // One matches exactly one character, which is one UTF-8 sequence of the value. Any matches a
    // run of any length, including none. Literal matches its bytes exactly.
    enum Kind { Literal, One, Any } kind;
    // Adjacent literal characters are merged into one run, so the pattern "ab_c" compiles to
    // Literal "ab", One, Literal "c".
    QByteArray text;  // UTF-8 of a literal run
};
struct LikePattern {
    // This is the pattern after fnLike's checks and any NUL-escape rewrite; compileLike reads it
    // together with escape.
    QString pattern;
    QChar escape;
    std::vector<LikeToken> tokens;
    // compiledLike compares a later row's escape argument against these bytes before it reuses
    // tokens.
    QByteArray escapeArg;  // the escape argument's bytes as given (empty: none given)
};

// Bytes of the UTF-8 sequence starting at p (1 to 4); 0 when it is not a valid one.
int utf8Length(const uint8_t* p, const uint8_t* end) {
    // ASCII bytes are one-byte sequences. The lead byte's high bits give the length, and a stray
    // continuation byte is rejected.
    const uint8_t c = *p;
    if (c < 0x80) return 1;
    int n;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the value is invalid.
    if (end - p < n) return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (p[i] & 0x3F);
    }
    // The minimums reject overlong forms: the bytes C0 80 decode to 0, which is below 0x80 for a
    // two-byte sequence. Surrogates and code points above 0x10FFFF are rejected as well.
    static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// Valid UTF-8 lets likeUtf8 step through whole characters and compare raw bytes. Empty input
// counts as valid.
bool validUtf8(const uint8_t* p, const uint8_t* end) {
    while (p < end) {
        uint64_t word;
        // A word of eight bytes with no high bit set is all ASCII and is skipped at once. memcpy
        // reads the word without an unaligned access.
        if (end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080ULL) == 0)) {
            p += 8;
            continue;
        }
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int n = utf8Length(p, end);
        if (!n) return false;
        p += n;
    }
    return true;
}

// The pattern as literal runs, '_' and '%', as Oracle reads it: an escape character makes the
// next character literal; one at the very end stands for itself.
void compileLike(LikePattern& lp) {
    // Walking code points makes an escape or '_' cover a whole character, even one outside the
    // BMP.
    const QList<uint> p = lp.pattern.toUcs4();
    // 0xFFFFFFFF is no code point, so with no escape the test c == esc never matches.
    const uint esc = lp.escape.isNull() ? 0xFFFFFFFF : lp.escape.unicode();
    lp.tokens.clear();
    auto literal = [&](uint c) {
        const char32_t cp = char32_t(c);
        const QByteArray u = QString::fromUcs4(&cp, 1).toUtf8();
        if (lp.tokens.empty() || lp.tokens.back().kind != LikeToken::Literal)
            lp.tokens.push_back({LikeToken::Literal, {}});
        lp.tokens.back().text += u;
    };
    for (qsizetype i = 0; i < p.size(); ++i) {
        const uint c = p[i];
        // An escape as the last character fails i + 1 < size and is read below like any other
        // character.
        if (c == esc && i + 1 < p.size())
            literal(p[++i]);
        else if (c == '%') {
            // A run of '%' collapses into one Any token, so "ab%%" still meets likeUtf8's "text%"
            // shortcut.
            if (lp.tokens.empty() || lp.tokens.back().kind != LikeToken::Any) lp.tokens.push_back({LikeToken::Any, {}});
        } else if (c == '_')
            lp.tokens.push_back({LikeToken::One, {}});
        else
            literal(c);
    }
}

// Matches valid UTF-8 text; the same backtracking to the last '%' as oracleLike.
bool likeUtf8(const std::vector<LikeToken>& t, const uint8_t* v, const uint8_t* end) {
    // The value must be valid UTF-8, and so must the literal runs, which come from a QString. That
    // makes a byte comparison the same as a character comparison.
    const size_t count = t.size();
    // The filter's two usual forms: "text%" and "%text%".
    if (count == 2 && t[0].kind == LikeToken::Literal && t[1].kind == LikeToken::Any)
        return size_t(end - v) >= size_t(t[0].text.size()) &&
               std::memcmp(v, t[0].text.constData(), size_t(t[0].text.size())) == 0;
    // "%text%" is a plain substring search, whereas the "text%" case above only tests a prefix.
    if (count == 3 && t[0].kind == LikeToken::Any && t[1].kind == LikeToken::Literal && t[2].kind == LikeToken::Any) {
        const std::string_view hay(reinterpret_cast<const char*>(v), size_t(end - v));
        return hay.find(std::string_view(t[1].text.constData(), size_t(t[1].text.size()))) != std::string_view::npos;
    }
    // A '%' followed by a literal run lets the run be searched for, rather than tried at each place.
    auto nextPlace = [&](size_t literal, const uint8_t* from) -> const uint8_t* {
        // This returns the first place at or after from where literal run number literal starts.
        // It returns null when there is none, and then no later start can match either.
        const std::string_view hay(reinterpret_cast<const char*>(from), size_t(end - from));
        const size_t at = hay.find(std::string_view(t[literal].text.constData(), size_t(t[literal].text.size())));
        return at == std::string_view::npos ? nullptr : from + at;
    };
    // ti indexes the tokens and vi the value's bytes. starT is the last '%' token, with SIZE_MAX
    // meaning none yet, and starV is where matching resumed after it.
    size_t ti = 0;
    const uint8_t* vi = v;
    const uint8_t* starV = nullptr;
    size_t starT = SIZE_MAX;
    while (vi < end) {
        if (ti < count) {
            const LikeToken& k = t[ti];
            if (k.kind == LikeToken::Any) {
                starT = ti++;
                // After a '%' the matcher jumps straight to the next occurrence of the following
                // literal run. When there is none, the whole match fails.
                if (ti < count && t[ti].kind == LikeToken::Literal && !(vi = nextPlace(ti, vi))) return false;
                starV = vi;
                continue;
            }
            if (k.kind == LikeToken::One) {
                // The value was checked valid, so each step here lands on the start of a
                // character.
                vi += utf8Length(vi, end);
                ++ti;
                continue;
            }
            const size_t n = size_t(k.text.size());
            if (size_t(end - vi) >= n && std::memcmp(vi, k.text.constData(), n) == 0) {
                vi += n;
                ++ti;
                continue;
            }
        }
        // On a mismatch with no earlier '%' the match fails. Otherwise the '%' takes one more
        // character and matching restarts after it.
        if (starT == SIZE_MAX) return false;
        ti = starT + 1;
        starV += utf8Length(starV, end);
        // Take "%ab" against "abxab". "ab" matches at byte 0 but the value goes on, so the '%'
        // grows from byte 1 and the search finds "ab" at byte 3, which ends the value and matches.
        if (ti < count && t[ti].kind == LikeToken::Literal && starV < end && !(starV = nextPlace(ti, starV)))
            return false;
        vi = starV;
    }
    while (ti < count && t[ti].kind == LikeToken::Any) ++ti;
    // Leftover '%' tokens match the empty rest. Any other leftover token means the value ran out
    // first, so "ab_" fails against "ab".
    return ti == count;
}

// The compiled pattern of this statement when the escape argument is still the one it was
// compiled with; the pattern argument itself is constant for auxiliary data to be kept.
const LikePattern* compiledLike(sqlite3_context* ctx, int argc, Args a) {
    // SQLite keeps data on argument 1 from row to row only while that argument is the same
    // constant. A non-null result therefore means the same pattern text.
    const auto* lp = static_cast<const LikePattern*>(sqlite3_get_auxdata(ctx, 1));
    if (!lp) return nullptr;
    // With two arguments, the compiled form is reused only if it was built without an escape.
    if (argc <= 2) return lp->escapeArg.isEmpty() ? lp : nullptr;
    // An escape that is not text is never compared; the caller recompiles instead.
    if (sqlite3_value_type(a[2]) != SQLITE_TEXT) return nullptr;
    const int n = sqlite3_value_bytes(a[2]);
    const auto* e = reinterpret_cast<const char*>(sqlite3_value_text(a[2]));
    // The escape must match byte for byte what the pattern was compiled with.
    return n == lp->escapeArg.size() && std::memcmp(e, lp->escapeArg.constData(), size_t(n)) == 0 ? lp : nullptr;
}

void fnLike(sqlite3_context* ctx, int argc, Args a) {
    // Any NULL or empty argument, including the escape, gives NULL.
    if (anyNull(argc, a, argc)) return sqlite3_result_null(ctx);
    // Per row: the value's UTF-8 bytes against the pattern compiled for this statement.
    if (const LikePattern* lp = compiledLike(ctx, argc, a); lp && sqlite3_value_type(a[0]) == SQLITE_TEXT) {
        const uint8_t* v = sqlite3_value_text(a[0]);
        const uint8_t* end = v + sqlite3_value_bytes(a[0]);
        // A value that is not text, or is not valid UTF-8, falls through. The pattern is then
        // rebuilt below and the value matched by oracleLike on its Oracle text.
        if (validUtf8(v, end)) return sqlite3_result_int(ctx, likeUtf8(lp->tokens, v, end) ? 1 : 0);
    }
    QChar esc;
    // A number pattern such as 1.50 becomes "1.5", as Oracle would convert it.
    QString pattern = oracleText(a[1]);
    if (argc > 2) {
        const QString e = argText(a, 2);
        // The escape must be one UTF-16 unit, so a character outside the BMP (two units) is
        // rejected.
        if (e.size() != 1)
            return sqlite3_result_error(ctx, "ORA-01425: escape character must be character string of length 1", -1);
        esc = e[0];
        // After the escape character only %, _ or the escape character itself may follow.
        for (qsizetype i = 0; i < pattern.size(); ++i) {
            if (pattern[i] != esc) continue;
            // With a backslash as the escape, "a\%" is accepted, while "a\b" and a trailing
            // backslash raise ORA-01424.
            if (i + 1 >= pattern.size() || (pattern[i + 1] != u'%' && pattern[i + 1] != u'_' && pattern[i + 1] != esc))
                return sqlite3_result_error(ctx,
                                            "ORA-01424: missing or illegal character that follows the escape "
                                            "character",
                                            -1);
            // This skips the escaped character. In backslash, backslash, '%', the second backslash
            // is the escaped one and the '%' stays a wildcard.
            ++i;
        }
        if (esc.isNull()) {
            // The matcher reads a null QChar as "no escape": a character the pattern lacks stands in
            // for the NUL escape, and an escaped NUL becomes a plain one.
            char16_t stand = 0xE000;
            while (pattern.contains(QChar(stand))) ++stand;
            // The value stand starts at U+E000 and moves past any character the pattern holds. NUL
            // then '%' becomes stand then '%', with stand as the escape, and NUL NUL becomes one
            // plain NUL.
            QString rewritten;
            for (qsizetype i = 0; i < pattern.size(); ++i) {
                if (pattern[i] != QChar(0)) {
                    rewritten += pattern[i];
                    continue;
                }
                // The check loop above proved that every escape is followed by a character, so ++i
                // stays inside the pattern.
                const QChar next = pattern[++i];  // present: checked above
                if (next != QChar(0)) rewritten += QChar(stand);
                rewritten += next;
            }
            pattern = rewritten;
            esc = QChar(stand);
        }
    }
    // A text pattern in valid UTF-8 is compiled once per statement; numbers and text that is not
    // valid UTF-8 go through Oracle's conversion to text.
    const uint8_t* pb = sqlite3_value_text(a[1]);
    const int pn = sqlite3_value_bytes(a[1]);
    // The compiled form is kept only for a valid UTF-8 text pattern and a text escape, because
    // compiledLike can only compare an escape's text bytes.
    if (sqlite3_value_type(a[1]) == SQLITE_TEXT && validUtf8(pb, pb + pn) &&
        (argc <= 2 || sqlite3_value_type(a[2]) == SQLITE_TEXT)) {
        // From sqlite3_set_auxdata onward, SQLite owns lp and deletes it through the lambda when
        // it discards the data.
        auto* lp = new LikePattern{pattern, esc, {}, {}};
        if (argc > 2)
            lp->escapeArg =
                QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(a[2])), sqlite3_value_bytes(a[2]));
        compileLike(*lp);
        const bool asText = sqlite3_value_type(a[0]) == SQLITE_TEXT;
        const uint8_t* v = sqlite3_value_text(a[0]);
        const uint8_t* end = v + sqlite3_value_bytes(a[0]);
        // This row is matched before the hand-over, since SQLite may discard the auxiliary data,
        // and delete lp, at any time once it holds it.
        const int result = asText && validUtf8(v, end) ? (likeUtf8(lp->tokens, v, end) ? 1 : 0)
                                                       : (oracleLike(oracleText(a[0]), pattern, esc) ? 1 : 0);
        sqlite3_set_auxdata(ctx, 1, lp, [](void* p) { delete static_cast<LikePattern*>(p); });
        return sqlite3_result_int(ctx, result);
    }
    // Number patterns, non-text escapes and invalid UTF-8 are matched per row by oracleLike, and
    // nothing is kept.
    sqlite3_result_int(ctx, oracleLike(oracleText(a[0]), pattern, esc) ? 1 : 0);
}
void fnUpper(sqlite3_context* ctx, int argc, Args a) {
    if (anyNull(argc, a, 1)) return sqlite3_result_null(ctx);
    // A number is first converted to Oracle text, so ORA_UPPER(0.5) gives ".5". An empty result
    // becomes NULL.
    resultText(ctx, oracleText(a[0]).toUpper());
}
void fnLower(sqlite3_context* ctx, int argc, Args a) {
    if (anyNull(argc, a, 1)) return sqlite3_result_null(ctx);
    resultText(ctx, oracleText(a[0]).toLower());
}
void fnLength(sqlite3_context* ctx, int argc, Args a) {
    if (anyNull(argc, a, 1)) return sqlite3_result_null(ctx);
    const QString s = oracleText(a[0]);
    // A zero-length blob passes anyNull but converts to empty text, which is NULL here too.
    if (s.isEmpty()) return sqlite3_result_null(ctx);
    // Characters are counted as code points, so one character outside the BMP counts as 1, not 2.
    sqlite3_result_int64(ctx, s.toUcs4().size());
}
void fnSubstr(sqlite3_context* ctx, int argc, Args a) {
    if (anyNull(argc, a, argc)) return sqlite3_result_null(ctx);
    const QList<uint> s = oracleText(a[0]).toUcs4();
    const qint64 n = s.size();
    // Position and length stay doubles until they are known to lie within the text.
    double pos = std::trunc(sqlite3_value_double(a[1]));
    if (pos == 0) pos = 1;
    // A negative position counts from the end: SUBSTR('hello', -3) gives pos = 5 - 3 + 1 = 3 and
    // returns "llo". A position of 0 acts as 1.
    if (pos < 0) pos = double(n) + pos + 1;
    // A position past either end gives NULL. NaN fails the comparison and gives NULL too.
    if (!(pos >= 1 && pos <= double(n))) return sqlite3_result_null(ctx);
    const qint64 from = qint64(pos);
    qint64 len = n - from + 1;
    if (argc > 2) {
        const double l = std::trunc(sqlite3_value_double(a[2]));
        if (!(l >= 1)) return sqlite3_result_null(ctx);
        // A length runs to the end when it is missing or too long: SUBSTR('hello', 2, 10) gives
        // "ello". A length below 1 gives NULL.
        if (l < double(len)) len = qint64(l);
    }
    // from is 1-based, so from - 1 is the index into the code points.
    resultText(ctx, QString::fromUcs4(reinterpret_cast<const char32_t*>(s.constData() + from - 1), len));
}
void pad(sqlite3_context* ctx, int argc, Args a, bool right) {
    if (anyNull(argc, a, argc)) return sqlite3_result_null(ctx);
    const double nd = std::trunc(sqlite3_value_double(a[1]));
    // The target length is truncated toward zero, and a length below 1 gives NULL, as Oracle does.
    if (!(nd >= 1)) return sqlite3_result_null(ctx);
    if (nd > 32767) return sqlite3_result_error(ctx, "ORA-01489: result of string concatenation is too long", -1);
    const qsizetype n = qsizetype(nd);
    const QList<uint> s = oracleText(a[0]).toUcs4();
    // The default fill is a single space. Lengths count code points, not display width.
    const QList<uint> fill = argc > 2 ? oracleText(a[2]).toUcs4() : QList<uint>{' '};
    if (fill.isEmpty()) return sqlite3_result_null(ctx);  // Oracle's empty text is NULL
    QList<uint> out;
    // Text already at or beyond n is cut to its first n characters on either side, so
    // LPAD('hello', 3) is "hel".
    if (s.size() >= n) {
        out = s.mid(0, n);
    } else {
        QList<uint> p;
        // The fill repeats cyclically: LPAD('7', 4, 'ab') builds "aba" and gives "aba7".
        p.reserve(n - s.size());
        while (p.size() < n - s.size()) p.append(fill[p.size() % fill.size()]);
        out = right ? s + p : p + s;
    }
    resultText(ctx, QString::fromUcs4(reinterpret_cast<const char32_t*>(out.constData()), out.size()));
}
void fnRpad(sqlite3_context* ctx, int argc, Args a) {
    pad(ctx, argc, a, true);
}
void fnLpad(sqlite3_context* ctx, int argc, Args a) {
    pad(ctx, argc, a, false);
}

void fnToDate(sqlite3_context* ctx, int argc, Args a) {
    if (anyNull(argc, a, 1)) return sqlite3_result_null(ctx);
    try {
        // Only the value is tested for NULL. The mask defaults to the stored layout, and an Error
        // from oracleToDate becomes the SQL error.
        const QString mask = argc > 1 ? argText(a, 1) : QStringLiteral("YYYY-MM-DD HH24:MI:SS");
        resultText(ctx, toStoredDateTime(oracleToDate(oracleText(a[0]), mask)));
    } catch (const Error& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}
void fnToChar(sqlite3_context* ctx, int argc, Args a) {
    if (anyNull(argc, a, 1)) return sqlite3_result_null(ctx);
    const QString s = oracleText(a[0]);
    // Only text that parses as a stored date is formatted. Numbers and other text come back as
    // their Oracle text, whatever the mask.
    const QDateTime dt = sqlite3_value_type(a[0]) == SQLITE_TEXT ? parseStoredDateTime(s) : QDateTime();
    if (!dt.isValid() || argc < 2) return resultText(ctx, s);
    QString mask = argText(a, 1).toUpper();
    mask.replace("YYYY", "yyyy").replace("HH24", "HH").replace("MI", "mm").replace("SS", "ss");
    // Tracing 'YYYY-MM-DD HH24:MI:SS' through these replacements gives Qt's 'yyyy-MM-dd HH:mm:ss'.
    // MI becomes lower-case mm, so it is not confused with the month's MM.
    mask.replace("DD", "dd").replace("MM", "MM");
    resultText(ctx, dt.toString(mask));
}
void fnToNumber(sqlite3_context* ctx, int argc, Args a) {
    if (anyNull(argc, a, 1)) return sqlite3_result_null(ctx);
    // Oracle's number text: a sign, digits with a point, an exponent; no NaN, Infinity or hex.
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString t = oracleText(a[0]).trimmed();
    bool ok = number.match(t).hasMatch();
    const double d = ok ? t.toDouble(&ok) : 0;
    if (!ok || !std::isfinite(d)) return sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
    // A whole value comes back as an integer: "3.0" gives 3 and "1e3" gives 1000, while "2.5"
    // stays real.
    if (d == std::trunc(d) && std::fabs(d) < 9e15)
        sqlite3_result_int64(ctx, qint64(d));
    else
        sqlite3_result_double(ctx, d);
}
void fnTrunc(sqlite3_context* ctx, int argc, Args a) {
    if (anyNull(argc, a, 1)) return sqlite3_result_null(ctx);
    if (sqlite3_value_type(a[0]) == SQLITE_TEXT) {
        const QDateTime dt = parseStoredDateTime(argText(a, 0));
        if (!dt.isValid()) return sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
        // For a stored date the format defaults to DD, which only drops the time of day.
        const QString fmt = argc > 1 ? argText(a, 1).toUpper() : QStringLiteral("DD");
        QDate d = dt.date();
        // MM or MONTH gives the first of the month, and YYYY or YEAR the first of January. Any
        // other format than DD or DDD raises an error.
        if (fmt == QLatin1String("MM") || fmt == QLatin1String("MONTH"))
            d = QDate(d.year(), d.month(), 1);
        else if (fmt == QLatin1String("YYYY") || fmt == QLatin1String("YEAR"))
            d = QDate(d.year(), 1, 1);
        else if (fmt != QLatin1String("DD") && fmt != QLatin1String("DDD"))
            return sqlite3_result_error(ctx, "ORA-01898: too many precision specifiers", -1);
        // The result is midnight of the chosen day, in UTC.
        return resultText(ctx, toStoredDateTime(QDateTime(d, QTime(0, 0), Qt::UTC)));
    }
    const double x = sqlite3_value_double(a[0]);
    const int digits = argc > 1 ? sqlite3_value_int(a[1]) : 0;
    const double f = std::pow(10.0, digits);
    // TRUNC(-7.89, 1) gives trunc(-78.9) / 10 = -7.8. TRUNC(1234.5, -2) gives trunc(12.345) / 0.01
    // = 1200.
    const double r = std::trunc(x * f) / f;
    // With no decimals kept, the result is whole and is returned as an integer when it fits.
    if (digits <= 0 && std::fabs(r) < 9e15)
        sqlite3_result_int64(ctx, qint64(r));
    else
        sqlite3_result_double(ctx, r);
}
// ---- arithmetic: numbers as SQLite has them, dates as Oracle's DATE ----

struct Operand {
    // kind says which field holds the value. number() only applies to Integer and Real.
    enum Kind { Integer, Real, Date } kind = Integer;
    qint64 i = 0;
    double d = 0;
    QDateTime dt;
    double number() const { return kind == Integer ? double(i) : d; }
};

// Reads an operand as Oracle would: numbers as they are, a stored date as a date, any other
// text through TO_NUMBER. False after setting the error.
bool readOperand(sqlite3_context* ctx, sqlite3_value* v, Operand* out) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            out->kind = Operand::Integer;
            out->i = sqlite3_value_int64(v);
            return true;
        case SQLITE_FLOAT:
            out->kind = Operand::Real;
            out->d = sqlite3_value_double(v);
            return true;
        case SQLITE_TEXT: {
            const QString text = argText(&v, 0);
            // Text is first tried as a stored date, so a date column works as a DATE operand.
            const QDateTime dt = parseStoredDateTime(text);
            if (dt.isValid()) {
                out->kind = Operand::Date;
                out->dt = dt;
                return true;
            }
            const QString t = text.trimmed();
            bool ok = false;
            // Integer parsing comes first, so "12" stays an exact integer and integer arithmetic
            // can apply.
            out->i = t.toLongLong(&ok);
            if (ok) {
                out->kind = Operand::Integer;
                return true;
            }
            // Other numeric text becomes a real. Values that are not finite are rejected like text
            // that is not a number.
            out->d = t.toDouble(&ok);
            if (ok && std::isfinite(out->d)) {
                out->kind = Operand::Real;
                return true;
            }
            sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
            return false;
        }
        // Only blobs reach this branch from arithmetic, which returns NULL for NULL or empty
        // operands first.
        default:
            sqlite3_result_error(ctx, "ORA-00932: inconsistent datatypes: expected NUMBER got BLOB", -1);
            return false;
    }
}

void resultReal(sqlite3_context* ctx, double d) {
    // A result that overflows to infinity, or is NaN, becomes ORA-01426 rather than being stored.
    if (!std::isfinite(d)) return sqlite3_result_error(ctx, "ORA-01426: numeric overflow", -1);
    sqlite3_result_double(ctx, d);
}

// A date moved by a number of days (fractions are hours, minutes and seconds).
void resultDatePlus(sqlite3_context* ctx, const QDateTime& dt, double days) {
    // 4e6 days is about 11,000 years, more than years 1 to 9999 can span. The bound also keeps the
    // seconds far inside qint64 and rejects NaN.
    if (!(std::fabs(days) < 4e6))
        return sqlite3_result_error(ctx, "ORA-01841: (full) year must be between -4713 and +9999, and not be 0", -1);
    // Days become whole seconds: adding 1.5 adds 129600 seconds, one day and twelve hours.
    const QDateTime r = dt.addSecs(qint64(std::llround(days * 86400.0)));
    if (r.date().year() < 1 || r.date().year() > 9999)
        return sqlite3_result_error(ctx, "ORA-01841: (full) year must be between -4713 and +9999, and not be 0", -1);
    resultText(ctx, toStoredDateTime(r));
}

enum class ArithOp { Add, Sub, Mul, Div };

void arithmetic(sqlite3_context* ctx, Args a, ArithOp op) {
    // Both operands are tested, so NULL or empty text on either side gives NULL.
    if (anyNull(2, a, 2)) return sqlite3_result_null(ctx);
    Operand x, y;
    if (!readOperand(ctx, a[0], &x) || !readOperand(ctx, a[1], &y)) return;
    const bool xd = x.kind == Operand::Date, yd = y.kind == Operand::Date;
    if (xd || yd) {
        // Date plus number works in either order; number minus date does not, and falls to
        // ORA-00932 below.
        if (op == ArithOp::Add && xd != yd) return resultDatePlus(ctx, xd ? x.dt : y.dt, xd ? y.number() : x.number());
        if (op == ArithOp::Sub && xd && !yd) return resultDatePlus(ctx, x.dt, -y.number());
        if (op == ArithOp::Sub && xd && yd) {
            const qint64 secs = y.dt.secsTo(x.dt);
            // The difference is in days. Dates 48 hours apart give the integer 2, and 36 hours
            // apart give 1.5.
            if (secs % 86400 == 0) return sqlite3_result_int64(ctx, secs / 86400);
            return sqlite3_result_double(ctx, double(secs) / 86400.0);
        }
        if (op == ArithOp::Add) return sqlite3_result_error(ctx, "ORA-00975: date + date not allowed", -1);
        // Date with multiplication or division, and number minus date, land here.
        return sqlite3_result_error(ctx, "ORA-00932: inconsistent datatypes: expected NUMBER got DATE", -1);
    }
    // Integer results stay integers unless they overflow. Then the switch breaks and the double
    // path below handles them, so INT64_MAX + 1 gives a real.
    if (x.kind == Operand::Integer && y.kind == Operand::Integer) {
        qint64 r = 0;
        switch (op) {
            case ArithOp::Add:
                if (!__builtin_add_overflow(x.i, y.i, &r)) return sqlite3_result_int64(ctx, r);
                break;
            case ArithOp::Sub:
                if (!__builtin_sub_overflow(x.i, y.i, &r)) return sqlite3_result_int64(ctx, r);
                break;
            case ArithOp::Mul:
                if (!__builtin_mul_overflow(x.i, y.i, &r)) return sqlite3_result_int64(ctx, r);
                break;
            case ArithOp::Div:
                // Oracle divides exactly: 7 / 2 is 3.5, not SQLite's 3.
                if (y.i == 0) return sqlite3_result_error(ctx, "ORA-01476: divisor is equal to zero", -1);
                // Division is exact: 6 / 3 gives the integer 2, and 7 / 2 falls through to 3.5.
                // min / -1 would overflow, so it is computed as a double.
                if (!(x.i == std::numeric_limits<qint64>::min() && y.i == -1) && x.i % y.i == 0)
                    return sqlite3_result_int64(ctx, x.i / y.i);
                break;
        }
    }
    const double p = x.number(), q = y.number();
    switch (op) {
        case ArithOp::Add:
            return resultReal(ctx, p + q);
        case ArithOp::Sub:
            return resultReal(ctx, p - q);
        case ArithOp::Mul:
            return resultReal(ctx, p * q);
        case ArithOp::Div:
            // The double path checks the divisor again, since mixed or real operands skip the
            // integer check.
            if (q == 0) return sqlite3_result_error(ctx, "ORA-01476: divisor is equal to zero", -1);
            return resultReal(ctx, p / q);
    }
}
void fnAdd(sqlite3_context* ctx, int, Args a) {
    arithmetic(ctx, a, ArithOp::Add);
}
void fnSub(sqlite3_context* ctx, int, Args a) {
    arithmetic(ctx, a, ArithOp::Sub);
}
void fnMul(sqlite3_context* ctx, int, Args a) {
    arithmetic(ctx, a, ArithOp::Mul);
}
void fnDiv(sqlite3_context* ctx, int, Args a) {
    arithmetic(ctx, a, ArithOp::Div);
}

// It is registered without SQLITE_DETERMINISTIC, so SQLite cannot fold repeated calls into one
// value.
void fnSysdate(sqlite3_context* ctx, int, Args) {
    resultText(ctx, toStoredDateTime(wallClockNow()));
}
void fnNextval(sqlite3_context* ctx, int, Args a) {
    sqlite3* db = sqlite3_context_db_handle(ctx);
    const QString full = argText(a, 0);
    // "HR.EMP_SEQ" gives schema "HR" and name "EMP_SEQ"; a name with no dot uses schema main.
    // Splitting at the last dot leaves any earlier dots in the schema.
    const int dot = full.lastIndexOf(u'.');
    const QString schema = dot < 0 ? QStringLiteral("main") : full.left(dot);
    const QString name = full.mid(dot + 1);
    // The schema is spliced into the SQL, so embedded double quotes are doubled; the name is bound
    // as ?1.
    const QString quoted = QLatin1Char('"') + QString(schema).replace("\"", "\"\"") + QLatin1Char('"');
    auto run = [&](const QString& sql, qint64* out) -> bool {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) return false;
        const QByteArray n = name.toUtf8();
        sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        bool ok = rc == SQLITE_DONE || rc == SQLITE_ROW;
        if (out) {
            ok = rc == SQLITE_ROW;
            if (ok) *out = sqlite3_column_int64(st, 0);
        } else {
            // An update must change exactly one row, so an unknown sequence name counts as a
            // failure.
            ok = ok && sqlite3_changes(db) == 1;
        }
        sqlite3_finalize(st);
        return ok;
    };
    qint64 value = 0;
    // The update runs before the select, so the value read is the one just incremented. A failed
    // prepare, such as a missing table, also raises ORA-02289.
    if (!run("UPDATE " + quoted +
                 ".ORACLE_SEQUENCES SET LAST_NUMBER = LAST_NUMBER + INCREMENT_BY WHERE SEQUENCE_NAME = ?1",
             nullptr) ||
        !run("SELECT LAST_NUMBER FROM " + quoted + ".ORACLE_SEQUENCES WHERE SEQUENCE_NAME = ?1", &value)) {
        return sqlite3_result_error(ctx, "ORA-02289: sequence does not exist", -1);
    }
    sqlite3_result_int64(ctx, value);
}

struct FnDef {
    const char* name;
    // A name listed with two counts is registered once for each count.
    int nArg;  // -1: any
    void (*fn)(sqlite3_context*, int, Args);
    bool deterministic;
};
// Every entry except SYSDATE and NEXTVAL is deterministic, which lets SQLite reuse their results.
// Those two give a new value on each call.
const FnDef kFunctions[] = {
    {"ORA_CONCAT", -1, fnConcat, true},
    {"ORA_LIKE", 2, fnLike, true},
    {"ORA_LIKE", 3, fnLike, true},
    {"ORA_UPPER", 1, fnUpper, true},
    {"ORA_LOWER", 1, fnLower, true},
    {"ORA_LENGTH", 1, fnLength, true},
    {"ORA_SUBSTR", 2, fnSubstr, true},
    {"ORA_SUBSTR", 3, fnSubstr, true},
    {"ORA_RPAD", 2, fnRpad, true},
    {"ORA_RPAD", 3, fnRpad, true},
    {"ORA_LPAD", 2, fnLpad, true},
    {"ORA_LPAD", 3, fnLpad, true},
    {"ORA_TO_DATE", 1, fnToDate, true},
    {"ORA_TO_DATE", 2, fnToDate, true},
    {"ORA_TO_CHAR", 1, fnToChar, true},
    {"ORA_TO_CHAR", 2, fnToChar, true},
    {"ORA_TO_NUMBER", 1, fnToNumber, true},
    {"ORA_TRUNC", 1, fnTrunc, true},
    {"ORA_TRUNC", 2, fnTrunc, true},
    {"ORA_SYSDATE", 0, fnSysdate, false},
    {"ORA_NEXTVAL", 1, fnNextval, false},
    {"ORA_ADD", 2, fnAdd, true},
    {"ORA_SUB", 2, fnSub, true},
    {"ORA_MUL", 2, fnMul, true},
    {"ORA_DIV", 2, fnDiv, true},
};

// The names of the functions the connection has, read in one pass (lower case).
QSet<QByteArray> functionNames(sqlite3* db) {
    QSet<QByteArray> names;
    sqlite3_stmt* st = nullptr;
    // A failed prepare leaves st null; finalizing null does nothing, and the set stays empty.
    if (sqlite3_prepare_v2(db, "SELECT DISTINCT name FROM pragma_function_list", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            names.insert(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toLower());
    sqlite3_finalize(st);
    return names;
}

}  // namespace

QStringList registerOracleFunctions(sqlite3* db) {
    QStringList registered;
    const QSet<QByteArray> existing = functionNames(db);
    for (const FnDef& f : kFunctions) {
        const QString name = QString::fromLatin1(f.name);
        // A name the connection had before this call is skipped for every argument count. existing
        // is read once, so overloads added by this loop are not mistaken for the host's.
        if (!registered.contains(name) && existing.contains(QByteArray(f.name).toLower()))
            continue;  // the host's own, e.g. its server clock
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        // A failure throws, and the functions registered before it stay on the connection.
        if (sqlite3_create_function_v2(db, f.name, f.nArg, flags, nullptr, f.fn, nullptr, nullptr, nullptr) !=
            SQLITE_OK)
            throw Error(QStringLiteral("Cannot register %1: %2").arg(name, QString::fromUtf8(sqlite3_errmsg(db))));
        // Each name is listed once, even when it was registered for two argument counts.
        if (!registered.contains(name)) registered << name;
    }
    return registered;
}

// Registering null callbacks removes the function for that name and count. Only names in the list
// are touched, so the host's own functions stay.
void unregisterOracleFunctions(sqlite3* db, const QStringList& names) {
    for (const FnDef& f : kFunctions)
        if (names.contains(QLatin1String(f.name)))
            sqlite3_create_function_v2(db, f.name, f.nArg, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
}

QDateTime oracleToDate(const QString& text, const QString& mask) {
    const QString m = mask.toUpper();
    // What the text leaves out: the first day of the current month, at midnight.
    const QDate today = QDate::currentDate();
    // Fields the mask leaves out default to the first of the current month at midnight, so the
    // mask "HH24:MI" alone gives that day at the read time.
    int day = 1, month = today.month(), year = today.year(), hour = 0, minute = 0, second = 0;
    bool twelveHour = false;
    int ti = 0, mi = 0;
    const QString t = text.trimmed();
    // The text may end early only where the rest of the mask holds time fields.
    auto onlyTimeLeft = [&] {
        // This lets text that stops after the day, read against a mask ending in HH24:MI:SS, come
        // out as midnight.
        for (int k = mi; k < m.size();) {
            const QStringView rest = QStringView(m).mid(k);
            if (rest.startsWith(QLatin1String("HH24")))
                k += 4;
            else if (rest.startsWith(QLatin1String("HH")) || rest.startsWith(QLatin1String("MI")) ||
                     rest.startsWith(QLatin1String("SS")))
                k += 2;
            else if (!m[k].isLetterOrNumber())
                ++k;
            else
                return false;
        }
        return true;
    };
    bool ended = false;
    // This reads up to maxDigits digits, and fewer are accepted, so "5" reads as day 5 under DD.
    auto readNum = [&](int maxDigits, int* out) {
        if (ti >= t.size()) {
            if (!onlyTimeLeft()) throw Error(QStringLiteral("ORA-01840: input value not long enough for date format"));
            // Running out of text before time fields stops the loop with those fields left at
            // zero.
            ended = true;
            return;
        }
        int start = ti;
        while (ti < t.size() && ti - start < maxDigits && t[ti].isDigit()) ++ti;
        if (ti == start)
            throw Error(QStringLiteral("ORA-01858: a non-numeric character was found where a numeric was expected"));
        *out = t.mid(start, ti - start).toInt();
    };
    while (mi < m.size() && !ended) {
        auto at = [&](const char* tok) { return m.mid(mi).startsWith(QLatin1String(tok)); };
        // Longer tokens are tested first, YYYY before YY and HH24 before HH, so a longer token is
        // never read as a shorter one.
        if (at("YYYY")) {
            readNum(4, &year);
            mi += 4;
        } else if (at("HH24")) {
            readNum(2, &hour);
            mi += 4;
        } else if (at("RR") || at("YY")) {
            // RRRR: four digits are the year itself, two are read as RR.
            const bool rr = at("RR"), rrrr = at("RRRR");
            int yy = -1;
            const int start = ti;
            // RRRR reads up to four digits. yy stays -1 when the text had already ended.
            readNum(rrrr ? 4 : 2, &yy);
            // RRRR with three or four digits is the year itself; two digits fall to the RR rule
            // below.
            if (yy >= 0 && rrrr && ti - start > 2) {
                year = yy;
            } else if (yy >= 0) {
                // YY: the current century; RR: the century that puts the year nearest to today's.
                const int century = today.year() / 100 * 100;
                year = century + yy;
                // When the current year's last two digits are below 50, RR of 75 lands in the
                // previous century, while YY of 75 stays in the current one.
                if (rr && today.year() % 100 < 50 && yy >= 50) year -= 100;
                // In the second half of a century, RR of 10 lands in the next century.
                if (rr && today.year() % 100 >= 50 && yy < 50) year += 100;
            }
            mi += rrrr ? 4 : 2;
        } else if (at("DD")) {
            readNum(2, &day);
            mi += 2;
        } else if (at("MM")) {
            readNum(2, &month);
            mi += 2;
        } else if (at("MI")) {
            readNum(2, &minute);
            mi += 2;
        } else if (at("SS")) {
            readNum(2, &second);
            mi += 2;
        } else if (at("HH")) {
            twelveHour = true;
            readNum(2, &hour);
            mi += 2;
        } else if (!m[mi].isLetterOrNumber()) {
            // A separator in the mask matches any run of separators in the text, or none when
            // the text writes every digit (0102 for DD/MM).
            while (mi < m.size() && !m[mi].isLetterOrNumber()) ++mi;
            while (ti < t.size() && !t[ti].isLetterOrNumber()) ++ti;
        } else {
            // Any other letter or digit in the mask, such as MON, is not supported.
            throw Error(QStringLiteral("ORA-01821: date format not recognized"));
        }
    }
    // Text left over after the mask is used up is an error, not ignored.
    if (ti < t.size())
        throw Error(QStringLiteral("ORA-01830: date format picture ends before converting entire input string"));
    if (month < 1 || month > 12) throw Error(QStringLiteral("ORA-01843: not a valid month"));
    if (year < 1 || year > 9999)
        throw Error(QStringLiteral("ORA-01841: (full) year must be between -4713 and +9999, and not be 0"));
    // daysInMonth accounts for leap years, so day 29 of month 2 fails outside them.
    if (day < 1 || day > QDate(year, month, 1).daysInMonth())
        throw Error(QStringLiteral("ORA-01847: day of month must be between 1 and last day of month"));
    // The HH field is only range-checked here and then kept as read. The mask offers no AM/PM
    // field to shift it.
    if (twelveHour && (hour < 1 || hour > 12)) throw Error(QStringLiteral("ORA-01849: hour must be between 1 and 12"));
    if (hour > 23) throw Error(QStringLiteral("ORA-01850: hour must be between 0 and 23"));
    if (minute > 59) throw Error(QStringLiteral("ORA-01851: minutes must be between 0 and 59"));
    if (second > 59) throw Error(QStringLiteral("ORA-01852: seconds must be between 0 and 59"));
    // The parsed fields are read as UTC.
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

bool oracleLike(const QString& value, const QString& pattern, QChar escape) {
    const QList<uint> v = value.toUcs4();
    const QList<uint> p = pattern.toUcs4();
    // With no escape, 0xFFFFFFFF matches no code point, as in compileLike.
    const uint esc = escape.isNull() ? 0xFFFFFFFF : escape.unicode();
    // Iterative matcher with backtracking to the last '%'.
    qsizetype vi = 0, pi = 0, starP = -1, starV = 0;
    while (vi < v.size()) {
        if (pi < p.size()) {
            const uint c = p[pi];
            // An escape only matches when the next pattern character equals the value's character;
            // a mismatch falls through to backtracking.
            if (c == esc && pi + 1 < p.size()) {
                if (p[pi + 1] == v[vi]) {
                    pi += 2;
                    ++vi;
                    continue;
                }
            } else if (c == '%') {
                // The latest '%' and the value position are remembered. Only this one '%' is ever
                // retried, which keeps the matcher iterative.
                starP = pi++;
                starV = vi;
                continue;
            } else if (c == '_' || c == v[vi]) {
                ++pi;
                ++vi;
                continue;
            }
        }
        if (starP < 0) return false;
        pi = starP + 1;
        // On a mismatch the last '%' takes one more character and matching resumes right after it.
        vi = ++starV;
    }
    while (pi < p.size() && p[pi] == '%' && p[pi] != esc) ++pi;
    // Trailing '%' characters are skipped unless '%' is itself the escape. The value matches only
    // if the whole pattern is used up.
    return pi == p.size();
}

}  // namespace orvex::db
