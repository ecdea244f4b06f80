#pragma once
// What a register is, said once: its table, key and sequence, code, written columns, the joined
// descriptions its list shows, grid columns, insert defaults, the highest system code (rows that
// cannot be deleted), the editor's fields and the save rules. From it come the list query with its
// marker wrapper, the three write statements, the insert defaults, the delete refusal, the grid
// and a plain editor (see docs/new-register.md).
#include <QStringList>
#include <QVariant>
#include <functional>

namespace orvex::db {
class Query;
}

struct DescricaoCadastro {
    QString tabela;              // "ORVEX_PDV.FORMA_PAGAMENTO"
    QString apelido;             // the table's alias in the list query: "FP"
    QString comentario;          // the list statement's tag: "/*PRG# 9065*/"
    QString chave;               // key column, filled from the sequence on insert
    QString sequencia;           // "ORVEX_PDV.SQ_FORMA_PAGAMENTO"
    QString codigo;              // code column: highest code + 1 on insert; the list's order
    int maiorCodigoSistema = 0;  // rows with a code up to this are the system's: never deleted
    QStringList colunas;         // the columns the register writes, in statement order

    // A description the list shows beside a code: `descricao` of `tabela` joined (outer) on
    // `colunaLocal` = `colunaRemota`, shown as the field `campo`.
    struct Juncao {
        QString tabela, apelido, colunaLocal, colunaRemota, descricao, campo;
    };
    QList<Juncao> juncoes;

    struct ColunaGrade {
        QString campo, titulo;
        int largura = 100;
    };
    QList<ColunaGrade> grade;
    QList<QPair<QString, QVariant>> padroes;  // values of a new row besides key and code

    // The plain editor's fields, in tab order, with what the register says about each column:
    //   Campo("DESCRICAO", "Descrição").Obrigatorio("É necessário informar uma Descrição !")
    //   Campo("TAXA", "Taxa (%)", Campo::Numero).Decimais(2)
    //   Campo("ATIVO", "Ativa", Campo::Marca).Valores("S", "N")
    //   Campo("CODIGO_HISTORICO", "Histórico", Campo::Consulta).Pesquisa(tabela, chave, descrição, condição, mensagem)
    struct Campo {
        enum Tipo { Texto, Numero, Marca, Consulta };
        Campo(QString campo, QString rotulo, Tipo tipo = Texto);

        QString campo, rotulo;
        Tipo tipo = Texto;
        int tamanho = 0;    // most characters typed; 0: the column's declared width
        int decimais = -1;  // Numero: decimals shown; -1 as many as the value has
        QString marcado = QStringLiteral("1"), desmarcado = QStringLiteral("0");  // Marca: values stored
        QString mensagemObrigatorio;  // not empty: the field is required, and this is the refusal
        // Consulta: the looked-up table, its code and description columns and the condition a row
        // must meet, shared by the search (F3) and the check of a typed code on leaving the edit.
        QString tabelaConsulta, colunaChave, colunaDescricao, condicao;
        QString mensagemInvalido;  // shown when a typed code is not found under the condition
        QString pesquisaSql;       // the search's SELECT; empty: made from the above

        Campo& Tamanho(int caracteres);
        Campo& Decimais(int casas);
        Campo& Valores(QString valorMarcado, QString valorDesmarcado);
        Campo& Obrigatorio(QString mensagem);
        Campo& Pesquisa(QString tabela, QString chave, QString descricao, QString condicaoLinha,
                        QString mensagemCodigoInvalido);
        // The search's SELECT: first column the code, second its description, rows under the condition.
        QString SqlPesquisa() const;
        // Whether the field is empty (Null, or text of blanks only) in the record.
        bool Vazio(orvex::db::Query& q) const;
    };
    QList<Campo> campos;

    // A save rule: when `falha` holds for the record, `mensagem` is shown, the save is refused and
    // the focus goes to the editor's control of `campo`.
    struct Regra {
        std::function<bool(orvex::db::Query&)> falha;
        QString mensagem, campo;
    };
    QList<Regra> regras;
    QString mensagemSistema = QStringLiteral("Exclusão não Permitida !\rRegistro Padrão do Sistema.");

    QStringList listaSql() const;
    QStringList modifySql() const;
    QStringList insertSql() const;
    QStringList deleteSql() const;
};
