#pragma once
// Data-aware entry controls: each shows one field of the current record of a data source's
// query, puts the query into edit state when the user types (auto-edit), and writes its text
// into the field when it loses the focus. OnExit runs after that write, like the platform's
// exit event; it can be detached and run by the caller (see the record editor's ExecutaOnExit).
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <functional>

#include "platform/db/DataSource.h"

namespace orvex::ui {

// Keeps a control in step with one field of a data source.
class FieldLink : public QObject {
public:
    FieldLink(QWidget* control, std::function<void()> refresh);
    void setDataSource(db::DataSource* ds);
    void setDataField(const QString& name);
    db::DataSource* dataSource() const { return m_source; }
    const QString& dataField() const { return m_field; }
    db::Query* dataSet() const;
    db::Field* field() const;  // nothing while the query is closed or has no such field
    bool editing() const;
    // Puts the query into edit state when it is browsing (auto-edit); false when it cannot.
    bool beginEdit();

private:
    void rebind();
    QWidget* m_control;
    std::function<void()> m_refresh;
    QPointer<db::DataSource> m_source;
    QString m_field;
    QList<QMetaObject::Connection> m_connections;
};

// A one-line edit on a field (DBEdit of Controls.h adds the entry-control interface).
class DBEditBase : public QLineEdit {
public:
    explicit DBEditBase(QWidget* parent = nullptr);
    FieldLink link{this, [this] { refresh(); }};
    std::function<void(QObject* sender)> OnExit;
    bool upperCase = false;  // typed text is turned into upper case
    // Writes pending text into the field now (what losing the focus does).
    void writeBack();
    // The text left in the edit could not go into its field (a pasted or set text that is no
    // number): the user was told, and the edit keeps the text and the focus until it is right.
    bool refused() const { return m_refused; }
    const QString& refusalMessage() const { return m_refusal; }
    // While set, a refusal is kept without its message (a window being left asks first).
    bool quietRefusal = false;

protected:
    void focusOutEvent(QFocusEvent* e) override;
    void refresh();
    // How the field's value is shown, and how typed text goes into the field. Numbers show and
    // read in the user's locale ("3,5" in pt_BR).
    virtual QString textOf(const FieldLink& link) const;
    virtual void store(db::Field& f, const QString& text);

private:
    // A number field takes only what a number can hold as it is typed: digits and a leading
    // minus, and for decimals one decimal point and at most the field's decimals.
    void followFieldType(const db::Field* f);
    // Decimals a decimal field takes as typed: its declared scale, or fewer when fewer are shown;
    // -1 when neither is known.
    int decimalsTaken(const db::Field* f) const;
    void refuse(const QString& message);
    bool m_modified = false;
    bool m_refused = false;
    QString m_refusal;
    int m_validatorKind = -1;

protected:
    int decimalsShown = -1;  // decimals of a number shown; -1 shows as many as the value has
};

// A one-line edit on a number field, aligned to the right, with a fixed number of decimals shown.
class DBNumberEdit : public DBEditBase {
public:
    explicit DBNumberEdit(QWidget* parent = nullptr);
    void setDecimals(int d) {
        decimalsShown = d;
        refresh();
    }
};

// A multi-line edit on a field.
class DBMemoBase : public QPlainTextEdit {
public:
    explicit DBMemoBase(QWidget* parent = nullptr);
    FieldLink link{this, [this] { refresh(); }};
    std::function<void(QObject* sender)> OnExit;
    void writeBack();

protected:
    void focusOutEvent(QFocusEvent* e) override;
    void refresh();

private:
    bool m_modified = false;
    bool m_loading = false;
};

// A check box on a field, storing one text when ticked and another when cleared.
class DBCheckBox : public QCheckBox {
public:
    explicit DBCheckBox(QWidget* parent = nullptr);
    FieldLink link{this, [this] { refresh(); }};
    QString valueChecked = QStringLiteral("1"), valueUnchecked = QStringLiteral("0");

private:
    void refresh();
    bool m_loading = false;
};

// A label that shows a field's text.
class DBText : public QLabel {
public:
    explicit DBText(QWidget* parent = nullptr);
    FieldLink link{this, [this] { refresh(); }};

private:
    void refresh();
};

}  // namespace orvex::ui

namespace orvex::ui {

// A radio group on a field: each item stores its own value; items can be disabled one by one.
class DBRadioGroup : public QWidget {
public:
    explicit DBRadioGroup(QWidget* parent = nullptr);
    FieldLink link{this, [this] { refresh(); }};
    // Items in item order, laid out in `columns` columns filled column by column.
    void setItems(const QStringList& captions, const QStringList& values, int columns);
    int itemCount() const { return int(m_buttons.size()); }
    QRadioButton* button(int index) const { return m_buttons.value(index); }
    int itemIndex() const;  // -1 when none is chosen
    void setItemIndex(int index);
    std::function<void()> OnChange;  // after the chosen value went into the field

protected:
    // An arrow key chooses the item it reaches, also when none was chosen yet.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void refresh();
    QList<QRadioButton*> m_buttons;
    QButtonGroup* m_group = nullptr;
    QStringList m_values;
    bool m_loading = false;
};

}  // namespace orvex::ui
