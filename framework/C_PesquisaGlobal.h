#pragma once
// The module's lookup dialog PesquisaGlobal: offers the rows of a caller's SELECT and returns a
// value of the chosen row. One instance, created hidden at load and reused by every call.
#include "platform/ui/Form.h"

class TF_PesquisaGlobal : public orvex::ui::Form {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* parent = nullptr);
};

extern TF_PesquisaGlobal* F_PesquisaGlobal;
