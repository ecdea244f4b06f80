/*
 * Builds and frees the five column-to-JSON mapping tables of the boleto service, held in global
 * pointers. CriaMapeamentoPlugBoleto fills each table that is still null from constant arrays,
 * allocating one TDeDadosParaJSON per row. LiberaMapeamento deletes those entries and the list,
 * then nulls the pointer, so a freed table is rebuilt on the next create call. The title table
 * names its columns and properties separately, while the registration tables give only property
 * names and Tipos.
 */
#include "integration/U_MapeamentoDadosPlugBoleto.h"

// Null until CriaMapeamentoPlugBoleto runs, and null again after LiberaMapeamento.
TListaMapeamento* MapeamentoTitulo = nullptr;
TListaMapeamento* MapeamentoImpressao = nullptr;
TListaMapeamento* MapeamentoCedente = nullptr;
TListaMapeamento* MapeamentoConta = nullptr;
TListaMapeamento* MapeamentoConvenio = nullptr;

namespace {

// With an empty coluna, the entry has neither Campo nor item text, while ChaveJSON is set.
// DadosParaJSON therefore finds no column and skips the property, so it is never written.
struct Linha {
    const char* coluna;  // item text and Campo; empty for a property without a column
    const char* chave;
    uint8_t tipo;
};

// The boleto: beneficiary account, payer, title data.
const Linha kTitulo[] = {
    {"LOCAL_PAGAMENTO", "TituloLocalPagamento", 0},
    {"CONTA_CORRENTE_DEFAULT", "CedenteContaNumero", 0},
    {"DIGITO_CONTA_CORRENTE_DEFAULT", "CedenteContaNumeroDV", 0},
    {"CODIGO_EMPRESA_BANCO", "CedenteConvenioNumero", 0},
    {"CODIGO_BANCO", "CedenteContaCodigoBanco", 0},
    {"CNPJ_CLIENTE", "SacadoCPFCNPJ", 0},
    {"EMAIL_FINANCEIRO", "SacadoEmail", 0},
    {"ENDERECO_NUMERO_PLUGBOLETO", "SacadoEnderecoNumero", 0},
    {"BAIRRO", "SacadoEnderecoBairro", 0},
    {"CEP", "SacadoEnderecoCep", 0},
    {"CIDADE", "SacadoEnderecoCidade", 0},
    {"COMPLEMENTO_CEDENTE", "SacadoEnderecoComplemento", 0},
    {"ENDERECO", "SacadoEnderecoLogradouro", 0},
    {"SacadoEnderecoPais", "SacadoEnderecoPais", 0},
    {"UF", "SacadoEnderecoUf", 0},
    {"NOME_CLIENTE", "SacadoNome", 0},
    {"SacadoTelefone", "SacadoTelefone", 0},
    {"SacadoCelular", "SacadoCelular", 0},
    {"DATA_EMISSAO", "TituloDataEmissao", 0},
    {"DATA_VENCIMENTO", "TituloDataVencimento", 0},
    {"NUMERO_TITULO_BANCO", "TituloNossoNumero", 0},
    {"NUMERO_TITULO", "TituloNumeroDocumento", 0},
    {"VALOR", "TituloValor", 6},
    {"ACEITE_COBRANCA", "TituloAceite", 0},
    {"ESPECIE_BOLETO", "TituloDocEspecie", 0},
    {"", "TituloCodDesconto", 0},
    {"DATA_DESCONTO", "TituloDataDesconto", 0},
    {"DESCONTO", "TituloValorDescontoTaxa", 0},
    {"", "TituloCodDesconto2", 0},
    {"", "TituloDataDesconto2", 0},
    {"", "TituloValorDescontoTaxa2", 0},
    {"", "TituloCodigoJuros", 0},
    {"", "TituloDataJuros", 0},
    {"", "TituloValorJuros", 0},
    {"", "TituloCodigoMulta", 0},
    {"", "TituloDataMulta", 0},
    {"MULTA", "TituloValorMultaTaxa", 0},
    {"", "TituloCodProtesto", 0},
    {"DIAS_PROTESTO", "TituloPrazoProtesto", 0},
    {"", "TituloCodBaixaDevolucao", 0},
    {"", "TituloPrazoBaixa", 0},
    {"", "TituloSacadorAvalista", 0},
    {"", "TituloSacadorAvalistaEndereco", 0},
    {"", "TituloSacadorAvalistaCidade", 0},
    {"", "TituloSacadorAvalistaCEP", 0},
    {"", "TituloSacadorAvalistaUF", 0},
    {"", "TituloInscricaoSacadorAvalista", 0},
    {"", "TituloEmissaoBoleto", 0},
    {"", "TituloCategoria", 0},
    {"", "TituloPostagemBoleto", 0},
    {"", "TituloCodEmissaoBloqueto", 0},
    {"", "TituloOutrosAcrescimos", 0},
    {"", "TituloInformacoesAdicionais", 0},
    {"", "TituloInstrucoes", 0},
    {"", "TituloParcela", 0},
    {"", "TituloVariacaoCarteira", 0},
    {"", "TituloCodigoReferencia", 0},
    {"", "TituloTipoCobranca", 0},
};
// Counts the rows at compile time: adding or removing a row means changing this number, as with
// the other tables.
static_assert(std::size(kTitulo) == 58);

// The registration tables: the item text is the property, the entry only carries its Tipo.
struct Propriedade {
    // Campo and ChaveJSON stay empty, so DadosParaJSON uses nome both as the property and as the
    // column it reads. For example, ContaValidacaoAtiva is read from a column of that name and
    // written as true or false.
    const char* nome;
    uint8_t tipo;
};

const Propriedade kCedente[] = {
    {"CedenteRazaoSocial", 0},        {"CedenteNomeFantasia", 0},   {"CedenteCPFCNPJ", 0},
    {"CedenteEnderecoLogradouro", 0}, {"CedenteEnderecoNumero", 0}, {"CedenteEnderecoComplemento", 0},
    {"CedenteEnderecoBairro", 0},     {"CedenteEnderecoCEP", 0},    {"CedenteEnderecoCidadeIBGE", 0},
    {"CedenteTelefone", 0},           {"CedenteEmail", 0},
};
static_assert(std::size(kCedente) == 11);

const Propriedade kConta[] = {
    {"ContaCodigoBanco", 0},        {"ContaAgencia", 0},
    {"ContaAgenciaDV", 0},          {"ContaNumero", 0},
    {"ContaNumeroDV", 0},           {"ContaTipo", 0},
    {"ContaCodigoBeneficiario", 0}, {"ContaCodigoEmpresa", 0},
    {"ContaValidacaoAtiva", 3},     {"ContaImpressaoAtualizada", 3},
};
static_assert(std::size(kConta) == 10);

const Propriedade kConvenio[] = {
    {"ConvenioNumero", 0},
    {"ConvenioDescricao", 0},
    {"ConvenioCarteira", 0},
    {"ConvenioEspecie", 0},
    {"ConvenioPadraoCNAB", 0},
    {"ConvenioReiniciarDiariamente", 3},
    {"ConvenioNumeroRemessa", 0},
    {"ConvenioUtilizaVan", 3},
    {"Conta", 2},
    {"ConvenioDensidaDeRemessa", 2},  // the service's own spelling
    {"ConvenioApiId", 0},
    {"ConvenioApiKey", 0},
    {"ConvenioApiSecret", 0},
    {"ConvenioEstacao", 0},
    {"ConvenioNossoNumeroBanco", 3},
};
static_assert(std::size(kConvenio) == 15);

// An existing table is left untouched. Otherwise the table is allocated with one entry per row, in
// array order, which is the order DadosParaJSON inserts the properties.
template <size_t N>
void criaRegistro(TListaMapeamento*& tabela, const Propriedade (&linhas)[N]) {
    if (tabela) return;
    tabela = new TListaMapeamento();
    for (const Propriedade& p : linhas) tabela->Add(QLatin1String(p.nome), new TDeDadosParaJSON({}, {}, p.tipo));
}

}  // namespace

// Each table is built only while its pointer is null, so repeated calls change nothing; after a
// single table is freed, only that one is rebuilt.
void CriaMapeamentoPlugBoleto() {
    if (!MapeamentoTitulo) {
        MapeamentoTitulo = new TListaMapeamento();
        for (const Linha& l : kTitulo)
            MapeamentoTitulo->Add(QLatin1String(l.coluna),
                                  new TDeDadosParaJSON(QLatin1String(l.coluna), QLatin1String(l.chave), l.tipo));
    }
    if (!MapeamentoImpressao) {
        MapeamentoImpressao = new TListaMapeamento();
        // A single entry: the column TIPO_IMPRESSAO_PLUGBOLETO, written as the JSON integer
        // TipoImpressao.
        MapeamentoImpressao->Add(
            QStringLiteral("TIPO_IMPRESSAO_PLUGBOLETO"),
            new TDeDadosParaJSON(QStringLiteral("TIPO_IMPRESSAO_PLUGBOLETO"), QStringLiteral("TipoImpressao"), 2));
    }
    criaRegistro(MapeamentoCedente, kCedente);
    criaRegistro(MapeamentoConta, kConta);
    criaRegistro(MapeamentoConvenio, kConvenio);
}

// A null table is ignored. The entries are deleted one by one before the list, and the pointer is
// set to null, so a second call does nothing and the create call can rebuild the table.
void LiberaMapeamento(TListaMapeamento*& Tabela) {
    if (!Tabela) return;
    for (int i = 0; i < Tabela->Count(); ++i) {
        try {
            delete Tabela->Entrada(i);
        } catch (...) {
            // one bad entry must not keep the others from being freed
        }
    }
    delete Tabela;
    Tabela = nullptr;
}

// Frees all five tables in turn, leaving each pointer null.
void LiberaMapeamentoPlugBoleto() {
    LiberaMapeamento(MapeamentoTitulo);
    LiberaMapeamento(MapeamentoImpressao);
    LiberaMapeamento(MapeamentoCedente);
    LiberaMapeamento(MapeamentoConta);
    LiberaMapeamento(MapeamentoConvenio);
}
