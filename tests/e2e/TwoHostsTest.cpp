// Two independent hosts on one host database (either engine): two processes, each loading the built module
// with dlopen and driving its windows (tests/support/SecondHost.cpp). Neither waits for the other's
// list, neither overwrites what the other saved without a word, and no code is stored twice.
// ORVEX_TWO_HOSTS_STEPS sets the length of the random run (scripts/sequence may run it longer).
#include <QProcess>
#include <QRandomGenerator>

#include "tests/e2e/HostHarness.h"

namespace {

using namespace e2e;

const QString kChanged = QStringLiteral("Update failed: the record was changed or deleted by another user");

// One host process: a command a line, one answer a line.
class Peer {
public:
    explicit Peer(const QString& folder) {
        m_p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_p.start(SECOND_HOST_PATH, {MODULE_PATH, folder});
        m_ok = m_p.waitForStarted(10000) && readLine(30000) == "ready";
    }
    ~Peer() {
        if (m_p.state() == QProcess::Running) {
            m_p.write("quit\n");
            if (!m_p.waitForFinished(10000)) m_p.kill();
        }
    }
    bool ok() const { return m_ok; }
    // Runs a command; returns the text it met, and how long it took in `ms`.
    QString run(const QString& line, qint64* ms = nullptr) {
        m_p.write((line + "\n").toUtf8());
        const QString answer = readLine(60000);
        if (!answer.startsWith("done ")) return "NO ANSWER to " + line + ": " + answer;
        if (ms) *ms = answer.section(' ', 1, 1).toLongLong();
        return answer.section(' ', 2);
    }

private:
    QString readLine(int timeoutMs) {
        QElapsedTimer t;
        t.start();
        while (!m_p.canReadLine() && t.elapsed() < timeoutMs) m_p.waitForReadyRead(100);
        return QString::fromUtf8(m_p.readLine()).trimmed();
    }
    QProcess m_p;
    bool m_ok = false;
};

class TwoHostsTest : public ::testing::Test {
public:
    Host host;  // the database and the terminals' services; this process only looks
    void SetUp() override {
        host.exec(
            "WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < 20999) "
            "INSERT INTO ORVEX_PDV.FORMA_PAGAMENTO SELECT i, i, 'FORMA ' || i, 1, 1, 1, 204, NULL, '01', 1, "
            "NULL, 0 FROM n");
    }
    // The statements of one save straight on a connection: the anchor of a save's time.
    qint64 plainSave() {
        QElapsedTimer t;
        t.start();
        host.exec(
            "BEGIN; UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET DESCRICAO = DESCRICAO WHERE ID_FORMA_PAGAMENTO = 1500; "
            "COMMIT;");
        return t.elapsed();
    }
};

// Host B saves and deletes while host A's list sits on screen in every state a user leaves it in.
TEST_F(TwoHostsTest, NoHostWaitsForTheOthersList) {
    Peer a(host.location()), b(host.location());
    ASSERT_TRUE(a.ok() && b.ok());
    const QStringList states[] = {{"show 1500"}, {"sort 1", "show 7000"}, {"sort 0", "open 1200 X"}};
    int n = 0;
    for (const QStringList& state : states) {
        for (const QString& c : state) ASSERT_FALSE(a.run(c).startsWith("NO ANSWER")) << c.toStdString();
        // A save held by A's list is held again; a hiccup of a busy machine is not: over the budget,
        // B saves a second record and that one must be within it.
        auto quick = [&](const QString& first, const QString& second) {
            const qint64 budget = 3 * plainSave() + 50 + 100;
            qint64 ms = 0;
            EXPECT_EQ(b.run(first, &ms), "");
            if (ms <= budget) return true;
            EXPECT_EQ(b.run(second, &ms), "");
            return ms <= budget;
        };
        EXPECT_TRUE(quick(QString("alter %1 B").arg(2000 + n), QString("alter %1 B").arg(2100 + n)))
            << "B's save waited for A's list (" << state.join(", ").toStdString() << ")";
        EXPECT_TRUE(quick(QString("delete %1").arg(3000 + n), QString("delete %1").arg(3100 + n)))
            << "B's delete waited for A's list (" << state.join(", ").toStdString() << ")";
        EXPECT_EQ(host.rows().value(2000 + n), QString("FORMA %1 B").arg(2000 + n));
        EXPECT_FALSE(host.rows().contains(3000 + n));
        ++n;
    }
    EXPECT_EQ(a.run("sair"), "");
}

// A and B both open record 7; A saves first. B's save changes nothing and says so, the editor
// stays open; B's second Grava writes B's text. A's delete of a record B changed meanwhile is
// refused the same way. B deleting the record A edits: A's save is refused and nothing comes back.
TEST_F(TwoHostsTest, NoSaveOverwritesTheOthersChangeWithoutAWord) {
    Peer a(host.location()), b(host.location());
    ASSERT_TRUE(a.ok() && b.ok());
    const QString original = host.rows().value(7);
    EXPECT_EQ(a.run("open 7 A"), original + " A");
    EXPECT_EQ(b.run("open 7 B"), original + " B");
    EXPECT_EQ(a.run("grava"), "");
    EXPECT_EQ(b.run("grava"), kChanged + " [editor open]");
    EXPECT_EQ(host.rows().value(7), original + " A");
    EXPECT_EQ(b.run("grava"), "");
    EXPECT_EQ(host.rows().value(7), original + " B");

    EXPECT_EQ(a.run("open 8 A"), host.rows().value(8) + " A");
    EXPECT_EQ(b.run("delete 8"), "");
    EXPECT_EQ(a.run("grava"), kChanged + " [editor open]");
    EXPECT_EQ(a.run("sair"), "");
    EXPECT_FALSE(host.rows().contains(8));
}

// Both press Novo and are offered the same code; the second to save gets the next one, and is told.
TEST_F(TwoHostsTest, TwoNewRecordsNeverShareACode) {
    Peer a(host.location()), b(host.location());
    ASSERT_TRUE(a.ok() && b.ok());
    const QString offered = a.run("novo NOVA A");
    EXPECT_EQ(b.run("novo NOVA B"), offered);
    EXPECT_EQ(a.run("grava"), "");
    EXPECT_EQ(b.run("grava"),
              QString("O código %1 já foi usado por outro usuário. O registro foi gravado com o código %2.")
                  .arg(offered)
                  .arg(offered.toLongLong() + 1));
    const auto rows = host.rows();
    EXPECT_EQ(rows.value(offered.toLongLong()), "NOVA A");
    EXPECT_EQ(rows.value(offered.toLongLong() + 1), "NOVA B");
}

// Random interleavings of both users' commands. After each: no command waited past its bound, and
// the database holds exactly what was saved last by someone who saw the answer.
TEST_F(TwoHostsTest, RandomInterleavingsLoseNothing) {
    Peer peers[2] = {Peer(host.location()), Peer(host.location())};
    ASSERT_TRUE(peers[0].ok() && peers[1].ok());
    const int steps = qEnvironmentVariableIntValue("ORVEX_TWO_HOSTS_STEPS") > 0
                          ? qEnvironmentVariableIntValue("ORVEX_TWO_HOSTS_STEPS")
                          : 60;
    QRandomGenerator rng(2026);
    QMap<qint64, QString> truth = host.rows();
    bool editing[2] = {false, false};
    qint64 openCode[2] = {0, 0};
    QString openText[2];
    for (int step = 0; step < steps; ++step) {
        const int u = int(rng.bounded(2));
        Peer& p = peers[u];
        qint64 ms = 0;
        QString met;
        const qint64 code = 1000 + rng.bounded(40);  // a small range, so that both meet often
        SCOPED_TRACE(QString("step %1 user %2").arg(step).arg(u).toStdString());
        if (editing[u]) {
            met = p.run("grava", &ms);
            if (met.isEmpty()) {
                truth[openCode[u]] = openText[u];
                editing[u] = false;
            } else {
                ASSERT_EQ(met, kChanged + " [editor open]");
                if (!truth.contains(openCode[u])) {
                    EXPECT_EQ(p.run("sair"), "");
                    editing[u] = false;
                }
                // otherwise the user has seen it: the next Grava writes the user's text
            }
        } else {
            switch (rng.bounded(5)) {
                case 0:
                case 1: {
                    if (!truth.contains(code)) break;
                    const QString word = QString("U%1S%2").arg(u).arg(step);
                    const QString shown = p.run(QString("open %1 %2").arg(code).arg(word), &ms);
                    ASSERT_TRUE(shown.endsWith(" " + word)) << shown.toStdString();
                    editing[u] = true;
                    openCode[u] = code;
                    openText[u] = shown;
                    break;
                }
                case 2:
                    if (!truth.contains(code)) break;
                    met = p.run(QString("delete %1").arg(code), &ms);
                    ASSERT_TRUE(met.isEmpty() || met == kChanged) << met.toStdString();
                    if (met.isEmpty()) truth.remove(code);
                    break;
                case 3:
                    met = p.run(QString("show %1").arg(rng.bounded(15000)), &ms);
                    break;
                default:
                    met = p.run(QString("sort %1").arg(rng.bounded(2)), &ms);
            }
        }
        EXPECT_LT(ms, 2000) << "a command waited for the other host";
        // What either user saw last is what the database holds (an open editor has saved nothing).
        ASSERT_EQ(host.rows(), truth);
    }
    for (int u = 0; u < 2; ++u)
        if (editing[u]) peers[u].run("sair");
}

}  // namespace
