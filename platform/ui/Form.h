#pragma once
// Base of the module's windows: a dialog that runs modally (nested loop) or non-modally
// (closing hides it), with the show and close steps of the window as overridable handlers.
// Showing runs FormShow first, so its failure reaches whoever asked for the window.
#include <QAction>
#include <QDialog>
#include <QMenu>

namespace orvex::ui {

enum class CloseAction { None, Hide, Free };

// Adds a popup-menu item whose shortcut acts anywhere in the window (and not while it is disabled).
QAction* addMenuItem(QWidget* window, QMenu* menu, const char* name, const char* caption, const QKeySequence& key);

class Form : public QDialog {
    Q_OBJECT
public:
    explicit Form(QWidget* parent = nullptr);

    int ShowModal();  // FormShow, then the nested loop; returns the modal result
    void Show();      // FormShow, then shown non-modally
    void Close() { close(); }
    void setModalResult(int r);  // closes a modal window with this result
    int modalResult() const { return m_modalResult; }

protected:
    virtual void FormShow() {}
    virtual void FormClose(CloseAction& action) { Q_UNUSED(action); }

    void closeEvent(QCloseEvent* e) override;
    void reject() override;  // Esc and the close box go through the closing rules
    void done(int r) override;

private:
    int m_modalResult = 0;
    bool m_closing = false;
};

}  // namespace orvex::ui
