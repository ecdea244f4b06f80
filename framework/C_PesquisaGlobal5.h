#pragma once
// The module's general lookup dialog: offers the rows of a caller's SELECT in a grid, lets the
// user narrow them by one column and sort them by a title click, and returns one column's value
// of the chosen row. One instance, created hidden at load and reused by every call.
#include "framework/C_PesquisaColuna.h"

class TF_PesquisaGlobal5 : public TF_PesquisaColuna {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget* parent = nullptr);

    // The chosen row's value of column CampoRetorno (1-based), or Null when the user cancels.
    Q_INVOKABLE QVariant Open(const QString& Sql, int CampoRetorno, int CampoPesquisa, int OperadorPesquisa,
                              bool HabilitaPesquisa, const QString& CampoOrdem);

    orvex::ui::SpeedButton* B_Localiza;

    void B_LocalizaClick();

protected:
    void FormShow() override;
    void QueryAfterOpen() override;
    void Pesquisa() override { B_LocalizaClick(); }
    bool EnterPesquisa(QWidget* focado) const override { return focado == Word_Search; }

private:
    bool m_pesquisaHabilitada = false;
};

extern TF_PesquisaGlobal5* F_PesquisaGlobal5;
