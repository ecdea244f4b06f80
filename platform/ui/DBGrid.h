#pragma once
// A data grid over a data source's query: the current row follows the query's cursor and the
// other way round, a title click reports its column, and a selected column moves with Enter.
#include <QHash>
#include <QTableView>
#include <functional>

#include "platform/db/DataSource.h"
#include "platform/ui/DatasetModel.h"

namespace orvex::ui {

// A column as a printed listing sees it: its title, its width (kept also while it is hidden),
// the field it shows and whether the grid shows it.
struct GridColumn {
    QString caption;
    int width = 0;
    QString fieldName;
    db::Field* field = nullptr;
    bool visible = true;
};

class DBGrid : public QTableView {
public:
    explicit DBGrid(QWidget* parent = nullptr);
    void setDataSource(db::DataSource* ds);
    DatasetModel* datasetModel() const { return m_model; }
    db::DataSource* dataSource() const { return m_dataSource; }
    // Every column in display order, hidden ones included.
    QList<GridColumn> columns() const;

    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool r) { m_readOnly = r; }
    int selectedColumn() const;
    void setSelectedColumn(int column);
    // Moves the selected column to the next field, or back to the first after the last.
    void selectNextColumn();

    std::function<void(int column)> OnTitleClick;

    // The sort arrow on the title of the field the rows are sorted by (an empty name: none). It
    // stays on that field's column when the query is opened again.
    void showSortField(const QString& fieldName);
    QString sortField() const { return m_sortField; }
    // Runs `reopen` (a sort that opens the query again) and makes the record that was current
    // current again: looked for by the key fields (every field when none are given) among the
    // rows read, reading on at most kKeepCurrentRows rows; when not found the first stays current.
    void reopenKeepingCurrent(const std::function<void()>& reopen, const QStringList& keyFields = {});
    static constexpr int kKeepCurrentRows = 10000;
    // The width a column needs for its title and the widest value of its first `rows` rows read.
    int contentWidth(int column, int rows = 100) const;

protected:
    // Ctrl+End goes to the query's last record in one press (the rows between are read when shown).
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void showEvent(QShowEvent* e) override;
    // An empty result says so in the grid ("Nenhum registro" in the session's language).
    void paintEvent(QPaintEvent* e) override;
    // A cell cut at its column's width shows its whole text as a tooltip.
    bool viewportEvent(QEvent* e) override;

private:
    void currentToQuery();
    QString m_sortField;
    DatasetModel* m_model = nullptr;
    QPointer<db::DataSource> m_dataSource;
    QHash<int, int> m_widths;  // last width of each column while shown
    bool m_readOnly = false;
    QFont m_rowFont;
    bool m_rowHeightSet = false;
};

}  // namespace orvex::ui
