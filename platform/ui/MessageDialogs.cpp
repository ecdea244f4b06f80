/*
 * Builds modal QMessageBox dialogs parented to the active modal widget, or else the active window.
 * messageDlg picks the icon and title by kind and adds buttons from a flag table in a fixed order:
 * Yes, No, OK, Cancel. Their captions are resolved through dialogText, and the clicked button is
 * mapped back to a platform result code. warningBox shows a fixed box with one OK button. The
 * helpers normalise line breaks and find translated captions.
 */
#include "platform/ui/MessageDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/lang/Translator.h"

namespace orvex::ui {

namespace {
// The newest translated window that carries the entry supplies its text; otherwise the platform's own word.
// The text as shown: a carriage return breaks the line as it does in the platform's dialogs.
// The text as given stays in the "messageText" property.
void setMessage(QMessageBox& box, const QString& text) {
    box.setProperty("messageText", text);
    // "\r\n" is replaced first so a pair gives one break, e.g. "a\r\nb\rc" becomes "a\nb\nc".
    box.setText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n'));
}

// The texts of the active window's translator come first, then the newest translator's that has the entry.
QString dialogText(const char* entry, const char* fallback) {
    const auto& all = lang::Translator::all();
    const QWidget* active = QApplication::activeWindow();
    for (const lang::Translator* t : all) {
        // A translator belongs to the active window when that window is its parent; an empty text
        // counts as no entry.
        if (active && t->parent() == active) {
            const QString text = t->dialogText(QLatin1String(entry));
            if (!text.isEmpty()) return text;
        }
    }
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        const QString t = (*it)->dialogText(QLatin1String(entry));
        if (!t.isEmpty()) return t;
    }
    return QString::fromLatin1(fallback);
}
}  // namespace

int messageDlg(const QString& text, MsgType type, int buttons) {
    QMessageBox box(QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                      : QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageDlg"));
    switch (type) {
        case MsgType::Warning:
            box.setIcon(QMessageBox::Warning);
            box.setWindowTitle(dialogText("Warning", "Warning"));
            break;
        case MsgType::Error:
            box.setIcon(QMessageBox::Critical);
            box.setWindowTitle(dialogText("Error", "Error"));
            break;
        case MsgType::Information:
            box.setIcon(QMessageBox::Information);
            box.setWindowTitle(dialogText("Information", "Information"));
            break;
        case MsgType::Confirmation:
            box.setIcon(QMessageBox::Question);
            box.setWindowTitle(dialogText("Confirm", "Confirm"));
            break;
    }
    setMessage(box, text);
    struct Def {
        int flag;
        const char* entry;
        const char* fallback;
        QMessageBox::ButtonRole role;
        int result;
        const char* name;
    };
    const Def defs[] = {
        {Btn::Yes, "Yes", "&Yes", QMessageBox::YesRole, Mr::Yes, "Yes"},
        {Btn::No, "No", "&No", QMessageBox::NoRole, Mr::No, "No"},
        {Btn::OK, "OK", "OK", QMessageBox::AcceptRole, Mr::OK, "OK"},
        {Btn::Cancel, "Cancel", "Cancel", QMessageBox::RejectRole, Mr::Cancel, "Cancel"},
    };
    QList<QPair<QAbstractButton*, int>> results;
    for (const Def& d : defs) {
        // Buttons follow table order whatever flags are given, e.g. Btn::Yes|Btn::No (3) adds Yes,
        // then No.
        if (!(buttons & d.flag)) continue;
        QPushButton* b = box.addButton(dialogText(d.entry, d.fallback), d.role);
        b->setObjectName(QLatin1String(d.name));
        results.append({b, d.result});
    }
    // The first button added is the default: Yes for Yes|No, OK for OK|Cancel.
    if (!results.isEmpty()) box.setDefaultButton(qobject_cast<QPushButton*>(results.first().first));
    box.exec();
    for (const auto& r : results)
        if (box.clickedButton() == r.first) return r.second;
    // When no added button is reported as clicked, the result is Cancel if Cancel was offered,
    // otherwise None (0).
    return (buttons & Btn::Cancel) ? Mr::Cancel : Mr::None;
}

int warningBox(const QString& text, const QString& caption) {
    QMessageBox box(QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                      : QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(caption);
    setMessage(box, text);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OK"));
    box.setDefaultButton(ok);
    box.exec();
    // Returns OK whatever closed the box.
    return Mr::OK;
}

}  // namespace orvex::ui
