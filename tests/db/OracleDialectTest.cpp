// The module's Oracle statements run unchanged on the embedded engine and answer as Oracle would.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDateTime>

#include "platform/core/Exceptions.h"
#include "platform/db/OracleDialect.h"
#include "platform/db/Values.h"
#include "tests/support/TestDatabase.h"

namespace {

// One statement, given as the lines Query::setSql takes, with its named parameters and its
// expected rows in TestDatabase::rows text form.
struct Case {
    const char* name;
    QStringList sql;
    QList<QPair<QString, QVariant>> params;
    QString expected;
};

// Each test starts on its own freshly seeded TestDatabase.
class OracleDialectTest : public ::testing::Test {
protected:
    TestDatabase db;
};

// Each statement as the module writes it, on the seeded database.
TEST_F(OracleDialectTest, StatementsAnswerAsOracleWould) {
    // Fixtures that the seed does not carry: a payment method whose species and settlement
    // type no longer exist, an open offline coupon, and one covered by a queued closing.
    db.exec(
        "INSERT INTO ORVEX_PDV.FORMA_PAGAMENTO VALUES (20, 20, 'CONVÊNIO ANTIGO', 4, 1, 99, NULL, 99, '99', 1, 'X', "
        "0)");
    db.exec("INSERT INTO ORVEX_PDV.CUPOM VALUES (50, 3, 5000, '2026-12-12 10:00:00', 12.5, NULL, NULL, 9001)");
    db.exec("INSERT INTO ORVEX_PDV.CUPOM VALUES (51, 4, 5001, '2026-12-12 10:00:00', 7.0, NULL, NULL, 9002)");
    db.exec("INSERT INTO ORVEX_PDV.FILA_RECEPCAO_FECHAMENTO VALUES (2, 4, '2026-12-12 22:00:00', 777)");

    // Counts a terminal's offline coupons that no closing covers, including a queued closing after
    // the coupon's day whose offline closing is not yet in FECHAMENTO; the '--' comment in the
    // middle must end at its line break, or the conditions after it would be lost.
    const QString offlineOpen =
        "SELECT COUNT(1) QTDE\nFROM ORVEX_PDV.CUPOM C\nWHERE C.SEQUENCIAL_PDV = :P_SEQUENCIAL_PDV\n"
        "AND C.ID_FECHAMENTO IS NULL\nAND C.ID_FECHAMENTO_OFFLINE IS NULL\nAND C.ID_CUPOM_OFFLINE IS NOT NULL\n"
        "AND C.CRIACAO_DATA >= TO_DATE('01/01/2021', 'DD/MM/YYYY') --QUANDO CRIADO O REGISTRO PARA TABELA DE ABERTURA\n"
        "AND NOT EXISTS (SELECT 1\nFROM ORVEX_PDV.FECHAMENTO F\nWHERE F.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV\n"
        "AND F.DATA_FECHAMENTO > C.CRIACAO_DATA\nAND F.DATA_ABERTURA <= C.CRIACAO_DATA)\nAND NOT EXISTS\n(SELECT 1\n"
        "FROM ORVEX_PDV.FILA_RECEPCAO_FECHAMENTO FF\nWHERE FF.SEQUENCIAL_PONTO_VENDA = C.SEQUENCIAL_PDV\n"
        "AND FF.DATA > TRUNC(C.CRIACAO_DATA)\nAND NOT EXISTS\n(SELECT 1\nFROM ORVEX_PDV.FECHAMENTO F\n"
        "WHERE FF.ID_FECHAMENTO_OFFLINE = F.ID_FECHAMENTO_OFFLINE\nAND FF.SEQUENCIAL_PONTO_VENDA = F.SEQUENCIAL_PDV))";
    // Lower-case text with DECODE(:p_codigo_empresa, 0, column, :p_codigo_empresa): the same
    // parameter appears twice, and 0 lets every company through, as the cases with 0 and 2 show.
    const QStringList guard{"select p.codigo_empresa, pd.sequencial_pdv, pd.modo_integracao, pd.codigo_pdv",
                            "from orvex_pdv.parametro_empresa p,",
                            "orvex_pdv.pdv pd",
                            "where p.codigo_empresa = pd.codigo_empresa",
                            "and nvl(pd.ativo,0) = 1",
                            "and p.codigo_empresa = decode(:p_codigo_empresa ,0, p.codigo_empresa,:p_codigo_empresa)",
                            "and pd.modo_integracao in ('ONLINE','OFFLINE')",
                            "and exists (select 1",
                            "from orvex_pdv.cupom c",
                            "where c.sequencial_pdv = pd.sequencial_pdv)",
                            "order by p.codigo_empresa"};
    // Groups active offline terminals by their service settings, sorts by count and keeps the
    // first group with ROWNUM = 1 over an ordered subquery, a form accepted here, unlike ROWNUM
    // beside an ORDER BY of its own level, which is refused below.
    const QString wsParams =
        "select q.* from( select count(p.SEQUENCIAL_PDV) qtde, p.WS_WSTAVI_HOST, p.WS_WSTAVI_URL, p.WS_WSTAVI_PORTA, "
        "p.WS_WSTAVI_SERVICO from orvex_pdv.pdv p where p.MODO_INTEGRACAO = 'OFFLINE' and p.WS_WSTAVI_HOST is not null "
        "and p.WS_WSTAVI_URL is not null and p.WS_WSTAVI_PORTA is not null and p.WS_WSTAVI_SERVICO is not null and "
        "nvl(p.ATIVO,0) = 1 and p.sequencial_pdv = decode(:pSequencialPDV, 0, p.sequencial_pdv, :pSequencialPDV) "
        "group by p.WS_WSTAVI_HOST, p.WS_WSTAVI_URL, p.WS_WSTAVI_PORTA, p.WS_WSTAVI_SERVICO order by qtde desc) q "
        "where rownum = 1";
    // Lines carry leading and trailing spaces; openingHistory reuses three of them and swaps only
    // the condition.
    const QStringList cashHistory{"SELECT P.CODIGO_EMPRESA ", "  FROM ORVEX_PDV.PARAMETRO_EMPRESA  P ",
                                  " WHERE P.SEQUENCIAL_HIST_FECHAMENTO = :PCODIGO_HISTORICO ",
                                  " ORDER BY P.CODIGO_EMPRESA "};
    const QStringList openingHistory{cashHistory[0], cashHistory[1],
                                     " WHERE P.SEQUENCIAL_HIST_ABERTURA = :PCODIGO_HISTORICO ", cashHistory[3]};
    // Whether another payment method of the same type exists; the record's own ID is left out by
    // <>.
    const QStringList onePerType{"SELECT 1 ", "  FROM ORVEX_PDV.FORMA_PAGAMENTO  P ",
                                 " WHERE P.TIPO_PAGAMENTO     = :TIPO_PAGAMENTO ",
                                 "   AND P.ID_FORMA_PAGAMENTO <> :ID_FORMA_PAGAMENTO "};
    const QStringList bankHistory{"SELECT /*PRG# 9066*/",
                                  "HB.DESCRICAO",
                                  "FROM ORVEX_FIN.HISTORICO_BANCARIO HB,",
                                  "ORVEX_FIN.ESPECIE_MOVIMENTO EM",
                                  "WHERE HB.CODIGO_ESPECIE_MOVIMENTO = EM.CODIGO_ESPECIE_MOVIMENTO",
                                  "AND HB.CODIGO_HISTORICO_BANCARIO =:COD_HISTORICO",
                                  "AND EM.TIPO = 'C'",
                                  "AND HB.GERA_CREDITO_INDEFINIDO = 0"};
    // Two (+) outer joins inside an ordered subquery: payment methods without a species or
    // settlement type still appear with those columns empty, as row 20 does at the end of its
    // expected text.
    const QString list =
        "SELECT /*PRG# 9065*/ * FROM( \nSELECT FP.*,\nEC.DESCRICAO ESPECIE_COBRANCA,\nTB.DESCRICAO TIPO_BAIXA\n"
        "FROM ORVEX_PDV.FORMA_PAGAMENTO FP,\nORVEX_FIN.ESPECIE_COBRANCA EC,\nORVEX_FIN.TIPO_BAIXA TB\n"
        "WHERE FP.ID_ESPECIE_COBRANCA = EC.ID_ESPECIE_COBRANCA(+)\nAND FP.CODIGO_TIPO_BAIXA   = "
        "TB.CODIGO_TIPO_BAIXA(+)\n"
        "ORDER BY FP.CODIGO_FORMA_PAGAMENTO\n)";
    // %1 is replaced by a kind list before running; passing TIPO itself makes TIPO IN (TIPO) hold
    // for every row whose TIPO is not NULL, so the count is every row with RECEBER = 1, 9 here.
    const QString settlement =
        "SELECT /*PRG# 9066*/ CODIGO_TIPO_BAIXA \"Código\", DESCRICAO \"Descrição\", DECODE(TIPO, 'C', 'Cheque "
        "Pré-Datado', 'B', 'Banco', 'N', 'Cancelamento', 'D', 'A Vista', 'F', 'Desconto Folha', 'V', 'Conversão', "
        "'P', 'Nota Promissória') \"Tipo\" FROM ORVEX_FIN.TIPO_BAIXA WHERE TIPO IN ( %1 ) AND RECEBER = 1 ORDER BY "
        "DESCRICAO";
    // Accented quoted aliases, which the filter cases below name in double quotes.
    const QString species =
        "SELECT /*PRG# 9066*/ ID_ESPECIE_COBRANCA \"Código\", DESCRICAO \"Descrição\" FROM "
        "ORVEX_FIN.ESPECIE_COBRANCA ORDER BY DESCRICAO";

    // Parameters are bound by name, ':1' included, and may arrive as doubles; NVL('', 'vazio')
    // gives 'vazio' because an empty text counts as NULL; the ROWNUM and OFFSET/FETCH cases take
    // rows off a descending order, 99;91, then with one skipped, 91;90.
    const Case cases[] = {
        {"company name",
         {"select RAZAO_SOCIAL NOME from ORVEX_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"},
         {{"empresa", 2.0}},
         "Supermercado Boa Vista Ltda"},
        {"package function without parentheses", {"select ORVEX.PKG_ORVEX.Get_Empresa EMPRESA from dual"}, {}, "1"},
        {"package function in a condition",
         {"SELECT CODIGO_EMPRESA FROM ORVEX_FIS.EMPRESA", " WHERE CODIGO_EMPRESA = ORVEX.PKG_ORVEX.GET_EMPRESA"},
         {},
         "1"},
        {"permissions",
         {"SELECT NVL(orvex.pkg_orvex.get_NO_INSERT,0) NO_INSERT, NVL(orvex.pkg_orvex.get_NO_UPDATE,0) NO_UPDATE, "
          "NVL(orvex.pkg_orvex.get_NO_DELETE,0) NO_DELETE from DUAL"},
         {},
         "0|0|0"},
        {"lookup with condition",
         {"SELECT DESCRICAO FROM ORVEX_FIN.TIPO_BAIXA WHERE CODIGO_TIPO_BAIXA = :1",
          "AND (TIPO IN ('B','N') AND RECEBER = 1)"},
         {{"1", 8}},
         "CRÉDITO DE CARTÃO EM CONTA"},
        {"lookup refused by condition",
         {"SELECT DESCRICAO FROM ORVEX_FIN.TIPO_BAIXA WHERE CODIGO_TIPO_BAIXA = :1",
          "AND (TIPO IN ('B','N') AND RECEBER = 1)"},
         {{"1", 3}},
         ""},
        {"next code",
         {"SELECT NVL(MAX(CODIGO_FORMA_PAGAMENTO),0)+1 SEQUENCIAL FROM ORVEX_PDV.FORMA_PAGAMENTO"},
         {},
         "21"},
        {"next code of an empty table",
         {"SELECT NVL(MAX(CHAVE),0)+1 SEQUENCIAL FROM ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO"},
         {},
         "1"},
        {"criteria table opens empty",
         {"select rpad(' ', 2) conector, rpad(' ', 30) campo, rpad(' ', 15) operador, rpad(' ', 40) valor1,",
          "rpad(' ', 40) valor2 from dual where 1 = 0"},
         {},
         ""},
        {"outer joins keep rows without a match",
         {list},
         {},
         "1|1|DINHEIRO|1|1|1|204||01|1||0|CARTEIRA|;2|2|CHEQUE|2|1|5|204|3|02|1||0|CHEQUE|CHEQUE PRÉ-DATADO;"
         "3|3|CARTÃO DE CRÉDITO|3|1|3|201|8|03|1||0|CARTÃO DE CRÉDITO|CRÉDITO DE CARTÃO EM CONTA;"
         "4|4|OUTROS|4|1|1|||99|1|CONVÊNIO EMPRESA|0|CARTEIRA|;"
         "5|5|CARTÃO DE DÉBITO|3|1|4|202|8|04|1||0|CARTÃO DE DÉBITO|CRÉDITO DE CARTÃO EM CONTA;"
         "6|6|DUPLICATA|6|1|6|||14|0||0|DUPLICATA|;7|7|VALE REFEIÇÃO|7|1|8|205|1|11|1||0|VALE REFEIÇÃO|DEPÓSITO "
         "BANCÁRIO;"
         "8|8|BOLETO BANCÁRIO|10|1|2|204|1|15|1||1|BOLETO BANCÁRIO|DEPÓSITO BANCÁRIO;"
         "9|9|CREDIÁRIO LOJA|11|0|10||2|05|0||0|CREDIÁRIO PRÓPRIO|CANCELAMENTO DE TÍTULO;"
         "20|20|CONVÊNIO ANTIGO|4|1|99||99|99|1|X|0||"},
        {"filter and sort sections around the list",
         {"SELECT CODIGO_FORMA_PAGAMENTO, DESCRICAO FROM (" + list + ")", "/* Clausula WHERE */", "WHERE ",
          "  \"DESCRICAO\" LIKE '%CART%'", "/* Clausula ORDER BY */", "ORDER BY \"DESCRICAO\" "},
         {},
         "3|CARTÃO DE CRÉDITO;5|CARTÃO DE DÉBITO"},
        {"LIKE respects case",
         {"SELECT * FROM (" + species + ")", "/* Clausula WHERE */", "WHERE \"Descrição\" LIKE '%crédito%' ",
          "/* Clausula ORDER BY */"},
         {},
         ""},
        {"UPPER knows accented letters",
         {"SELECT * FROM (", species, ")", "/* Clausula WHERE */", "WHERE Upper(\"Descrição\") LIKE '%CRÉDITO%' ",
          "/* Clausula ORDER BY */", "ORDER BY \"Código\""},
         {},
         "3|CARTÃO DE CRÉDITO"},
        {"LOWER knows accented letters",
         {"SELECT * FROM (", species, ")", "/* Clausula WHERE */", "WHERE Lower(\"Descrição\") LIKE 'cartão%' ",
          "/* Clausula ORDER BY */"},
         {},
         "3|CARTÃO DE CRÉDITO;4|CARTÃO DE DÉBITO"},
        {"NOT LIKE and ESCAPE",
         {"SELECT CODIGO FROM ORVEX_FIN.MEIO_PAGAMENTO_NFE WHERE DESCRICAO NOT LIKE '%a%' "
          "AND DESCRICAO LIKE '%!_%' ESCAPE '!' OR CODIGO = '90'"},
         {},
         "90"},
        {"DECODE with the cheque kind", {settlement.arg("'C'")}, {}, "3|CHEQUE PRÉ-DATADO|Cheque Pré-Datado"},
        {"kind list TIPO lets every kind through", {"SELECT COUNT(*) FROM (" + settlement.arg("TIPO") + ")"}, {}, "9"},
        {"concatenation skips NULL as Oracle does",
         {"SELECT 'a' || NULL || 'b' X, NVL('', 'vazio') Y FROM DUAL"},
         {},
         "ab|vazio"},
        {"means-of-payment list",
         {"SELECT CODIGO,", "DESCRICAO,", "CODIGO || ' - ' || DESCRICAO FORMA_PAGAMENTO",
          "FROM ORVEX_FIN.V_MEIO_PAGAMENTO_NFE", "ORDER BY CODIGO"},
         {},
         ""},  // checked below: 23 rows
        {"dates sort as dates",
         {"SELECT ID_CUPOM FROM ORVEX_PDV.CUPOM ORDER BY CRIACAO_DATA"},
         {},
         "6;5;3;4;1;2;50;51"},
        {"TO_DATE between two days",
         {"SELECT * FROM (SELECT ID_CUPOM, CRIACAO_DATA FROM ORVEX_PDV.CUPOM)", "/* Clausula WHERE */", "WHERE ",
          "  \"CRIACAO_DATA\" BETWEEN TO_DATE('09/12/2026', 'DD-MM-YYYY') AND TO_DATE('10/12/2026', 'DD-MM-YYYY')"},
         {},
         "3|09/12/2026 15:22:10;4|09/12/2026 17:05:51"},
        {"TRUNC of a date",
         {"SELECT TRUNC(TO_DATE('09/12/2026 15:22', 'DD/MM/YYYY HH24:MI')) D FROM DUAL"},
         {},
         "2026-12-09 00:00:00"},
        {"SUBSTR from position 0 and RPAD",
         {"SELECT SUBSTR('abcdef', 0, 2), SUBSTR('abcdef', -2), RPAD('ab', 5, '*'), LENGTH('ação') FROM DUAL"},
         {},
         "ab|ef|ab***|4"},
        {"cash-register history: closing of company 3", cashHistory, {{"PCODIGO_HISTORICO", 101.0}}, "3"},
        {"cash-register history: opening of company 1", openingHistory, {{"PCODIGO_HISTORICO", 101.0}}, "1"},
        {"one voucher: the record itself is left out",
         onePerType,
         {{"TIPO_PAGAMENTO", 7.0}, {"ID_FORMA_PAGAMENTO", 7.0}},
         ""},
        {"one voucher: another one exists", onePerType, {{"TIPO_PAGAMENTO", 7.0}, {"ID_FORMA_PAGAMENTO", 99.0}}, "1"},
        {"bank history of credit", bankHistory, {{"COD_HISTORICO", 203.0}}, "RECEBIMENTO PIX"},
        {"bank history generating undefined credit", bankHistory, {{"COD_HISTORICO", 206.0}}, ""},
        {"bank history of debit", bankHistory, {{"COD_HISTORICO", 103.0}}, ""},
        {"terminals of every company",
         guard,
         {{"p_codigo_empresa", 0.0}},
         "1|1|ONLINE|1;1|2|ONLINE|2;2|3|OFFLINE|1;2|4|OFFLINE|2"},
        {"terminals of company 2", guard, {{"p_codigo_empresa", 2.0}}, "2|3|OFFLINE|1;2|4|OFFLINE|2"},
        {"web service parameters of a terminal",
         {wsParams},
         {{"pSequencialPDV", 3.0}},
         "1|http://127.0.0.1:8711/wsdl/IsDM|http://127.0.0.1:8711/soap/IsDM|IsDMPort|IsDMservice"},
        {"web service parameters of an online terminal", {wsParams}, {{"pSequencialPDV", 1.0}}, ""},
        {"open cash register online",
         {"SELECT COUNT(1) \"QTDE\"", "FROM ORVEX_PDV.ABERTURA", "WHERE SITUACAO = 'A'",
          "AND SEQUENCIAL_PDV = :P_SEQUENCIAL_PDV"},
         {{"P_SEQUENCIAL_PDV", 5.0}},
         "1"},
        {"open offline coupon", {offlineOpen}, {{"P_SEQUENCIAL_PDV", 3.0}}, "1"},
        {"offline coupon covered by a queued closing", {offlineOpen}, {{"P_SEQUENCIAL_PDV", 4.0}}, "0"},
        {"error text from the host",
         {"select orvex.pkg_erro.mensagem_erro(:1) mensagem from dual"},
         {{"1", QString("UNIQUE constraint failed: X.Y")}},
         "Registro já cadastrado."},
        {"raw text when the host has none",
         {"select orvex.pkg_erro.mensagem_erro(:1) mensagem from dual"},
         {{"1", QString("ORA-99999: algo")}},
         "ORA-99999: algo"},
        {"ROWNUM keeps the first rows",
         {"SELECT * FROM (SELECT CODIGO FROM ORVEX_FIN.V_MEIO_PAGAMENTO_NFE ORDER BY CODIGO DESC)",
          "WHERE ROWNUM <= 2"},
         {},
         "99;91"},
        {"a CASE concatenated keeps Oracle's LIKE and arithmetic inside it",
         {"SELECT 1 || CASE WHEN 'ABC' NOT LIKE '%a%' THEN 'T' || (1 + 1) ELSE 'E' END FROM DUAL"},
         {},
         "1T2"},
        {"FETCH NEXT keeps the first rows of the order, OFFSET skips some",
         {"SELECT CODIGO FROM ORVEX_FIN.V_MEIO_PAGAMENTO_NFE ORDER BY CODIGO DESC OFFSET :SKIP ROWS",
          "FETCH NEXT 2 ROWS ONLY"},
         {{"SKIP", 1}},
         "91;90"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This case is checked through a Query: 23 rows, and a first row whose code is the text
        // '01' with the concatenation '01 - Dinheiro'.
        if (QString(c.name) == "means-of-payment list") {
            orvex::db::Query q;
            q.setDatabaseName("Data_Base");
            q.setSql(c.sql);
            q.open();
            EXPECT_EQ(q.recordCount(), 23);
            q.first();
            EXPECT_EQ(q.fieldByName("FORMA_PAGAMENTO").asString(), "01 - Dinheiro");
            EXPECT_EQ(q.fieldByName("CODIGO").asString(), "01");
            continue;
        }
        // Every other case compares the whole result text.
        EXPECT_EQ(db.rows(c.sql, c.params), c.expected);
    }
}

// The quoted alias keeps its case as the field name while fieldByName finds it in lower case;
// SYSDATE must lie within 5 seconds of wallClockNow.
TEST_F(OracleDialectTest, ServerClockSequenceAndBlocks) {
    orvex::db::Query q;
    q.setDatabaseName("DATA_BASE");
    q.setSql({"SELECT SYSDATE \"Data\" FROM DUAL"});
    q.open();
    EXPECT_EQ(q.field(0).fieldName(), "Data");
    EXPECT_LT(std::abs(q.fieldByName("data").asDateTime().secsTo(orvex::db::wallClockNow())), 5);

    // Each NEXTVAL read moves the sequence on by one, from 10 to 11; an unknown sequence throws.
    EXPECT_EQ(db.rows({"SELECT ORVEX_PDV.SQ_FORMA_PAGAMENTO.NEXTVAL SEQUENCIAL FROM DUAL"}), "10");
    EXPECT_EQ(db.rows({"SELECT ORVEX_PDV.SQ_FORMA_PAGAMENTO.NEXTVAL SEQUENCIAL FROM DUAL"}), "11");
    EXPECT_THROW(db.rows({"SELECT ORVEX_PDV.SQ_NAO_EXISTE.NEXTVAL SEQUENCIAL FROM DUAL"}), orvex::Error);

    // The report is empty before the block; grava_inconsistencia, called without parentheses
    // inside BEGIN ... END, adds the two rows read next.
    const QStringList report{"select i.*,", "substr(i.descricao_erro, 1, 250) descricao",
                             "from orvex_fis.inconsistencia_contabilizacao i", "order by i.data,", "i.especie"};
    EXPECT_EQ(db.rows(report), "");
    orvex::db::Query block;
    block.setDatabaseName("data_base");
    block.setSql({"BEGIN  ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;"});
    block.execSQL();
    EXPECT_EQ(db.rows({"SELECT CHAVE, DATA FROM (" + report.join("\n") + ")"}), "48211|01/12/2026;48215|02/12/2026");
    // A procedure and then a DELETE without FROM in one block; afterwards both
    // INCONSISTENCIA_CONTABILIZACAO and INCONSISTENCIA_PENDENTE are empty.
    block.setSql(
        {"BEGIN  ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE "
         "ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"});
    block.execSQL();
    EXPECT_EQ(db.rows({"SELECT COUNT(*) FROM ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO"}), "0");
    EXPECT_EQ(db.rows({"SELECT COUNT(*) FROM ORVEX_FIS.INCONSISTENCIA_PENDENTE"}), "0");
}

// The DELETE runs before the call to a missing procedure fails; the block throws and row 1 is
// still counted afterwards, so the delete went back with the rest of the block.
TEST_F(OracleDialectTest, BlockIsAllOrNothing) {
    orvex::db::Query block;
    block.setDatabaseName("data_base");
    block.setSql(
        {"BEGIN DELETE ORVEX_FIN.ESPECIE_COBRANCA WHERE ID_ESPECIE_COBRANCA = 1; "
         "ORVEX_FIS.PKG_NAO_EXISTE.PROC; END;"});
    EXPECT_THROW(block.execSQL(), orvex::Error);
    EXPECT_EQ(db.rows({"SELECT COUNT(*) FROM ORVEX_FIN.ESPECIE_COBRANCA WHERE ID_ESPECIE_COBRANCA = 1"}), "1");
}

// What has no faithful translation fails instead of running with another meaning.
TEST_F(OracleDialectTest, UntranslatableConstructsFail) {
    // Adding dates, (+) on both sides or under OR, ROWNUM beside an ORDER BY of the same level,
    // ROWNUM as a column, CURRVAL, CONNECT BY, + mixed with ||, a PL/SQL assignment, an
    // unterminated string, an unknown quoted column, OFFSET with no ORDER BY and FETCH by percent.
    const char* refused[] = {
        "SELECT SYSDATE + SYSDATE FROM DUAL",
        "SELECT * FROM ORVEX_PDV.PDV A, ORVEX_PDV.CUPOM B WHERE A.SEQUENCIAL_PDV(+) = B.SEQUENCIAL_PDV(+)",
        "SELECT * FROM ORVEX_PDV.PDV A, ORVEX_PDV.CUPOM B WHERE A.SEQUENCIAL_PDV = B.SEQUENCIAL_PDV(+) OR A.ATIVO = 1",
        "SELECT CODIGO FROM ORVEX_FIN.V_MEIO_PAGAMENTO_NFE WHERE ROWNUM <= 2 ORDER BY CODIGO",
        "SELECT ROWNUM, CODIGO FROM ORVEX_FIN.V_MEIO_PAGAMENTO_NFE",
        "SELECT ORVEX_PDV.SQ_FORMA_PAGAMENTO.CURRVAL FROM DUAL",
        "SELECT SEQUENCIAL_PDV FROM ORVEX_PDV.PDV CONNECT BY PRIOR SEQUENCIAL_PDV = CODIGO_PDV",
        "SELECT 1 + 'a' || 'b' FROM DUAL",
        "BEGIN x := 1; END;",
        "SELECT 'unterminated FROM DUAL",
        "SELECT * FROM ORVEX_FIN.TIPO_BAIXA ORDER BY \"NAO_EXISTE\"",
        "SELECT CODIGO FROM ORVEX_FIN.V_MEIO_PAGAMENTO_NFE OFFSET 1 ROWS",
        "SELECT CODIGO FROM ORVEX_FIN.V_MEIO_PAGAMENTO_NFE FETCH NEXT 50 PERCENT ROWS ONLY",
    };
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(db.rows({QString::fromUtf8(sql)}), orvex::Error);
    }
}

// Two translate calls on the same text return the same shared object; :p and :P are one parameter,
// listed once under the first spelling, 'p'.
TEST(OracleDialectCache, CachedTranslationIsReused) {
    orvex::db::OracleDialect dialect;
    const auto a = dialect.translate("SELECT NVL(X, 0) FROM DUAL WHERE Y = :p AND Z = :P");
    const auto b = dialect.translate("SELECT NVL(X, 0) FROM DUAL WHERE Y = :p AND Z = :P");
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->paramNames, QStringList{"p"});
    EXPECT_EQ(a->statements.size(), 1);
}

}  // namespace

namespace {

// A dotted name becomes a package call only when the connection has that function, whatever its
// number of arguments; a quote in a name is no way out of the probe.
TEST_F(OracleDialectTest, PackageCallsFollowTheFunctionsTheConnectionHas) {
    ORVEX_SKIP_ON_SERVER("the probe registers a function on the embedded connection");
    // Returns its argument unchanged: the test checks where a call goes, not what it computes, so
    // DOBRO(21) gives 21.
    auto one = [](sqlite3_context* ctx, int, sqlite3_value** v) { sqlite3_result_value(ctx, v[0]); };
    // Registers PKG_TESTE__DOBRO, with one argument, on the embedded connection; the dotted name
    // PKG_TESTE.DOBRO becomes that name only because it now exists there.
    ASSERT_EQ(sqlite3_create_function_v2(db.handle(), "PKG_TESTE__DOBRO", 1, SQLITE_UTF8, nullptr, one, nullptr,
                                         nullptr, nullptr),
              SQLITE_OK);
    // PKG_TESTE.OUTRA has no such function and stays dotted; the three-part GET_EMPRESA, written
    // without parentheses, gains '()'; a table name followed by a column list is not a call; and a
    // quoted name holding a doubled quote is left as written.
    const struct {
        const char* sql;
        const char* contains;
    } cases[] = {
        {"SELECT PKG_TESTE.DOBRO(2) FROM DUAL", "SELECT PKG_TESTE__DOBRO (2)"},
        {"SELECT PKG_TESTE.OUTRA(2) FROM DUAL", "SELECT PKG_TESTE.OUTRA (2)"},
        {"SELECT ORVEX.PKG_ORVEX.GET_EMPRESA FROM DUAL", "SELECT ORVEX__PKG_ORVEX__GET_EMPRESA ()"},
        {"INSERT INTO ORVEX_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO) VALUES (1)", "ORVEX_PDV.FORMA_PAGAMENTO ("},
        {"SELECT \"A\"\"B\".C(1) FROM DUAL", "SELECT \"A\"\"B\".C (1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        // The translation's statements, joined by spaces, are searched for the expected fragment.
        const QString sqlite = db.database().translate(QString::fromUtf8(c.sql))->statements.join(' ');
        EXPECT_TRUE(sqlite.contains(QString::fromUtf8(c.contains))) << sqlite.toStdString();
    }
    EXPECT_EQ(db.rows({"SELECT PKG_TESTE.DOBRO(21) X FROM DUAL"}), "21");
}

}  // namespace
