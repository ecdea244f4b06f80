#pragma once
// Answers modal windows one after another, in the order given, each from a fresh event-loop turn
// (the code under test runs its real nested loops). A step answers a modal window that is not one
// already answered and still shown, so the editor that stays open under its message boxes is
// answered once, and a refusal that comes after a confirmation's loop ended is still waited for.
// The watch lasts until every step was taken or the sequence is destroyed; a step that never
// comes is a test failure, and the windows still open are closed so that the test goes on.
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

class DialogSequence {
public:
    using Step = std::function<void(QWidget*)>;
    explicit DialogSequence(std::vector<Step> steps, int timeoutMs = 10000);
    ~DialogSequence();
    DialogSequence(const DialogSequence&) = delete;
    DialogSequence& operator=(const DialogSequence&) = delete;

    // A step that clicks a message box's button (object name "OK", "Yes", "No", "Cancel").
    static Step click(const char* button);

    int answered() const { return m_next; }
    bool done() const { return m_next == int(m_steps.size()); }
    // The texts of the windows answered, in order (modalText).
    QStringList texts;

private:
    void poll();
    std::vector<Step> m_steps;
    int m_next = 0;
    int m_timeoutMs;
    qint64 m_waitedMs = 0;
    bool m_acting = false, m_failed = false;
    QList<QPointer<QWidget>> m_shown;  // windows answered that are still shown
    QTimer m_timer;
};

// Gives the keyboard to windows as a window manager does, at once: a window shown is activated,
// and when the active window is hidden (a box closes), the modal window now on top, or else the
// window activated most recently that is still shown. The offscreen platform activates a window
// shown only at the next turn of the loop and none when one closes, so that keys and window
// shortcuts (Ins, Ctrl+S) would reach nothing.
class WindowManager : public QObject {
public:
    WindowManager();
    ~WindowManager() override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QList<QPointer<QWidget>> m_activated;  // most recent last
};
