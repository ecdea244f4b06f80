/*
 * Implements the helpers every entry control shares, through the widget each control returns; the
 * lookup drop-down that stores a key in a field and shows the list text; and the read-only
 * blocking of keys and the mouse wheel. The list query and the bound field both end in refresh,
 * which chooses the item whose key matches the field's value.
 */
#include "platform/ui/Controls.h"

#include <QKeyEvent>
#include <QPalette>

#include "platform/ui/Application.h"

namespace orvex::ui {

void EntryControl::setTabStop(bool on) {
    // Out of the tab order: still focusable by mouse, skipped by Tab.
    widget()->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
}

bool EntryControl::tabStop() {
    // StrongFocus includes the TabFocus bit and ClickFocus does not, so this reads back exactly
    // what setTabStop wrote.
    return widget()->focusPolicy() & Qt::TabFocus;
}

void EntryControl::setColor(const QColor& c) {
    QPalette p = widget()->palette();
    p.setColor(QPalette::Base, c);
    widget()->setPalette(p);
}

QColor EntryControl::color() {
    return widget()->palette().color(QPalette::Base);
}

DBLookupComboBox::DBLookupComboBox(QWidget* parent) : ReadOnlyComboBox(parent) {
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (m_loading) return;
        Application::instance().guard([&] {
            // If the record cannot be put into edit, the choice is not written to the field.
            if (!link.beginEdit()) return;
            if (db::Field* f = link.field()) f->setValue(itemData(index));
        });
    });
}

void DBLookupComboBox::setListSource(db::DataSource* ds, const QString& keyField, const QString& listField) {
    m_list = ds;
    m_keyField = keyField;
    m_listField = listField;
    reloadList();
}

void DBLookupComboBox::reloadList() {
    // m_loading is set while the items are rebuilt and while refresh sets the index, so the
    // combo's own changes are not taken as a user choice.
    m_loading = true;
    clear();
    if (db::Query* q = m_list ? m_list->dataSet() : nullptr) {
        if (!q->active()) q->open();
        const int key = q->fieldByName(m_keyField).index(), text = q->fieldByName(m_listField).index();
        q->fetchAll();
        for (int r = 0; r < q->visibleRowCount(); ++r)
            addItem(db::Field::toText(q->rowValue(r, text), db::FieldType::String), q->rowValue(r, key));
    }
    m_loading = false;
    // clear() left no item chosen, so refresh chooses the item that matches the field again.
    refresh();
}

QVariant DBLookupComboBox::keyValue() const {
    return currentIndex() < 0 ? QVariant() : itemData(currentIndex());
}

void DBLookupComboBox::refresh() {
    m_loading = true;
    int found = -1;
    if (const db::Field* f = link.field(); f && !f->isNull()) {
        const QString key = f->asString();
        // Keys are compared as text, so a list key of a different type still matches when its text
        // equals the field's text.
        for (int i = 0; i < count() && found < 0; ++i)
            if (db::Field::toText(itemData(i), db::FieldType::String) == key) found = i;
    }
    // found stays -1 for a missing field, a null value or a key with no matching item; the combo
    // then shows no item.
    setCurrentIndex(found);
    m_loading = false;
}

void ReadOnlyComboBox::keyPressEvent(QKeyEvent* e) {
    // Tab and Backtab still pass, so focus can leave the control. Ignoring any other key sends it
    // on to the parent widget.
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
