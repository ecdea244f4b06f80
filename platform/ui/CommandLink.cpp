/*
 * Makes a menu action copy a button's shown and enabled state. followButton copies the state once
 * and creates a watcher parented to the action, so the watcher is destroyed with the action; from
 * then on the watcher copies the state again whenever the button is enabled, disabled, shown or
 * hidden.
 */
#include "platform/ui/CommandLink.h"

#include <QEvent>
#include <QPointer>

namespace orvex::ui {

namespace {
class ButtonWatch : public QObject {
public:
    ButtonWatch(QAction* item, QAbstractButton* button) : QObject(item), m_item(item), m_button(button) {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::EnabledChange:
            case QEvent::ShowToParent:
            case QEvent::HideToParent:
                // The QPointer checks turn the event into a no-op once either object is destroyed.
                // Returning false lets the button still handle every event.
                if (m_item && m_button) syncWithButton(m_item, m_button);
                break;
            default:
                break;
        }
        return false;
    }

private:
    QPointer<QAction> m_item;
    QPointer<QAbstractButton> m_button;
};
}  // namespace

void syncWithButton(QAction* item, const QAbstractButton* button) {
    // isHidden reports only an explicit hide, so a button on a window that is not shown yet still
    // counts as shown.
    const bool shown = !button->isHidden();
    item->setVisible(shown);
    item->setEnabled(shown && button->isEnabled());
}

void followButton(QAction* item, QAbstractButton* button) {
    new ButtonWatch(item, button);
    syncWithButton(item, button);
}

}  // namespace orvex::ui
