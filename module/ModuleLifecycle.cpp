#include "module/ModuleLifecycle.h"

#include <QApplication>
#include <QDateTime>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include "accounting/U_ProcessarContabilizacaoInconsistencia.h"
#include "dbroutines/U_RotinasBanco.h"
#include "framework/C_DetailGrid5.h"
#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/U_Erro.h"
#include "include/forma_pagamento_pdv.h"
#include "integration/RegistroServicos.h"
#include "integration/U_ISDM_LogsIntegracaoPDVOffline.h"
#include "integration/U_MapeamentoDadosPlugBoleto.h"
#include "module/U_Datamodule_Library.h"
#include "payment/U_FormaPagamentoPDV.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/Values.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Form.h"
#include "platform/ui/MessageDialogs.h"

using orvex::Error;
using orvex::ui::Application;

namespace module {

namespace {
State g_state = State::Unloaded;
QString g_loadFailure;  // why load could not create the module's windows
}  // namespace

void refuseAfterExit(const char* entry) {
    if (!g_loadFailure.isEmpty())
        throw Error(
            QStringLiteral("%1: the module cannot show its windows: %2").arg(QLatin1String(entry), g_loadFailure));
    if (g_state == State::Released)
        throw Error(QStringLiteral("%1: the module was released by LibExit; only unloading may follow")
                        .arg(QLatin1String(entry)));
    if (g_state == State::Unloaded)
        throw Error(QStringLiteral("%1: the module is not loaded").arg(QLatin1String(entry)));
}

namespace {
template <class T>
void freeShared(T*& ref) {
    delete ref;
    ref = nullptr;
}

void freeSharedObjects() {
    freeShared(F_PesquisaGlobal);
    freeShared(F_PesquisaGlobal2);
    freeShared(F_PesquisaGlobal5);
    // The handler must not outlive the dialog it points to.
    Application::instance().restoreDefaultExceptionHandler();
    freeShared(F_Erro);
    freeShared(DataModule_Library);
}

// LibExit called while windows of the module run their modal loops (from a host callback that runs
// inside them): the windows are closed one by one, innermost first, each from its own loop, and the
// shared objects are freed once every one of those loops has returned, so that no module code that
// still runs after its window closed finds them gone. The steps run on a context object of the
// module, so that unloading cancels whatever is left of them.
QPointer<QObject> g_closing;
bool g_releasePending = false;
int g_releaseLevel = 0;  // the event-loop level at which none of the module's loops runs any more

// A top-level widget of the module: one of its forms, a message box of its own, or a dialog opened
// over one of them or over its hidden application window (the preview, the printer dialog).
bool ofTheModule(QWidget* w) {
    if (w->objectName() == QLatin1String("MessageDlg") || w->objectName() == QLatin1String("MessageBox")) return true;
    Application& app = Application::instance();
    QWidget* main = app.hasMainWindow() ? app.mainWindow() : nullptr;
    for (QWidget* p = w; p; p = p->parentWidget())
        if (p == main || dynamic_cast<orvex::ui::Form*>(p)) return true;
    return false;
}

// The module's window whose modal loop runs innermost, or null.
QWidget* innermostModal() {
    if (!qApp) return nullptr;
    if (QWidget* a = QApplication::activeModalWidget(); a && ofTheModule(a)) return a;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isModal() && ofTheModule(w)) return w;
    return nullptr;
}

int modalCount() {
    int n = 0;
    if (!qApp) return n;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isModal() && ofTheModule(w)) ++n;
    return n;
}

// Closes a window as Sair without saving would: what was typed is dropped, not written.
void closeWithoutSaving(QWidget* w) {
    Application& app = Application::instance();
    if (auto* form = dynamic_cast<orvex::ui::Form*>(w)) {
        // The focused edit lets go of its text without running its exit check (a look-up, a message).
        if (QWidget* focused = QApplication::focusWidget(); focused && focused->window() == form) {
            auto* edit = dynamic_cast<orvex::ui::DBEditBase*>(focused);
            std::function<void(QObject*)> onExit;
            if (edit) std::swap(onExit, edit->OnExit);
            app.guard([&] { focused->clearFocus(); });
            if (edit) edit->OnExit = onExit;
        }
        if (auto* editor = dynamic_cast<TF_DetailGrid5*>(form); editor && editor->Tabela)
            app.guard([&] { editor->Cancela(); });
        app.guard([&] { form->setModalResult(orvex::ui::Mr::Cancel); });
        if (form->isVisible()) form->QDialog::done(orvex::ui::Mr::Cancel);  // a closing rule that held it
    } else if (auto* dialog = qobject_cast<QDialog*>(w)) {
        dialog->done(QDialog::Rejected);
    } else {
        w->close();
        w->hide();
    }
}

void finishRelease() {
    if (!g_releasePending) return;
    g_releasePending = false;
    freeSharedObjects();
    if (g_closing) g_closing->deleteLater();
}

void closingStep() {
    if (!g_releasePending) return;
    if (QWidget* w = innermostModal()) {
        closeWithoutSaving(w);
        QTimer::singleShot(0, g_closing.data(), closingStep);
    } else if (QThread::currentThread()->loopLevel() <= g_releaseLevel) {
        finishRelease();
    } else {
        // Every window is closed; the code after their loops is still returning (or the host runs a
        // loop of its own above them): look again shortly.
        QTimer::singleShot(5, g_closing.data(), closingStep);
    }
}
}  // namespace

State state() {
    return g_state;
}

const QStringList& connectionKeys() {
    static const QStringList keys{"SERVER NAME",         "USER NAME",         "PASSWORD",       "NET PROTOCOL",
                                  "OPEN MODE",           "SCHEMA CACHE SIZE", "LANGDRIVER",     "SQLQRYMODE",
                                  "SQLPASSTHRU MODE",    "SCHEMA CACHE TIME", "MAX ROWS",       "BATCH COUNT",
                                  "ENABLE SCHEMA CACHE", "SCHEMA CACHE DIR",  "ENABLE BCD",     "ENABLE INTEGERS",
                                  "LIST SYNONYMS",       "ROWSET SIZE",       "BLOBS TO CACHE", "BLOB SIZE",
                                  "OBJECT MODE"};
    return keys;
}

HostParams::HostParams(const char* utf8) {
    if (!utf8) return;
    const QString text = QString::fromUtf8(utf8);  // invalid sequences become U+FFFD, never a crash
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        const int eq = line.indexOf(u'=');
        if (eq < 0) continue;
        m_items.append({line.left(eq), line.mid(eq + 1)});
    }
}

QString HostParams::value(const QString& key) const {
    for (const auto& [k, v] : m_items)
        if (k.compare(key, Qt::CaseInsensitive) == 0) return v;
    return {};
}

bool HostParams::contains(const QString& key) const {
    for (const auto& item : m_items)
        if (item.first.compare(key, Qt::CaseInsensitive) == 0) return true;
    return false;
}

int parseLanguage(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 1;
}

bool clocksDiffer(const QDateTime& server, const QDateTime& local) {
    const double days = double(local.msecsTo(server)) / 86400000.0;  // server − local
    return days > 0.125 || days < -0.125;
}

void load() {
    if (g_state != State::Unloaded) return;
    Application& app = Application::instance();
    // Load-time registrations come before the shared windows: the terminal service, the service
    // declarations in their order, then the boleto mapping tables.
    RegistraServicosWeb();
    CriaMapeamentoPlugBoleto();
    if (!app.start()) {
        // Nothing to show windows on: the entry points report it instead of waiting on a window
        // that nobody can see.
        g_loadFailure = app.unavailableReason();
        g_state = State::Loaded;
        return;
    }
    g_loadFailure.clear();
    F_PesquisaGlobal = app.own(new TF_PesquisaGlobal());
    F_PesquisaGlobal2 = app.own(new TF_PesquisaGlobal2());
    F_PesquisaGlobal5 = app.own(new TF_PesquisaGlobal5());
    F_Erro = app.own(new TF_Erro());
    F_Erro->InconsistenciaContabil = [] { ProcessaInconsistenciaContabil(); };
    DataModule_Library = app.own(new TDataModule_Library());
    orvex::FormatSettings::shortDateFormat() = QStringLiteral("dd/mm/yyyy");
    g_state = State::Loaded;
}

void unload() {
    if (g_state == State::Unloaded) return;
    // Steps of a LibExit still waiting are cancelled with their context; what they would free goes now.
    delete g_closing.data();
    if (g_releasePending) {
        g_releasePending = false;
        freeSharedObjects();
    }
    if (g_loadFailure.isEmpty()) {  // windows were made: they go with the application
        Application& app = Application::instance();
        app.restoreDefaultExceptionHandler();
        app.shutdown();
        F_PesquisaGlobal = nullptr;
        F_PesquisaGlobal2 = nullptr;
        F_PesquisaGlobal5 = nullptr;
        F_Erro = nullptr;
        DataModule_Library = nullptr;
    }
    g_loadFailure.clear();
    LiberaMapeamentoPlugBoleto();  // the service declarations stay registered
    g_state = State::Unloaded;
}

void dbSync(uint32_t, void* dbHandle, const char* params) {
    refuseAfterExit("DBSync");
    Application& app = Application::instance();
    app.mainWindow();
    app.setExceptionHandler([](const std::exception& e) {
        if (F_Erro) F_Erro->Translate(nullptr, e);
    });
    orvex::db::Database* db = DataModule_Library->Database1;
    db->close();  // closes every dataset first; a handle the host has closed is not touched
    const HostParams host(params);
    for (const QString& key : connectionKeys()) {
        const QString v = host.value(key);
        if (v.isEmpty())
            db->removeParam(key);
        else
            db->setParamValue(key, v);
    }
    const auto* hd = static_cast<const HostDatabase*>(dbHandle);
    if (!hd) throw Error(QStringLiteral("DBSync: no database handle was given"));
    if (hd->size != sizeof(HostDatabase))
        throw Error(QStringLiteral("DBSync: the database handle is not a HostDatabase of this interface (size %1, "
                                   "expected %2)")
                        .arg(hd->size)
                        .arg(sizeof(HostDatabase)));
    if (!hd->engine) throw Error(QStringLiteral("DBSync: the database handle names no engine"));
    db->attachHandle(QString::fromUtf8(hd->engine), hd->connection);
    DataModule_Library->siLangDispatcher_Main->setActiveLanguage(parseLanguage(host.value(QStringLiteral("LANGUAGE"))));
    g_state = State::Attached;
}

void openRegister(uint32_t, bool modal) {
    refuseAfterExit("ex_F_FormaPagamentoPDV");
    auto* list = Application::instance().own(new TF_FormaPagamentoPDV());
    F_FormaPagamentoPDV = list;
    if (!modal) {
        list->Show();
        return;
    }
    if (clocksDiffer(DataHoraServidor(), orvex::db::wallClockNow())) {
        orvex::ui::messageDlg(QStringLiteral("Data/hora do servidor é muito diferente do computador local."),
                              orvex::ui::MsgType::Warning, orvex::ui::Btn::OK);
    } else {
        list->ShowModal();
    }
    delete list;
    // LibExit ran inside this window's loop: once no window of the module runs one, nothing of the
    // module is left on the stack and the shared objects go.
    if (g_releasePending && !innermostModal()) finishRelease();
}

void libExit() {
    if (!g_loadFailure.isEmpty()) {
        g_state = State::Released;
        return;
    }
    refuseAfterExit("LibExit");
    g_state = State::Released;
    const int running = modalCount();
    if (running == 0) {
        freeSharedObjects();
        return;
    }
    // Called from inside the module's modal loops: they are ended first (see closingStep).
    g_releasePending = true;
    g_releaseLevel = QThread::currentThread()->loopLevel() - running;
    if (!g_closing) g_closing = new QObject();
    QTimer::singleShot(0, g_closing.data(), closingStep);
}

}  // namespace module
