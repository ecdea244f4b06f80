#pragma once
// The toolbar band every window of the module shares: a blue panel with a 2-pixel strip,
// a white tool bar of flat speed buttons with bold navy captions, and a line under it.
#include <QFrame>
#include <QToolButton>

class QHBoxLayout;

namespace orvex::ui {

// The picture of a command by its button's name (B_Novo, B_Grava, ...; "Adiciona" and "Remove"
// for a navigator), normal and disabled; a generic one for a name it does not know.
QIcon commandIcon(const QString& buttonName);

class SpeedButton : public QToolButton {
public:
    explicit SpeedButton(QWidget* parent = nullptr);
};

class ToolBand : public QFrame {
public:
    // Builds Panel_ToolBar with Panel_TopToolBar, ToolBar1 and Bevel_Panel inside.
    ToolBand(QWidget* window, int height = 41);
    QWidget* toolBar() const { return m_toolBar; }
    // A button or separator goes at the end, or just before the item named `before` when given
    // (a derived window puts its own command among the shell's).
    SpeedButton* addButton(const QString& name, const QString& caption, const QString& hint, bool showHint,
                           const QString& before = {});
    void addSeparator(const QString& name, bool divider, const QString& before = {});

private:
    void place(QWidget* item, const QString& before);
    QWidget* m_toolBar;
    QHBoxLayout* m_row;
};

}  // namespace orvex::ui
