#pragma once
// The module's general lookup dialog: offers the rows of a caller's SELECT in a grid, lets the
// user narrow them by one column and sort them by a title click, and returns one column's value
// of the chosen row. One instance, created hidden at load and reused by every call.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>

#include "framework/C_Global_Form5.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"

class TF_PesquisaGlobal5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget* parent = nullptr);

    // The chosen row's value of column CampoRetorno (1-based), or Null when the user cancels.
    QVariant Open(const QString& Sql, int CampoRetorno, int CampoPesquisa, int OperadorPesquisa, bool HabilitaPesquisa,
                  const QString& CampoOrdem);
    // The predicate of an operator and a search word; the word is always a text literal.
    static QString Predicado(const QString& operador, const QString& palavra);

    orvex::ui::SpeedButton *B_OK, *B_Cancela, *B_Localiza, *B_Tabela;
    QWidget* Panel1;
    QComboBox *ComboBox1, *ComboBox2;
    QLineEdit* Word_Search;
    QRadioButton *RadioMaiuscula, *RadioMinuscula, *RadioIdentico;
    orvex::ui::DBGrid* DBGrid1;
    orvex::db::Query* Query;
    orvex::db::DataSource* DataSource1;
    QMenu *PopupMenu1, *PopupMenu2;
    QAction *Pesquisar1, *OK1, *Cancela1, *Localizar1;

    void B_OKClick() { setModalResult(1); }
    void B_CancelaClick() { setModalResult(2); }
    void B_LocalizaClick();
    void Localizar1Click();
    void DBGrid1TitleClick(int column);

protected:
    void FormShow() override;
    bool FormKeyPress(QWidget* focused, QKeyEvent* e) override;

private:
    void QueryAfterOpen();
    bool m_pesquisaHabilitada = false;
};

extern TF_PesquisaGlobal5* F_PesquisaGlobal5;
