#pragma once
// A register's exported entry point, defined in its own folder in one line:
//     ORVEX_ENTRADA_CADASTRO(ex_F_OperadoraCartao, TF_OperadoraCartao)
// It opens the register's list as ex_F_FormaPagamentoPDV opens the payment list: Modal = true checks
// the database clock against the local clock, runs the window and returns when it closes; false
// shows it and returns. The public header declares it; only the names it declares are exported.
#include <cstdint>
#include <functional>

#include "platform/ui/Form.h"

namespace module {
void abreCadastro(const char* entrada, bool modal, const std::function<orvex::ui::Form*()>& cria);
}

#define ORVEX_ENTRADA_CADASTRO(entrada, Lista)                                             \
    extern "C" __attribute__((visibility("default"))) void entrada(uint32_t, bool Modal) { \
        module::abreCadastro(#entrada, Modal, [] { return new Lista(); });                 \
    }
