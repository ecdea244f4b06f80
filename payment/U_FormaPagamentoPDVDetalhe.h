#pragma once
// The payment-method record editor: the window in which one payment method is created or altered.
#include "framework/C_DetailGrid5.h"

class TF_FormaPagamentoPDVDetalhe : public TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TF_FormaPagamentoPDVDetalhe(QWidget* parent = nullptr);
};

extern QPointer<TF_FormaPagamentoPDVDetalhe> F_FormaPagamentoPDVDetalhe;
