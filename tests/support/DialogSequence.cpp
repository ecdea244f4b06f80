#include "tests/support/DialogSequence.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>

#include "tests/support/ModalHelper.h"

namespace {
constexpr int kPollMs = 10;
}

DialogSequence::DialogSequence(std::vector<Step> steps, int timeoutMs)
    : m_steps(std::move(steps)), m_timeoutMs(timeoutMs) {
    m_timer.setInterval(kPollMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    if (!m_steps.empty()) m_timer.start();
}

DialogSequence::~DialogSequence() {
    m_timer.stop();
    if (!done() && !m_failed)
        ADD_FAILURE() << "dialog " << m_next + 1 << " of " << m_steps.size()
                      << " never came (answered: " << texts.join(" | ").toStdString() << ")";
}

DialogSequence::Step DialogSequence::click(const char* button) {
    return [button](QWidget* box) { clickButton(box, button); };
}

void DialogSequence::poll() {
    m_shown.removeIf([](const QPointer<QWidget>& w) { return !w || !w->isVisible(); });
    if (m_acting) return;  // a step is about to run
    if (done()) {
        m_timer.stop();
        return;
    }
    QWidget* w = QApplication::activeModalWidget();
    if (m_failed) {  // after a step that never came: close what is still open so that the test ends
        if (w)
            w->close();
        else
            m_timer.stop();
        return;
    }
    if (w && w->isVisible() && !m_shown.contains(w)) {
        m_waitedMs = 0;
        m_shown.append(w);
        m_acting = true;
        // The step runs from its own timer, so this poll keeps running while the step's nested
        // loop does (Qt does not fire a timer again while its own slot runs).
        QTimer::singleShot(0, &m_timer, [this, target = QPointer<QWidget>(w)] {
            m_acting = false;
            const int step = m_next++;
            if (!target) return;
            texts << modalText(target);
            m_steps[step](target);
        });
        return;
    }
    m_waitedMs += kPollMs;
    if (m_waitedMs < m_timeoutMs) return;
    ADD_FAILURE() << "dialog " << m_next + 1 << " of " << m_steps.size() << " did not come within " << m_timeoutMs
                  << " ms (answered: " << texts.join(" | ").toStdString() << ")";
    m_failed = true;
}

WindowManager::WindowManager() {
    qApp->installEventFilter(this);
}

WindowManager::~WindowManager() {
    qApp->removeEventFilter(this);
}

bool WindowManager::eventFilter(QObject* o, QEvent* e) {
    if (!o->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(o);
    if (!w->isWindow()) return false;
    if (e->type() == QEvent::WindowActivate) {
        m_activated.removeAll(w);
        m_activated.append(w);
    } else if (e->type() == QEvent::Show) {
        // A window shown gets the keyboard at once (the offscreen platform gives it only at the
        // next turn of the loop); popups, tool tips and the like never do.
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Window || type == Qt::Dialog) QApplication::setActiveWindow(w);
    } else if (e->type() == QEvent::Hide) {
        // At once, so that the code after the box's loop has the keyboard where the user would
        // (QWidget::activateWindow would take effect only at the next turn of the loop).
        auto next = [this, w]() -> QWidget* {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != w && modal->isVisible()) return modal;
            for (qsizetype i = m_activated.size() - 1; i >= 0; --i)
                if (m_activated[i] && m_activated[i] != w && m_activated[i]->isVisible()) return m_activated[i];
            return nullptr;
        };
        if (QWidget* n = next(); n && (!QApplication::activeWindow() || QApplication::activeWindow() == w))
            QApplication::setActiveWindow(n);
    }
    return false;
}
