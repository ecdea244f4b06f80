#pragma once
// The register of the payment methods that the point-of-sale terminals offer: the list window.
#include <QPointer>

#include "framework/C_EntryGrid5.h"

namespace orvex::ui {
class DatasetModel;
class DBGrid;
}  // namespace orvex::ui

class TF_FormaPagamentoPDVDetalhe;

class TF_FormaPagamentoPDV : public TF_EntryGrid5 {
    Q_OBJECT
public:
    explicit TF_FormaPagamentoPDV(QWidget* parent = nullptr);
    ~TF_FormaPagamentoPDV() override;

    orvex::ui::DBGrid* cxGrdFormaPgto;
    orvex::ui::DatasetModel* cxGrdFormaPgtoDBTV1;
    // This list's own record editor, created with the list and released with it.
    QPointer<TF_FormaPagamentoPDVDetalhe> Detalhe;

    // The record operations open the editor on MainTable.
    void B_NovoClick();
    void B_AlteraClick() override;
    void B_ExcluiClick() override;
    // A double click on the grid does what Altera does.
    void cxGrdFormaPgtoDBTV1DblClick();
    void MainTableAfterInsert();
    void MainTableBeforePost();  // the validation of a payment method
    void MainTableBeforeDelete();

    static QStringList listSql();
};

extern QPointer<TF_FormaPagamentoPDV> F_FormaPagamentoPDV;
