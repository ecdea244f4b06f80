// Hosts saving records at once on one PostgreSQL server (ORVEX_PG_CONNINFO, a throw-away server:
// scripts/pg-server run). Each host is a process of its own with its own connection and the
// module's data layer on it (an orvex::db::Database attached to its PGconn); every host saves a
// record of its own, a record all hosts share (a change guarded against another user's change) and
// a new record keyed by NEXTVAL, again and again. One host alone first (the anchor), then twenty
// at once: throughput, the median and the slowest save, the saves refused as changed by another
// user, and a check that every accepted save is in the table at the end and nothing else is.
#include <libpq-fe.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchData.h"
#include "bench/BenchTools.h"
#include "host/PostgresDatabase.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/UpdateSql.h"

namespace {

constexpr int kHosts = 20;
constexpr int kRounds = 50;         // each round: one save of each kind
constexpr int kSharedRecords = 4;   // the records every host saves in turn
constexpr int kFilled = 100000;     // payment methods in the table before the hosts start
const char* const kDatabase = "orvex_hosts";

// One host: its own connection and data layer; waits for GO on stdin, then saves and reports one
// line a save: kind, milliseconds, outcome, key, the description read, the description written.
int runHost(int host, int firstOwn, int firstShared) {
    PGconn* conn = PQconnectdb(qgetenv("ORVEX_PG_CONNINFO").constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "host %d: %s", host, PQerrorMessage(conn));
        return 1;
    }
    orvex::db::Database db;
    db.setDatabaseName("hosts");
    db.attachHandle("postgresql", conn);

    orvex::db::UpdateSql upd;
    upd.modifySql = {"update ORVEX_PDV.FORMA_PAGAMENTO set DESCRICAO = :DESCRICAO",
                     "where ID_FORMA_PAGAMENTO = :OLD_ID_FORMA_PAGAMENTO"};
    upd.insertSql = {"insert into ORVEX_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, DESCRICAO,",
                     "TIPO_PAGAMENTO, ATIVO) values (:ID_FORMA_PAGAMENTO, :CODIGO_FORMA_PAGAMENTO, :DESCRICAO,",
                     ":TIPO_PAGAMENTO, :ATIVO)"};
    auto record = [&](qint64 id) {
        auto q = std::make_unique<orvex::db::Query>();
        q->setDatabaseName("hosts");
        q->setSql({"SELECT * FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE ID_FORMA_PAGAMENTO = :ID"});
        q->paramByName("ID").setAsInteger(id);
        q->cachedUpdates = true;
        q->updateObject = &upd;
        q->open();
        return q;
    };
    // Every description written names the phase (its first shared record), the host and the round.
    auto text = [&](char kind, int round) {
        return QString("P%1 H%2 %3%4")
            .arg(firstShared)
            .arg(host, 2, 10, QChar('0'))
            .arg(kind)
            .arg(round, 3, 10, QChar('0'));
    };
    QTextStream out(stdout);
    auto report = [&](char kind, double ms, const char* outcome, qint64 id, const QString& old, const QString& now) {
        out << kind << '\t' << ms << '\t' << outcome << '\t' << id << '\t' << old << '\t' << now << '\n';
    };
    // A save: the transaction, the cached change applied through the update statements, commit.
    auto save = [&](orvex::db::Query& q, char kind, qint64 id, const QString& old, const QString& now,
                    QElapsedTimer& t) {
        try {
            orvex::db::Transaction tr(db);
            q.applyUpdates();
            tr.commit();
            q.commitUpdates();
            report(kind, bench::ms(t), "ok", id, old, now);
        } catch (const std::exception& e) {
            const bool refused = QString::fromUtf8(e.what()).contains("changed or deleted by another user");
            q.cancelUpdates();
            report(kind, bench::ms(t), refused ? "refused" : "error", id, old, now);
            if (!refused) std::fprintf(stderr, "host %d: %s\n", host, e.what());
        }
    };

    out << "READY\n";
    out.flush();
    std::string go;
    if (!std::getline(std::cin, go) || go != "GO") return 1;

    for (int round = 0; round < kRounds; ++round) {
        // The shared record is read first and saved last: another host may save it in between.
        const qint64 sharedId = firstShared + round % kSharedRecords;
        auto shared = record(sharedId);
        const QString sharedOld = shared->fieldByName("DESCRICAO").asString();

        const qint64 ownId = firstOwn + host * kRounds + round;
        auto own = record(ownId);
        const QString ownOld = own->fieldByName("DESCRICAO").asString();
        const QString ownNew = text('D', round);
        QElapsedTimer t;
        t.start();
        own->edit();
        own->fieldByName("DESCRICAO").setAsString(ownNew);
        save(*own, 'D', ownId, ownOld, ownNew, t);

        const QString sharedNew = text('S', round);
        t.start();
        shared->edit();
        shared->fieldByName("DESCRICAO").setAsString(sharedNew);
        save(*shared, 'S', sharedId, sharedOld, sharedNew, t);

        // A new record: its key from the sequence, then the insert.
        const QString newDescription = text('I', round);
        t.start();
        orvex::db::Query next;
        next.setDatabaseName("hosts");
        next.setSql({"SELECT ORVEX_PDV.SQ_FORMA_PAGAMENTO.NEXTVAL SEQUENCIAL FROM DUAL"});
        next.open();
        const qint64 newId = next.fieldByName("SEQUENCIAL").asInteger();
        auto created = record(-1);
        created->append();
        created->fieldByName("ID_FORMA_PAGAMENTO").setAsInteger(newId);
        created->fieldByName("CODIGO_FORMA_PAGAMENTO").setAsInteger(newId);
        created->fieldByName("DESCRICAO").setAsString(newDescription);
        created->fieldByName("TIPO_PAGAMENTO").setAsInteger(1);
        created->fieldByName("ATIVO").setAsInteger(1);
        created->post();
        save(*created, 'I', newId, QString(), newDescription, t);
    }
    out.flush();
    db.close();
    PQfinish(conn);
    return 0;
}

struct Save {
    char kind;
    double ms;
    QString outcome;
    qint64 id;
    QString old, now;
};

QString valueOf(PGconn* conn, const QString& sql) {
    return host::PostgresDatabase::value(conn, sql).toString();
}

// Starts `hosts` processes, lets them go at once, and reports what they did and what the table holds.
bool runPhase(PGconn* check, const QString& conninfo, int hosts, int firstOwn, int firstShared) {
    std::vector<std::unique_ptr<QProcess>> procs;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVEX_PG_CONNINFO", conninfo);
    for (int h = 0; h < hosts; ++h) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {"--host", QString::number(h), QString::number(firstOwn), QString::number(firstShared)});
        procs.push_back(std::move(p));
    }
    for (auto& p : procs) {
        while (!p->canReadLine())
            if (!p->waitForReadyRead(30000)) {
                std::printf("a host did not start\n");
                return false;
            }
        if (p->readLine().trimmed() != "READY") return false;
    }
    QElapsedTimer wall;
    wall.start();
    for (auto& p : procs) {
        p->write("GO\n");
        p->waitForBytesWritten();
    }
    std::vector<Save> saves;
    for (auto& p : procs) {
        p->waitForFinished(600000);
        if (p->exitCode() != 0) std::printf("a host ended with %d\n", p->exitCode());
    }
    const double elapsed = bench::ms(wall);
    for (auto& p : procs)
        for (const QByteArray& line : p->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.split('\t');
            if (f.size() != 6) continue;
            saves.push_back({f[0][0], f[1].toDouble(), QString::fromUtf8(f[2]), f[3].toLongLong(),
                             QString::fromUtf8(f[4]), QString::fromUtf8(f[5])});
        }

    // What the hosts did.
    int accepted = 0, refused = 0, failed = 0, refusedOwn = 0;
    std::vector<double> all;
    QHash<char, std::vector<double>> byKind;
    for (const Save& s : saves) {
        if (s.outcome == "ok") ++accepted;
        if (s.outcome == "refused") ++refused;
        if (s.outcome == "refused" && s.kind != 'S') ++refusedOwn;
        if (s.outcome == "error") ++failed;
        all.push_back(s.ms);
        byKind[s.kind].push_back(s.ms);
    }
    const int expected = hosts * kRounds * 3;
    std::printf("%d host%s x %d rounds (own record, shared record of %d, new record by NEXTVAL): %zu saves of %d\n",
                hosts, hosts == 1 ? "" : "s", kRounds, kSharedRecords, saves.size(), expected);
    std::printf("  %.0f ms in all: %.0f saves/s (%.0f accepted/s)\n", elapsed, saves.size() * 1000.0 / elapsed,
                accepted * 1000.0 / elapsed);
    std::printf("  a save: median %.2f ms, slowest %.2f ms (own %.2f / %.2f, shared %.2f / %.2f, new %.2f / %.2f)\n",
                bench::median(all), bench::maxOf(all), bench::median(byKind['D']), bench::maxOf(byKind['D']),
                bench::median(byKind['S']), bench::maxOf(byKind['S']), bench::median(byKind['I']),
                bench::maxOf(byKind['I']));
    std::printf("  accepted %d, refused as changed by another user %d (on the shared records %d, elsewhere %d), "
                "failed %d\n",
                accepted, refused, refused - refusedOwn, refusedOwn, failed);

    // What the table holds: every accepted save, and on a shared record the accepted saves form one
    // chain from the value first read, each written over the one before it.
    int lost = 0;
    QHash<qint64, QHash<QString, QString>> chains;  // shared record: value read -> value written
    QHash<qint64, int> chainLength;
    for (const Save& s : saves) {
        if (s.outcome != "ok") continue;
        if (s.kind == 'S') {
            if (chains[s.id].contains(s.old)) ++lost;  // two saves over the same value: one is lost
            chains[s.id].insert(s.old, s.now);
            ++chainLength[s.id];
            continue;
        }
        const QString held = valueOf(check, QString("SELECT DESCRICAO FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE "
                                                    "ID_FORMA_PAGAMENTO = %1")
                                                .arg(s.id));
        if (held != s.now) {
            ++lost;
            std::printf("  LOST: record %lld holds '%s', the accepted save wrote '%s'\n", s.id, qPrintable(held),
                        qPrintable(s.now));
        }
    }
    for (auto it = chains.cbegin(); it != chains.cend(); ++it) {
        QString at = QString("FORMA DE PAGAMENTO %1").arg(it.key());
        int steps = 0;
        while (it.value().contains(at) && steps <= chainLength[it.key()]) {
            at = it.value().value(at);
            ++steps;
        }
        const QString held = valueOf(
            check, QString("SELECT DESCRICAO FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE ID_FORMA_PAGAMENTO = %1").arg(it.key()));
        if (steps != chainLength[it.key()] || held != at) {
            ++lost;
            std::printf("  LOST on shared record %lld: %d of %d accepted saves in one chain, it holds '%s'\n",
                        it.key(), steps, chainLength[it.key()], qPrintable(held));
        }
    }
    // No refused or failed insert left a row, and no accepted one is missing.
    int inserted = 0;
    for (const Save& s : saves) inserted += s.kind == 'I' && s.outcome == "ok";
    const int rows = valueOf(check, QString("SELECT COUNT(*) FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE DESCRICAO LIKE "
                                            "'P%1 H%% I%%'")
                                        .arg(firstShared))
                         .toInt();
    if (rows != inserted) {
        ++lost;
        std::printf("  the table holds %d new records, %d inserts were accepted\n", rows, inserted);
    }
    std::printf("  %s: %d accepted saves checked against the table (new records in it: %d)\n",
                lost == 0 && int(saves.size()) == expected && failed == 0 ? "nothing lost" : "PROBLEMS", accepted,
                rows);
    std::fflush(stdout);
    return lost == 0 && int(saves.size()) == expected;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == "--host") return runHost(args[2].toInt(), args[3].toInt(), args[4].toInt());

    const QByteArray conninfo = qgetenv("ORVEX_PG_CONNINFO");
    if (conninfo.isEmpty()) {
        std::fprintf(stderr, "ORVEX_PG_CONNINFO is not set: run this under scripts/pg-server run\n");
        return 2;
    }
    // A database of its own on the server, with the host's schema and the payment methods.
    const QString dbConninfo = QString::fromUtf8(conninfo) + " dbname=" + kDatabase;
    PGconn* check = nullptr;
    try {
        PGconn* admin = PQconnectdb(conninfo.constData());
        if (PQstatus(admin) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(admin));
        host::PostgresDatabase::exec(admin, "SET client_min_messages = warning");
        host::PostgresDatabase::exec(admin, QString("DROP DATABASE IF EXISTS %1").arg(kDatabase));
        host::PostgresDatabase::exec(admin, QString("CREATE DATABASE %1").arg(kDatabase));
        host::PostgresDatabase::close(admin);
        check = host::PostgresDatabase::open(dbConninfo);
        bench::fillFormasPagamento(check, kFilled);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot prepare the server: %s\n", e.what());
        return 1;
    }
    std::printf("PostgreSQL %d, %d payment methods; each host a process with its own connection and data layer\n",
                PQserverVersion(check), kFilled);
    // One host alone, then twenty at once, each phase on records of its own.
    const bool alone = runPhase(check, dbConninfo, 1, 2000, 90000);
    const bool together = runPhase(check, dbConninfo, kHosts, 10000, 90100);
    host::PostgresDatabase::close(check);
    return alone && together ? 0 : 1;
}
