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

    // The plain editor's fields, in tab order.
    struct Campo {
        enum Tipo { Texto, Numero, Marca, Consulta };
        QString campo, rotulo;
        Tipo tipo = Texto;
        // Consulta: the lookup's SELECT (first column the code, second its description) and the
        // table/columns that check a typed code on leaving the edit.
        QString pesquisaSql, tabelaConsulta, colunaDescricao, colunaChave;
        QString mensagemInvalido;  // shown when a typed code is not found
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
