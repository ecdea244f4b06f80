#include "platform/ui/Form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "platform/ui/Application.h"

namespace orvex::ui {

QAction* addMenuItem(QWidget* window, QMenu* menu, const char* name, const char* caption, const QKeySequence& key) {
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QLatin1String(name));
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    if (window) window->addAction(a);
    return a;
}

Form::Form(QWidget* parent) : QDialog(parent) {}

int Form::ShowModal() {
    m_modalResult = 0;
    FormShow();
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    exec();
    return m_modalResult;
}

void Form::Show() {
    FormShow();
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    show();
    raise();
    activateWindow();
}

void Form::setModalResult(int r) {
    m_modalResult = r;
    close();
}

void Form::closeEvent(QCloseEvent* e) {
    CloseAction action = CloseAction::Hide;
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
    m_closing = true;
    QDialog::done(m_modalResult);
    m_closing = false;
    if (action == CloseAction::Free) deleteLater();
}

void Form::reject() { close(); }

void Form::done(int r) {
    if (m_closing) return QDialog::done(r);
    m_modalResult = r;
    close();
}

}  // namespace orvex::ui
