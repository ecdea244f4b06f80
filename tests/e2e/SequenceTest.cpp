// Random orders of host calls and user commands against the loaded library. After every step:
// the host is alive, no error dialog came that the step did not expect, every visible list shows
// the database's rows under its filter (apart from what other windows changed since it last read
// them), and the database holds no row that a step did not save.
// ORVEX_SEQ_SEEDS="1,2,3" and ORVEX_SEQ_STEPS=200 choose the runs (scripts/sequence runs more).
#include <QComboBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>
#include <cstdio>

#include "tests/e2e/HostHarness.h"

namespace {

using namespace e2e;

// What one list has read, and what other windows changed in the database since then.
struct ListState {
    // A QPointer becomes null when the widget is destroyed, which is how purge finds lists that no
    // longer exist.
    QPointer<QWidget> window;
    QString prefix;  // its confirmed filter: descriptions starting with this text
    // These are codes that steps on other windows inserted, deleted or modified since this list
    // last read its rows. check accepts a mismatch only for these codes.
    QSet<qint64> foreignInserted, foreignDeleted, foreignModified;
    // Called after a sort, a confirmed filter or a reconnect, since each one makes the list read
    // its rows again.
    void reread() { foreignInserted.clear(), foreignDeleted.clear(), foreignModified.clear(); }
};

// Texts of message boxes a step may legitimately meet (rules, refusals, questions).
bool expectedMessage(const QString& t) {
    // Matched as prefixes with startsWith, so any message that opens with one of these texts
    // counts. An F_Erro box gets its memo appended after the match point, which still leaves the
    // opening text to match.
    static const QStringList known{"É necessário",
                                   "Atenção!",
                                   "Exclusão não Permitida",
                                   "Espécie de Cobrança não",
                                   "Tipo Baixa Inválido",
                                   "Histórico Bancário inválido",
                                   "O Histórico Bancário",
                                   "Já existe um registro",
                                   "Deseja excluir",
                                   "Dados alterados",
                                   "Nenhum",
                                   "Erro no Critério"};
    for (const QString& k : known)
        if (t.startsWith(k)) return true;
    return false;
}

// Every choice comes from m_rng, seeded with the run's seed. Given the same responses from the
// library, running again with the printed seed repeats the same choices.
class Sequence {
public:
    Sequence(quint32 seed, int steps) : m_seed(seed), m_steps(steps), m_rng(seed) {}

    // Runs the seeded walk: it syncs the module, answers modal windows from a 10 ms timer, and
    // wraps each step in a row snapshot and a check. Taking m_before before doStep makes check
    // judge only what this step changed.
    void run() {
        ASSERT_TRUE(m_module.lib) << dlerror();
        m_module.dbSync(0, &m_host.handle, "LANGUAGE=1");
        // The timer lives on run's stack, but its timeouts still fire inside the nested loops that
        // modal lists and editors start on this same thread, which is how those windows get
        // answered.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [this] { answerModal(); });
        poll.start(10);
        for (m_step = 0; m_step < m_steps; ++m_step) {
            m_before = m_host.rows();
            m_typed.clear();
            m_edited.clear();
            m_deleting.clear();
            m_acting = nullptr;
            // Per-step expectations are cleared here, so a stale row or an edit from an earlier
            // step cannot excuse this step's dialog or write.
            m_staleTarget = false;
            const int op = pick(100);
            if (m_verbose) std::printf("step %d: operation %d, %d lists\n", m_step, op, int(m_lists.size()));
            doStep(op);
            QTest::qWait(5);
            check();
            // HasFailure stays set for the rest of the test, so the walk stops at the first
            // failing step and prints the seed to replay.
            if (::testing::Test::HasFailure()) {
                ADD_FAILURE() << "replay with ORVEX_SEQ_SEEDS=" << m_seed << " (failed at step " << m_step
                              << ", operation " << op << ")";
                break;
            }
        }
        poll.stop();
        if (m_module.lib) m_module.libExit();
        std::printf("seed %u: %d steps, %d rows written, %d deleted, %d reconnects, %d editor sessions\n", m_seed,
                    m_steps, m_written, m_deleted, m_reconnects, m_editorSessions);
    }

private:
    // Returns a value in [0, n); n must be positive. For example, pick(100) yields the operation
    // band in doStep.
    int pick(int n) { return int(m_rng.bounded(quint32(n))); }
    QString where() const { return QStringLiteral("seed %1 step %2: ").arg(m_seed).arg(m_step); }

    // The pointer stays valid only until m_lists is next changed by an append, erase or clear.
    ListState* randomList() {
        purge();
        if (m_lists.isEmpty()) return nullptr;
        return &m_lists[pick(int(m_lists.size()))];
    }
    // Drops lists whose widget was destroyed or is hidden, such as one closed with Sair.
    void purge() {
        m_lists.erase(std::remove_if(m_lists.begin(), m_lists.end(),
                                     [](const ListState& l) { return !l.window || !l.window->isVisible(); }),
                      m_lists.end());
    }

    // op runs from 0 to 99 and falls into weighted bands: 8 open a non-modal list (at most 3), 4 a
    // modal one, 58 a list command, 8 a reconnect, 8 a permission change, 10 Esc or Sair, and 4
    // LibExit with a reload.
    void doStep(int op) {
        if (op < 8) {
            if (m_lists.size() < 3) openNonModal();
        } else if (op < 12) {
            openModal();
        } else if (op < 70) {
            if (ListState* l = randomList())
                listCommand(*l);
            else
                openNonModal();
        } else if (op < 78) {
            reconnect(pick(2) == 0);
        } else if (op < 86) {
            const char* cols[] = {"NO_INSERT", "NO_UPDATE", "NO_DELETE"};
            // Sets one of the three permission columns, to 1 with chance 1/3 and otherwise to 0.
            m_host.exec(QString("UPDATE ORVEX.SESSAO SET %1 = %2").arg(cols[pick(3)]).arg(pick(3) == 0 ? 1 : 0));
        } else if (op < 96) {
            if (ListState* l = randomList()) {  // Esc never closes a list; Sair does
                if (pick(2)) {
                    grid(l->window)->setFocus();
                    QTest::keyClick(grid(l->window), Qt::Key_Escape);
                    EXPECT_TRUE(l->window->isVisible()) << where().toStdString() << "Esc closed a list";
                } else {
                    button(l->window, "B_Sair")->click();
                }
            }
        } else {
            libExitAndReload();
        }
    }

    // The list that appears here is found by comparing the visible lists before and after the open
    // call.
    void openNonModal() {
        QList<QWidget*> before = visibleLists();
        m_module.open(0, false);
        for (QWidget* w : visibleLists())
            if (!before.contains(w)) m_lists.append(ListState{w, {}, {}, {}, {}});
    }

    // A modal list: a few commands on it, then the user closes it.
    void openModal() {
        // open(0, true) blocks until the modal list closes, so the commands run from handle, once
        // answerModal sees the list as the active modal widget.
        m_modalScript = [this](QWidget* w) {
            ListState modal{w, {}, {}, {}, {}};
            m_lists.append(modal);
            const int n = 1 + pick(3);
            for (int i = 0; i < n && w->isVisible(); ++i) {
                // Each command on the modal list is checked on its own, so it needs its own
                // snapshot.
                m_before = m_host.rows();
                listCommand(m_lists.last());
                check();
            }
            // The entry is removed before Sair, so check never inspects a window that is closing.
            m_lists.removeIf([w](const ListState& l) { return l.window == w; });
            if (w->isVisible()) button(w, "B_Sair")->click();
        };
        m_module.open(0, true);
        // Cleared once the modal list has closed. A later F_FormaPagamentoPDV that appears modal
        // is then answered like a message.
        m_modalScript = nullptr;
    }

    void listCommand(ListState& l) {
        QWidget* w = l.window;
        m_acting = w;
        const int rows = grid(w)->model()->rowCount();
        // With an empty grid nothing is selected, and currentCode then gives -1.
        if (rows > 0) selectRow(w, pick(rows));
        const qint64 target = currentCode(w);
        // A row another window deleted may fail to save or delete: the error dialog is then expected.
        m_staleTarget = l.foreignDeleted.contains(target);
        const int c = pick(100);
        if (m_verbose) std::printf("  list command %d on a list of %d rows\n", c, rows);
        // The command bands are 25 Novo, 25 Altera or double click, 15 Exclui, 15 title sort and
        // 20 Filtro.
        if (c < 25) {
            button(w, "B_Novo")->click();
        } else if (c < 50) {
            // The code is recorded before the editor opens, so check accepts the change that the
            // editor saves.
            m_edited << currentCode(w);
            if (pick(2))
                button(w, "B_Altera")->click();
            else
                emit grid(w)->doubleClicked(grid(w)->currentIndex());
        } else if (c < 65) {
            // handle gives this answer to the delete prompt. Only a Yes answer lets check accept
            // the row's removal.
            m_deleteAnswer = pick(2) ? "Yes" : "No";
            if (m_deleteAnswer == QLatin1String("Yes")) m_deleting << currentCode(w);
            button(w, "B_Exclui")->click();
        } else if (c < 80) {
            titleClick(w, pick(2));
            l.reread();
        } else {
            // Set only while Filtro's dialog runs. filterScript needs it to record the prefix, and
            // it cancels when it is null.
            m_filterList = &l;
            button(w, "B_Filtro")->click();
            m_filterList = nullptr;
        }
    }

    // Reads column 0 of the current row as an integer, or returns -1 when there is no current row.
    static qint64 currentCode(QWidget* list) {
        const QModelIndex i = grid(list)->currentIndex();
        return i.isValid() ? grid(list)->model()->index(i.row(), 0).data().toString().toLongLong() : -1;
    }

    void reconnect(bool newConnection) {
        ++m_reconnects;
        void* old = newConnection ? m_host.reconnect() : nullptr;
        m_module.dbSync(0, &m_host.handle, "LANGUAGE=1");
        // Half of the old connections are closed at once. The rest stay open until the destructor,
        // so the module meets both closed and live old handles.
        if (old && pick(2))
            m_host.close(old);  // the host lets its old connection go
        else if (old)
            m_oldConnections.push_back(old);
        purge();
        // After dbSync every visible list has read its rows again, so the excuses from earlier
        // foreign changes are dropped.
        for (ListState& l : m_lists) l.reread();  // every visible list read its rows again
    }

    void libExitAndReload() {
        m_module.libExit();
        if (ListState* l = randomList()) {  // the user clicks in a list that outlived LibExit
            // Excuses any dialog the click brings, since the library has already had LibExit.
            m_afterExit = true;
            button(l->window, "B_Novo")->click();
            m_afterExit = false;
        }
        m_module.unload();
        // The stored windows are dropped, so the reloaded library starts with no tracked lists.
        m_lists.clear();
        m_module.load();
        ASSERT_TRUE(m_module.lib) << dlerror();
        m_module.dbSync(0, &m_host.handle, "LANGUAGE=1");
    }

    // Every modal window that comes is answered here, from its own turn of the event loop.
    void answerModal() {
        QWidget* w = QApplication::activeModalWidget();
        // The seqSeen mark makes the 10 ms poll take each modal window once. The work then runs
        // from a zero-delay timer on the window, so the poll returns before handle opens nested
        // loops.
        if (!w || !w->isVisible() || w->property("seqSeen").toBool()) return;
        w->setProperty("seqSeen", true);
        QPointer<QWidget> p(w);
        QTimer::singleShot(0, w, [this, p] {
            if (!p) return;
            handle(p);
            // Cleared if the widget survives, so the same widget shown modal again is answered
            // again.
            if (p) p->setProperty("seqSeen", QVariant());
        });
    }

    void handle(QWidget* w) {
        const QString name = w->objectName();
        if (name == QLatin1String("F_FormaPagamentoPDV") && m_modalScript) return m_modalScript(w);
        if (name == QLatin1String("F_FormaPagamentoPDVDetalhe")) return editorScript(w);
        if (name == QLatin1String("F_FiltroGlobal2")) return filterScript(w);
        QString text = modalText(w);
        if (name == QLatin1String("F_Erro"))
            if (auto* memo = w->findChild<QPlainTextEdit*>("Memo1")) text += ": " + memo->toPlainText();
        if (text == QLatin1String("Deseja excluir registro?")) return clickButton(w, m_deleteAnswer);
        if (text.startsWith(QLatin1String("Dados alterados"))) {
            // Up to three closing prompts per editor session get a random Yes, No or Cancel. After
            // that the answer is always No, so for example the fourth prompt gets "No" and the
            // session can end.
            const int a = m_promptCount++ < 3 ? pick(3) : 1;
            return clickButton(w, a == 0 ? "Yes" : a == 1 ? "No" : "Cancel");
        }
        if (!expectedMessage(text) && !m_afterExit && !m_staleTarget)
            ADD_FAILURE() << where().toStdString() << "unexpected window " << name.toStdString() << ": "
                          << text.toStdString();
        // The window is dismissed by OK, else by B_OK, else by closing it.
        if (auto* ok = w->findChild<QAbstractButton*>("OK")) return ok->click();
        if (auto* ok = w->findChild<QAbstractButton*>("B_OK")) return ok->click();
        w->close();
    }

    void editorScript(QWidget* ed) {
        ++m_editorSessions;
        m_promptCount = 0;
        auto* desc = ed->findChild<QLineEdit*>("dbedtDescricao");
        // The text is unique per seed, step and count, for example "R11S4N0" for the first text at
        // step 4 of seed 11. check accepts an inserted row only if it holds such a text.
        const QString mine = QStringLiteral("R%1S%2N%3").arg(m_seed).arg(m_step).arg(m_typed.size());
        if (!desc->isReadOnly() && pick(4) != 0) {
            desc->setFocus();
            desc->selectAll();
            QTest::keyClicks(desc, mine);
            m_typed << mine;
        }
        // Two times in three the editor fills PIX, species "1" and the payment description, so
        // B_Grava can pass the rules.
        if (pick(3) != 0) {  // make the record valid
            for (QRadioButton* b : ed->findChildren<QRadioButton*>())
                if (b->text() == "PIX" && b->isEnabled()) b->click();
            auto* especie = ed->findChild<QLineEdit*>("dbedtEspecieCobranca");
            especie->setFocus();
            especie->selectAll();
            QTest::keyClicks(especie, "1");
            auto* meio = ed->findChild<QLineEdit*>("dbeDescricaoMeioPagamento");
            if (meio->isEnabled() && !meio->isReadOnly()) {
                meio->setFocus();
                meio->selectAll();
                QTest::keyClicks(meio, "PIX TESTE");
            }
        }
        if (pick(6) == 0) reconnect(pick(2) == 0);  // the host reconnects while the editor is open
        // end 0 saves, 1 clicks Novo if it is enabled, and 2 goes straight to Sair.
        const int end = pick(3);
        if (m_verbose) std::printf("  editor: %d reconnects so far, ending %d\n", m_reconnects, end);
        if (end == 0)
            button(ed, "B_Grava")->click();
        else if (end == 1 && button(ed, "B_Novo")->isEnabled())
            button(ed, "B_Novo")->click();
        // Sair is tried up to six times, because a Cancel answer to the closing prompt keeps the
        // editor open.
        for (int tries = 0; ed->isVisible() && tries < 6; ++tries) button(ed, "B_Sair")->click();
        if (ed->isVisible()) ADD_FAILURE() << where().toStdString() << "the editor cannot be left";
    }

    void filterScript(QWidget* d) {
        const int c = pick(3);
        if (c == 0 || !m_filterList) return button(d, "B_Cancela")->click();
        while (d->findChild<QWidget*>("Linha0") && button(d, "NavExclui")->isEnabled()) button(d, "NavExclui")->click();
        // For c == 2 every criterion is removed and the prefix stays empty, which every
        // description starts with in check.
        QString prefix;
        if (c == 1) {
            prefix = QStringList{"C", "D", "P", "R", "B", "V"}[pick(6)];
            button(d, "NavInsere")->click();
            QWidget* row = d->findChild<QWidget*>("Linha0");
            row->findChild<QComboBox*>("DBComboBox1")->setCurrentText("DESCRICAO");
            row->findChild<QComboBox*>("DBComboBox2")->setCurrentText("INICIADO");
            auto* v = row->findChild<QLineEdit*>("DBEdit1");
            v->setText(prefix);
            emit v->textEdited(prefix);
        }
        m_filterMessage = false;
        button(d, "B_OK")->click();
        // A dialog still open after B_OK means the criteria were refused, so the list keeps its
        // old prefix.
        if (d->isVisible()) return button(d, "B_Cancela")->click();  // refused: nothing applied
        m_filterList->prefix = prefix;
        m_filterList->reread();
    }

    void check() {
        const QMap<qint64, QString> now = m_host.rows();
        QSet<qint64> inserted, deleted, modified;
        for (auto it = now.begin(); it != now.end(); ++it) {
            if (!m_before.contains(it.key()))
                inserted << it.key();
            else if (m_before[it.key()] != it.value())
                modified << it.key();
        }
        for (auto it = m_before.begin(); it != m_before.end(); ++it)
            if (!now.contains(it.key())) deleted << it.key();
        // Nothing reaches the database that this step did not save.
        m_written += int(inserted.size() + modified.size());
        m_deleted += int(deleted.size());
        // Inserted rows must carry a text typed this step, modified codes must be in m_edited, and
        // deleted codes must be in m_deleting.
        for (qint64 c : inserted)
            EXPECT_TRUE(m_typed.contains(now[c]))
                << where().toStdString() << "row " << c << " \"" << now[c].toStdString() << "\" written unasked";
        for (qint64 c : modified)
            EXPECT_TRUE(m_edited.contains(c)) << where().toStdString() << "row " << c << " altered unasked";
        for (qint64 c : deleted)
            EXPECT_TRUE(m_deleting.contains(c)) << where().toStdString() << "row " << c << " deleted unasked";
        m_before = now;
        // Each visible list shows the database's rows under its filter, but for other windows' changes.
        purge();
        for (ListState& l : m_lists) {
            // The acting list must show its own changes at once, so only the other lists take them
            // as excuses.
            if (l.window != m_acting) {
                l.foreignInserted += inserted;
                l.foreignDeleted += deleted;
                l.foreignModified += modified;
            }
            const QMap<qint64, QString> shown = shownRows(l.window);
            for (auto it = shown.begin(); it != shown.end(); ++it) {
                if (!now.contains(it.key()))
                    EXPECT_TRUE(l.foreignDeleted.contains(it.key()))
                        << where().toStdString() << "a list shows row " << it.key() << " that is not in the database";
                else if (now[it.key()] != it.value())  // (a code another window deleted may be given again)
                    EXPECT_TRUE(l.foreignModified.contains(it.key()) || l.foreignDeleted.contains(it.key()))
                        << where().toStdString() << "a list shows row " << it.key() << " as \""
                        << it.value().toStdString() << "\", the database has \"" << now[it.key()].toStdString() << '"';
            }
            // A row matching the list's prefix may be missing only if another window added it, or
            // changed it into the filter.
            for (auto it = now.begin(); it != now.end(); ++it)
                if (it.value().startsWith(l.prefix) && !shown.contains(it.key()))
                    EXPECT_TRUE(l.foreignInserted.contains(it.key()) || l.foreignModified.contains(it.key()))
                        << where().toStdString() << "a list misses row " << it.key() << " (it shows " << shown.size()
                        << " rows, filter \"" << l.prefix.toStdString() << "\")";
        }
    }

    quint32 m_seed;
    int m_steps, m_step = 0;
    QRandomGenerator m_rng;
    Host m_host;
    Module m_module;
    QList<ListState> m_lists;
    QMap<qint64, QString> m_before;
    QStringList m_typed;
    QSet<qint64> m_edited, m_deleting;
    // This is the list the current command ran on. It is set only in listCommand, so after other
    // operations no list counts as acting.
    QWidget* m_acting = nullptr;
    const char* m_deleteAnswer = "No";
    int m_promptCount = 0;
    bool m_afterExit = false, m_filterMessage = false, m_staleTarget = false;
    ListState* m_filterList = nullptr;
    std::function<void(QWidget*)> m_modalScript;
    std::vector<void*> m_oldConnections;
    const bool m_verbose = qEnvironmentVariableIsSet("ORVEX_SEQ_VERBOSE");
    int m_written = 0, m_deleted = 0, m_reconnects = 0, m_editorSessions = 0;

public:
    // This runs before the members are destroyed, so m_host can still close the kept old
    // connections.
    ~Sequence() {
        for (void* c : m_oldConnections) m_host.close(c);
    }
};

TEST(SequenceTest, RandomOrdersOfHostCallsAndCommandsKeepTheHostAliveAndTheDataTrue) {
    QList<quint32> seeds{11, 22, 33};
    int steps = 150;
    // Seeds are split on commas; a part that is not a number gives seed 0.
    if (const QByteArray s = qgetenv("ORVEX_SEQ_SEEDS"); !s.isEmpty()) {
        seeds.clear();
        for (const QByteArray& part : s.split(',')) seeds << part.trimmed().toUInt();
    }
    if (const QByteArray s = qgetenv("ORVEX_SEQ_STEPS"); !s.isEmpty()) steps = s.toInt();
    for (quint32 seed : seeds) {
        SCOPED_TRACE(QStringLiteral("seed %1").arg(seed).toStdString());
        Sequence(seed, steps).run();
        // The loop stops at the first seed that fails, so its replay message stays the last one.
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
