#pragma once
// Base of the module's windows: a dialog that runs modally (nested loop) or non-modally
// (closing hides it), with the show and close steps of the window as overridable handlers.
// Showing runs FormShow first, so its failure reaches whoever asked for the window.
#include <QAction>
#include <QDialog>
#include <QMenu>
#include <functional>

namespace orvex::ui {

enum class CloseAction { None, Hide, Free };

// Adds a popup-menu item whose shortcut acts anywhere in the window (and not while it is disabled).
QAction* addMenuItem(QWidget* window, QMenu* menu, const char* name, const char* caption, const QKeySequence& key);

class Form : public QDialog {
    Q_OBJECT
public:
    explicit Form(QWidget* parent = nullptr);

    int ShowModal();  // the show handler, then the nested loop; returns the modal result
    void Show();      // the show handler, then shown non-modally
    void Close() { close(); }
    void setModalResult(int r);  // closes a modal window with this result
    int modalResult() const { return m_modalResult; }

    // The window's show handler (FormShow unless replaced or detached).
    std::function<void()> OnShow = [this] { FormShow(); };
    // Key preview: the window sees the keys typed in its controls first (FormKeyPress).
    void setKeyPreview(bool on);
    // Whether Esc closes the window (a dialog's usual rule); a window without an Esc command turns it off.
    void setEscapeCloses(bool on) { m_escapeCloses = on; }

protected:
    virtual void FormShow() {}
    virtual void FormActivate() {}
    // A key typed in the window or, with key preview, in one of its controls; true swallows it.
    virtual bool FormKeyPress(QWidget* focused, QKeyEvent* e) {
        Q_UNUSED(focused);
        Q_UNUSED(e);
        return false;
    }
    // The Enter rule of the module's windows: a grid moves its selected column, a memo keeps the
    // key, any other control passes the focus on in tab order (and swallows the key).
    bool enterMovesFocus(QWidget* focused, QKeyEvent* e);

    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    virtual void FormClose(CloseAction& action) { Q_UNUSED(action); }

    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;  // Esc and the close box go through the closing rules
    void done(int r) override;

private:
    bool m_keyPreview = false;
    int m_modalResult = 0;
    bool m_closing = false;
    bool m_escapeCloses = true;
};

}  // namespace orvex::ui
