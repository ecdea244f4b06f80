/*
 * Implements the module's window base on QDialog. ShowModal and Show run the show handler and
 * centre the window before showing it; ShowModal runs exec's nested loop. Every way of closing
 * ends in closeEvent: Esc through reject, done, setModalResult, and the close box. closeEvent asks
 * FormClose for a CloseAction and only then ends the dialog with the stored modal result. Key
 * presses reach FormKeyPress either from the window's own event or, with key preview, from an
 * application-wide event filter. Handler exceptions are caught by Application::guard.
 */
#include "platform/ui/Form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>

#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"

namespace orvex::ui {

QAction* addMenuItem(QWidget* window, QMenu* menu, const char* name, const char* caption, const QKeySequence& key) {
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QLatin1String(name));
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    // Registering the action on the window keeps its shortcut live in the whole window, not only
    // while the menu is shown.
    if (window) window->addAction(a);
    return a;
}

Form::Form(QWidget* parent) : QDialog(parent) {}

int Form::ShowModal() {
    // Reset so that a window closed without setModalResult returns 0.
    m_modalResult = 0;
    if (OnShow) OnShow();
    // Example: an available area of 1920x1040 at the origin has its centre at (960,520); a 400x300
    // window has its centre at (200,150), so the window moves to (760,370).
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    // The modal window takes the keyboard as soon as its loop runs.
    QTimer::singleShot(0, this, [this] {
        activateWindow();
        if (!QApplication::activeWindow()) QApplication::setActiveWindow(this);
    });
    exec();
    return m_modalResult;
}

void Form::Show() {
    if (OnShow) OnShow();
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    show();
    raise();
    activateWindow();
}

void Form::setKeyPreview(bool on) {
    // Keeps the filter from being installed or removed twice.
    if (on == m_keyPreview) return;
    m_keyPreview = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool Form::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) Application::instance().guard([this] { FormActivate(); });
    // With key preview the filter has already offered the key, so skipping it here keeps
    // FormKeyPress from running twice for one press.
    if (e->type() == QEvent::KeyPress && !m_keyPreview) {
        bool swallow = false;
        Application::instance().guard([&] { swallow = FormKeyPress(focusWidget(), static_cast<QKeyEvent*>(e)); });
        if (swallow) return true;
    }
    return QDialog::event(e);
}

bool Form::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // The filter sees every window's events, and an unhandled key travels up to the ancestors;
        // requiring focus keeps FormKeyPress to the one widget where the key was typed.
        if (w->window() == this && (w == this || isAncestorOf(w)) && w->hasFocus()) {
            bool swallow = false;
            Application::instance().guard([&] { swallow = FormKeyPress(w, static_cast<QKeyEvent*>(e)); });
            if (swallow) return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

bool Form::enterMovesFocus(QWidget* focused, QKeyEvent* e) {
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) return false;
    // Any modifier other than the keypad one leaves the key alone, e.g. Shift+Enter.
    if (e->modifiers() & ~Qt::KeypadModifier) return false;
    if (auto* grid = qobject_cast<QAbstractItemView*>(focused)) {
        if (auto* g = dynamic_cast<DBGrid*>(grid)) g->selectNextColumn();
        // The key is not swallowed, so the grid still receives Enter after its column moved.
        return false;
    }
    if (qobject_cast<QPlainTextEdit*>(focused) || qobject_cast<QTextEdit*>(focused)) return false;
    focusNextChild();
    return true;
}

void Form::setModalResult(int r) {
    m_modalResult = r;
    close();
}

void Form::closeEvent(QCloseEvent* e) {
    CloseAction action = CloseAction::Hide;
    // Stays true when FormClose throws and guard catches the exception, so a failing handler keeps
    // the window open.
    bool failed = true;
    Application::instance().guard([&] {
        FormClose(action);
        failed = false;
    });
    if (failed || action == CloseAction::None) {
        e->ignore();
        return;
    }
    e->accept();
    // Lets the done override pass straight to QDialog::done instead of calling close again and
    // re-entering closeEvent.
    m_closing = true;
    QDialog::done(m_modalResult);
    m_closing = false;
    if (action == CloseAction::Free) deleteLater();
}

void Form::keyPressEvent(QKeyEvent* e) {
    // With Esc closing off, the key is ignored so QDialog never turns it into reject.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && !m_escapeCloses) {
        e->ignore();
        return;
    }
    QDialog::keyPressEvent(e);
}

void Form::reject() {
    close();
}

void Form::done(int r) {
    // An outside done stores the result and goes through close, so FormClose can still veto it.
    if (m_closing) return QDialog::done(r);
    m_modalResult = r;
    close();
}

}  // namespace orvex::ui
