// Two independent hosts on one host database (either engine): two processes, each loading the built module
// with dlopen and driving its windows (tests/support/SecondHost.cpp). Neither waits for the other's
// list, neither overwrites what the other saved without a word, and no code is stored twice.
// ORVEX_TWO_HOSTS_STEPS sets the length of the random run (scripts/sequence may run it longer).
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "tests/e2e/HostHarness.h"

namespace {

using namespace e2e;

const QString kChanged = QStringLiteral("Update failed: the record was changed or deleted by another user");

// Lock waits of other connections on the server now (none on the embedded engine, whose waits
// the host process counts in its busy handler).
int serverLockWaits(const Host& host) {
    if (host.database.engineName() != QLatin1String("postgresql")) return 0;
    // This database's sessions only: other test programs share the server.
    return TestHostDatabase::table(host.database.engineName(), host.db,
                                   "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                                   "wait_event_type = 'Lock'")
        .value(0)
        .value(0)
        .toInt();
}

// One host process: a command a line, one answer a line.
class Peer {
public:
    explicit Peer(const Host& host) : m_host(&host) {
        m_p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_p.start(SECOND_HOST_PATH, {MODULE_PATH, host.location()});
        m_ok = m_p.waitForStarted(10000) && readLine(30000) == "ready";
    }
    ~Peer() {
        if (m_p.state() == QProcess::Running) {
            m_p.write("quit\n");
            if (!m_p.waitForFinished(10000)) m_p.kill();
        }
    }
    bool ok() const { return m_ok; }
    // Runs a command; returns the text it met, how long it took in `ms`, and in `waits` how often
    // it waited for another connection's lock (the host's busy handler, or the server's lock table
    // looked at while the command ran).
    QString run(const QString& line, qint64* ms = nullptr, int* waits = nullptr) {
        m_p.write((line + "\n").toUtf8());
        int seen = 0;
        const QString answer = readLine(60000, &seen);
        if (!answer.startsWith("done ")) return "NO ANSWER to " + line + ": " + answer;
        if (ms) *ms = answer.section(' ', 1, 1).toLongLong();
        if (waits) *waits = answer.section(' ', 2, 2).toInt() + seen;
        return answer.section(' ', 3);
    }

private:
    QString readLine(int timeoutMs, int* waitsSeen = nullptr) {
        QElapsedTimer t;
        t.start();
        while (!m_p.canReadLine() && t.elapsed() < timeoutMs) {
            m_p.waitForReadyRead(waitsSeen ? 5 : 100);
            if (waitsSeen && !m_p.canReadLine() && serverLockWaits(*m_host) > 0) ++*waitsSeen;
        }
        return QString::fromUtf8(m_p.readLine()).trimmed();
    }
    const Host* m_host;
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
    // A host schema without a unique key on the payment code (the module must not rely on one).
    void dropCodeKey() {
        if (host.database.engineName() == QLatin1String("postgresql")) {
            host.exec(
                "DO $$ DECLARE c text; BEGIN FOR c IN SELECT conname FROM pg_constraint WHERE conrelid = "
                "'orvex_pdv.forma_pagamento'::regclass AND contype = 'u' LOOP EXECUTE 'ALTER TABLE "
                "orvex_pdv.forma_pagamento DROP CONSTRAINT ' || quote_ident(c); END LOOP; END $$");
            return;
        }
        const QString create = TestHostDatabase::table(host.database.engineName(), host.db,
                                                       "SELECT sql FROM ORVEX_PDV.sqlite_master WHERE name = "
                                                       "'FORMA_PAGAMENTO'")
                                   .value(0)
                                   .value(0);
        ASSERT_TRUE(create.contains("NOT NULL UNIQUE")) << create.toStdString();
        host.exec("ALTER TABLE ORVEX_PDV.FORMA_PAGAMENTO RENAME TO FORMA_PAGAMENTO_COM_CHAVE");
        // SQLite keeps the statement without the schema it was made in.
        host.exec(QString(create)
                      .replace("NOT NULL UNIQUE", "NOT NULL")
                      .replace(QRegularExpression("^CREATE TABLE\\s+(\\S+\\.)?"), "CREATE TABLE ORVEX_PDV."));
        host.exec(
            "INSERT INTO ORVEX_PDV.FORMA_PAGAMENTO SELECT * FROM ORVEX_PDV.FORMA_PAGAMENTO_COM_CHAVE; "
            "DROP TABLE ORVEX_PDV.FORMA_PAGAMENTO_COM_CHAVE");
    }
};

// Host B saves and deletes while host A's list sits on screen in every state a user leaves it in.
TEST_F(TwoHostsTest, NoHostWaitsForTheOthersList) {
    Peer a(host), b(host);
    ASSERT_TRUE(a.ok() && b.ok());
    const QStringList states[] = {{"show 1500"}, {"sort 1", "show 7000"}, {"sort 0", "open 1200 X"}};
    int n = 0;
    for (const QStringList& state : states) {
        for (const QString& c : state) ASSERT_FALSE(a.run(c).startsWith("NO ANSWER")) << c.toStdString();
        // A wait is the lock itself: B's busy handler called, or B's lock seen waiting on the server.
        int waits = -1;
        EXPECT_EQ(b.run(QString("alter %1 B").arg(2000 + n), nullptr, &waits), "");
        EXPECT_EQ(waits, 0) << "B's save waited for A's list (" << state.join(", ").toStdString() << ")";
        EXPECT_EQ(b.run(QString("delete %1").arg(3000 + n), nullptr, &waits), "");
        EXPECT_EQ(waits, 0) << "B's delete waited for A's list (" << state.join(", ").toStdString() << ")";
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
    Peer a(host), b(host);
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

// Both press Novo and are offered the same code; the second to save gets the next one, and is told:
// on a host schema with a unique key on the code and on one without.
TEST_F(TwoHostsTest, TwoNewRecordsNeverShareACode) {
    for (const bool key : {true, false}) {
        SCOPED_TRACE(key ? "with a unique key" : "without a unique key");
        if (!key) dropCodeKey();
        Peer a(host), b(host);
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
        EXPECT_EQ(TestHostDatabase::table(host.database.engineName(), host.db,
                                          "SELECT count(*) FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE CODIGO_FORMA_PAGAMENTO "
                                          "IN (SELECT CODIGO_FORMA_PAGAMENTO FROM ORVEX_PDV.FORMA_PAGAMENTO GROUP BY "
                                          "CODIGO_FORMA_PAGAMENTO HAVING count(*) > 1)")
                      .value(0)
                      .value(0),
                  "0");
    }
}

// Random interleavings of both users' commands, new records among them, on a host schema without a
// unique key on the code. After each: no command waited for the other host's lock, no code is
// stored twice, and the database holds exactly what was saved last by someone who saw the answer.
TEST_F(TwoHostsTest, RandomInterleavingsLoseNothing) {
    dropCodeKey();
    Peer peers[2] = {Peer(host), Peer(host)};
    ASSERT_TRUE(peers[0].ok() && peers[1].ok());
    const int steps = qEnvironmentVariableIntValue("ORVEX_TWO_HOSTS_STEPS") > 0
                          ? qEnvironmentVariableIntValue("ORVEX_TWO_HOSTS_STEPS")
                          : 60;
    QRandomGenerator rng(2026);
    QMap<qint64, QString> truth = host.rows();
    bool editing[2] = {false, false}, inserting[2] = {false, false};
    qint64 openCode[2] = {0, 0};
    QString openText[2];
    const QRegularExpression tookNext("O código (\\d+) já foi usado por outro usuário. O registro foi gravado com o "
                                      "código (\\d+)\\.");
    for (int step = 0; step < steps; ++step) {
        const int u = int(rng.bounded(2));
        Peer& p = peers[u];
        int waits = 0;
        QString met;
        const qint64 code = 1000 + rng.bounded(40);  // a small range, so that both meet often
        SCOPED_TRACE(QString("step %1 user %2").arg(step).arg(u).toStdString());
        if (editing[u]) {
            met = p.run("grava", nullptr, &waits);
            const QRegularExpressionMatch next = tookNext.match(met);
            if (inserting[u] && next.hasMatch()) {
                EXPECT_EQ(next.captured(1).toLongLong(), openCode[u]);
                ASSERT_FALSE(truth.contains(next.captured(2).toLongLong())) << "a code stored twice";
                truth[next.captured(2).toLongLong()] = openText[u];
                editing[u] = inserting[u] = false;
            } else if (met.isEmpty()) {
                if (inserting[u]) ASSERT_FALSE(truth.contains(openCode[u])) << "a code stored twice";
                truth[openCode[u]] = openText[u];
                editing[u] = inserting[u] = false;
            } else {
                ASSERT_EQ(met, kChanged + " [editor open]");
                if (!truth.contains(openCode[u])) {
                    EXPECT_EQ(p.run("sair"), "");
                    editing[u] = false;
                }
                // otherwise the user has seen it: the next Grava writes the user's text
            }
        } else {
            switch (rng.bounded(6)) {
                case 5: {
                    const QString word = QString("NOVA U%1S%2").arg(u).arg(step);
                    const QString offered = p.run("novo " + word, nullptr, &waits);
                    ASSERT_GT(offered.toLongLong(), 0) << offered.toStdString();
                    editing[u] = inserting[u] = true;
                    openCode[u] = offered.toLongLong();
                    openText[u] = word;
                    break;
                }
                case 0:
                case 1: {
                    const QString word = QString("U%1S%2").arg(u).arg(step);
                    // The description holds 40 characters: a longer one would be cut as typed.
                    if (!truth.contains(code) || truth[code].size() + 1 + word.size() > 40) break;
                    const QString shown = p.run(QString("open %1 %2").arg(code).arg(word), nullptr, &waits);
                    ASSERT_TRUE(shown.endsWith(" " + word)) << shown.toStdString();
                    editing[u] = true;
                    openCode[u] = code;
                    openText[u] = shown;
                    break;
                }
                case 2:
                    if (!truth.contains(code)) break;
                    met = p.run(QString("delete %1").arg(code), nullptr, &waits);
                    ASSERT_TRUE(met.isEmpty() || met == kChanged) << met.toStdString();
                    if (met.isEmpty()) truth.remove(code);
                    break;
                case 3:
                    met = p.run(QString("show %1").arg(rng.bounded(15000)), nullptr, &waits);
                    break;
                default:
                    met = p.run(QString("sort %1").arg(rng.bounded(2)), nullptr, &waits);
            }
        }
        EXPECT_EQ(waits, 0) << "a command waited for the other host's lock";
        // What either user saw last is what the database holds (an open editor has saved nothing).
        ASSERT_EQ(host.rows(), truth);
    }
    for (int u = 0; u < 2; ++u)
        if (editing[u]) peers[u].run("sair");
}

}  // namespace
