#pragma once
// The payment-method record editor: the window in which one payment method is created or altered,
// with the rules on payment types, system records, Duplicata, the code lookups on exit and the
// NF-e means-of-payment list.
#include <QLabel>
#include <QPushButton>

#include "framework/C_DetailGrid5.h"
#include "platform/db/DataSource.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"

class TF_FormaPagamentoPDV;

class TF_FormaPagamentoPDVDetalhe : public TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TF_FormaPagamentoPDVDetalhe(QWidget* parent = nullptr);
    ~TF_FormaPagamentoPDVDetalhe() override;
    // Binds the data controls to the list's data source.
    void ligaLista(TF_FormaPagamentoPDV* lista);

    QFrame *Pn_Top, *Pn_LiquidaTitulo, *Pn_Client;
    QLabel *Label1, *Label2, *Label3, *Label5, *Label6, *Label7, *lblCODIGO_PAGAMENTO_SEFAZ, *lblDescricaoMeioPagamento;
    orvex::ui::DBText* dbtxtCodigo;
    orvex::ui::DBEdit* dbedtDescricao;
    orvex::ui::DBRadioGroup* dbrgTipoPgto;
    orvex::ui::DBCheckBox* dbcbAtiva;
    orvex::ui::DBEdit* dbedtEspecieCobranca;
    QPushButton* btnEspecieCobranca;
    orvex::ui::DBText* dbtxtEspecieCobranca;
    orvex::ui::DBCheckBox* dbChkLiquidaTituloNaDataEmissao;
    orvex::ui::DBEdit* dbedtTipoBaixa;
    QPushButton* btnTipoBaixa;
    orvex::ui::DBText* dbtxtTipoBaixa;
    orvex::ui::DBEdit* dbedtHistoricoBanc;
    QPushButton* btnHistoricoBanc;
    QLabel* lblHistoricoBanc;
    orvex::ui::DBLookupComboBox* edtCODIGO_PAGAMENTO_SEFAZ;
    orvex::ui::DBEdit* dbeDescricaoMeioPagamento;
    orvex::ui::DBCheckBox* dbChkIncluirNoFechamento;
    orvex::db::Query* Q_CodigoSefaz;
    orvex::db::DataSource* ds_CodigoSefaz;

    void AjustaTela();
    void MostraLiquidaTitulo(bool mostra);
    void dbrgTipoPgtoPropertiesChange();
    // Settlement type and bank history locked for the type Duplicata, open for any other.
    void AplicaTravaDuplicata(qint64 tipo);
    void dbedtEspecieCobrancaExit();
    void dbedtTipoBaixaExit();
    void dbedtHistoricoBancExit();
    void edtCODIGO_PAGAMENTO_SEFAZExit();
    void B_NovoClick(QObject* sender) override;

    // The kinds of settlement type the current payment type allows, as an SQL list.
    QString ListaTiposBaixa() const;

protected:
    void FormShow() override;
    void FormActivate() override;

    // A search button's lookup: the search dialog, then the chosen code into its field.
    void pesquisa(QPushButton* botao);

private:
    orvex::db::Query* tabela() const;
    QMetaObject::Connection m_focoMeioPagamento;
    QPointer<TF_FormaPagamentoPDV> m_lista;  // the list whose MainTable this editor works on
};

extern QPointer<TF_FormaPagamentoPDVDetalhe> F_FormaPagamentoPDVDetalhe;
