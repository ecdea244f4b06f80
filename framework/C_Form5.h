#pragma once
// A simple window with an exit command: Sair on the toolbar, Esc to close, Enter moving the focus.
#include "framework/C_Global_Form5.h"

class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* parent = nullptr);
    orvex::ui::SpeedButton* B_Sair;
    QMenu* PopupMenu3;
    QAction* Sair1;

    virtual void B_SairClick() { Close(); }

protected:
    bool FormKeyPress(QWidget* focused, QKeyEvent* e) override { return enterMovesFocus(focused, e); }
};
