// The host's packages and the accounting trigger on the PostgreSQL server against the embedded
// ones: every member a function of its schema, the same answers for the same host-table settings,
// and the CTB_ONLINE refusal with the exact message while the switch is on.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include "host/PostgresDatabase.h"
#include "tests/hostpg/TwoEngines.h"

namespace {

// Package members as the module names them, and as each engine provides them.
const char* const kMembers[] = {
    "ORVEX.PKG_ORVEX.GET_EMPRESA",
    "ORVEX.PKG_ORVEX.GET_NO_INSERT",
    "ORVEX.PKG_ORVEX.GET_NO_UPDATE",
    "ORVEX.PKG_ORVEX.GET_NO_DELETE",
    "ORVEX.PKG_ERRO.MENSAGEM_ERRO",
    "ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA",
    "ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA",
};
// Keeps the case and turns every dot into "__", giving one flat function name:
// "ORVEX.PKG_ERRO.MENSAGEM_ERRO" becomes "ORVEX__PKG_ERRO__MENSAGEM_ERRO".
QString embeddedName(const QString& member) {
    return QString(member).replace(QLatin1Char('.'), QLatin1String("__"));
}
// Lower-cases the name, keeps the schema as a real schema and joins package and member with "__":
// "orvex.pkg_erro__mensagem_erro". It expects exactly three dot-separated parts.
QString serverName(const QString& member) {
    const QStringList p = member.toLower().split(QLatin1Char('.'));
    return p[0] + QLatin1Char('.') + p[1] + QLatin1String("__") + p[2];
}

// The one refusal text that both engines must raise, compared character for character.
const QString kCtbOnline =
    QStringLiteral("ORA-20900: CTB_ONLINE - Falha na contabilização on-line da forma de pagamento.");

// Every PL/pgSQL function in the four schemas, other than trigger functions, must be a listed
// member and nothing else, so a stray or missing function fails the test.
TEST_F(TwoEngines, EveryPackageMemberIsAFunctionInItsSchema) {
    QStringList expected;
    for (const char* m : kMembers) expected << serverName(QString::fromLatin1(m));
    // Sorted to match the query's ORDER BY 1.
    expected.sort();
    QStringList found;
    for (const QStringList& r :
         pgRows(server(),
                "SELECT n.nspname || '.' || p.proname FROM pg_proc p JOIN pg_namespace n ON n.oid = "
                "p.pronamespace WHERE n.nspname IN ('orvex', 'orvex_pdv', 'orvex_fin', 'orvex_fis') AND "
                "p.prorettype <> 'trigger'::regtype AND p.prolang = (SELECT oid FROM pg_language WHERE "
                "lanname = 'plpgsql') ORDER BY 1"))
        found << r[0];
    EXPECT_EQ(found, expected);
}

TEST_F(TwoEngines, SessionFunctionsAnswerTheSameForTheSameSettings) {
    struct Setting {
        const char* sql;
        // "<NULL>" marks a getter whose answer is NULL as normalised writes it, for example when
        // the session row has been deleted.
        const char* answers;  // company, no_insert, no_update, no_delete on the embedded engine
    };
    // The second setting stores NO_DELETE = 2, and the getter must hand back 2 rather than fold it
    // to 1.
    const Setting settings[] = {
        {"SELECT 1", "1|0|0|0"},
        {"UPDATE ORVEX.SESSAO SET CODIGO_EMPRESA = 3, NO_INSERT = 1, NO_UPDATE = 0, NO_DELETE = 2", "3|1|0|2"},
        {"UPDATE ORVEX.SESSAO SET CODIGO_EMPRESA = NULL, NO_INSERT = NULL, NO_UPDATE = 1, NO_DELETE = NULL",
         "<NULL>|<NULL>|1|<NULL>"},
        {"DELETE FROM ORVEX.SESSAO", "<NULL>|<NULL>|<NULL>|<NULL>"},
    };
    const QStringList getters{"GET_EMPRESA", "GET_NO_INSERT", "GET_NO_UPDATE", "GET_NO_DELETE"};
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.sql);
        // Applies the same setting to both engines before any getter is read.
        execBoth(QString::fromUtf8(s.sql));
        QStringList onLite, onServer;
        for (const QString& g : getters) {
            const QString member = "ORVEX.PKG_ORVEX." + g;
            // value(0).value(0) takes the first cell and yields an empty string instead of failing
            // when no row comes back.
            onLite << normalised(sqliteRows(lite(), "SELECT " + embeddedName(member) + "()"), false).value(0).value(0);
            onServer << normalised(pgRows(server(), "SELECT " + serverName(member) + "()"), false).value(0).value(0);
        }
        // The server must agree with the embedded engine first; the embedded answers are then
        // pinned to the expected string.
        EXPECT_EQ(onServer, onLite);
        EXPECT_EQ(onLite.join(QLatin1Char('|')), QString::fromUtf8(s.answers));
    }
}

TEST_F(TwoEngines, MensagemErroFindsTheSameTextForTheSameRawMessage) {
    // Fragments of one priority (the longest found wins), and one without a priority (before all).
    execBoth(
        "INSERT INTO ORVEX.MENSAGEM_ERRO VALUES ('falha X', 'Texto curto', 70); "
        "INSERT INTO ORVEX.MENSAGEM_ERRO VALUES ('falha X longa', 'Texto longo', 70); "
        "INSERT INTO ORVEX.MENSAGEM_ERRO (TRECHO, MENSAGEM, PRIORIDADE) VALUES ('sem prioridade', 'Primeiro', NULL)");
    // Exact, embedded, lower-case, prioritised, unprioritised, unmatched, empty and NULL inputs,
    // each passed as a bound parameter to both engines.
    const QVariant raws[] = {
        QStringLiteral("UNIQUE constraint failed: FORMA_PAGAMENTO.CODIGO_FORMA_PAGAMENTO"),
        QStringLiteral("UNIQUE constraint failed: FORMA_PAGAMENTO.ID_FORMA_PAGAMENTO"),
        QStringLiteral("ORA-00001: antes UNIQUE constraint failed: FORMA_PAGAMENTO.CODIGO_FORMA_PAGAMENTO depois"),
        QStringLiteral("unique constraint failed"),  // the search tells case
        QStringLiteral("uma falha X aqui"),
        QStringLiteral("uma falha X longa aqui"),
        QStringLiteral("falha X longa, sem prioridade, CHECK constraint failed"),
        QStringLiteral("Mensagem sem fragmento algum: ação não concluída"),
        QString(QLatin1String("")),
        QVariant(),
    };
    for (const QVariant& raw : raws) {
        // A NULL QVariant is traced as "NULL", so it stays apart from the empty string case.
        SCOPED_TRACE(raw.isNull() ? std::string("NULL") : raw.toString().toStdString());
        const Rows onLite = normalised(
            sqliteRows(lite(), "SELECT " + embeddedName("ORVEX.PKG_ERRO.MENSAGEM_ERRO") + "(?1)", {raw}), false);
        EXPECT_EQ(
            normalised(pgRows(server(), "SELECT " + serverName("ORVEX.PKG_ERRO.MENSAGEM_ERRO") + "($1)", {raw}), false),
            onLite);
    }
    // Both priority-70 fragments match here, and the longer one, 'falha X longa', picks its text.
    EXPECT_EQ(pgRows(server(), "SELECT orvex.pkg_erro__mensagem_erro('uma falha X longa aqui')"),
              (Rows{{"Texto longo"}}));
    // The row without a priority wins even though 'falha X longa' matches the same input as well.
    EXPECT_EQ(pgRows(server(), "SELECT orvex.pkg_erro__mensagem_erro('falha X longa, sem prioridade')"),
              (Rows{{"Primeiro"}}));
}

TEST_F(TwoEngines, InconsistencyProceduresMoveAndClearTheSameRows) {
    // Full member names, turned into each engine's own function name by both().
    const QString grava = "ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA";
    const QString zera = "ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA";
    // Runs the member on both engines and ignores what it returns; only the tables it leaves
    // behind are compared.
    auto both = [this](const QString& member) {
        sqliteRows(lite(), "SELECT " + embeddedName(member) + "()");
        pgRows(server(), "SELECT " + serverName(member) + "()");
    };
    // Compares a whole ORVEX_FIS table across the engines and pins its row count on the embedded
    // side.
    auto same = [this](const char* table, int count) {
        const QString sql = QStringLiteral("SELECT * FROM ORVEX_FIS.%1").arg(QLatin1String(table));
        const Rows onLite = normalised(sqliteRows(lite(), sql), true);
        EXPECT_EQ(normalised(pgRows(server(), sql), true), onLite) << table;
        EXPECT_EQ(onLite.size(), count) << table;
    };
    both(grava);
    same("INCONSISTENCIA_CONTABILIZACAO", 2);
    both(grava);
    // Each of the first two grava calls adds two rows: 2, then 4.
    same("INCONSISTENCIA_CONTABILIZACAO", 4);
    same("INCONSISTENCIA_PENDENTE", 2);
    both(zera);
    // zera empties the pending table on both engines.
    same("INCONSISTENCIA_PENDENTE", 0);
    both(grava);
    // A grava after zera leaves the table at 4 rows.
    same("INCONSISTENCIA_CONTABILIZACAO", 4);
}

TEST_F(TwoEngines, TheAccountingTriggerRefusesEveryChangeWhileTheSwitchIsOn) {
    const char* const changes[] = {
        "INSERT INTO ORVEX_PDV.FORMA_PAGAMENTO VALUES (10, 10, 'PIX', 12, 1, 7, 203, 9, '17', 1, NULL, 0)",
        "UPDATE ORVEX_PDV.FORMA_PAGAMENTO SET DESCRICAO = 'DINHEIRO EM ESPÉCIE' WHERE ID_FORMA_PAGAMENTO = 1",
        "DELETE FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE ID_FORMA_PAGAMENTO = 9",
    };
    const QString all = QStringLiteral("SELECT * FROM ORVEX_PDV.FORMA_PAGAMENTO");
    // Snapshot taken from the server before the switch is turned on; both engines are checked
    // against it afterwards.
    const Rows before = normalised(pgRows(server(), all), true);
    execBoth("UPDATE ORVEX_PDV.CONTABILIZACAO_ONLINE SET FALHA = 1");
    for (const char* sql : changes) {
        SCOPED_TRACE(sql);
        // Insert, update and delete are each refused with the same exact text on both engines.
        EXPECT_EQ(sqliteError(lite(), QString::fromUtf8(sql)), kCtbOnline);
        EXPECT_EQ(pgError(server(), QString::fromUtf8(sql)), kCtbOnline);
    }
    // A statement that touches no row changes nothing and is not refused.
    EXPECT_EQ(pgError(server(), "DELETE FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE ID_FORMA_PAGAMENTO = 999"), "");
    EXPECT_EQ(normalised(pgRows(server(), all), true), before);
    // The embedded table is compared with the server's snapshot, which also shows that the two
    // seeds are equal.
    EXPECT_EQ(normalised(sqliteRows(lite(), all), true), before);

    execBoth("UPDATE ORVEX_PDV.CONTABILIZACAO_ONLINE SET FALHA = 0");
    for (const char* sql : changes) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(sqliteError(lite(), QString::fromUtf8(sql)), "");
        EXPECT_EQ(pgError(server(), QString::fromUtf8(sql)), "");
    }
    const Rows after = normalised(pgRows(server(), all), true);
    // With the switch off, all three changes must actually change the table, and both engines must
    // end up with the same rows.
    EXPECT_NE(after, before);
    EXPECT_EQ(normalised(sqliteRows(lite(), all), true), after);
}

TEST_F(TwoEngines, TheAccountingScriptRunsAgainWithoutChangingAnything) {
    // The switch is turned on first, so running the script again must keep FALHA at 1 rather than
    // reset it.
    pg->exec("UPDATE ORVEX_PDV.CONTABILIZACAO_ONLINE SET FALHA = 1");
    pg->exec(host::PostgresDatabase::script("CTB_ONLINE"));
    EXPECT_EQ(pgRows(server(), "SELECT ID, FALHA FROM ORVEX_PDV.CONTABILIZACAO_ONLINE"), (Rows{{"1", "1"}}));
    // Still exactly three user triggers after the rerun, with no duplicates.
    EXPECT_EQ(
        pgRows(server(),
               "SELECT tgname FROM pg_trigger WHERE tgrelid = 'orvex_pdv.forma_pagamento'::regclass "
               "AND NOT tgisinternal ORDER BY 1"),
        (Rows{{"trg_forma_pagamento_ctb_del"}, {"trg_forma_pagamento_ctb_ins"}, {"trg_forma_pagamento_ctb_upd"}}));
    // A delete with no WHERE still hits the trigger, so the rerun kept the refusal working.
    EXPECT_EQ(pgError(server(), "DELETE FROM ORVEX_PDV.FORMA_PAGAMENTO"), kCtbOnline);
}

}  // namespace
