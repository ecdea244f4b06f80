// A register made from its description only (card brands): the statements it produces, the plain
// editor, numbers in the user's locale, the required field, the save rules and the delete refusal;
// and the payment list's statements unchanged. The guide's own register is registers/card_acquirers.
#include <gtest/gtest.h>

#include <QLayout>
#include <QLocale>
#include <QScopeGuard>
#include <QTest>

#include "framework/C_Cadastro5.h"
#include "framework/C_CadastroDetalhe5.h"
#include "framework/U_Erro.h"
#include "payment/U_FormaPagamentoPDV.h"
#include "platform/lang/LangDispatcher.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"
#include "tests/support/DialogSequence.h"
#include "tests/support/ModalHelper.h"
#include "tests/support/ModuleFixture.h"
#include "tests/support/TestDatabase.h"

namespace {

DescricaoCadastro bandeiras() {
    DescricaoCadastro d;
    d.tabela = "ORVEX_PDV.BANDEIRA_CARTAO";
    d.apelido = "BC";
    d.chave = "ID_BANDEIRA";
    d.sequencia = "ORVEX_PDV.SQ_BANDEIRA_CARTAO";
    d.codigo = "CODIGO_BANDEIRA";
    d.maiorCodigoSistema = 2;
    d.colunas = {"ID_BANDEIRA", "CODIGO_BANDEIRA", "DESCRICAO", "TAXA", "ATIVO"};
    d.grade = {{"CODIGO_BANDEIRA", "Código", 80}, {"DESCRICAO", "Descrição", 300}};
    d.padroes = {{"ATIVO", 1}};
    d.campos = {{"DESCRICAO", "Descrição"},
                {"TAXA", "Taxa (%)", DescricaoCadastro::Campo::Numero},
                {"ATIVO", "Ativa", DescricaoCadastro::Campo::Marca}};
    d.campos[0].Obrigatorio("É necessário informar uma Descrição !");
    d.regras = {{[](orvex::db::Query& q) { return q.fieldByName("TAXA").asFloat() > 100; },
                 "A taxa não pode passar de 100%.", "TAXA"}};
    return d;
}

class CadastroTest : public ModuleFixture {
public:
    void SetUp() override {
        ModuleFixture::SetUp();
        hostExec(
            "CREATE TABLE ORVEX_PDV.BANDEIRA_CARTAO (ID_BANDEIRA NUMERIC(10) PRIMARY KEY, "
            "CODIGO_BANDEIRA NUMERIC(5), DESCRICAO VARCHAR(40), TAXA NUMERIC(5,2), ATIVO NUMERIC(1));"
            "INSERT INTO ORVEX_PDV.BANDEIRA_CARTAO VALUES (1, 1, 'VISA', 2.5, 1);"
            "INSERT INTO ORVEX_PDV.BANDEIRA_CARTAO VALUES (2, 2, 'MASTER', 2.75, 1);");
        // The sequence's next value is 3: a real sequence on the server, a row of the embedded host's table.
        hostExec(onServer() ? "CREATE SEQUENCE ORVEX_PDV.SQ_BANDEIRA_CARTAO START WITH 3"
                            : "INSERT INTO ORVEX_PDV.ORACLE_SEQUENCES VALUES ('SQ_BANDEIRA_CARTAO', 2, 1)");
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }
    void TearDown() override {
        QLocale::setDefault(QLocale::c());
        ModuleFixture::TearDown();
    }
};

TEST_F(CadastroTest, TheDescriptionGivesTheStatementsAndThePaymentListKeepsItsOwn) {
    const DescricaoCadastro d = bandeiras();
    EXPECT_EQ(d.listaSql(), QStringList({"SELECT * FROM( ", "SELECT BC.*", "FROM ORVEX_PDV.BANDEIRA_CARTAO BC",
                                         "ORDER BY BC.CODIGO_BANDEIRA", ")"}));
    EXPECT_EQ(d.modifySql(),
              QStringList({"update ORVEX_PDV.BANDEIRA_CARTAO", "set", "  ID_BANDEIRA = :ID_BANDEIRA,",
                           "  CODIGO_BANDEIRA = :CODIGO_BANDEIRA,", "  DESCRICAO = :DESCRICAO,", "  TAXA = :TAXA,",
                           "  ATIVO = :ATIVO", "where", "  ID_BANDEIRA = :OLD_ID_BANDEIRA"}));
    EXPECT_EQ(d.deleteSql(),
              QStringList({"delete from ORVEX_PDV.BANDEIRA_CARTAO", "where", "  ID_BANDEIRA = :OLD_ID_BANDEIRA"}));
    // The payment list, now described the same way, sends the statements it always sent.
    EXPECT_EQ(TF_FormaPagamentoPDV::listSql(),
              QStringList(
                  {"SELECT /*PRG# 9065*/ * FROM( ", "SELECT FP.*,", "EC.DESCRICAO ESPECIE_COBRANCA,",
                   "TB.DESCRICAO TIPO_BAIXA", "FROM ORVEX_PDV.FORMA_PAGAMENTO FP,", "ORVEX_FIN.ESPECIE_COBRANCA EC,",
                   "ORVEX_FIN.TIPO_BAIXA TB", "WHERE FP.ID_ESPECIE_COBRANCA = EC.ID_ESPECIE_COBRANCA(+)",
                   "AND FP.CODIGO_TIPO_BAIXA   = TB.CODIGO_TIPO_BAIXA(+)", "ORDER BY FP.CODIGO_FORMA_PAGAMENTO", ")"}));
    const DescricaoCadastro& fp = TF_FormaPagamentoPDV::descricao();
    EXPECT_EQ(fp.insertSql().at(1), QString("  (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, DESCRICAO, TIPO_PAGAMENTO, "
                                            "ATIVO, ID_ESPECIE_COBRANCA, CODIGO_HISTORICO_BANCARIO, CODIGO_TIPO_BAIXA, "
                                            "CODIGO_FORMA_PGTO_SEFAZ, INCLUIR_NO_FECHAMENTO, "
                                            "DESC_MEIO_PAGAMENTO_SEFAZ, LIQUIDA_TITULO_DATA_EMISSAO)"));
}

TEST_F(CadastroTest, ANewBrandThroughThePlainEditorWithItsRulesAndProtectedCodes) {
    TF_Cadastro lista(bandeiras(), "grdBandeiras");
    lista.setObjectName("F_BandeiraCartao");
    lista.setWindowTitle("Bandeira de Cartão");
    lista.Show();
    ASSERT_EQ(lista.MainTable->recordCount(), 2);
    auto* ed = static_cast<TF_CadastroDetalhe*>(lista.Editor());
    auto* desc = static_cast<QLineEdit*>(ed->Controle("DESCRICAO"));
    auto* taxa = static_cast<QLineEdit*>(ed->Controle("TAXA"));
    WindowManager windowManager;
    // A record without description: the required field refuses it; leaving discards it. Then a
    // fee over 100 is refused by the rule, and the keyboard is back in its field.
    QWidget* focoAposRecusa = nullptr;
    DialogSequence semDescricao({[&](QWidget*) {
                                     ed->B_Grava->click();
                                     ed->B_Sair->click();
                                 },
                                 DialogSequence::click("OK"), DialogSequence::click("No")});
    lista.B_Novo->click();
    EXPECT_EQ(semDescricao.texts.value(1), "É necessário informar uma Descrição !");
    EXPECT_EQ(lista.MainTable->recordCount(), 2);
    // A valid one: key from the sequence, next code, the default, the fee typed as in pt_BR.
    DialogSequence valida({[&](QWidget*) {
                               desc->setFocus();
                               QTest::keyClicks(desc, "ELO");
                               taxa->setFocus();
                               QTest::keyClicks(taxa, "300");
                               QTest::keyClick(ed, Qt::Key_S, Qt::ControlModifier);
                               focoAposRecusa = QApplication::focusWidget();
                               taxa->selectAll();
                               QTest::keyClicks(QApplication::focusWidget(), "3,5");
                               QTest::keyClick(ed, Qt::Key_S, Qt::ControlModifier);
                           },
                           DialogSequence::click("OK")});
    lista.B_Novo->click();
    EXPECT_EQ(valida.texts.value(1), "A taxa não pode passar de 100%.");
    EXPECT_EQ(focoAposRecusa, taxa);
    EXPECT_EQ(hostRows("SELECT ID_BANDEIRA, CODIGO_BANDEIRA, DESCRICAO, TAXA, ATIVO FROM "
                       "ORVEX_PDV.BANDEIRA_CARTAO WHERE DESCRICAO = 'ELO'"),
              QString("4|3|ELO|3.5|1"));  // the refused record had taken key 3
    // The system's codes are never deleted.
    auto vaiPara = [&](int codigo) {  // a new row goes in at the current place, so look for it
        for (lista.MainTable->first(); !lista.MainTable->eof(); lista.MainTable->next())
            if (lista.MainTable->fieldByName("CODIGO_BANDEIRA").asInteger() == codigo) return;
    };
    vaiPara(1);
    DialogSequence recusa({DialogSequence::click("OK")});
    EXPECT_THROW(lista.AntesDeExcluir(), orvex::Abort);
    EXPECT_EQ(recusa.texts, QStringList({QString::fromUtf8("Exclusão não Permitida !\rRegistro Padrão do Sistema.")}));
    vaiPara(3);  // the user's own
    EXPECT_NO_THROW(lista.AntesDeExcluir());
}

TEST_F(CadastroTest, NumbersAreShownAndReadInTheUsersLocale) {
    TF_Cadastro lista(bandeiras(), "grdBandeiras");
    lista.Show();
    orvex::ui::CxDBCalcEdit taxa;
    taxa.link.setDataSource(lista.DS_MainTable);
    taxa.link.setDataField("TAXA");
    lista.MainTable->setRecNo(1);  // MASTER, 2.75
    EXPECT_EQ(taxa.text(), "2,75");
    lista.MainTable->edit();
    // A text set (or pasted) rather than typed: read by the same rule, and refused, never rounded
    // or cut, when it is no number or holds more decimals than the column keeps.
    struct {
        const char* text;
        QVariant stored;      // invalid: refused
        const char* refusal;  // the message of a refusal
    } cases[] = {{"3,5", 3.5, nullptr},
                 {"3.5", 3.5, nullptr},
                 {"", QVariant(), nullptr},
                 {"abc", QVariant(), "'abc' não é um número válido."},
                 {"1.234,5", QVariant(), "'1.234,5' não é um número válido."},
                 {"1,555", QVariant(), "'1,555' tem mais de 2 casas decimais."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        taxa.setText(c.text);
        emit taxa.textEdited(c.text);
        if (c.refusal) {
            try {
                taxa.writeBack();
                ADD_FAILURE() << "accepted";
            } catch (const orvex::Error& e) {
                EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(c.refusal));
            }
        } else {
            taxa.writeBack();
            EXPECT_EQ(lista.MainTable->fieldByName("TAXA").value(), c.stored);
        }
    }
    lista.MainTable->cancel();
}

// What a clerk types into an amount is what the database holds after the save, on either engine:
// '.' and ',' alike are the decimal point (shown as the session's), there are no group separators,
// and a digit beyond the column's decimals is refused as it is typed. The edit, the grid and the
// value read back after the save agree.
TEST_F(CadastroTest, AnAmountIsStoredAsTheClerkSeesIt) {
    hostExec(
        "CREATE TABLE ORVEX_PDV.VALOR_TESTE (ID NUMERIC(10) PRIMARY KEY, CODIGO NUMERIC(5), INTEIRO NUMERIC(6), "
        "TAXA NUMERIC(5,2), FATOR NUMERIC(9,3));"
        "INSERT INTO ORVEX_PDV.VALOR_TESTE VALUES (1, 1, 0, 0, 0);");
    DescricaoCadastro d;
    d.tabela = "ORVEX_PDV.VALOR_TESTE";
    d.apelido = "VT";
    d.chave = "ID";
    d.codigo = "CODIGO";
    d.colunas = {"ID", "CODIGO", "INTEIRO", "TAXA", "FATOR"};
    d.grade = {{"CODIGO", "Código", 60}, {"INTEIRO", "Inteiro", 80}, {"TAXA", "Taxa", 80}, {"FATOR", "Fator", 80}};
    d.campos = {{"INTEIRO", "Inteiro", DescricaoCadastro::Campo::Numero},
                {"TAXA", "Taxa", DescricaoCadastro::Campo::Numero},
                {"FATOR", "Fator", DescricaoCadastro::Campo::Numero}};
    TF_Cadastro lista(d, "grdValores");
    lista.Show();
    auto* editor = static_cast<TF_CadastroDetalhe*>(lista.Editor());
    const auto portugues = qScopeGuard([] { orvex::lang::LangDispatcher::current()->setActiveLanguage(1); });
    const struct {
        int language;  // 1 pt_BR, 2 es, 3 en
        const char* field;
        const char* typed;  // keystrokes
        const char* shown;  // the edit while typing
        double stored;      // read back after the save
        const char* after;  // the edit and the grid after the save
    } cases[] = {
        {1, "TAXA", "1.5", "1,5", 1.5, "1,50"},
        {1, "TAXA", "1,5", "1,5", 1.5, "1,50"},
        {1, "TAXA", "1,555", "1,55", 1.55, "1,55"},
        {1, "TAXA", "1.234,5", "1,23", 1.23, "1,23"},
        {1, "TAXA", "-0,5x", "-0,5", -0.5, "-0,50"},
        {1, "FATOR", "2,7189", "2,718", 2.718, "2,718"},
        {1, "INTEIRO", "1.5", "15", 15, "15"},
        {2, "TAXA", "2.49", "2,49", 2.49, "2,49"},
        {2, "FATOR", "0,1234", "0,123", 0.123, "0,123"},
        {3, "TAXA", "1,5", "1.5", 1.5, "1.50"},
        {3, "TAXA", "1.555", "1.55", 1.55, "1.55"},
        {3, "TAXA", "1,234.5", "1.23", 1.23, "1.23"},
        {3, "FATOR", "12.3456", "12.345", 12.345, "12.345"},
        {3, "INTEIRO", "-1,0", "-10", -10, "-10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(c.language).arg(c.field, c.typed).toStdString());
        orvex::lang::LangDispatcher::current()->setActiveLanguage(c.language);
        auto* edit = qobject_cast<QLineEdit*>(editor->Controle(c.field));
        ASSERT_TRUE(edit);
        QString shown;
        DialogSequence dialogs({[&](QWidget*) {
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, c.typed);
            shown = edit->text();
            editor->B_Grava->click();
        }});
        lista.MainTable->setRecNo(0);
        lista.B_Altera->click();
        EXPECT_TRUE(dialogs.done());
        EXPECT_FALSE(editor->isVisible());
        EXPECT_EQ(shown, QString(c.shown));
        orvex::db::Query q;
        q.setDatabaseName("Data_Base");
        q.setSql({QString("SELECT %1 FROM ORVEX_PDV.VALOR_TESTE WHERE ID = 1").arg(c.field)});
        q.open();
        EXPECT_EQ(q.field(0).asFloat(), c.stored);
        EXPECT_EQ(edit->text(), QString(c.after));
        const int column = lista.VisaoGrade->columnOf(c.field);
        EXPECT_EQ(lista.VisaoGrade->index(0, column).data().toString(), QString(c.after));
    }
}

// A description's size holds a new record's edit shorter than its column.
TEST_F(CadastroTest, AnEditTakesTheDescriptionsSizeWithinTheColumns) {
    DescricaoCadastro d = bandeiras();
    d.campos[0].Tamanho(3);
    TF_Cadastro lista(d, "grdBandeiras");
    lista.Show();
    auto* desc = static_cast<QLineEdit*>(static_cast<TF_CadastroDetalhe*>(lista.Editor())->Controle("DESCRICAO"));
    lista.MainTable->insert();
    EXPECT_EQ(desc->maxLength(), 40);  // VARCHAR2(40)
    QTest::keyClicks(desc, "ELOS");
    EXPECT_EQ(desc->text(), "ELO");
    lista.MainTable->cancel();
}

TEST(ToolBandTest, AButtonGoesWhereItIsAskedFor) {
    QWidget w;
    orvex::ui::ToolBand band(&w);
    band.addButton("B_Novo", "&Novo", {}, false);
    band.addSeparator("Template_Separator3", true);
    band.addButton("B_Sair", "&Sair", {}, false);
    band.addButton("B_Exporta", "E&xporta", {}, false, "Template_Separator3");
    QStringList order;
    auto* row = band.toolBar()->layout();
    for (int i = 0; i < row->count(); ++i)
        if (QWidget* item = row->itemAt(i)->widget()) order << item->objectName();
    EXPECT_EQ(order, QStringList({"B_Novo", "B_Exporta", "Template_Separator3", "B_Sair"}));
}

}  // namespace
