/*
 * Scans a statement's lines as one text with a small state machine, so a marker counts only where
 * it opens a comment in code, not inside a text literal, a quoted name or another comment.
 * UltimaLinhaComMarca keeps the last such line.
 */
#include "framework/MarcaSql.h"

QList<int> LinhasComMarca(const QStringList& sql, const QString& marca) {
    enum class Em { Codigo, Texto, Nome, Comentario };
    QList<int> linhas;
    Em em = Em::Codigo;
    // The lines are read as one text (a literal may span lines); a "--" comment ends with its line.
    for (int l = 0; l < sql.size(); ++l) {
        const QString& s = sql[l];
        const int n = int(s.size());
        // Reset for each line, since a "--" comment ends with its line while the other states
        // carry over.
        bool comentarioDeLinha = false;
        for (int i = 0; i < n; ++i) {
            const QChar c = s[i];
            if (comentarioDeLinha) {
                comentarioDeLinha = c != u'\n';
                continue;
            }
            switch (em) {
                case Em::Texto:
                    // In 'it''s', the scan leaves the text at the first inner quote and re-enters
                    // it at the second.
                    if (c == u'\'') em = Em::Codigo;  // a doubled quote re-enters at once
                    break;
                case Em::Nome:
                    if (c == u'"') em = Em::Codigo;
                    break;
                case Em::Comentario:
                    if (c == u'*' && i + 1 < n && s[i + 1] == u'/') {
                        em = Em::Codigo;
                        ++i;
                    }
                    break;
                case Em::Codigo:
                    if (c == u'\'') {
                        em = Em::Texto;
                    } else if (c == u'"') {
                        em = Em::Nome;
                    } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
                        comentarioDeLinha = true;
                        ++i;
                    } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
                        if (!marca.isEmpty() && QStringView(s).mid(i).startsWith(marca)) {
                            // A line is listed once even if the marker appears twice on it.
                            if (linhas.isEmpty() || linhas.last() != l) linhas << l;
                            i += int(marca.size()) - 1;  // the marker is a whole comment
                        } else {
                            em = Em::Comentario;
                            ++i;
                        }
                    }
                    break;
            }
        }
    }
    return linhas;
}

int UltimaLinhaComMarca(const QStringList& sql, const QString& marca) {
    const QList<int> linhas = LinhasComMarca(sql, marca);
    return linhas.isEmpty() ? -1 : linhas.last();
}
