#include "framework/C_PesquisaBase.h"

#include <QHeaderView>
#include <QStyle>
#include <algorithm>

namespace {
constexpr int kLinhasMedidas = 100;  // rows read to measure the columns (the rest come as the grid scrolls)
constexpr int kLarguraMinima = 40;
}  // namespace

TF_PesquisaBase::TF_PesquisaBase(QWidget* parent) : TF_Global_Form5(parent) {
    setWindowTitle(QStringLiteral("Pesquisa "));
    B_OK = Panel_ToolBar->addButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), {}, false);
    B_Cancela = Panel_ToolBar->addButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), {}, false);
    B_Tabela = Panel_ToolBar->addButton(QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"), {}, false);
    B_Tabela->setVisible(false);

    Coluna = new QVBoxLayout(ClientArea);
    Coluna->setContentsMargins(4, 4, 4, 4);
    Query = new PesquisaQuery(this);
    Query->setObjectName(QStringLiteral("Query"));
    Query->setDatabaseName(QStringLiteral("Data_Base"));
    Query->afterOpen = [this](orvex::db::Query&) { QueryAfterOpen(); };
    DataSource1 = new orvex::db::DataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->setDataSet(Query);
    DBGrid1 = new orvex::ui::DBGrid(ClientArea);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(DataSource1);
    DBGrid1->setReadOnly(true);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    QFont negrito = DBGrid1->horizontalHeader()->font();
    negrito.setBold(true);
    DBGrid1->horizontalHeader()->setFont(negrito);
    Coluna->addWidget(DBGrid1, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = orvex::ui::addMenuItem(this, PopupMenu1, "Pesquisar1", "&Pesquisar", QKeySequence(Qt::Key_F3));
    // Enter is dispatched by the dialog's key handler, so the item carries it only as a hint.
    OK1 = PopupMenu1->addAction(QStringLiteral("OK"));
    OK1->setObjectName(QStringLiteral("OK1"));
    Cancela1 = orvex::ui::addMenuItem(this, PopupMenu1, "Cancela1", "Cancela", QKeySequence(Qt::Key_Escape));

    liga(B_OK, &QToolButton::clicked, [this] { B_OKClick(); });
    liga(B_Cancela, &QToolButton::clicked, [this] { B_CancelaClick(); });
    liga(OK1, &QAction::triggered, [this] { B_OKClick(); });
    liga(Cancela1, &QAction::triggered, [this] { B_CancelaClick(); });
    liga(DBGrid1, &QAbstractItemView::doubleClicked, [this] { B_OKClick(); });
}

void TF_PesquisaBase::QueryAfterOpen() {
    orvex::ui::DatasetModel* modelo = DBGrid1->datasetModel();
    modelo->reload();
    AjustaColunas();
    // The grid shows the query's current row, so the arrow keys move on from it.
    if (Query->recNo() >= 0 && Query->recNo() < modelo->rowCount())
        DBGrid1->setCurrentIndex(modelo->index(Query->recNo(), 0));
}

QVariant TF_PesquisaBase::valorCorrente(int campo) const {
    if (!Query->active() || Query->isEmpty() || campo < 0 || campo >= Query->fieldCount()) return {};
    return Query->field(campo).value();
}

QList<int> TF_PesquisaBase::LargurasQueCabem(const QList<int>& desejadas, int disponivel, int minima) {
    long total = 0;
    for (int w : desejadas) total += w;
    if (total <= disponivel || desejadas.isEmpty()) return desejadas;
    // The widest columns are capped at one width, chosen so that the total is what is available.
    QList<int> ordenadas = desejadas;
    std::sort(ordenadas.begin(), ordenadas.end());
    int resto = disponivel, teto = ordenadas.last();
    for (int k = 0; k < ordenadas.size(); ++k) {
        const int parte = resto / int(ordenadas.size() - k);
        if (ordenadas[k] > parte) {
            teto = parte;
            break;
        }
        resto -= ordenadas[k];
    }
    teto = std::max(teto, minima);
    QList<int> larguras;
    for (int w : desejadas) larguras << std::min(w, teto);
    return larguras;
}

void TF_PesquisaBase::AjustaColunas() {
    orvex::ui::DatasetModel* modelo = DBGrid1->datasetModel();
    if (Query->active() && !Query->allFetched() && Query->fetchedCount() < kLinhasMedidas)
        Query->fetchMore(kLinhasMedidas - Query->fetchedCount());
    modelo->syncRowCount();
    const int n = modelo->columnCount();
    if (n == 0) return;
    // The grid's width: the dialog may not have been shown yet, so its layouts are settled first
    // and the grid's parts measured from their size hints.
    if (layout()) layout()->activate();
    Coluna->activate();
    QHeaderView* titulos = DBGrid1->horizontalHeader();
    DBGrid1->resizeColumnsToContents();
    QList<int> desejadas;
    for (int c = 0; c < n; ++c) desejadas << titulos->sectionSize(c) + 2;
    QHeaderView* linhas = DBGrid1->verticalHeader();
    const int disponivel = DBGrid1->width() - 2 * DBGrid1->frameWidth() -
                           (linhas->isHidden() ? 0 : linhas->sizeHint().width()) -
                           DBGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, DBGrid1);
    const QList<int> larguras = LargurasQueCabem(desejadas, disponivel, kLarguraMinima);
    for (int c = 0; c < n; ++c) titulos->resizeSection(c, larguras[c]);
}
