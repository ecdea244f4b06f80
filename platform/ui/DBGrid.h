#pragma once
// A data grid over a data source's query: the current row follows the query's cursor and the
// other way round, a title click reports its column, and a selected column moves with Enter.
#include <QTableView>
#include <functional>

#include "platform/db/DataSource.h"
#include "platform/ui/DatasetModel.h"

namespace orvex::ui {

class DBGrid : public QTableView {
public:
    explicit DBGrid(QWidget* parent = nullptr);
    void setDataSource(db::DataSource* ds);
    DatasetModel* datasetModel() const { return m_model; }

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
    bool m_readOnly = false;
    QFont m_rowFont;
    bool m_rowHeightSet = false;
};

}  // namespace orvex::ui
