#include "platform/ui/Application.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

namespace orvex::ui {

namespace {
int g_argc = 1;
char g_arg0[] = "forma_pagamento_pdv";
char* g_argv[] = {g_arg0, nullptr};

// Runs inside the host's ~QApplication, so no widget of ours outlives the Qt application.
void destroyBeforeQtGoes() {
    Application::instance().destroyOwned();
}
}  // namespace

Application& Application::instance() {
    static Application app;
    return app;
}

bool Application::start() {
    m_unavailable.clear();
    if (QCoreApplication::instance()) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            m_unavailable = QStringLiteral("the host's Qt application has no widgets (it is not a QApplication)");
            return false;
        }
        qAddPostRoutine(destroyBeforeQtGoes);
        return true;
    }
    // The host's environment is left as it is: a window nobody can see would leave a modal call
    // waiting for ever, so no display means no windows and a clear error at the entry points.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        m_unavailable = QStringLiteral(
            "there is no display to show the windows on (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are unset)");
        return false;
    }
    new QApplication(g_argc, g_argv);
    m_ownQt = true;
    return true;
}

void Application::shutdown() {
    if (!QCoreApplication::instance()) {
        // The host's Qt application is gone; its post routine already destroyed our windows.
        m_owned.clear();
        return;
    }
    destroyOwned();
    if (m_ownQt) {
        delete QCoreApplication::instance();
        m_ownQt = false;
    } else {
        qRemovePostRoutine(destroyBeforeQtGoes);
    }
}

QWidget* Application::mainWindow() {
    if (!m_mainWindow) {
        m_mainWindow = new QWidget(nullptr, Qt::Tool);
        m_mainWindow->setObjectName(QStringLiteral("Application"));
        m_owned.append(QPointer<QObject>(m_mainWindow.data()));
    }
    return m_mainWindow;
}

void Application::destroyOwned() {
    const QList<QPointer<QObject>> owned = m_owned;
    m_owned.clear();
    for (auto it = owned.crbegin(); it != owned.crend(); ++it) delete it->data();
}

int Application::ownedCount() const {
    int n = 0;
    for (const auto& w : m_owned) n += w ? 1 : 0;
    return n;
}

void Application::handleException(const std::exception& e) {
    if (m_handler) {
        try {
            m_handler(e);
            return;
        } catch (const std::exception& inner) {
            // The handler itself failed: fall back to the plain box with both messages.
            QMessageBox::critical(nullptr, QCoreApplication::applicationName(),
                                  QString::fromUtf8(e.what()) + "\n\n" + QString::fromUtf8(inner.what()));
            return;
        }
    }
    QMessageBox::critical(nullptr, QCoreApplication::applicationName(), QString::fromUtf8(e.what()));
}

void Application::processMessages() {
    QCoreApplication::processEvents();
}

WaitCursor::WaitCursor() {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}
WaitCursor::~WaitCursor() {
    QApplication::restoreOverrideCursor();
}

}  // namespace orvex::ui
