// The accounting inconsistency procedure reached from the error handler: the window, its grid
// and footer, the printed report (memo across lines and pages), the clearing block, failures.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "accounting/U_ProcessarContabilizacaoInconsistencia.h"
#include "framework/U_Erro.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"
#include "platform/lang/LangDispatcher.h"
#include "platform/ui/Application.h"
#include "tests/report/ReportOutput.h"
#include "tests/support/ModalHelper.h"
#include "tests/support/ModuleFixture.h"
#include "tests/support/TestDatabase.h"

using namespace orvex::report;

namespace {

// Adds numbered clauses until past 420 characters: eight clauses give 384 and nine give 433, then
// the 16-character marker makes 449. That is well over the grid's 250-character cut, and the
// unbroken marker lets the PDF check find the last words.
QString longDescription() {
    QString d;
    for (int i = 1; d.size() < 420; ++i) d += QString("Inconsistência número %1 do lançamento contábil; ").arg(i);
    return d + QStringLiteral("FIM-DA-DESCRICAO");
}

class InconsistenciaTest : public ModuleFixture {
public:
    // hostRows gives the single count as text; toInt turns text that is not a number into 0.
    int count(const char* table) { return hostRows(QString("SELECT COUNT(*) FROM %1").arg(table)).toInt(); }
    // Key 777 and document 'DOC 1' are fixed; the company goes in as a bare number and the other
    // three values through sqlText.
    void pendente(int empresa, const QString& data, const QString& especie, const QString& descricao) {
        hostExec(QString("INSERT INTO ORVEX_FIS.INCONSISTENCIA_PENDENTE VALUES (%1, %2, 777, %3, 'DOC 1', %4)")
                     .arg(empresa)
                     .arg(sqlText(data), sqlText(especie), sqlText(descricao)));
    }
    // A trigger that refuses every `acao` (INSERT, DELETE) on the recorded inconsistencies with
    // `mensagem`, in each engine's own trigger language.
    void recusa(const QString& nome, const QString& acao, const QString& mensagem) {
        // Both engines refuse the statement with the message. The server needs a PL/pgSQL function
        // and a trigger that calls it, while the embedded engine raises the abort in the trigger
        // body itself.
        if (onServer()) {
            hostExec(QString("CREATE FUNCTION ORVEX_FIS.%1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                             "RAISE EXCEPTION %2; END $$; CREATE TRIGGER %1 BEFORE %3 ON "
                             "ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO FOR EACH ROW EXECUTE FUNCTION ORVEX_FIS.%1()")
                         .arg(nome, sqlText(mensagem), acao));
        } else {
            // SQLite takes the schema on the trigger name and the table name unqualified, so the
            // schema goes on %1 here.
            hostExec(QString("CREATE TRIGGER ORVEX_FIS.%1 BEFORE %3 ON INCONSISTENCIA_CONTABILIZACAO BEGIN SELECT "
                             "RAISE(ABORT, %2); END;")
                         .arg(nome, sqlText(mensagem), acao));
        }
    }
    // A failure reaching the application's handler, as from any click of the module.
    static void falha(const QString& message) {
        // Throws inside the application's guard, so the message goes through the same handler as a
        // failing click; that handler chooses between the inconsistency window and the error
        // dialog.
        orvex::ui::Application::instance().guard([&] { throw orvex::Error(message); });
    }
};

// Two pending rows join the seed's; the grid and report are expected to list ZETA, dated
// 30/11/2026, first.
TEST_F(InconsistenciaTest, CtbOnlineFailureShowsTheRecordedRowsPrintsThemAndClearsTheTable) {
    const QString descricao = longDescription();
    pendente(1, "2026-11-30 00:00:00", "ZETA", descricao);
    pendente(1, "2026-12-01 00:00:00", "ALFA", "Curta.");
    // Removed first so a file from an earlier run cannot pass the PDF checks; ORVEX_PRINT_TO_PDF
    // sends the print to this path.
    const QString pdf = reportOutput("inconsistency-report.pdf");
    QFile::remove(pdf);
    qputenv("ORVEX_PRINT_TO_PDF", pdf.toUtf8());
    // A marker: if the handler used the error dialog, this technical text would be replaced.
    F_Erro->MensagemTecnica = QStringLiteral("anterior");

    bool visto = false;
    // The checks of the window, left at the first fatal one; the window is closed after them either
    // way (a window left open would hold the test in its loop).
    auto verifica = [&](QWidget* w) {
        // ASSERT inside a lambda only returns from the lambda, so the caller below still closes
        // the window after a fatal check.
        auto* f = qobject_cast<TF_ProcessarContabilizacaoInconsistencia*>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f, F_ProcessarContabilizacaoInconsistencia);
        EXPECT_EQ(f->objectName(), QString("F_ProcessarContabilizacaoInconsistencia"));
        EXPECT_EQ(f->windowTitle(), QString("Inconsistências Contábeis"));
        EXPECT_EQ(f->size(), QSize(663, 420));
        EXPECT_EQ(f->B_Imprime->toolTip(), QString("Imprimir o relatório"));
        // Grid: six columns, centred captions, widths, rows by date then species.
        auto* model = f->cxGrid1DBTableView1;
        ASSERT_EQ(model->columnCount(), 6);
        const char* captions[] = {"Empresa", "Data", "Chave", "Espécie", "Documento", "Descrição"};
        // Only five widths: the description column gets no width check.
        const int widths[] = {76, 74, 69, 126, 146};
        for (int c = 0; c < 6; ++c) {
            EXPECT_EQ(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8(captions[c]));
            if (c < 5) {
                // The design's width, or what the title and values need (the date fits).
                EXPECT_GE(f->cxGrid1->columnWidth(c), widths[c]) << c;
                EXPECT_GE(f->cxGrid1->columnWidth(c), f->cxGrid1->contentWidth(c)) << c;
            }
        }
        EXPECT_EQ(f->cxGrid1->horizontalHeader()->defaultAlignment(), Qt::AlignCenter);
        // Four rows: the seed's two pending rows and the two added above, copied into the recorded
        // table.
        ASSERT_EQ(model->rowCount(), 4);  // the seed's two and these two
        EXPECT_EQ(model->index(0, 3).data().toString(), QString("ZETA"));
        // The grid shows only the first 250 characters, while the memo in the report prints all of
        // it.
        EXPECT_EQ(model->index(0, 5).data().toString(), descricao.left(250));
        EXPECT_EQ(f->cxGrid1Footer->text(), QString("Total:4"));
        EXPECT_EQ(f->property("TextoEmpresa").toString(), QString("ORVEX COMÉRCIO DE ALIMENTOS LTDA"));
        // The period reads "start a end"; both ends are expected to be today.
        const QStringList periodo = f->property("TextoPeriodo").toString().split(" a ");
        ASSERT_EQ(periodo.size(), 2);
        EXPECT_EQ(periodo[0], periodo[1]);
        EXPECT_EQ(periodo[0], QDate::currentDate().toString("dd/MM/yyyy"));

        // With ORVEX_PRINT_TO_PDF set, printing writes the PDF instead of showing a dialog, and
        // fills the report's page model checked below.
        f->B_Imprime->click();  // to the "printer": the PDF file the setting names
        const PageModel& m = f->Relatorio->pageModel();
        ASSERT_EQ(m.pages.size(), 1u);
        const ReportPage& p = m.pages[0];
        EXPECT_EQ(p.find("pplbEmpresa")[0]->text(), QString("ORVEX COMÉRCIO DE ALIMENTOS LTDA"));
        EXPECT_EQ(p.find("pplbPeriodo")[0]->text(), f->property("TextoPeriodo").toString());
        // Positions are compared with sums of the design's offsets to within 1e-6, so any shift of
        // these labels fails.
        EXPECT_NEAR(p.find("ppLabel1")[0]->rect.right(), 6.35 + 99.748 + 97.102, 1e-6);
        EXPECT_NEAR(p.find("ppLabel7")[0]->rect.topLeft().x(), 6.35 + 86.519, 1e-6);
        EXPECT_NEAR(p.find("ppLabel7")[0]->rect.top(), 6.35 + 33.338, 1e-6);
        // The memo prints the whole description over several lines, breaking at blanks.
        const auto memo = p.find("ppDBMemo1");
        ASSERT_EQ(memo.size(), 4u);
        EXPECT_GT(memo[0]->lines.size(), 3);
        EXPECT_EQ(memo[0]->lines.join(' '), descricao.trimmed());
        // Each clause holds "lançamento", so a line ending in "lan" would mean the word was split
        // in the middle instead of at a blank.
        for (const QString& line : memo[0]->lines) EXPECT_FALSE(line.endsWith("lan")) << line.toStdString();
        const auto data = p.find("ppDBText4");
        EXPECT_EQ(data[0]->text(), QString("30/11/2026"));
        // The second row's date starts where the first memo ends, so the band grew to the memo's
        // height.
        EXPECT_NEAR(data[1]->rect.top(), memo[0]->rect.bottom(), 1e-6);  // the next row under the grown band
    };
    onNextModal([&](QWidget* w) {
        visto = true;
        verifica(w);
        // Sair closes the form the normal way; any other window is closed directly so the modal
        // returns.
        if (auto* f = qobject_cast<TF_ProcessarContabilizacaoInconsistencia*>(w))
            f->B_Sair->click();
        else
            w->close();
    });
    // A two-line server message whose last line names CTB_ONLINE, with pending rows present, is
    // expected to open the inconsistency window.
    falha(QStringLiteral("ORA-06512: at line 1\nORA-20001: Falha CTB_ONLINE no lançamento"));
    qunsetenv("ORVEX_PRINT_TO_PDF");
    EXPECT_TRUE(visto);
    // After Sair the global form pointer is reset, and both tables are empty: the pending rows
    // were recorded, then the recorded ones cleared.
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
    EXPECT_EQ(count("ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO"), 0);
    EXPECT_EQ(count("ORVEX_FIS.INCONSISTENCIA_PENDENTE"), 0);
    EXPECT_EQ(F_Erro->MensagemTecnica, QString("anterior"));  // the error dialog was not used

    const QString text = pdfText(pdf);
    for (const char* s : {"Relação Inconsistências Contabilização", "ORVEX COMÉRCIO DE ALIMENTOS LTDA",
                          "Período:", "Descrição", "FIM-DA-DESCRICAO", "Orvex - Sistemas Corporativos - RB", "Pag.:"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
    EXPECT_TRUE(pdfPagesAndSize(pdf).value(1).startsWith("595")) << pdfPagesAndSize(pdf).value(1).toStdString();
}

// With no pending rows, CTB_ONLINE shows nothing: the watch runs for 400 ms and the 500 ms wait
// outlasts it before it is switched off.
TEST_F(InconsistenciaTest, WithoutRowsNothingIsShownAndOtherMessagesTakeTheOrdinaryRoad) {
    hostExec("DELETE FROM ORVEX_FIS.INCONSISTENCIA_PENDENTE");
    bool modal = false;
    auto watch = onNextModal(
        [&](QWidget* w) {
            modal = true;
            w->close();
        },
        nullptr, 400);
    falha("CTB_ONLINE");
    QTest::qWait(500);
    *watch = true;
    EXPECT_FALSE(modal);

    // Unlike the exact CTB_ONLINE above, each of these spellings brings up the error dialog with
    // the message as its technical text.
    for (const char* m : {"ctb_online falhou", "CTB ONLINE", "Ctb_Online"}) {
        QWidget* shown = nullptr;
        onNextModal([&](QWidget* w) {
            shown = w;
            F_Erro->SpeedButton1Click();
        });
        falha(QString::fromUtf8(m));
        EXPECT_EQ(shown, F_Erro) << m;
        EXPECT_EQ(F_Erro->MensagemTecnica, QString::fromUtf8(m));
    }
}

TEST_F(InconsistenciaTest, CompanyLineAndAMemoLongerThanAPage) {
    // Company 0 in the session is expected to show as "<Todas>" on the form and the report.
    session("CODIGO_EMPRESA = 0");
    hostExec("DELETE FROM ORVEX_FIS.INCONSISTENCIA_PENDENTE");
    QString enorme;
    // Words "palavra1 " to "palavra700 " give 9×9 + 90×10 + 601×11 = 7,592 characters, enough to
    // run past one page.
    for (int i = 1; i <= 700; ++i) enorme += QString("palavra%1 ").arg(i);
    // More than the column's 4000 letters, which the embedded engine stores anyway; the server
    // holds a column to its size, so there it is made room for.
    if (onServer())
        for (const char* t : {"INCONSISTENCIA_PENDENTE", "INCONSISTENCIA_CONTABILIZACAO"})
            hostExec(QString("ALTER TABLE ORVEX_FIS.%1 ALTER COLUMN DESCRICAO_ERRO TYPE VARCHAR(10000)").arg(t));
    pendente(0, "2026-12-01 00:00:00", "A", "Primeira.");
    pendente(0, "2026-12-02 00:00:00", "B", enorme);
    // Copies the pending rows straight into the recorded table, which the form built next reads
    // without the handler.
    hostExec("INSERT INTO ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO SELECT * FROM ORVEX_FIS.INCONSISTENCIA_PENDENTE");
    TF_ProcessarContabilizacaoInconsistencia f;
    EXPECT_EQ(f.TextoEmpresa, QString("<Todas>"));
    const PageModel& m = f.Relatorio->prepare();
    ASSERT_GE(m.pages.size(), 2u);
    EXPECT_EQ(m.pages[0].find("pplbEmpresa")[0]->text(), QString("<Todas>"));
    QStringList linhas;
    for (const ReportPage& p : m.pages) {
        for (const PlacedItem* i : p.find("ppDBMemo1")) linhas << i->lines;
        // Every page keeps its footer, and nothing runs into it.
        const auto rodape = p.find("ppLabel28");
        ASSERT_EQ(rodape.size(), 1u);
        // No memo piece may reach below this fixed bound, which keeps it off the footer; 1e-6
        // allows for rounding.
        for (const PlacedItem* i : p.find("ppDBMemo1")) EXPECT_LE(i->rect.bottom(), 297 - 19.05 - 5.027 + 1e-6);
    }
    // Joined across pages, the pieces give back both descriptions in order, so nothing is lost or
    // repeated at the page break.
    EXPECT_EQ(linhas.join(' '), QString("Primeira. ") + enorme.trimmed());
    EXPECT_EQ(m.pages[1].find("ppSystemVariable6")[0]->text(), QString("2"));
    // Thousands are grouped with dots: 1234567 gives "Total:1.234.567".
    EXPECT_EQ(TF_ProcessarContabilizacaoInconsistencia::TextoTotal(1234567), QString("Total:1.234.567"));
    f.Relatorio->printToPdf(reportOutput("inconsistency-report-memo-across-pages.pdf"));
}

// Open points decided: a failing clearing block still lets the window go and is shown in the
// error dialog; a failing recording block shows its error, no window, and clears nothing.
TEST_F(InconsistenciaTest, FailuresOfTheRecordingOrClearingBlockReachTheErrorDialog) {
    // The DELETE trigger refuses the clearing: the window still appears, and closing it brings the
    // error dialog with the trigger's message.
    recusa("T_LIMPEZA", "DELETE", "limpeza recusada");
    QStringList vistos;
    onNextModal([&](QWidget* w) {
        vistos << w->objectName();
        // Registered inside the first handler, with the window as its parent, so it catches the
        // dialog raised while the window closes.
        onNextModal(
            [&](QWidget* e) {
                vistos << e->objectName() + ":" + F_Erro->MensagemTecnica;
                F_Erro->SpeedButton1Click();
            },
            w);
        w->close();
    });
    falha("CTB_ONLINE");
    EXPECT_EQ(vistos, QStringList({"F_ProcessarContabilizacaoInconsistencia", "F_Erro:limpeza recusada"}));
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);

    // Each engine drops the trigger in its own syntax: the server names the table, the embedded
    // engine the schema.
    hostExec(onServer() ? "DROP TRIGGER T_LIMPEZA ON ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO"
                        : "DROP TRIGGER ORVEX_FIS.T_LIMPEZA");
    // Emptied so the INSERT trigger meets the recording of the two pending rows.
    hostExec("DELETE FROM ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO");
    // The refusal's own message holds CTB_ONLINE, yet the handler is expected to show only the
    // error dialog, not the window.
    recusa("T_GRAVA", "INSERT", "gravacao recusada CTB_ONLINE");
    vistos.clear();
    onNextModal([&](QWidget* w) {
        vistos << w->objectName() + ":" + F_Erro->MensagemTecnica;
        w->close();
    });
    falha("CTB_ONLINE");
    ASSERT_EQ(vistos.size(), 1);
    EXPECT_TRUE(vistos[0].startsWith("F_Erro:")) << vistos[0].toStdString();
    EXPECT_TRUE(vistos[0].contains("gravacao recusada")) << vistos[0].toStdString();
    // A failed recording clears nothing, so the pending rows wait for the next attempt.
    EXPECT_EQ(count("ORVEX_FIS.INCONSISTENCIA_PENDENTE"), 2);  // nothing cleared: still waiting
}

// The demo host's switch: a change of a payment method fails in the database with CTB_ONLINE.
TEST_F(InconsistenciaTest, HostTriggerFailureOpensTheWindowAndLeavesTheTableEmpty) {
    // The update runs inside the guard as a click would; the footer is expected to show "Total:2",
    // the seed's two pending rows.
    hostExec("UPDATE ORVEX_PDV.CONTABILIZACAO_ONLINE SET FALHA = 1");
    QString rodape;
    onNextModal([&](QWidget* w) {
        if (auto* f = qobject_cast<TF_ProcessarContabilizacaoInconsistencia*>(w)) rodape = f->cxGrid1Footer->text();
        w->close();
    });
    orvex::ui::Application::instance().guard([] {
        orvex::db::Query q;
        q.setDatabaseName("Data_Base");
        q.setSql({"UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET DESCRICAO = 'X' WHERE CODIGO_FORMA_PAGAMENTO = 1"});
        q.execSQL();
    });
    EXPECT_EQ(rodape, QString("Total:2"));
    EXPECT_EQ(count("ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO"), 0);
    // The failed update left the seed's description in place.
    EXPECT_EQ(hostRows("SELECT DESCRICAO FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE "
                       "CODIGO_FORMA_PAGAMENTO = 1"),
              QString("DINHEIRO"));
}

TEST_F(InconsistenciaTest, ImprimeOffersThePrintDialogInTheSessionsLanguageAndAPdfWithoutPrinter) {
    // Skipped when a printer is installed, since the dialog would then offer that printer rather
    // than the PDF.
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a printer is installed here";
    qunsetenv("ORVEX_PRINT_TO_PDF");
    QTemporaryDir home;
    const QByteArray antigo = qgetenv("HOME");
    // HOME points to a temporary folder where the PDF is expected; the old value is restored after
    // the loop.
    qputenv("HOME", home.path().toUtf8());
    const QString pdf = QDir(home.path()).filePath("Inconsistencias_Contabeis.pdf");
    const struct {
        int language;
        const char* title;
        const char* cancel;
        bool accept;
    } cases[] = {{1, "Imprimir", "Cancelar", true}, {2, "Imprimir", "Cancelar", true}, {3, "Print", "Cancel", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        QFile::remove(pdf);
        // A pending row is added each round, since the window shown in the previous round cleared
        // the table.
        pendente(1, "2026-12-03 00:00:00", "CUPOM", "Sem conta contábil.");
        orvex::lang::LangDispatcher::current()->setActiveLanguage(c.language);
        QString title;
        QStringList buttons;
        bool pdfOffered = false;
        onNextModal([&](QWidget* w) {
            auto* f = static_cast<TF_ProcessarContabilizacaoInconsistencia*>(w);
            onNextModal(
                [&](QWidget* d) {
                    auto* dialog = qobject_cast<QPrintDialog*>(d);
                    ASSERT_NE(dialog, nullptr);
                    title = dialog->windowTitle();
                    for (QPushButton* b : dialog->findChildren<QPushButton*>())
                        if (b->isVisible()) buttons << b->text().remove('&');
                    pdfOffered = dialog->printer()->outputFormat() == QPrinter::PdfFormat &&
                                 dialog->printer()->outputFileName() == pdf;
                    if (c.accept)
                        dialog->accept();
                    else
                        dialog->reject();
                },
                f);
            f->B_Imprime->click();
            f->B_Sair->click();
        });
        falha(QStringLiteral("ORA-20900: CTB_ONLINE - recusado"));
        EXPECT_EQ(title, QString(c.title));
        EXPECT_TRUE(buttons.contains(QString(c.cancel))) << buttons.join(",").toStdString();
        if (c.language != 3) EXPECT_FALSE(buttons.contains("Cancel"));
        EXPECT_TRUE(pdfOffered);
        EXPECT_EQ(QFile::exists(pdf), c.accept);  // printed to the file, or nothing when cancelled
        if (c.accept) EXPECT_TRUE(pdfText(pdf).contains("Sem conta contábil.")) << pdfText(pdf).toStdString();
    }
    qputenv("HOME", antigo);
    // Sets the session back to language 1 for the tests that follow.
    orvex::lang::LangDispatcher::current()->setActiveLanguage(1);
}

}  // namespace
