#include "framework/C_PesquisaBase.h"

#include <QHeaderView>
#include <QStyle>
#include <algorithm>

#include "platform/ui/GridStatus.h"

namespace {
constexpr int kLinhasMedidas = 100;  // rows read to measure the columns (the rest come as the grid scrolls)
constexpr int kLarguraMaxima = 320;  // a wider value is cut, its whole text in the tooltip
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
    DBGrid1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    Coluna->addWidget(new orvex::ui::GridStatus(DBGrid1, ClientArea));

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

void TF_PesquisaBase::AjustaColunas() {
    orvex::ui::DatasetModel* modelo = DBGrid1->datasetModel();
    if (Query->active() && !Query->allFetched() && Query->fetchedCount() < kLinhasMedidas)
        Query->fetchMore(kLinhasMedidas - Query->fetchedCount());
    modelo->syncRowCount();
    // Each column as wide as its title and its widest value among the rows read, up to a cap (the
    // grid shows the whole text of a longer value as a tooltip); the grid scrolls sideways.
    for (int c = 0; c < modelo->columnCount(); ++c)
        DBGrid1->setColumnWidth(c, std::min(DBGrid1->contentWidth(c, kLinhasMedidas), kLarguraMaxima));
}
