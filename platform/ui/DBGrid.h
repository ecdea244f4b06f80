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

protected:
    // Ctrl+End goes to the query's last record in one press (the rows between are read when shown).
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void showEvent(QShowEvent* e) override;

private:
    DatasetModel* m_model = nullptr;
    QPointer<db::DataSource> m_dataSource;
    QHash<int, int> m_widths;  // last width of each column while shown
    bool m_readOnly = false;
    QFont m_rowFont;
    bool m_rowHeightSet = false;
};

}  // namespace orvex::ui
