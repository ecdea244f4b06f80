/*
 * Builds the card-acquirer register from one static description: its table, key, sequence, code
 * column, the joined bank history shown in the grid, the grid's columns, a default, the editor's
 * fields and two row rules. The constructor passes that description and the grid name
 * "grdOperadoras" to TF_Cadastro.
 */
#include "registers/card_acquirers/U_OperadoraCartao.h"

#include <QRegularExpression>

#include "module/EntradaCadastro.h"
#include "platform/db/Query.h"

ORVEX_ENTRADA_CADASTRO(ex_F_OperadoraCartao, TF_OperadoraCartao)

using Campo = DescricaoCadastro::Campo;

const DescricaoCadastro& TF_OperadoraCartao::descricao() {
    // Built once, on the first call, as a function-local static, so every window gets the same
    // description by reference.
    static const DescricaoCadastro d = [] {
        DescricaoCadastro d;
        d.tabela = "ORVEX_PDV.OPERADORA_CARTAO";
        d.apelido = "OC";
        d.chave = "ID_OPERADORA_CARTAO";
        d.sequencia = "ORVEX_PDV.SQ_OPERADORA_CARTAO";
        d.codigo = "CODIGO_OPERADORA";
        d.maiorCodigoSistema = 3;
        d.colunas = {"ID_OPERADORA_CARTAO",      "CODIGO_OPERADORA", "DESCRICAO", "CNPJ", "TAXA", "ATIVO",
                     "CODIGO_HISTORICO_BANCARIO"};
        d.juncoes = {{"ORVEX_FIN.HISTORICO_BANCARIO", "HB", "CODIGO_HISTORICO_BANCARIO", "CODIGO_HISTORICO_BANCARIO",
                      "DESCRICAO", "HISTORICO_BANCARIO"}};
        d.grade = {{"CODIGO_OPERADORA", "Código", 60},
                   {"DESCRICAO", "Descrição", 220},
                   {"TAXA", "Taxa (%)", 70},
                   {"ATIVO", "Ativa", 50},
                   {"HISTORICO_BANCARIO", "Histórico Bancário", 220}};
        d.padroes = {{"ATIVO", "S"}};
        d.campos = {
            Campo("DESCRICAO", "Descrição").Obrigatorio("É necessário informar uma Descrição !"),
            Campo("CNPJ", "CNPJ (somente dígitos)"),
            Campo("TAXA", "Taxa (%)", Campo::Numero).Decimais(2).Obrigatorio("É necessário informar a Taxa !"),
            Campo("ATIVO", "Ativa", Campo::Marca).Valores("S", "N"),
            Campo("CODIGO_HISTORICO_BANCARIO", "Histórico Bancário", Campo::Consulta)
                .Pesquisa("ORVEX_FIN.HISTORICO_BANCARIO", "CODIGO_HISTORICO_BANCARIO", "DESCRICAO",
                          "GERA_CREDITO_INDEFINIDO = 0 AND CODIGO_ESPECIE_MOVIMENTO IN (SELECT "
                          "CODIGO_ESPECIE_MOVIMENTO FROM ORVEX_FIN.ESPECIE_MOVIMENTO WHERE TIPO = 'C')",
                          "Histórico Bancário inválido!\rO Histórico informado deve ser da Espécie do Tipo Crédito "
                          "e não pode gerar Crédito Indefinido.")};
        // Each rule pairs a predicate with its message and field; the predicate returns true when
        // the row breaks the rule.
        d.regras = {{[](orvex::db::Query& q) {
                         const QString cnpj = q.fieldByName("CNPJ").asString();
                         // An empty CNPJ passes because the field is optional. Otherwise exactly
                         // 14 digits are required: "16.501.555" is refused and "16501555000157" is
                         // accepted.
                         return !cnpj.isEmpty() && !QRegularExpression("^[0-9]{14}$").match(cnpj).hasMatch();
                     },
                     "O CNPJ deve ter 14 dígitos, sem pontos, barra ou traço.", "CNPJ"},
                    {[](orvex::db::Query& q) {
                         const double taxa = q.fieldByName("TAXA").asFloat();
                         // Both bounds are allowed, so 0 and 100 pass and 150 is refused.
                         return taxa < 0 || taxa > 100;
                     },
                     "A Taxa deve estar entre 0 e 100%.", "TAXA"}};
        return d;
    }();
    return d;
}

// The base class receives the shared description built above, not a copy made for this window.
TF_OperadoraCartao::TF_OperadoraCartao() : TF_Cadastro(descricao(), "grdOperadoras") {
    setObjectName("F_OperadoraCartao");
    setWindowTitle("Operadora de Cartão");
}
