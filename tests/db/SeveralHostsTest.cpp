// Two hosts on one host database (either engine): two connections to it, each with the module's
// data layer on it. A list on one never keeps the other from saving, and a save never overwrites
// what the other saved since the record was read.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <functional>
#include <map>
#include <set>

#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/UpdateSql.h"
#include "tests/support/BusyWaits.h"
#include "tests/support/TestDatabase.h"

using namespace orvex::db;

namespace {

const QString kChanged = QStringLiteral("Update failed: the record was changed or deleted by another user");

// The second host: its own connection to the same database, under its own connection name.
class SecondHost {
public:
    explicit SecondHost(TestHostDatabase& first) : m_engine(first.engineName()), m_db(first.connect()) {
        m_database.setDatabaseName(QStringLiteral("host_b"));
        m_database.attachHandle(m_engine, m_db);
    }
    ~SecondHost() {
        m_database.close();
        TestHostDatabase::disconnect(m_engine, m_db);
    }
    Database& database() { return m_database; }
    void* handle() const { return m_db; }

private:
    QString m_engine;
    void* m_db = nullptr;
    Database m_database;
};

// Control back in the host's event loop, as between two commands of a user.
void idle() {
    QCoreApplication::sendPostedEvents();
}

// Statements of a connection that are still stepping: what would hold the other host's writes.
// The embedded engine is asked itself; on the server the data layer counts its open reads.
int pendingStatements(Database& database, void* connection) {
    idle();
    if (database.engine().name() != QLatin1String("sqlite")) return database.engine().pendingStatements();
    int n = 0;
    auto* db = static_cast<sqlite3*>(connection);
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
        if (sqlite3_stmt_busy(s)) ++n;
    return n;
}

class SeveralHostsTest : public ::testing::Test {
protected:
    TestDatabase db;
    SecondHost b{db.host()};
    UpdateSql updA, updB;

    void SetUp() override {
        busyWaits() = 0;
        if (!db.onServer()) {
            // Waits counted by the busy handler; on the server a wait in this one thread could only
            // end in the lock time-out, which fails the command itself.
            countBusyWaits(static_cast<sqlite3*>(db.hostHandle()));
            countBusyWaits(static_cast<sqlite3*>(b.handle()));
        }
        // Enough rows that no list reads them all at once.
        db.exec(
            "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 5099) "
            "INSERT INTO ORVEX_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, DESCRICAO, "
            "TIPO_PAGAMENTO, ATIVO) SELECT i, i, 'FORMA ' || i, 1, 1 FROM n");
        for (UpdateSql* u : {&updA, &updB}) {
            u->modifySql = {"update ORVEX_PDV.FORMA_PAGAMENTO set CODIGO_FORMA_PAGAMENTO = :CODIGO_FORMA_PAGAMENTO,",
                            "DESCRICAO = :DESCRICAO, ATIVO = :ATIVO, ID_FORMA_PAGAMENTO = :ID_FORMA_PAGAMENTO",
                            "where ID_FORMA_PAGAMENTO = :OLD_ID_FORMA_PAGAMENTO"};
            u->insertSql = {
                "insert into ORVEX_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, DESCRICAO,",
                "TIPO_PAGAMENTO, ATIVO) values (:ID_FORMA_PAGAMENTO, :CODIGO_FORMA_PAGAMENTO, :DESCRICAO, 1, :ATIVO)"};
            u->deleteSql = {"delete from ORVEX_PDV.FORMA_PAGAMENTO where ID_FORMA_PAGAMENTO = :OLD_ID_FORMA_PAGAMENTO"};
        }
    }

    std::unique_ptr<Query> list(const QString& connection, UpdateSql& upd,
                                const QString& order = "CODIGO_FORMA_PAGAMENTO") {
        auto q = std::make_unique<Query>();
        q->setDatabaseName(connection);
        q->setSql({"SELECT * FROM ( SELECT FP.*, EC.DESCRICAO ESPECIE_COBRANCA FROM ORVEX_PDV.FORMA_PAGAMENTO FP,",
                   "ORVEX_FIN.ESPECIE_COBRANCA EC WHERE FP.ID_ESPECIE_COBRANCA = EC.ID_ESPECIE_COBRANCA(+)",
                   "ORDER BY FP.CODIGO_FORMA_PAGAMENTO )", "ORDER BY " + order});
        q->cachedUpdates = true;
        q->updateObject = &upd;
        q->open();
        return q;
    }
    // Finds a record by its key, reading on as far as needed.
    static bool locate(Query& q, qint64 id) {
        for (q.first(); !q.eof(); q.next())
            if (q.fieldByName("ID_FORMA_PAGAMENTO").asInteger() == id) return true;
        return false;
    }
    // The editor's save: post, apply and commit in one transaction; a failure rolls back and goes
    // on editing with the user's values.
    static void save(Query& q, Database& d) {
        idle();  // each host's previous command has returned to its event loop
        Transaction t(d);
        try {
            q.checkBrowseMode();
            q.applyUpdates();
            t.commit();
        } catch (...) {
            t.rollback();
            q.edit();
            throw;
        }
        q.commitUpdates();
    }
    static QString message(const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
    QString stored(qint64 id) {
        return db.rows(
            {"SELECT CODIGO_FORMA_PAGAMENTO || ' ' || DESCRICAO FROM ORVEX_PDV.FORMA_PAGAMENTO "
             "WHERE ID_FORMA_PAGAMENTO = " +
             QString::number(id)});
    }
};

// Whatever a list on host A did last (opened, read part of its rows, reached the end, sorted by a
// column without an index, sits in an editor), host B's save and delete do not wait for it, and A
// holds no statement between commands.
TEST_F(SeveralHostsTest, AListOnOneHostNeverHoldsTheOtherHostsSave) {
    const struct {
        const char* what;
        const char* order;
        std::function<void(Query&)> step;
    } cases[] = {
        {"opened", "CODIGO_FORMA_PAGAMENTO", [](Query&) {}},
        {"half read", "CODIGO_FORMA_PAGAMENTO", [](Query& q) { q.setRecNo(2500); }},
        {"at its end", "CODIGO_FORMA_PAGAMENTO", [](Query& q) { q.last(); }},
        {"back in the middle after the end", "CODIGO_FORMA_PAGAMENTO",
         [](Query& q) {
             q.last();
             q.setRecNo(1700);
         }},
        {"sorted by a column without an index", "DESCRICAO DESC", [](Query& q) { q.setRecNo(300); }},
        {"editing a record", "CODIGO_FORMA_PAGAMENTO",
         [](Query& q) {
             q.setRecNo(40);
             q.edit();
             q.fieldByName("DESCRICAO").setValue("EM EDICAO");
         }},
    };
    qint64 next = 90000;  // new codes within the column's five digits
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = list("Data_Base", updA, c.order);
        c.step(*a);
        idle();
        EXPECT_EQ(pendingStatements(db.database(), db.hostHandle()), 0);
        EXPECT_FALSE(db.database().inTransaction());

        auto bl = list("host_b", updB);
        ASSERT_TRUE(locate(*bl, 4000));
        busyWaits() = 0;
        bl->edit();
        bl->fieldByName("DESCRICAO").setValue(QString("B %1").arg(next));
        save(*bl, b.database());
        ASSERT_TRUE(locate(*bl, 4001));
        bl->deleteRecord();
        save(*bl, b.database());
        bl->append();
        bl->fieldByName("ID_FORMA_PAGAMENTO").setValue(++next);
        bl->fieldByName("CODIGO_FORMA_PAGAMENTO").setValue(next);
        bl->fieldByName("DESCRICAO").setValue("NOVA");
        bl->fieldByName("ATIVO").setValue(1);
        save(*bl, b.database());
        EXPECT_EQ(busyWaits(), 0) << "B waited for A's list";
        EXPECT_EQ(stored(4000), QString("4000 B %1").arg(next - 1));
        EXPECT_EQ(stored(4001), "");
        db.exec(
            "INSERT INTO ORVEX_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, DESCRICAO, "
            "TIPO_PAGAMENTO, ATIVO) VALUES (4001, 4001, 'FORMA 4001', 1, 1)");
        // A reads on: every row once, in order.
        a->cancel();
        std::vector<qint64> codes;
        for (a->first(); !a->eof(); a->next()) codes.push_back(a->fieldByName("CODIGO_FORMA_PAGAMENTO").asInteger());
        EXPECT_EQ(std::set<qint64>(codes.begin(), codes.end()).size(), codes.size()) << "a row shown twice";
        EXPECT_GE(codes.size(), 5005u);
        EXPECT_EQ(pendingStatements(db.database(), db.hostHandle()), 0);
    }
}

// A and B both open record 4000; A saves first. B's save changes nothing and says so; B's values
// stay, and saving again (B has seen the message) writes them over A's. The same for a delete.
TEST_F(SeveralHostsTest, ASaveOverAnotherUsersChangeIsRefusedOnceAndThenWritesTheUsersValues) {
    auto a = list("Data_Base", updA);
    auto bl = list("host_b", updB);
    ASSERT_TRUE(locate(*a, 4000));
    ASSERT_TRUE(locate(*bl, 4000));
    a->edit();
    a->fieldByName("DESCRICAO").setValue("A");
    bl->edit();
    bl->fieldByName("DESCRICAO").setValue("B");
    save(*a, db.database());
    EXPECT_EQ(message([&] { save(*bl, b.database()); }), kChanged);
    EXPECT_EQ(stored(4000), "4000 A");
    EXPECT_EQ(bl->fieldByName("DESCRICAO").asString(), "B") << "the user's value is kept";
    save(*bl, b.database());
    EXPECT_EQ(stored(4000), "4000 B");

    // B's own earlier save is not someone else's change.
    bl->edit();
    bl->fieldByName("DESCRICAO").setValue("B2");
    save(*bl, b.database());
    EXPECT_EQ(stored(4000), "4000 B2");

    // A now deletes a record it read before B changed it: refused, then done once A saw why.
    ASSERT_TRUE(locate(*a, 4000));
    a->deleteRecord();
    EXPECT_EQ(message([&] { save(*a, db.database()); }), kChanged);
    a->cancelUpdates();
    ASSERT_TRUE(locate(*a, 4000));
    EXPECT_EQ(a->fieldByName("DESCRICAO").asString(), "B2") << "the list shows the record as it is now";
    a->deleteRecord();
    save(*a, db.database());
    EXPECT_EQ(stored(4000), "");

    // B edits the record A deleted: refused, nothing created again, and so on a second try.
    bl->edit();
    bl->fieldByName("DESCRICAO").setValue("B3");
    EXPECT_EQ(message([&] { save(*bl, b.database()); }), kChanged);
    EXPECT_EQ(message([&] { save(*bl, b.database()); }), kChanged);
    EXPECT_EQ(stored(4000), "");
}

// Values that come back from the database as they were written (text with accents, a NULL, numbers
// with decimals) are not taken for another user's change.
TEST_F(SeveralHostsTest, ValuesReadBackCompareEqual) {
    db.exec(
        "INSERT INTO ORVEX_PDV.CUPOM (ID_CUPOM, SEQUENCIAL_PDV, NUMERO_CUPOM, CRIACAO_DATA, VALOR_TOTAL) "
        "VALUES (77, 1, NULL, '2026-03-04 10:11:12', 12.34)");
    db.exec("UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET DESCRICAO = 'Cartão Crédito Ü' WHERE ID_FORMA_PAGAMENTO = 4000");
    UpdateSql upd;
    upd.modifySql = {"update ORVEX_PDV.CUPOM set CRIACAO_DATA = :CRIACAO_DATA, VALOR_TOTAL = :VALOR_TOTAL,",
                     "NUMERO_CUPOM = :NUMERO_CUPOM, ID_FECHAMENTO = :ID_FECHAMENTO where ID_CUPOM = :OLD_ID_CUPOM"};
    Query q;
    q.setDatabaseName("Data_Base");
    q.setSql({"SELECT * FROM ORVEX_PDV.CUPOM WHERE ID_CUPOM = 77"});
    q.cachedUpdates = true;
    q.updateObject = &upd;
    q.open();
    q.edit();
    q.fieldByName("ID_FECHAMENTO").setValue(5);
    EXPECT_EQ(message([&] { save(q, db.database()); }), "");
    EXPECT_EQ(db.rows({"SELECT ID_FECHAMENTO, VALOR_TOTAL FROM ORVEX_PDV.CUPOM WHERE ID_CUPOM = 77"}), "5|12.34");

    auto a = list("Data_Base", updA);
    ASSERT_TRUE(locate(*a, 4000));
    a->edit();
    a->fieldByName("ATIVO").setValue(0);
    EXPECT_EQ(message([&] { save(*a, db.database()); }), "");
}

// Random interleavings of two users' commands on two lists: opening with any order, scrolling,
// filtering, altering, creating, deleting and saving. The database holds exactly what was saved
// last by someone who saw the database's answer, no save waits, and no list holds a statement.
TEST_F(SeveralHostsTest, RandomTwoHostSequencesLoseNothing) {
    const int seeds =
        qEnvironmentVariableIntValue("ORVEX_HOSTS_SEEDS") > 0 ? qEnvironmentVariableIntValue("ORVEX_HOSTS_SEEDS") : 3;
    db.exec("DELETE FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE ID_FORMA_PAGAMENTO > 1200");  // short lists: many meetings
    for (int seed = 1; seed <= seeds; ++seed) {
        SCOPED_TRACE(seed);
        QRandomGenerator rng{quint32(seed)};
        // What the database must hold: description by key.
        std::map<qint64, QString> truth;
        for (const QString& r :
             db.rows({"SELECT ID_FORMA_PAGAMENTO || '=' || DESCRICAO FROM ORVEX_PDV.FORMA_PAGAMENTO"}).split(';'))
            truth[r.section('=', 0, 0).toLongLong()] = r.section('=', 1);
        struct User {
            Database* database;
            QString name;
            UpdateSql* upd;
            std::unique_ptr<Query> q;
        };
        User users[2] = {{&db.database(), "Data_Base", &updA, nullptr}, {&b.database(), "host_b", &updB, nullptr}};
        static const char* orders[] = {"CODIGO_FORMA_PAGAMENTO", "DESCRICAO", "DESCRICAO DESC, CODIGO_FORMA_PAGAMENTO",
                                       "ESPECIE_COBRANCA, ID_FORMA_PAGAMENTO DESC"};
        qint64 nextId = 10000 + seed * 1000;  // codes within the column's five digits (up to 89 seeds)
        for (auto& u : users) u.q = list(u.name, *u.upd);
        for (int step = 0; step < 120; ++step) {
            User& u = users[rng.bounded(2)];
            Query& q = *u.q;
            idle();  // the other user's previous command has returned to its event loop
            busyWaits() = 0;
            const int op = int(rng.bounded(9));
            QString what = QString("step %1 op %2").arg(step).arg(op);
            SCOPED_TRACE(what.toStdString());
            if (op == 0) {
                u.q = list(u.name, *u.upd, orders[rng.bounded(4)]);
            } else if (op == 1) {
                q.setRecNo(int(rng.bounded(1200)));
            } else if (op == 2) {
                q.last();
                q.setRecNo(q.recNo() - int(rng.bounded(900)));
            } else if (op <= 5 && !q.isEmpty()) {
                // Alter (or delete) the current record and save; a refusal is the user seeing it.
                const qint64 id = q.fieldByName("ID_FORMA_PAGAMENTO").asInteger();
                const bool del = op == 5;
                const QString desc = QString("U%1 S%2").arg(&u - users).arg(step);
                if (del && q.fieldByName("CODIGO_FORMA_PAGAMENTO").asInteger() < 100) continue;
                if (del)
                    q.deleteRecord();
                else {
                    q.edit();
                    q.fieldByName("DESCRICAO").setValue(desc);
                }
                const QString m = message([&] { save(q, *u.database); });
                if (m.isEmpty()) {
                    if (del)
                        truth.erase(id);
                    else
                        truth[id] = desc;
                } else {
                    ASSERT_EQ(m, kChanged);
                    if (del) {
                        q.cancelUpdates();
                    } else if (truth.count(id)) {
                        // Seen the message: saving again writes the user's values.
                        ASSERT_EQ(message([&] { save(q, *u.database); }), "");
                        truth[id] = desc;
                    } else {
                        q.cancel();
                        q.cancelUpdates();
                    }
                }
            } else if (op == 6) {
                q.append();
                q.fieldByName("ID_FORMA_PAGAMENTO").setValue(++nextId);
                q.fieldByName("CODIGO_FORMA_PAGAMENTO").setValue(nextId);
                q.fieldByName("DESCRICAO").setValue(QString("NOVA %1").arg(nextId));
                q.fieldByName("ATIVO").setValue(1);
                save(q, *u.database);
                truth[nextId] = QString("NOVA %1").arg(nextId);
            } else if (op == 7) {
                // A filter: a narrower statement on the same list.
                u.q = std::make_unique<Query>();
                u.q->setDatabaseName(u.name);
                u.q->setSql({"SELECT * FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE DESCRICAO LIKE :P ORDER BY DESCRICAO"});
                u.q->paramByName("P").setValue(QString("%%1%").arg(rng.bounded(10)));
                u.q->cachedUpdates = true;
                u.q->updateObject = u.upd;
                u.q->open();
            } else {
                q.moveBy(int(rng.bounded(400)) - 200);
            }
            EXPECT_EQ(busyWaits(), 0) << "a command waited for the other host";
            ASSERT_EQ(pendingStatements(db.database(), db.hostHandle()), 0);
            ASSERT_EQ(pendingStatements(b.database(), b.handle()), 0);
            ASSERT_FALSE(db.database().inTransaction());
            ASSERT_FALSE(b.database().inTransaction());
        }
        std::map<qint64, QString> held;
        for (const QString& r :
             db.rows({"SELECT ID_FORMA_PAGAMENTO || '=' || DESCRICAO FROM ORVEX_PDV.FORMA_PAGAMENTO"}).split(';'))
            held[r.section('=', 0, 0).toLongLong()] = r.section('=', 1);
        ASSERT_EQ(held, truth);
    }
}

}  // namespace
