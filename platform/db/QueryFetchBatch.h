#pragma once
// A batch of reads: while one lives, the rows read are announced once, when the outermost ends,
// and a statement with more rows is parked once control is back in the event loop.
#include "platform/db/Query.h"

namespace orvex::db {

class Query::FetchBatch {
public:
    explicit FetchBatch(Query& q) : m_q(q), m_before(q.m_rows.size()) { ++q.m_fetchBatch; }
    ~FetchBatch() {
        if (--m_q.m_fetchBatch != 0) return;
        m_q.parkWhenIdle();  // once control is back in the event loop, nothing stays pending
        if (m_q.m_rows.size() > m_before) emit m_q.rowsFetched();
    }
    FetchBatch(const FetchBatch&) = delete;
    FetchBatch& operator=(const FetchBatch&) = delete;

private:
    Query& m_q;
    size_t m_before;
};

}  // namespace orvex::db
