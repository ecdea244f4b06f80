/*
 * Shows a data source's query in a table view through DatasetModel and keeps the grid's current
 * cell and the query's record number in step both ways. A row change in the grid moves the query
 * only while it browses. The query's currentChanged signal and the model's reset move the grid
 * through currentToQuery. Widths are remembered for columns while they are shown, so hidden
 * columns still report one. The sort arrow is put back after each reset, and reopenKeepingCurrent
 * finds the former record again after a re-sort.
 */
#include "platform/ui/DBGrid.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include "platform/lang/SessionText.h"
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
        // Hiding a column resizes its section to 0. Skipping that size keeps the last shown width,
        // which columns() then reports for the hidden column.
        if (size > 0) m_widths[column] = size;
    });
}

QList<GridColumn> DBGrid::columns() const {
    QList<GridColumn> out;
    if (!m_model) return out;
    const QHeaderView* header = horizontalHeader();
    for (int visual = 0; visual < m_model->columnCount(); ++visual) {
        // Visual positions are mapped to logical columns, so a column the user dragged is listed
        // where it now appears.
        const int column = header->logicalIndex(visual);
        GridColumn c;
        c.caption = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        c.visible = !isColumnHidden(column);
        // A hidden column gives its last shown width, or the header's default size if it has not
        // been shown since the last reset.
        c.width = c.visible ? columnWidth(column) : m_widths.value(column, header->defaultSectionSize());
        c.field = m_model->fieldAt(column);
        if (c.field) c.fieldName = c.field->fieldName();
        out << c;
    }
    return out;
}

void DBGrid::setDataSource(db::DataSource* ds) {
    m_dataSource = ds;
    // ds is dereferenced without a check, so it must not be null.
    m_model = new DatasetModel(ds->dataSet(), this);
    setModel(m_model);
    db::Query* q = ds->dataSet();
    // The grid's current row is the query's current record.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [q](const QModelIndex& now) {
        // The record moves only in Browse, so an edit or insert in progress never loses its
        // record. The recNo comparison stops the echo when currentToQuery itself changed the row.
        if (q->active() && now.isValid() && now.row() != q->recNo() && q->state() == db::DataSetState::Browse)
            Application::instance().guard([&] { q->setRecNo(now.row()); });
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // After a reset the same column numbers may hold other fields, so the old widths are
        // dropped.
        m_widths.clear();
        // Opened again: the query's current record (the first at an opening) is current and
        // highlighted, and the sort arrow stays on its field.
        currentToQuery();
        showSortField(m_sortField);
    });
    connect(q, &db::Query::currentChanged, this, [this] { currentToQuery(); });
}

void DBGrid::currentToQuery() {
    db::Query* q = m_model ? m_model->query() : nullptr;
    // Nothing moves when the query's record lies beyond the rows the model has read so far.
    if (!q || !q->active() || q->recNo() < 0 || q->recNo() >= m_model->rowCount()) return;
    // The current column is kept. With no current cell, column() is -1, so column 0 is used.
    const QModelIndex at = m_model->index(q->recNo(), std::max(0, currentIndex().column()));
    if (currentIndex() != at) setCurrentIndex(at);
    // In SelectItems mode NoUpdate adds no row flag, so only the cell is selected; in SelectRows
    // mode the whole row is.
    if (selectionModel() && !selectionModel()->isSelected(at))
        selectionModel()->select(
            at, QItemSelectionModel::ClearAndSelect |
                    (selectionBehavior() == SelectRows ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
}

void DBGrid::showSortField(const QString& fieldName) {
    m_sortField = fieldName;
    // An empty or unknown field name gives -1, which hides the arrow. The order shown is always
    // ascending.
    const int column = m_model && !fieldName.isEmpty() ? m_model->columnOf(fieldName) : -1;
    horizontalHeader()->setSortIndicatorShown(column >= 0);
    horizontalHeader()->setSortIndicator(column, Qt::AscendingOrder);
}

void DBGrid::reopenKeepingCurrent(const std::function<void()>& reopen, const QStringList& keyFields) {
    db::Query* q = m_model ? m_model->query() : nullptr;
    QList<int> columns;
    QVariantList values;
    // Values are taken only from a browsed current record; otherwise reopen runs and nothing is
    // looked for afterwards.
    if (q && q->active() && q->recNo() >= 0 && q->state() == db::DataSetState::Browse) {
        if (keyFields.isEmpty()) {
            // With no key fields every field is compared, so among identical rows the first one
            // wins.
            for (int c = 0; c < q->fieldCount(); ++c) columns << c;
        } else {
            for (const QString& k : keyFields)
                if (const db::Field* f = q->findField(k)) columns << f->index();
        }
        for (int c : columns) values << q->rowValue(q->recNo(), c);
    }
    reopen();
    if (values.isEmpty() || !q->active()) return;
    // Rows are read 256 at a time as the search passes the end of the rows fetched. For example, a
    // record at row 600 with 256 rows read fetches twice (to 512, then 768) before it matches.
    for (int row = 0; row < kKeepCurrentRows; ++row) {
        if (row >= q->visibleRowCount()) {
            if (q->allFetched()) return;
            q->fetchMore(256);
            if (row >= q->visibleRowCount()) return;
        }
        bool same = true;
        for (int k = 0; k < columns.size() && same; ++k) same = q->rowValue(row, columns[k]) == values[k];
        if (same) {
            // The model learns of the newly fetched rows first, so the row-count check in
            // currentToQuery accepts the new record number.
            m_model->syncRowCount();
            q->setRecNo(row);
            currentToQuery();
            scrollTo(currentIndex());
            return;
        }
    }
}

QModelIndex DBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    if (action == MoveEnd && (modifiers & Qt::ControlModifier) && m_model) {
        // Reading to the end runs under the wait cursor and inside guard, so a read error goes to
        // the exception handler and the cursor still moves.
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
        // Six pixels of padding are added: a font 16 pixels high gives 22-pixel rows.
        verticalHeader()->setDefaultSectionSize(QFontMetrics(m_rowFont).height() + 6);
    }
    QTableView::showEvent(e);
}

int DBGrid::contentWidth(int column, int rows) const {
    if (!m_model || column < 0 || column >= m_model->columnCount()) return 0;
    const QFontMetrics title(horizontalHeader()->font());
    const int arrow = style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, this);
    // The title width includes both header margins, room for the sort arrow and 4 more pixels, so
    // the arrow never covers the caption.
    int width = title.horizontalAdvance(m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()) +
                2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + arrow + 4;
    const QFontMetrics cells(font());
    // For example, a focus-frame margin of 2 adds 2*(2+1)+6 = 12 pixels to each cell's text width.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 6;
    // Only rows the model already holds are measured; nothing more is fetched.
    for (int r = 0; r < std::min(rows, m_model->rowCount()); ++r)
        width = std::max(width, cells.horizontalAdvance(m_model->index(r, column).data().toString()) + margin);
    return width;
}

void DBGrid::paintEvent(QPaintEvent* e) {
    QTableView::paintEvent(e);
    const db::Query* q = m_model ? m_model->query() : nullptr;
    // The message appears only for an open query with no rows. A closed query leaves the grid
    // blank.
    if (!q || !q->active() || m_model->rowCount() > 0) return;
    QPainter p(viewport());
    p.setPen(QColor(110, 110, 110));
    p.drawText(viewport()->rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
               lang::sessionText(QStringLiteral("Nenhum registro"), QStringLiteral("Ningún registro"),
                                 QStringLiteral("No records")));
}

bool DBGrid::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const QModelIndex at = indexAt(help->pos());
        const QString text = at.isValid() ? at.data().toString() : QString();
        // Shown only for a cell too narrow for its text.
        if (!text.isEmpty() && fontMetrics().horizontalAdvance(text) + 8 > visualRect(at).width()) {
            // Passing the cell's rectangle hides the tooltip once the mouse leaves that cell.
            QToolTip::showText(help->globalPos(), text, viewport(), visualRect(at));
        } else {
            QToolTip::hideText();
        }
        // Every tooltip event is consumed here, so the model's own tooltip role is never shown.
        return true;
    }
    return QTableView::viewportEvent(e);
}

int DBGrid::selectedColumn() const {
    return std::max(0, currentIndex().column());
}

void DBGrid::setSelectedColumn(int column) {
    // With no current cell, row 0 is used. On an empty model nothing changes.
    const int row = std::max(0, currentIndex().row());
    if (m_model && m_model->rowCount() > 0) setCurrentIndex(m_model->index(row, column));
}

void DBGrid::selectNextColumn() {
    if (!m_model || m_model->columnCount() == 0) return;
    // Wraps around: with 5 columns, column 4 goes to 0. The numbers are logical columns, and
    // hidden columns are not skipped.
    setSelectedColumn((selectedColumn() + 1) % m_model->columnCount());
}

}  // namespace orvex::ui
