#pragma once
// The module's application object: it owns the module's windows, holds the exception handler
// that every toolkit callback reports to, and makes or borrows the Qt application.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <stdexcept>

#include "platform/core/Exceptions.h"

namespace orvex::ui {

class Application {
public:
    using ExceptionHandler = std::function<void(const std::exception&)>;

    static Application& instance();

    // Uses the host's Qt application when there is one, else creates one. With no display to
    // show windows on (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM) it creates none and
    // returns false: windows cannot be made, and the caller says so.
    bool start();
    // Why windows cannot be made, or empty when they can.
    QString unavailableReason() const { return m_unavailable; }
    // Destroys every window it owns, then the Qt application if it made it.
    void shutdown();
    bool ownsQtApplication() const { return m_ownQt; }

    // The hidden application window that parents message boxes; made on first use.
    QWidget* mainWindow();
    bool hasMainWindow() const { return !m_mainWindow.isNull(); }

    // A window (or data module) owned by the application: destroyed at shutdown unless freed earlier.
    template <class W>
    W* own(W* window) {
        m_owned.append(QPointer<QObject>(window));
        return window;
    }
    void destroyOwned();
    int ownedCount() const;

    void setExceptionHandler(ExceptionHandler handler) { m_handler = std::move(handler); }
    void restoreDefaultExceptionHandler() { m_handler = nullptr; }
    bool hasCustomExceptionHandler() const { return bool(m_handler); }
    void handleException(const std::exception& e);

    // Runs a toolkit callback: a silent abort goes nowhere, anything else to the exception handler.
    template <class F>
    void guard(F&& f) {
        try {
            f();
        } catch (const Abort&) {
        } catch (const std::exception& e) {
            handleException(e);
        } catch (...) {
            handleException(Error(QStringLiteral("Unknown error")));
        }
    }

    static void processMessages();

private:
    Application() = default;
    QList<QPointer<QObject>> m_owned;
    QPointer<QWidget> m_mainWindow;
    ExceptionHandler m_handler;
    bool m_ownQt = false;
    QString m_unavailable;
};

// Shows the wait cursor while it lives; restored on every path.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace orvex::ui
