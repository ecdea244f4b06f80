/*
 * A lookup dialog that adds a search panel above the base grid: a field box, an operator box, a
 * word and a case choice. abre loads the caller's SQL, sets up the panel and opens the grid, and
 * escolhe shows the dialog modally and returns one field of the chosen row. A search rewrites the
 * query through PesquisaSql::ComPesquisa with a WHERE built from reabreComPesquisa's expression
 * and Predicado. Clicking a column title reorders the rows through ComOrdem.
 */
#include "framework/C_PesquisaColuna.h"

#include <QKeyEvent>

TF_PesquisaColuna::TF_PesquisaColuna(const QStringList& operadores, QWidget* parent) : TF_PesquisaBase(parent) {
    Panel1 = new QWidget(ClientArea);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    // The operator names come from the caller, and abre selects one by its 1-based number.
    ComboBox2->addItems(operadores);
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), Panel1);
    RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
    RadioMaiuscula->setChecked(true);
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), Panel1);
    RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), Panel1);
    RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));
    // Inserted at index 0 so the search panel sits above the grid that the base dialog placed in
    // Coluna.
    Coluna->insertWidget(0, Panel1);
    setTabOrder(ComboBox1, ComboBox2);
    setTabOrder(ComboBox2, Word_Search);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar1 = PopupMenu2->addAction(QStringLiteral("Localizar"));
    Localizar1->setObjectName(QStringLiteral("Localizar1"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Right-clicking opens the base dialog's PopupMenu1; Localizar is reached through Localizar1
    // and the Enter key.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(mapToGlobal(p)); });

    liga(Pesquisar1, &QAction::triggered, [this] { Pesquisa(); });
    liga(Localizar1, &QAction::triggered, [this] { Localizar1Click(); });
    DBGrid1->OnTitleClick = [this](int column) { DBGrid1TitleClick(column); };
    setKeyPreview(true);
}

bool TF_PesquisaColuna::FormKeyPress(QWidget* focused, QKeyEvent* e) {
    // Only Enter is handled. EnterPesquisa decides whether it searches or confirms, and returning
    // true stops the key going further.
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) return false;
    if (EnterPesquisa(focused))
        Localizar1->trigger();
    else
        OK1->trigger();
    return true;
}

void TF_PesquisaColuna::Localizar1Click() {
    Pesquisa();
    // The focus moves to the grid after a search, so the arrow keys and Enter act on the rows
    // found.
    DBGrid1->setFocus();
}

QString TF_PesquisaColuna::palavraNaCaixa() const {
    // Maiúsculas uppercases the word, Minúsculas lowercases it, and Idêntico keeps it as typed.
    if (RadioMaiuscula->isChecked()) return Word_Search->text().toUpper();
    if (RadioMinuscula->isChecked()) return Word_Search->text().toLower();
    return Word_Search->text();
}

void TF_PesquisaColuna::reabreComPesquisa(const QString& expressao, const QString& palavra) {
    orvex::ui::WaitCursor espera;
    // Example: the expression NOME gives "WHERE NOME " followed by the operator's predicate on the
    // word, and ComPesquisa places this into the current text.
    Query->setSql(PesquisaSql::ComPesquisa(Query->sql(), QStringLiteral("WHERE ") + expressao + QLatin1Char(' ') +
                                                             Predicado(ComboBox2->currentText(), palavra)));
    Query->open();
}

void TF_PesquisaColuna::DBGrid1TitleClick(int column) {
    orvex::ui::WaitCursor espera;
    const orvex::db::Field* f = DBGrid1->datasetModel()->fieldAt(column);
    if (!f) return;
    const QString campo = f->fieldName();
    // The reorder runs inside reopenKeepingCurrent, so the row that was current stays current
    // after the query reopens.
    DBGrid1->reopenKeepingCurrent([&] {
        Query->setSql(PesquisaSql::ComOrdem(Query->sql(), campo));
        Query->open();
    });
    DBGrid1->showSortField(campo);
}

void TF_PesquisaColuna::abre(const QStringList& sql, bool HabilitaPesquisa, int CampoPesquisa, int OperadorPesquisa,
                             bool ocultaRowid, QWidget* botaoPesquisa) {
    Query->close();
    // The grid opens on every row, so the box shows no word; the case option carries over only
    // to the same lookup again (another field starts from "Maiúsculas"), so that what is shown
    // always agrees with the rows.
    const QString pesquisa = sql.join(QLatin1Char('\n')) + QLatin1Char('|') + QString::number(CampoPesquisa);
    Word_Search->clear();
    if (pesquisa != m_ultimaPesquisa) RadioMaiuscula->setChecked(true);
    m_ultimaPesquisa = pesquisa;
    Query->setSql(sql);
    DBGrid1->showSortField(PesquisaSql::CampoDaOrdem(sql));
    Query->open();
    // With searching off, the panel, the caller's button and the Pesquisar item are hidden or
    // disabled, and the setup below is skipped.
    botaoPesquisa->setVisible(HabilitaPesquisa);
    Panel1->setVisible(HabilitaPesquisa);
    Pesquisar1->setEnabled(HabilitaPesquisa);
    if (!HabilitaPesquisa) return;
    ComboBox1->clear();
    int rowid = -1;
    for (int i = 0; i < Query->fieldCount(); ++i) {
        ComboBox1->addItem(Query->field(i).fieldName());
        if (Query->field(i).fieldName().toUpper() == QLatin1String("ROWID")) rowid = i;
    }
    // CampoPesquisa and OperadorPesquisa are 1-based, and the field is selected before ROWID is
    // removed from the list.
    ComboBox1->setCurrentIndex(CampoPesquisa - 1);
    if (ocultaRowid && rowid >= 0) ComboBox1->removeItem(rowid);
    ComboBox2->setCurrentIndex(OperadorPesquisa - 1);
    // The field box is capped at a third of the dialog, while its list opens wide enough for the
    // longest name plus 8.
    ComboBox1->setMaximumWidth(width() / 3);
    ComboBox1->view()->setMinimumWidth(ComboBox1->view()->sizeHintForColumn(0) + 8);
}

QVariant TF_PesquisaColuna::escolhe(int CampoRetorno) {
    QVariant resultado;
    // CampoRetorno is 1-based. A cancel, an empty query or an out-of-range number give a Null
    // value.
    if (ShowModal() == 1) resultado = valorCorrente(CampoRetorno - 1);
    // The query is closed whether or not a row was chosen, so the next abre starts from a closed
    // query.
    Query->close();
    return resultado;
}

bool TF_PesquisaColuna::event(QEvent* e) {
    // The column names are shown whole, up to a third of the dialog. Sizing to the contents builds
    // each box's list, so it waits until the dialog is first made ready to show, not the load.
    if (e->type() == QEvent::Polish)
        for (QComboBox* c : {ComboBox1, ComboBox2}) c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return TF_PesquisaBase::event(e);
}
