// Load, DBSync, the register's entry point and LibExit, on the module linked into the test.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QMessageBox>
#include <QTemporaryDir>

#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/U_Erro.h"
#include "include/forma_pagamento_pdv.h"
#include "module/ModuleLifecycle.h"
#include "module/U_Datamodule_Library.h"
#include "payment/U_FormaPagamentoPDV.h"
#include "payment/U_FormaPagamentoPDVDetalhe.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/Query.h"
#include "platform/ui/Application.h"
#include "tests/support/ModalHelper.h"
#include "tests/support/ModuleFixture.h"

using orvex::ui::Application;

namespace {

// Runs against the module's lifecycle functions with the host database from ModuleFixture, which
// handle and hostExec use.
class LifecycleTest : public ModuleFixture {
protected:
    LifecycleTest() { attach = false; }  // these tests call DBSync themselves
    // handle is the fixture's host database description. Its address goes to dbSync as the host
    // would pass it.
    void sync(const char* params = "LANGUAGE=1") { module::dbSync(0, &handle, params); }
    // The host's server clock, shifted from the local one.
    void setServerClockOffset(qint64 msecs) {
        if (onServer()) {
            // The server's SYSDATE is its session's local time: the local zone moved by the offset.
            const qint64 minutes = QDateTime::currentDateTime().offsetFromUtc() / 60 + msecs / 60000;
            hostExec(QString("SET TIME ZONE INTERVAL '%1%2:%3' HOUR TO MINUTE")
                         .arg(minutes < 0 ? '-' : '+')
                         .arg(qAbs(minutes) / 60, 2, 10, QLatin1Char('0'))
                         .arg(qAbs(minutes) % 60, 2, 10, QLatin1Char('0')));
            return;
        }
        // A captureless lambda is needed for SQLite's function pointer, so the offset is kept in a
        // static variable instead of being captured.
        static qint64 offset = 0;
        offset = msecs;
        // This registration replaces ORA_SYSDATE on the host connection, so the embedded SYSDATE
        // reads the shifted local time.
        sqlite3_create_function_v2(
            hostDb->sqliteHandle(), "ORA_SYSDATE", 0, SQLITE_UTF8, nullptr,
            [](sqlite3_context* ctx, int, sqlite3_value**) {
                const QByteArray t =
                    QDateTime::currentDateTime().addMSecs(offset).toString("yyyy-MM-dd HH:mm:ss").toUtf8();
                sqlite3_result_text(ctx, t.constData(), -1, SQLITE_TRANSIENT);
            },
            nullptr, nullptr, nullptr);
    }
};

// After loading, the shared forms and data module exist, but nothing is shown or connected until
// DBSync.
TEST_F(LifecycleTest, LoadCreatesTheSharedObjectsHiddenAndClosed) {
    ASSERT_TRUE(F_PesquisaGlobal && F_PesquisaGlobal2 && F_PesquisaGlobal5 && F_Erro && DataModule_Library);
    for (QWidget* w : std::initializer_list<QWidget*>{F_PesquisaGlobal, F_PesquisaGlobal2, F_PesquisaGlobal5, F_Erro})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_EQ(F_PesquisaGlobal5->objectName(), "F_PesquisaGlobal5");
    EXPECT_FALSE(DataModule_Library->Database1->connected());
    EXPECT_EQ(DataModule_Library->Database1->databaseName(), "data_base");
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->activeLanguage(), 1);
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->langNames(),
              QStringList({"Portuguese", "Spanish", "English"}));
    EXPECT_EQ(orvex::FormatSettings::shortDateFormat(), "dd/mm/yyyy");
    EXPECT_EQ(module::state(), module::State::Loaded);
}

TEST_F(LifecycleTest, DBSyncCopiesTheConnectionParameters) {
    // The list holds a duplicate key, an empty value and a line without '='. None of these may
    // break the copy.
    sync(
        "SERVER NAME=PRODUCAO\r\nUSER NAME=ORVEX$ADMIN\r\nPASSWORD=segredo\r\nNET PROTOCOL=\r\n"
        "DEFAULT COMPANY=9\r\nOBJECT MODE=TRUE\r\nLANGUAGE=3\r\nbad line\r\nSERVER NAME=SEGUNDO\r\n");
    const orvex::db::Database* db = DataModule_Library->Database1;
    EXPECT_TRUE(db->connected());
    EXPECT_EQ(db->paramValue("SERVER NAME"), "PRODUCAO");  // the first occurrence wins
    EXPECT_EQ(db->paramValue("PASSWORD"), "segredo");
    EXPECT_EQ(db->paramValue("OBJECT MODE"), "TRUE");
    // The host's 9 is not kept, and the company parameter always reads 1.
    EXPECT_EQ(db->paramValue("DEFAULT COMPANY"), "1");
    // Both the empty NET PROTOCOL and the parameters never passed must be absent.
    for (const char* gone : {"NET PROTOCOL", "OPEN MODE", "LANGDRIVER", "BLOB SIZE"})
        EXPECT_FALSE(db->params.join('\n').contains(QString(gone) + "=")) << gone;
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->activeLanguage(), 3);
    EXPECT_TRUE(Application::instance().hasCustomExceptionHandler());
    EXPECT_EQ(module::state(), module::State::Attached);
}

TEST(HostParamsTest, LanguageAndMalformedLines) {
    // Only a whole integer, with surrounding spaces allowed, is taken. Empty text, letters,
    // overflow or trailing characters give 1, while "-1" is kept as -1.
    const QList<QPair<QString, int>> languages{{"", 1},    {"2", 2}, {" 3 ", 3}, {"abc", 1}, {"99999999999", 1},
                                               {"-1", -1}, {"2x", 1}};
    for (const auto& [text, lang] : languages) EXPECT_EQ(module::parseLanguage(text), lang) << text.toStdString();

    const module::HostParams none(nullptr);
    EXPECT_EQ(none.value("LANGUAGE"), "");
    // The invalid UTF-8 value, the '=' inside a value and a 100000-byte line without '=' must not
    // disturb the other keys.
    const QByteArray invalid("LANGUAGE=2\nUSER NAME=\xff\xfe\x80\nPASSWORD=a=b\n" + QByteArray(100000, 'x'));
    const module::HostParams p(invalid.constData());
    // Key lookup ignores case.
    EXPECT_EQ(p.value("language"), "2");
    EXPECT_EQ(p.value("PASSWORD"), "a=b");
    // Each of the three invalid bytes yields one character.
    EXPECT_EQ(p.value("USER NAME").size(), 3);
}

TEST(ClockCheckTest, ToleranceIsStrictInBothDirections) {
    const QDateTime local(QDate(2026, 12, 13), QTime(12, 0));
    // Exactly three hours apart is still tolerated, and one millisecond more is not.
    EXPECT_FALSE(module::clocksDiffer(local.addSecs(3 * 3600), local));
    EXPECT_FALSE(module::clocksDiffer(local.addSecs(-3 * 3600), local));
    EXPECT_TRUE(module::clocksDiffer(local.addMSecs(3 * 3600 * 1000 + 1), local));
    EXPECT_TRUE(module::clocksDiffer(local.addMSecs(-3 * 3600 * 1000 - 1), local));
}

TEST_F(LifecycleTest, DBSyncRefusesBadHandlesAndStaysClosed) {
    // The fields are struct size, engine name and connection handle. Each variant spoils one of
    // them, and a null pointer is tried as well.
    HostDatabase wrongSize{8, engine.constData(), hostDb->handle()};
    HostDatabase wrongEngine{sizeof(HostDatabase), "oracle", hostDb->handle()};
    HostDatabase noEngine{sizeof(HostDatabase), nullptr, hostDb->handle()};
    HostDatabase closed{sizeof(HostDatabase), engine.constData(), nullptr};
    for (void* h : {static_cast<void*>(nullptr), static_cast<void*>(&wrongSize), static_cast<void*>(&wrongEngine),
                    static_cast<void*>(&noEngine), static_cast<void*>(&closed)}) {
        EXPECT_THROW(module::dbSync(0, h, "LANGUAGE=2"), std::exception);
        EXPECT_FALSE(DataModule_Library->Database1->connected());
    }
}

// A second DBSync must close the open list's data and reopen it on the new connection.
TEST_F(LifecycleTest, SecondDBSyncClosesTheOpenWindowsDataAndTheListComesBack) {
    sync();
    module::openRegister(0, false);
    QPointer<TF_FormaPagamentoPDV> list = F_FormaPagamentoPDV;
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->MainTable->active());
    bool closed = false;
    // closed latches on the first inactive state seen. The list itself is the context, so the
    // connection dies with the window.
    const auto watch = QObject::connect(list->MainTable, &orvex::db::Query::stateChanged, list,
                                        [&] { closed = closed || !list->MainTable->active(); });
    sync("LANGUAGE=2");
    QObject::disconnect(watch);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(DataModule_Library->Database1->connected());
    EXPECT_TRUE(list->MainTable->active());  // the visible list reads its rows again on the new handle
    EXPECT_EQ(list->MainTable->recordCount(), 9);
}

// A non-modal call leaves its window open and alive, and a second call builds a new one.
TEST_F(LifecycleTest, NonModalWindowsOutliveTheCall) {
    sync();
    module::openRegister(0, false);
    QPointer<TF_FormaPagamentoPDV> first = F_FormaPagamentoPDV;
    module::openRegister(0, false);
    ASSERT_TRUE(first);
    EXPECT_NE(first.data(), F_FormaPagamentoPDV.data());
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(F_FormaPagamentoPDV->isVisible());
    EXPECT_EQ(F_FormaPagamentoPDV->MainTable->recordCount(), 9);
    first->close();  // closing only hides
    EXPECT_TRUE(first);
    EXPECT_FALSE(first->isVisible());
}

TEST_F(LifecycleTest, ModalCallRunsTheWindowAndDestroysIt) {
    sync();
    bool sawList = false;
    onNextModal([&](QWidget* w) {
        // The list is already open with its 9 rows while the modal window runs.
        sawList = w == F_FormaPagamentoPDV.data() && F_FormaPagamentoPDV->MainTable->recordCount() == 9;
        w->close();
    });
    module::openRegister(0, true);
    EXPECT_TRUE(sawList);
    // The QPointer is null because the modal call destroys the window after it closes.
    EXPECT_FALSE(F_FormaPagamentoPDV);
}

TEST_F(LifecycleTest, ClockTooFarApartShowsTheWarningAndNeverReadsTheList) {
    // Three hours and one minute exceeds the three-hour tolerance tested above.
    setServerClockOffset(3 * 3600 * 1000 + 60 * 1000);
    sync();
    QString text;
    bool listOpened = true, editorExists = false;
    onNextModal([&](QWidget* box) {
        text = modalText(box);
        listOpened = F_FormaPagamentoPDV->MainTable->active();
        // The editor form already exists when the warning shows, even though the list was never
        // read.
        editorExists = !F_FormaPagamentoPDVDetalhe.isNull();
        clickButton(box, "OK");
    });
    module::openRegister(0, true);
    EXPECT_EQ(text, QString("Data/hora do servidor é muito diferente do computador local."));
    EXPECT_FALSE(listOpened);
    EXPECT_TRUE(editorExists);
    EXPECT_FALSE(F_FormaPagamentoPDV);
}

TEST_F(LifecycleTest, OutOfOrderCallsFailCleanly) {
    // A window before DBSync: the database error of a closed connection.
    try {
        // Before DBSync, the register fails with the closed connection's error instead of opening.
        module::openRegister(0, false);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString(e.what()).contains("not connected")) << e.what();
    }
    sync();
    // The permission query failing while the window is shown reaches the host.
    if (onServer())
        hostExec("DROP FUNCTION ORVEX.PKG_ORVEX__GET_NO_INSERT()");
    else  // the embedded host's package functions live on its connection
        sqlite3_create_function_v2(hostDb->sqliteHandle(), "ORVEX__PKG_ORVEX__GET_NO_INSERT", 0, SQLITE_UTF8, nullptr,
                                   nullptr, nullptr, nullptr, nullptr);
    // With the permission function gone, the failure reaches the caller as an exception. On
    // SQLite, registering a name with no callbacks removes it.
    EXPECT_THROW(module::openRegister(0, false), std::exception);

    // After LibExit the shared objects and the exception handler are gone. Every later call,
    // including a second LibExit, throws the released error.
    module::libExit();
    EXPECT_FALSE(F_Erro);
    EXPECT_FALSE(DataModule_Library);
    EXPECT_FALSE(Application::instance().hasCustomExceptionHandler());
    EXPECT_EQ(module::state(), module::State::Released);
    for (auto call :
         {std::function<void()>([&] { sync(); }), std::function<void()>([] { module::openRegister(0, true); }),
          std::function<void()>([] { module::libExit(); })}) {
        try {
            call();
            FAIL();
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString(e.what()).contains("released by LibExit")) << e.what();
        }
    }
}

TEST_F(LifecycleTest, ErrorsInWindowsReachTheErrorDialogWithTheDatabaseText) {
    sync();
    QString shown;
    onNextModal([&](QWidget* w) {
        shown = F_Erro->Memo1->toPlainText();
        // The dialog is closed through its own action, so the guard can return.
        F_Erro->Fechar1->trigger();
    });
    // The guard shows the error dialog with a user message mapped from the database text and keeps
    // that text as the technical one.
    Application::instance().guard([] { throw orvex::Error("UNIQUE constraint failed: FORMA_PAGAMENTO.X"); });
    EXPECT_EQ(shown, QString("Registro já cadastrado."));
    EXPECT_EQ(F_Erro->MensagemTecnica, "UNIQUE constraint failed: FORMA_PAGAMENTO.X");
    // A silent abort reaches nobody.
    Application::instance().guard([] { throw orvex::Abort(); });
}

}  // namespace

namespace {

// The register's own statements: a new record gets its key, code and defaults, and is written,
// altered and deleted through the list's update object; system records cannot be deleted.
TEST_F(LifecycleTest, ListStatementsWriteThroughTheUpdateObject) {
    sync();
    module::openRegister(0, false);
    orvex::db::Query* t = F_FormaPagamentoPDV->MainTable;
    // A separate query reads the committed row. Its columns are joined with | and its rows with ;,
    // so an absent row gives an empty string.
    auto stored = [&](const char* where) {
        orvex::db::Query q;
        q.setDatabaseName("Data_Base");
        q.setSql({QString("SELECT ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, DESCRICAO, TIPO_PAGAMENTO, ATIVO, "
                          "CODIGO_FORMA_PGTO_SEFAZ, INCLUIR_NO_FECHAMENTO, LIQUIDA_TITULO_DATA_EMISSAO, "
                          "DESC_MEIO_PAGAMENTO_SEFAZ FROM ORVEX_PDV.FORMA_PAGAMENTO WHERE ") +
                  where});
        q.open();
        QStringList rows;
        for (q.first(); !q.eof(); q.next()) {
            QStringList cells;
            for (int i = 0; i < q.fieldCount(); ++i) cells << q.field(i).asString();
            rows << cells.join('|');
        }
        return rows.join(';');
    };
    t->insert();
    // The new record gets 10 as both its key and its code.
    EXPECT_EQ(t->fieldByName("ID_FORMA_PAGAMENTO").asInteger(), 10);
    EXPECT_EQ(t->fieldByName("CODIGO_FORMA_PAGAMENTO").asInteger(), 10);
    t->fieldByName("DESCRICAO").setAsString("PIX");
    t->fieldByName("TIPO_PAGAMENTO").setAsInteger(9);
    t->fieldByName("ID_ESPECIE_COBRANCA").setAsInteger(7);
    t->fieldByName("DESC_MEIO_PAGAMENTO_SEFAZ").setAsString("PIX DA LOJA");
    // post only updates the list. applyUpdates and commitUpdates are what write the row through
    // the update object.
    t->post();
    t->applyUpdates();
    t->commitUpdates();
    // ATIVO 1, SEFAZ code 99, INCLUIR_NO_FECHAMENTO 1 and LIQUIDA_TITULO_DATA_EMISSAO 0 were never
    // set and come from the defaults.
    EXPECT_EQ(stored("ID_FORMA_PAGAMENTO = 10"), QString("10|10|PIX|9|1|99|1|0|PIX DA LOJA"));

    t->edit();
    t->fieldByName("DESCRICAO").setAsString("PIX DINÂMICO");
    t->post();
    t->applyUpdates();
    t->commitUpdates();
    EXPECT_EQ(stored("ID_FORMA_PAGAMENTO = 10"), QString("10|10|PIX DINÂMICO|9|1|99|1|0|PIX DA LOJA"));

    t->deleteRecord();
    t->applyUpdates();
    t->commitUpdates();
    EXPECT_EQ(stored("ID_FORMA_PAGAMENTO = 10"), QString(""));

    // A system record: the warning, then a silent abort; the row stays.
    t->first();
    QString text;
    onNextModal([&](QWidget* box) {
        text = modalText(box);
        clickButton(box, "OK");
    });
    EXPECT_THROW(t->deleteRecord(), orvex::Abort);
    EXPECT_EQ(text, QString("Exclusão não Permitida !\rRegistro Padrão do Sistema."));
    // The refused delete leaves nothing pending.
    EXPECT_FALSE(t->updatesPending());
}

}  // namespace
