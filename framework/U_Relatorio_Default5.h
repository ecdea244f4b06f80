#pragma once
// The house page template of printed reports: A4 portrait with 10 mm margins, a page header
// with the company's logo and the title, a page footer with the product line, the moment of
// emission and the page number. The logo is read from the database once per report.
#include "platform/report/Report.h"

class TF_Relatorio_Default5 : public orvex::report::Report {
    Q_OBJECT
public:
    explicit TF_Relatorio_Default5(QObject* parent = nullptr);

    orvex::report::ReportBand* QRBand2;  // page header
    orvex::report::ReportElement *QRImage1, *QRLabel1, *QRShape2;
    orvex::report::ReportBand* QRBand4;  // page footer
    orvex::report::ReportElement *ShapeRodape, *QRLabel4, *QRLabel5, *QRSysData1, *QRLabel6, *QRSysData2;

    // Puts the current company's logo into QRImage1, once per report; failures are silent.
    Q_INVOKABLE void CarregaLogotipo();
    void QuickRepBeforePrint() { CarregaLogotipo(); }
    void QRBand2BeforePrint() { CarregaLogotipo(); }
};
