#pragma once
// The accounting inconsistencies of a failed on-line posting: recorded by the database, listed
// in a window with a count and a printed report, and cleared again when the window closes.
#include <QLabel>

#include "framework/C_Form5.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"
#include "platform/ui/DBGrid.h"

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
    Q_PROPERTY(QString TextoEmpresa MEMBER TextoEmpresa)
    Q_PROPERTY(QString TextoPeriodo MEMBER TextoPeriodo)
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* parent = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    QString TextoEmpresa;  // the company line of the report, worked out at creation
    QString TextoPeriodo;  // the period line of the report, worked out at creation

    QWidget* ToolButton1;
    orvex::ui::SpeedButton* B_Imprime;
    orvex::db::Query* Q_Inconsistencia;
    orvex::db::DataSource* DS_Inconsistencia;
    orvex::ui::DBGrid* cxGrid1;
    orvex::ui::DatasetModel* cxGrid1DBTableView1;
    QLabel* cxGrid1Footer;  // "Total:" and the number of rows, under the Empresa column

    orvex::report::Report* Relatorio;
    orvex::report::ReportElement *ppLabel1, *ppLine1, *ppLabel2, *pplbEmpresa, *ppLabel3, *pplbPeriodo, *ppLine2,
        *ppLabel5, *ppLabel4, *ppLabel8, *ppLabel6, *ppLabel7, *ppLabel9, *ppLine3;
    orvex::report::ReportElement *ppDBText5, *ppDBText4, *ppDBText8, *ppDBText6, *ppDBText12, *ppDBMemo1;
    orvex::report::ReportElement *ppLine6, *ppLabel28, *ppLabel29, *ppSystemVariable5, *ppLabel30, *ppSystemVariable6;

    Q_INVOKABLE void B_ImprimeClick();
    void RelatorioBeforePrint();
    // The footer text of the grid: "Total:" and the row count with thousands separators.
    static QString TextoTotal(int linhas);

protected:
    void FormCreate();
    void FormShow() override;

private:
    void criaRelatorio();
    void atualizaRodape();
};

// The newest inconsistency window, while ProcessaInconsistenciaContabil runs.
extern TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia;

// Records the inconsistencies, shows them when there are any, and always clears them again.
void ProcessaInconsistenciaContabil();
