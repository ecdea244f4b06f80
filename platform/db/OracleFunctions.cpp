/*
 * Gives SQLite Oracle's behaviour for text, LIKE, dates, numbers and sequences as ORA_ functions.
 * Each callback reads its sqlite3_value arguments and converts numbers to text the way Oracle
 * prints them, through oracleText. Text results pass through resultText, so an empty string comes
 * back as NULL. registerOracleFunctions adds each kFunctions entry the connection does not already
 * define and returns the names it added; unregisterOracleFunctions takes those names back. LIKE
 * uses a byte-level matcher over a pattern compiled once per statement, and falls back to the
 * code-point matcher oracleLike for numbers and invalid UTF-8.
 */
#include "platform/db/OracleFunctions.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QSet>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/db/Values.h"

namespace orvex::db {

namespace {

using Args = sqlite3_value**;

// Every text result goes through here, so an empty string reaches SQL as NULL; SQLITE_TRANSIENT
// makes SQLite copy the bytes, since u is destroyed on return.
void resultText(sqlite3_context* ctx, const QString& s) {
    if (s.isEmpty()) {
        sqlite3_result_null(ctx);  // Oracle has no empty text
        return;
    }
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}
// Reads argument i as UTF-8 together with its byte count, so the whole stored value is taken even
// when it holds a NUL character.
QString argText(Args a, int i) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(a[i])), sqlite3_value_bytes(a[i]));
}
// True when one of the first upto arguments is SQL NULL; callers pass argc to check all of them,
// or 1 to check only the value.
bool anyNull(int argc, Args a, int upto) {
    for (int i = 0; i < std::min(argc, upto); ++i)
        if (sqlite3_value_type(a[i]) == SQLITE_NULL) return true;
    return false;
}
// Text of a value as Oracle converts it: whole numbers without a fraction.
QString oracleText(sqlite3_value* v) {
    // Whole doubles below 9e15 in magnitude print as integers, e.g. 3.0 gives "3" while 2.5 gives
    // "2.5"; other doubles keep 15 significant digits, and integers, text and blobs use SQLite's
    // own text form.
    if (sqlite3_value_type(v) == SQLITE_FLOAT) {
        const double d = sqlite3_value_double(v);
        if (d == std::trunc(d) && std::fabs(d) < 9e15) return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

// NULL operands are skipped, as Oracle's || does: ORA_CONCAT('a', NULL, 1.0) gives "a1". Only when
// every argument is NULL is the result NULL here; an all-empty result also becomes NULL through
// resultText.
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
    // Literal is a run of fixed characters, One stands for '_', Any for one or more merged '%'.
    enum Kind { Literal, One, Any } kind;
    QByteArray text;  // UTF-8 of a literal run
};
// Stored as auxiliary data together with the pattern text and the escape it was compiled from; the
// escape is compared on every call before the tokens are reused.
struct LikePattern {
    QString pattern;
    QChar escape;
    std::vector<LikeToken> tokens;
};

// Bytes of the UTF-8 sequence starting at p (1 to 4); 0 when it is not a valid one.
int utf8Length(const uint8_t* p, const uint8_t* end) {
    // ASCII bytes are always one character; otherwise the lead byte's high bits give the length
    // and its low bits start the code point.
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
    // A sequence cut off by the end of the buffer is invalid.
    if (end - p < n) return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (p[i] & 0x3F);
    }
    // Smallest code point each length may encode: refusing smaller ones rejects overlong forms,
    // e.g. C0 80 decoding to 0; surrogates and values past 0x10FFFF are refused too.
    static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

bool validUtf8(const uint8_t* p, const uint8_t* end) {
    while (p < end) {
        uint64_t word;
        // Fast path taking eight bytes at once when none has its top bit set, i.e. all ASCII;
        // memcpy avoids an unaligned read.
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
    // Works on code points, so a character outside the BMP is one literal character; 0xFFFFFFFF is
    // no code point, so with no escape the comparison with esc never matches.
    const QList<uint> p = lp.pattern.toUcs4();
    const uint esc = lp.escape.isNull() ? 0xFFFFFFFF : lp.escape.unicode();
    lp.tokens.clear();
    auto literal = [&](uint c) {
        const char32_t cp = char32_t(c);
        const QByteArray u = QString::fromUcs4(&cp, 1).toUtf8();
        // Adjacent literal characters share one token, so "ab" becomes a single run compared with
        // one memcmp.
        if (lp.tokens.empty() || lp.tokens.back().kind != LikeToken::Literal)
            lp.tokens.push_back({LikeToken::Literal, {}});
        lp.tokens.back().text += u;
    };
    for (qsizetype i = 0; i < p.size(); ++i) {
        const uint c = p[i];
        // An escape followed by a character makes that character literal, e.g. with escape '\' the
        // pattern "a\%" compiles to the single literal "a%".
        if (c == esc && i + 1 < p.size())
            literal(p[++i]);
        else if (c == '%') {
            // Consecutive '%' collapse into one Any token: "a%%b" compiles to Literal "a", Any,
            // Literal "b".
            if (lp.tokens.empty() || lp.tokens.back().kind != LikeToken::Any) lp.tokens.push_back({LikeToken::Any, {}});
        } else if (c == '_')
            lp.tokens.push_back({LikeToken::One, {}});
        else
            literal(c);
    }
}

// Matches valid UTF-8 text; the same backtracking to the last '%' as oracleLike.
bool likeUtf8(const std::vector<LikeToken>& t, const uint8_t* v, const uint8_t* end) {
    // Tokens are compared with bytes; since literals are UTF-8 and the value is valid UTF-8, equal
    // bytes mean equal characters, and '_' steps over one whole character of one to four bytes.
    const size_t count = t.size();
    // The filter's two usual forms: "text%" and "%text%".
    if (count == 2 && t[0].kind == LikeToken::Literal && t[1].kind == LikeToken::Any)
        return size_t(end - v) >= size_t(t[0].text.size()) &&
               std::memcmp(v, t[0].text.constData(), size_t(t[0].text.size())) == 0;
    // With "%text%" the literal may sit anywhere, so a single substring search decides.
    if (count == 3 && t[0].kind == LikeToken::Any && t[1].kind == LikeToken::Literal && t[2].kind == LikeToken::Any) {
        const std::string_view hay(reinterpret_cast<const char*>(v), size_t(end - v));
        return hay.find(std::string_view(t[1].text.constData(), size_t(t[1].text.size()))) != std::string_view::npos;
    }
    // A '%' followed by a literal run lets the run be searched for, rather than tried at each place.
    auto nextPlace = [&](size_t literal, const uint8_t* from) -> const uint8_t* {
        // First place at or after from where the literal after a '%' begins, or nullptr when it
        // occurs nowhere later.
        const std::string_view hay(reinterpret_cast<const char*>(from), size_t(end - from));
        const size_t at = hay.find(std::string_view(t[literal].text.constData(), size_t(t[literal].text.size())));
        return at == std::string_view::npos ? nullptr : from + at;
    };
    // ti is the token index and vi the value position; starT is the last Any seen (SIZE_MAX: none)
    // and starV where the tokens after it were last tried.
    size_t ti = 0;
    const uint8_t* vi = v;
    const uint8_t* starV = nullptr;
    size_t starT = SIZE_MAX;
    // E.g. pattern "%ab%c" against "xabyc": the first '%' jumps vi to 1 where "ab" starts, "ab"
    // matches up to 3, the second '%' jumps to 4 where "c" starts, "c" ends the value and all four
    // tokens are used.
    while (vi < end) {
        if (ti < count) {
            const LikeToken& k = t[ti];
            if (k.kind == LikeToken::Any) {
                starT = ti++;
                // When the literal after a '%' occurs nowhere in the rest of the value, no later
                // start can find it either, so the match fails at once.
                if (ti < count && t[ti].kind == LikeToken::Literal && !(vi = nextPlace(ti, vi))) return false;
                starV = vi;
                continue;
            }
            if (k.kind == LikeToken::One) {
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
        // A mismatch with no earlier '%' is final; otherwise the tokens after that '%' are tried
        // again one character further on, jumping ahead to the next occurrence of their literal.
        if (starT == SIZE_MAX) return false;
        ti = starT + 1;
        starV += utf8Length(starV, end);
        if (ti < count && t[ti].kind == LikeToken::Literal && starV < end && !(starV = nextPlace(ti, starV)))
            return false;
        vi = starV;
    }
    while (ti < count && t[ti].kind == LikeToken::Any) ++ti;
    // Once the value is used up only trailing '%' may remain, so "abc" matches "abc%" but not
    // "abc_".
    return ti == count;
}

// Arguments are value, pattern and optional escape; a NULL in any of them, the escape included,
// gives NULL.
void fnLike(sqlite3_context* ctx, int argc, Args a) {
    if (anyNull(argc, a, argc)) return sqlite3_result_null(ctx);
    QChar esc;
    if (argc > 2) {
        const QString e = argText(a, 2);
        // The escape must be exactly one UTF-16 unit; otherwise the call fails with ORA-01425.
        if (e.size() != 1)
            return sqlite3_result_error(ctx, "ORA-01425: escape character must be character string of length 1", -1);
        esc = e[0];
    }
    // The pattern compiled once per statement; text values matched as stored, numbers and text
    // that is not valid UTF-8 through Oracle's conversion to text.
    const uint8_t* pb = sqlite3_value_text(a[1]);
    const int pn = sqlite3_value_bytes(a[1]);
    LikePattern local;
    // SQLite keeps auxiliary data for argument 1 only while that argument stays the same across
    // the statement's rows; a cached pattern compiled with another escape is compiled again.
    const LikePattern* pattern = static_cast<const LikePattern*>(sqlite3_get_auxdata(ctx, 1));
    if ((!pattern || pattern->escape != esc) && sqlite3_value_type(a[1]) == SQLITE_TEXT && validUtf8(pb, pb + pn)) {
        local = {oracleText(a[1]), esc, {}};
        compileLike(local);
        // Matching uses the local copy, because SQLite owns the heap copy handed to
        // sqlite3_set_auxdata and may discard it at any time.
        pattern = &local;
        sqlite3_set_auxdata(ctx, 1, new LikePattern(local), [](void* p) { delete static_cast<LikePattern*>(p); });
    }
    // The fast matcher needs a compiled pattern and a text value; a pattern that is not text or
    // not valid UTF-8 leaves pattern null.
    if (pattern && pattern->escape == esc && sqlite3_value_type(a[0]) == SQLITE_TEXT) {
        const uint8_t* v = sqlite3_value_text(a[0]);
        const uint8_t* end = v + sqlite3_value_bytes(a[0]);
        if (validUtf8(v, end)) return sqlite3_result_int(ctx, likeUtf8(pattern->tokens, v, end) ? 1 : 0);
    }
    // Numbers, blobs and invalid UTF-8 are matched through their Oracle text form by the
    // code-point matcher.
    sqlite3_result_int(ctx, oracleLike(oracleText(a[0]), oracleText(a[1]), esc) ? 1 : 0);
}
void fnUpper(sqlite3_context* ctx, int argc, Args a) {
    if (anyNull(argc, a, 1)) return sqlite3_result_null(ctx);
    resultText(ctx, oracleText(a[0]).toUpper());
}
void fnLower(sqlite3_context* ctx, int argc, Args a) {
    if (anyNull(argc, a, 1)) return sqlite3_result_null(ctx);
    resultText(ctx, oracleText(a[0]).toLower());
}
void fnLength(sqlite3_context* ctx, int argc, Args a) {
    if (anyNull(argc, a, 1)) return sqlite3_result_null(ctx);
    const QString s = oracleText(a[0]);
    if (s.isEmpty()) return sqlite3_result_null(ctx);
    // Counts code points, so a character outside the BMP counts once; the empty string gives NULL,
    // and ORA_LENGTH(12.0) gives 2 since the number prints as "12".
    sqlite3_result_int64(ctx, s.toUcs4().size());
}
void fnSubstr(sqlite3_context* ctx, int argc, Args a) {
    if (anyNull(argc, a, argc)) return sqlite3_result_null(ctx);
    const QList<uint> s = oracleText(a[0]).toUcs4();
    // Positions are 1-based and truncated toward zero; 0 counts as 1, and a negative position
    // counts back from the end.
    qint64 pos = qint64(std::trunc(sqlite3_value_double(a[1])));
    const qint64 n = s.size();
    if (pos == 0) pos = 1;
    // E.g. SUBSTR('hello', -2): pos = 5 - 2 + 1 = 4, giving "lo"; a start before the first or
    // after the last character gives NULL.
    if (pos < 0) pos = n + pos + 1;
    if (pos < 1 || pos > n) return sqlite3_result_null(ctx);
    qint64 len = n - pos + 1;
    if (argc > 2) {
        const double l = std::trunc(sqlite3_value_double(a[2]));
        if (l < 1) return sqlite3_result_null(ctx);
        // SUBSTR('hello', 2, 3): len = min(5 - 2 + 1, 3) = 3, giving "ell"; a length below 1 gives
        // NULL.
        len = std::min<qint64>(len, qint64(l));
    }
    resultText(ctx, QString::fromUcs4(reinterpret_cast<const char32_t*>(s.constData() + pos - 1), len));
}
// Shared by LPAD and RPAD: n is the result length in UTF-16 units, truncated toward zero, and the
// fill defaults to one space; a length below 1 gives NULL.
void pad(sqlite3_context* ctx, int argc, Args a, bool right) {
    if (anyNull(argc, a, argc)) return sqlite3_result_null(ctx);
    const QString s = oracleText(a[0]);
    const double nd = std::trunc(sqlite3_value_double(a[1]));
    if (nd < 1) return sqlite3_result_null(ctx);
    if (nd > 32767) return sqlite3_result_error(ctx, "ORA-01489: result of string concatenation is too long", -1);
    const int n = int(nd);
    const QString fill = argc > 2 ? oracleText(a[2]) : QStringLiteral(" ");
    // A string already at least n long is cut to its first n units on both sides, e.g.
    // LPAD('abcd', 2) gives "ab".
    if (s.size() >= n) return resultText(ctx, s.left(n));
    QString p;
    while (p.size() < n - s.size()) p += fill;
    // The fill repeats and is cut to the gap: LPAD('7', 3, '0') gives "007", RPAD('ab', 5, 'xy')
    // gives "abxyx".
    p.truncate(n - s.size());
    resultText(ctx, right ? s + p : p + s);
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
        // Without a mask the text is read as "YYYY-MM-DD HH24:MI:SS"; the result is the stored
        // date-time text.
        const QString mask = argc > 1 ? argText(a, 1) : QStringLiteral("YYYY-MM-DD HH24:MI:SS");
        resultText(ctx, toStoredDateTime(oracleToDate(oracleText(a[0]), mask)));
    } catch (const Error& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}
void fnToChar(sqlite3_context* ctx, int argc, Args a) {
    if (anyNull(argc, a, 1)) return sqlite3_result_null(ctx);
    const QString s = oracleText(a[0]);
    // Only text that parses as a stored date-time, and only with a mask, is formatted; numbers and
    // other text come back as their text form.
    const QDateTime dt = sqlite3_value_type(a[0]) == SQLITE_TEXT ? parseStoredDateTime(s) : QDateTime();
    if (!dt.isValid() || argc < 2) return resultText(ctx, s);
    QString mask = argText(a, 1).toUpper();
    // Oracle mask elements are rewritten into Qt's after upper-casing, e.g. 'dd.mm.yyyy hh24:mi'
    // becomes 'dd.MM.yyyy HH:mm'.
    mask.replace("YYYY", "yyyy").replace("HH24", "HH").replace("MI", "mm").replace("SS", "ss");
    mask.replace("DD", "dd").replace("MM", "MM");
    resultText(ctx, dt.toString(mask));
}
void fnToNumber(sqlite3_context* ctx, int argc, Args a) {
    if (anyNull(argc, a, 1)) return sqlite3_result_null(ctx);
    bool ok = false;
    const double d = oracleText(a[0]).trimmed().toDouble(&ok);
    if (!ok) return sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
    // Whole results below 9e15 come back as integers, so '42' yields 42, not 42.0.
    if (d == std::trunc(d) && std::fabs(d) < 9e15)
        sqlite3_result_int64(ctx, qint64(d));
    else
        sqlite3_result_double(ctx, d);
}
void fnTrunc(sqlite3_context* ctx, int argc, Args a) {
    if (anyNull(argc, a, 1)) return sqlite3_result_null(ctx);
    // Text is taken as a date: by default the time is dropped, 'MM' or 'MONTH' go to the first of
    // the month, 'YYYY' or 'YEAR' to the first of January; other formats fail with ORA-01898.
    if (sqlite3_value_type(a[0]) == SQLITE_TEXT) {
        const QDateTime dt = parseStoredDateTime(argText(a, 0));
        // Text that is not a stored date-time fails with ORA-01722.
        if (!dt.isValid()) return sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
        const QString fmt = argc > 1 ? argText(a, 1).toUpper() : QStringLiteral("DD");
        QDate d = dt.date();
        if (fmt == QLatin1String("MM") || fmt == QLatin1String("MONTH"))
            d = QDate(d.year(), d.month(), 1);
        else if (fmt == QLatin1String("YYYY") || fmt == QLatin1String("YEAR"))
            d = QDate(d.year(), 1, 1);
        else if (fmt != QLatin1String("DD") && fmt != QLatin1String("DDD"))
            return sqlite3_result_error(ctx, "ORA-01898: too many precision specifiers", -1);
        // The time is always reset to midnight UTC.
        return resultText(ctx, toStoredDateTime(QDateTime(d, QTime(0, 0), Qt::UTC)));
    }
    const double x = sqlite3_value_double(a[0]);
    const int digits = argc > 1 ? sqlite3_value_int(a[1]) : 0;
    // Digits scale the value before truncation toward zero: TRUNC(15.79, 1) gives trunc(157.9) /
    // 10 = 15.7, and TRUNC(1234, -2) gives trunc(12.34) / 0.01 = 1200.
    const double f = std::pow(10.0, digits);
    const double r = std::trunc(x * f) / f;
    // With no decimals kept the result is an integer, as long as it lies within the 9e15 bound.
    if (digits <= 0 && std::fabs(r) < 9e15)
        sqlite3_result_int64(ctx, qint64(r));
    else
        sqlite3_result_double(ctx, r);
}
// Registered as not deterministic, so each call yields its own value.
void fnSysdate(sqlite3_context* ctx, int, Args) {
    resultText(ctx, toStoredDateTime(wallClockNow()));
}
// The argument is "SCHEMA.NAME" or "NAME": the part before the last dot names the SQLite schema
// holding ORACLE_SEQUENCES, "main" when there is no dot.
void fnNextval(sqlite3_context* ctx, int, Args a) {
    sqlite3* db = sqlite3_context_db_handle(ctx);
    const QString full = argText(a, 0);
    const int dot = full.lastIndexOf(u'.');
    const QString schema = dot < 0 ? QStringLiteral("main") : full.left(dot);
    const QString name = full.mid(dot + 1);
    // The schema becomes a quoted identifier with inner quotes doubled; the sequence name is bound
    // as ?1 rather than put into the SQL text.
    const QString quoted = QLatin1Char('"') + QString(schema).replace("\"", "\"\"") + QLatin1Char('"');
    // Runs one statement on the calling connection: with out it must yield a row and gives its
    // first column; without it, it must change exactly one row.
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
            ok = ok && sqlite3_changes(db) == 1;
        }
        sqlite3_finalize(st);
        return ok;
    };
    qint64 value = 0;
    // Increments first, then reads back; a missing sequence changes no row, and that or a failed
    // prepare (a schema without the table) ends in ORA-02289.
    if (!run("UPDATE " + quoted +
                 ".ORACLE_SEQUENCES SET LAST_NUMBER = LAST_NUMBER + INCREMENT_BY WHERE SEQUENCE_NAME = ?1",
             nullptr) ||
        !run("SELECT LAST_NUMBER FROM " + quoted + ".ORACLE_SEQUENCES WHERE SEQUENCE_NAME = ?1", &value)) {
        return sqlite3_result_error(ctx, "ORA-02289: sequence does not exist", -1);
    }
    sqlite3_result_int64(ctx, value);
}

// One registration; each argument count of a function is its own entry.
struct FnDef {
    const char* name;
    int nArg;  // -1: any
    void (*fn)(sqlite3_context*, int, Args);
    // Sets SQLITE_DETERMINISTIC; every entry except SYSDATE and NEXTVAL has it.
    bool deterministic;
};
const FnDef kFunctions[] = {
    {"ORA_CONCAT", -1, fnConcat, true}, {"ORA_LIKE", 2, fnLike, true},          {"ORA_LIKE", 3, fnLike, true},
    {"ORA_UPPER", 1, fnUpper, true},    {"ORA_LOWER", 1, fnLower, true},        {"ORA_LENGTH", 1, fnLength, true},
    {"ORA_SUBSTR", 2, fnSubstr, true},  {"ORA_SUBSTR", 3, fnSubstr, true},      {"ORA_RPAD", 2, fnRpad, true},
    {"ORA_RPAD", 3, fnRpad, true},      {"ORA_LPAD", 2, fnLpad, true},          {"ORA_LPAD", 3, fnLpad, true},
    {"ORA_TO_DATE", 1, fnToDate, true}, {"ORA_TO_DATE", 2, fnToDate, true},     {"ORA_TO_CHAR", 1, fnToChar, true},
    {"ORA_TO_CHAR", 2, fnToChar, true}, {"ORA_TO_NUMBER", 1, fnToNumber, true}, {"ORA_TRUNC", 1, fnTrunc, true},
    {"ORA_TRUNC", 2, fnTrunc, true},    {"ORA_SYSDATE", 0, fnSysdate, false},   {"ORA_NEXTVAL", 1, fnNextval, false},
};

// The names of the functions the connection has, read in one pass (lower case).
QSet<QByteArray> functionNames(sqlite3* db) {
    QSet<QByteArray> names;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT DISTINCT name FROM pragma_function_list", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            names.insert(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toLower());
    sqlite3_finalize(st);
    return names;
}

}  // namespace

// Skips any name the connection already had before this call, yet a second overload is still
// registered once its first was added here. Returns each added name once; a registration failure
// throws.
QStringList registerOracleFunctions(sqlite3* db) {
    QStringList registered;
    const QSet<QByteArray> existing = functionNames(db);
    for (const FnDef& f : kFunctions) {
        const QString name = QString::fromLatin1(f.name);
        if (!registered.contains(name) && existing.contains(QByteArray(f.name).toLower()))
            continue;  // the host's own, e.g. its server clock
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        if (sqlite3_create_function_v2(db, f.name, f.nArg, flags, nullptr, f.fn, nullptr, nullptr, nullptr) !=
            SQLITE_OK)
            throw Error(QStringLiteral("Cannot register %1: %2").arg(name, QString::fromUtf8(sqlite3_errmsg(db))));
        if (!registered.contains(name)) registered << name;
    }
    return registered;
}

// Registering no callbacks deletes each overload whose name is in names, so only functions added
// by registerOracleFunctions are removed when its result is passed.
void unregisterOracleFunctions(sqlite3* db, const QStringList& names) {
    for (const FnDef& f : kFunctions)
        if (names.contains(QLatin1String(f.name)))
            sqlite3_create_function_v2(db, f.name, f.nArg, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Parses text by an Oracle date mask; fields the mask lacks default to 1 January of the current
// year at 00:00:00.
QDateTime oracleToDate(const QString& text, const QString& mask) {
    const QString m = mask.toUpper();
    int day = 1, month = 1, year = QDate::currentDate().year(), hour = 0, minute = 0, second = 0;
    int ti = 0, mi = 0;
    const QString t = text.trimmed();
    // Reads up to maxDigits digits, so 'YYYYMMDD' parses '20240105'; fewer are accepted, so
    // '2024-1-5' fits 'YYYY-MM-DD'.
    auto readNum = [&](int maxDigits, int* out) {
        int start = ti;
        while (ti < t.size() && ti - start < maxDigits && t[ti].isDigit()) ++ti;
        if (ti == start)
            throw Error(QStringLiteral("ORA-01858: a non-numeric character was found where a numeric was expected"));
        *out = t.mid(start, ti - start).toInt();
    };
    while (mi < m.size()) {
        // Longer elements are tested first: YYYY before YY, HH24 before HH.
        auto at = [&](const char* tok) { return m.mid(mi).startsWith(QLatin1String(tok)); };
        if (at("YYYY")) {
            readNum(4, &year);
            mi += 4;
        } else if (at("HH24")) {
            readNum(2, &hour);
            mi += 4;
        } else if (at("RR") || at("YY")) {
            readNum(2, &year);
            // Two-digit years pivot at 50: '49' gives 2049, '50' gives 1950.
            year += year < 50 ? 2000 : 1900;
            mi += 2;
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
            readNum(2, &hour);
            mi += 2;
        } else if (!m[mi].isLetterOrNumber()) {
            // A separator in the mask matches any run of separators in the text.
            while (mi < m.size() && !m[mi].isLetterOrNumber()) ++mi;
            // A separator in the text is optional only at its end; a letter or digit where the
            // mask has a separator fails with ORA-01861.
            if (ti < t.size() && !t[ti].isLetterOrNumber()) {
                while (ti < t.size() && !t[ti].isLetterOrNumber()) ++ti;
            } else if (ti < t.size()) {
                throw Error(QStringLiteral("ORA-01861: literal does not match format string"));
            }
        } else {
            throw Error(QStringLiteral("ORA-01821: date format not recognized"));
        }
    }
    // Text left over once the mask is used up fails, e.g. '2024-01-05 10' against 'YYYY-MM-DD'.
    if (ti < t.size())
        throw Error(QStringLiteral("ORA-01830: date format picture ends before converting entire input string"));
    if (month < 1 || month > 12) throw Error(QStringLiteral("ORA-01843: not a valid month"));
    if (year < 1 || year > 9999)
        throw Error(QStringLiteral("ORA-01841: (full) year must be between -4713 and +9999, and not be 0"));
    // The day is checked against the real month length, so 29 February passes only in leap years.
    if (day < 1 || day > QDate(year, month, 1).daysInMonth())
        throw Error(QStringLiteral("ORA-01847: day of month must be between 1 and last day of month"));
    if (hour > 23) throw Error(QStringLiteral("ORA-01850: hour must be between 0 and 23"));
    if (minute > 59) throw Error(QStringLiteral("ORA-01851: minutes must be between 0 and 59"));
    if (second > 59) throw Error(QStringLiteral("ORA-01852: seconds must be between 0 and 59"));
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

// Code-point LIKE: '_' is one code point, '%' any run of them, and the escape makes the next
// pattern character literal.
bool oracleLike(const QString& value, const QString& pattern, QChar escape) {
    const QList<uint> v = value.toUcs4();
    const QList<uint> p = pattern.toUcs4();
    const uint esc = escape.isNull() ? 0xFFFFFFFF : escape.unicode();
    // Iterative matcher with backtracking to the last '%'.
    qsizetype vi = 0, pi = 0, starP = -1, starV = 0;
    while (vi < v.size()) {
        if (pi < p.size()) {
            const uint c = p[pi];
            // An escaped character must equal the value's character; otherwise this falls through
            // to the backtracking below like any mismatch.
            if (c == esc && pi + 1 < p.size()) {
                if (p[pi + 1] == v[vi]) {
                    pi += 2;
                    ++vi;
                    continue;
                }
            } else if (c == '%') {
                starP = pi++;
                starV = vi;
                continue;
            } else if (c == '_' || c == v[vi]) {
                ++pi;
                ++vi;
                continue;
            }
        }
        // Backtrack: the last '%' takes one more value character and the rest of the pattern is
        // tried again from there; with no '%' seen the match fails.
        if (starP < 0) return false;
        pi = starP + 1;
        vi = ++starV;
    }
    while (pi < p.size() && p[pi] == '%') ++pi;
    // Only trailing '%' may stay unused once the value is consumed.
    return pi == p.size();
}

}  // namespace orvex::db
