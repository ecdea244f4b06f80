#include "payment/U_FormaPagamentoPDVDetalhe.h"

QPointer<TF_FormaPagamentoPDVDetalhe> F_FormaPagamentoPDVDetalhe;

TF_FormaPagamentoPDVDetalhe::TF_FormaPagamentoPDVDetalhe(QWidget* parent) : TF_DetailGrid5(parent) {
    setObjectName(QStringLiteral("F_FormaPagamentoPDVDetalhe"));
    setWindowTitle(QStringLiteral("Detalhes Forma de Pagamento"));
    setFixedSize(605, 357);
}
