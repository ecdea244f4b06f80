// Orders of host calls and user commands that once took the host down, cross-wired windows or
// wrote rows nobody saved, each tried through the library loaded with dlopen.
#include <QComboBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QTimer>

#include "tests/e2e/HostHarness.h"

namespace {

using namespace e2e;

class LifecycleFaultsTest : public ::testing::Test {
public:
    Host host;
    Module m;
    void SetUp() override {
        ASSERT_TRUE(m.lib) << dlerror();
        m.dbSync(0, &host.handle, "LANGUAGE=1");
    }
    void TearDown() override {
        if (m.lib) m.libExit();
    }
    QWidget* openList() {
        const QList<QWidget*> before = visibleLists();
        m.open(0, false);
        for (QWidget* w : visibleLists())
            if (!before.contains(w)) return w;
        return nullptr;
    }
    // Clicks a list's button and answers what follows: the editor runs `inEditor`, a message box
    // is answered with `answer` and its text kept.
    QStringList command(QWidget* list, const char* name, std::function<void(QWidget*)> inEditor = {},
                        const char* answer = "OK") {
        auto texts = std::make_shared<QStringList>();
        auto stop = std::make_shared<bool>(false);
        auto poll = std::make_shared<std::function<void()>>();
        std::weak_ptr<std::function<void()>> self = poll;
        *poll = [=] {
            if (*stop) return;
            QWidget* w = QApplication::activeModalWidget();
            if (w && w->isVisible() && !w->property("e2eSeen").toBool()) {
                w->setProperty("e2eSeen", true);
                if (w->objectName() == QLatin1String("F_FormaPagamentoPDVDetalhe")) {
                    QTimer::singleShot(0, w, [w, inEditor] {
                        if (inEditor) inEditor(w);
                        if (w->isVisible()) button(w, "B_Sair")->click();
                    });
                } else {
                    *texts << modalText(w);
                    const QString a = QString::fromLatin1(answer);
                    QTimer::singleShot(0, w, [w, a] {
                        if (w->findChild<QAbstractButton*>(a))
                            clickButton(w, a.toLatin1().constData());
                        else if (auto* ok = w->findChild<QAbstractButton*>("OK"))
                            ok->click();
                        else
                            w->close();
                    });
                }
            }
            if (auto again = self.lock()) QTimer::singleShot(10, [again] { (*again)(); });
        };
        QTimer::singleShot(0, [poll] { (*poll)(); });
        if (QString(name) == "dblclick")
            emit grid(list)->doubleClicked(grid(list)->currentIndex());
        else
            button(list, name)->click();
        QTest::qWait(30);
        *stop = true;
        for (QWidget* w : QApplication::topLevelWidgets()) w->setProperty("e2eSeen", QVariant());
        return *texts;
    }
    static void saveValid(QWidget* editor, const QString& description) {
        typeInto(editor->findChild<QLineEdit*>("dbedtDescricao"), description);
        for (QRadioButton* b : editor->findChildren<QRadioButton*>())
            if (b->text() == "PIX") b->click();
        auto* especie = editor->findChild<QLineEdit*>("dbedtEspecieCobranca");
        especie->setFocus();
        especie->selectAll();
        QTest::keyClicks(especie, "1");
        typeInto(editor->findChild<QLineEdit*>("dbeDescricaoMeioPagamento"), "PIX TESTE");
        button(editor, "B_Grava")->click();
    }
};

TEST_F(LifecycleFaultsTest, ClosingANewerListLeavesAnOlderOneWorkingOnItsOwnRows) {
    QWidget* a = openList();
    ASSERT_TRUE(a);
    onNextModal([](QWidget* w) { w->close(); });
    m.open(0, true);  // a modal list, closed by the user and destroyed
    QWidget* b = openList();
    ASSERT_TRUE(b);
    // Altera and the double click on the first list edit the first list's record, not the newest's.
    selectRow(a, rowOfCode(a, 7));
    selectRow(b, rowOfCode(b, 1));
    command(a, "B_Altera", [](QWidget* ed) {
        typeInto(ed->findChild<QLineEdit*>("dbedtDescricao"), " A");
        button(ed, "B_Grava")->click();
    });
    EXPECT_TRUE(host.rows()[7].endsWith(" A"));
    EXPECT_TRUE(shownRows(a)[7].endsWith(" A"));
    EXPECT_EQ(shownRows(b)[7], host.rows()[7].chopped(2));  // the other list was not touched
    QString seen;
    command(a, "dblclick", [&](QWidget* ed) { seen = ed->findChild<QLineEdit*>("dbedtDescricao")->text(); });
    EXPECT_EQ(seen, host.rows()[7]);
    // Novo and Exclui still work on it.
    command(a, "B_Novo", [](QWidget* ed) { saveValid(ed, "NOVA A"); });
    EXPECT_TRUE(host.rows().values().contains("NOVA A"));
    selectRow(a, rowOfCode(a, 7));
    command(a, "B_Exclui", {}, "Yes");
    EXPECT_FALSE(host.rows().contains(7));
    EXPECT_FALSE(shownRows(a).contains(7));
}

TEST_F(LifecycleFaultsTest, CommandsAfterAReconnectOrLibExitNeverCrash) {
    QWidget* list = openList();
    ASSERT_TRUE(list);
    m.dbSync(0, &host.handle, "LANGUAGE=1");
    // The list is back with its titles and rows, and deleting works.
    EXPECT_EQ(grid(list)->horizontalHeader()->count(), 2);
    EXPECT_EQ(shownRows(list).size(), 9);
    selectRow(list, rowOfCode(list, 8));
    EXPECT_TRUE(command(list, "B_Exclui", {}, "Yes").contains("Deseja excluir registro?"));
    EXPECT_FALSE(host.rows().contains(8));

    m.libExit();
    // No database any more: the command is refused with a message, the host lives on.
    EXPECT_FALSE(button(list, "B_Exclui")->isEnabled());  // a closed list offers no row
    const QStringList texts = command(list, "B_Novo");
    EXPECT_FALSE(texts.isEmpty());
    EXPECT_TRUE(host.rows().contains(9));
    m.unload();
    EXPECT_TRUE(visibleLists().isEmpty());
}

TEST_F(LifecycleFaultsTest, AHandleTheHostClosedAfterAReconnectIsNeverTouched) {
    QWidget* list = openList();
    ASSERT_TRUE(list);
    void* old = host.reconnect();
    m.dbSync(0, &host.handle, "LANGUAGE=1");
    host.close(old);  // the host closes its old connection
    EXPECT_EQ(shownRows(list).size(), 9);
    old = host.reconnect();
    host.close(old);  // closed before the module was told: it must not touch it
    m.dbSync(0, &host.handle, "LANGUAGE=1");
    EXPECT_EQ(shownRows(list).size(), 9);
    // Saving works on the connection in use (AddressSanitizer watches every step).
    command(list, "B_Novo", [](QWidget* ed) { saveValid(ed, "DEPOIS"); });
    EXPECT_TRUE(host.rows().values().contains("DEPOIS"));
}

TEST_F(LifecycleFaultsTest, RowsTheUserAbandonedOrThatFailedAreNeverWritten) {
    host.exec("UPDATE ORVEX.SESSAO SET NO_UPDATE = 1, NO_INSERT = 0");
    QWidget* list = openList();
    const auto before = host.rows();
    // A new row whose save fails (no type), left with Sair: nothing may remain of it.
    const QStringList texts = command(list, "B_Novo", [](QWidget* ed) {
        typeInto(ed->findChild<QLineEdit*>("dbedtDescricao"), "ABANDONADA");
        button(ed, "B_Grava")->click();
    });
    EXPECT_TRUE(texts.join('|').contains("É necessário"));
    selectRow(list, rowOfCode(list, 9));
    command(list, "B_Exclui", {}, "Yes");  // the next apply
    auto after = host.rows();
    EXPECT_FALSE(after.values().contains("ABANDONADA"));
    EXPECT_EQ(after.size(), before.size() - 1);
    EXPECT_EQ(shownRows(list), after);

    // A Novo whose defaults cannot be set leaves the list exactly as it was.
    // The payment sequence gone: a table row of the embedded host, a sequence on the server.
    host.exec(host.database.pgHandle() ? "DROP SEQUENCE ORVEX_PDV.SQ_FORMA_PAGAMENTO"
                                       : "DELETE FROM ORVEX_PDV.ORACLE_SEQUENCES");
    const auto shown = shownRows(list);
    const QStringList refused = command(list, "B_Novo");
    EXPECT_EQ(refused.size(), 1);  // the error dialog with the sequence's message
    EXPECT_EQ(shownRows(list), shown);
    EXPECT_EQ(grid(list)->model()->rowCount(), shown.size());
}

TEST_F(LifecycleFaultsTest, TheEditorFollowsPermissionsAndTheDuplicataLock) {
    QWidget* list = openList();
    host.exec("UPDATE ORVEX.SESSAO SET NO_INSERT = 1");
    bool novoEnabled = true;
    command(list, "B_Altera", [&](QWidget* ed) { novoEnabled = button(ed, "B_Novo")->isEnabled(); });
    EXPECT_FALSE(novoEnabled);
    host.exec("UPDATE ORVEX.SESSAO SET NO_INSERT = 0");
    command(list, "B_Altera", [&](QWidget* ed) { novoEnabled = button(ed, "B_Novo")->isEnabled(); });
    EXPECT_TRUE(novoEnabled);
    // The stored Duplicata record (code 6) shows its settlement type and bank history locked.
    selectRow(list, rowOfCode(list, 6));
    bool locked = false, buttons = true;
    command(list, "B_Altera", [&](QWidget* ed) {
        locked = ed->findChild<QLineEdit*>("dbedtTipoBaixa")->isReadOnly() &&
                 ed->findChild<QLineEdit*>("dbedtHistoricoBanc")->isReadOnly();
        buttons = button(ed, "btnTipoBaixa")->isEnabled();
    });
    EXPECT_TRUE(locked);
    EXPECT_FALSE(buttons);
}

TEST_F(LifecycleFaultsTest, EscInTheListLeavesItOpenAndTheSettlementRuleHoldsWithTheFocusInItsEdit) {
    QWidget* list = openList();
    grid(list)->setFocus();
    QTest::keyClick(grid(list), Qt::Key_Escape);
    EXPECT_TRUE(list->isVisible());

    selectRow(list, rowOfCode(list, 7));
    QStringList texts = command(
        list, "B_Altera",
        [](QWidget* ed) {
            for (QAbstractButton* b : ed->findChildren<QAbstractButton*>("dbChkLiquidaTituloNaDataEmissao")) b->click();
            auto* tipoBaixa = ed->findChild<QLineEdit*>("dbedtTipoBaixa");
            tipoBaixa->setFocus();
            tipoBaixa->selectAll();
            QTest::keyClick(tipoBaixa, Qt::Key_Backspace);
            button(ed, "B_Grava")->click();
        },
        "No");
    EXPECT_TRUE(texts.contains("É necessário informar o Tipo Baixa !")) << texts.join('|').toStdString() << "#";
    EXPECT_TRUE(host.rows().contains(7));
}

TEST_F(LifecycleFaultsTest, AReconnectUnderAnOpenListAndEditorKeepsSortFilterCriteriaAndTheEdit) {
    QWidget* list = openList();
    titleClick(list, 1);  // by description
    // A confirmed filter: descriptions starting with "V".
    onNextModal([](QWidget* d) {  // "V": the user's own "VALE REFEIÇÃO"
        button(d, "NavInsere")->click();
        QWidget* row = d->findChild<QWidget*>("Linha0");
        row->findChild<QComboBox*>("DBComboBox1")->setCurrentText("DESCRICAO");
        row->findChild<QComboBox*>("DBComboBox2")->setCurrentText("INICIADO");
        auto* v = row->findChild<QLineEdit*>("DBEdit1");
        v->setText("V");
        emit v->textEdited("V");
        button(d, "B_OK")->click();
    });
    button(list, "B_Filtro")->click();
    const auto filtered = shownRows(list);
    ASSERT_GE(filtered.size(), 1);
    for (const QString& d : filtered) EXPECT_TRUE(d.startsWith('V'));

    for (bool newConnection : {false, true}) {
        void* old = newConnection ? host.reconnect() : nullptr;
        m.dbSync(0, &host.handle, "LANGUAGE=1");
        if (old) host.close(old);
        EXPECT_EQ(shownRows(list), filtered);
        EXPECT_EQ(grid(list)->horizontalHeader()->count(), 2);
        const QAbstractItemModel* model = grid(list)->model();
        for (int r = 1; r < model->rowCount(); ++r)  // still sorted by description
            EXPECT_LE(model->index(r - 1, 1).data().toString(), model->index(r, 1).data().toString());
    }
    // Filtro offers the criteria confirmed before the reconnects.
    QString kept;
    onNextModal([&](QWidget* d) {
        if (QWidget* row = d->findChild<QWidget*>("Linha0"))
            kept = row->findChild<QLineEdit*>("DBEdit1")->text().trimmed();
        button(d, "B_Cancela")->click();
    });
    button(list, "B_Filtro")->click();
    EXPECT_EQ(kept, "V");

    // An editor open during a reconnect keeps what the user typed, and saving it works.
    qint64 code = 0;  // a record of the user's own (the system records' descriptions are locked)
    for (qint64 c : filtered.keys())
        if (c > 6) code = c;
    ASSERT_GT(code, 0);
    selectRow(list, rowOfCode(list, code));
    command(list, "B_Altera", [&](QWidget* ed) {
        typeInto(ed->findChild<QLineEdit*>("dbedtDescricao"), " X");
        void* old = host.reconnect();
        m.dbSync(0, &host.handle, "LANGUAGE=1");
        host.close(old);
        EXPECT_TRUE(ed->findChild<QLineEdit*>("dbedtDescricao")->text().endsWith(" X"));
        button(ed, "B_Grava")->click();
    });
    EXPECT_EQ(host.rows()[code], filtered[code] + " X");
}

// A host process with no display and no Qt application of its own: the entry point says so
// instead of waiting on a window nobody can see.
// A host shutting down: its timer calls LibExit while the module's editor runs modally (over the
// modal list, or over a non-modal one, with the closing prompt open or not), and another unloads the
// library a second later. The module's loops end, nothing typed is saved, ex_F_FormaPagamentoPDV
// returns before the unload, and the host lives on (AddressSanitizer watches every step).
TEST_F(LifecycleFaultsTest, LibExitDuringAModalEditorEndsTheModulesLoopsBeforeTheHostUnloads) {
    struct Caso {
        bool listaModal;
        bool comPergunta;  // Sair pressed first: the closing prompt is open when LibExit comes
    } casos[] = {{true, false}, {true, true}, {false, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(QString("modal %1, prompt %2").arg(c.listaModal).arg(c.comPergunta).toStdString());
        if (!m.lib) {
            m.load();
            ASSERT_TRUE(m.lib) << dlerror();
            m.dbSync(0, &host.handle, "LANGUAGE=1");
        }
        const auto before = host.rows();
        bool libExitNoEditor = false, unloaded = false, openReturnedBeforeUnload = false;
        QPointer<QWidget> editor;
        // The host's timers: one drives the user, one calls LibExit from inside the editor's loop, one
        // unloads a second later.
        auto poll = std::make_shared<std::function<void()>>();
        std::weak_ptr<std::function<void()>> self = poll;
        *poll = [&, self] {
            QWidget* ed = visibleWindow("F_FormaPagamentoPDVDetalhe");
            if (!ed) {
                if (QWidget* list = visibleWindow("F_FormaPagamentoPDV"); list && !editor)
                    QTimer::singleShot(0, list, [list] { button(list, "B_Novo")->click(); });
            } else if (!editor) {
                editor = ed;
                typeInto(ed->findChild<QLineEdit*>("dbedtDescricao"), "NAO SALVAR");
                if (c.comPergunta) QTimer::singleShot(0, ed, [ed] { button(ed, "B_Sair")->click(); });
                QTimer::singleShot(100, [&] {
                    libExitNoEditor = editor && editor->isVisible();
                    m.libExit();
                    QTimer::singleShot(1000, [&] {
                        unloaded = true;
                        m.unload();
                    });
                });
                return;
            }
            if (auto again = self.lock()) QTimer::singleShot(10, [again] { (*again)(); });
        };
        QTimer::singleShot(0, [poll] { (*poll)(); });
        if (c.listaModal) {
            m.open(0, true);
        } else {
            ASSERT_TRUE(openList());
            QElapsedTimer t;
            t.start();
            while (!libExitNoEditor && t.elapsed() < 10000) QTest::qWait(10);
        }
        openReturnedBeforeUnload = !unloaded;
        QElapsedTimer t;
        t.start();
        while (!unloaded && t.elapsed() < 10000) QTest::qWait(10);
        EXPECT_TRUE(libExitNoEditor);
        EXPECT_TRUE(openReturnedBeforeUnload);
        EXPECT_TRUE(unloaded);
        EXPECT_FALSE(m.lib);
        EXPECT_EQ(host.rows(), before);  // nothing typed was saved
        EXPECT_FALSE(visibleWindow("F_FormaPagamentoPDVDetalhe"));
        EXPECT_FALSE(QApplication::activeModalWidget());
    }
}

TEST(LifecycleNoDisplayTest, AHostWithoutADisplayGetsAClearError) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(v);
    env.insert("ASAN_OPTIONS", "detect_leaks=0");  // the module is unloaded before the leak check names its frames
    p.setProcessEnvironment(env);
    p.start(BARE_HOST_PATH, {MODULE_PATH});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << p.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains("no display")) << out.toStdString();
    // Loading the module and handing it an embedded connection does not load the server's client.
    EXPECT_TRUE(out.contains("libpq loaded: no")) << out.toStdString();
}

}  // namespace
