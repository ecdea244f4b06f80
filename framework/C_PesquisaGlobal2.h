#pragma once
// Lookup dialog PesquisaGlobal2: the rows of a caller's SELECT in a grid, narrowed by one column
// with an operator and a word compared as the column stores it, sorted by a title click; returns
// one column's value of the chosen row. One instance, created hidden at load and reused.
#include "framework/C_PesquisaColuna.h"

class TF_PesquisaGlobal2 : public TF_PesquisaColuna {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* parent = nullptr);

    // The chosen row's value of column CampoRetorno (1-based), or Null when the user cancels.
    Q_INVOKABLE QVariant Open(const QString& Sql, int CampoRetorno, int CampoPesquisa, int OperadorPesquisa,
                              bool HabilitaPesquisa);

    orvex::ui::SpeedButton* B_Pesquisa;

    void B_PesquisaClick();

protected:
    void FormShow() override;
    void Pesquisa() override { B_PesquisaClick(); }
    // Enter anywhere in the search panel searches.
    bool EnterPesquisa(QWidget* focado) const override { return focado && Panel1->isAncestorOf(focado); }
};

extern TF_PesquisaGlobal2* F_PesquisaGlobal2;
