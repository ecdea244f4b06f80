// The boleto field-mapping tables: their content and order, their life from load to unload,
// and a database row turned into the service's request through them.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <optional>

#include "integration/U_MapeamentoDadosPlugBoleto.h"
#include "module/ModuleLifecycle.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"
#include "tests/support/ModuleFixture.h"

namespace {

// Each test starts from the fixture's state, and these tests expect the module's mapping tables to
// be built there. They assert that the global pointers are non-null before dereferencing them.
class MapeamentoTest : public ModuleFixture {};

// Gives each item's JSON key, or the item's text when the entry has no key. Registration tables
// have empty keys, so for them this yields the property names held in the item texts.
QStringList chaves(const TListaMapeamento& t) {
    QStringList out;
    for (const auto& i : t.Itens()) out << (i.entrada->ChaveJSON.isEmpty() ? i.texto : i.entrada->ChaveJSON);
    return out;
}

// Checks four things: the title table's size, sampled positions with their column, key and Tipo,
// that each item's text equals its entry's Campo, and how lookup by text behaves.
TEST_F(MapeamentoTest, TheTitleTableHoldsItsEntriesInOrder) {
    ASSERT_TRUE(MapeamentoTitulo);
    const TListaMapeamento& t = *MapeamentoTitulo;
    // ASSERT rather than EXPECT, so the indexed Texto and Entrada calls below never run past the
    // end of a shorter table.
    ASSERT_EQ(t.Count(), 58);
    struct Caso {
        int pos;
        const char* coluna;
        const char* chave;
        int tipo;
    };
    // An empty coluna marks a property with no database column, as at positions 25 and 57. Its
    // text and Campo are both empty.
    const Caso casos[] = {
        {0, "LOCAL_PAGAMENTO", "TituloLocalPagamento", 0},
        {1, "CONTA_CORRENTE_DEFAULT", "CedenteContaNumero", 0},
        {13, "SacadoEnderecoPais", "SacadoEnderecoPais", 0},
        {16, "SacadoTelefone", "SacadoTelefone", 0},
        {17, "SacadoCelular", "SacadoCelular", 0},
        {22, "VALOR", "TituloValor", 6},
        {25, "", "TituloCodDesconto", 0},
        {26, "DATA_DESCONTO", "TituloDataDesconto", 0},
        {36, "MULTA", "TituloValorMultaTaxa", 0},
        {38, "DIAS_PROTESTO", "TituloPrazoProtesto", 0},
        {57, "", "TituloTipoCobranca", 0},
    };
    // The trace prints the position, so a failing field names the row of casos it came from.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pos);
        EXPECT_EQ(t.Texto(c.pos), QLatin1String(c.coluna));
        EXPECT_EQ(t.Entrada(c.pos)->Campo, QLatin1String(c.coluna));
        EXPECT_EQ(t.Entrada(c.pos)->ChaveJSON, QLatin1String(c.chave));
        EXPECT_EQ(t.Entrada(c.pos)->Tipo, c.tipo);
    }
    // isEmpty and the comparison convert to 0 or 1, so these sums count matching items.
    int vazios = 0, tipo6 = 0;
    for (const auto& i : t.Itens()) {
        vazios += i.texto.isEmpty();
        tipo6 += i.entrada->Tipo == 6;
        // Holds for every item, not only the sampled ones: an item's text is always its entry's
        // column.
        EXPECT_EQ(i.texto, i.entrada->Campo);
        EXPECT_TRUE(i.entrada->Tipo == 0 || i.entrada->Tipo == 6);
    }
    // 29 empty texts out of 58 leave 29 columns to read. That is the size of the JSON built from a
    // database row in the test further down.
    EXPECT_EQ(vazios, 29);
    EXPECT_EQ(tipo6, 1);
    // The empty text finds only the first property without a column.
    EXPECT_EQ(t.Busca("")->ChaveJSON, "TituloCodDesconto");
    // Lookup is by exact text: "CEP" is found, "cep" is not, and an unknown text gives nullptr
    // rather than throwing.
    EXPECT_EQ(t.Busca("CEP")->ChaveJSON, "SacadoEnderecoCep");
    EXPECT_EQ(t.Busca("cep"), nullptr);
    EXPECT_EQ(t.Busca("NAO_EXISTE"), nullptr);
}

// The printing table has one integer-typed entry. The three registration tables are checked for
// their property order through chaves.
TEST_F(MapeamentoTest, ThePrintingAndRegistrationTables) {
    ASSERT_EQ(MapeamentoImpressao->Count(), 1);
    EXPECT_EQ(MapeamentoImpressao->Texto(0), "TIPO_IMPRESSAO_PLUGBOLETO");
    EXPECT_EQ(MapeamentoImpressao->Entrada(0)->Campo, "TIPO_IMPRESSAO_PLUGBOLETO");
    EXPECT_EQ(MapeamentoImpressao->Entrada(0)->ChaveJSON, "TipoImpressao");
    EXPECT_EQ(MapeamentoImpressao->Entrada(0)->Tipo, 2);

    EXPECT_EQ(chaves(*MapeamentoCedente),
              QStringList({"CedenteRazaoSocial", "CedenteNomeFantasia", "CedenteCPFCNPJ", "CedenteEnderecoLogradouro",
                           "CedenteEnderecoNumero", "CedenteEnderecoComplemento", "CedenteEnderecoBairro",
                           "CedenteEnderecoCEP", "CedenteEnderecoCidadeIBGE", "CedenteTelefone", "CedenteEmail"}));
    EXPECT_EQ(chaves(*MapeamentoConta),
              QStringList({"ContaCodigoBanco", "ContaAgencia", "ContaAgenciaDV", "ContaNumero", "ContaNumeroDV",
                           "ContaTipo", "ContaCodigoBeneficiario", "ContaCodigoEmpresa", "ContaValidacaoAtiva",
                           "ContaImpressaoAtualizada"}));
    EXPECT_EQ(chaves(*MapeamentoConvenio),
              QStringList({"ConvenioNumero", "ConvenioDescricao", "ConvenioCarteira", "ConvenioEspecie",
                           "ConvenioPadraoCNAB", "ConvenioReiniciarDiariamente", "ConvenioNumeroRemessa",
                           "ConvenioUtilizaVan", "Conta", "ConvenioDensidaDeRemessa", "ConvenioApiId", "ConvenioApiKey",
                           "ConvenioApiSecret", "ConvenioEstacao", "ConvenioNossoNumeroBanco"}));
    // Registration items keep their property name only in the item text; Campo and ChaveJSON are
    // empty. This is why chaves falls back to the text for them.
    for (const TListaMapeamento* t : {MapeamentoCedente, MapeamentoConta, MapeamentoConvenio})
        for (const auto& i : t->Itens()) {
            EXPECT_TRUE(i.entrada->Campo.isEmpty() && i.entrada->ChaveJSON.isEmpty()) << i.texto.toStdString();
            // Expected Tipo by name: 3 for the five yes/no properties, 2 for Conta and
            // ConvenioDensidaDeRemessa, and 0 for all others. The conversion tests show 3 becoming
            // a boolean and 2 a whole number.
            const int esperado =
                QStringList{"ContaValidacaoAtiva", "ContaImpressaoAtualizada", "ConvenioReiniciarDiariamente",
                            "ConvenioUtilizaVan", "ConvenioNossoNumeroBanco"}
                        .contains(i.texto)
                    ? 3
                : QStringList{"Conta", "ConvenioDensidaDeRemessa"}.contains(i.texto) ? 2
                                                                                     : 0;
            EXPECT_EQ(i.entrada->Tipo, esperado) << i.texto.toStdString();
        }
}

// The tables are expected to survive libExit, to be gone after unload, and to be rebuilt with the
// same sizes by load.
TEST_F(MapeamentoTest, TheTablesLiveFromLoadToUnloadAndComeBackOnTheNextLoad) {
    EXPECT_TRUE(MapeamentoTitulo && MapeamentoImpressao && MapeamentoCedente && MapeamentoConta && MapeamentoConvenio);
    module::libExit();  // LibExit leaves them alone
    EXPECT_EQ(MapeamentoTitulo->Count(), 58);
    module::unload();
    // All five globals must be null after unload, not just the title table.
    EXPECT_FALSE(MapeamentoTitulo || MapeamentoImpressao || MapeamentoCedente || MapeamentoConta || MapeamentoConvenio);
    module::load();
    ASSERT_TRUE(MapeamentoTitulo && MapeamentoConvenio);
    EXPECT_EQ(MapeamentoTitulo->Count(), 58);
    // 15 matches the convenio key list checked in the previous test.
    EXPECT_EQ(MapeamentoConvenio->Count(), 15);

    // Releasing through a variable that already holds null must neither fail nor change the
    // variable.
    TListaMapeamento* nada = nullptr;
    LiberaMapeamento(nada);  // an empty variable is left alone
    EXPECT_EQ(nada, nullptr);
}

// A payment slip read from the database: the row is one of the seed's coupons, with the other
// columns the request needs supplied by the statement.
QStringList sqlTitulo(const char* extra = "") {
    // Returns the statement as a one-line list, the form Query::setSql takes. The extra text is
    // placed through %1 after the last selected column and before FROM, so a caller can append
    // columns.
    return {
        QStringLiteral("SELECT 'Pagável em qualquer banco' LOCAL_PAGAMENTO, '12345' CONTA_CORRENTE_DEFAULT, "
                       "'6' DIGITO_CONTA_CORRENTE_DEFAULT, '998877' CODIGO_EMPRESA_BANCO, '341' CODIGO_BANCO, "
                       "'12.345.678/0001-90' CNPJ_CLIENTE, 'financeiro@cliente.com.br' EMAIL_FINANCEIRO, "
                       "'100' ENDERECO_NUMERO_PLUGBOLETO, 'Centro' BAIRRO, '01001000' CEP, 'São Paulo' CIDADE, "
                       "NULL COMPLEMENTO_CEDENTE, 'Praça da Sé' ENDERECO, 'Brasil' SacadoEnderecoPais, 'SP' UF, "
                       "'Mercado Irmãos Ltda' NOME_CLIENTE, '1133334444' SacadoTelefone, '11988887777' SacadoCelular, "
                       "C.CRIACAO_DATA DATA_EMISSAO, C.CRIACAO_DATA DATA_VENCIMENTO, C.ID_CUPOM NUMERO_TITULO_BANCO, "
                       "C.NUMERO_CUPOM NUMERO_TITULO, C.VALOR_TOTAL VALOR, 'N' ACEITE_COBRANCA, 'DM' ESPECIE_BOLETO, "
                       "C.CRIACAO_DATA DATA_DESCONTO, 0 DESCONTO, 2 MULTA, 30 DIAS_PROTESTO, "
                       "2 TIPO_IMPRESSAO_PLUGBOLETO, 1 ContaValidacaoAtiva, 0 ContaImpressaoAtualizada%1 "
                       "FROM ORVEX_PDV.CUPOM C WHERE C.ID_CUPOM = 2")
            .arg(QLatin1String(extra))};
}

// Reads coupon 2 through the full title table. It then reads the printing table and two conta
// entries from the same open row.
TEST_F(MapeamentoTest, ADatabaseRowBecomesTheRequestThroughATable) {
    orvex::db::Query q;
    q.setDatabaseName("Data_Base");
    q.setSql(sqlTitulo());
    q.open();
    // DadosParaJSON reads the query's current record, so the query must be open on a row first.
    const QJsonObject json = DadosParaJSON(q, *MapeamentoTitulo);
    // Properties without a column are left out; the others come with the column's value.
    EXPECT_EQ(json.size(), 29);
    EXPECT_FALSE(json.contains("TituloCodDesconto"));
    EXPECT_EQ(json["TituloLocalPagamento"].toString(), "Pagável em qualquer banco");
    EXPECT_EQ(json["SacadoEnderecoCidade"].toString(), "São Paulo");
    EXPECT_EQ(json["TituloDataEmissao"].toString(), "10/12/2026");  // the coupon's 2026-12-10 10:40:02
    // Tipo 6 values come out as text with exactly two decimals and a comma separator.
    EXPECT_EQ(json["TituloValor"].toString(), "123,45");            // two decimals, decimal comma
    EXPECT_EQ(json["TituloNumeroDocumento"].toString(), "8834");
    EXPECT_EQ(json["TituloPrazoProtesto"].toString(), "30");
    // A NULL column still produces its property, as JSON null, rather than being dropped. The next
    // check confirms the key is present.
    EXPECT_TRUE(json["SacadoEnderecoComplemento"].isNull());
    EXPECT_TRUE(json.contains("SacadoEnderecoComplemento"));

    const QJsonObject impressao = DadosParaJSON(q, *MapeamentoImpressao);
    // Tipo 2 writes a JSON number, not a string: the column holds 2 and the output is the bare
    // number.
    EXPECT_EQ(QJsonDocument(impressao).toJson(QJsonDocument::Compact), R"({"TipoImpressao":2})");

    // The registration tables take the column of the property's own name; yes/no becomes a boolean.
    TListaMapeamento parte;
    parte.Add("ContaValidacaoAtiva", MapeamentoConta->Busca("ContaValidacaoAtiva"));
    parte.Add("ContaImpressaoAtualizada", MapeamentoConta->Busca("ContaImpressaoAtualizada"));
    const QJsonObject conta = DadosParaJSON(q, parte);
    // QJsonObject keeps its keys sorted, so the compact text lists ContaImpressaoAtualizada first
    // whatever the order of Add.
    EXPECT_EQ(QJsonDocument(conta).toJson(QJsonDocument::Compact),
              R"({"ContaImpressaoAtualizada":false,"ContaValidacaoAtiva":true})");
}

// Checks that a missing column, a value not fitting its Tipo, and a query with no current record
// each raise orvex::Error.
TEST_F(MapeamentoTest, ARowThatDoesNotFitIsRefusedNamingTheColumn) {
    orvex::db::Query q;
    q.setDatabaseName("Data_Base");
    // A column missing from the row.
    q.setSql({"SELECT C.VALOR_TOTAL VALOR FROM ORVEX_PDV.CUPOM C WHERE C.ID_CUPOM = 1"});
    q.open();
    try {
        // The row has only VALOR. The first title item, LOCAL_PAGAMENTO at position 0, is missing,
        // and the message is expected to name it.
        DadosParaJSON(q, *MapeamentoTitulo);
        FAIL() << "a missing column was accepted";
    } catch (const orvex::Error& e) {
        EXPECT_TRUE(e.message().contains("LOCAL_PAGAMENTO")) << e.message().toStdString();
    }
    // A whole number that is not one, a yes/no that is neither.
    TDeDadosParaJSON inteiro("N", "Numero", 2), simNao("S", "Ativo", 3);
    // 2.5 is not a whole number for Tipo 2, and 'talvez' is neither yes nor no for Tipo 3, so both
    // must be refused.
    for (auto [entrada, sql] :
         {std::pair{&inteiro, "SELECT 2.5 N FROM DUAL"}, std::pair{&simNao, "SELECT 'talvez' S FROM DUAL"}}) {
        TListaMapeamento uma;
        uma.Add(entrada->Campo, entrada);
        q.setSql({sql});
        q.open();
        EXPECT_THROW(DadosParaJSON(q, uma), orvex::Error) << sql;
    }
    // No current record.
    q.setSql({"SELECT 1 N FROM DUAL WHERE 1 = 0"});
    q.open();
    TListaMapeamento uma;
    uma.Add("N", &inteiro);
    EXPECT_THROW(DadosParaJSON(q, uma), orvex::Error);
}

// Each case selects one expression as column V and converts it with the given Tipo into property
// P. For example, 0.125 with Tipo 6 rounds to "0,13", and -0.001 gives "0,00" with no minus sign.
// For Tipo 2, '1e3' becomes 1000, while 20 digits exceed a 64-bit integer and are refused.
TEST_F(MapeamentoTest, NumbersAreCarriedExactlyInTheFormOfTheirTipoOrRefusedNamingTheColumn) {
    struct Caso {
        const char* valor;  // the column V's expression
        uint8_t tipo;
        const char* json;  // the property's compact JSON, nullptr: refused naming V
        // The server's answer where it differs: its numeric literal is exact, not a double.
        std::optional<const char*> servidor = std::nullopt;
    } casos[] = {
        {"9007199254740993", 2, "9007199254740993"},
        {"9223372036854775807", 2, "9223372036854775807"},
        {"'9007199254740993'", 2, "9007199254740993"},
        {"'007'", 2, "7"},
        {"'1e3'", 2, "1000"},
        {"'99999999999999999999'", 2, nullptr},
        {"9007199254740992.0", 2, nullptr, "9007199254740992"},  // a double at 2^53 may stand for its neighbour
        {"2.5", 2, nullptr},
        {"'12345678901234567.89'", 6, "\"12345678901234567,89\""},
        {"9223372036854775807", 6, "\"9223372036854775807,00\""},
        // A floating value that cannot hold the cents; the server's numeric holds them exactly.
        {"12345678901234567.89", 6, nullptr, "\"12345678901234567,89\""},
        {"123.45", 6, "\"123,45\""},
        {"'-0.10'", 6, "\"-0,10\""},
        {"-0.001", 6, "\"0,00\""},
        {"0.125", 6, "\"0,13\""},
        {"'1.005'", 6, nullptr},  // a fraction of a cent written in the text would be lost
        {"'1,5'", 6, nullptr},
        {"2.5", 0, "\"2,5\""},  // text properties carry numbers in the amounts' form
        {"-0.5", 0, "\"-0,5\""},
        {"9007199254740993", 0, "\"9007199254740993\""},
        {"'2.5'", 0, "\"2.5\""},             // a text column stays as written
        {"9007199254740993.0", 0, nullptr, "\"9007199254740993\""},  // a double beyond 2^53 may stand for its neighbour
    };
    orvex::db::Query q;
    q.setDatabaseName("Data_Base");
    // Taken by value, so c.json can be replaced for the server run without altering the table.
    for (Caso c : casos) {
        SCOPED_TRACE(std::string(c.valor) + " Tipo " + std::to_string(c.tipo));
        // On the server, numeric literals stay exact, so cases that are refused locally as doubles
        // may have a different expected result there.
        if (onServer() && c.servidor) c.json = *c.servidor;
        TDeDadosParaJSON entrada("V", "P", c.tipo);
        TListaMapeamento uma;
        uma.Add("V", &entrada);
        q.setSql({QStringLiteral("SELECT %1 V FROM DUAL").arg(QLatin1String(c.valor))});
        q.open();
        try {
            const QJsonObject json = DadosParaJSON(q, uma);
            const QByteArray texto = QJsonDocument(json).toJson(QJsonDocument::Compact);
            // A case expecting a refusal that instead returns a result fails here against the
            // "(refused)" marker.
            EXPECT_EQ(texto, c.json ? QByteArray("{\"P\":") + c.json + "}" : QByteArray("(refused)"));
        } catch (const orvex::Error& e) {
            // A refusal passes only where json is nullptr, and only if the message names column V.
            EXPECT_EQ(c.json, nullptr) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("column V")) << e.message().toStdString();
        }
        // Closed before the next iteration sets new SQL and reopens.
        q.close();
    }
}

}  // namespace
