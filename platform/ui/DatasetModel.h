#pragma once
// A grid's view of a query: the visible fields as columns, rows fetched only as the user
// scrolls, the record being inserted or edited shown with its pending values.
#include <QAbstractTableModel>
#include <QPointer>

#include "platform/db/Query.h"

namespace orvex::ui {

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit DatasetModel(db::Query* query, QObject* parent = nullptr);

    db::Query* query() const { return m_query; }
    // The field shown in a column (hidden fields, such as ROWID, have no column).
    db::Field* fieldAt(int column) const;
    int columnOf(const QString& fieldName) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    void readToEnd();  // the query's last rows (Query::readToEnd), the rows before as unread places

    // Shows only these fields, in this order, under these titles (an empty list: every visible field).
    void setFieldColumns(const QStringList& fieldNames, const QStringList& titles);

    void reload();        // after the query was opened, closed or changed its rows
    void syncRowCount();  // after the query fetched rows by itself

private:
    QPointer<db::Query> m_query;
    QList<int> m_columns;  // field index of each visible column
    QStringList m_fixedNames, m_fixedTitles;
    int m_count = 0;
};

}  // namespace orvex::ui
