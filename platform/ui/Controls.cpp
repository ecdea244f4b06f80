#include "platform/ui/Controls.h"

#include <QKeyEvent>
#include <QPalette>

namespace orvex::ui {

void EntryControl::setTabStop(bool on) {
    // Out of the tab order: still focusable by mouse, skipped by Tab.
    widget()->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
}

bool EntryControl::tabStop() { return widget()->focusPolicy() & Qt::TabFocus; }

void EntryControl::setColor(const QColor& c) {
    QPalette p = widget()->palette();
    p.setColor(QPalette::Base, c);
    widget()->setPalette(p);
}

QColor EntryControl::color() { return widget()->palette().color(QPalette::Base); }

void ReadOnlyComboBox::keyPressEvent(QKeyEvent* e) {
    if (m_readOnly && e->key() != Qt::Key_Tab && e->key() != Qt::Key_Backtab) {
        e->ignore();
        return;
    }
    QComboBox::keyPressEvent(e);
}

void ReadOnlyComboBox::wheelEvent(QWheelEvent* e) {
    if (m_readOnly) return;
    QComboBox::wheelEvent(e);
}

}  // namespace orvex::ui
