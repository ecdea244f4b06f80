#include "platform/db/Query.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <optional>

#include "platform/db/ChangeGuard.h"
#include "platform/db/Database.h"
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

// Maps a declared column type to a field type; false when the column has none (an expression).
bool typeFromDecl(const QString& decl, FieldType* type, int* size) {
    *size = 0;
    if (decl.isEmpty()) return false;
    const QString d = decl.toUpper().trimmed();
    static const QRegularExpression args(QStringLiteral("\\(\\s*(\\d+)\\s*(?:,\\s*(-?\\d+)\\s*)?\\)"));
    const QRegularExpressionMatch m = args.match(d);
    if (d.contains(QLatin1String("CLOB")) || d == QLatin1String("LONG") || d == QLatin1String("TEXT")) {
        *type = FieldType::Memo;
    } else if (d.contains(QLatin1String("CHAR"))) {
        *type = d.startsWith(QLatin1Char('N')) ? FieldType::WideString : FieldType::String;
        if (m.hasMatch()) *size = m.captured(1).toInt();
    } else if (d.contains(QLatin1String("BLOB")) || d.contains(QLatin1String("RAW"))) {
        *type = FieldType::Blob;
    } else if (d.startsWith(QLatin1String("DATE")) || d.startsWith(QLatin1String("TIMESTAMP"))) {
        *type = FieldType::DateTime;
    } else if (d.contains(QLatin1String("INT"))) {
        *type = FieldType::Integer;
    } else if (d.startsWith(QLatin1String("NUMBER")) || d.startsWith(QLatin1String("NUMERIC")) ||
               d.startsWith(QLatin1String("DECIMAL"))) {
        const bool whole = m.hasMatch() && (m.captured(2).isEmpty() || m.captured(2).toInt() == 0);
        *type = whole ? FieldType::Integer : FieldType::Float;
    } else if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) ||
               d.contains(QLatin1String("DOUB"))) {
        *type = FieldType::Float;
    } else {
        *type = FieldType::String;
    }
    return true;
}

FieldType typeFromValue(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::LongLong:
            return FieldType::Integer;
        case QMetaType::Double:
            return FieldType::Float;
        case QMetaType::QByteArray:
            return FieldType::Blob;
        default:
            return FieldType::String;
    }
}

}  // namespace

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

Query::Query(QObject* parent) : QObject(parent) {}

Query::~Query() {
    try {
        releaseStatement();
    } catch (...) {
    }
    m_seek.reset();
    if (m_database) m_database->removeDataset(this);
}

void Query::setSql(const QStringList& lines) {
    close();
    m_sql = lines;
    m_params.reset(sqlParamNames(m_sql.join(QLatin1Char('\n'))));
}

Database& Query::resolveDatabase() {
    Database* db = Database::find(m_databaseName);
    if (!db) throw Error(QStringLiteral("Database '%1' not found").arg(m_databaseName));
    db->engine();  // throws when it is not connected
    return *db;
}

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

void Query::open() {
    if (active()) return;
    FetchBatch batch(*this);
    if (beforeOpen) beforeOpen(*this);
    Database& db = resolveDatabase();
    const auto tr = db.translate(m_sql.join(QLatin1Char('\n')));
    if (tr->isBlock) throw Error(QStringLiteral("A BEGIN ... END block returns no rows; run it with execSQL"));
    Stmt st = db.engine().prepare(tr->statements[0]);
    if (st->columnCount() == 0) throw Error(QStringLiteral("The statement returns no rows; run it with execSQL"));
    // The values bound are kept: unread rows are read again with the same statement.
    m_bound.clear();
    m_openValues.clear();
    for (int i = 0; i < m_params.count(); ++i)
        m_openValues.insert(m_params.at(i).name().toUpper(), m_params.at(i).value());
    for (int n : st->parameterNumbers()) {
        if (n < 1 || n > tr->paramNames.size()) continue;
        m_bound.emplace_back(n, m_params.byName(tr->paramNames[n - 1]).value());
        st->bind(n, m_bound.back().second);
    }
    m_sqlText = tr->statements[0];
    m_columns = st->columnCount();
    m_stmt = std::move(st);
    m_database = &db;
    db.addDataset(this);
    try {
        buildFields(*m_stmt);
        choosePlan();
        if (m_sortedWhole) {
            readSorted();
        } else {
            // The first page in the same command: a short result (a look-up, a NEXTVAL) ends here
            // and is never run a second time to read on.
            for (int i = 0; i < kFirstPage && fetchOne(); ++i) {
            }
        }
        // Columns without a declared type (expressions) take the type of their first value.
        for (auto& f : m_fields) {
            if (f->m_size != -1) continue;
            f->m_size = 0;
            f->m_byValue = true;
            if (!m_rows.empty()) f->m_type = typeFromValue(storedValue(0, f->m_index));
        }
    } catch (...) {
        releaseStatement();
        db.removeDataset(this);
        m_rows.clear();
        m_pos.clear();
        m_store.clear();
        m_stored = 0;
        throw;
    }
    m_cur = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    m_decodedRow = -1;
    setState(DataSetState::Browse);
    emit rowsChanged();
    if (afterOpen) afterOpen(*this);
}

void Query::buildFields(const EngineStatement& stmt) {
    std::vector<std::unique_ptr<Field>> fields;
    for (int i = 0; i < m_columns; ++i) {
        const QString name = stmt.columnName(i);
        FieldType type = FieldType::String;
        int size = 0;
        const QString decl = stmt.columnDeclType(i);
        const bool declared = typeFromDecl(decl, &type, &size);
        std::unique_ptr<Field> f;
        for (auto& old : m_fields)
            if (old && old->m_name.compare(name, Qt::CaseInsensitive) == 0) f = std::move(old);
        if (!f) f = std::make_unique<Field>(this, name, type, size, i);
        f->m_name = name;
        f->m_type = type;
        f->m_size = declared ? size : -1;  // -1: decided by the first row
        f->m_byValue = false;
        f->m_index = i;
        f->m_scale = Field::scaleOfDecl(decl);
        fields.push_back(std::move(f));
    }
    for (auto& old : m_fields)
        if (old) m_retired.push_back(std::move(old));  // references held elsewhere stay valid
    m_fields = std::move(fields);
    m_dateColumns.assign(size_t(m_columns), false);
    for (const auto& f : m_fields)
        m_dateColumns[size_t(f->m_index)] = f->m_type == FieldType::DateTime || f->m_type == FieldType::Date;
}

// Every row read from the statement is announced (rowsFetched), whichever operation read it:
// a grid must never stop short of rows its query holds.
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

int Query::fetchedCount() const {
    return int(m_rows.size());
}

void Query::close() {
    if (!active()) return;
    if (beforeClose) beforeClose(*this);
    releaseStatement();
    if (m_database) m_database->removeDataset(this);
    m_database = nullptr;
    m_store.clear();
    m_rows.clear();
    m_edits.clear();
    m_kept.clear();
    m_log.clear();
    m_buffer.clear();
    m_bufferOld.clear();
    m_bufferModified.clear();
    m_cur = -1;
    m_eof = m_bof = true;
    m_decodedRow = -1;
    m_stored = 0;
    m_keyColumns.clear();
    m_plan.reset();
    m_boundary.clear();
    m_bookmarks.clear();
    m_lastRead = kNoRow;
    m_written.clear();
    m_writtenPending.clear();
    m_pos.clear();
    m_moved.clear();
    m_movedPending.clear();
    m_bound.clear();
    m_seek.reset();
    setState(DataSetState::Inactive);
    emit rowsChanged();
    if (afterClose) afterClose(*this);
}

void Query::execSQL() {
    Database& db = resolveDatabase();
    const auto tr = db.translate(m_sql.join(QLatin1Char('\n')));
    std::optional<Savepoint> block;
    if (tr->statements.size() > 1) block.emplace(db, "ORVEX_BLOCK");
    m_rowsAffected = 0;
    for (const QString& text : tr->statements) {
        runToEnd(db, text, *tr, [this](const QString& n) { return m_params.byName(n).value(); });
        m_rowsAffected += int(db.engine().changes());
    }
    if (block) block->release();
}

// ---- navigation ----

void Query::requireActive() const {
    if (!active()) throw Error(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void Query::setCurrent(int row) {
    m_cur = row;
    emit currentChanged();
    if (afterScroll) afterScroll(*this);
}

bool Query::isEmpty() {
    if (!active()) return true;
    if (m_state == DataSetState::Insert) return false;
    if (m_rows.empty()) fetchOne();
    return m_rows.empty();
}

void Query::first() {
    requireActive();
    checkBrowseMode();
    const bool empty = isEmpty();
    m_bof = true;
    m_eof = empty;
    setCurrent(empty ? -1 : 0);
}

void Query::next() {
    requireActive();
    checkBrowseMode();
    m_bof = false;
    if (m_cur + 1 < int(m_rows.size()) || fetchOne()) {
        m_eof = false;
        setCurrent(m_cur + 1);
    } else {
        m_eof = true;
    }
}

void Query::prior() {
    requireActive();
    checkBrowseMode();
    m_eof = false;
    if (m_cur > 0) {
        m_bof = false;
        setCurrent(m_cur - 1);
    } else {
        m_bof = true;
    }
}

void Query::last() {
    requireActive();
    checkBrowseMode();
    readToEnd();
    m_eof = true;
    m_bof = m_rows.empty();
    setCurrent(int(m_rows.size()) - 1);
}

void Query::moveBy(int distance) {
    if (distance > 0)
        for (int i = 0; i < distance && !m_eof; ++i) next();
    else
        for (int i = 0; i < -distance && !m_bof; ++i) prior();
}

void Query::setRecNo(int row) {
    FetchBatch batch(*this);
    requireActive();
    checkBrowseMode();
    while (row >= int(m_rows.size()) && fetchOne()) {
    }
    if (m_rows.empty()) return;
    row = std::clamp(row, 0, int(m_rows.size()) - 1);
    m_eof = m_bof = false;
    setCurrent(row);
}

int Query::recordCount() {
    if (!active()) return 0;
    fetchAll();
    return visibleRowCount();
}

// ---- fields and values ----

Field& Query::field(int index) const {
    if (index < 0 || index >= int(m_fields.size()))
        throw Error(QStringLiteral("Field index %1 out of range").arg(index));
    return *m_fields[size_t(index)];
}

Field* Query::findField(const QString& name) const {
    for (const auto& f : m_fields)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0) return f.get();
    return nullptr;
}

Field& Query::fieldByName(const QString& name) const {
    if (Field* f = findField(name)) return *f;
    throw Error(QStringLiteral("Field '%1' not found").arg(name));
}

QStringList Query::fieldNames() const {
    QStringList out;
    for (const auto& f : m_fields) out << f->fieldName();
    return out;
}

const std::vector<QVariant>& Query::rowValues(int row) const {
    readRow(row);
    const uint64_t slot = m_rows[size_t(row)];
    if (slot & kEdited) return m_edits[size_t(slot & ~kEdited)]->values;
    if (m_decodedRow != row) {
        m_store.decode(slot, m_columns, m_decoded);
        m_decodedRow = row;
    }
    return m_decoded;
}

QVariant Query::storedValue(int row, int column) const {
    readRow(row);
    const uint64_t slot = m_rows[size_t(row)];
    if (slot & kEdited) return m_edits[size_t(slot & ~kEdited)]->values[size_t(column)];
    return m_store.value(slot, column);
}

int Query::visibleRowCount() const {
    return int(m_rows.size()) + (m_state == DataSetState::Insert ? 1 : 0);
}

QVariant Query::rowValue(int row, int column) const {
    if (m_state == DataSetState::Insert) {
        if (row == m_insertPos) return m_buffer[size_t(column)];
        if (row > m_insertPos) --row;
    }
    if (m_state == DataSetState::Edit && row == m_cur) return m_buffer[size_t(column)];
    if (row < 0 || row >= int(m_rows.size())) return {};
    return storedValue(row, column);
}

QVariant Query::currentRaw(int column) const {
    requireActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) return m_buffer[size_t(column)];
    if (m_cur < 0 || m_cur >= int(m_rows.size())) return {};
    return storedValue(m_cur, column);
}

QVariant Query::oldRaw(int column) const {
    requireActive();
    if (m_state == DataSetState::Edit) return m_bufferOld[size_t(column)];
    if (m_state == DataSetState::Insert || m_cur < 0 || m_cur >= int(m_rows.size())) return {};
    readRow(m_cur);
    const uint64_t slot = m_rows[size_t(m_cur)];
    if (slot & kEdited) return m_edits[size_t(slot & ~kEdited)]->old[size_t(column)];
    return rowValues(m_cur)[size_t(column)];
}

bool Query::fieldModified(int column) const {
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) return m_bufferModified[size_t(column)];
    return false;
}

void Query::requireEditing() const {
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        throw Error(QStringLiteral("Dataset not in edit or insert mode"));
}

void Query::setCurrentValue(int column, const QVariant& v) {
    requireEditing();
    m_buffer[size_t(column)] = v;
    m_bufferModified[size_t(column)] = true;
    emit fieldChanged(column);
}

bool Query::modified() const {
    for (bool m : m_bufferModified)
        if (m) return true;
    return false;
}

// ---- editing ----

void Query::setState(DataSetState s) {
    if (m_state == s) return;
    m_state = s;
    emit stateChanged();
}

void Query::requireModifiable() const {
    requireActive();
    if (!cachedUpdates) throw Error(QStringLiteral("Cannot modify a read-only dataset"));
}

void Query::checkBrowseMode() {
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) post();
}

void Query::insert() {
    startInsert(false);
}
void Query::append() {
    startInsert(true);
}

void Query::startInsert(bool atEnd) {
    requireModifiable();
    checkBrowseMode();
    if (atEnd) fetchAll();
    if (beforeInsert) beforeInsert(*this);
    m_insertPos = atEnd ? int(m_rows.size()) : std::max(m_cur, 0);
    m_buffer.assign(size_t(m_columns), QVariant());
    m_bufferOld = m_buffer;
    m_bufferModified.assign(size_t(m_columns), false);
    setState(DataSetState::Insert);
    m_cur = m_insertPos;
    m_eof = m_bof = false;
    emit rowsChanged();
    emit currentChanged();
    // A new row whose defaults could not be set is not left behind as a blank row.
    try {
        if (afterInsert) afterInsert(*this);
    } catch (...) {
        cancel();
        throw;
    }
}

void Query::edit() {
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) return;
    requireModifiable();
    if (isEmpty()) {
        append();
        return;
    }
    if (beforeEdit) beforeEdit(*this);
    m_buffer = rowValues(m_cur);
    m_bufferOld = m_buffer;
    m_bufferModified.assign(size_t(m_columns), false);
    setState(DataSetState::Edit);
    if (afterEdit) afterEdit(*this);
}

Query::EditRow& Query::editRowAt(int row) {
    readRow(row);
    uint64_t& slot = m_rows[size_t(row)];
    if (!(slot & kEdited)) {
        auto er = std::make_unique<EditRow>();
        er->pos = m_pos[size_t(row)];
        m_store.decode(slot, m_columns, er->values);
        er->old = er->values;
        er->modified.assign(size_t(m_columns), false);
        m_edits.push_back(std::move(er));
        slot = kEdited | uint64_t(m_edits.size() - 1);
        m_decodedRow = -1;
    }
    return *m_edits[size_t(slot & ~kEdited)];
}

void Query::logChange(size_t editIndex) {
    EditRow& er = *m_edits[editIndex];
    if (!er.logged) {
        er.logged = true;
        m_log.push_back(editIndex);
    }
}

void Query::post() {
    requireEditing();
    if (beforePost) beforePost(*this);
    if (m_state == DataSetState::Edit) {
        if (modified()) {
            EditRow& er = editRowAt(m_cur);
            er.values = m_buffer;
            for (size_t i = 0; i < m_bufferModified.size(); ++i) er.modified[i] = er.modified[i] || m_bufferModified[i];
            if (er.status == UpdateStatus::Unmodified) er.status = UpdateStatus::Modified;
            logChange(size_t(m_rows[size_t(m_cur)] & ~kEdited));
        }
    } else {
        auto er = std::make_unique<EditRow>();
        er->values = m_buffer;
        er->old.assign(size_t(m_columns), QVariant());
        er->modified = m_bufferModified;
        er->status = UpdateStatus::Inserted;
        m_edits.push_back(std::move(er));
        const size_t idx = m_edits.size() - 1;
        m_rows.insert(m_rows.begin() + m_insertPos, kEdited | uint64_t(idx));
        m_pos.insert(m_pos.begin() + m_insertPos, -1);
        m_decodedRow = -1;
        logChange(idx);
        m_cur = m_insertPos;
    }
    m_bufferModified.assign(size_t(m_columns), false);
    setState(DataSetState::Browse);
    emit rowsChanged();
    emit currentChanged();
    if (afterPost) afterPost(*this);
}

void Query::cancel() {
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert) return;
    if (beforeCancel) beforeCancel(*this);
    const bool inserting = m_state == DataSetState::Insert;
    m_buffer.clear();
    m_bufferOld.clear();
    m_bufferModified.assign(size_t(m_columns), false);
    setState(DataSetState::Browse);
    if (inserting) {
        m_cur = m_rows.empty() ? -1 : std::min(m_insertPos, int(m_rows.size()) - 1);
        m_eof = m_rows.empty();
    }
    dropUnsavedKeptRows();
    emit rowsChanged();
    emit currentChanged();
    if (afterCancel) afterCancel(*this);
}

void Query::dropUnsavedKeptRows() {
    if (m_kept.empty()) return;
    std::vector<size_t> still;
    for (size_t idx : m_kept) {
        EditRow* er = m_edits[idx].get();
        if (!er || !er->kept) continue;
        if (er->status != UpdateStatus::Unmodified) {
            still.push_back(idx);  // a change waits to be saved or cancelled
            continue;
        }
        const auto at = std::find(m_rows.begin(), m_rows.end(), kEdited | uint64_t(idx));
        if (at != m_rows.end()) {
            m_pos.erase(m_pos.begin() + (at - m_rows.begin()));
            m_rows.erase(at);
        }
        m_edits[idx].reset();
    }
    m_kept = std::move(still);
    m_decodedRow = -1;
    if (m_cur >= int(m_rows.size())) m_cur = int(m_rows.size()) - 1;
    m_eof = m_eof || m_rows.empty();
}

void Query::deleteRecord() {
    requireModifiable();
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    checkBrowseMode();
    if (isEmpty()) throw Error(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (beforeDelete) beforeDelete(*this);
    EditRow& er = editRowAt(m_cur);
    const size_t idx = size_t(m_rows[size_t(m_cur)] & ~kEdited);
    if (er.status == UpdateStatus::Inserted) {
        m_log.erase(std::remove(m_log.begin(), m_log.end(), idx), m_log.end());
        m_edits[idx].reset();
    } else {
        er.status = UpdateStatus::Deleted;
        er.values = er.old;
        er.deletedAt = m_cur;
        logChange(idx);
    }
    m_rows.erase(m_rows.begin() + m_cur);
    m_pos.erase(m_pos.begin() + m_cur);
    m_decodedRow = -1;
    if (m_cur >= int(m_rows.size()) && !fetchOne()) m_cur = int(m_rows.size()) - 1;
    m_eof = m_rows.empty();
    emit rowsChanged();
    emit currentChanged();
    if (afterDelete) afterDelete(*this);
}

UpdateStatus Query::updateStatus() const {
    if (m_state == DataSetState::Insert) return UpdateStatus::Inserted;
    if (m_cur < 0 || m_cur >= int(m_rows.size())) return UpdateStatus::Unmodified;
    readRow(m_cur);
    const uint64_t slot = m_rows[size_t(m_cur)];
    return (slot & kEdited) ? m_edits[size_t(slot & ~kEdited)]->status : UpdateStatus::Unmodified;
}

// ---- an edit held across a reconnect ----

bool Query::holdEdit() {
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert) return false;
    auto held = std::make_unique<HeldEdit>();
    held->names = fieldNames();
    held->values = m_buffer;
    held->modified = m_bufferModified;
    if (m_state == DataSetState::Insert) {
        held->inserted = true;
    } else {
        const uint64_t slot = m_rows[size_t(m_cur)];
        const EditRow* er = (slot & kEdited) ? m_edits[size_t(slot & ~kEdited)].get() : nullptr;
        held->inserted = er && er->status == UpdateStatus::Inserted;
        held->old = er ? er->old : m_bufferOld;
    }
    m_held = std::move(held);
    return true;
}

void Query::resumeHeldEdit(const QStringList& keyFields) {
    FetchBatch batch(*this);
    if (!m_held) return;
    requireModifiable();
    checkBrowseMode();
    const std::unique_ptr<HeldEdit> held = std::move(m_held);
    // The held values by the names of this opening's fields.
    const auto columns = static_cast<size_t>(m_columns);
    std::vector<QVariant> values(columns), old(columns);
    std::vector<bool> modified(columns, false);
    for (int i = 0; i < held->names.size(); ++i) {
        const Field* f = findField(held->names[i]);
        if (!f) continue;
        values[size_t(f->index())] = held->values[size_t(i)];
        modified[size_t(f->index())] = held->modified[size_t(i)];
        if (!held->old.empty()) old[size_t(f->index())] = held->old[size_t(i)];
    }
    if (held->inserted) {
        m_insertPos = std::max(m_cur, 0);
        m_buffer = std::move(values);
        m_bufferOld.assign(size_t(m_columns), QVariant());
        m_bufferModified = std::move(modified);
        setState(DataSetState::Insert);
        m_cur = m_insertPos;
        m_eof = m_bof = false;
        emit rowsChanged();
        emit currentChanged();
        return;
    }
    std::vector<int> keys;
    for (const QString& k : keyFields)
        if (const Field* f = findField(k)) keys.push_back(f->index());
    if (keys.empty())
        throw Error(QStringLiteral("The record being edited cannot be found again: the query has no key"));
    auto same = [&](int row) {
        for (int c : keys) {
            const FieldType t = m_fields[size_t(c)]->dataType();
            if (Field::toText(storedValue(row, c), t) != Field::toText(old[size_t(c)], t)) return false;
        }
        return true;
    };
    for (int row = 0; row < int(m_rows.size()) || fetchOne(); ++row) {
        if (!same(row)) continue;
        m_eof = m_bof = false;
        setCurrent(row);
        m_buffer = std::move(values);
        m_bufferOld = rowValues(row);
        m_bufferModified = std::move(modified);
        setState(DataSetState::Edit);
        emit rowsChanged();
        emit currentChanged();
        return;
    }
    // The statement no longer returns the record (the list's filter leaves it out now, or another
    // user deleted it): the list keeps it, as it was read, after its rows and the edit goes on.
    // Saving finds out whether it is still there, as for any record that vanished; left unsaved,
    // it leaves the list again.
    auto er = std::make_unique<EditRow>();
    er->values = old;
    er->old = old;
    er->modified.assign(columns, false);
    er->kept = true;
    m_edits.push_back(std::move(er));
    m_kept.push_back(m_edits.size() - 1);
    m_rows.push_back(kEdited | uint64_t(m_edits.size() - 1));
    m_pos.push_back(-1);
    m_decodedRow = -1;
    m_eof = m_bof = false;
    setCurrent(int(m_rows.size()) - 1);
    m_buffer = std::move(values);
    m_bufferOld = std::move(old);
    m_bufferModified = std::move(modified);
    setState(DataSetState::Edit);
    emit rowsChanged();
    emit currentChanged();
}

// ---- cached updates ----

void Query::runStatement(const QStringList& lines, const EditRow& row) {
    Database& db = *m_database;
    const auto tr = db.translate(lines.join(QLatin1Char('\n')));
    auto value = [&](const QString& name) -> QVariant {
        const bool old = name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive);
        const Field& f = fieldByName(old ? name.mid(4) : name);
        return (old ? row.old : row.values)[size_t(f.index())];
    };
    for (const QString& text : tr->statements) runToEnd(db, text, *tr, value);
}

// Prepares, binds and steps one translated statement to its end; nothing stays pending.
void Query::runToEnd(Database& db, const QString& text, const Translation& tr,
                     const std::function<QVariant(const QString&)>& value) {
    const Stmt st = db.engine().prepare(text);
    bindParams(*st, tr, value);
    for (EngineStatement::Step rc; (rc = st->step()) != EngineStatement::Step::Done;)
        if (rc == EngineStatement::Step::Aborted)
            throw DatabaseError(QStringLiteral("The statement was broken off by a rollback"), 4);
}

void Query::applyOne(EditRow& row) {
    const QStringList* lines = nullptr;
    switch (row.status) {
        case UpdateStatus::Modified:
            lines = &updateObject->modifySql;
            break;
        case UpdateStatus::Inserted:
            lines = &updateObject->insertSql;
            break;
        case UpdateStatus::Deleted:
            lines = &updateObject->deleteSql;
            break;
        default:
            return;
    }
    const std::vector<WrittenColumn> written = writtenColumns(updateObject->modifySql);
    if (row.status == UpdateStatus::Inserted) {
        runStatement(*lines, row);
        noteOwnWrite(row, written);
        return;
    }
    // A modify or delete changes the record only while it holds what this list read: a record
    // another user changed or deleted since then is left as it is, and the user is told. What this
    // host itself saved last (another of its windows) is no other user's change.
    const QStringList guarded = guardedStatement(*lines, written);
    runStatement(guarded, row);
    if (m_database->engine().changes() == 0) {
        if (!takeCurrentValues(row, written) || !ownWriteIsCurrent(row, written) ||
            (runStatement(guarded, row), m_database->engine().changes() == 0))
            throw Error(QStringLiteral("Update failed: the record was changed or deleted by another user"));
    }
    if (row.status == UpdateStatus::Modified) noteOwnWrite(row, written);
}

// The record's key and the modify statement: what names one record of one table for this host.
QString Query::ownWriteKey(const std::vector<QVariant>& values) const {
    QString key = updateObject->modifySql.join(QLatin1Char(' '));
    for (int c : m_keyColumns) key += QChar(0x1F) + values[size_t(c)].toString();
    return key;
}

void Query::noteOwnWrite(const EditRow& row, const std::vector<WrittenColumn>& written) {
    if (written.empty() || m_keyColumns.empty()) return;
    QStringList values;
    for (const WrittenColumn& w : written)
        if (const Field* f = findField(w.param)) values << Field::toText(row.values[size_t(f->index())], f->dataType());
    m_database->m_ownWrites.insert(ownWriteKey(row.values), values);
}

// Whether the record holds now (row.old, just read again) what this host wrote to it last.
bool Query::ownWriteIsCurrent(const EditRow& row, const std::vector<WrittenColumn>& written) const {
    if (m_keyColumns.empty()) return false;
    const auto it = m_database->m_ownWrites.constFind(ownWriteKey(row.old));
    if (it == m_database->m_ownWrites.constEnd()) return false;
    QStringList values;
    for (const WrittenColumn& w : written)
        if (const Field* f = findField(w.param)) values << Field::toText(row.old[size_t(f->index())], f->dataType());
    return values == it.value();
}

// The user has seen that the record changed: its values as the database holds them now become the
// ones the next save compares with, so saving again writes the user's values over them.
bool Query::takeCurrentValues(EditRow& row, const std::vector<WrittenColumn>& written) {
    const QStringList reread = rereadStatement(updateObject->modifySql, written);
    if (reread.isEmpty()) return false;
    Query q;
    q.setDatabaseName(m_databaseName);
    q.setSql(reread);
    for (int i = 0; i < q.params().count(); ++i) {
        Param& p = q.params().at(i);
        const bool old = p.name().startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive);
        if (const Field* f = findField(old ? p.name().mid(4) : p.name()))
            p.setValue((old ? row.old : row.values)[size_t(f->index())]);
    }
    q.open();
    if (q.isEmpty()) return false;  // deleted: there is nothing to save over
    for (size_t c = 0; c < written.size(); ++c)
        if (const Field* f = findField(written[c].param)) row.old[size_t(f->index())] = q.currentRaw(int(c));
    return true;
}

void Query::applyUpdates() {
    requireActive();
    checkBrowseMode();
    if (m_log.empty()) return;
    if (!updateObject) throw Error(QStringLiteral("Cached updates need an update object to be applied"));
    Database& db = resolveDatabase();
    Savepoint all(db, "ORVEX_APPLY");
    for (size_t idx : m_log) applyOne(*m_edits[idx]);
    all.release();
    noteAppliedWrites();
    if (!db.inTransaction()) transactionEnded(true);
}

void Query::commitUpdates() {
    for (size_t idx : m_log) {
        EditRow& er = *m_edits[idx];
        er.logged = false;
        if (er.status == UpdateStatus::Deleted) {
            m_edits[idx].reset();
            continue;
        }
        er.status = UpdateStatus::Unmodified;
        er.old = er.values;
        er.modified.assign(er.modified.size(), false);
        er.kept = false;  // saved: the list holds it as a record it wrote
    }
    m_log.clear();
}

void Query::cancelUpdates() {
    cancel();
    for (auto it = m_log.rbegin(); it != m_log.rend(); ++it) {
        const size_t idx = *it;
        EditRow& er = *m_edits[idx];
        const uint64_t slot = kEdited | uint64_t(idx);
        switch (er.status) {
            case UpdateStatus::Modified:
                er.values = er.old;
                er.status = UpdateStatus::Unmodified;
                break;
            case UpdateStatus::Inserted: {
                const auto at = std::find(m_rows.begin(), m_rows.end(), slot);
                if (at != m_rows.end()) {
                    m_pos.erase(m_pos.begin() + (at - m_rows.begin()));
                    m_rows.erase(at);
                }
                m_edits[idx].reset();
                continue;
            }
            case UpdateStatus::Deleted: {
                const size_t at = std::min<size_t>(size_t(er.deletedAt), m_rows.size());
                m_rows.insert(m_rows.begin() + at, slot);
                m_pos.insert(m_pos.begin() + at, er.pos);
                er.values = er.old;
                er.status = UpdateStatus::Unmodified;
                break;
            }
            default:
                break;
        }
        er.logged = false;
        er.modified.assign(er.modified.size(), false);
    }
    m_log.clear();
    dropUnsavedKeptRows();
    m_decodedRow = -1;
    if (m_cur >= int(m_rows.size())) m_cur = int(m_rows.size()) - 1;
    if (m_cur < 0 && !m_rows.empty()) m_cur = 0;
    m_eof = m_rows.empty();
    emit rowsChanged();
    emit currentChanged();
}

}  // namespace orvex::db
