#pragma once
// Answers the next modal window from a fresh event-loop turn, so the code under test runs its
// real nested loop. The action gets the window (a dialog or message box).
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// Returns a flag that, once set, withdraws the watch (for a modal window that may not come).
inline std::shared_ptr<bool> onNextModal(std::function<void(QWidget*)> act, QWidget* after = nullptr,
                                         int timeoutMs = 10000) {
    auto cancelled = std::make_shared<bool>(false);
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    auto poll = std::make_shared<std::function<void()>>();
    // Each pending timer holds the poll alive; the poll itself holds only a weak reference.
    std::weak_ptr<std::function<void()>> self = poll;
    *poll = [act, after, timer, self, timeoutMs, cancelled] {
        if (*cancelled) return;
        QWidget* w = QApplication::activeModalWidget();
        // Act once the window has the keyboard (or, on a platform that never activates it, soon after).
        if (w && w != after && w->isVisible() && (w->isActiveWindow() || timer->elapsed() > 300)) {
            act(w);
            return;
        }
        if (timer->elapsed() < timeoutMs)
            if (auto again = self.lock()) QTimer::singleShot(10, [again] { (*again)(); });
    };
    QTimer::singleShot(0, [poll] { (*poll)(); });
    return cancelled;
}

// Text of a message box (QMessageBox::text) or the window title of anything else.
QString modalText(QWidget* w);
// Clicks the button of a message box whose object name is given ("OK", "Yes", "No", "Cancel").
void clickButton(QWidget* box, const char* objectName);
