#pragma once
// The card acquirers (ORVEX_PDV.OPERADORA_CARTAO): code, description, CNPJ, fee, active flag and the
// bank history their receipts are posted with; codes 1 to 3 are the system's. Made from its
// description; opened by the exported entry point ex_F_OperadoraCartao.
#include "framework/C_Cadastro5.h"

class TF_OperadoraCartao : public TF_Cadastro {
    Q_OBJECT
public:
    TF_OperadoraCartao();
    static const DescricaoCadastro& descricao();
};
