#include "framework/C_PesquisaGlobal5.h"

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* parent) : orvex::ui::Form(parent) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    resize(522, 399);
}
