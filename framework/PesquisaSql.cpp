#include "framework/PesquisaSql.h"

#include "framework/MarcaSql.h"

const QString PesquisaSql::MarcaWhere = QStringLiteral("/* Clausula WHERE */");
const QString PesquisaSql::MarcaOrderBy = QStringLiteral("/* Clausula ORDER BY */");

int PesquisaSql::LinhaDaMarca(const QStringList& sql, const QString& marca) {
    return UltimaLinhaComMarca(sql, marca);  // a marker inside a literal (a search word) is not one
}

QString PesquisaSql::Identificador(const QString& nome) {
    return QLatin1Char('"') + QString(nome).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString PesquisaSql::Predicado(const QString& operador, const QString& palavra) {
    // The word goes into SQL only as a text literal: a quote inside it is doubled.
    const QString t = palavra.trimmed().replace(QLatin1String("'"), QLatin1String("''"));
    if (operador == QLatin1String("Contendo")) return QStringLiteral("LIKE '%") + t + QStringLiteral("%' ");
    if (operador == QLatin1String("Iniciado")) return QStringLiteral("LIKE '") + t + QStringLiteral("%' ");
    if (operador == QLatin1String("Finalizado")) return QStringLiteral("LIKE '%") + t + QStringLiteral("' ");
    return operador + QStringLiteral(" '") + t + QStringLiteral("' ");
}

QStringList PesquisaSql::TextoInicial(const QString& sql, const QString& campoOrdem) {
    QStringList linhas{QStringLiteral("SELECT * FROM ("), SemPontoEVirgulaFinal(sql), QStringLiteral(")"), MarcaWhere,
                       MarcaOrderBy};
    // The initial sort names the caller's column as given (the caller's own text, not the user's).
    if (!campoOrdem.isEmpty())
        linhas << QStringLiteral("ORDER BY ") + QLatin1Char('"') + campoOrdem.trimmed() + QLatin1Char('"');
    return linhas;
}

QStringList PesquisaSql::ComPesquisa(QStringList sql, const QString& linhaWhere) {
    const int w = LinhaDaMarca(sql, MarcaWhere), s = LinhaDaMarca(sql, MarcaOrderBy);
    int em = w;
    if (w >= 0 && s > w) sql.erase(sql.begin() + w, sql.begin() + s);
    if (em < 0) em = s >= 0 ? s : int(sql.size());
    sql.insert(em, MarcaWhere);
    sql.insert(em + 1, linhaWhere);
    return sql;
}

QStringList PesquisaSql::ComOrdem(QStringList sql, const QString& campo) {
    const int s = LinhaDaMarca(sql, MarcaOrderBy);
    if (s >= 0) sql = sql.mid(0, s);
    sql << MarcaOrderBy << QStringLiteral("ORDER BY ") + Identificador(campo);
    return sql;
}

QString PesquisaSql::Padrao(Modo modo, const QString& palavra) {
    const QString w = palavra.toUpper().trimmed();
    switch (modo) {
        case Modo::Iniciado:
            return w + QLatin1Char('%');
        case Modo::Finalizado:
            return QLatin1Char('%') + w;
        case Modo::Conteudo:
            break;
    }
    return QLatin1Char('%') + w + QLatin1Char('%');
}

namespace {
bool letraDeNome(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

// Whether the name characters just before i are a number ("1ORDER BY": Oracle reads 1, then ORDER).
bool depoisDeNumero(const QString& t, int i) {
    int j = i - 1;
    while (j >= 0 && (t[j].isDigit() || t[j] == u'.')) --j;
    return j < i - 1 && t[j + 1].isDigit() && (j < 0 || !letraDeNome(t[j]));
}

// Length of the words at position i (blanks of any kind between them), or 0 when they are not there.
int casaPalavras(const QString& t, int i, const QStringList& palavras) {
    int p = i;
    for (int k = 0; k < palavras.size(); ++k) {
        if (k > 0) {
            const int antes = p;
            while (p < t.size() && t[p].isSpace()) ++p;
            if (p == antes) return 0;
        }
        if (QStringView(t).mid(p).left(palavras[k].size()).compare(palavras[k], Qt::CaseInsensitive) != 0) return 0;
        p += int(palavras[k].size());
    }
    if (p < t.size() && letraDeNome(t[p])) return 0;
    return p - i;
}

// At a literal or a quoted name (doubled quotes inside) or a comment that starts at i: the place of
// its last character (the text's size when it does not end); -1 anywhere else.
int fimDeTrecho(const QString& t, int i) {
    const QChar c = t[i];
    if (c == u'\'' || c == u'"') {
        for (++i; i < t.size(); ++i)
            if (t[i] == c) {
                if (i + 1 < t.size() && t[i + 1] == c)
                    ++i;
                else
                    return i;
            }
        return int(t.size());
    }
    if (i + 1 < t.size() && c == u'/' && t[i + 1] == u'*') {
        const int fim = int(t.indexOf(QLatin1String("*/"), i + 2));
        return fim < 0 ? int(t.size()) : fim + 1;
    }
    if (i + 1 < t.size() && c == u'-' && t[i + 1] == u'-') {
        const int fim = int(t.indexOf(u'\n', i));
        return fim < 0 ? int(t.size()) : fim;
    }
    return -1;
}
}  // namespace

PesquisaSql::Posicao PesquisaSql::PalavraChave(const QString& t, const QStringList& palavras) {
    int nivel = 0;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (const int fim = fimDeTrecho(t, i); fim >= 0) {
            i = fim;
        } else if (c == u'(') {
            ++nivel;
        } else if (c == u')') {
            if (nivel > 0) --nivel;
        } else if (nivel == 0 && c.isLetter() && (i == 0 || !letraDeNome(t[i - 1]) || depoisDeNumero(t, i))) {
            if (const int n = casaPalavras(t, i, palavras)) return {i, n};
            while (i + 1 < t.size() && letraDeNome(t[i + 1])) ++i;  // skip the rest of the word
        }
    }
    return {};
}

namespace {
// Whether the text ends inside a "--" comment (outside literals, quoted names and block comments):
// anything appended on the same line would be part of the comment.
bool terminaEmComentarioDeLinha(const QString& t) {
    for (int i = 0; i < t.size(); ++i) {
        const int fim = fimDeTrecho(t, i);
        if (fim < 0) continue;
        if (t[i] == u'-' && fim >= t.size()) return true;
        i = fim;
    }
    return false;
}
}  // namespace

QString PesquisaSql::SemPontoEVirgulaFinal(const QString& t) {
    int ultimo = -1;  // the statement's last character: no blank, no comment
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (const int fim = fimDeTrecho(t, i); fim >= 0) {
            if (c == u'\'' || c == u'"') ultimo = std::min(fim, int(t.size()) - 1);
            i = fim;
        } else if (!c.isSpace()) {
            ultimo = i;
        }
    }
    if (ultimo < 0 || t[ultimo] != u';') return t;
    QString sem = t.left(ultimo);
    for (int i = ultimo + 1; i < t.size(); ++i)
        if (!t[i].isSpace()) {
            sem += t.mid(ultimo + 1);  // a comment after it stays
            break;
        }
    // ";;" too: the dialect opens a statement with more than one final ";", so must its sort.
    return SemPontoEVirgulaFinal(sem);
}

QString PesquisaSql::OrdenaTexto(const QString& texto, const QString& campo) {
    // The query as Oracle's tools send it: without its final ";", the line break that ended it kept.
    QString t = SemPontoEVirgulaFinal(texto);
    if (t.size() != texto.size() && texto.endsWith(QLatin1String("\r\n")) && !t.endsWith(QLatin1String("\r\n")))
        t += QStringLiteral("\r\n");
    const Posicao w = PalavraChave(t, {QStringLiteral("where")});
    const Posicao o = PalavraChave(t, {QStringLiteral("order"), QStringLiteral("by")});
    // Pieces are taken as the text's own copy would: one separating blank after a keyword (a
    // keyword glued to what follows, "WHERE(" or "WHERE/*", keeps all of it), and the final line
    // break left out; a piece of no length is empty.
    auto trecho = [&t](int de, int ate) { return ate > de ? t.mid(de, ate - de) : QString(); };
    auto depois = [&t](const Posicao& p) {
        const int fim = p.inicio + p.tamanho;
        return fim < t.size() && t[fim].isSpace() ? fim + 1 : fim;
    };
    const int fim = t.endsWith(QLatin1String("\r\n")) ? int(t.size()) - 2 : int(t.size());
    QString cabeca = t, condicao, ordem;
    if (w.inicio >= 0 && o.inicio < 0) {
        condicao = trecho(depois(w), fim);
        cabeca = t.left(w.inicio);
    } else if (o.inicio >= 0 && w.inicio < 0) {
        ordem = trecho(depois(o), fim);
        cabeca = t.left(o.inicio);
    } else if (w.inicio >= 0 && o.inicio >= 0) {
        condicao = trecho(depois(w), o.inicio);
        ordem = trecho(depois(o), fim);
        cabeca = t.left(w.inicio);
    }
    QString novo = cabeca;
    condicao = condicao.trimmed();
    if (!condicao.isEmpty()) novo += QStringLiteral(" where ") + condicao;
    const QString q = Identificador(campo);
    if (ordem.trimmed() != q) {
        // A condition (or head) ending in a "--" comment would swallow the sort: it goes on a new line.
        if (terminaEmComentarioDeLinha(novo)) novo += QStringLiteral("\r\n");
        novo += QStringLiteral(" order by ") + q;
    }
    return novo;
}

QString PesquisaSql::CampoDaOrdem(const QStringList& sql) {
    const int marca = LinhaDaMarca(sql, MarcaOrderBy);
    if (marca < 0 || marca + 1 >= sql.size()) return {};
    const QString linha = sql[marca + 1].trimmed();
    if (!linha.startsWith(QLatin1String("ORDER BY "), Qt::CaseInsensitive)) return {};
    QString campo = linha.mid(9).trimmed();
    if (campo.size() >= 2 && campo.startsWith(u'"') && campo.endsWith(u'"'))
        campo = campo.mid(1, campo.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    return campo;
}
