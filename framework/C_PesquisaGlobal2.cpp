#include "framework/C_PesquisaGlobal2.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>

TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* parent)
    : TF_PesquisaColuna({"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"}, parent) {
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    resize(447, 364);
    B_Pesquisa = new orvex::ui::SpeedButton(Panel1);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    B_Pesquisa->setText(QStringLiteral("&Pesquisar"));
    B_Pesquisa->setIcon(orvex::ui::commandIcon(QStringLiteral("B_Pesquisa")));
    B_Pesquisa->setIconSize(QSize(16, 16));
    B_Pesquisa->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    B_Pesquisa->setFixedSize(90, 24);

    // The search line, and the three case options side by side under it.
    auto* painel = new QGridLayout(Panel1);
    painel->setContentsMargins(0, 0, 0, 0);
    painel->addWidget(ComboBox1, 0, 0);
    painel->addWidget(ComboBox2, 0, 1);
    painel->addWidget(Word_Search, 0, 2);
    painel->addWidget(B_Pesquisa, 0, 3);
    auto* casos = new QHBoxLayout;
    for (QRadioButton* r : {RadioMaiuscula, RadioMinuscula, RadioIdentico}) casos->addWidget(r);
    casos->addStretch(1);
    painel->addLayout(casos, 1, 0, 1, 4);
    painel->setColumnStretch(2, 1);
    setTabOrder(Word_Search, RadioMinuscula);
    setTabOrder(RadioMinuscula, RadioMaiuscula);
    setTabOrder(RadioMaiuscula, RadioIdentico);
    setTabOrder(RadioIdentico, DBGrid1);

    Localizar1->setText(QStringLiteral("&Localizar"));
    Panel1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Panel1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu2->popup(Panel1->mapToGlobal(p)); });
    Word_Search->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Word_Search, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu2->popup(Word_Search->mapToGlobal(p)); });
    liga(B_Pesquisa, &QToolButton::clicked, [this] { B_PesquisaClick(); });
    // Every letter typed into the word is turned into upper case.
    connect(Word_Search, &QLineEdit::textChanged, this, [this](const QString& t) {
        const QString maiusculas = t.toUpper();
        if (maiusculas == t) return;
        const int cursor = Word_Search->cursorPosition();
        Word_Search->setText(maiusculas);
        Word_Search->setCursorPosition(cursor);
    });
}

QVariant TF_PesquisaGlobal2::Open(const QString& Sql, int CampoRetorno, int CampoPesquisa, int OperadorPesquisa,
                                  bool HabilitaPesquisa) {
    abre(PesquisaSql::TextoInicial(Sql), HabilitaPesquisa, CampoPesquisa, OperadorPesquisa, false, B_Pesquisa);
    return escolhe(CampoRetorno);
}

void TF_PesquisaGlobal2::B_PesquisaClick() {
    // The column is compared as it is stored: only the word follows the case option.
    reabreComPesquisa(colunaEscolhida(), palavraNaCaixa());
}

void TF_PesquisaGlobal2::FormShow() {
    if (Panel1->isVisibleTo(this) && Word_Search->isEnabled()) {
        Word_Search->setFocus();
        // Showing a dialog gives its focused edit a tab-like focus, which selects the text; the
        // word is left unselected, the cursor at its end.
        QTimer::singleShot(0, Word_Search, [this] { Word_Search->deselect(); });
    } else {
        DBGrid1->setFocus();
    }
}
