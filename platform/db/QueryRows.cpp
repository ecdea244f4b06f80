#include "platform/db/Query.h"

// The row source of a query: its statement read as the list needs it, in keyset pages where the
// list's order and key allow, parked between commands, read to its end keeping only the last rows,
// and the unread places between read again where the user goes.
#include <QRegularExpression>
#include <QScopeGuard>
#include <optional>

#include "platform/db/ChangeGuard.h"
#include "platform/db/Database.h"
#include "platform/db/QueryFetchBatch.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/db/UpdateSql.h"
#include "platform/db/Values.h"

namespace orvex::db {

namespace {

// A page statement read in bounded pages: when a page ends full, the next one starts after its
// last row. For an engine that reads each result whole, a list's read stays a page long.
class ChainedPages : public EngineStatement {
public:
    using Next = std::function<std::unique_ptr<EngineStatement>(const std::vector<QVariant>* after, int limit)>;
    ChainedPages(Next next, std::optional<std::vector<QVariant>> start, std::vector<int> termColumns, int firstLimit,
                 int limit)
        : m_next(std::move(next)),
          m_start(std::move(start)),
          m_terms(std::move(termColumns)),
          m_firstLimit(firstLimit),
          m_limit(limit) {
        restart();
    }
    std::vector<int> parameterNumbers() const override { return {}; }  // bound by the list already
    void bind(int, const QVariant&) override {}
    Step step() override {
        for (;;) {
            const Step rc = m_cur->step();
            if (rc == Step::Row) {
                if (++m_count == m_curLimit) {
                    m_last.clear();
                    for (int c : m_terms) m_last.push_back(m_cur->value(c));
                }
                return rc;
            }
            if (rc != Step::Done || m_count < m_curLimit) return rc;
            m_curLimit = m_limit;
            m_cur = m_next(&m_last, m_curLimit);
            m_count = 0;
        }
    }
    void reset() override { restart(); }
    int columnCount() const override { return m_cur->columnCount(); }
    QString columnName(int c) const override { return m_cur->columnName(c); }
    QString columnDeclType(int c) const override { return m_cur->columnDeclType(c); }
    QVariant value(int c) const override { return m_cur->value(c); }
    void encodeRow(RowBuilder& out, int columns, const std::vector<bool>* dateColumns) const override {
        m_cur->encodeRow(out, columns, dateColumns);
    }

private:
    void restart() {
        m_curLimit = m_firstLimit;
        m_cur = m_next(m_start ? &*m_start : nullptr, m_curLimit);
        m_count = 0;
    }
    Next m_next;
    std::optional<std::vector<QVariant>> m_start;
    std::vector<int> m_terms;
    int m_firstLimit, m_limit, m_curLimit = 0, m_count = 0;
    std::vector<QVariant> m_last;
    std::unique_ptr<EngineStatement> m_cur;
};

}  // namespace

void Query::bindParams(EngineStatement& stmt, const Translation& tr,
                       const std::function<QVariant(const QString&)>& value) {
    for (int n : stmt.parameterNumbers()) {
        if (n < 1 || n > tr.paramNames.size()) continue;
        stmt.bind(n, value(tr.paramNames[n - 1]));
    }
}

void Query::releaseStatement() {
    m_parked = false;
    m_stmt.reset();
}

// Between commands a statement that has more rows is reset, not left stepping: a pending read
// would keep other hosts from writing (and, inside a transaction, could be broken by a rollback).
void Query::park() {
    if (m_stmt && !m_parked) {
        captureBoundary();
        m_stmt->reset();
        m_parked = true;
    }
}

// A statement with more rows is reset when control is back in the event loop: within one command
// (a report reading row after row) it reads on; between commands it holds nothing.
void Query::parkWhenIdle() {
    if (!m_stmt || m_parked || m_parkPosted) return;
    // An engine that read the result whole holds nothing on the connection: the list reads on from it.
    if (m_database && m_database->connected() && !m_database->engine().readsHoldConnection()) return;
    m_parkPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_parkPosted = false;
            park();
        },
        Qt::QueuedConnection);
}

// Lists whose order and key are known read a page at a time: the next page is the rows after the
// last one read. Any other list reads on by running its statement again past the rows it holds.
void Query::choosePlan() {
    m_plan.reset();
    m_sortedWhole = false;
    m_boundary.clear();
    m_lastRead = kNoRow;
    m_bookmarks.clear();
    computeKeyColumns();
    if (m_keyColumns.empty()) return;
    std::vector<bool> notNull;
    for (int c = 0; m_stmt && c < m_columns; ++c) notNull.push_back(m_stmt->columnNotNull(c));
    auto plan = KeysetPlan::make(m_sql.join(QLatin1Char('\n')), fieldNames(), m_keyColumns,
                                 resolveDatabase().engine().nullsFirstAscending(), notNull);
    if (!plan) return;
    m_plan = std::move(plan);
    Stmt page;
    try {
        page = preparePage(nullptr, nullptr);
    } catch (const std::exception&) {
        m_plan.reset();  // the dialect cannot write it: read on as any other list
        return;
    }
    if (page->columnCount() != m_columns) {
        m_plan.reset();
        return;
    }
    m_stmt = std::move(page);
    std::vector<std::pair<QString, QVariant>> none;
    Database& db = resolveDatabase();
    // Asked of the first page as the list reads it (a bounded page on an engine that bounds them).
    QString first = m_plan->pageSql(nullptr, nullptr, none);
    if (db.engine().pageRows() > 0) first += QStringLiteral(" FETCH NEXT %1 ROWS ONLY").arg(kFirstPage);
    m_sortedWhole = db.engine().sortsWholeResult(db.translate(first)->statements[0]);
}

Query::Stmt Query::preparePage(const std::vector<QVariant>* after, const std::vector<QVariant>* until) {
    Database& db = resolveDatabase();
    const int rows = db.engine().pageRows();
    if (rows <= 0 || until) return preparePage(after, until, 0);
    std::vector<int> terms;
    for (const KeysetPlan::Term& t : m_plan->terms()) terms.push_back(t.column);
    return std::make_unique<ChainedPages>(
        [this](const std::vector<QVariant>* from, int limit) { return preparePage(from, nullptr, limit); },
        after ? std::optional<std::vector<QVariant>>(*after) : std::nullopt, std::move(terms),
        std::min(rows, kFirstPage), rows);
}

Query::Stmt Query::preparePage(const std::vector<QVariant>* after, const std::vector<QVariant>* until, int limit,
                               bool reversed, int offset) {
    std::vector<std::pair<QString, QVariant>> extra;
    QString sql = m_plan->pageSql(after, until, extra, reversed);
    if (offset > 0) sql += QStringLiteral(" OFFSET %1 ROWS").arg(offset);
    if (limit > 0) sql += QStringLiteral(" FETCH NEXT %1 ROWS ONLY").arg(limit);
    Database& db = resolveDatabase();
    const auto tr = db.translate(sql);
    Stmt st = db.engine().prepare(tr->statements[0]);
    bindParams(*st, *tr, [&](const QString& name) -> QVariant {
        for (const auto& [n, v] : extra)
            if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
        return m_openValues.value(name.toUpper());
    });
    return st;
}

// The place of the last row read from the statement: where the next page starts.
void Query::captureBoundary() {
    if (!m_plan || m_lastRead == kNoRow) return;
    m_boundary.clear();
    for (const KeysetPlan::Term& t : m_plan->terms()) m_boundary.push_back(m_store.value(m_lastRead, t.column));
}

// The columns that identify a record: those the update statements find it by (OLD_ parameters),
// else those the insert statement writes.
void Query::computeKeyColumns() {
    if (!m_keyColumns.empty() || !updateObject) return;
    auto columnsOf = [this](const QStringList& lines, bool old) {
        std::vector<int> out;
        for (const QString& p : sqlParamNames(lines.join(QLatin1Char('\n')))) {
            if (p.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive) != old) continue;
            if (const Field* f = findField(old ? p.mid(4) : p))
                if (std::find(out.begin(), out.end(), f->index()) == out.end()) out.push_back(f->index());
        }
        return out;
    };
    m_keyColumns = columnsOf(updateObject->modifySql + updateObject->deleteSql, true);
    if (m_keyColumns.empty()) m_keyColumns = columnsOf(updateObject->insertSql, false);
}


bool Query::fetchOne() {
    FetchBatch batch(*this);
    if (m_stmt && m_parked) {
        // Read on where the last command stopped: the statement runs again past the rows held.
        m_parked = false;
        if (!resumeAfterAbort()) {
            releaseStatement();
            return false;
        }
    }
    for (int aborts = 0; m_stmt;) {
        EngineStatement::Step rc;
        try {
            rc = m_stmt->step();
        } catch (...) {
            releaseStatement();
            throw;
        }
        if (rc == EngineStatement::Step::Row) {
            if (alreadyHeld(*m_stmt)) continue;  // a record this list wrote: it holds it already
            const RowStore::Offset slot = m_store.append(*m_stmt, m_columns, &m_dateColumns);
            m_rows.push_back(slot);
            m_pos.push_back(m_stored);
            ++m_stored;
            m_lastRead = slot;
            return true;
        }
        // A rollback that changed the schema aborts pending reads: read again, after the rows held.
        if (rc == EngineStatement::Step::Aborted) {
            if (aborts++ >= 3) throw DatabaseError(QStringLiteral("The read was broken off again and again"), 4);
            if (!resumeAfterAbort()) break;
            continue;
        }
        releaseStatement();
        return false;
    }
    releaseStatement();
    return false;
}

// Runs the statement again and steps past the rows the list has read: counted as readUnread
// counts them, without the records this list has written since.
bool Query::resumeAfterAbort() {
    if (m_plan) {
        captureBoundary();
        m_stmt = preparePage(m_lastRead == kNoRow ? nullptr : &m_boundary, nullptr);
        return true;
    }
    m_stmt->reset();
    const int skip = placeAfterWrites(m_stored);
    for (int counted = 0; counted < skip;) {
        const EngineStatement::Step rc = m_stmt->step();  // an error goes to the caller
        if (rc == EngineStatement::Step::Done) return false;
        if (rc == EngineStatement::Step::Aborted) {
            counted = 0;
            continue;
        }
        if (!alreadyHeld(*m_stmt)) ++counted;
    }
    return true;
}

static bool sameValue(const QVariant& a, const QVariant& b) {
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn) return an == bn;
    return QVariant::compare(a, b) == QPartialOrdering::Equivalent;
}

bool Query::alreadyHeld(const EngineStatement& stmt) const {
    if (m_written.empty() && m_writtenPending.empty()) return false;
    std::vector<QVariant> key;
    for (int c : m_keyColumns) key.push_back(stmt.value(c));
    auto held = [&](const std::vector<QVariant>& written) {
        for (size_t k = 0; k < key.size(); ++k)
            if (!sameValue(key[k], written[k])) return false;
        return true;
    };
    for (const auto& w : m_written)
        if (held(w)) return true;
    for (const auto& w : m_writtenPending)
        if (held(w)) return true;
    return false;
}

// The statement still reading may meet the records this list has just written (a new record,
// or one whose order changed): they are noted by the columns the update statements identify
// a record with, so that the list does not show them twice.
void Query::noteAppliedWrites() {
    if ((!m_stmt && !m_seek && std::none_of(m_rows.begin(), m_rows.end(), unread)) || !updateObject) return;
    computeKeyColumns();
    if (m_keyColumns.empty()) return;
    for (size_t idx : m_log) {
        const EditRow& er = *m_edits[idx];
        if (er.pos >= 0) m_movedPending.push_back(er.pos);  // no longer counted at its old place
        if (er.status == UpdateStatus::Deleted) continue;
        std::vector<QVariant> key;
        for (int c : m_keyColumns) key.push_back(er.values[size_t(c)]);
        m_writtenPending.push_back(std::move(key));
    }
    std::sort(m_movedPending.begin(), m_movedPending.end());
    m_movedPending.erase(std::unique(m_movedPending.begin(), m_movedPending.end()), m_movedPending.end());
}

void Query::transactionEnded(bool committed) {
    if (committed) {
        for (auto& key : m_writtenPending) m_written.push_back(std::move(key));
        m_moved.insert(m_moved.end(), m_movedPending.begin(), m_movedPending.end());
        std::sort(m_moved.begin(), m_moved.end());
        m_moved.erase(std::unique(m_moved.begin(), m_moved.end()), m_moved.end());
    }
    m_writtenPending.clear();
    m_movedPending.clear();
}

// Reaching the end of a million rows must not cost a million cached rows: the statement is
// stepped to its end and only its last rows are kept; the rows between become unread places,
// read again from the statement when they are shown or visited (readUnread).
void Query::readToEnd() {
    FetchBatch batch(*this);
    constexpr int kKeep = 1024;
    if (!m_stmt || !fetchOne()) return;  // fetchOne recovers a read a rollback aborted
    if (readToEndBackwards(kKeep)) return;
    // The last rows, encoded; one more than are kept, whose place ends the last unread block.
    std::vector<std::vector<char>> ring(kKeep + 1);
    const int first = m_stored;  // the place of the next row
    if (m_plan) {
        captureBoundary();
        m_bookmarks[first] = m_boundary;
    }
    int64_t counted = 0;
    EngineStatement& stmt = *m_stmt;
    for (;;) {
        EngineStatement::Step rc;
        try {
            rc = stmt.step();
        } catch (...) {
            releaseStatement();
            throw;
        }
        if (rc == EngineStatement::Step::Done) break;
        if (rc == EngineStatement::Step::Aborted) {
            releaseStatement();
            throw DatabaseError(QStringLiteral("The read was broken off by a rollback"), 4);
        }
        if (alreadyHeld(stmt)) continue;
        const QByteArrayView row = m_store.encoded(stmt, m_columns, &m_dateColumns);
        ring[size_t(counted % (kKeep + 1))].assign(row.begin(), row.end());
        ++counted;
        // Paged lists note where each block of unread rows starts: the place of the row before it.
        if (m_plan && counted % kUnreadBlock == 0) {
            std::vector<QVariant>& mark = m_bookmarks[first + int(counted)];
            for (const KeysetPlan::Term& t : m_plan->terms()) mark.push_back(stmt.value(t.column));
        }
    }
    const int kept = int(std::min<int64_t>(counted, kKeep));
    const int skipped = int(counted - kept);
    if (m_plan && skipped > 0 && skipped % kUnreadBlock != 0) {
        const std::vector<char>& r = ring[size_t((skipped - 1) % (kKeep + 1))];
        const RowStore::Offset slot = m_store.appendEncoded(QByteArrayView(r.data(), qsizetype(r.size())));
        std::vector<QVariant>& mark = m_bookmarks[first + skipped];
        for (const KeysetPlan::Term& t : m_plan->terms()) mark.push_back(m_store.value(slot, t.column));
    }
    m_rows.reserve(m_rows.size() + size_t(counted));
    m_pos.reserve(m_pos.size() + size_t(counted));
    for (int i = 0; i < skipped; ++i) {
        m_rows.push_back(kUnread);
        m_pos.push_back(m_stored++);
    }
    for (int64_t i = counted - kept; i < counted; ++i) {
        const std::vector<char>& r = ring[size_t(i % (kKeep + 1))];
        m_rows.push_back(m_store.appendEncoded(QByteArrayView(r.data(), qsizetype(r.size()))));
        m_pos.push_back(m_stored++);
    }
    releaseStatement();
}

// An engine that reads results whole and in bounded pages would need a page for every thousand
// rows to step to the end: the rows left are counted instead, and the last ones read backwards.
// The places between become one unread block, read later by the window around the row shown.
bool Query::readToEndBackwards(int keep) {
    Database& db = resolveDatabase();
    if (!m_plan || db.engine().pageRows() <= 0 || !m_written.empty() || !m_writtenPending.empty()) return false;
    captureBoundary();
    const std::vector<QVariant>* after = m_lastRead == kNoRow ? nullptr : &m_boundary;
    // The list read its rows one after another from the first: the rows left are all of them less
    // those, a count the server makes from its smallest index, with no condition to test per row.
    const bool fromStart = m_bookmarks.empty() && m_stored == int(m_rows.size()) &&
                           std::none_of(m_rows.begin(), m_rows.end(), unread);
    std::vector<std::pair<QString, QVariant>> extra;
    const auto counted = db.translate(m_plan->countSql(fromStart ? nullptr : after, extra));
    const Stmt count = db.engine().prepare(counted->statements[0]);
    bindParams(*count, *counted, [&](const QString& name) -> QVariant {
        for (const auto& [n, v] : extra)
            if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
        return m_openValues.value(name.toUpper());
    });
    if (count->step() != EngineStatement::Step::Row) return false;
    const qint64 remaining = count->value(0).toLongLong() - (fromStart ? m_stored : 0);
    if (remaining <= 2 * qint64(keep)) return false;  // stepping there costs no more

    // The last rows and the one before them, whose place starts the kept rows' block.
    const Stmt last = preparePage(after, nullptr, keep + 1, true, 0);
    std::vector<std::vector<char>> kept;  // last first
    std::vector<QVariant> beforeKept;
    while (last->step() == EngineStatement::Step::Row) {
        if (int(kept.size()) == keep) {
            for (const KeysetPlan::Term& t : m_plan->terms()) beforeKept.push_back(last->value(t.column));
            break;
        }
        const QByteArrayView row = m_store.encoded(*last, m_columns, &m_dateColumns);
        kept.emplace_back(row.begin(), row.end());
    }
    const int gap = beforeKept.empty() ? 0 : int(std::max<qint64>(0, remaining - qint64(kept.size())));
    if (gap > 0) {
        m_bookmarks[m_stored] = after ? m_boundary : std::vector<QVariant>{};
        m_bookmarks[m_stored + gap] = beforeKept;
        m_rows.reserve(m_rows.size() + size_t(gap) + kept.size());
        m_pos.reserve(m_pos.size() + size_t(gap) + kept.size());
        for (int i = 0; i < gap; ++i) {
            m_rows.push_back(kUnread);
            m_pos.push_back(m_stored++);
        }
    }
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        m_rows.push_back(m_store.appendEncoded(QByteArrayView(it->data(), qsizetype(it->size()))));
        m_pos.push_back(m_stored++);
    }
    releaseStatement();
    return true;
}

// A block of unread places longer than a window (left by readToEndBackwards) is read a window at a
// time around the row shown: forwards from its start, backwards from its end, or in the middle
// past the rows before it; each window read leaves the places at its edges as new block starts.
bool Query::readUnreadWindow(int row, int first, int end, const std::vector<QVariant>* from,
                             const std::vector<QVariant>* until) {
    constexpr int n = kUnreadBlock;
    for (int r = first; r < end; ++r)
        if (!unread(m_rows[size_t(r)]) || m_pos[size_t(r)] != m_pos[size_t(first)] + (r - first)) return false;
    const int idx = row - first, len = end - first;
    const bool backwards = idx >= n && len - idx <= n;
    const int a = idx < n ? first : backwards ? end - n : row - n / 2;
    const int b = std::min(end, a + n);
    const int skip = !backwards && a > first ? a - first - 1 : 0;  // the row before the window is read too
    const bool withBefore = backwards || a > first;
    const Stmt st = preparePage(from, until, (b - a) + (withBefore ? 1 : 0), backwards, skip);
    auto place = [&](const EngineStatement& s) {
        std::vector<QVariant> v;
        for (const KeysetPlan::Term& t : m_plan->terms()) v.push_back(s.value(t.column));
        return v;
    };
    const std::vector<QVariant> startValues = from ? *from : std::vector<QVariant>{};
    std::vector<QVariant> edge;  // backwards: the row before the window; forwards: its last row
    bool haveEdge = false;
    int filled = 0;
    bool first_ = true;
    while (st->step() == EngineStatement::Step::Row) {
        if (!backwards && withBefore && first_) {
            first_ = false;
            m_bookmarks[m_pos[size_t(a)]] = place(*st);
            continue;
        }
        first_ = false;
        if (filled == b - a) {
            edge = place(*st);
            haveEdge = true;
            break;
        }
        const int r = backwards ? b - 1 - filled : a + filled;
        m_rows[size_t(r)] = m_store.append(*st, m_columns, &m_dateColumns);
        ++filled;
        if (!backwards) {
            edge = place(*st);
            haveEdge = true;
        }
    }
    // Places without a row (deleted meanwhile) show nothing rather than other rows.
    for (int k = filled; k < b - a; ++k) {
        const int r = backwards ? b - 1 - k : a + k;
        m_rows[size_t(r)] = m_store.appendEncoded(m_store.encodedNulls(m_columns));
    }
    if (backwards) {
        m_bookmarks[m_pos[size_t(a)]] = haveEdge ? edge : startValues;
    } else {
        if (withBefore && first_) m_bookmarks[m_pos[size_t(a)]] = startValues;  // nothing before: the block's start
        if (b < end) m_bookmarks[m_pos[size_t(b)]] = haveEdge ? edge : startValues;
    }
    m_decodedRow = -1;
    return true;
}

void Query::readRow(int row) const {
    if (row >= 0 && row < int(m_rows.size()) && unread(m_rows[size_t(row)])) const_cast<Query*>(this)->readUnread(row);
}

// The place a row read at `pos` has in the statement now: the rows this list deleted or altered
// before it are no longer counted there (altered ones are skipped wherever they come again).
int Query::placeAfterWrites(int pos) const {
    auto below = [pos](const std::vector<int>& v) {
        return int(std::lower_bound(v.begin(), v.end(), pos) - v.begin());
    };
    int n = below(m_moved);
    for (int p : m_movedPending)
        if (p < pos && !std::binary_search(m_moved.begin(), m_moved.end(), p)) ++n;
    return pos - n;
}

// Reads the block of unread places around `row` by stepping the statement again to them.
void Query::readUnread(int row) {
    if (m_rows[size_t(row)] & kKeyMask) {
        readUnreadByKeys(row);
        return;
    }
    if (m_plan && !m_bookmarks.empty()) {
        readUnreadPage(row);
        return;
    }
    constexpr int kBlock = kUnreadBlock;
    int first = row, end = row + 1;
    while (first > 0 && unread(m_rows[size_t(first - 1)]) && row - first < kBlock / 2) --first;
    while (end < int(m_rows.size()) && unread(m_rows[size_t(end)]) && end - first < kBlock) ++end;
    const int from = placeAfterWrites(m_pos[size_t(first)]);
    Database& db = resolveDatabase();
    // The read ends with the block: the statement is not left pending for the next one.
    const auto parkSeek = qScopeGuard([this] {
        if (m_seek) m_seek->reset();
        m_seekIndex = 0;
    });
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!m_seek) {
            m_seek = db.engine().prepare(m_sqlText);
            for (const auto& [n, v] : m_bound) m_seek->bind(n, v);
            m_seekIndex = 0;
        }
        if (m_seekIndex > from) {
            m_seek->reset();
            m_seekIndex = 0;
        }
        EngineStatement::Step rc;
        while ((rc = m_seek->step()) == EngineStatement::Step::Row) {
            if (alreadyHeld(*m_seek)) continue;
            const int at = m_seekIndex++;
            if (at < from) continue;
            const int r = first + (at - from);
            m_rows[size_t(r)] = m_store.append(*m_seek, m_columns, &m_dateColumns);
            m_decodedRow = -1;
            if (r + 1 >= end) return;
        }
        if (rc == EngineStatement::Step::Done) {
            // Rows someone else deleted meanwhile: their places show nothing rather than other rows.
            for (int r = first; r < end; ++r)
                if (unread(m_rows[size_t(r)])) m_rows[size_t(r)] = m_store.appendEncoded(m_store.encodedNulls(m_columns));
            return;
        }
        m_seekIndex = 0;  // a rollback aborted the read: step again from the start
    }
    throw DatabaseError(QStringLiteral("The read was broken off by a rollback"), 4);
}

// A paged list reads a block of unread places from the place before it up to the place that ends
// it: rows others inserted meanwhile are not shown there, rows they deleted leave empty places,
// and the rows this list holds itself (edited or written) are not taken for others.
void Query::readUnreadPage(int row) {
    const int place = m_pos[size_t(row)];
    auto start = m_bookmarks.upper_bound(place);
    if (start == m_bookmarks.begin()) throw Error(QStringLiteral("Unread row without a place to read it from"));
    --start;
    const auto next = std::next(start);
    const int endPlace = next == m_bookmarks.end() ? INT_MAX : next->first;
    int first = row, end = row + 1;
    while (first > 0 && m_pos[size_t(first - 1)] >= start->first) --first;
    while (end < int(m_rows.size()) && (m_pos[size_t(end)] < endPlace && m_pos[size_t(end)] >= 0)) ++end;
    if (end - first > kUnreadBlock &&
        readUnreadWindow(row, first, end, start->second.empty() ? nullptr : &start->second,
                         next == m_bookmarks.end() ? nullptr : &next->second))
        return;
    // Records the block holds already, by key: their rows in the database are not unread places.
    std::vector<std::vector<QVariant>> held;
    for (int r = first; r < end; ++r) {
        if (unread(m_rows[size_t(r)])) continue;
        const uint64_t slot = m_rows[size_t(r)];
        std::vector<QVariant> key;
        for (int c : m_keyColumns)
            key.push_back((slot & kEdited) ? m_edits[size_t(slot & ~kEdited)]->old[size_t(c)] : m_store.value(slot, c));
        held.push_back(std::move(key));
    }
    const Stmt st = preparePage(start->second.empty() ? nullptr : &start->second,
                                next == m_bookmarks.end() ? nullptr : &next->second);
    int r = first;
    while (r < end && st->step() == EngineStatement::Step::Row) {
        if (alreadyHeld(*st)) continue;
        if (!held.empty()) {
            bool mine = false;
            for (const auto& key : held) {
                bool same = true;
                for (size_t k = 0; k < key.size() && same; ++k)
                    same = sameValue(key[k], st->value(m_keyColumns[size_t(k)]));
                mine = mine || same;
            }
            if (mine) continue;
        }
        while (r < end && !unread(m_rows[size_t(r)])) ++r;
        if (r == end) break;
        m_rows[size_t(r++)] = m_store.append(*st, m_columns, &m_dateColumns);
    }
    for (; r < end; ++r)
        if (unread(m_rows[size_t(r)])) m_rows[size_t(r)] = m_store.appendEncoded(m_store.encodedNulls(m_columns));
    m_decodedRow = -1;
}

// A statement that sorts its whole result before its first row (no index gives its order) pays
// that sort once, here: its first rows are kept, and every further row becomes an unread place
// that knows its record's key. Reading such places later is a look-up by key, whatever the depth.
void Query::readSorted() {
    FetchBatch batch(*this);
    releaseStatement();  // only the keys are sorted: a far smaller sort than of whole rows
    Database& db = resolveDatabase();
    const auto tr = db.translate(m_plan->keysSql(m_keyColumns));
    const Stmt st = db.engine().prepare(tr->statements[0]);
    bindParams(*st, *tr, [this](const QString& name) { return m_openValues.value(name.toUpper()); });
    std::vector<QVariant> key(m_keyColumns.size());
    for (EngineStatement::Step rc; (rc = st->step()) != EngineStatement::Step::Done;) {
        if (rc == EngineStatement::Step::Aborted)
            throw DatabaseError(QStringLiteral("The read was broken off by a rollback"), 4);
        for (size_t k = 0; k < key.size(); ++k) key[k] = st->value(int(k));
        m_rows.push_back(kUnread | (m_store.appendValues(key) + 1));
        m_pos.push_back(m_stored++);
    }
    if (!m_rows.empty()) readUnreadByKeys(0);  // the first rows at once
}

namespace {
// A record's key as one text, the same whichever way its values were read.
QString keyText(const std::vector<QVariant>& key) {
    QString out;
    for (const QVariant& v : key) {
        if (!v.isValid() || v.isNull())
            out += QStringLiteral("\x01");
        else if (v.typeId() == QMetaType::QDateTime)
            out += toStoredDateTime(v.toDateTime());
        else
            out += v.toString();
        out += QChar(0x1F);
    }
    return out;
}
}  // namespace

void Query::readUnreadByKeys(int row) {
    auto keyed = [this](int r) { return unread(m_rows[size_t(r)]) && (m_rows[size_t(r)] & kKeyMask); };
    int first = row, end = row + 1;
    while (first > 0 && keyed(first - 1) && row - first < kUnreadBlock / 2) --first;
    while (end < int(m_rows.size()) && keyed(end) && end - first < kUnreadBlock) ++end;
    QHash<QString, int> wanted;
    QHash<QString, QVariant> values;
    std::vector<QVariant> key;
    int n = 0;
    for (int r = first; r < end; ++r) {
        m_store.decode((m_rows[size_t(r)] & kKeyMask) - 1, int(m_keyColumns.size()), key);
        wanted.insert(keyText(key), r);
        ++n;
        for (size_t k = 0; k < key.size(); ++k) values.insert(QStringLiteral("ORVEX_KEY_%1_%2").arg(n).arg(k + 1), key[k]);
    }
    Database& db = resolveDatabase();
    const auto tr = db.translate(m_plan->byKeysSql(m_keyColumns, n));
    const Stmt st = db.engine().prepare(tr->statements[0]);
    bindParams(*st, *tr, [&](const QString& name) -> QVariant { return values.value(name.toUpper()); });
    while (st->step() == EngineStatement::Step::Row) {
        for (size_t k = 0; k < key.size(); ++k) key[k] = st->value(m_keyColumns[k]);
        const auto at = wanted.find(keyText(key));
        if (at == wanted.end() || !keyed(at.value())) continue;
        m_rows[size_t(at.value())] = m_store.append(*st, m_columns, &m_dateColumns);
    }
    // Records someone else deleted meanwhile: their places show nothing rather than other rows.
    for (int r = first; r < end; ++r)
        if (keyed(r)) m_rows[size_t(r)] = m_store.appendEncoded(m_store.encodedNulls(m_columns));
    m_decodedRow = -1;
}

void Query::fetchMore(int rows) {
    FetchBatch batch(*this);
    for (int i = 0; i < rows && fetchOne(); ++i) {
    }
}

void Query::fetchAll() {
    FetchBatch batch(*this);
    while (fetchOne()) {
    }
}

}  // namespace orvex::db
