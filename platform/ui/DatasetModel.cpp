/*
 * Presents an open query as a flat table model for a grid. reload rebuilds the column list (field
 * indexes) and the row count inside a model reset. syncRowCount announces newly read rows as an
 * insert, so the view keeps its state, and falls back to a full reset when rows went away. The
 * query's signals drive both methods, so the grid follows opens, closes, edits and fetches. Cells
 * are read by row and field index straight from the query. fetchMore and readToEnd read further
 * rows and then resynchronise the count.
 */
#include "platform/ui/DatasetModel.h"

#include <QScopeGuard>

#include "platform/lang/SessionNumbers.h"
#include "platform/ui/Application.h"

namespace orvex::ui {

DatasetModel::DatasetModel(db::Query* query, QObject* parent) : QAbstractTableModel(parent), m_query(query) {
    connect(query, &db::Query::rowsChanged, this, &DatasetModel::reload);
    connect(query, &db::Query::stateChanged, this, &DatasetModel::reload);
    // A change of current record only checks the row count, so scroll position and selection
    // survive unless rows disappeared.
    connect(query, &db::Query::currentChanged, this, &DatasetModel::syncRowCount);
    // Rows read by someone else (a transaction finishing pending reads) reach the grid too.
    connect(query, &db::Query::rowsFetched, this, &DatasetModel::syncRowCount);
    // Only the current record's row is repainted, across every column; with no current record
    // (recNo below zero) nothing is signalled.
    connect(query, &db::Query::fieldChanged, this, [this](int) {
        if (!m_query || m_query->recNo() < 0) return;
        emit dataChanged(index(m_query->recNo(), 0), index(m_query->recNo(), columnCount() - 1));
    });
    reload();
}

void DatasetModel::reload() {
    beginResetModel();
    m_columns.clear();
    m_count = 0;
    // A missing or closed query leaves zero columns and rows, so the grid shows empty.
    if (m_query && m_query->active()) {
        // Without fixed names every visible field becomes a column in field order; with them the
        // list order wins and names the query lacks are skipped, so there may be fewer columns
        // than names.
        if (m_fixedNames.isEmpty()) {
            for (int i = 0; i < m_query->fieldCount(); ++i)
                if (m_query->field(i).visible()) m_columns << i;
        } else {
            for (const QString& n : m_fixedNames)
                if (const db::Field* f = m_query->findField(n)) m_columns << f->index();
        }
        m_count = m_query->visibleRowCount();
    }
    endResetModel();
}

void DatasetModel::setFieldColumns(const QStringList& fieldNames, const QStringList& titles) {
    m_fixedNames = fieldNames;
    m_fixedTitles = titles;
    reload();
}

void DatasetModel::syncRowCount() {
    if (!m_query) return;
    const int now = m_query->active() ? m_query->visibleRowCount() : 0;
    // Example: 256 rows shown and the query now holds 300, so rows 256..299 are inserted and the
    // existing ones stay; a smaller count has no known removal range, so the model resets instead.
    if (now > m_count) {
        beginInsertRows({}, m_count, now - 1);
        m_count = now;
        endInsertRows();
    } else if (now < m_count) {
        reload();
    }
}

db::Field* DatasetModel::fieldAt(int column) const {
    if (!m_query || column < 0 || column >= m_columns.size()) return nullptr;
    return &m_query->field(m_columns[column]);
}

int DatasetModel::columnOf(const QString& fieldName) const {
    for (int c = 0; c < m_columns.size(); ++c)
        if (fieldAt(c)->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0) return c;
    return -1;
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_count;
}
int DatasetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    // Only the display and alignment roles answer; every other role gets an empty value.
    if (!m_query || !index.isValid() || (role != Qt::DisplayRole && role != Qt::TextAlignmentRole)) return {};
    const db::Field* f = fieldAt(index.column());
    if (role == Qt::TextAlignmentRole) {
        // Integer and Float fields align right; every other type aligns left.
        const bool number = f->dataType() == db::FieldType::Integer || f->dataType() == db::FieldType::Float;
        return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    // A value the field cannot convert leaves the cell empty instead of breaking the paint.
    try {
        // Numbers in the session's notation, with the field's declared decimals.
        return lang::displayText(f->convert(m_query->rowValue(index.row(), m_columns[index.column()])), f->dataType(),
                                 f->scale());
    } catch (const std::exception&) {
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, o, role);
    const db::Field* f = fieldAt(section);
    // Titles pair with fixed names by position and the loop stops at the shorter list, so a name
    // without a title falls back to the field's display label; names match case-insensitively.
    for (int k = 0; f && k < m_fixedNames.size() && k < m_fixedTitles.size(); ++k)
        if (m_fixedNames[k].compare(f->fieldName(), Qt::CaseInsensitive) == 0) return m_fixedTitles[k];
    return f ? f->displayLabel() : QVariant();
}

bool DatasetModel::canFetchMore(const QModelIndex& parent) const {
    // Only the root has children; more rows exist while the query is open and not yet allFetched.
    return !parent.isValid() && m_query && m_query->active() && !m_query->allFetched();
}

void DatasetModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    try {
        // Each request from the view reads at most 256 rows.
        m_query->fetchMore(256);
    } catch (const std::exception& e) {
        Application::instance().handleException(e);  // the rows fetched so far stay on screen
    }
    // Runs even after a failed fetch, so rows read before the failure are announced.
    syncRowCount();
}

void DatasetModel::readToEnd() {
    if (!canFetchMore({})) return;
    // The guard resyncs the count even when readToEnd throws, and the exception passes on to the
    // caller, unlike in fetchMore.
    auto sync = qScopeGuard([this] { syncRowCount(); });
    m_query->readToEnd();
}

}  // namespace orvex::ui
