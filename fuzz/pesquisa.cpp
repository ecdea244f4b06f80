// Fuzz target: the search dialogs' statement building with the sort. Input, in sections separated
// by 0x1E: the caller's statement (its lines separated by LF), a column choice, a search word and an
// operator. For every statement that opens on a small database (translated by the dialect, run to
// the end), the search dialogs' wrapped statement with a search and a title-click sort (variants 5
// and 2) and variant 1's rewritten statement open too, return the rows they should, sorted by the
// column; a second click drops variant 1's sort and a third puts it back without the text growing.
#include <sqlite3.h>

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

#include "framework/PesquisaSql.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/Exceptions.h"
#include "platform/db/OracleDialect.h"
#include "platform/db/sqlite/OracleFunctions.h"

namespace {

sqlite3* database() {
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        sqlite3_db_config(d, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_exec(d,
                     "CREATE TABLE T (ID INTEGER, NOME TEXT, VALOR REAL, \"Q\"\"X\" TEXT);"
                     "INSERT INTO T VALUES (3, 'Cheque', 2.5, 'a'), (1, 'cartão', NULL, 'b'), (2, NULL, -1, 'c'),"
                     "(5, 'PIX', 10, NULL), (4, 'Cheque', 2.5, 'a''b'), (6, 'ab', 0, '--');",
                     nullptr, nullptr, nullptr);
        orvex::db::registerOracleFunctions(d);
        return d;
    }();
    return db;
}

struct Resultado {
    QStringList colunas;
    std::vector<std::vector<sqlite3_value*>> linhas;
    QString erro;
    ~Resultado() {
        for (auto& l : linhas)
            for (sqlite3_value* v : l) sqlite3_value_free(v);
    }
    bool abriu() const { return erro.isEmpty(); }
};

// Translates and runs a statement to its end (every parameter bound to '%'); at most 2,000 rows.
void roda(const QString& oracle, Resultado& r) {
    static orvex::db::OracleDialect dialect;
    std::shared_ptr<const orvex::db::Translation> tr;
    try {
        tr = dialect.translate(oracle);
    } catch (const orvex::Error& e) {
        r.erro = e.message();
        return;
    }
    if (tr->isBlock || tr->statements.size() != 1) {
        r.erro = QStringLiteral("not a query");
        return;
    }
    const QByteArray sql = tr->statements[0].toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(database(), sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK || !st ||
        !sqlite3_stmt_readonly(st)) {
        r.erro = QString::fromUtf8(sqlite3_errmsg(database()));
        sqlite3_finalize(st);
        if (r.erro.isEmpty()) r.erro = QStringLiteral("not a query");
        return;
    }
    for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) sqlite3_bind_text(st, i, "%", -1, SQLITE_STATIC);
    for (int c = 0; c < sqlite3_column_count(st); ++c) r.colunas << QString::fromUtf8(sqlite3_column_name(st, c));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (r.linhas.size() >= 2000) {
            rc = SQLITE_TOOBIG;
            break;
        }
        std::vector<sqlite3_value*> l;
        for (int c = 0; c < sqlite3_column_count(st); ++c) l.push_back(sqlite3_value_dup(sqlite3_column_value(st, c)));
        r.linhas.push_back(std::move(l));
    }
    if (rc != SQLITE_DONE) r.erro = QString::fromUtf8(sqlite3_errmsg(database())) + QStringLiteral(" (step)");
    sqlite3_finalize(st);
}

QString chave(const std::vector<sqlite3_value*>& l) {
    QString s;
    for (sqlite3_value* v : l)
        s += QString::number(sqlite3_value_type(v)) + u':' +
             QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v))) + u'\x1f';
    return s;
}

QStringList chaves(const Resultado& r) {
    QStringList k;
    for (const auto& l : r.linhas) k << chave(l);
    std::sort(k.begin(), k.end());
    return k;
}

// Whether a <= b in the order ORDER BY gives (NULL first, numbers, texts, blobs; binary texts).
bool naOrdem(sqlite3_value* a, sqlite3_value* b) {
    static sqlite3_stmt* st = [] {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(database(), "SELECT ?1 IS NULL OR (?2 IS NOT NULL AND ?1 <= ?2)", -1, &s, nullptr);
        return s;
    }();
    sqlite3_reset(st);
    sqlite3_bind_value(st, 1, a);
    sqlite3_bind_value(st, 2, b);
    const bool ok = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == 1;
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return ok;
}

void ordenado(const Resultado& r, int coluna, const QString& texto) {
    for (size_t i = 1; i < r.linhas.size(); ++i)
        FUZZ_CHECK(naOrdem(r.linhas[i - 1][size_t(coluna)], r.linhas[i][size_t(coluna)]),
                   "rows not in the order of the column: " + texto);
}

// The column a title click sorts by: one the statement names once, by a name or alias of its own
// (an expression without an alias has no name the sort could use; the dialog says so).
int coluna(const Resultado& r, uint8_t escolha, const QString& texto) {
    if (r.colunas.isEmpty()) return -1;
    const int c = escolha % int(r.colunas.size());
    const QString& nome = r.colunas[c];
    static const QRegularExpression palavra(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*$"));
    const bool nomeado = (palavra.match(nome).hasMatch() &&
                          QRegularExpression(QStringLiteral("(^|[^A-Za-z0-9_$#])") + QRegularExpression::escape(nome) +
                                                 QStringLiteral("($|[^A-Za-z0-9_$#])"),
                                             QRegularExpression::CaseInsensitiveOption)
                              .match(texto)
                              .hasMatch()) ||
                         texto.contains(PesquisaSql::Identificador(nome));
    if (!nomeado) return -1;
    if (r.colunas.count(r.colunas[c]) != 1) return -1;
    for (const QString& n : r.colunas)
        if (n.compare(r.colunas[c], Qt::CaseInsensitive) == 0 && n != r.colunas[c]) return -1;
    return c;
}

void variante1(const QStringList& linhas, uint8_t escolha) {
    QString texto;
    for (const QString& l : linhas) texto += l + QStringLiteral("\r\n");
    // Outside what the sort promises: ROWNUM is not translated beside a sort (the dialect's limit);
    // COLLATE, LIMIT, OFFSET and FETCH are not Oracle's forms of a query the sort rewrites; clocks and
    // random numbers answer differently from one run to the next.
    static const QRegularExpression fora(
        QStringLiteral("ROWNUM|COLLATE|LIMIT|OFFSET|FETCH|RANDOM|SYSDATE|SYSTIMESTAMP|CURRENT_|JULIANDAY|STRFTIME"),
        QRegularExpression::CaseInsensitiveOption);
    if (fora.match(texto).hasMatch()) return;
    Resultado antes;
    roda(linhas.join(QLatin1String("\r\n")), antes);
    if (!antes.abriu()) return;
    const int c = coluna(antes, escolha, texto);
    if (c < 0) return;
    const QString campo = antes.colunas[c];
    const QString sufixo = QStringLiteral(" order by ") + PesquisaSql::Identificador(campo);
    // Three clicks on the title: the sort, none (the statement's own order), the sort again; where the
    // statement was already sorted by that very column the first click drops it instead.
    QString s = texto;
    QStringList textos;
    for (int clique = 0; clique < 3; ++clique) {
        s = PesquisaSql::OrdenaTexto(s, campo);
        textos << s;
        Resultado r;
        roda(s, r);
        // SQLite looks a sort's name up among the tables before the select list's qualified columns
        // (Oracle the other way round): a name two joined tables share is the dialect's limit.
        if (r.erro.startsWith(QLatin1String("ambiguous column name"))) return;
        FUZZ_CHECK(r.abriu(),
                   QStringLiteral("click %1: the statement does not open (%2): %3").arg(clique + 1).arg(r.erro, s));
        FUZZ_CHECK(chaves(r) == chaves(antes), QStringLiteral("click %1 changed the rows: %2").arg(clique + 1).arg(s));
        if (s.endsWith(sufixo)) {
            const int c1 = int(r.colunas.indexOf(campo));
            FUZZ_CHECK(c1 >= 0, "the sorted statement lost the column: " + s);
            ordenado(r, c1, s);
        }
        s += QStringLiteral("\r\n");
    }
    FUZZ_CHECK(textos[0].endsWith(sufixo) != textos[1].endsWith(sufixo), "a second click does not toggle the sort");
    auto semBrancos = [](QString t) { return t.remove(QRegularExpression(QStringLiteral("\\s"))); };
    FUZZ_CHECK(semBrancos(textos[2]) == semBrancos(textos[0]), "the text changes from click to click: " + textos[2]);
}

void variantes5e2(const QStringList& linhas, uint8_t escolha, const QString& palavra, const QString& operador) {
    const QStringList base = PesquisaSql::TextoInicial(linhas.join(u'\n'));
    Resultado antes;
    roda(base.join(u'\n'), antes);
    if (!antes.abriu()) return;
    const int c = coluna(antes, escolha, linhas.join(u'\n'));
    if (c < 0) return;
    const QString campo = antes.colunas[c];
    // The dialect refuses a NUL anywhere in a statement (its documented limit), also inside a literal.
    if (palavra.contains(QChar(0))) return;
    static const QStringList operadores{"Contendo", "Iniciado", "Finalizado", "=", "<>", ">", "<", ">=", "<="};
    const QString op = operadores.contains(operador) ? operador : operadores[escolha % operadores.size()];
    const QString where =
        QStringLiteral("WHERE ") + PesquisaSql::Identificador(campo) + u' ' + PesquisaSql::Predicado(op, palavra);
    for (bool pesquisaPrimeiro : {true, false}) {
        const QStringList sql = pesquisaPrimeiro ? PesquisaSql::ComOrdem(PesquisaSql::ComPesquisa(base, where), campo)
                                                 : PesquisaSql::ComPesquisa(PesquisaSql::ComOrdem(base, campo), where);
        const QString texto = sql.join(u'\n');
        Resultado r;
        roda(texto, r);
        FUZZ_CHECK(r.abriu(), "the search with its sort does not open (" + r.erro + "): " + texto);
        const QStringList todas = chaves(antes);
        for (const QString& k : chaves(r)) FUZZ_CHECK(todas.contains(k), "the search found a row not there: " + texto);
        ordenado(r, c, texto);
        FUZZ_CHECK(PesquisaSql::LinhaDaMarca(sql, PesquisaSql::MarcaOrderBy) == sql.size() - 2,
                   "the sort's marker is not where the sort put it: " + texto);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const QStringList partes = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(u'\x1e');
    QStringList linhas = partes.value(0).split(u'\n');
    for (QString& l : linhas)
        if (l.endsWith(u'\r')) l.chop(1);
    const QString escolhaTexto = partes.value(1);
    const uint8_t escolha = escolhaTexto.isEmpty() ? 0 : uint8_t(escolhaTexto[0].unicode());
    variante1(linhas, escolha);
    variantes5e2(linhas, escolha, partes.value(2), partes.value(3));
    return 0;
}
