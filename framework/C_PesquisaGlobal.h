#pragma once
// Lookup dialog PesquisaGlobal: the caller writes the query (with the parameter WordSearch that
// the dialog fills from the search word and mode), the dialog shows its rows, re-sorts them by a
// title click, and returns one column's value and every value of the chosen row. One instance,
// created hidden at load and reused by every call.
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "framework/C_PesquisaBase.h"
#include "framework/PesquisaSql.h"

class TF_PesquisaGlobal : public TF_PesquisaBase {
    Q_OBJECT
    // What the caller prepares before Open (besides the query's text, the SQL property).
    Q_PROPERTY(int CampoRetorno MEMBER CampoRetorno)
    Q_PROPERTY(bool HabilitaPesquisa MEMBER HabilitaPesquisa)
    Q_PROPERTY(QVariantList ValoresRegistro MEMBER ValoresRegistro)
public:
    explicit TF_PesquisaGlobal(QWidget* parent = nullptr);

    // The chosen row's value of column CampoRetorno (1-based), or Null when the user cancels.
    Q_INVOKABLE QVariant Open();
    // A parameter of the caller's query, set or read by name (for callers without the query's class).
    Q_INVOKABLE void DefineParametro(const QString& nome, const QVariant& valor);
    Q_INVOKABLE QVariant Parametro(const QString& nome);

    int CampoRetorno = 1;
    bool HabilitaPesquisa = false;
    QVariantList ValoresRegistro;  // every value of the row of the last confirmed Open

    QWidget* Panel1;
    QLabel* Label1;
    QRadioButton *RadioConteudo, *RadioIniciado, *RadioFinalizado;
    QLineEdit* Word_Search;
    orvex::ui::SpeedButton* B_Pesquisa;
    QMenu* PopupMenu2;
    QAction* Pesquisar2;

    void B_PesquisaClick();
    void Pesquisar2Click();  // the search, then the focus on the grid
    // Re-sorts the grid's query by the clicked column, or back to its own order on a second click.
    void OrdenaPorColuna(orvex::ui::DBGrid* grid, int column);
    void DBGrid1TitleClick(int column) { OrdenaPorColuna(DBGrid1, column); }

protected:
    void FormShow() override;
    bool FormKeyPress(QWidget* focused, QKeyEvent* e) override;

private:
    PesquisaSql::Modo modo() const;
    void definePadrao();
};

extern TF_PesquisaGlobal* F_PesquisaGlobal;
