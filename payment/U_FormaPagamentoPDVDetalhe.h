#pragma once
// The payment-method record editor: the window in which one payment method is created or altered.
#include "framework/C_DetailGrid5.h"
#include "platform/ui/Controls.h"

class TF_FormaPagamentoPDV;

class TF_FormaPagamentoPDVDetalhe : public TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TF_FormaPagamentoPDVDetalhe(QWidget* parent = nullptr);
    // Binds the data controls to the list's data source.
    void ligaLista(TF_FormaPagamentoPDV* lista);

    orvex::ui::DBEdit* dbedtDescricao;
    orvex::ui::DBEdit* dbedtTipoBaixa;
    orvex::ui::DBEdit* dbedtHistoricoBanc;
};

extern QPointer<TF_FormaPagamentoPDVDetalhe> F_FormaPagamentoPDVDetalhe;
