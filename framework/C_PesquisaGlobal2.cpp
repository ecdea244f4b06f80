#include "framework/C_PesquisaGlobal2.h"

TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* parent) : orvex::ui::Form(parent) {
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    resize(522, 399);
}
