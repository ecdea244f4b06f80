#include "payment/U_FormaPagamentoPDVDetalhe.h"

#include <QFormLayout>

#include "payment/U_FormaPagamentoPDV.h"

QPointer<TF_FormaPagamentoPDVDetalhe> F_FormaPagamentoPDVDetalhe;

TF_FormaPagamentoPDVDetalhe::TF_FormaPagamentoPDVDetalhe(QWidget* parent) : TF_DetailGrid5(parent) {
    setObjectName(QStringLiteral("F_FormaPagamentoPDVDetalhe"));
    setWindowTitle(QStringLiteral("Detalhes Forma de Pagamento"));
    setFixedSize(605, 357);
    auto* form = new QFormLayout(ClientArea);
    auto edit = [&](const char* name, const char* caption) {
        auto* e = new orvex::ui::DBEdit(ClientArea);
        e->setObjectName(QLatin1String(name));
        form->addRow(QString::fromUtf8(caption), e);
        return e;
    };
    dbedtDescricao = edit("dbedtDescricao", "Descrição");
    dbedtTipoBaixa = edit("dbedtTipoBaixa", "Tipo Baixa");
    dbedtHistoricoBanc = edit("dbedtHistoricoBanc", "Histórico Bancário");
    ControleInicial = dbedtDescricao;
}

void TF_FormaPagamentoPDVDetalhe::ligaLista(TF_FormaPagamentoPDV* lista) {
    const QList<QPair<orvex::ui::DBEdit*, const char*>> campos{{dbedtDescricao, "DESCRICAO"},
                                                                {dbedtTipoBaixa, "CODIGO_TIPO_BAIXA"},
                                                                {dbedtHistoricoBanc, "CODIGO_HISTORICO_BANCARIO"}};
    for (const auto& [e, campo] : campos) {
        e->link.setDataSource(lista->DS_MainTable);
        e->link.setDataField(QLatin1String(campo));
    }
}
