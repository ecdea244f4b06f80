/*
 * Turns a register's description into its SQL and its field builders. The list query is built from
 * the table, alias and joins. The update, insert and delete statements name their parameters after
 * the columns, and the old key value is bound as OLD_<key>. Campo's builders return the field
 * itself so calls chain, and SqlPesquisa makes the lookup SELECT.
 */
#include "framework/DescricaoCadastro.h"

#include "platform/db/Query.h"

QStringList DescricaoCadastro::listaSql() const {
    // The real statement wrapped in "SELECT * FROM( ... )", so that the filter and the title sort
    // can append their marked sections after it.
    QStringList l;
    // With a tag, the first line reads "SELECT <tag> * FROM( ".
    l << (comentario.isEmpty() ? QStringLiteral("SELECT * FROM( ")
                               : QStringLiteral("SELECT %1 * FROM( ").arg(comentario));
    // With one join (table H, alias H, COD = COD, description NOME shown as DESC), the lines are
    // "SELECT A.*,", "H.NOME DESC", "FROM T A,", "H H", "WHERE A.COD = H.COD(+)". Only the last
    // item of each list goes without a comma.
    l << QStringLiteral("SELECT %1.*%2").arg(apelido, juncoes.isEmpty() ? QString() : QStringLiteral(","));
    for (int i = 0; i < juncoes.size(); ++i)
        l << QStringLiteral("%1.%2 %3%4")
                 .arg(juncoes[i].apelido, juncoes[i].descricao, juncoes[i].campo,
                      i + 1 < juncoes.size() ? QStringLiteral(",") : QString());
    l << QStringLiteral("FROM %1 %2%3").arg(tabela, apelido, juncoes.isEmpty() ? QString() : QStringLiteral(","));
    for (int i = 0; i < juncoes.size(); ++i)
        l << QStringLiteral("%1 %2%3").arg(juncoes[i].tabela, juncoes[i].apelido,
                                           i + 1 < juncoes.size() ? QStringLiteral(",") : QString());
    // The widest "alias.colunaLocal" sets the pad width, so the "=" signs line up; "FP.COD" and
    // "FP.CODIGO_X" both pad to 11.
    int largura = 0;
    for (const Juncao& j : juncoes) largura = std::max(largura, int(apelido.size() + 1 + j.colunaLocal.size()));
    for (int i = 0; i < juncoes.size(); ++i) {
        const Juncao& j = juncoes[i];
        l << QStringLiteral("%1 %2 = %3.%4(+)")
                 .arg(i == 0 ? QStringLiteral("WHERE") : QStringLiteral("AND"),
                      QStringLiteral("%1.%2").arg(apelido, j.colunaLocal).leftJustified(largura), j.apelido,
                      j.colunaRemota);
    }
    // The order sits inside the wrapper, and the closing parenthesis has its own line, so sections
    // appended afterwards land outside it.
    l << QStringLiteral("ORDER BY %1.%2").arg(apelido, codigo) << QStringLiteral(")");
    return l;
}

QStringList DescricaoCadastro::modifySql() const {
    // Columns A and B with key ID give "  A = :A,", "  B = :B", then "where", "  ID = :OLD_ID".
    QStringList l{QStringLiteral("update %1").arg(tabela), QStringLiteral("set")};
    for (int i = 0; i < colunas.size(); ++i)
        l << QStringLiteral("  %1 = :%1%2").arg(colunas[i], i + 1 < colunas.size() ? QStringLiteral(",") : QString());
    l << QStringLiteral("where") << QStringLiteral("  %1 = :OLD_%1").arg(chave);
    return l;
}

QStringList DescricaoCadastro::insertSql() const {
    // Columns A and B give "  (A, B)" and "  (:A, :B)", with parameters named like the columns.
    return {QStringLiteral("insert into %1").arg(tabela),
            QStringLiteral("  (%1)").arg(colunas.join(QStringLiteral(", "))), QStringLiteral("values"),
            QStringLiteral("  (:%1)").arg(colunas.join(QStringLiteral(", :")))};
}

QStringList DescricaoCadastro::deleteSql() const {
    return {QStringLiteral("delete from %1").arg(tabela), QStringLiteral("where"),
            QStringLiteral("  %1 = :OLD_%1").arg(chave)};
}

DescricaoCadastro::Campo::Campo(QString nome, QString texto, Tipo t)
    : campo(std::move(nome)), rotulo(std::move(texto)), tipo(t) {}

DescricaoCadastro::Campo& DescricaoCadastro::Campo::Tamanho(int caracteres) {
    tamanho = caracteres;
    return *this;
}

DescricaoCadastro::Campo& DescricaoCadastro::Campo::Decimais(int casas) {
    decimais = casas;
    return *this;
}

DescricaoCadastro::Campo& DescricaoCadastro::Campo::Valores(QString valorMarcado, QString valorDesmarcado) {
    marcado = std::move(valorMarcado);
    desmarcado = std::move(valorDesmarcado);
    return *this;
}

DescricaoCadastro::Campo& DescricaoCadastro::Campo::Obrigatorio(QString mensagem) {
    mensagemObrigatorio = std::move(mensagem);
    return *this;
}

DescricaoCadastro::Campo& DescricaoCadastro::Campo::Pesquisa(QString tabela, QString chave, QString descricao,
                                                             QString condicaoLinha, QString mensagemCodigoInvalido) {
    tabelaConsulta = std::move(tabela);
    colunaChave = std::move(chave);
    colunaDescricao = std::move(descricao);
    condicao = std::move(condicaoLinha);
    mensagemInvalido = std::move(mensagemCodigoInvalido);
    return *this;
}

// An explicit pesquisaSql always wins. Otherwise key COD, description NOME, table H and condition
// X give SELECT COD "Código", NOME "Descrição" FROM H WHERE (X) ORDER BY NOME. The parentheses
// keep an OR inside the condition together.
QString DescricaoCadastro::Campo::SqlPesquisa() const {
    if (!pesquisaSql.isEmpty()) return pesquisaSql;
    QString sql = QStringLiteral("SELECT %1 \"Código\", %2 \"Descrição\" FROM %3")
                      .arg(colunaChave, colunaDescricao, tabelaConsulta);
    if (!condicao.isEmpty()) sql += QStringLiteral(" WHERE (%1)").arg(condicao);
    return sql + QStringLiteral(" ORDER BY %1").arg(colunaDescricao);
}

bool DescricaoCadastro::Campo::Vazio(orvex::db::Query& q) const {
    orvex::db::Field& f = q.fieldByName(campo);
    // A value of blanks only counts as empty, the same as Null.
    return f.isNull() || f.asString().trimmed().isEmpty();
}
