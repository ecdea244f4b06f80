#include "platform/ui/DBGrid.h"

#include <QHeaderView>

#include "platform/ui/Application.h"

namespace orvex::ui {

DBGrid::DBGrid(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    horizontalHeader()->setSectionsClickable(true);
    m_rowFont = font();  // rows a little taller than this font: measured at the first show
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (OnTitleClick) Application::instance().guard([&] { OnTitleClick(column); });
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (size > 0) m_widths[column] = size;
    });
}

QList<GridColumn> DBGrid::columns() const {
    QList<GridColumn> out;
    if (!m_model) return out;
    const QHeaderView* header = horizontalHeader();
    for (int visual = 0; visual < m_model->columnCount(); ++visual) {
        const int column = header->logicalIndex(visual);
        GridColumn c;
        c.caption = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        c.visible = !isColumnHidden(column);
        c.width = c.visible ? columnWidth(column) : m_widths.value(column, header->defaultSectionSize());
        c.field = m_model->fieldAt(column);
        if (c.field) c.fieldName = c.field->fieldName();
        out << c;
    }
    return out;
}

void DBGrid::setDataSource(db::DataSource* ds) {
    m_dataSource = ds;
    m_model = new DatasetModel(ds->dataSet(), this);
    setModel(m_model);
    db::Query* q = ds->dataSet();
    // The grid's current row is the query's current record.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [q](const QModelIndex& now) {
        if (q->active() && now.isValid() && now.row() != q->recNo() && q->state() == db::DataSetState::Browse)
            Application::instance().guard([&] { q->setRecNo(now.row()); });
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_widths.clear(); });
    connect(q, &db::Query::currentChanged, this, [this, q] {
        if (q->recNo() >= 0 && q->recNo() < m_model->rowCount())
            setCurrentIndex(m_model->index(q->recNo(), std::max(0, currentIndex().column())));
    });
}

QModelIndex DBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    if (action == MoveEnd && (modifiers & Qt::ControlModifier) && m_model) {
        if (m_model->canFetchMore({})) {
            WaitCursor wait;
            Application::instance().guard([&] { m_model->readToEnd(); });
        }
        // Without a current cell the view would go to the first one.
        if (!currentIndex().isValid() && m_model->rowCount() > 0)
            return m_model->index(m_model->rowCount() - 1, m_model->columnCount() - 1);
    }
    return QTableView::moveCursor(action, modifiers);
}

void DBGrid::showEvent(QShowEvent* e) {
    // Measuring a font loads the font database: grids of windows created hidden wait until shown.
    if (!m_rowHeightSet) {
        m_rowHeightSet = true;
        verticalHeader()->setDefaultSectionSize(QFontMetrics(m_rowFont).height() + 6);
    }
    QTableView::showEvent(e);
}

int DBGrid::selectedColumn() const {
    return std::max(0, currentIndex().column());
}

void DBGrid::setSelectedColumn(int column) {
    const int row = std::max(0, currentIndex().row());
    if (m_model && m_model->rowCount() > 0) setCurrentIndex(m_model->index(row, column));
}

void DBGrid::selectNextColumn() {
    if (!m_model || m_model->columnCount() == 0) return;
    setSelectedColumn((selectedColumn() + 1) % m_model->columnCount());
}

}  // namespace orvex::ui
