/*
 * Keeps a label under a grid that reports its query's row count and the filter state. refresh
 * rebuilds the whole text each time. It is wired to model resets, row inserts and removals, the
 * query's fetch, change and state signals, and language changes, so no incremental state is kept.
 * The filter flag and criteria come only from setFilter.
 */
#include "platform/ui/GridStatus.h"

#include <QLocale>

#include "platform/db/Query.h"
#include "platform/lang/LangDispatcher.h"
#include "platform/lang/SessionText.h"
#include "platform/ui/DBGrid.h"

namespace orvex::ui {

GridStatus::GridStatus(DBGrid* grid, QWidget* parent) : QLabel(parent), m_grid(grid) {
    setObjectName(grid->objectName() + QStringLiteral("Status"));
    setContentsMargins(4, 1, 4, 1);
    setFrameShape(QFrame::StyledPanel);
    const auto again = [this] { refresh(); };
    // The model and query signals are connected once here; a query set on the model later is not
    // followed.
    DatasetModel* model = grid->datasetModel();
    connect(model, &QAbstractItemModel::modelReset, this, again);
    connect(model, &QAbstractItemModel::rowsInserted, this, again);
    connect(model, &QAbstractItemModel::rowsRemoved, this, again);
    if (db::Query* q = model->query()) {
        connect(q, &db::Query::rowsFetched, this, again);
        connect(q, &db::Query::rowsChanged, this, again);
        connect(q, &db::Query::stateChanged, this, again);
    }
    // Language changes are followed only when a dispatcher exists at construction.
    if (lang::LangDispatcher* d = lang::LangDispatcher::current())
        connect(d, &lang::LangDispatcher::languageChanged, this, again);
    refresh();
}

void GridStatus::setFilter(bool active, const QString& criteria) {
    m_filter = active;
    m_criteria = active ? criteria : QString();
    refresh();
}

void GridStatus::refresh() {
    // The QPointer gives null once the grid is destroyed, so only the filter part can remain.
    db::Query* q = m_grid && m_grid->datasetModel() ? m_grid->datasetModel()->query() : nullptr;
    QString text;
    if (q && q->active()) {
        // What the grid holds (a record being inserted included); the query says whether more follow.
        const int read = q->visibleRowCount();
        // Grouped by the default locale, e.g. 1234 as "1,234" in English.
        const QString n = QLocale().toString(read);
        // Only exactly one record takes the singular; zero reads "0 records".
        text = read == 1 ? lang::sessionText(QStringLiteral("1 registro"), QStringLiteral("1 registro"),
                                             QStringLiteral("1 record"))
                         : lang::sessionText(QStringLiteral("%1 registros"), QStringLiteral("%1 registros"),
                                             QStringLiteral("%1 records"))
                               .arg(n);
        // Example: 256 rows read with more pending gives "256 records or more".
        if (!q->allFetched())
            text += lang::sessionText(QStringLiteral(" ou mais"), QStringLiteral(" o más"), QStringLiteral(" or more"));
    }
    if (m_filter) {
        // The separator appears only after a count, so a closed query with a filter shows only the
        // filter text.
        if (!text.isEmpty()) text += QStringLiteral("  ·  ");
        text += lang::sessionText(QStringLiteral("Filtro ativo"), QStringLiteral("Filtro activo"),
                                  QStringLiteral("Filter active"));
    }
    setText(text);
    // The tooltip is cleared whenever no filter is active.
    setToolTip(m_filter ? m_criteria : QString());
}

}  // namespace orvex::ui
