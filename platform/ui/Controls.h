#pragma once
// Stand-ins for the entry controls the module's windows use. Each is its own class, so code
// that must recognise a control kind exactly (not a derived one) can compare the dynamic type.
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>

#include "platform/ui/DataControls.h"

namespace orvex::ui {

// Read-only state, tab-stop and background colour, the three things every entry control shares.
class EntryControl {
public:
    virtual ~EntryControl() = default;
    virtual QWidget* widget() = 0;
    virtual void setReadOnlyState(bool readOnly) = 0;
    virtual bool readOnlyState() const = 0;
    void setTabStop(bool on);
    bool tabStop();
    void setColor(const QColor& c);
    QColor color();
};

#define ORVEX_LINE_CONTROL(Name, Base)                               \
    class Name : public Base, public EntryControl {                  \
    public:                                                          \
        explicit Name(QWidget* parent = nullptr) : Base(parent) {}   \
        QWidget* widget() override { return this; }                  \
        void setReadOnlyState(bool r) override { setReadOnly(r); }   \
        bool readOnlyState() const override { return isReadOnly(); } \
    };
#define ORVEX_TEXT_CONTROL(Name, Base)                               \
    class Name : public Base, public EntryControl {                  \
    public:                                                          \
        explicit Name(QWidget* parent = nullptr) : Base(parent) {}   \
        QWidget* widget() override { return this; }                  \
        void setReadOnlyState(bool r) override { setReadOnly(r); }   \
        bool readOnlyState() const override { return isReadOnly(); } \
    };
#define ORVEX_DATE_CONTROL(Name)                                       \
    class Name : public QDateEdit, public EntryControl {               \
    public:                                                            \
        explicit Name(QWidget* parent = nullptr) : QDateEdit(parent) { \
            setDisplayFormat(QStringLiteral("dd/MM/yyyy"));            \
        }                                                              \
        QWidget* widget() override { return this; }                    \
        void setReadOnlyState(bool r) override { setReadOnly(r); }     \
        bool readOnlyState() const override { return isReadOnly(); }   \
    };

// A drop-down list that can be made read-only: it then neither opens nor changes by key or wheel.
class ReadOnlyComboBox : public QComboBox {
public:
    explicit ReadOnlyComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}
    void setReadOnly(bool r) { m_readOnly = r; }
    bool isReadOnly() const { return m_readOnly; }
    void showPopup() override {
        if (!m_readOnly) QComboBox::showPopup();
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        if (OnCloseUp) OnCloseUp();
    }
    std::function<void()> OnCloseUp;  // the drop-down list closed

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    bool m_readOnly = false;
};

#define ORVEX_COMBO_CONTROL(Name)                                              \
    class Name : public ReadOnlyComboBox, public EntryControl {                \
    public:                                                                    \
        explicit Name(QWidget* parent = nullptr) : ReadOnlyComboBox(parent) {} \
        QWidget* widget() override { return this; }                            \
        void setReadOnlyState(bool r) override { setReadOnly(r); }             \
        bool readOnlyState() const override { return isReadOnly(); }           \
    };

ORVEX_LINE_CONTROL(Edit, QLineEdit)
ORVEX_LINE_CONTROL(DBEdit, DBEditBase)
ORVEX_LINE_CONTROL(MaskEdit, QLineEdit)
ORVEX_LINE_CONTROL(CxDBCalcEdit, DBNumberEdit)  // numbers in the user's locale
ORVEX_TEXT_CONTROL(Memo, QPlainTextEdit)
ORVEX_TEXT_CONTROL(DBMemo, DBMemoBase)
ORVEX_DATE_CONTROL(CxDateEdit)
ORVEX_DATE_CONTROL(CxDBDateEdit)
ORVEX_DATE_CONTROL(DBDateEdit)
ORVEX_COMBO_CONTROL(DBComboBox)

// A drop-down list on a field whose items come from a list query: the key is stored, the text shown.
class DBLookupComboBox : public ReadOnlyComboBox, public EntryControl {
public:
    explicit DBLookupComboBox(QWidget* parent = nullptr);
    FieldLink link{this, [this] { refresh(); }};
    // Takes the items from the rows of the list source's query (opened if it is not).
    void setListSource(db::DataSource* ds, const QString& keyField, const QString& listField);
    void reloadList();
    QVariant keyValue() const;  // the chosen key; invalid when nothing is chosen
    QWidget* widget() override { return this; }
    void setReadOnlyState(bool r) override { setReadOnly(r); }
    bool readOnlyState() const override { return isReadOnly(); }

private:
    void refresh();
    QPointer<db::DataSource> m_list;
    QString m_keyField, m_listField;
    bool m_loading = false;
};

#undef ORVEX_LINE_CONTROL
#undef ORVEX_TEXT_CONTROL
#undef ORVEX_DATE_CONTROL
#undef ORVEX_COMBO_CONTROL

}  // namespace orvex::ui
