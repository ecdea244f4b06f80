#pragma once
// The status line under a list or search grid: how many records were read ("or more" while the
// query still has rows to read; it never reads them for this), and whether a filter is active,
// with its criteria as the tooltip. Texts in the session's language.
#include <QLabel>
#include <QPointer>

namespace orvex::ui {

class DBGrid;

class GridStatus : public QLabel {
public:
    GridStatus(DBGrid* grid, QWidget* parent);
    // A filter restricts the rows; `criteria` (one per line) is shown as the tooltip.
    void setFilter(bool active, const QString& criteria = {});
    bool filterActive() const { return m_filter; }
    void refresh();

private:
    QPointer<DBGrid> m_grid;
    bool m_filter = false;
    QString m_criteria;
};

}  // namespace orvex::ui
