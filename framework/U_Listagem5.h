#pragma once
// The printed listing of a list window: the house page template plus a grey band of column
// titles and one detail line per record, laid out at run time from the list's grid.
#include "framework/U_Relatorio_Default5.h"
#include "platform/ui/DBGrid.h"

class TF_Listagem5 : public TF_Relatorio_Default5 {
    Q_OBJECT
public:
    explicit TF_Listagem5(QObject* parent = nullptr);

    orvex::report::ReportBand* ColumnHeaderBand1;
    orvex::report::ReportBand* DetailBand1;
    orvex::db::Query* DataSet = nullptr;  // the rows of the listing, the grid's own query

    // The three print sources: a plain data grid (hidden columns printed too), a grid table
    // view (likewise) and a banded table view (only the columns it shows). Each takes a DBGrid.
    Q_INVOKABLE void PreparaDBGrid(QObject* Grid);
    Q_INVOKABLE void PreparaView(QObject* View);
    Q_INVOKABLE void PreparaBandedView(QObject* View);

    // Which field types print right-aligned: the plain grid's set or the views' set.
    enum class Origem { Grade, Visao };
    static bool Numerico(const orvex::db::Field* field, Origem origem);
    // Adds one column's title and data cells after the last column kept (10 px apart); turns the
    // page to landscape once when needed and leaves out a column that cannot fit even then.
    void AdicionaColuna(const orvex::ui::GridColumn& Column, Origem origem);

private:
    void Prepara(orvex::db::Query* dataset, const QList<orvex::ui::GridColumn>& columns, Origem origem,
                 bool somenteVisiveis);
    int m_colunas = 0;
};

// The listing while it is shown (the newest one).
extern TF_Listagem5* F_Listagem5;

// The list window's print command: the first print source that is set decides the preparation;
// the listing is titled, previewed modally and freed, also when a step fails. Nothing happens
// when no source is set.
void ImprimeListagem(orvex::ui::DBGrid* DBGridListagem, orvex::ui::DBGrid* TableViewListagem,
                     orvex::ui::DBGrid* BandedViewListagem, const std::function<QString()>& titulo);
