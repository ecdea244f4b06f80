/*
 * Builds the payment-method detail editor on the DetailGrid5 base: three panels of data-bound
 * controls (top fields, the settlement-on-issue checkbox, the client fields), a query listing NF-e
 * means of payment, and three lookup buttons. After ligaLista the controls are bound to the list's
 * DS_MainTable and tabela() returns that list's table. The exit handlers of the three code edits
 * check the typed code against the database and either fill the description or clear the code and
 * return focus; the Sefaz combo enables the description edit only for 99. FormShow, B_NovoClick
 * and the type radio group lock and show controls from the record's code and type.
 */
#include "payment/U_FormaPagamentoPDVDetalhe.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "dbroutines/U_RotinasBanco.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/U_Componentes.h"
#include "payment/U_FormaPagamentoPDV.h"
#include "platform/ui/Application.h"
#include "platform/ui/ToolBand.h"
#include "platform/ui/MessageDialogs.h"

// Module-wide reference to the newest editor, set by the list's constructor; as a QPointer it
// reads null once that editor is deleted.
QPointer<TF_FormaPagamentoPDVDetalhe> F_FormaPagamentoPDVDetalhe;

namespace {
// Converts the UTF-8 caption before Rotulo builds the label, so accented captions come out right.
QLabel* rotulo(QWidget* parent, const char* name, const char* caption) {
    return Rotulo(parent, name, QString::fromUtf8(caption));
}
}  // namespace

TF_FormaPagamentoPDVDetalhe::TF_FormaPagamentoPDVDetalhe(QWidget* parent) : TF_DetailGrid5(parent) {
    setObjectName(QStringLiteral("F_FormaPagamentoPDVDetalhe"));
    setWindowTitle(QStringLiteral("Detalhes Forma de Pagamento"));
    setFixedSize(605, 357);
    // Handed to the base: the code column and table of this register, the same ones descricao()
    // gives the list.
    CampoCodigo = QStringLiteral("CODIGO_FORMA_PAGAMENTO");
    TabelaCodigo = QStringLiteral("ORVEX_PDV.FORMA_PAGAMENTO");
    auto* col = new QVBoxLayout(ClientArea);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    Pn_Top = new QFrame(ClientArea);
    Pn_Top->setObjectName(QStringLiteral("Pn_Top"));
    Pn_Top->setFixedHeight(156);
    auto* top = new QGridLayout(Pn_Top);
    Label1 = rotulo(Pn_Top, "Label1", "Código");
    dbtxtCodigo = new orvex::ui::DBText(Pn_Top);
    dbtxtCodigo->setObjectName(QStringLiteral("dbtxtCodigo"));
    NegritoAzul(dbtxtCodigo);
    Label2 = rotulo(Pn_Top, "Label2", "Descrição");
    dbedtDescricao = new orvex::ui::DBEdit(Pn_Top);
    dbedtDescricao->setObjectName(QStringLiteral("dbedtDescricao"));
    Label3 = rotulo(Pn_Top, "Label3", "Tipo Pagamento");
    dbrgTipoPgto = new orvex::ui::DBRadioGroup(Pn_Top);
    dbrgTipoPgto->setObjectName(QStringLiteral("dbrgTipoPgto"));
    // Each shown caption pairs with the stored TIPO_PAGAMENTO value in the same position: Dinheiro
    // 1, Outros 4, Cheque 2, Voucher 7, Duplicata 6, PIX 9, Ticket 8, Boleto 10, Cartão 3, A Prazo
    // 11. Item positions, not values, are what AjustaTela disables.
    dbrgTipoPgto->setItems(
        {"Dinheiro", "Outros", "Cheque", "Voucher", "Duplicata", "PIX", "Ticket", "Boleto", "Cartão", "A Prazo"},
        {"1", "4", "2", "7", "6", "9", "8", "10", "3", "11"}, 5);
    dbcbAtiva = new orvex::ui::DBCheckBox(Pn_Top);
    dbcbAtiva->setObjectName(QStringLiteral("dbcbAtiva"));
    dbcbAtiva->setText(QStringLiteral("Ativa"));
    Label5 = rotulo(Pn_Top, "Label5", "Espécie Cobrança");
    dbedtEspecieCobranca = new orvex::ui::DBEdit(Pn_Top);
    dbedtEspecieCobranca->setObjectName(QStringLiteral("dbedtEspecieCobranca"));
    dbedtEspecieCobranca->setFixedWidth(70);
    btnEspecieCobranca = new QPushButton(QStringLiteral("…"), Pn_Top);
    btnEspecieCobranca->setObjectName(QStringLiteral("btnEspecieCobranca"));
    btnEspecieCobranca->setFixedSize(22, 22);
    // The lookup buttons take no focus, so clicking one does not move focus out of the edit being
    // typed in.
    btnEspecieCobranca->setFocusPolicy(Qt::NoFocus);
    dbtxtEspecieCobranca = new orvex::ui::DBText(Pn_Top);
    dbtxtEspecieCobranca->setObjectName(QStringLiteral("dbtxtEspecieCobranca"));
    NegritoAzul(dbtxtEspecieCobranca);
    top->addWidget(Label1, 0, 0);
    top->addWidget(dbtxtCodigo, 0, 1, 1, 3);
    top->addWidget(Label2, 1, 0);
    top->addWidget(dbedtDescricao, 1, 1, 1, 3);
    top->addWidget(dbcbAtiva, 1, 4);
    top->addWidget(Label3, 2, 0, Qt::AlignTop);
    top->addWidget(dbrgTipoPgto, 2, 1, 1, 4);
    top->addWidget(Label5, 3, 0);
    top->addWidget(dbedtEspecieCobranca, 3, 1);
    top->addWidget(btnEspecieCobranca, 3, 2);
    top->addWidget(dbtxtEspecieCobranca, 3, 3, 1, 2);
    col->addWidget(Pn_Top);

    Pn_LiquidaTitulo = new QFrame(ClientArea);
    Pn_LiquidaTitulo->setObjectName(QStringLiteral("Pn_LiquidaTitulo"));
    Pn_LiquidaTitulo->setFixedHeight(19 + 6);
    auto* lt = new QHBoxLayout(Pn_LiquidaTitulo);
    lt->setContentsMargins(9, 0, 9, 0);
    dbChkLiquidaTituloNaDataEmissao = new orvex::ui::DBCheckBox(Pn_LiquidaTitulo);
    dbChkLiquidaTituloNaDataEmissao->setObjectName(QStringLiteral("dbChkLiquidaTituloNaDataEmissao"));
    dbChkLiquidaTituloNaDataEmissao->setText(QStringLiteral("Liquida Título na Data de Emissão"));
    lt->addWidget(dbChkLiquidaTituloNaDataEmissao);
    col->addWidget(Pn_LiquidaTitulo);

    Pn_Client = new QFrame(ClientArea);
    Pn_Client->setObjectName(QStringLiteral("Pn_Client"));
    auto* cl = new QGridLayout(Pn_Client);
    Label6 = rotulo(Pn_Client, "Label6", "Tipo Baixa");
    dbedtTipoBaixa = new orvex::ui::DBEdit(Pn_Client);
    dbedtTipoBaixa->setObjectName(QStringLiteral("dbedtTipoBaixa"));
    dbedtTipoBaixa->setFixedWidth(70);
    btnTipoBaixa = new QPushButton(QStringLiteral("…"), Pn_Client);
    btnTipoBaixa->setObjectName(QStringLiteral("btnTipoBaixa"));
    btnTipoBaixa->setFixedSize(22, 22);
    btnTipoBaixa->setFocusPolicy(Qt::NoFocus);
    dbtxtTipoBaixa = new orvex::ui::DBText(Pn_Client);
    dbtxtTipoBaixa->setObjectName(QStringLiteral("dbtxtTipoBaixa"));
    NegritoAzul(dbtxtTipoBaixa);
    Label7 = rotulo(Pn_Client, "Label7", "Histórico Bancário");
    dbedtHistoricoBanc = new orvex::ui::DBEdit(Pn_Client);
    dbedtHistoricoBanc->setObjectName(QStringLiteral("dbedtHistoricoBanc"));
    dbedtHistoricoBanc->setFixedWidth(70);
    btnHistoricoBanc = new QPushButton(QStringLiteral("…"), Pn_Client);
    btnHistoricoBanc->setObjectName(QStringLiteral("btnHistoricoBanc"));
    btnHistoricoBanc->setFixedSize(22, 22);
    btnHistoricoBanc->setFocusPolicy(Qt::NoFocus);
    // The history description is a plain label, not a field: dbedtHistoricoBancExit writes it and
    // the record does not hold it.
    lblHistoricoBanc = rotulo(Pn_Client, "lblHistoricoBanc", "<Descrição Histórico Bancário>");
    NegritoAzul(lblHistoricoBanc);
    lblCODIGO_PAGAMENTO_SEFAZ = rotulo(Pn_Client, "lblCODIGO_PAGAMENTO_SEFAZ", "Meio Pagamento SEFAZ");
    edtCODIGO_PAGAMENTO_SEFAZ = new orvex::ui::DBLookupComboBox(Pn_Client);
    edtCODIGO_PAGAMENTO_SEFAZ->setObjectName(QStringLiteral("edtCODIGO_PAGAMENTO_SEFAZ"));
    lblDescricaoMeioPagamento = rotulo(Pn_Client, "lblDescricaoMeioPagamento", "Descrição Meio Pagamento");
    dbeDescricaoMeioPagamento = new orvex::ui::DBEdit(Pn_Client);
    dbeDescricaoMeioPagamento->setObjectName(QStringLiteral("dbeDescricaoMeioPagamento"));
    // Text is upper-cased as typed; the list's validation upper-cases it again before its
    // OUTROS/OUTRAS check.
    dbeDescricaoMeioPagamento->upperCase = true;
    dbChkIncluirNoFechamento = new orvex::ui::DBCheckBox(Pn_Client);
    dbChkIncluirNoFechamento->setObjectName(QStringLiteral("dbChkIncluirNoFechamento"));
    dbChkIncluirNoFechamento->setText(QStringLiteral("Incluir no Movimento Bancário de Fechamento"));
    cl->addWidget(Label6, 0, 0);
    cl->addWidget(dbedtTipoBaixa, 0, 1);
    cl->addWidget(btnTipoBaixa, 0, 2);
    cl->addWidget(dbtxtTipoBaixa, 0, 3);
    cl->addWidget(Label7, 1, 0);
    cl->addWidget(dbedtHistoricoBanc, 1, 1);
    cl->addWidget(btnHistoricoBanc, 1, 2);
    cl->addWidget(lblHistoricoBanc, 1, 3);
    cl->addWidget(lblCODIGO_PAGAMENTO_SEFAZ, 2, 0);
    cl->addWidget(edtCODIGO_PAGAMENTO_SEFAZ, 2, 1, 1, 3);
    cl->addWidget(lblDescricaoMeioPagamento, 3, 0);
    cl->addWidget(dbeDescricaoMeioPagamento, 3, 1, 1, 3);
    cl->addWidget(dbChkIncluirNoFechamento, 4, 0, 1, 4);
    cl->setColumnStretch(3, 1);
    cl->setRowStretch(5, 1);
    col->addWidget(Pn_Client, 1);

    // Source of the Sefaz combo's list: FormShow makes the combo store CODIGO and show
    // FORMA_PAGAMENTO, the code and description joined with " - ".
    Q_CodigoSefaz = new orvex::db::Query(this);
    Q_CodigoSefaz->setObjectName(QStringLiteral("Q_CodigoSefaz"));
    Q_CodigoSefaz->setDatabaseName(QStringLiteral("Data_Base"));
    Q_CodigoSefaz->setSql({QStringLiteral("SELECT CODIGO,"), QStringLiteral("DESCRICAO,"),
                           QStringLiteral("CODIGO || ' - ' || DESCRICAO FORMA_PAGAMENTO"),
                           QStringLiteral("FROM ORVEX_FIN.V_MEIO_PAGAMENTO_NFE"), QStringLiteral("ORDER BY CODIGO")});
    ds_CodigoSefaz = new orvex::db::DataSource(this);
    ds_CodigoSefaz->setObjectName(QStringLiteral("ds_CodigoSefaz"));
    ds_CodigoSefaz->setDataSet(Q_CodigoSefaz);

    // Tab order of the panels: top, then the settlement panel, then the client panel.
    setTabOrder(dbedtDescricao, dbcbAtiva);
    // Only these pairs are set; the other controls keep Qt's default order, the order they were
    // created in.
    setTabOrder(dbedtTipoBaixa, dbedtHistoricoBanc);
    setTabOrder(dbedtHistoricoBanc, edtCODIGO_PAGAMENTO_SEFAZ);
    setTabOrder(edtCODIGO_PAGAMENTO_SEFAZ, dbeDescricaoMeioPagamento);
    setTabOrder(dbeDescricaoMeioPagamento, dbChkIncluirNoFechamento);

    // A change of type re-applies the Duplicata lock and the settlement panel at once, not when
    // the group loses focus.
    dbrgTipoPgto->OnChange = [this] { dbrgTipoPgtoPropertiesChange(); };
    // These OnExit hooks are also what pesquisa calls after a lookup, and what closeWithoutSaving
    // takes away from the focused edit while the module closes its windows.
    dbedtEspecieCobranca->OnExit = [this](QObject*) { dbedtEspecieCobrancaExit(); };
    dbedtTipoBaixa->OnExit = [this](QObject*) { dbedtTipoBaixaExit(); };
    dbedtHistoricoBanc->OnExit = [this](QObject*) { dbedtHistoricoBancExit(); };
    auto& app = orvex::ui::Application::instance();
    // The combo is re-checked on three events: an item activated, the drop-down closed, and focus
    // entering or leaving it; each runs inside app.guard.
    connect(edtCODIGO_PAGAMENTO_SEFAZ, &QComboBox::activated, this,
            [this, &app] { app.guard([this] { edtCODIGO_PAGAMENTO_SEFAZExit(); }); });
    edtCODIGO_PAGAMENTO_SEFAZ->OnCloseUp = [this, &app] { app.guard([this] { edtCODIGO_PAGAMENTO_SEFAZExit(); }); };
    // Entering and leaving the means-of-payment list re-evaluate its description edit.
    m_focoMeioPagamento =
        connect(qApp, &QApplication::focusChanged, this, [this, &app](QWidget* antes, QWidget* agora) {
            // Only focus changes that touch the combo count; the connection lives on qApp and is
            // kept in m_focoMeioPagamento so the destructor can cut it.
            if (antes == edtCODIGO_PAGAMENTO_SEFAZ || agora == edtCODIGO_PAGAMENTO_SEFAZ)
                app.guard([this] { edtCODIGO_PAGAMENTO_SEFAZExit(); });
        });
    // The three lookups: by button, or F3 in the code edit while its button is enabled.
    for (auto [botao, edit] :
         {std::pair{btnEspecieCobranca, dbedtEspecieCobranca}, std::pair{btnTipoBaixa, dbedtTipoBaixa},
          std::pair{btnHistoricoBanc, dbedtHistoricoBanc}}) {
        // Each button captures its own pointer, so pesquisa can tell which lookup to run.
        connect(botao, &QPushButton::clicked, this, [this, b = botao, &app] { app.guard([this, b] { pesquisa(b); }); });
        LigaF3(edit, botao);
        botao->setText({});  // the search picture, the same on the three
        botao->setIcon(orvex::ui::commandIcon(QStringLiteral("B_Localiza")));
    }
    // Focus starts on the description; FormShow sets this again on each showing.
    ControleInicial = dbedtDescricao;
}

// Picks the lookup from the button: species and history by identity, any other button falling to
// the settlement type. F_PesquisaGlobal5 runs the SQL; on a pick the value goes into the list's
// record, then the edit is refocused and its OnExit called so the description is fetched at once.
void TF_FormaPagamentoPDVDetalhe::pesquisa(QPushButton* botao) {
    struct Busca {
        orvex::ui::DBEdit* edit;
        const char* campo;
        QString sql;
        int campoPesquisa, operador;
    };
    Busca b;
    if (botao == btnEspecieCobranca) {
        b = {dbedtEspecieCobranca, "ID_ESPECIE_COBRANCA",
             QStringLiteral("SELECT /*PRG# 9066*/ ID_ESPECIE_COBRANCA \"Código\", DESCRICAO \"Descrição\" "
                            "FROM ORVEX_FIN.ESPECIE_COBRANCA ORDER BY DESCRICAO"),
             2, 3};
    } else if (botao == btnHistoricoBanc) {
        b = {dbedtHistoricoBanc, "CODIGO_HISTORICO_BANCARIO",
             QStringLiteral("SELECT /*PRG# 9066*/ HB.CODIGO_HISTORICO_BANCARIO \"Código\", HB.DESCRICAO \"Descrição\" "
                            "FROM ORVEX_FIN.HISTORICO_BANCARIO HB, ORVEX_FIN.ESPECIE_MOVIMENTO EM "
                            "WHERE HB.CODIGO_ESPECIE_MOVIMENTO = EM.CODIGO_ESPECIE_MOVIMENTO AND EM.TIPO = 'C' "
                            "AND HB.GERA_CREDITO_INDEFINIDO = 0"),
             1, 1};
    } else {
        // The allowed kinds from ListaTiposBaixa are spliced into the IN list; for types without a
        // rule the list is the column TIPO itself, so "TIPO IN ( TIPO )" lets through every row
        // whose TIPO is not null.
        b = {dbedtTipoBaixa, "CODIGO_TIPO_BAIXA",
             QStringLiteral("SELECT /*PRG# 9066*/ CODIGO_TIPO_BAIXA \"Código\", DESCRICAO \"Descrição\", "
                            "DECODE(TIPO, 'C', 'Cheque Pré-Datado', 'B', 'Banco', 'N', 'Cancelamento', 'D', 'A Vista', "
                            "'F', 'Desconto Folha', 'V', 'Conversão', 'P', 'Nota Promissória') \"Tipo\" "
                            "FROM ORVEX_FIN.TIPO_BAIXA WHERE TIPO IN ( ") +
                 ListaTiposBaixa() + QStringLiteral(" ) AND RECEBER = 1 ORDER BY DESCRICAO"),
             2, 3};
    }
    b.edit->setFocus();
    const QVariant valor = F_PesquisaGlobal5->Open(b.sql, 1, b.campoPesquisa, b.operador, true, QString());
    // A cancelled search gives a null or invalid value and leaves the record untouched.
    if (valor.isNull() || !valor.isValid()) return;
    orvex::db::Query* t = tabela();
    // A record already being inserted or edited is written as it is; only a browsing one is put
    // into edit first.
    if (t->state() == orvex::db::DataSetState::Browse) t->edit();
    // The picked value is stored as text whatever its type.
    t->fieldByName(QLatin1String(b.campo)).setAsString(orvex::db::Field::toText(valor, orvex::db::FieldType::String));
    b.edit->setFocus();
    // The button is passed as sender; the exit hook reads the code just written and fills its
    // description or clears a code that does not match.
    if (b.edit->OnExit) b.edit->OnExit(botao);
}

TF_FormaPagamentoPDVDetalhe::~TF_FormaPagamentoPDVDetalhe() {
    // Focus moves while the window's widgets go away: nothing of this class may run then.
    disconnect(m_focoMeioPagamento);
    // OnCloseUp and OnExit are plain callbacks stored on the controls, not Qt connections, so they
    // are emptied here by hand.
    edtCODIGO_PAGAMENTO_SEFAZ->OnCloseUp = nullptr;
    for (auto* e : {dbedtEspecieCobranca, dbedtTipoBaixa, dbedtHistoricoBanc}) e->OnExit = nullptr;
}

// Binds each control to the list's data source so the editor edits the list's current record, and
// keeps the list for tabela(). ESPECIE_COBRANCA and TIPO_BAIXA are the list's joined description
// columns, which the exit handlers overwrite while editing.
void TF_FormaPagamentoPDVDetalhe::ligaLista(TF_FormaPagamentoPDV* lista) {
    m_lista = lista;
    orvex::db::DataSource* ds = lista->DS_MainTable;
    const QList<QPair<orvex::ui::FieldLink*, const char*>> campos{
        {&dbtxtCodigo->link, "CODIGO_FORMA_PAGAMENTO"},
        {&dbedtDescricao->link, "DESCRICAO"},
        {&dbrgTipoPgto->link, "TIPO_PAGAMENTO"},
        {&dbcbAtiva->link, "ATIVO"},
        {&dbedtEspecieCobranca->link, "ID_ESPECIE_COBRANCA"},
        {&dbtxtEspecieCobranca->link, "ESPECIE_COBRANCA"},
        {&dbChkLiquidaTituloNaDataEmissao->link, "LIQUIDA_TITULO_DATA_EMISSAO"},
        {&dbedtTipoBaixa->link, "CODIGO_TIPO_BAIXA"},
        {&dbtxtTipoBaixa->link, "TIPO_BAIXA"},
        {&dbedtHistoricoBanc->link, "CODIGO_HISTORICO_BANCARIO"},
        {&edtCODIGO_PAGAMENTO_SEFAZ->link, "CODIGO_FORMA_PGTO_SEFAZ"},
        {&dbeDescricaoMeioPagamento->link, "DESC_MEIO_PAGAMENTO_SEFAZ"},
        {&dbChkIncluirNoFechamento->link, "INCLUIR_NO_FECHAMENTO"}};
    for (const auto& [link, campo] : campos) {
        link->setDataSource(ds);
        link->setDataField(QLatin1String(campo));
    }
}

// Prefers the linked list's table; while m_lista is null, before ligaLista, the base's Tabela is
// used.
orvex::db::Query* TF_FormaPagamentoPDVDetalhe::tabela() const {
    return m_lista ? m_lista->MainTable : Tabela;
}

// Turns the payment type into the SQL list of allowed settlement kinds: Cheque (2) allows 'C';
// Dinheiro, Cartão and Outros (1, 3, 4) allow 'B' and 'N'; any other type gives the column name
// TIPO, which matches every kind. pesquisa and dbedtTipoBaixaExit splice the text into their SQL,
// and the exit handler picks its warning by it.
QString TF_FormaPagamentoPDVDetalhe::ListaTiposBaixa() const {
    switch (tabela()->fieldByName(QStringLiteral("TIPO_PAGAMENTO")).asInteger()) {
        case 2:
            return QStringLiteral("'C'");
        case 1:
        case 3:
        case 4:
            return QStringLiteral("'B','N'");
        default:
            return QStringLiteral("TIPO");
    }
}

// On each showing: the base's show first, then the Sefaz list is attached if its query is not
// active yet, the screen is locked from code and type, and the three exit checks refill the
// descriptions of the current record.
void TF_FormaPagamentoPDVDetalhe::FormShow() {
    ControleInicial = dbedtDescricao;
    TF_DetailGrid5::FormShow();
    if (!Q_CodigoSefaz->active()) edtCODIGO_PAGAMENTO_SEFAZ->setListSource(ds_CodigoSefaz, "CODIGO", "FORMA_PAGAMENTO");
    AjustaTela();
    AplicaTravaDuplicata(tabela()->fieldByName(QStringLiteral("TIPO_PAGAMENTO")).asInteger());
    // Called with no focus change; in Browse state their writes are skipped, so a stored code that
    // is no longer valid only shows its warning.
    dbedtEspecieCobrancaExit();
    dbedtHistoricoBancExit();
    dbedtTipoBaixaExit();
}

void TF_FormaPagamentoPDVDetalhe::FormActivate() {
    TF_DetailGrid5::FormActivate();
    // A read-only viewing leaves the description read-only whatever the means of payment.
    if (!EmConsulta()) edtCODIGO_PAGAMENTO_SEFAZExit();
}

// After the base starts a new record, the locks are recomputed from that record's values.
void TF_FormaPagamentoPDVDetalhe::B_NovoClick(QObject* sender) {
    TF_DetailGrid5::B_NovoClick(sender);
    AjustaTela();
    AplicaTravaDuplicata(tabela()->fieldByName(QStringLiteral("TIPO_PAGAMENTO")).asInteger());
}

// Records coded 6 or less keep description and type locked; higher codes unlock the description
// and allow changing the type only while inserting. Example: a new record coded 7 in Insert state
// gets an editable type, and the same record reopened for edit does not.
void TF_FormaPagamentoPDVDetalhe::AjustaTela() {
    orvex::db::Query* t = tabela();
    if (t->fieldByName(QStringLiteral("CODIGO_FORMA_PAGAMENTO")).asInteger() <= 6) {
        TravaEdit(dbedtDescricao, true);
        dbrgTipoPgto->setEnabled(false);
    } else {
        TravaEdit(dbedtDescricao, false);
        dbrgTipoPgto->setEnabled(t->state() == orvex::db::DataSetState::Insert);
    }
    // Items 0, 2 and 4 are disabled whatever the record.
    for (int item : {0, 2, 4}) dbrgTipoPgto->button(item)->setEnabled(false);  // Dinheiro, Cheque, Duplicata
    const qint64 tipo = t->fieldByName(QStringLiteral("TIPO_PAGAMENTO")).asInteger();
    // The settlement panel is hidden for type 0 (none set) and 3 (Cartão).
    MostraLiquidaTitulo(tipo != 0 && tipo != 3);
}

void TF_FormaPagamentoPDVDetalhe::MostraLiquidaTitulo(bool mostra) {
    Pn_LiquidaTitulo->setVisible(mostra);
}

void TF_FormaPagamentoPDVDetalhe::dbrgTipoPgtoPropertiesChange() {
    const qint64 tipo = tabela()->fieldByName(QStringLiteral("TIPO_PAGAMENTO")).asInteger();
    AplicaTravaDuplicata(tipo);
    // On a change of type only 3 (Cartão) hides the settlement panel; any other value shows it.
    MostraLiquidaTitulo(tipo != 3);
}

// Duplicata (6) locks the settlement-type and bank-history edits and disables their lookup
// buttons, which also stops F3 there; any other type releases them.
void TF_FormaPagamentoPDVDetalhe::AplicaTravaDuplicata(qint64 tipo) {
    const bool duplicata = tipo == 6;
    TravaEdit(dbedtTipoBaixa, duplicata);
    TravaEdit(dbedtHistoricoBanc, duplicata);
    btnTipoBaixa->setEnabled(!duplicata);
    btnHistoricoBanc->setEnabled(!duplicata);
}

// Fills ESPECIE_COBRANCA from the typed id: placeholder text when the edit is empty, the
// description when found; otherwise a warning, the id and description reset and focus returned to
// the edit. In Browse state escreve writes nothing, so only the lookup and the warning happen.
void TF_FormaPagamentoPDVDetalhe::dbedtEspecieCobrancaExit() {
    orvex::db::Query* t = tabela();
    auto& descricao = t->fieldByName(QStringLiteral("ESPECIE_COBRANCA"));
    auto escreve = [t](orvex::db::Field& f, const QString& v) {
        if (t->state() == orvex::db::DataSetState::Browse) return;  // nothing to write outside editing
        f.setAsString(v);
    };
    if (dbedtEspecieCobranca->text().isEmpty()) {
        escreve(descricao, QStringLiteral("<Descrição Espécie Cobrança>"));
        return;
    }
    QVariant r;
    // Looks DESCRICAO up by ID_ESPECIE_COBRANCA with no extra condition; an invalid r is taken as
    // not found.
    BuscaCampo(QStringLiteral("ORVEX_FIN.ESPECIE_COBRANCA"), QStringLiteral("DESCRICAO"),
               QStringLiteral("ID_ESPECIE_COBRANCA"), QString(),
               t->fieldByName(QStringLiteral("ID_ESPECIE_COBRANCA")).asFloat(), r);
    if (r.isValid()) {
        escreve(descricao, r.toString());
        return;
    }
    orvex::ui::warningBox(QStringLiteral("Espécie de Cobrança não localizada!\rVerifique se o código foi digitado "
                                         "corretamente."),
                          QStringLiteral(" Atenção "));
    escreve(t->fieldByName(QStringLiteral("ID_ESPECIE_COBRANCA")), QString());
    escreve(descricao, QStringLiteral("<Descrição Espécie Cobrança>"));
    DevolveFoco(dbedtEspecieCobranca);
}

// Same steps as the species check, but the lookup is limited to the kinds ListaTiposBaixa allows
// for the current type and to RECEBER = 1. Example: with type 2 (Cheque), a code of a bank kind is
// not found, the cheque warning shows and the code is cleared.
void TF_FormaPagamentoPDVDetalhe::dbedtTipoBaixaExit() {
    orvex::db::Query* t = tabela();
    auto escreve = [t](const char* campo, const QString& v) {
        if (t->state() != orvex::db::DataSetState::Browse) t->fieldByName(QLatin1String(campo)).setAsString(v);
    };
    if (dbedtTipoBaixa->text().isEmpty()) {
        escreve("TIPO_BAIXA", QStringLiteral("<Descrição Tipo Baixa>"));
        return;
    }
    const QString lista = ListaTiposBaixa();
    QVariant r;
    BuscaCampo(QStringLiteral("ORVEX_FIN.TIPO_BAIXA"), QStringLiteral("DESCRICAO"), QStringLiteral("CODIGO_TIPO_BAIXA"),
               QStringLiteral("TIPO IN (") + lista + QStringLiteral(") AND RECEBER = 1"),
               t->fieldByName(QStringLiteral("CODIGO_TIPO_BAIXA")).asFloat(), r);
    if (r.isValid()) {
        escreve("TIPO_BAIXA", r.toString());
        return;
    }
    // The warning follows the list; for types whose list is TIPO no warning shows, yet a code that
    // is not found is still cleared and focus returned.
    if (lista == QLatin1String("'B','N'"))
        orvex::ui::warningBox(QStringLiteral("Tipo Baixa Inválido!\rO Tipo de Baixa informado deve ser do Tipo "
                                             "\"Banco\" ou \"Cancelamento\" e Operação igual a \"Contas a Receber\"."),
                              QStringLiteral(" Atenção "));
    else if (lista == QLatin1String("'C'"))
        orvex::ui::warningBox(
            QStringLiteral("Tipo Baixa Inválido!\rO Tipo de Baixa informado deve ser do Tipo Cheque."),
            QStringLiteral(" Atenção "));
    escreve("CODIGO_TIPO_BAIXA", QString());
    escreve("TIPO_BAIXA", QStringLiteral("<Descrição Tipo Baixa>"));
    DevolveFoco(dbedtTipoBaixa);
}

// Unlike the other two checks, the description goes to the label, not the record, so it is
// refreshed even while browsing; only the clearing of a bad code needs an editing state.
void TF_FormaPagamentoPDVDetalhe::dbedtHistoricoBancExit() {
    orvex::db::Query* t = tabela();
    if (dbedtHistoricoBanc->text().isEmpty()) {
        lblHistoricoBanc->setText(QStringLiteral("<Descrição Histórico Bancário>"));
        return;
    }
    // A local query on Data_Base, destroyed when the method returns.
    orvex::db::Query q;
    q.setDatabaseName(QStringLiteral("Data_Base"));
    q.setSql({QStringLiteral("SELECT /*PRG# 9066*/"), QStringLiteral("HB.DESCRICAO"),
              QStringLiteral("FROM ORVEX_FIN.HISTORICO_BANCARIO HB,"), QStringLiteral("ORVEX_FIN.ESPECIE_MOVIMENTO EM"),
              QStringLiteral("WHERE HB.CODIGO_ESPECIE_MOVIMENTO = EM.CODIGO_ESPECIE_MOVIMENTO"),
              QStringLiteral("AND HB.CODIGO_HISTORICO_BANCARIO =:COD_HISTORICO"), QStringLiteral("AND EM.TIPO = 'C'"),
              QStringLiteral("AND HB.GERA_CREDITO_INDEFINIDO = 0")});
    q.paramByName(QStringLiteral("COD_HISTORICO"))
        .setAsFloat(t->fieldByName(QStringLiteral("CODIGO_HISTORICO_BANCARIO")).asFloat());
    q.open();
    if (!q.isEmpty()) {
        lblHistoricoBanc->setText(q.fieldByName(QStringLiteral("DESCRICAO")).asString());
        return;
    }
    orvex::ui::warningBox(QStringLiteral("Histórico Bancário inválido!\rO Histórico informado deve ser da Espécie do "
                                         "Tipo Crédito e que não esteja configurado para gerar Crédito Indefinido."),
                          QStringLiteral(" Atenção "));
    if (t->state() != orvex::db::DataSetState::Browse)
        t->fieldByName(QStringLiteral("CODIGO_HISTORICO_BANCARIO")).clear();
    lblHistoricoBanc->setText(QStringLiteral("<Descrição Histórico Bancário>"));
    DevolveFoco(dbedtHistoricoBanc);
}

// Example: a key of "99" enables the description edit; "01" or no selection, which gives an
// invalid key, disables it.
void TF_FormaPagamentoPDVDetalhe::edtCODIGO_PAGAMENTO_SEFAZExit() {
    const QVariant chave = edtCODIGO_PAGAMENTO_SEFAZ->keyValue();
    HabilitaControle(dbeDescricaoMeioPagamento, chave.isValid() && chave.toString().toInt() == 99);
}
