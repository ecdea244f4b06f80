#pragma once
// Links a query to the controls and grids that show it.
#include <QObject>
#include <QPointer>

#include "platform/db/Query.h"

namespace orvex::db {

class DataSource : public QObject {
public:
    explicit DataSource(QObject* parent = nullptr) : QObject(parent) {}
    Query* dataSet() const { return m_dataSet; }
    void setDataSet(Query* q) { m_dataSet = q; }

private:
    QPointer<Query> m_dataSet;
};

}  // namespace orvex::db
