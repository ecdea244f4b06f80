#pragma once
// The search dialogs' query-text steps, without widgets: the wrapped query with its WHERE and
// ORDER BY sections, the predicate of an operator, the LIKE pattern of a search mode, and the
// where/order-by split that re-sorts a caller's own query.
#include <QStringList>

class PesquisaSql {
public:
    static const QString MarcaWhere;    // "/* Clausula WHERE */"
    static const QString MarcaOrderBy;  // "/* Clausula ORDER BY */"

    // The line that holds a marker (the last one when it occurs more than once), or -1.
    static int LinhaDaMarca(const QStringList& sql, const QString& marca);
    // A name as a double-quoted identifier, a double quote inside it doubled.
    static QString Identificador(const QString& nome);

    // The predicate of an operator and a search word; the word is always a text literal.
    static QString Predicado(const QString& operador, const QString& palavra);
    // A caller's query without its final ";" (and the blanks after it; a run of them, ";;", all),
    // as Oracle's tools send a statement: the search dialogs wrap it and append to it. A ";"
    // inside a literal, a quoted name or a comment, or followed by more of the statement, is left.
    static QString SemPontoEVirgulaFinal(const QString& sql);
    // The caller's SELECT (without a final ";") wrapped, followed by the two empty sections (and the
    // initial sort, if any).
    static QStringList TextoInicial(const QString& sql, const QString& campoOrdem = {});
    // Replaces the search section by the marker and the given WHERE line; the sort stays.
    static QStringList ComPesquisa(QStringList sql, const QString& linhaWhere);
    // Replaces the sort section by the marker and ORDER BY the field; the search stays.
    static QStringList ComOrdem(QStringList sql, const QString& campo);
    // The field the sort section sorts by ("ORDER BY \"X\"" gives X); empty when it has none.
    static QString CampoDaOrdem(const QStringList& sql);

    // The WordSearch pattern of a search mode for a word: upper case, without outer blanks.
    enum class Modo { Conteudo, Iniciado, Finalizado };
    static QString Padrao(Modo modo, const QString& palavra);

    // A caller's own query re-sorted by a field: its condition kept, its sort replaced by the
    // field's, or dropped when it already was that field's; a final ";" dropped. texto is the
    // query's text with every line ended by CR LF.
    static QString OrdenaTexto(const QString& texto, const QString& campo);
    // Where a clause keyword ("where", "order by") starts in a query's own text: outside literals,
    // quoted names and comments, not inside parentheses, as a whole word. Gives its length too.
    struct Posicao {
        int inicio = -1;
        int tamanho = 0;
    };
    static Posicao PalavraChave(const QString& texto, const QStringList& palavras);
};
