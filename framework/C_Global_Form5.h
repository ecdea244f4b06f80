#pragma once
// The simplest base window: only the toolbar band that every window of the module shares.
#include "platform/ui/Form.h"
#include "platform/ui/ToolBand.h"

class TF_Global_Form5 : public orvex::ui::Form {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* parent = nullptr);
    orvex::ui::ToolBand* Panel_ToolBar;
    QWidget* ClientArea;  // below the toolbar band, for a derived window's controls
};
