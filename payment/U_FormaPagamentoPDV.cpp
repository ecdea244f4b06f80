#include "payment/U_FormaPagamentoPDV.h"

#include <QHeaderView>
#include <QLayout>
#include <QTableView>

#include "dbroutines/U_RotinasBanco.h"
#include "payment/U_FormaPagamentoPDVDetalhe.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/MessageDialogs.h"

QPointer<TF_FormaPagamentoPDV> F_FormaPagamentoPDV;

QStringList TF_FormaPagamentoPDV::listSql() {
    return {QStringLiteral("SELECT /*PRG# 9065*/ * FROM( "),
            QStringLiteral("SELECT FP.*,"),
            QStringLiteral("EC.DESCRICAO ESPECIE_COBRANCA,"),
            QStringLiteral("TB.DESCRICAO TIPO_BAIXA"),
            QStringLiteral("FROM ORVEX_PDV.FORMA_PAGAMENTO FP,"),
            QStringLiteral("ORVEX_FIN.ESPECIE_COBRANCA EC,"),
            QStringLiteral("ORVEX_FIN.TIPO_BAIXA TB"),
            QStringLiteral("WHERE FP.ID_ESPECIE_COBRANCA = EC.ID_ESPECIE_COBRANCA(+)"),
            QStringLiteral("AND FP.CODIGO_TIPO_BAIXA   = TB.CODIGO_TIPO_BAIXA(+)"),
            QStringLiteral("ORDER BY FP.CODIGO_FORMA_PAGAMENTO"),
            QStringLiteral(")")};
}

TF_FormaPagamentoPDV::TF_FormaPagamentoPDV(QWidget* parent) : TF_EntryGrid5(parent) {
    setObjectName(QStringLiteral("F_FormaPagamentoPDV"));
    setWindowTitle(QStringLiteral("Forma de Pagamento"));
    resize(549, 319);
    MainTable->setSql(listSql());
    UPD_MainTable->modifySql = {
        QStringLiteral("update ORVEX_PDV.FORMA_PAGAMENTO"),
        QStringLiteral("set"),
        QStringLiteral("  ID_FORMA_PAGAMENTO = :ID_FORMA_PAGAMENTO,"),
        QStringLiteral("  CODIGO_FORMA_PAGAMENTO = :CODIGO_FORMA_PAGAMENTO,"),
        QStringLiteral("  DESCRICAO = :DESCRICAO,"),
        QStringLiteral("  TIPO_PAGAMENTO = :TIPO_PAGAMENTO,"),
        QStringLiteral("  ATIVO = :ATIVO,"),
        QStringLiteral("  ID_ESPECIE_COBRANCA = :ID_ESPECIE_COBRANCA,"),
        QStringLiteral("  CODIGO_HISTORICO_BANCARIO = :CODIGO_HISTORICO_BANCARIO,"),
        QStringLiteral("  CODIGO_TIPO_BAIXA = :CODIGO_TIPO_BAIXA,"),
        QStringLiteral("  CODIGO_FORMA_PGTO_SEFAZ = :CODIGO_FORMA_PGTO_SEFAZ,"),
        QStringLiteral("  INCLUIR_NO_FECHAMENTO = :INCLUIR_NO_FECHAMENTO,"),
        QStringLiteral("  DESC_MEIO_PAGAMENTO_SEFAZ = :DESC_MEIO_PAGAMENTO_SEFAZ,"),
        QStringLiteral("  LIQUIDA_TITULO_DATA_EMISSAO = :LIQUIDA_TITULO_DATA_EMISSAO"),
        QStringLiteral("where"),
        QStringLiteral("  ID_FORMA_PAGAMENTO = :OLD_ID_FORMA_PAGAMENTO")};
    UPD_MainTable->insertSql = {
        QStringLiteral("insert into ORVEX_PDV.FORMA_PAGAMENTO"),
        QStringLiteral("  (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, DESCRICAO, TIPO_PAGAMENTO, ATIVO, "
                       "ID_ESPECIE_COBRANCA, CODIGO_HISTORICO_BANCARIO, CODIGO_TIPO_BAIXA, CODIGO_FORMA_PGTO_SEFAZ, "
                       "INCLUIR_NO_FECHAMENTO, DESC_MEIO_PAGAMENTO_SEFAZ, LIQUIDA_TITULO_DATA_EMISSAO)"),
        QStringLiteral("values"),
        QStringLiteral("  (:ID_FORMA_PAGAMENTO, :CODIGO_FORMA_PAGAMENTO, :DESCRICAO, :TIPO_PAGAMENTO, :ATIVO, "
                       ":ID_ESPECIE_COBRANCA, :CODIGO_HISTORICO_BANCARIO, :CODIGO_TIPO_BAIXA, "
                       ":CODIGO_FORMA_PGTO_SEFAZ, :INCLUIR_NO_FECHAMENTO, :DESC_MEIO_PAGAMENTO_SEFAZ, "
                       ":LIQUIDA_TITULO_DATA_EMISSAO)")};
    UPD_MainTable->deleteSql = {QStringLiteral("delete from ORVEX_PDV.FORMA_PAGAMENTO"), QStringLiteral("where"),
                                QStringLiteral("  ID_FORMA_PAGAMENTO = :OLD_ID_FORMA_PAGAMENTO")};
    MainTable->afterInsert = [this](orvex::db::Query&) { MainTableAfterInsert(); };
    MainTable->beforeDelete = [this](orvex::db::Query&) { MainTableBeforeDelete(); };

    cxGrdFormaPgto = new orvex::ui::DBGrid(ClientArea);
    cxGrdFormaPgto->setObjectName(QStringLiteral("cxGrdFormaPgto"));
    cxGrdFormaPgto->setDataSource(DS_MainTable);
    cxGrdFormaPgtoDBTV1 = cxGrdFormaPgto->datasetModel();
    cxGrdFormaPgtoDBTV1->setObjectName(QStringLiteral("cxGrdFormaPgtoDBTV1"));
    cxGrdFormaPgtoDBTV1->setFieldColumns({QStringLiteral("CODIGO_FORMA_PAGAMENTO"), QStringLiteral("DESCRICAO")},
                                         {QStringLiteral("Código"), QStringLiteral("Descrição")});
    cxGrdFormaPgto->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrdFormaPgto->verticalHeader()->hide();
    cxGrdFormaPgto->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    cxGrdFormaPgto->OnTitleClick = [this](int column) { CliqueTitulo(cxGrdFormaPgto, column); };
    connect(cxGrdFormaPgto, &QAbstractItemView::doubleClicked, this,
            [this] { orvex::ui::Application::instance().guard([this] { cxGrdFormaPgtoDBTV1DblClick(); }); });
    ClientArea->layout()->addWidget(cxGrdFormaPgto);
    connect(cxGrdFormaPgtoDBTV1, &QAbstractItemModel::modelReset, this, [this] {
        cxGrdFormaPgto->setColumnWidth(0, 90);
        cxGrdFormaPgto->setColumnWidth(1, 433);
    });

    B_Localiza->setVisible(false);
    B_Print->setVisible(false);

    // The editor lives with the list and is released with it.
    F_FormaPagamentoPDVDetalhe = orvex::ui::Application::instance().own(new TF_FormaPagamentoPDVDetalhe());
}

TF_FormaPagamentoPDV::~TF_FormaPagamentoPDV() {
    try {
        MainTable->close();
    } catch (...) {
    }
    if (F_FormaPagamentoPDVDetalhe) F_FormaPagamentoPDVDetalhe->deleteLater();
}

void TF_FormaPagamentoPDV::MainTableAfterInsert() {
    MainTable->fieldByName(QStringLiteral("ID_FORMA_PAGAMENTO"))
        .setAsFloat(ProximoSequence(QStringLiteral("ORVEX_PDV.SQ_FORMA_PAGAMENTO")));
    MainTable->fieldByName(QStringLiteral("CODIGO_FORMA_PAGAMENTO"))
        .setAsFloat(ProximoCodigo(QStringLiteral("CODIGO_FORMA_PAGAMENTO"), QStringLiteral("ORVEX_PDV.FORMA_PAGAMENTO")));
    MainTable->fieldByName(QStringLiteral("ATIVO")).setAsInteger(1);
    MainTable->fieldByName(QStringLiteral("INCLUIR_NO_FECHAMENTO")).setAsInteger(1);
    MainTable->fieldByName(QStringLiteral("CODIGO_FORMA_PGTO_SEFAZ")).setAsString(QStringLiteral("99"));
    MainTable->fieldByName(QStringLiteral("LIQUIDA_TITULO_DATA_EMISSAO")).setAsInteger(0);
}

void TF_FormaPagamentoPDV::MainTableBeforeDelete() {
    if (MainTable->fieldByName(QStringLiteral("CODIGO_FORMA_PAGAMENTO")).asInteger() <= 6) {
        orvex::ui::warningBox(QStringLiteral("Exclusão não Permitida !\rRegistro Padrão do Sistema."),
                              QStringLiteral(" Atenção "));
        throw orvex::Abort();
    }
}
