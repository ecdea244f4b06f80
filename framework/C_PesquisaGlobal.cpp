#include "framework/C_PesquisaGlobal.h"

TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* parent) : orvex::ui::Form(parent) {
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    resize(522, 399);
}
