#pragma once
// The module's lookup dialog PesquisaGlobal2: offers the rows of a caller's SELECT and returns a
// value of the chosen row. One instance, created hidden at load and reused by every call.
#include "platform/ui/Form.h"

class TF_PesquisaGlobal2 : public orvex::ui::Form {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* parent = nullptr);
};

extern TF_PesquisaGlobal2* F_PesquisaGlobal2;
