// The card-acquirer register through its windows, driven with the keyboard: its table from the
// host's script (once), the editor made from the description (sizes, decimals, check-box values,
// required fields, the lookup's condition in F3 and in the typed-code check), its rules and
// protected codes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <libpq-fe.h>
#include <sqlite3.h>

#include "framework/C_CadastroDetalhe5.h"
#include "framework/C_FiltroGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/U_Erro.h"
#include "platform/lang/LangDispatcher.h"
#include "platform/ui/DBGrid.h"
#include "registers/card_acquirers/U_OperadoraCartao.h"
#include "tests/support/DialogSequence.h"
#include "tests/support/ModalHelper.h"
#include "tests/support/ModuleFixture.h"
#include "tests/support/TestDatabase.h"

namespace {

using Step = DialogSequence::Step;

class OperadoraCartaoTest : public ModuleFixture {
public:
    void SetUp() override {
        ModuleFixture::SetUp();
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }
    void TearDown() override {
        QLocale::setDefault(QLocale::c());
        ModuleFixture::TearDown();
    }
    QString rows(const char* where = "1 = 1") {
        return hostRows(QString("SELECT ID_OPERADORA_CARTAO, CODIGO_OPERADORA, DESCRICAO, "
                                "CNPJ, TAXA, ATIVO, CODIGO_HISTORICO_BANCARIO FROM "
                                "ORVEX_PDV.OPERADORA_CARTAO WHERE %1 ORDER BY 1")
                            .arg(where));
    }
    // Types into whatever has the keyboard, as a user does.
    static void type(const QString& text) {
        QWidget* w = QApplication::focusWidget();
        ASSERT_TRUE(w);
        QTest::keyClicks(w, text);
    }
    static void press(Qt::Key key, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QWidget* w = QApplication::focusWidget();
        ASSERT_TRUE(w);
        QTest::keyClick(w, key, m);
    }
    WindowManager windowManager;
};

TEST_F(OperadoraCartaoTest, TheHostsScriptMakesTheTableOnceInAnOlderDatabase) {
    EXPECT_EQ(rows(),
              "1|1|CIELO|01027058000191|2.49|S|201;2|2|REDE|01425787000104|2.5|S|201;"
              "3|3|GETNET|10440482000154|1.99|S|202");
    // A database made before the register: the table comes once, and its seed once.
    ORVEX_SKIP_ON_SERVER("the embedded host applies its table scripts when it opens its files");
    hostExec(
        "DROP TABLE ORVEX_PDV.OPERADORA_CARTAO; DELETE FROM ORVEX_PDV.ORACLE_SEQUENCES WHERE "
        "SEQUENCE_NAME = 'SQ_OPERADORA_CARTAO'; DELETE FROM main.SCRIPT_APLICADO");
    module::libExit();
    const QString engine = hostDb->engineName();
    for (int vez = 0; vez < 2; ++vez) {
        void* db = hostDb->connect();  // the host opening its files again
        if (vez == 0)
            TestHostDatabase::exec(engine, db,
                                   "UPDATE ORVEX_PDV.OPERADORA_CARTAO SET TAXA = 3 WHERE ID_OPERADORA_CARTAO = 1");
        else
            EXPECT_EQ(rows("CODIGO_OPERADORA = 1"), "1|1|CIELO|01027058000191|3|S|201");  // not seeded again
        EXPECT_EQ(TestHostDatabase::rows(engine, db, "SELECT COUNT(*) FROM ORVEX_PDV.OPERADORA_CARTAO"), "3");
        EXPECT_EQ(TestHostDatabase::rows(engine, db,
                                         "SELECT COUNT(*) FROM ORVEX_PDV.ORACLE_SEQUENCES WHERE "
                                         "SEQUENCE_NAME = 'SQ_OPERADORA_CARTAO'"),
                  "1");
        TestHostDatabase::disconnect(engine, db);
    }
}

// A new acquirer with the keyboard alone: each refusal is told and gives the keyboard back to its
// field; the lookup offers and accepts only credit histories that do not make undefined credit.
TEST_F(OperadoraCartaoTest, ANewAcquirerWithTheKeyboard) {
    TF_OperadoraCartao lista;
    lista.Show();
    ASSERT_EQ(lista.MainTable->recordCount(), 3);
    auto* ed = static_cast<TF_CadastroDetalhe*>(lista.Editor());
    auto* desc = qobject_cast<QLineEdit*>(ed->Controle("DESCRICAO"));
    auto* cnpj = qobject_cast<QLineEdit*>(ed->Controle("CNPJ"));
    auto* taxa = qobject_cast<QLineEdit*>(ed->Controle("TAXA"));
    auto* ativo = qobject_cast<QCheckBox*>(ed->Controle("ATIVO"));
    auto* historico = qobject_cast<QLineEdit*>(ed->Controle("CODIGO_HISTORICO_BANCARIO"));
    ASSERT_TRUE(desc && cnpj && taxa && ativo && historico);
    QWidget* focoAposRecusa[4] = {};
    QStringList oferecidos;
    DialogSequence dialogs({
        [&](QWidget*) {                        // the editor
            EXPECT_EQ(desc->maxLength(), 40);  // the columns' sizes
            EXPECT_EQ(cnpj->maxLength(), 14);
            EXPECT_TRUE(ativo->isChecked());  // the default 'S'
            press(Qt::Key_S, Qt::ControlModifier);
            focoAposRecusa[0] = QApplication::focusWidget();
            type("STONE");
            press(Qt::Key_Tab);
            type("16.501.555");
            press(Qt::Key_Tab);
            type("150");
            press(Qt::Key_S, Qt::ControlModifier);
            focoAposRecusa[1] = QApplication::focusWidget();
            cnpj->selectAll();
            type("16501555000157");
            press(Qt::Key_S, Qt::ControlModifier);
            focoAposRecusa[2] = QApplication::focusWidget();
            taxa->selectAll();
            type("1,79");
            press(Qt::Key_Tab);
            press(Qt::Key_Tab);  // past the check box
            type("301");         // a debit history
            press(Qt::Key_Tab);
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == historico; }, 2000));
            focoAposRecusa[3] = QApplication::focusWidget();
            press(Qt::Key_F3);
            press(Qt::Key_S, Qt::ControlModifier);
        },
        DialogSequence::click("OK"),  // the description is required
        DialogSequence::click("OK"),  // the CNPJ's digits
        DialogSequence::click("OK"),  // the fee
        DialogSequence::click("OK"),  // the debit history
        [&](QWidget* w) {             // the search: credit histories only
            ASSERT_EQ(w, F_PesquisaGlobal5);
            QAbstractItemModel* m = F_PesquisaGlobal5->DBGrid1->model();
            int pix = -1;
            for (int r = 0; r < m->rowCount(); ++r) {
                oferecidos << m->index(r, 0).data().toString();
                if (m->index(r, 0).data().toInt() == 203) pix = r;
            }
            F_PesquisaGlobal5->DBGrid1->setFocus();
            F_PesquisaGlobal5->DBGrid1->setCurrentIndex(m->index(pix, 0));
            QTest::keyClick(F_PesquisaGlobal5->DBGrid1, Qt::Key_Return);
        },
    });
    QTest::keyClick(lista.Grade, Qt::Key_Insert);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(
        dialogs.texts.mid(1, 4),
        QStringList({"É necessário informar uma Descrição !", "O CNPJ deve ter 14 dígitos, sem pontos, barra ou traço.",
                     "A Taxa deve estar entre 0 e 100%.",
                     "Histórico Bancário inválido!\rO Histórico informado deve ser da Espécie do Tipo Crédito e "
                     "não pode gerar Crédito Indefinido."}));
    EXPECT_EQ(focoAposRecusa[0], desc);
    EXPECT_EQ(focoAposRecusa[1], cnpj);
    EXPECT_EQ(focoAposRecusa[2], taxa);
    EXPECT_EQ(focoAposRecusa[3], historico);
    oferecidos.sort();
    EXPECT_EQ(oferecidos.join(' '), "101 102 104 105 106 108 109 111 201 202 203 204 205");
    EXPECT_FALSE(ed->isVisible());
    EXPECT_EQ(rows("CODIGO_OPERADORA = 4"), "4|4|STONE|16501555000157|1.79|S|203");
}

// Inside the host's open transaction, a row of the host's own written first: a save the database
// refuses leaves the host's transaction open with the host's row; a delete that succeeds commits
// the transaction, the host's row with it. A second connection reads the tables after each.
TEST_F(OperadoraCartaoTest, InsideTheHostsOpenTransaction) {
    if (onServer())
        hostExec(
            "CREATE FUNCTION ORVEX_PDV.RECUSA_INATIVA() RETURNS TRIGGER LANGUAGE plpgsql AS $$ BEGIN IF NEW.ATIVO = "
            "'N' THEN RAISE EXCEPTION 'inativacao recusada'; END IF; RETURN NEW; END $$; CREATE TRIGGER "
            "RECUSA_INATIVA BEFORE UPDATE ON ORVEX_PDV.OPERADORA_CARTAO FOR EACH ROW EXECUTE FUNCTION "
            "ORVEX_PDV.RECUSA_INATIVA()");
    else
        hostExec(
            "CREATE TRIGGER ORVEX_PDV.RECUSA_INATIVA BEFORE UPDATE ON OPERADORA_CARTAO WHEN NEW.ATIVO = 'N' BEGIN "
            "SELECT RAISE(ABORT, 'inativacao recusada'); END");
    hostExec("INSERT INTO ORVEX_PDV.OPERADORA_CARTAO VALUES (9, 9, 'VERO', NULL, 2, 'S', NULL)");
    void* second = hostDb->connect();
    const auto fecha = qScopeGuard([&] { TestHostDatabase::disconnect(hostDb->engineName(), second); });
    auto outros = [&](const QString& sql) { return TestHostDatabase::rows(hostDb->engineName(), second, sql); };
    auto transacaoDoHost = [&] {
        return onServer() ? PQtransactionStatus(hostDb->pgHandle()) == PQTRANS_INTRANS
                          : !sqlite3_get_autocommit(hostDb->sqliteHandle());
    };
    const QString linhaDoHost = "SELECT COUNT(*) FROM ORVEX.MENSAGEM_ERRO WHERE TRECHO = 'linha do host'";
    TF_OperadoraCartao lista;
    lista.Show();
    auto* ed = static_cast<TF_CadastroDetalhe*>(lista.Editor());
    hostExec("BEGIN");
    hostExec("INSERT INTO ORVEX.MENSAGEM_ERRO (TRECHO, MENSAGEM, PRIORIDADE) VALUES ('linha do host', 'x', 1)");

    QString erro;
    lista.MainTable->setRecNo(1);  // REDE
    DialogSequence alteracao({[&](QWidget*) {
                                  ed->Controle("ATIVO")->setFocus();
                                  press(Qt::Key_Space);
                                  press(Qt::Key_S, Qt::ControlModifier);
                              },
                              [&](QWidget*) {  // the database's refusal
                                  erro = F_Erro->Memo1->toPlainText();
                                  F_Erro->SpeedButton1->click();
                                  QTimer::singleShot(50, ed, [ed] { QTest::keyClick(ed, Qt::Key_Escape); });
                              },
                              DialogSequence::click("No")});  // leaving without saving
    QTest::keyClick(lista.Grade, Qt::Key_Return, Qt::AltModifier);
    EXPECT_TRUE(alteracao.done());
    EXPECT_TRUE(erro.contains("inativacao recusada")) << erro.toStdString();
    EXPECT_TRUE(transacaoDoHost());
    EXPECT_EQ(hostRows(linhaDoHost), "1");
    EXPECT_EQ(outros(linhaDoHost), "0");
    EXPECT_EQ(outros("SELECT ATIVO FROM ORVEX_PDV.OPERADORA_CARTAO WHERE CODIGO_OPERADORA = 2"), "S");

    lista.MainTable->last();  // VERO, a user's code
    DialogSequence exclusao({DialogSequence::click("Yes")});
    QTest::keyClick(lista.Grade, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_FALSE(transacaoDoHost()) << "a delete commits the transaction it ran in";
    EXPECT_EQ(outros(linhaDoHost), "1");
    EXPECT_EQ(outros("SELECT COUNT(*) FROM ORVEX_PDV.OPERADORA_CARTAO WHERE CODIGO_OPERADORA = 9"), "0");
}

// Two decimals shown, the check box stores 'N'; the system's codes are refused after the
// confirmation, a user's code is deleted.
TEST_F(OperadoraCartaoTest, AlteringAndDeleting) {
    TF_OperadoraCartao lista;
    lista.Show();
    auto* ed = static_cast<TF_CadastroDetalhe*>(lista.Editor());
    QString taxaMostrada;
    lista.MainTable->setRecNo(1);  // REDE, 2.5
    DialogSequence alteracao({[&](QWidget*) {
        taxaMostrada = qobject_cast<QLineEdit*>(ed->Controle("TAXA"))->text();
        ed->Controle("ATIVO")->setFocus();
        press(Qt::Key_Space);
        press(Qt::Key_S, Qt::ControlModifier);
    }});
    QTest::keyClick(lista.Grade, Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(taxaMostrada, "2,50");
    EXPECT_EQ(rows("CODIGO_OPERADORA = 2"), "2|2|REDE|01425787000104|2.5|N|201");

    DialogSequence sistema({DialogSequence::click("Yes"), DialogSequence::click("OK")});
    QTest::keyClick(lista.Grade, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(sistema.texts,
              QStringList({"Deseja excluir registro?", "Exclusão não Permitida !\rRegistro Padrão do Sistema."}));
    EXPECT_EQ(hostRows("SELECT COUNT(*) FROM ORVEX_PDV.OPERADORA_CARTAO"), "3");

    hostExec("INSERT INTO ORVEX_PDV.OPERADORA_CARTAO VALUES (9, 9, 'VERO', NULL, 2, 'S', NULL)");
    lista.MainTable->close();
    lista.MainTable->open();
    lista.MainTable->last();
    DialogSequence usuario({DialogSequence::click("Yes")});
    QTest::keyClick(lista.Grade, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(hostRows("SELECT COUNT(*) FROM ORVEX_PDV.OPERADORA_CARTAO"), "3");
    EXPECT_EQ(rows("CODIGO_OPERADORA = 9"), "");
}

// The list and the filter speak the session's notation: the fees in the grid with the column's two
// decimals; a criterion typed with a decimal comma (or point) filters, and the statement gets a
// plain SQL number.
TEST_F(OperadoraCartaoTest, FeesInTheSessionsNotationInTheListAndTheFilter) {
    TF_OperadoraCartao lista;
    lista.Show();
    const auto portugues = qScopeGuard([] { orvex::lang::LangDispatcher::current()->setActiveLanguage(1); });
    auto taxas = [&] {
        QStringList t;
        const int coluna = lista.VisaoGrade->columnOf("TAXA");
        for (int r = 0; r < lista.VisaoGrade->rowCount(); ++r) t << lista.VisaoGrade->index(r, coluna).data().toString();
        return t.join(' ');
    };
    EXPECT_EQ(taxas(), "2,49 2,50 1,99");
    const struct {
        int language;
        const char* typed;
        const char* shown;
    } cases[] = {{1, "2,4", "2,49 2,50"}, {1, "2.4", "2,49 2,50"}, {2, "2,49", "2,50"}, {3, "2.4", "2.49 2.50"},
                 {3, "1,99", "2.49 2.50"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.language).arg(c.typed).toStdString());
        orvex::lang::LangDispatcher::current()->setActiveLanguage(c.language);
        QString mensagem;
        std::shared_ptr<bool> recusa;
        DialogSequence filtro({[&](QWidget* w) {
            auto* d = static_cast<TF_FiltroGlobal2*>(w);
            if (d->Q_Criterio->visibleRowCount() == 0) d->NavInsere->click();
            d->campoDe(0)->setCurrentText("TAXA");
            d->operadorDe(0)->setCurrentText("MAIOR");
            d->valor1De(0)->setText(c.typed);
            emit d->valor1De(0)->textEdited(c.typed);
            // A refusal would come as a message box: it is answered, and the test fails below.
            recusa = onNextModal(
                [&](QWidget* box) {
                    mensagem = modalText(box);
                    clickButton(box, "OK");
                },
                d, 1500);
            d->B_OK->click();
        }});
        lista.B_Filtro->click();
        if (recusa) *recusa = true;  // no box came: the watch ends with this run
        EXPECT_TRUE(filtro.done());
        EXPECT_EQ(mensagem, QString());
        EXPECT_EQ(taxas(), QString(c.shown));
        EXPECT_EQ(lista.MainTable->sql().last(),
                  QString("  \"TAXA\" > %1").arg(QString(c.typed).replace(',', '.')));
    }
}

// The guide shows this register: each of its code blocks marked with a file name is that file.
TEST(OperadoraCartaoGuideTest, TheGuidesCodeIsTheRegistersCode) {
    auto read = [](const QString& path) {
        QFile f(QStringLiteral(ORVEX_SOURCE_DIR "/") + path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("<cannot read %1>").arg(path);
    };
    const QString guide = read("docs/new-register.md");
    const QRegularExpression block("<!-- ([^ ]+) -->\n```[a-z]*\n(.*?)```",
                                   QRegularExpression::DotMatchesEverythingOption);
    QStringList shown;
    for (const auto& m : block.globalMatch(guide)) {
        shown << m.captured(1);
        EXPECT_EQ(m.captured(2), read(m.captured(1))) << m.captured(1).toStdString();
    }
    EXPECT_EQ(shown, QStringList({"registers/card_acquirers/U_OperadoraCartao.h",
                                  "registers/card_acquirers/U_OperadoraCartao.cpp",
                                  "host/sql/tables/ORVEX_PDV.OPERADORA_CARTAO.sql"}));
}

}  // namespace
