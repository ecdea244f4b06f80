/*
 * Builds variant 5 of the column lookup, with a toolbar Localizar button enabled only while the
 * word has text and the case options stacked at the right. Open wraps the caller's SQL with the
 * given order column and opens it through the shared abre. It then keeps the search flag for
 * FormShow and runs the window through escolhe. Localizar narrows the rows by the chosen column,
 * compared in the chosen letter case, and confirms at once when exactly one row matches.
 */
#include "framework/C_PesquisaGlobal5.h"

#include <QGridLayout>
#include <QVBoxLayout>

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* parent)
    : TF_PesquisaColuna({"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"}, parent) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    resize(522, 399);
    B_Localiza = Panel_ToolBar->addButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                          QStringLiteral("Localiza um registro"), true);
    B_Localiza->setEnabled(false);

    // Column and operator over the word, the three case options stacked at the right.
    auto* painel = new QGridLayout(Panel1);
    painel->setContentsMargins(0, 0, 0, 0);
    painel->addWidget(ComboBox1, 0, 0);
    painel->addWidget(ComboBox2, 0, 1);
    painel->addWidget(Word_Search, 1, 0, 1, 3);
    auto* casos = new QVBoxLayout;
    casos->setSpacing(0);
    for (QRadioButton* r : {RadioMaiuscula, RadioMinuscula, RadioIdentico}) casos->addWidget(r);
    painel->addLayout(casos, 0, 3, 2, 1);
    painel->setColumnStretch(2, 1);
    setTabOrder(Word_Search, RadioMaiuscula);
    setTabOrder(RadioMaiuscula, RadioMinuscula);
    setTabOrder(RadioMinuscula, RadioIdentico);
    setTabOrder(RadioIdentico, DBGrid1);

    Pesquisar1->setText(QStringLiteral("&Localizar"));
    PopupMenu1->insertSeparator(OK1);
    Word_Search->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Word_Search, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu2->popup(Word_Search->mapToGlobal(p)); });
    liga(B_Localiza, &QToolButton::clicked, [this] { B_LocalizaClick(); });
    connect(Word_Search, &QLineEdit::textChanged, this,
            [this](const QString& t) { B_Localiza->setEnabled(!t.isEmpty()); });
}

QVariant TF_PesquisaGlobal5::Open(const QString& Sql, int CampoRetorno, int CampoPesquisa, int OperadorPesquisa,
                                  bool HabilitaPesquisa, const QString& CampoOrdem) {
    abre(PesquisaSql::TextoInicial(Sql, CampoOrdem), HabilitaPesquisa, CampoPesquisa, OperadorPesquisa, true,
         B_Localiza);
    // Kept so that FormShow can choose between the word and the grid.
    m_pesquisaHabilitada = HabilitaPesquisa;
    return escolhe(CampoRetorno);
}

// A column named ROWID is hidden in any letter case before the base handler runs.
void TF_PesquisaGlobal5::QueryAfterOpen() {
    for (int i = 0; i < Query->fieldCount(); ++i)
        if (Query->field(i).fieldName().compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0)
            Query->field(i).setVisible(false);
    TF_PesquisaColuna::QueryAfterOpen();
}

// For upper or lower case, the column is wrapped in the same conversion that palavraNaCaixa
// applies to the word, so both sides compare alike. With Idêntico, the column stays as stored.
void TF_PesquisaGlobal5::B_LocalizaClick() {
    QString expressao = colunaEscolhida();
    if (RadioMaiuscula->isChecked())
        expressao = QStringLiteral("Upper(") + expressao + QLatin1Char(')');
    else if (RadioMinuscula->isChecked())
        expressao = QStringLiteral("Lower(") + expressao + QLatin1Char(')');
    reabreComPesquisa(expressao, palavraNaCaixa());
    // One more row is fetched so the count can tell one match from several. With no match nothing
    // more happens, and the grid is left empty.
    Query->fetchMore(1);
    if (Query->fetchedCount() >= 2) {
        Query->first();
        throw orvex::Abort();  // two or more rows: the search ends here, silently
    }
    if (Query->fetchedCount() == 1) B_OKClick();
}

void TF_PesquisaGlobal5::FormShow() {
    if (m_pesquisaHabilitada) {
        Word_Search->setFocus();
        // The word is selected so that the first key typed replaces it.
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}
