/*
 * Defines the payment-method register's list window on the generic register base. A static
 * description gives the table, key, sequence, columns, joined description tables, grid columns and
 * insert defaults. The constructor wires the grid, hides printing, hooks the pre-post validation
 * and pairs the list with its own detail editor. Every post runs MainTableBeforePost, which shows
 * a message and aborts on the first rule that fails, asking the database about clashes of the bank
 * history code and of the Voucher or Ticket type.
 */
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

// Names the most recently created list; set by openRegister, and as a QPointer it reads null once
// that window is deleted.
QPointer<TF_FormaPagamentoPDV> F_FormaPagamentoPDV;

const DescricaoCadastro& TF_FormaPagamentoPDV::descricao() {
    // Built once, on the first call (the first list constructor), and shared by every list window
    // after that.
    static const DescricaoCadastro d = [] {
        DescricaoCadastro d;
        d.tabela = QStringLiteral("ORVEX_PDV.FORMA_PAGAMENTO");
        d.apelido = QStringLiteral("FP");
        d.comentario = QStringLiteral("/*PRG# 9065*/");
        d.chave = QStringLiteral("ID_FORMA_PAGAMENTO");
        d.sequencia = QStringLiteral("ORVEX_PDV.SQ_FORMA_PAGAMENTO");
        d.codigo = QStringLiteral("CODIGO_FORMA_PAGAMENTO");
        // The same limit of 6 that the editor's AjustaTela applies: records coded 6 or less get
        // their description and payment type locked there.
        d.maiorCodigoSistema = 6;
        d.colunas = QStringList{"ID_FORMA_PAGAMENTO",
                                "CODIGO_FORMA_PAGAMENTO",
                                "DESCRICAO",
                                "TIPO_PAGAMENTO",
                                "ATIVO",
                                "ID_ESPECIE_COBRANCA",
                                "CODIGO_HISTORICO_BANCARIO",
                                "CODIGO_TIPO_BAIXA",
                                "CODIGO_FORMA_PGTO_SEFAZ",
                                "INCLUIR_NO_FECHAMENTO",
                                "DESC_MEIO_PAGAMENTO_SEFAZ",
                                "LIQUIDA_TITULO_DATA_EMISSAO"};
        // ESPECIE_COBRANCA and TIPO_BAIXA, the last entry of each join, are the field names that
        // the editor's dbtxtEspecieCobranca and dbtxtTipoBaixa bind to in ligaLista.
        d.juncoes = {
            {"ORVEX_FIN.ESPECIE_COBRANCA", "EC", "ID_ESPECIE_COBRANCA", "ID_ESPECIE_COBRANCA", "DESCRICAO",
             "ESPECIE_COBRANCA"},
            {"ORVEX_FIN.TIPO_BAIXA", "TB", "CODIGO_TIPO_BAIXA", "CODIGO_TIPO_BAIXA", "DESCRICAO", "TIPO_BAIXA"}};
        // Only code and description appear in the list grid; every other column is edited in the
        // detail window.
        d.grade = {{"CODIGO_FORMA_PAGAMENTO", QStringLiteral("Código"), 90},
                   {"DESCRICAO", QStringLiteral("Descrição"), 433}};
        // A new record starts active, included in closing, with Sefaz code 99 and not settled on
        // its issue date; because of 99 the validation then requires a means-of-payment
        // description before the first post.
        d.padroes = {{"ATIVO", 1},
                     {"INCLUIR_NO_FECHAMENTO", 1},
                     {"CODIGO_FORMA_PGTO_SEFAZ", QStringLiteral("99")},
                     {"LIQUIDA_TITULO_DATA_EMISSAO", 0}};
        return d;
    }();
    return d;
}

TF_FormaPagamentoPDV::TF_FormaPagamentoPDV(QWidget* parent)
    : TF_Cadastro(descricao(), QStringLiteral("cxGrdFormaPgto"), parent) {
    setObjectName(QStringLiteral("F_FormaPagamentoPDV"));
    setWindowTitle(QStringLiteral("Forma de Pagamento"));
    resize(549, 319);
    // The grid and its model come from the base; these fields expose them under this form's names.
    cxGrdFormaPgto = Grade;
    cxGrdFormaPgtoDBTV1 = VisaoGrade;
    B_Print->setVisible(false);
    // Every post of the main table goes through the validation below; an orvex::Abort thrown there
    // leaves the hook before the post goes on.
    MainTable->beforePost = [this](orvex::db::Query&) { MainTableBeforePost(); };

    // The editor lives with the list and is released with it; the module-wide reference names
    // the newest one only.
    Detalhe = new TF_FormaPagamentoPDVDetalhe();
    // Binds the editor's controls to this list's DS_MainTable, so both windows work on the same
    // record, before DefineEditor hands the editor to the base.
    Detalhe->ligaLista(this);
    DefineEditor(Detalhe);
    F_FormaPagamentoPDVDetalhe = Detalhe;
}

TF_FormaPagamentoPDV::~TF_FormaPagamentoPDV() = default;

bool TF_FormaPagamentoPDV::OperacaoPermitida() {
    return !OperacaoBloqueadaPDV(0);
}

namespace {
// The three presentations of the validation's messages.
void aviso(const QString& texto) {  // warning dialog with a single Yes
    orvex::ui::messageDlg(texto, orvex::ui::MsgType::Warning, orvex::ui::Btn::Yes);
}
void advertencia(const QString& texto) {  // warning dialog with OK
    orvex::ui::messageDlg(texto, orvex::ui::MsgType::Warning, orvex::ui::Btn::OK);
}
// A warning box titled " Atenção ", used for the clashes found in the database.
void caixa(const QString& texto) {
    orvex::ui::warningBox(texto, QStringLiteral(" Atenção "));
}

// Throws orvex::Abort, which leaves MainTableBeforePost at once, so only the first rule that fails
// is reported.
[[noreturn]] void recusa() {
    throw orvex::Abort();
}
}  // namespace

// Checks run in a fixed order: required fields, the Sefaz code rules, the bank history and payment
// type lookups in the database, then the settlement type.
void TF_FormaPagamentoPDV::MainTableBeforePost() {
    orvex::db::Query* t = MainTable;
    // The lambda hands out the live field by reference, so reads, writes and clears below act on
    // the record being posted.
    auto campo = [t](const char* nome) -> orvex::db::Field& { return t->fieldByName(QLatin1String(nome)); };
    // Read once from the QPointer; it is null when the editor is gone, and every use below checks
    // it.
    TF_FormaPagamentoPDVDetalhe* editor = Detalhe;

    // Trimmed first, so a description of only blanks counts as empty.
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
    // Only a null code is refused here; the default 99 set on insert passes.
    if (campo("CODIGO_FORMA_PGTO_SEFAZ").isNull()) {
        aviso(QStringLiteral("É necessário informar o Código Sefaz !"));
        recusa();
    }
    // 7 and 8 are the Voucher and Ticket values of the editor's radio group.
    const double tipo = campo("TIPO_PAGAMENTO").asFloat();
    // Example: type 8 with Sefaz code 3 is refused; with code 5 it passes.
    if ((tipo == 7 || tipo == 8) && campo("CODIGO_FORMA_PGTO_SEFAZ").asFloat() < 5) {
        aviso(QStringLiteral("Atenção! O Código Sefaz não poderá ser menor que 5 para este Tipo de Pagamento."));
        recusa();
    }
    // Code 99 needs a description of at least 2 characters that is not OUTROS or OUTRAS in any
    // case; any other code clears the description so none is saved with it. Example: "A" is
    // refused by the length check, "outras" by the name check.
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
    // Each cash movement type paired with the company-parameter column that holds its bank history
    // code; a history code already set there for any company is refused here.
    const QList<QPair<const char*, const char*>> caixas{{"ABERTURA", "SEQUENCIAL_HIST_ABERTURA"},
                                                        {"FECHAMENTO", "SEQUENCIAL_HIST_FECHAMENTO"},
                                                        {"SANGRIA", "SEQUENCIAL_HIST_SANGRIA"},
                                                        {"SUPRIMENTO", "SEQUENCIAL_HIST_SUPRIMENTOS"}};
    for (const auto& [tipoCaixa, coluna] : caixas) {
        // A fresh query for each movement type, destroyed at the end of each pass.
        orvex::db::Query q;
        q.setDatabaseName(QStringLiteral("Data_Base"));
        // The column name is spliced into the text and the history code bound as a parameter;
        // ordering by company makes the message report the lowest company code found.
        q.setSql({QStringLiteral("SELECT P.CODIGO_EMPRESA "), QStringLiteral("  FROM ORVEX_PDV.PARAMETRO_EMPRESA  P "),
                  QStringLiteral(" WHERE P.%1 = :PCODIGO_HISTORICO ").arg(QLatin1String(coluna)),
                  QStringLiteral(" ORDER BY P.CODIGO_EMPRESA ")});
        q.paramByName(QStringLiteral("PCODIGO_HISTORICO")).setAsFloat(campo("CODIGO_HISTORICO_BANCARIO").asFloat());
        q.open();
        // An empty result and a company code of 0 both count as no clash.
        const qint64 empresa = q.isEmpty() ? 0 : q.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger();
        if (empresa > 0) {
            caixa(QStringLiteral("O Histórico Bancário Informado Para a Forma de Pagamento já Existe Informado no \r"
                                 "Cadastro de Parâmetros na aba Movimentação Caixa.\r"
                                 "Para o tipo %1 na Empresa: %2")
                      .arg(QLatin1String(tipoCaixa))
                      .arg(empresa));
            // When the editor is open and its history edit can take focus, the user is put back on
            // that field before the post is aborted.
            if (editor && editor->dbedtHistoricoBanc->isEnabled() && editor->dbedtHistoricoBanc->isVisible() &&
                !editor->dbedtHistoricoBanc->hasFocus())
                editor->dbedtHistoricoBanc->setFocus();
            recusa();
        }
    }
    // At most one payment method may hold type 7 or 8: any other record, told apart by id, with
    // the same type refuses the post, while the record being edited never matches itself.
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
        // The editor check covers a list whose editor has already been deleted.
        if (editor) editor->dbedtTipoBaixa->setFocus();
        recusa();
    }
}
