#pragma once
// A report's rows read from a query of the data layer: the query is opened when closed, walked
// from its first record, and put back on the record it was on when the report is done.
#include <QPointer>

#include "platform/db/Query.h"
#include "platform/report/ReportDataSource.h"

namespace orvex::report {

class QueryDataSource : public ReportDataSource {
public:
    explicit QueryDataSource(db::Query* query) : m_query(query) {}
    db::Query* query() const { return m_query; }

    void first() override;
    bool eof() const override;
    void next() override;
    int fieldIndex(const QString& name) const override;
    QString text(int field) const override;
    void finish() override;

private:
    QPointer<db::Query> m_query;
    int m_startRow = -1;
};

}  // namespace orvex::report
