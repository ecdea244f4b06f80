#pragma once
// The register of the payment methods that the point-of-sale terminals offer: the list window.
#include <QPointer>

#include "framework/C_Cadastro5.h"

namespace orvex::ui {
class DatasetModel;
class DBGrid;
}  // namespace orvex::ui

class TF_FormaPagamentoPDVDetalhe;

class TF_FormaPagamentoPDV : public TF_Cadastro {
    Q_OBJECT
public:
    explicit TF_FormaPagamentoPDV(QWidget* parent = nullptr);
    ~TF_FormaPagamentoPDV() override;

    orvex::ui::DBGrid* cxGrdFormaPgto;
    orvex::ui::DatasetModel* cxGrdFormaPgtoDBTV1;
    // This list's own record editor, created with the list and released with it.
    QPointer<TF_FormaPagamentoPDVDetalhe> Detalhe;

    // A double click on the grid does what Altera does.
    void cxGrdFormaPgtoDBTV1DblClick() { GradeDblClick(); }
    void MainTableAfterInsert() { AposInserir(); }
    void MainTableBeforePost();  // the validation of a payment method
    void MainTableBeforeDelete() { AntesDeExcluir(); }

    // The register: its table, statements, grid and defaults.
    static const DescricaoCadastro& descricao();
    static QStringList listSql() { return descricao().listaSql(); }

protected:
    // Each record operation is first cleared by the point-of-sale guard (company 0: every company).
    bool OperacaoPermitida() override;
};

extern QPointer<TF_FormaPagamentoPDV> F_FormaPagamentoPDV;
