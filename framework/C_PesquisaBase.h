#pragma once
// What the module's three lookup dialogs share: the tool bar with OK and Cancela, the read-only
// grid on the dialog's query with its columns sized to their content, and the grid's menu.
#include <QAction>
#include <QMenu>
#include <QVBoxLayout>
#include <functional>

#include "framework/C_Global_Form5.h"
#include "framework/PesquisaQuery.h"
#include "platform/db/DataSource.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"

class TF_PesquisaBase : public TF_Global_Form5 {
    Q_OBJECT
    // The text of the dialog's query, line by line (what the search and the sort wrote into it).
    Q_PROPERTY(QStringList SQL READ SQL WRITE setSQL)
public:
    explicit TF_PesquisaBase(QWidget* parent = nullptr);

    orvex::ui::SpeedButton *B_OK, *B_Cancela, *B_Tabela;
    orvex::ui::DBGrid* DBGrid1;
    PesquisaQuery* Query;
    orvex::db::DataSource* DataSource1;
    QMenu* PopupMenu1;
    QAction *Pesquisar1, *OK1, *Cancela1;

    void B_OKClick() { setModalResult(1); }
    void B_CancelaClick() { setModalResult(2); }

    QStringList SQL() const { return Query->sql(); }
    void setSQL(const QStringList& linhas) { Query->setSql(linhas); }

    // Sizes the grid's columns to their titles and first rows, each up to a cap; the grid scrolls
    // sideways when they do not fit.
    void AjustaColunas();

protected:
    // Every opening of the query: the grid shows its columns, sized to their content.
    virtual void QueryAfterOpen();
    // Connects a signal to a handler that runs the way the toolkit runs callbacks.
    template <class Origem, class Sinal>
    void liga(Origem* origem, Sinal sinal, std::function<void()> f) {
        connect(origem, sinal, this, [f] { orvex::ui::Application::instance().guard(f); });
    }
    // The value of a field of the current row, Null when there is no row or no such field.
    QVariant valorCorrente(int campo) const;

    QVBoxLayout* Coluna;  // the client area: a derived dialog's search panel above, the grid below
};
