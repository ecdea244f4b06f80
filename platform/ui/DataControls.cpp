/*
 * Binds entry widgets to one field of a data source's query through FieldLink, which calls the
 * control's refresh when the query's record, state, rows or the bound field change. Text controls
 * follow one path: the first user change puts the query into edit through beginEdit, the control
 * marks its text as pending, and leaving the control writes it with the field's type checks. A
 * refused number sends the focus back to the edit. Check boxes and radio groups write as soon as
 * the user chooses; their m_loading flag keeps their own refresh from being taken as a user
 * choice.
 */
#include "platform/ui/DataControls.h"

#include <QButtonGroup>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QLocale>
#include <QTimer>
#include <QValidator>
#include <cmath>

#include "platform/lang/LangDispatcher.h"
#include "platform/lang/SessionNumbers.h"
#include "platform/lang/SessionText.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageDialogs.h"

namespace orvex::ui {

// The link's QObject parent is the control, so the link and its connections are destroyed with the
// widget.
FieldLink::FieldLink(QWidget* control, std::function<void()> refresh)
    : QObject(control), m_control(control), m_refresh(std::move(refresh)) {}

void FieldLink::setDataSource(db::DataSource* ds) {
    m_source = ds;
    rebind();
}

void FieldLink::setDataField(const QString& name) {
    m_field = name;
    rebind();
}

db::Query* FieldLink::dataSet() const {
    return m_source ? m_source->dataSet() : nullptr;
}

db::Field* FieldLink::field() const {
    db::Query* q = dataSet();
    // The field is looked up by name on each call, so a reopened query's fields are found. The
    // result is null when the query is closed or the name is unknown.
    return q && q->active() ? q->findField(m_field) : nullptr;
}

bool FieldLink::editing() const {
    db::Query* q = dataSet();
    return q && (q->state() == db::DataSetState::Edit || q->state() == db::DataSetState::Insert);
}

bool FieldLink::beginEdit() {
    db::Query* q = dataSet();
    if (!q || !q->active()) return false;
    if (!editing()) {
        bool ok = false;
        // A failure of edit() goes to the exception handler and ok stays false, so the caller
        // drops the change.
        Application::instance().guard([&] {
            q->edit();
            ok = true;
        });
        return ok;
    }
    return true;
}

void FieldLink::rebind() {
    // The connections to the previous query are dropped first, so a second setDataSource or
    // setDataField does not leave a refresh connected twice.
    for (const auto& c : m_connections) disconnect(c);
    m_connections.clear();
    if (db::Query* q = dataSet()) {
        auto refresh = [this] { m_refresh(); };
        m_connections << connect(q, &db::Query::currentChanged, this, refresh)
                      << connect(q, &db::Query::stateChanged, this, refresh)
                      << connect(q, &db::Query::rowsChanged, this, refresh)
                      << connect(q, &db::Query::fieldChanged, this, [this](int column) {
                             // fieldChanged carries a column index, so only a change to the bound
                             // field's own column refreshes the control.
                             if (db::Field* f = field(); f && f->index() == column) m_refresh();
                         });
    }
    // Refreshes at once, so the control shows the current value, or empty text when there is no
    // field.
    m_refresh();
}

namespace {
QString fieldText(const FieldLink& link) {
    const db::Field* f = link.field();
    if (!f) return {};
    try {
        return f->asString();
    } catch (const std::exception&) {
        return {};
    }
}
}  // namespace

namespace {
bool isNumber(const db::Field* f) {
    return f && (f->dataType() == db::FieldType::Integer || f->dataType() == db::FieldType::Float);
}

// What a number field can hold as it is typed: a leading minus, digits and, for decimals, one
// separator ('.' or ',' alike: the decimal point, shown as the session's) followed by at most the
// field's decimals. Anything else is refused as typed, so nothing typed is ever dropped on the save.
class NumberValidator : public QValidator {
public:
    NumberValidator(bool decimals, int scale, QObject* parent)
        : QValidator(parent), m_decimals(decimals), m_scale(scale) {}
    State validate(QString& input, int&) const override {
        // readTypedNumber decides whether the text can still become a number. Accepted separators
        // are then shown as the session's decimal point; for example, with two decimals "-12,3"
        // becomes "-12.3" when the session uses '.'.
        if (!lang::readTypedNumber(input, m_decimals, m_scale).typing) return Invalid;
        const QChar point = lang::sessionDecimalPoint();
        for (QChar& c : input)
            if (c == u'.' || c == u',') c = point;
        // Text that passes is always Acceptable, never Intermediate, so a partial entry such as
        // "-" is kept and store judges it when the control is left.
        return Acceptable;
    }

private:
    bool m_decimals;
    int m_scale;
};
}  // namespace

DBEditBase::DBEditBase(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (upperCase && text != text.toUpper()) {
            const int pos = cursorPosition();
            // Setting the upper-case text moves the cursor to the end, so its position is put back
            // and typing in mid-word stays in place.
            setText(text.toUpper());
            setCursorPosition(pos);
        }
        if (!link.beginEdit()) {
            // When the record cannot be edited, refresh replaces what was typed with the field's
            // value.
            refresh();
            return;
        }
        m_modified = true;
    });
}

int DBEditBase::decimalsTaken(const db::Field* f) const {
    int scale = f->dataType() == db::FieldType::Integer ? 0 : f->scale();
    // decimalsShown can lower the field's scale but never raise it, and it replaces an unknown
    // scale (-1). For example, scale 4 with decimalsShown 2 gives 2; decimalsShown -1 keeps 4.
    if (decimalsShown >= 0 && (scale < 0 || decimalsShown < scale)) scale = decimalsShown;
    return scale;
}

void DBEditBase::followFieldType(const db::Field* f) {
    const int number = !isNumber(f) ? 0 : f->dataType() == db::FieldType::Integer ? 1 : 2;
    const int scale = number == 2 ? decimalsTaken(f) : 0;
    // Encodes the field's type and scale: 0 for text, 1001 for integers, 2000 + scale + 1 for
    // decimals (scale 2 gives 2003, scale -1 gives 2000). An unchanged kind skips rebuilding the
    // validator.
    const int kind = number == 0 ? 0 : number * 1000 + scale + 1;
    if (kind == m_validatorKind) return;
    m_validatorKind = kind;
    // Only the number check is the edit's own: a check the window set (a shorter size) stays.
    if (auto* own = dynamic_cast<const NumberValidator*>(validator())) {
        setValidator(nullptr);
        delete own;
    }
    if (number != 0) setValidator(new NumberValidator(number == 2, scale, this));
}

void DBEditBase::refresh() {
    if (m_modified && link.editing()) return;  // the user's pending text stays while the record is edited
    m_modified = false;
    m_refused = false;
    const db::Field* f = link.field();
    if (f) followFieldType(f);
    // The length limit is set only when the field reports a size.
    if (f && f->size() > 0) setMaxLength(f->size());
    setText(textOf(link));
}

QString DBEditBase::textOf(const FieldLink& l) const {
    const db::Field* f = l.field();
    if (!isNumber(f)) return fieldText(l);
    if (f->isNull()) return {};
    try {
        // An integer with no decimalsShown is shown without decimals. Otherwise decimalsShown or
        // the field's scale sets the decimals.
        if (f->dataType() == db::FieldType::Integer && decimalsShown < 0) return lang::sessionNumber(f->asInteger());
        const int decimals = decimalsShown >= 0 ? decimalsShown : f->scale();
        return lang::sessionNumber(f->asFloat(), decimals);
    } catch (const std::exception&) {
        // If the numeric read throws, the field's plain text is shown instead.
        return fieldText(l);
    }
}

void DBEditBase::store(db::Field& f, const QString& text) {
    if (!isNumber(&f)) {
        f.setAsString(text);  // a text the field cannot take raises here, as the platform does
        return;
    }
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        // A blank number clears the field to null instead of storing zero.
        f.clear();
        return;
    }
    const bool integer = f.dataType() == db::FieldType::Integer;
    const int decimals = integer ? 0 : decimalsTaken(&f);
    const lang::TypedNumber n = lang::readTypedNumber(t, !integer, decimals);
    bool ok = n.complete;
    if (integer) {
        // n.plain is read in the C locale. A value outside the qint64 range fails the conversion
        // and raises the whole-number message.
        const qint64 v = ok ? QLocale::c().toLongLong(n.plain, &ok) : 0;
        if (!ok)
            throw Error(lang::sessionText(QStringLiteral("'%1' não é um número inteiro válido."),
                                          QStringLiteral("'%1' no es un número entero válido."),
                                          QStringLiteral("'%1' is not a valid whole number."))
                            .arg(t));
        f.setAsInteger(v);
        return;
    }
    // More decimals than the field keeps would be rounded or cut by the database: refused, never changed.
    if (!ok && decimals >= 0 && lang::readTypedNumber(t, true, -1).complete)
        throw Error(lang::sessionText(QStringLiteral("'%1' tem mais de %2 casas decimais."),
                                      QStringLiteral("'%1' tiene más de %2 decimales."),
                                      QStringLiteral("'%1' has more than %2 decimals."))
                        .arg(t)
                        .arg(decimals));
    const double v = ok ? QLocale::c().toDouble(n.plain, &ok) : 0;
    // Infinity and NaN are refused as well, so a non-finite value never reaches the field.
    if (!ok || !std::isfinite(v))
        throw Error(lang::sessionText(QStringLiteral("'%1' não é um número válido."),
                                      QStringLiteral("'%1' no es un número válido."),
                                      QStringLiteral("'%1' is not a valid number."))
                        .arg(t));
    f.setAsFloat(v);
}

DBNumberEdit::DBNumberEdit(QWidget* parent) : DBEditBase(parent) {
    setAlignment(Qt::AlignRight);
}

void DBEditBase::writeBack() {
    if (!m_modified) return;
    db::Field* f = link.field();
    // If the record is no longer being edited or the field is gone, the typed text is dropped and
    // the next refresh shows the field's value.
    if (!f || !link.editing()) {
        m_modified = false;
        m_refused = false;
        return;
    }
    store(*f, text());  // on failure the text stays pending
    m_modified = false;
    m_refused = false;
}

void DBEditBase::refuse(const QString& message) {
    m_refused = true;
    m_refusal = message;
    // quietRefusal suppresses the message box, but the focus is still sent back.
    if (!quietRefusal) messageDlg(message, MsgType::Error, Btn::OK);
    // Back into the edit once the focus has finished moving on.
    QTimer::singleShot(0, this, [this] {
        // A hidden or disabled edit cannot take focus; the refusal then stays recorded in
        // m_refused and m_refusal.
        if (!isVisible() || !isEnabled()) return;
        window()->activateWindow();
        setFocus();
    });
}

// Another window taking the keyboard (a message box, a menu) is not leaving the control.
static bool leavesControl(const QFocusEvent* e) {
    return e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
}

void DBEditBase::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    // Focus taken by another window or popup leaves the pending text unwritten until the control
    // is really left.
    if (!leavesControl(e)) return;
    bool written = false;
    QString refusal;
    Application::instance().guard([&] {
        try {
            writeBack();
        } catch (const Error& error) {
            // A text a number field cannot hold is the user's to correct, not a failure.
            if (!isNumber(link.field())) throw;
            refusal = error.message();
            return;
        }
        written = true;
    });
    if (!refusal.isEmpty()) {
        // A refused number leaves its text in place, and OnExit is not called.
        refuse(refusal);
        return;
    }
    if (!written) {
        refresh();
        return;
    }
    if (OnExit) {
        // The handler is copied, so assigning OnExit from inside the handler does not destroy the
        // function while it runs.
        auto handler = OnExit;
        Application::instance().guard([&] { handler(this); });
    }
}

DBMemoBase::DBMemoBase(QWidget* parent) : QPlainTextEdit(parent) {
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText in refresh also emits textChanged; m_loading keeps that from starting an
        // edit.
        if (m_loading) return;
        if (!link.beginEdit()) {
            refresh();
            return;
        }
        m_modified = true;
    });
}

void DBMemoBase::refresh() {
    if (m_modified && link.editing()) return;
    m_modified = false;
    m_loading = true;
    setPlainText(fieldText(link));
    m_loading = false;
}

void DBMemoBase::writeBack() {
    if (!m_modified) return;
    // The flag is cleared before the write, so if setAsString throws, the text is no longer
    // pending and the next refresh replaces it.
    m_modified = false;
    if (db::Field* f = link.field(); f && link.editing()) f->setAsString(toPlainText());
}

void DBMemoBase::focusOutEvent(QFocusEvent* e) {
    QPlainTextEdit::focusOutEvent(e);
    if (!leavesControl(e)) return;
    // A memo has no refusal path: errors go to the exception handler and OnExit still runs.
    Application::instance().guard([&] { writeBack(); });
    if (OnExit) {
        auto handler = OnExit;
        Application::instance().guard([&] { handler(this); });
    }
}

DBCheckBox::DBCheckBox(QWidget* parent) : QCheckBox(parent) {
    connect(this, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading) return;
        Application::instance().guard([&] {
            if (!link.beginEdit()) return;
            // The box stores the valueChecked or valueUnchecked text, whatever the field's type.
            if (db::Field* f = link.field()) f->setAsString(on ? valueChecked : valueUnchecked);
        });
    });
}

void DBCheckBox::refresh() {
    m_loading = true;
    // Any field text other than valueChecked, including empty or null, shows the box unchecked.
    setChecked(fieldText(link) == valueChecked);
    m_loading = false;
}

DBText::DBText(QWidget* parent) : QLabel(parent) {}

void DBText::refresh() {
    setText(fieldText(link));
}

}  // namespace orvex::ui

namespace orvex::ui {

DBRadioGroup::DBRadioGroup(QWidget* parent) : QWidget(parent) {}

void DBRadioGroup::setItems(const QStringList& captions, const QStringList& values, int columns) {
    // Each call rebuilds everything: the old buttons, the layout and the button group are deleted
    // first.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_values = values;
    delete layout();
    auto* grid = new QGridLayout(this);
    // Rounds up: 7 captions in 3 columns gives 3 per column, so item 4 goes to row 1, column 1.
    const int perColumn = (int(captions.size()) + columns - 1) / std::max(columns, 1);
    delete m_group;
    auto* group = m_group = new QButtonGroup(this);
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions[i], this);
        b->setObjectName(QStringLiteral("Item%1").arg(i));
        group->addButton(b, i);
        grid->addWidget(b, i % perColumn, i / perColumn);
        m_buttons << b;
        b->installEventFilter(this);
        connect(b, &QRadioButton::toggled, this, [this, i](bool on) {
            // Only the button that turns on writes to the field. A caption with no matching value
            // writes an empty string.
            if (!on || m_loading) return;
            Application::instance().guard([&] {
                if (!link.beginEdit()) return;
                if (db::Field* f = link.field()) f->setAsString(m_values.value(i));
                if (OnChange) OnChange();
            });
        });
    }
    refresh();
}

bool DBRadioGroup::eventFilter(QObject* watched, QEvent* e) {
    // Only arrow keys pressed while no item is chosen are handled here; every other event goes on
    // as usual.
    if (e->type() != QEvent::KeyPress || itemIndex() >= 0) return QWidget::eventFilter(watched, e);
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Left && key != Qt::Key_Right)
        return QWidget::eventFilter(watched, e);
    // The toolkit moves the focus between the items but chooses only when one already is chosen:
    // with none chosen yet, the item the arrow reaches is chosen here.
    auto* from = qobject_cast<QRadioButton*>(watched);
    if (!from || !m_buttons.contains(from)) return QWidget::eventFilter(watched, e);
    // The button handles the arrow first, which moves the focus; the newly focused button is then
    // clicked. Returning true stops the event from being delivered again.
    static_cast<QObject*>(from)->event(e);
    auto* to = qobject_cast<QRadioButton*>(QApplication::focusWidget());
    if (to && to != from && m_buttons.contains(to) && to->isEnabled() && itemIndex() < 0) to->click();
    return true;
}

int DBRadioGroup::itemIndex() const {
    for (int i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i]->isChecked()) return i;
    return -1;
}

void DBRadioGroup::setItemIndex(int index) {
    if (index >= 0 && index < m_buttons.size()) m_buttons[index]->setChecked(true);
}

void DBRadioGroup::refresh() {
    m_loading = true;
    // The result is -1 when the field's text is not among the values, including an empty or null
    // field, so no button ends up checked.
    const int index = int(m_values.indexOf(fieldText(link)));
    // No item chosen is a state of its own: exclusivity is off while the buttons are set.
    if (m_group) m_group->setExclusive(false);
    for (int i = 0; i < m_buttons.size(); ++i) m_buttons[i]->setChecked(i == index);
    if (m_group) m_group->setExclusive(true);
    m_loading = false;
}

}  // namespace orvex::ui
