#pragma once
// Base window of every register's list: a main query shown in a grid, the standard toolbar
// and popup menu, permissions read at show, buttons kept in step with them and the rows.
#include <QAction>
#include <QMenu>

#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSql.h"
#include "platform/lang/Translator.h"
#include "platform/ui/Form.h"
#include "platform/ui/ToolBand.h"

class QTableView;
class TF_FiltroGlobal2;
namespace orvex::ui {
class DBGrid;
}

class TF_EntryGrid5 : public orvex::ui::Form {
    Q_OBJECT
public:
    explicit TF_EntryGrid5(QWidget* parent = nullptr);
    ~TF_EntryGrid5() override;

    QMenu* PopupMenu1;
    QAction *Novo1, *Altera1, *Exclui1, *N1, *Filtro1, *Imprime1, *N2, *Sair1;
    orvex::db::Query* MainTable;
    orvex::db::DataSource* DS_MainTable;
    orvex::db::UpdateSql* UPD_MainTable;
    orvex::db::Query* Q_Criterio_Filtro2;
    orvex::db::UpdateSql* Upd_Criterio;
    orvex::ui::ToolBand* Panel_ToolBar;
    orvex::ui::SpeedButton *B_Novo, *B_Altera, *B_Exclui, *B_Localiza, *B_Pesquisa_Principal, *B_Filtro, *B_Print,
        *B_Sair;
    orvex::lang::Translator* siLang_F_EntryGrid5;
    QWidget* ClientArea;  // where a derived list puts its grid

    TF_FiltroGlobal2* F_Filtro = nullptr;  // the filter dialog while B_FiltroClick runs
    bool NoInsert = false, NoUpdate = false, NoDelete = false;
    // Print sources: a derived list that wants Imprime sets one of them to its grid (U_Listagem5).
    orvex::ui::DBGrid* DBGridListagem = nullptr;
    orvex::ui::DBGrid* TableViewListagem = nullptr;
    orvex::ui::DBGrid* BandedViewListagem = nullptr;

    void HabilitaBotoes();
    void CliqueTitulo(QTableView* grid, int column);
    static void CopiaCriterios(orvex::db::Query*& Destino, orvex::db::Query* Origem);

    // A reconnect closes the list's queries. Reabre opens them again on the connection as it is
    // now: the same statement (its sort and filter), the confirmed criteria and an edit in
    // progress. It runs when the connection is handed over again, and GaranteAberta runs it
    // before any command if that failed.
    void Reabre();
    void GaranteAberta();
    bool ReaberturaPendente() const { return m_reabrir; }
    // The columns that identify a row of the list: the OLD_ parameters of its modify statement.
    QStringList CamposChave() const;

    // The record commands: nothing in the shell; a derived list supplies them (the base first).
    virtual void B_NovoClick() {}
    virtual void B_AlteraClick() {}
    virtual void B_ExcluiClick() {}
    virtual void B_LocalizaClick() {}
    virtual void B_FiltroClick();
    virtual void B_PrintClick();
    virtual void B_SairClick() { Close(); }

protected:
    void FormShow() override;
    bool FormKeyPress(QWidget* focused, QKeyEvent* e) override;
    void FormClose(orvex::ui::CloseAction& action) override;
    // Runs a handler the way the toolkit would: failures go to the application's handler.
    void bindClick(orvex::ui::SpeedButton* b, std::function<void()> handler);
    void bindMenu(QAction* item, orvex::ui::SpeedButton* b);

private:
    void GuardaEstado();  // the connection is about to close every dataset
    bool m_reabrir = false;
    int m_linhaRecusada = -1;  // the refused row of the kept criteria, selected at the next run
    std::vector<std::vector<QVariant>> m_criterios;
    // The criteria of the filter this list applied, as typed (the status line's tooltip), and the
    // statement's filter lines they made: the tooltip shows them while the statement has those lines.
    QString m_filtroDigitado, m_filtroAplicado;
};
