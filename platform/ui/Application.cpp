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

void Application::start() {
    if (QCoreApplication::instance()) {
        qAddPostRoutine(destroyBeforeQtGoes);
        return;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "forma_pagamento_pdv: no display; windows run on Qt's offscreen platform\n");
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    new QApplication(g_argc, g_argv);
    m_ownQt = true;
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
