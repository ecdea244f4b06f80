#include "payment/U_FormaPagamentoPDV.h"

#include <QHeaderView>
#include <QLayout>
#include <QTableView>

#include "dbroutines/U_RotinasBanco.h"
#include "integration/U_ISDM_LogsIntegracaoPDVOffline.h"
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
    UPD_MainTable->modifySql = {QStringLiteral("update ORVEX_PDV.FORMA_PAGAMENTO"),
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

    bindClick(B_Novo, [this] { B_NovoClick(); });
    B_Localiza->setVisible(false);
    B_Print->setVisible(false);

    MainTable->beforePost = [this](orvex::db::Query&) { MainTableBeforePost(); };

    // The editor lives with the list and is released with it; the module-wide reference names
    // the newest one only.
    Detalhe = new TF_FormaPagamentoPDVDetalhe();
    Detalhe->ligaLista(this);
    F_FormaPagamentoPDVDetalhe = Detalhe;
}

TF_FormaPagamentoPDV::~TF_FormaPagamentoPDV() {
    delete Detalhe.data();  // before the data source its controls are bound to
    try {
        MainTable->close();
    } catch (...) {
    }
}

void TF_FormaPagamentoPDV::cxGrdFormaPgtoDBTV1DblClick() {
    GaranteAberta();
    B_Altera->click();
}

void TF_FormaPagamentoPDV::MainTableAfterInsert() {
    MainTable->fieldByName(QStringLiteral("ID_FORMA_PAGAMENTO"))
        .setAsFloat(ProximoSequence(QStringLiteral("ORVEX_PDV.SQ_FORMA_PAGAMENTO")));
    MainTable->fieldByName(QStringLiteral("CODIGO_FORMA_PAGAMENTO"))
        .setAsFloat(
            ProximoCodigo(QStringLiteral("CODIGO_FORMA_PAGAMENTO"), QStringLiteral("ORVEX_PDV.FORMA_PAGAMENTO")));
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

namespace {
// The three presentations of the validation's messages.
void aviso(const QString& texto) {  // warning dialog with a single Yes
    orvex::ui::messageDlg(texto, orvex::ui::MsgType::Warning, orvex::ui::Btn::Yes);
}
void advertencia(const QString& texto) {  // warning dialog with OK
    orvex::ui::messageDlg(texto, orvex::ui::MsgType::Warning, orvex::ui::Btn::OK);
}
void caixa(const QString& texto) {
    orvex::ui::warningBox(texto, QStringLiteral(" Atenção "));
}

[[noreturn]] void recusa() {
    throw orvex::Abort();
}
}  // namespace

void TF_FormaPagamentoPDV::MainTableBeforePost() {
    orvex::db::Query* t = MainTable;
    auto campo = [t](const char* nome) -> orvex::db::Field& { return t->fieldByName(QLatin1String(nome)); };
    TF_FormaPagamentoPDVDetalhe* editor = Detalhe;

    if (campo("DESCRICAO").asString().trimmed().isEmpty()) {
        aviso(QStringLiteral("É necessário informar uma Descrição !"));
        recusa();
    }
    if (campo("TIPO_PAGAMENTO").asString().isEmpty()) {
        aviso(QStringLiteral("É necessário informar um Tipo de Pagamento !"));
        recusa();
    }
    if (campo("ID_ESPECIE_COBRANCA").asFloat() == 0) {
        aviso(QStringLiteral("É necessário informar uma Espécie de Cobrança !"));
        recusa();
    }
    if (campo("CODIGO_FORMA_PGTO_SEFAZ").isNull()) {
        aviso(QStringLiteral("É necessário informar o Código Sefaz !"));
        recusa();
    }
    const double tipo = campo("TIPO_PAGAMENTO").asFloat();
    if ((tipo == 7 || tipo == 8) && campo("CODIGO_FORMA_PGTO_SEFAZ").asFloat() < 5) {
        aviso(QStringLiteral("Atenção! O Código Sefaz não poderá ser menor que 5 para este Tipo de Pagamento."));
        recusa();
    }
    if (campo("CODIGO_FORMA_PGTO_SEFAZ").asInteger() == 99) {
        const QString desc = campo("DESC_MEIO_PAGAMENTO_SEFAZ").asString();
        if (desc.isEmpty()) {
            advertencia(
                QStringLiteral("Atenção! Quando selecionado o Meio de Pagamento Sefaz igual a 99 - Outros, é "
                               "necessário informar a Descrição do Meio de Pagamento na aba NF-e! Por favor, "
                               "verifique!"));
            recusa();
        }
        if (desc.size() < 2) {
            advertencia(
                QStringLiteral("Atenção! A Descrição do Meio de Pagamento deverá ter no mínimo 2 posições e "
                               "deverá ser diferente de \"OUTROS\"! Por favor, verifique!"));
            recusa();
        }
        if (desc.toUpper() == QLatin1String("OUTROS") || desc.toUpper() == QLatin1String("OUTRAS")) {
            advertencia(
                QStringLiteral("Atenção! A Descrição do Meio de Pagamento deverá ser diferente de \"OUTROS\"! "
                               "Por favor, verifique!"));
            recusa();
        }
    } else {
        campo("DESC_MEIO_PAGAMENTO_SEFAZ").clear();
    }
    const QList<QPair<const char*, const char*>> caixas{{"ABERTURA", "SEQUENCIAL_HIST_ABERTURA"},
                                                        {"FECHAMENTO", "SEQUENCIAL_HIST_FECHAMENTO"},
                                                        {"SANGRIA", "SEQUENCIAL_HIST_SANGRIA"},
                                                        {"SUPRIMENTO", "SEQUENCIAL_HIST_SUPRIMENTOS"}};
    for (const auto& [tipoCaixa, coluna] : caixas) {
        orvex::db::Query q;
        q.setDatabaseName(QStringLiteral("Data_Base"));
        q.setSql({QStringLiteral("SELECT P.CODIGO_EMPRESA "), QStringLiteral("  FROM ORVEX_PDV.PARAMETRO_EMPRESA  P "),
                  QStringLiteral(" WHERE P.%1 = :PCODIGO_HISTORICO ").arg(QLatin1String(coluna)),
                  QStringLiteral(" ORDER BY P.CODIGO_EMPRESA ")});
        q.paramByName(QStringLiteral("PCODIGO_HISTORICO")).setAsFloat(campo("CODIGO_HISTORICO_BANCARIO").asFloat());
        q.open();
        const qint64 empresa = q.isEmpty() ? 0 : q.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger();
        if (empresa > 0) {
            caixa(QStringLiteral("O Histórico Bancário Informado Para a Forma de Pagamento já Existe Informado no \r"
                                 "Cadastro de Parâmetros na aba Movimentação Caixa.\r"
                                 "Para o tipo %1 na Empresa: %2")
                      .arg(QLatin1String(tipoCaixa))
                      .arg(empresa));
            if (editor && editor->dbedtHistoricoBanc->isEnabled() && editor->dbedtHistoricoBanc->isVisible() &&
                !editor->dbedtHistoricoBanc->hasFocus())
                editor->dbedtHistoricoBanc->setFocus();
            recusa();
        }
    }
    if (tipo == 7 || tipo == 8) {
        orvex::db::Query q;
        q.setDatabaseName(QStringLiteral("Data_Base"));
        q.setSql({QStringLiteral("SELECT 1 "), QStringLiteral("  FROM ORVEX_PDV.FORMA_PAGAMENTO  P "),
                  QStringLiteral(" WHERE P.TIPO_PAGAMENTO     = :TIPO_PAGAMENTO "),
                  QStringLiteral("   AND P.ID_FORMA_PAGAMENTO <> :ID_FORMA_PAGAMENTO ")});
        q.paramByName(QStringLiteral("TIPO_PAGAMENTO")).setAsFloat(tipo);
        q.paramByName(QStringLiteral("ID_FORMA_PAGAMENTO")).setAsFloat(campo("ID_FORMA_PAGAMENTO").asFloat());
        q.open();
        if (!q.isEmpty()) {
            caixa(QStringLiteral("Já existe um registro com o mesmo Tipo de Pagamento. Por favor, verifique."));
            recusa();
        }
    }
    // Refused also while the focus is in the settlement-type edit: the record is invalid all the same.
    if (campo("LIQUIDA_TITULO_DATA_EMISSAO").asFloat() == 1 && campo("CODIGO_TIPO_BAIXA").asString().isEmpty()) {
        aviso(QStringLiteral("É necessário informar o Tipo Baixa !"));
        if (editor) editor->dbedtTipoBaixa->setFocus();
        recusa();
    }
}

// Each record operation is first cleared by the point-of-sale guard (company 0: every company).
void TF_FormaPagamentoPDV::B_NovoClick() {
    if (!OperacaoBloqueadaPDV(0)) Detalhe->NovoRegistro(MainTable);
}

void TF_FormaPagamentoPDV::B_AlteraClick() {
    TF_EntryGrid5::B_AlteraClick();
    if (!OperacaoBloqueadaPDV(0)) Detalhe->AlteraRegistro(MainTable);
}

void TF_FormaPagamentoPDV::B_ExcluiClick() {
    TF_EntryGrid5::B_ExcluiClick();
    if (!OperacaoBloqueadaPDV(0)) Detalhe->ExcluiRegistro(MainTable, true, 0);
}
