// Fuzz target: the filter's criteria-to-SQL step. Whatever the user types, the lines it writes are
// read back: the typed values appear only as literals (texts exactly as typed), nothing turns into
// a comment, the markers are found where they belong, and the filtered statement translates and
// runs. Input: five lines per criterion (connector, field, operator, value 1, value 2).
#include <sqlite3.h>

#include <QHash>

#include "framework/FiltroSql.h"
#include "framework/MarcaSql.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/Exceptions.h"
#include "platform/db/OracleDialect.h"
#include "platform/db/sqlite/OracleFunctions.h"
#include "platform/db/SqlTokenizer.h"

using orvex::db::FieldType;
using orvex::db::TokKind;

namespace {

// Field types handed to montaFiltro; an unknown field gives nullopt. One name holds a double quote
// and one equals the WHERE marker, so quoting and marker search both meet names that look like
// syntax.
std::optional<FieldType> tipo(const QString& campo) {
    static const QHash<QString, FieldType> t{
        {"DESCRICAO", FieldType::String}, {"CODIGO", FieldType::Integer},
        {"VALOR", FieldType::Float},      {"DATA", FieldType::DateTime},
        {"LARGO", FieldType::WideString}, {"MEMO", FieldType::Memo},
        {"Q\"X", FieldType::String},      {"/* Clausula WHERE */", FieldType::String}};
    if (!t.contains(campo)) return std::nullopt;
    return t.value(campo);
}

// Outside literals and quoted names there is no comment; quotes are balanced.
void checkNoComment(const QString& line) {
    // Holds the quote character of the open literal or quoted name, or null outside one. A doubled
    // quote inside a literal closes and reopens it, so 'it''s' ends balanced.
    QChar quote;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') quote = c;
        FUZZ_CHECK(!(c == u'-' && i + 1 < line.size() && line[i + 1] == u'-'), "a comment in a filter line: " + line);
        FUZZ_CHECK(!(c == u'/' && i + 1 < line.size() && line[i + 1] == u'*'), "a comment in a filter line: " + line);
    }
    FUZZ_CHECK(quote.isNull(), "an open quote in a filter line: " + line);
}

// Strips the outer quotes of a string token and undoubles inner quotes: 'it''s' becomes it's.
QString unquote(const QString& literal) {
    return literal.mid(1, literal.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
}

void checkLine(const QString& line, const CriterioFiltro& c, bool first) {
    checkNoComment(line);
    const std::vector<orvex::db::Token> all = orvex::db::tokenizeSql(line);
    std::vector<orvex::db::Token> t;
    for (const auto& tok : all)
        if (tok.kind != TokKind::Space) t.push_back(tok);
    size_t k = 0;
    // Every criterion after the first must open with its connector.
    if (!first) {
        FUZZ_CHECK(k < t.size() && (t[k].isWord("AND") || t[k].isWord("OR")), "no connector: " + line);
        ++k;
    }
    // Second comes the field, as a quoted-name token whose text equals the trimmed field as typed.
    FUZZ_CHECK(k < t.size() && t[k].kind == TokKind::QuotedIdent && t[k].text == c.campo.trimmed(),
               "the field is not the quoted name typed: " + line);
    // Every remaining token must be something a value or operator can produce; string literals are
    // kept in order for the comparison below.
    QStringList texts;
    for (++k; k < t.size(); ++k) {
        const auto& tok = t[k];
        switch (tok.kind) {
            case TokKind::String:
                texts << unquote(tok.text);
                break;
            case TokKind::Number:
                break;
            case TokKind::Op:
                FUZZ_CHECK(QStringList({"(", ")", ",", "-", "+", "=", "<", ">", "<=", ">=", "<>"}).contains(tok.text),
                           "an operator a value cannot bring: " + line);
                break;
            case TokKind::Ident:
                FUZZ_CHECK(
                    QStringList({"LIKE", "BETWEEN", "AND", "IS", "NULL", "IN", "TO_DATE"}).contains(tok.text.toUpper()),
                    "a word a value cannot bring: " + line);
                break;
            default:
                finding("a token a value cannot bring: " + line);
        }
    }
    // Texts come back exactly as typed (with the wildcards of the operator).
    const QString op = c.operador.trimmed();
    const auto campoTipo = tipo(c.campo.trimmed());
    // Only String fields are compared; a nullopt type also differs from String and returns here.
    if (campoTipo != FieldType::String) return;
    QString v = c.valor1.trimmed();
    // Expected text, for example: valor1 " ab " with CONTENDO becomes "%ab%", with INICIADO "ab%".
    if (op == QLatin1String("INICIADO")) v += u'%';
    if (op == QLatin1String("FINALIZADO")) v.prepend(u'%');
    if (op == QLatin1String("CONTENDO")) v = u'%' + v + u'%';
    if (op == QLatin1String("NULO")) {
        FUZZ_CHECK(texts.isEmpty(), "IS NULL with a value: " + line);
    } else if (op == QLatin1String("ENTRE")) {
        FUZZ_CHECK(texts == QStringList({v, c.valor2.trimmed()}), "BETWEEN values changed: " + line);
    } else if (op != QLatin1String("DENTRO")) {
        FUZZ_CHECK(texts == QStringList({v}), "the value changed on its way to SQL: " + line);
    }
}

// Built once per process; its columns carry the names tipo knows, the odd ones as quoted names.
// Double-quoted text in DML is not taken as a string, so a wrongly quoted name fails to prepare.
sqlite3* database() {
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        sqlite3_db_config(d, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_exec(d,
                     "CREATE TABLE T (DESCRICAO TEXT, CODIGO INTEGER, VALOR REAL, DATA TEXT, LARGO TEXT, MEMO TEXT, "
                     "\"Q\"\"X\" TEXT, \"/* Clausula WHERE */\" TEXT);"
                     "INSERT INTO T VALUES ('a', 1, 1.5, '2026-12-09 00:00:00', 'b', 'c', 'd', 'e');",
                     nullptr, nullptr, nullptr);
        orvex::db::registerOracleFunctions(d);
        return d;
    }();
    return db;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const QStringList l = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(u'\n');
    QList<CriterioFiltro> criterios;
    for (qsizetype i = 0; i + 2 < l.size() && criterios.size() < 6; i += 5)
        criterios << CriterioFiltro{l.value(i), l.value(i + 1), l.value(i + 2), l.value(i + 3), l.value(i + 4)};
    FiltroSql::Resultado r;
    try {
        r = FiltroSql::montaFiltro(criterios, tipo);
    } catch (const orvex::Error&) {
        return 0;  // a field the query does not have
    }
    // A reported failure means no lines to check.
    if (r.falha != FiltroSql::Falha::Nenhuma) return 0;
    const QString marca = QStringLiteral("/* Clausula WHERE */");
    if (criterios.isEmpty()) {
        FUZZ_CHECK(r.linhas.isEmpty(), "lines without criteria");
    } else {
        // With two criteria the lines are marker, "WHERE " and two criterion lines, four in all.
        FUZZ_CHECK(r.linhas.size() == criterios.size() + 2 && r.linhas[0] == marca && r.linhas[1] == "WHERE ",
                   "the filter section is not marker, WHERE and one line per criterion");
        for (qsizetype k = 0; k < criterios.size(); ++k) checkLine(r.linhas[k + 2], criterios[k], k == 0);
    }

    // The markers: the filter's own, wherever the values say otherwise.
    const QStringList base{"SELECT * FROM (SELECT * FROM T)"};
    const QStringList ordem{"/* Clausula ORDER BY */", "ORDER BY \"CODIGO\""};
    QStringList b, o;
    // Splitting base, filter and ORDER BY section must give back exactly the base and the order
    // lines; a value or field read as a marker would move the split.
    FiltroSql::separa(base + r.linhas + ordem, &b, &o);
    FUZZ_CHECK(b == base && o == ordem, "the markers were found inside the values");
    // The WHERE marker may only be found at index 1, the first filter line after the single base
    // line.
    FUZZ_CHECK(LinhasComMarca(base + r.linhas, marca) == (r.linhas.isEmpty() ? QList<int>{} : QList<int>{1}),
               "a marker found inside a value");

    // The statement translates and runs.
    orvex::db::OracleDialect dialect;
    const QString sql = (base + r.linhas + ordem).join(u'\n');
    std::shared_ptr<const orvex::db::Translation> tr;
    try {
        // finding() never returns, so tr is set below.
        tr = dialect.translate(sql);
    } catch (const orvex::Error& e) {
        finding(QStringLiteral("the filter wrote what the dialect refuses (%1): %2").arg(e.message(), sql));
    }
    const QByteArray text = tr->statements.value(0).toUtf8();
    sqlite3_stmt* st = nullptr;
    // Only the first translated statement is prepared; it must prepare and step through all its
    // rows.
    const int rc = sqlite3_prepare_v2(database(), text.constData(), int(text.size()), &st, nullptr);
    FUZZ_CHECK(rc == SQLITE_OK, QStringLiteral("the filtered statement does not prepare (%1): %2")
                                    .arg(QString::fromUtf8(sqlite3_errmsg(database())), tr->statements.value(0)));
    while (sqlite3_step(st) == SQLITE_ROW) {
    }
    sqlite3_finalize(st);
    return 0;
}
