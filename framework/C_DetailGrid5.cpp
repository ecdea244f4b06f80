/*
 * The modal record editor the lists use: a toolbar with Novo, Grava and Sair and matching menu
 * items, a client area for the fields, and a translator for captions and messages. A list opens it
 * with NovoRegistro, AlteraRegistro, ConsultaRegistro or ExcluiRegistro, passing its query. These
 * set Tabela, read permissions, restore controls saved by an earlier read-only viewing, start an
 * insert or edit, show the window modally and, once it closes, discard anything left unsaved.
 * Grava runs each save in a transaction on the query's connection and may retry with the next free
 * code. FormActivate sets up read-only viewing and records prior control states in EstadoControles
 * for RestauraEstadoControles, and FormClose asks whether to save.
 */
#include "framework/C_DetailGrid5.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QRadioButton>
#include <QVBoxLayout>
#include <typeinfo>

#include "dbroutines/U_RotinasBanco.h"
#include "framework/OrdenacaoSql.h"
#include "framework/Permissoes.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommandLink.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/MessageDialogs.h"

using orvex::db::DataSetState;
using orvex::ui::Application;

namespace {
bool editando(const orvex::db::Query* q) {
    // True only for a non-null query in Insert or Edit.
    return q && (q->state() == DataSetState::Insert || q->state() == DataSetState::Edit);
}
// The connection of an open query; a closed one (the host reconnected, or LibExit) refuses.
orvex::db::Database& bancoDe(orvex::db::Query* q) {
    // A null query, a closed query or one without a database all throw, so no transaction is ever
    // started without a connection.
    if (!q || !q->active() || !q->database())
        throw orvex::Error(QStringLiteral("Cannot perform this operation on a closed dataset"));
    return *q->database();
}
// What the user left without saving leaves nothing behind: neither the row being edited nor a
// change that a failed save had already put into the cache, nor an edit held for a reconnect.
void descartaPendentes(orvex::db::Query* q) {
    if (!q) return;
    // A held edit can exist while the query is closed (FormClose treats that case), so it is
    // dropped before the active check; the row and cache steps need an open query.
    q->dropHeldEdit();
    if (!q->active()) return;
    if (editando(q)) q->cancel();
    if (q->updatesPending()) q->cancelUpdates();
}
}  // namespace

TF_DetailGrid5::TF_DetailGrid5(QWidget* parent) : orvex::ui::Form(parent) {
    setObjectName(QStringLiteral("F_DetailGrid5"));
    setFixedSize(525, 347);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel_ToolBar = new orvex::ui::ToolBand(this, 41);
    Panel_ToolBar->addSeparator(QStringLiteral("Template_Separator1"), false);
    B_Novo = Panel_ToolBar->addButton(QStringLiteral("B_Novo"), QStringLiteral("&Novo"),
                                      QStringLiteral("Gravar e inserir um registro"), true);
    B_Grava = Panel_ToolBar->addButton(QStringLiteral("B_Grava"), QStringLiteral("&Grava"),
                                       QStringLiteral("Gravar e fechar a tela"), true);
    Panel_ToolBar->addSeparator(QStringLiteral("Template_Separator2"), true);
    B_Sair = Panel_ToolBar->addButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                                      QStringLiteral("Fechar a janela"), true);
    layout->addWidget(Panel_ToolBar);
    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    layout->addWidget(ClientArea, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto item = [this](QMenu* menu, const char* name, const char* caption, const QKeySequence& key) {
        return orvex::ui::addMenuItem(menu == PopupMenu1 ? this : nullptr, menu, name, caption, key);
    };
    Novo1 = item(PopupMenu1, "Novo1", "&Novo", QKeySequence(Qt::Key_Insert));
    Grava1 = item(PopupMenu1, "Grava1", "&Grava", QKeySequence(Qt::CTRL | Qt::Key_S));
    N1 = PopupMenu1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    Sair1 = item(PopupMenu1, "Sair1", "&Sair", QKeySequence(Qt::Key_Escape));
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Adiciona1 = item(PopupMenu2, "Adiciona1", "&Adiciona", QKeySequence(Qt::Key_Insert));
    Modifica1 = item(PopupMenu2, "Modifica1", "&Modifica", QKeySequence(Qt::Key_Return));
    Exclui1 = item(PopupMenu2, "Exclui1", "&Exclui", QKeySequence(Qt::CTRL | Qt::Key_Delete));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(mapToGlobal(p)); });

    auto& app = Application::instance();
    // Every command runs inside app.guard; B_NovoClick receives its button as the sender.
    connect(B_Novo, &QToolButton::clicked, this, [this, &app] { app.guard([this] { B_NovoClick(B_Novo); }); });
    connect(B_Grava, &QToolButton::clicked, this, [this, &app] { app.guard([this] { B_GravaClick(); }); });
    connect(B_Sair, &QToolButton::clicked, this, [this, &app] { app.guard([this] { B_SairClick(); }); });
    // Each menu item clicks its button, so menu and toolbar reach the same guarded handler.
    for (auto [menuItem, button] : {std::pair{Novo1, B_Novo}, std::pair{Grava1, B_Grava}, std::pair{Sair1, B_Sair}}) {
        connect(menuItem, &QAction::triggered, button, [b = button] { b->click(); });
        orvex::ui::followButton(menuItem, button);
    }

    siLang_F_DetailGrid5 = new orvex::lang::Translator(this, QStringLiteral("siLang_F_DetailGrid5"));
    auto* t = siLang_F_DetailGrid5;
    t->addCaption(QStringLiteral("B_Novo"),
                  {QStringLiteral("&Novo"), QStringLiteral("&Nuevo"), QStringLiteral("&New")});
    t->addCaption(QStringLiteral("Novo1"), {QStringLiteral("&Novo"), QStringLiteral("&Nuevo"), QStringLiteral("&New")});
    // Captions list three texts in the order of the Novo entry (Portuguese, Spanish, English);
    // Grava, Modifica and the dialog texts give only the first.
    t->addCaption(QStringLiteral("B_Grava"), {QStringLiteral("&Grava"), {}, {}});
    t->addCaption(QStringLiteral("Grava1"), {QStringLiteral("&Grava"), {}, {}});
    t->addCaption(QStringLiteral("B_Sair"),
                  {QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")});
    t->addCaption(QStringLiteral("Sair1"),
                  {QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")});
    t->addCaption(QStringLiteral("Adiciona1"),
                  {QStringLiteral("&Adiciona"), QStringLiteral("&Añade"), QStringLiteral("&Adds")});
    t->addCaption(QStringLiteral("Modifica1"), {QStringLiteral("&Modifica"), {}, {}});
    t->addCaption(QStringLiteral("Exclui1"),
                  {QStringLiteral("&Exclui"), QStringLiteral("&Borra"), QStringLiteral("&Delete")});
    t->addString(QStringLiteral("IDS_0"),
                 {QStringLiteral("Deseja excluir registro?"), QStringLiteral("Desea borrar el registro?"),
                  QStringLiteral("Do you delete record?")});
    t->addString(QStringLiteral("IDS_1"),
                 {QStringLiteral("Dados alterados. Deseja gravar o registro?"),
                  QStringLiteral("Desea gravar el registro?"), QStringLiteral("Do you save record?")});
    // %1 is the code the user had and %2 the one the record was saved with, both filled in by
    // TomaProximoCodigo.
    t->addString(QStringLiteral("IDS_2"),
                 {QStringLiteral("O código %1 já foi usado por outro usuário. O registro foi gravado com o código %2."),
                  QStringLiteral("El código %1 ya fue usado por otro usuario. El registro fue grabado con el código %2."),
                  QStringLiteral("Code %1 was already taken by another user. The record was saved with code %2.")});
    for (const char* e : {"Yes", "No", "Cancel", "OK", "Abort", "Confirm", "Warning", "Error", "Information"}) {
        const QString english = QString::fromLatin1(e);
        // Only Yes, No and Abort get an accelerator: "Yes" becomes "&Yes", while "OK" stays "OK".
        const QString word = english == "Yes" || english == "No" || english == "Abort" ? "&" + english : english;
        t->addDialogText(english, {word, {}, {}});
    }
    t->apply(t->language());

    setKeyPreview(true);
    // FormCreate
    AposGravar = [](bool) {};
    ControleInicial = focusWidget();
}

void TF_DetailGrid5::LePermissoes() {
    // Permissions are read again at every opening, and only the three flags are kept.
    const Permissoes p = ::LePermissoes();
    NoInsert = p.NoInsert;
    NoUpdate = p.NoUpdate;
    NoDelete = p.NoDelete;
}

void TF_DetailGrid5::RestauraEstadoControles() {
    // OnShow comes back only if a read-only viewing (QtdeControles above 0) parked a handler.
    if (QtdeControles > 0 && ShowHandlerSalvo) OnShow = ShowHandlerSalvo;
    // Each saved entry is restored by the class recorded for it in FormActivate; an entry whose
    // control was destroyed is null in its QPointer and is skipped.
    for (const EstadoControle& e : EstadoControles) {
        if (!e.controle) continue;
        if (e.classe == QLatin1String("TSpeedButton"))
            static_cast<QWidget*>(e.controle.data())->setEnabled(e.habilitado);
        else if (e.classe == QLatin1String("TMenuItem"))
            static_cast<QAction*>(e.controle.data())->setEnabled(e.habilitado);
        else if (e.classe == QLatin1String("TDBGrid"))
            static_cast<orvex::ui::DBGrid*>(e.controle.data())->setReadOnly(e.somenteLeitura);
        else if (e.classe == QLatin1String("TEntrada")) {
            auto* c = dynamic_cast<orvex::ui::EntryControl*>(e.controle.data());
            c->setReadOnlyState(e.somenteLeitura);
            c->setColor(e.cor);
        } else if (e.classe == QLatin1String("TControle"))
            static_cast<QWidget*>(e.controle.data())->setEnabled(e.habilitado);
    }
    m_emConsulta = false;
    // Clearing after restoring means a second call restores nothing and never undoes later
    // changes.
    EstadoControles.clear();
    // A menu item saved after its button was disabled takes its button's state again.
    for (auto [menuItem, button] : {std::pair{Novo1, B_Novo}, std::pair{Grava1, B_Grava}, std::pair{Sair1, B_Sair}})
        orvex::ui::syncWithButton(menuItem, button);
}

// The editor's own Novo follows the permission read at this opening, as the list's does.
static void aplicaNoInsert(TF_DetailGrid5* w) {
    w->B_Novo->setEnabled(!w->NoInsert);
    w->Novo1->setEnabled(!w->NoInsert);
}

void TF_DetailGrid5::NovoRegistro(orvex::db::Query*& tabela) {
    // The caller's pointer is copied; Tabela is what every later step uses.
    Tabela = tabela;
    LePermissoes();
    // Controls locked by an earlier read-only viewing are restored before the new record starts.
    RestauraEstadoControles();
    QtdeControles = 0;
    // A new record is never read-only, so FormActivate leaves every control as it is.
    ModoConsulta = false;
    aplicaNoInsert(this);
    Novo();
    ShowModal();
    // Only after the modal window closes: a successful save has already committed its updates, so
    // only what was left unsaved is dropped.
    descartaPendentes(Tabela);
}

void TF_DetailGrid5::AlteraRegistro(orvex::db::Query*& tabela) {
    Tabela = tabela;
    LePermissoes();
    // FormActivate set OnShow to nullptr during a read-only viewing; it is put back before this
    // opening.
    if (!OnShow && ShowHandlerSalvo) OnShow = ShowHandlerSalvo;
    // Commands disabled by an earlier read-only viewing come back before this opening decides.
    RestauraEstadoControles();
    QtdeControles = 0;
    // Without update permission the record opens read-only, and FormActivate then locks the
    // window.
    ModoConsulta = NoUpdate;
    aplicaNoInsert(this);
    Altera();
    ShowModal();
    descartaPendentes(Tabela);
}

void TF_DetailGrid5::FormActivate() {
    // Only read-only openings go further. ModoConsulta is reset at the end, so a second activation
    // does not save the already disabled states over the original ones.
    if (!ModoConsulta) return;
    // OnShow is parked in ShowHandlerSalvo while the window is read-only; RestauraEstadoControles
    // or AlteraRegistro puts it back.
    ShowHandlerSalvo = OnShow;
    OnShow = nullptr;
    // Starting at 1 keeps the count positive even when no control is saved, which lets
    // RestauraEstadoControles restore OnShow.
    QtdeControles = 1;
    EstadoControles.clear();
    for (QObject* c : findChildren<QObject*>()) {
        EstadoControle e{c, {}, true, false, {}};
        // typeid matches the exact class only, so subclasses are not caught. B_Sair and Sair1 stay
        // enabled so the window can still be closed.
        if (typeid(*c) == typeid(orvex::ui::SpeedButton) && c != B_Sair) {
            auto* b = static_cast<QWidget*>(c);
            e.classe = QStringLiteral("TSpeedButton");
            e.habilitado = b->isEnabled();
            b->setEnabled(false);
        } else if (typeid(*c) == typeid(QAction) && c != Sair1) {
            auto* a = static_cast<QAction*>(c);
            e.classe = QStringLiteral("TMenuItem");
            e.habilitado = a->isEnabled();
            a->setEnabled(false);
        } else if (typeid(*c) == typeid(orvex::ui::DBGrid)) {
            auto* g = static_cast<orvex::ui::DBGrid*>(c);
            e.classe = QStringLiteral("TDBGrid");
            e.somenteLeitura = g->readOnly();
            g->setReadOnly(true);
        } else {
            continue;
        }
        EstadoControles.push_back(e);
        ++QtdeControles;
    }
    // Beyond the commands, the record itself looks and acts read-only: entry controls become
    // read-only with the button-face colour, check boxes, radio groups and search buttons are
    // disabled. Nothing typed is possible, so leaving saves nothing and asks nothing.
    const QColor somenteLeitura = palette().color(QPalette::Button);
    for (QWidget* w : ClientArea->findChildren<QWidget*>()) {
        // The enabled state is recorded for every widget; entry controls also record their
        // read-only state and colour.
        EstadoControle e{w, {}, w->isEnabled(), false, {}};
        if (auto* c = dynamic_cast<orvex::ui::EntryControl*>(w)) {
            e.classe = QStringLiteral("TEntrada");
            e.somenteLeitura = c->readOnlyState();
            e.cor = c->color();
            c->setReadOnlyState(true);
            c->setColor(somenteLeitura);
        } else if (dynamic_cast<orvex::ui::DBCheckBox*>(w) || dynamic_cast<orvex::ui::DBRadioGroup*>(w) ||
                   (qobject_cast<QAbstractButton*>(w) && !qobject_cast<QRadioButton*>(w) &&
                    typeid(*w) != typeid(orvex::ui::SpeedButton))) {
            e.classe = QStringLiteral("TControle");
            w->setEnabled(false);
        } else {
            continue;
        }
        EstadoControles.push_back(e);
        ++QtdeControles;
    }
    m_emConsulta = true;
    ModoConsulta = false;
}

void TF_DetailGrid5::ExcluiRegistro(orvex::db::Query*& tabela, bool Confirma, int Resposta) {
    // Without Confirma the caller's Resposta decides; with it, the user's answer replaces it.
    // Anything but Yes returns with nothing done.
    if (Confirma)
        Resposta = orvex::ui::messageDlg(siLang_F_DetailGrid5->getString(QStringLiteral("IDS_0")),
                                         orvex::ui::MsgType::Confirmation, orvex::ui::Btn::Yes | orvex::ui::Btn::No);
    if (Resposta != orvex::ui::Mr::Yes) return;
    Tabela = tabela;
    // bancoDe throws before anything is deleted if the query is closed.
    orvex::db::Transaction t(bancoDe(Tabela));
    try {
        Tabela->deleteRecord();
        Tabela->applyUpdates();
        AposGravar(true);
        t.commit();
    } catch (...) {
        t.rollback();
        Cancela();
        throw;
    }
    // The cache is marked as applied only after the database committed.
    Tabela->commitUpdates();
}

void TF_DetailGrid5::ConsultaRegistro(orvex::db::Query*& tabela) {
    Tabela = tabela;
    // Both commands and their menu items are disabled for viewing and put back to their saved
    // states once the modal window returns.
    const bool grava = B_Grava->isEnabled(), novo = B_Novo->isEnabled(), grava1 = Grava1->isEnabled(),
               novo1 = Novo1->isEnabled();
    for (QWidget* w : {static_cast<QWidget*>(B_Grava), static_cast<QWidget*>(B_Novo)}) w->setEnabled(false);
    Grava1->setEnabled(false);
    Novo1->setEnabled(false);
    ShowModal();
    B_Grava->setEnabled(grava);
    B_Novo->setEnabled(novo);
    Grava1->setEnabled(grava1);
    Novo1->setEnabled(novo1);
}

void TF_DetailGrid5::Novo() {
    Tabela->insert();
}
void TF_DetailGrid5::Altera() {
    Tabela->edit();
}

void TF_DetailGrid5::Grava() {
    QString aviso;
    // An attempt is retried while tentativa is below 3, so a save is tried at most four times
    // (tentativa 0 to 3) before the error is passed on.
    for (int tentativa = 0;; ++tentativa) {
        orvex::db::Transaction t(bancoDe(Tabela));
        try {
            // The code is reserved inside the transaction, before post, so the lock holds until
            // commit or rollback.
            ReservaCodigo(aviso);
            Tabela->post();
            Tabela->applyUpdates();
            AposGravar(false);
            t.commit();
            break;
        } catch (const orvex::db::DatabaseError&) {
            t.rollback();
            Tabela->edit();  // back into editing with the user's values
            // Retried only when the error came from a code already saved elsewhere and
            // TomaProximoCodigo picked another one.
            if (tentativa < 3 && TomaProximoCodigo(aviso)) continue;
            throw;
        } catch (...) {
            t.rollback();
            Tabela->edit();
            throw;
        }
    }
    Tabela->commitUpdates();
    // The notice about a changed code is shown only after the save committed.
    if (!aviso.isEmpty()) orvex::ui::messageDlg(aviso, orvex::ui::MsgType::Information, orvex::ui::Btn::OK);
}

// A new record's code is chosen under a lock that every instance of the module saving to the same
// table takes inside its write transaction: a code another user saved since the record was started
// is found here and the next free one taken, whether or not the table has a unique key on it.
void TF_DetailGrid5::ReservaCodigo(QString& aviso) {
    // Only an inserted record with a named code field and table takes part.
    if (CampoCodigo.isEmpty() || TabelaCodigo.isEmpty() || Tabela->updateStatus() != orvex::db::UpdateStatus::Inserted)
        return;
    // The lock is taken first; the result of TomaProximoCodigo is not needed here, since it fills
    // aviso itself when it changes the code.
    bancoDe(Tabela).engine().lockWriters(TabelaCodigo.trimmed());
    TomaProximoCodigo(aviso);
}

// A new record whose code another user saved in the meantime takes the next free code; the user
// is told the code it got once it is saved.
bool TF_DetailGrid5::TomaProximoCodigo(QString& aviso) {
    if (CampoCodigo.isEmpty() || TabelaCodigo.isEmpty() || Tabela->updateStatus() != orvex::db::UpdateStatus::Inserted)
        return false;
    orvex::db::Field* campo = Tabela->findField(CampoCodigo);
    // Without the field, or with a null code, there is nothing to check.
    if (!campo || campo->isNull()) return false;
    const QVariant codigo = campo->value();
    orvex::db::Query q;
    q.setDatabaseName(Tabela->databaseName());
    // Table and column names go into the statement text; the code itself is a bound parameter.
    q.setSql({QStringLiteral("SELECT 1 FROM ") + TabelaCodigo + QStringLiteral(" WHERE ") + CampoCodigo +
              QStringLiteral(" = :CODIGO")});
    q.paramByName(QStringLiteral("CODIGO")).setValue(codigo);
    q.open();
    if (q.isEmpty()) return false;  // refused for another reason
    const double proximo = ProximoCodigo(CampoCodigo, TabelaCodigo);
    // A zero or negative result keeps the user's code, and the save error is passed on.
    if (proximo <= 0) return false;
    campo->setAsFloat(proximo);
    // If code 15 is taken and ProximoCodigo gives 16, the field becomes 16 and the notice names 15
    // and 16; the qint64 cast prints 16.0 as "16".
    aviso = siLang_F_DetailGrid5->getString(QStringLiteral("IDS_2"))
                .arg(codigo.toString(), QString::number(qint64(proximo)));
    return true;
}

void TF_DetailGrid5::Cancela() {
    // Unlike descartaPendentes, every step runs without checking whether the query is open.
    Tabela->dropHeldEdit();
    Tabela->cancel();
    Tabela->cancelUpdates();
}

void TF_DetailGrid5::ExecutaOnExit() {
    // A text the field refused (the user was told) stays in the edit: nothing is saved or left.
    if (EntregaValores(true)) throw orvex::Abort();
}

orvex::ui::DBEditBase* TF_DetailGrid5::EntregaValores(bool avisaRecusa) {
    // Only focus inside this window counts.
    QWidget* focused = QApplication::focusWidget();
    if (focused && focused->window() != this) focused = nullptr;
    auto* edit = dynamic_cast<orvex::ui::DBEditBase*>(focused);
    std::function<void(QObject*)> handler;
    // OnExit is taken out so that clearing the focus below does not fire it; it runs once at the
    // end, and only when no text was refused. quietRefusal keeps the edit from announcing a
    // refusal when the caller will decide.
    if (edit) std::swap(handler, edit->OnExit);
    if (edit) edit->quietRefusal = !avisaRecusa;
    // On every return path, exceptions from the handler included, the handler and quietRefusal are
    // restored and the focus is given back.
    auto restore = qScopeGuard([&] {
        if (edit) {
            edit->OnExit = handler;
            edit->quietRefusal = false;
        }
        if (focused && focused->isEnabled() && focused->isVisible()) focused->setFocus();
    });
    if (focused) focused->clearFocus();  // a data-aware control writes its text into its field here
    if (edit && edit->refused()) return edit;
    // Leaving the window also counts a refused text in an edit that no longer has the focus.
    if (!avisaRecusa)
        for (auto* outro : findChildren<orvex::ui::DBEditBase*>())
            if (outro->refused() && outro->isVisible()) return outro;
    // The exit check runs after the text reached its field, with the edit as its argument.
    if (handler) handler(edit);
    return nullptr;
}

void TF_DetailGrid5::B_NovoClick(QObject*) {
    // Pending text is delivered and saved first; then a new row is inserted, and OnShow prepares
    // the window for it.
    ExecutaOnExit();
    Grava();
    Novo();
    if (OnShow) OnShow();
}

void TF_DetailGrid5::B_GravaClick() {
    ExecutaOnExit();
    // Close is reached only when Grava returns; an error leaves the window open with the user's
    // values.
    Grava();
    Close();
}

void TF_DetailGrid5::FormShow() {
    // A disabled control is not focused.
    if (ControleInicial && ControleInicial->isEnabled()) ControleInicial->setFocus();
}

void TF_DetailGrid5::FormClose(orvex::ui::CloseAction& action) {
    // With no query, or without update permission, the window closes without asking.
    if (!Tabela || NoUpdate) return;
    // Leaving asks first: a number still to be corrected is told only if the user chooses to save,
    // and counts as a change (what was typed is the user's to keep or throw away).
    orvex::ui::DBEditBase* recusado = editando(Tabela) ? EntregaValores(false) : nullptr;
    // A record whose list was closed by a reconnect is kept until the list is back: leaving
    // still asks, and saving says the dataset is closed.
    const bool retido = !Tabela->active() && Tabela->hasHeldEdit();
    // The question comes only when the query caches updates and something is pending: a refused
    // text, a held edit, cached updates or changed fields.
    if (Tabela->cachedUpdates && (recusado || retido || Tabela->updatesPending() || DataSetAlterado(Tabela))) {
        const int r = orvex::ui::messageDlg(siLang_F_DetailGrid5->getString(QStringLiteral("IDS_1")),
                                            orvex::ui::MsgType::Confirmation,
                                            orvex::ui::Btn::Yes | orvex::ui::Btn::No | orvex::ui::Btn::Cancel);
        if (r == orvex::ui::Mr::Yes && recusado) {
            // Nothing is saved while a field holds a text it cannot take: the user is told, and stays.
            action = orvex::ui::CloseAction::None;
            orvex::ui::messageDlg(recusado->refusalMessage(), orvex::ui::MsgType::Error, orvex::ui::Btn::OK);
            if (recusado->isEnabled() && recusado->isVisible()) recusado->setFocus();
        } else if (r == orvex::ui::Mr::Yes) {
            Grava();
        } else if (r == orvex::ui::Mr::No) {
            Cancela();
        } else {
            action = orvex::ui::CloseAction::None;
        }
    }
}

bool TF_DetailGrid5::FormKeyPress(QWidget* focused, QKeyEvent* e) {
    // Enter moves the focus between controls.
    return enterMovesFocus(focused, e);
}

void TF_DetailGrid5::CliqueTitulo(QTableView* grid, int column) {
    orvex::ui::WaitCursor wait;
    auto* model = qobject_cast<orvex::ui::DatasetModel*>(grid->model());
    // A column without a field is ignored.
    if (!model || !model->fieldAt(column)) return;
    orvex::db::Query* q = model->query();
    const QString name = model->fieldAt(column)->fieldName();
    const auto reabre = [&] {
        // The query's SQL is rewritten to order by the clicked field and reopened.
        q->setSql(OrdenaPorCampo(q->sql(), name, false));
        q->open();
    };
    auto* dbGrid = dynamic_cast<orvex::ui::DBGrid*>(grid);
    // A plain table view only reopens; a DBGrid also keeps the current row and shows the sort
    // field.
    if (!dbGrid) return reabre();
    dbGrid->reopenKeepingCurrent(reabre);
    dbGrid->showSortField(name);
}
