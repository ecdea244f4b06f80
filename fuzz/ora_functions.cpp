// Fuzz target: the ORA_* functions the dialect registers, called through SQLite with values of
// every type and checked against small reference implementations written from Oracle's rules.
// Input: a function name on the first line, then one argument a line: N (NULL), I<integer>,
// R<real>, T<text>.
#include <sqlite3.h>

#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <optional>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/db/sqlite/OracleFunctions.h"
#include "platform/db/Values.h"

namespace {

// A tagged value for both sides of the comparison: only the member that matches kind carries
// meaning. Error stands for a failed call or a reference that expects a failure, so an expected
// error is met only by a failed call.
struct Value {
    enum Kind { Null, Integer, Real, Text, Error } kind = Null;
    qint64 i = 0;
    double d = 0;
    QString t;
    bool operator==(const Value& o) const {
        if (kind != o.kind) return false;
        switch (kind) {
            case Integer:
                return i == o.i;
            case Real:
                // NaN never equals itself, so two NaNs are taken as equal here so that a NaN on
                // both sides is not reported.
                return d == o.d || (std::isnan(d) && std::isnan(o.d));
            case Text:
                return t == o.t;
            default:
                // Null and Error carry no payload, so an equal kind is enough.
                return true;
        }
    }
    QString show() const {
        switch (kind) {
            case Null:
                return "NULL";
            case Integer:
                return "I" + QString::number(i);
            case Real:
                return "R" + QString::number(d, 'g', 17);
            case Text:
                // NUL characters are written as \0 so that a finding message stays printable.
                return "T'" + QString(t).replace(QChar(0), QLatin1String("\\0")) + "'";
            default:
                return "ERROR";
        }
    }
};
Value nul() {
    return {};
}
Value err() {
    return Value{Value::Error, 0, 0, {}};
}
Value integer(qint64 i) {
    return Value{Value::Integer, i, 0, {}};
}
Value real(double d) {
    return Value{Value::Real, 0, d, {}};
}
// Oracle has no empty text: it is NULL.
Value text(const QString& t) {
    // call builds its Text results directly rather than through here, so an empty text from SQLite
    // is not equal to a reference's NULL.
    return t.isEmpty() ? nul() : Value{Value::Text, 0, 0, t};
}

// ---- what the reference reads from an argument ----

bool isNull(const Value& v) {
    // Empty text and NaN both count as NULL, so every reference returns NULL for them before it
    // reads anything else.
    return v.kind == Value::Null || (v.kind == Value::Text && v.t.isEmpty()) ||
           (v.kind == Value::Real && std::isnan(v.d));  // SQLite stores NaN as NULL
}
// A number argument as SQLite's sqlite3_value_double reads it (texts only in simple decimal form here).
long double numberOf(const Value& v) {
    // Text that does not parse reads as 0, so "abc" as a position behaves like 0.
    if (v.kind == Value::Integer) return (long double)v.i;
    if (v.kind == Value::Real) return v.d;
    bool ok = false;
    const double d = v.t.trimmed().toDouble(&ok);
    return ok ? d : 0;
}
QString textOf(const Value& v) {
    if (v.kind == Value::Integer) return QString::number(v.i);
    if (v.kind == Value::Real) {
        // A whole real prints without a fraction, for example 3.0 gives "3" and 2.5 gives "2.5".
        // The 9e15 bound keeps the qint64 conversion exact.
        if (v.d == std::trunc(v.d) && std::fabs(v.d) < 9e15) return QString::number(qint64(v.d));
        return QString::number(v.d, 'g', 15);
    }
    return v.t;
}
QString fromPoints(const QList<uint>& p, qsizetype from, qsizetype count) {
    // This reinterprets the uint code points as char32_t, which has the same width, so no copy is
    // made before the conversion.
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(p.constData() + from), count);
}

// ---- references ----

Value refSubstr(const std::vector<Value>& a) {
    for (const Value& v : a)
        if (isNull(v)) return nul();
    // The text is taken as code points so that a surrogate pair counts as one character in
    // positions and lengths.
    const QList<uint> s = textOf(a[0]).toUcs4();
    const long double n = (long double)s.size();
    // The position is truncated, 0 is read as 1, and a negative position counts from the end. For
    // example "abcdef" at -2 gives 6 - 2 + 1 = 5, so "ef" is returned.
    long double p = truncl(numberOf(a[1]));
    if (p == 0) p = 1;
    if (p < 0) p = n + p + 1;
    if (!(p >= 1 && p <= n)) return nul();
    const qsizetype from = qsizetype(p) - 1;
    qsizetype count = s.size() - from;
    if (a.size() > 2) {
        const long double l = truncl(numberOf(a[2]));
        // A length below 1, including 0.9 after truncation, gives NULL rather than empty text.
        if (!(l >= 1)) return nul();
        if (l < (long double)count) count = qsizetype(l);
    }
    return text(fromPoints(s, from, count));
}

Value refPad(const std::vector<Value>& a, bool right) {
    for (const Value& v : a)
        if (isNull(v)) return nul();
    // The width is truncated. Below 1 it gives NULL, and above 32767 the call is expected to fail.
    const long double n = truncl(numberOf(a[1]));
    if (!(n >= 1)) return nul();
    if (n > 32767) return err();
    const QList<uint> s = textOf(a[0]).toUcs4();
    const QList<uint> fill = a.size() > 2 ? textOf(a[2]).toUcs4() : QList<uint>{' '};
    const qsizetype width = qsizetype(n);
    // A text as long as the width or longer is cut to the width from the left for both sides:
    // RPAD('abcdef',3) and LPAD('abcdef',3) both give 'abc'.
    if (s.size() >= width) return text(fromPoints(s, 0, width));
    QList<uint> pad;
    // The fill repeats cyclically until the gap is full: LPAD('7',4,'ab') builds 'aba' and returns
    // 'aba7'.
    for (qsizetype k = 0; pad.size() < width - s.size(); ++k) pad << fill[k % fill.size()];
    const QList<uint> out = right ? s + pad : pad + s;
    return text(fromPoints(out, 0, out.size()));
}

// LIKE by dynamic programming over the pattern's elements.
Value refLike(const std::vector<Value>& a) {
    for (const Value& v : a)
        if (isNull(v)) return nul();
    struct El {
        int kind;  // 0 literal, 1 '_', 2 '%'
        uint c;
    };
    const QList<uint> pat = textOf(a[1]).toUcs4();
    std::optional<uint> esc;
    if (a.size() > 2) {
        const QString e = textOf(a[2]);
        // The escape must be exactly one UTF-16 unit. Any other size is expected to fail.
        if (e.size() != 1) return err();
        esc = e[0].unicode();
    }
    std::vector<El> els;
    for (qsizetype i = 0; i < pat.size(); ++i) {
        if (esc && pat[i] == *esc) {
            // An escape must be followed by %, _ or itself. A trailing escape or an escape before
            // anything else is expected to fail.
            if (i + 1 >= pat.size() || (pat[i + 1] != '%' && pat[i + 1] != '_' && pat[i + 1] != *esc)) return err();
            els.push_back({0, pat[++i]});
        } else if (pat[i] == '%') {
            els.push_back({2, 0});
        } else if (pat[i] == '_') {
            els.push_back({1, 0});
        } else {
            els.push_back({0, pat[i]});
        }
    }
    const QList<uint> v = textOf(a[0]).toUcs4();
    // m[j]: the first i characters of the value match the first j elements.
    std::vector<char> m(els.size() + 1, 0);
    m[0] = 1;
    // Leading % elements can match the empty prefix, so they start out as matched before any
    // character is read.
    for (size_t j = 0; j < els.size() && els[j].kind == 2; ++j) m[j + 1] = 1;
    for (qsizetype i = 0; i < v.size(); ++i) {
        std::vector<char> next(els.size() + 1, 0);
        for (size_t j = 0; j < els.size(); ++j) {
            const El& e = els[j];
            // For %, next[j] means % matches nothing at this character, and m[j+1] means % takes
            // one more character. With the pattern 'a%' and the value 'ab', m goes [1,0,0] →
            // [0,1,1] → [0,0,1], which is a match.
            if (e.kind == 2)
                next[j + 1] = next[j] || m[j + 1];
            else if (m[j] && (e.kind == 1 || e.c == v[i]))
                next[j + 1] = 1;
        }
        m.swap(next);
    }
    // The value matches only when all of its characters match all of the elements. The result is 1
    // or 0, like SQLite's LIKE.
    return integer(m[els.size()] ? 1 : 0);
}

// Days from 0000-03-01 style civil dates (proleptic Gregorian), seconds resolution.
qint64 daysFromCivil(qint64 y, unsigned mo, unsigned d) {
    // Years start in March here, so January and February belong to the previous year and the leap
    // day falls last in the year.
    y -= mo <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The offset makes 1970-01-01 day 0: era 4, yoe 369 and doy 306 give doe 135080, and 584388 +
    // 135080 − 719468 = 0.
    return era * 146097 + qint64(doe) - 719468;
}
QString civilFromSeconds(qint64 secs) {
    // Floor division keeps rem within 0..86399 for negative seconds: −1 gives day −1 and 23:59:59.
    qint64 z = (secs >= 0 ? secs : secs - 86399) / 86400;
    const qint64 rem = secs - z * 86400;
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned mo = mp < 10 ? mp + 3 : mp - 9;
    const qint64 y = qint64(yoe) + era * 400 + (mo <= 2);
    // Years outside 1..9999 give an empty string, which datePlus turns into an expected failure.
    if (y < 1 || y > 9999) return {};
    return QString::asprintf("%04lld-%02u-%02u %02lld:%02lld:%02lld", static_cast<long long>(y), mo, d,
                             static_cast<long long>(rem / 3600), static_cast<long long>(rem / 60 % 60),
                             static_cast<long long>(rem % 60));
}
// A stored date ("yyyy-MM-dd[ HH:mm[:ss]]", T or a fraction allowed) as seconds.
std::optional<qint64> storedDate(const QString& text) {
    QString t = text.trimmed();
    auto num = [&](int at, int n) -> int {
        int v = 0;
        for (int k = at; k < at + n; ++k) {
            // A non-digit or a short string gives −1, which the range checks after it reject.
            if (k >= t.size() || t[k] < u'0' || t[k] > u'9') return -1;
            v = v * 10 + (t[k].unicode() - u'0');
        }
        return v;
    };
    if (t.size() < 10 || t[4] != u'-' || t[7] != u'-') return std::nullopt;
    const int y = num(0, 4), mo = num(5, 2), d = num(8, 2);
    if (y < 1 || mo < 1 || mo > 12 || d < 1) return std::nullopt;
    static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // February 29 is accepted only in leap years: 2000 passes, 1900 does not.
    if (d > mdays[mo - 1] + (mo == 2 && leap)) return std::nullopt;
    int h = 0, mi = 0, s = 0;
    if (t.size() > 10) {
        if (t[10] != u' ' && t[10] != u'T') return std::nullopt;
        const qsizetype dot = t.indexOf(u'.', 11);
        // The fraction is dropped before the length checks, so "2024-01-02 03:04:05.9" reads as
        // 03:04:05.
        if (dot >= 0) t.truncate(dot);
        if (t.size() == 19 && t[13] == u':' && t[16] == u':') {
            h = num(11, 2), mi = num(14, 2), s = num(17, 2);
        } else if (t.size() == 16 && t[13] == u':') {
            h = num(11, 2), mi = num(14, 2);
        } else {
            return std::nullopt;
        }
        if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return std::nullopt;
    }
    // The result counts seconds from 1970-01-01 00:00:00.
    return daysFromCivil(y, unsigned(mo), unsigned(d)) * 86400 + h * 3600 + mi * 60 + s;
}

Value refArithmetic(const std::vector<Value>& a, char op) {
    // Only the first two arguments are read.
    if (isNull(a[0]) || isNull(a[1])) return nul();
    struct Operand {
        int kind;  // 0 integer, 1 real, 2 date
        qint64 i;
        double d;
        qint64 secs;
    };
    // Text is tried as a date first, then as an integer, then as a finite real. So "2024-01-01" is
    // a date, "12" an integer and "1e3" a real.
    auto read = [](const Value& v, Operand* o) {
        if (v.kind == Value::Integer) {
            *o = {0, v.i, 0, 0};
            return true;
        }
        if (v.kind == Value::Real) {
            *o = {1, 0, v.d, 0};
            return true;
        }
        if (const auto s = storedDate(v.t)) {
            *o = {2, 0, 0, *s};
            return true;
        }
        bool ok = false;
        const qint64 i = v.t.trimmed().toLongLong(&ok);
        if (ok) {
            *o = {0, i, 0, 0};
            return true;
        }
        const double d = v.t.trimmed().toDouble(&ok);
        if (ok && std::isfinite(d)) {
            *o = {1, 0, d, 0};
            return true;
        }
        return false;
    };
    Operand x{}, y{};
    // An operand that is none of these is expected to fail.
    if (!read(a[0], &x) || !read(a[1], &y)) return err();
    auto num = [](const Operand& o) { return o.kind == 0 ? double(o.i) : o.d; };
    auto datePlus = [](qint64 secs, double days) {
        // The bound keeps llround and the seconds sum in range, and the negated test also rejects
        // NaN.
        if (!(std::fabs(days) < 4e6)) return err();
        const QString s = civilFromSeconds(secs + qint64(std::llround(days * 86400.0)));
        return s.isEmpty() ? err() : text(s);
    };
    // A date works only in date + number, number + date, date − number, or date − date. Every
    // other mix with a date is expected to fail.
    if (x.kind == 2 || y.kind == 2) {
        if (op == '+' && (x.kind == 2) != (y.kind == 2))
            return x.kind == 2 ? datePlus(x.secs, num(y)) : datePlus(y.secs, num(x));
        if (op == '-' && x.kind == 2 && y.kind != 2) return datePlus(x.secs, -num(y));
        if (op == '-' && x.kind == 2 && y.kind == 2) {
            const qint64 diff = x.secs - y.secs;
            // A difference in whole days stays an integer: a difference of 86400 seconds gives 1,
            // and one of 43200 seconds gives the real 0.5.
            return diff % 86400 == 0 ? integer(diff / 86400) : real(double(diff) / 86400.0);
        }
        return err();
    }
    if (x.kind == 0 && y.kind == 0) {
        // 128-bit arithmetic lets the sum or product of two qint64 values be checked against the
        // qint64 range without overflowing first. Results out of range, and inexact divisions such
        // as 7/2, fall through to doubles.
        const __int128 p = x.i, q = y.i;
        __int128 r = 0;
        bool exact = true;
        if (op == '+') r = p + q;
        if (op == '-') r = p - q;
        if (op == '*') r = p * q;
        if (op == '/') {
            // Integer division by zero is expected to fail before the double path is reached.
            if (q == 0) return err();
            exact = p % q == 0;
            if (exact) r = p / q;
        }
        if (exact && r >= std::numeric_limits<qint64>::min() && r <= std::numeric_limits<qint64>::max())
            return integer(qint64(r));
    }
    const double p = num(x), q = num(y);
    double r = 0;
    if (op == '+') r = p + q;
    if (op == '-') r = p - q;
    if (op == '*') r = p * q;
    if (op == '/') {
        if (q == 0) return err();
        r = p / q;
    }
    // An infinite result, for example from overflowing MUL, is expected to fail rather than return
    // a real.
    return std::isfinite(r) ? real(r) : err();
}

// ---- the call through SQLite ----

sqlite3* database() {
    // The in-memory database is opened and given the functions once, on the first call, and then
    // reused for every input.
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        orvex::db::registerOracleFunctions(d);
        return d;
    }();
    return db;
}

Value call(const QString& fn, const std::vector<Value>& args) {
    QStringList marks;
    // This builds placeholders ?1..?n. With no arguments the statement is ORA_X().
    for (size_t i = 0; i < args.size(); ++i) marks << QStringLiteral("?%1").arg(i + 1);
    const QByteArray sql = QStringLiteral("SELECT ORA_%1(%2)").arg(fn, marks.join(',')).toUtf8();
    sqlite3_stmt* st = nullptr;
    // An unknown function name fails to prepare and reads as Error.
    if (sqlite3_prepare_v2(database(), sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return err();
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const Value& v = args[i];
        const int k = int(i) + 1;
        // A Null argument is left unbound, and SQLite reads an unbound parameter as NULL.
        if (v.kind == Value::Integer) sqlite3_bind_int64(st, k, v.i);
        if (v.kind == Value::Real) sqlite3_bind_double(st, k, v.d);
        if (v.kind == Value::Text) {
            const QByteArray u = v.t.toUtf8();
            // The bytes belong to a local array, so SQLite is told to copy them.
            sqlite3_bind_text(st, k, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        }
    }
    Value out;
    // A step that does not yield a row, such as a function that raised an error, reads as Error.
    if (sqlite3_step(st) != SQLITE_ROW) {
        out = err();
    } else {
        switch (sqlite3_column_type(st, 0)) {
            case SQLITE_INTEGER:
                out = integer(sqlite3_column_int64(st, 0));
                break;
            case SQLITE_FLOAT:
                out = real(sqlite3_column_double(st, 0));
                break;
            case SQLITE_TEXT:
                out = Value{Value::Text, 0, 0,
                            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                              sqlite3_column_bytes(st, 0))};
                break;
            default:
                // NULL and blob results both read as Null.
                out = nul();
        }
    }
    sqlite3_finalize(st);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const QStringList lines = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(u'\n');
    const QString fn = lines.value(0).trimmed().toUpper();
    std::vector<Value> args;
    // At most four arguments are read, and empty lines are skipped.
    for (qsizetype i = 1; i < lines.size() && args.size() < 4; ++i) {
        const QString& l = lines[i];
        if (l.isEmpty()) continue;
        const QString rest = l.mid(1);
        switch (l[0].unicode()) {
            case 'N':
                args.push_back(nul());
                break;
            case 'I':
                args.push_back(integer(rest.toLongLong()));
                break;
            case 'R':
                args.push_back(real(rest.toDouble()));
                break;
            default:
                args.push_back(Value{Value::Text, 0, 0, rest});
        }
    }
    // Each check calls the function once and reports a finding with the arguments shown when the
    // result differs.
    auto expect = [&](const Value& want) {
        const Value got = call(fn, args);
        if (got == want) return;
        QStringList shown;
        for (const Value& v : args) shown << v.show();
        finding(
            QStringLiteral("ORA_%1(%2) gave %3, Oracle gives %4").arg(fn, shown.join(", "), got.show(), want.show()));
    };
    const size_t n = args.size();
    // Positions and lengths given as text are compared only in a plain decimal form, which SQLite
    // and the reference read alike.
    bool plainNumbers = true;
    for (size_t i = 1; i < n; ++i) {
        if (args[i].kind != Value::Text) continue;
        // Up to 15 integer digits and up to 6 decimals, optionally signed and padded with
        // whitespace. Empty text is also accepted because it reads as NULL.
        static const QRegularExpression decimal(QStringLiteral("^\\s*[+-]?(\\d{1,15}(\\.\\d{0,6})?|\\.\\d{1,6})\\s*$"));
        plainNumbers = plainNumbers && (args[i].t.isEmpty() || decimal.match(args[i].t).hasMatch());
    }
    const bool numericArgs =
        fn == QLatin1String("SUBSTR") || fn == QLatin1String("RPAD") || fn == QLatin1String("LPAD");
    // Positions written in other forms are read differently by SQLite and by numberOf, so these
    // calls are only run to catch crashes.
    if (!plainNumbers && numericArgs) {
        call(fn, args);
        return 0;
    }
    if (fn == QLatin1String("LIKE") && n == 3 && args[2].kind != Value::Text && !isNull(args[2])) {
        call(fn, args);  // a number as escape character: SQLite's text of it decides
        return 0;
    }
    // The comma operator runs the check and returns 0.
    if (fn == QLatin1String("SUBSTR") && (n == 2 || n == 3)) return expect(refSubstr(args)), 0;
    if (fn == QLatin1String("RPAD") && (n == 2 || n == 3)) return expect(refPad(args, true)), 0;
    if (fn == QLatin1String("LPAD") && (n == 2 || n == 3)) return expect(refPad(args, false)), 0;
    if (fn == QLatin1String("LIKE") && (n == 2 || n == 3)) return expect(refLike(args)), 0;
    if (n == 2) {
        for (const auto& [name, op] : {std::pair{"ADD", '+'}, {"SUB", '-'}, {"MUL", '*'}, {"DIV", '/'}})
            if (fn == QLatin1String(name)) return expect(refArithmetic(args, op)), 0;
    }
    if (fn == QLatin1String("LENGTH") && n == 1)
        return expect(isNull(args[0]) ? nul() : integer(textOf(args[0]).toUcs4().size())), 0;
    if (fn == QLatin1String("TO_DATE") && (n == 1 || n == 2)) {
        // No reference for every mask: an answer must at least be a stored date.
        const Value got = call(fn, args);
        // Only a text answer is checked, and it must parse both with the platform's parser and
        // with storedDate. NULL and failures pass.
        if (got.kind == Value::Text)
            FUZZ_CHECK(orvex::db::parseStoredDateTime(got.t).isValid() && storedDate(got.t),
                       "TO_DATE answered something that is not a date: " + got.t);
        return 0;
    }
    // The rest only has to answer without a crash.
    for (const char* other : {"UPPER", "LOWER", "CONCAT", "TRUNC", "TO_CHAR", "TO_NUMBER"})
        if (fn == QLatin1String(other)) call(fn, args);
    return 0;
}
