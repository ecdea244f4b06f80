#pragma once
// The register of the payment methods that the point-of-sale terminals offer: the list window.
#include <QPointer>

#include "framework/C_EntryGrid5.h"

class QTableView;
namespace orvex::ui {
class DatasetModel;
}

class TF_FormaPagamentoPDV : public TF_EntryGrid5 {
    Q_OBJECT
public:
    explicit TF_FormaPagamentoPDV(QWidget* parent = nullptr);
    ~TF_FormaPagamentoPDV() override;

    QTableView* cxGrdFormaPgto;
    orvex::ui::DatasetModel* cxGrdFormaPgtoDBTV1;

    void MainTableAfterInsert();
    void MainTableBeforeDelete();

    static QStringList listSql();
};

extern QPointer<TF_FormaPagamentoPDV> F_FormaPagamentoPDV;
