/*
 * Feeds a report from a db::Query through first, eof, next and text, and finish returns the query
 * to the row it was on. Because of the QPointer, a deleted query makes first throw and eof report
 * true.
 */
#include "platform/report/QueryDataSource.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Field.h"
#include "platform/lang/SessionNumbers.h"

namespace orvex::report {

void QueryDataSource::first() {
    if (!m_query) throw Error(QStringLiteral("The report's dataset no longer exists"));
    if (!m_query->active()) m_query->open();
    m_query->checkBrowseMode();
    // The row is saved before moving to the first record so that finish can return to it. Until
    // first has run, finish does nothing.
    m_startRow = m_query->recNo();
    m_query->first();
}

bool QueryDataSource::eof() const {
    return !m_query || !m_query->active() || m_query->eof();
}

void QueryDataSource::next() {
    m_query->next();
}

int QueryDataSource::fieldIndex(const QString& name) const {
    if (!m_query || !m_query->active()) return -1;
    const db::Field* f = m_query->findField(name);
    return f ? f->index() : -1;
}

QString QueryDataSource::text(int field) const {
    const db::Field& f = m_query->field(field);
    return lang::displayText(f.value(), f.dataType(), f.scale());  // as the grid shows it
}

void QueryDataSource::finish() {
    // The grid that shows the query stays on the row the user had chosen.
    if (m_query && m_query->active() && m_startRow >= 0) m_query->setRecNo(m_startRow);
}

}  // namespace orvex::report
