#include "platform/db/Query.h"

#include <sqlite3.h>

#include <QRegularExpression>
#include <optional>

#include "platform/db/Database.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/db/UpdateSql.h"
#include "platform/db/Values.h"

namespace orvex::db {

namespace {

// Maps a declared column type to a field type; false when the column has none (an expression).
bool typeFromDecl(const char* decl, FieldType* type, int* size) {
    *size = 0;
    if (!decl || !*decl) return false;
    const QString d = QString::fromUtf8(decl).toUpper().trimmed();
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

QString errorText(sqlite3* db) {
    return QString::fromUtf8(sqlite3_errmsg(db));
}

}  // namespace

class Query::FetchBatch {
public:
    explicit FetchBatch(Query& q) : m_q(q), m_before(q.m_rows.size()) { ++q.m_fetchBatch; }
    ~FetchBatch() {
        if (--m_q.m_fetchBatch == 0 && m_q.m_rows.size() > m_before) emit m_q.rowsFetched();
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
    if (m_seek) sqlite3_finalize(m_seek);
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
    db->handle();  // throws when it is not connected
    return *db;
}

void Query::bindParams(sqlite3_stmt* stmt, const Translation& tr,
                       const std::function<QVariant(const QString&)>& value) {
    const int count = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= count; ++i) {
        const char* name = sqlite3_bind_parameter_name(stmt, i);
        if (!name) continue;
        const int n = QByteArray(name + 1).toInt();
        if (n < 1 || n > tr.paramNames.size()) continue;
        bindValue(stmt, i, value(tr.paramNames[n - 1]));
    }
}

void Query::releaseStatement() {
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

void Query::open() {
    if (active()) return;
    FetchBatch batch(*this);
    if (beforeOpen) beforeOpen(*this);
    Database& db = resolveDatabase();
    const auto tr = db.translate(m_sql.join(QLatin1Char('\n')));
    if (tr->isBlock) throw Error(QStringLiteral("A BEGIN ... END block returns no rows; run it with execSQL"));
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.handle(), tr->statements[0].toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        const QString msg = errorText(db.handle());
        sqlite3_finalize(st);
        throw DatabaseError(msg, sqlite3_errcode(db.handle()));
    }
    if (sqlite3_column_count(st) == 0) {
        sqlite3_finalize(st);
        throw Error(QStringLiteral("The statement returns no rows; run it with execSQL"));
    }
    try {
        // The values bound are kept: unread rows are read again with the same statement.
        m_bound.clear();
        const int count = sqlite3_bind_parameter_count(st);
        for (int i = 1; i <= count; ++i) {
            const char* name = sqlite3_bind_parameter_name(st, i);
            const int n = name ? QByteArray(name + 1).toInt() : 0;
            if (n < 1 || n > tr->paramNames.size()) continue;
            m_bound.emplace_back(i, m_params.byName(tr->paramNames[n - 1]).value());
            bindValue(st, i, m_bound.back().second);
        }
    } catch (...) {
        sqlite3_finalize(st);
        throw;
    }
    m_sqlText = tr->statements[0].toUtf8();
    m_stmt = st;
    m_columns = sqlite3_column_count(st);
    m_database = &db;
    db.addDataset(this);
    try {
        buildFields(st);
        fetchOne();
        // Columns without a declared type (expressions) take the type of their first value.
        for (auto& f : m_fields) {
            if (f->m_size != -1) continue;
            f->m_size = 0;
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

void Query::buildFields(sqlite3_stmt* stmt) {
    std::vector<std::unique_ptr<Field>> fields;
    for (int i = 0; i < m_columns; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(stmt, i));
        FieldType type = FieldType::String;
        int size = 0;
        const bool declared = typeFromDecl(sqlite3_column_decltype(stmt, i), &type, &size);
        std::unique_ptr<Field> f;
        for (auto& old : m_fields)
            if (old && old->m_name.compare(name, Qt::CaseInsensitive) == 0) f = std::move(old);
        if (!f) f = std::make_unique<Field>(this, name, type, size, i);
        f->m_name = name;
        f->m_type = type;
        f->m_size = declared ? size : -1;  // -1: decided by the first row
        f->m_index = i;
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
    for (int aborts = 0; m_stmt;) {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) {
            if (alreadyHeld(m_stmt)) continue;  // a record this list wrote: it holds it already
            const RowStore::Offset slot = m_store.append(m_stmt, m_columns, &m_dateColumns);
            m_rows.push_back(slot);
            m_pos.push_back(m_stored);
            ++m_stored;
            return true;
        }
        // A rollback that changed the schema aborts pending reads: read again, after the rows held.
        if ((rc & 0xFF) == SQLITE_ABORT && aborts++ < 3) {
            if (!resumeAfterAbort()) break;
            continue;
        }
        const QString msg = rc == SQLITE_DONE ? QString() : errorText(sqlite3_db_handle(m_stmt));
        releaseStatement();
        if (rc != SQLITE_DONE) throw DatabaseError(msg, rc);
        return false;
    }
    releaseStatement();
    return false;
}

// Runs the statement again and steps past the rows the list has read: counted as readUnread
// counts them, without the records this list has written since.
bool Query::resumeAfterAbort() {
    sqlite3_reset(m_stmt);
    const int skip = placeAfterWrites(m_stored);
    int rc = SQLITE_ROW;
    for (int counted = 0; counted < skip && (rc = sqlite3_step(m_stmt)) == SQLITE_ROW;)
        if (!alreadyHeld(m_stmt)) ++counted;
    return rc == SQLITE_ROW || rc != SQLITE_DONE;  // an error is reported by the next step
}

static bool sameValue(const QVariant& a, const QVariant& b) {
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn) return an == bn;
    return QVariant::compare(a, b) == QPartialOrdering::Equivalent;
}

bool Query::alreadyHeld(sqlite3_stmt* stmt) const {
    if (m_written.empty() && m_writtenPending.empty()) return false;
    auto column = [stmt](int c) -> QVariant {
        switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                return qint64(sqlite3_column_int64(stmt, c));
            case SQLITE_FLOAT:
                return sqlite3_column_double(stmt, c);
            case SQLITE_NULL:
                return {};
            default:
                return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                         sqlite3_column_bytes(stmt, c));
        }
    };
    std::vector<QVariant> key;
    for (int c : m_keyColumns) key.push_back(column(c));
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
    if (m_keyColumns.empty()) {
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
        if (m_keyColumns.empty()) return;
    }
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
    if (!m_stmt || !fetchOne()) return;          // fetchOne recovers a read a rollback aborted
    std::vector<std::vector<char>> ring(kKeep);  // the last rows, encoded
    int64_t counted = 0;
    int rc;
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
        if (alreadyHeld(m_stmt)) continue;
        const QByteArrayView row = m_store.encoded(m_stmt, m_columns, &m_dateColumns);
        ring[size_t(counted % kKeep)].assign(row.begin(), row.end());
        ++counted;
    }
    const QString msg = rc == SQLITE_DONE ? QString() : errorText(sqlite3_db_handle(m_stmt));
    const int kept = int(std::min<int64_t>(counted, kKeep));
    const int skipped = int(counted - kept);
    m_rows.reserve(m_rows.size() + size_t(counted));
    m_pos.reserve(m_pos.size() + size_t(counted));
    for (int i = 0; i < skipped; ++i) {
        m_rows.push_back(kUnread);
        m_pos.push_back(m_stored++);
    }
    for (int64_t i = counted - kept; i < counted; ++i) {
        const std::vector<char>& r = ring[size_t(i % kKeep)];
        m_rows.push_back(m_store.appendEncoded(QByteArrayView(r.data(), qsizetype(r.size()))));
        m_pos.push_back(m_stored++);
    }
    releaseStatement();
    if (rc != SQLITE_DONE) throw DatabaseError(msg, rc);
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
    constexpr int kBlock = 512;
    int first = row, end = row + 1;
    while (first > 0 && unread(m_rows[size_t(first - 1)]) && row - first < kBlock / 2) --first;
    while (end < int(m_rows.size()) && unread(m_rows[size_t(end)]) && end - first < kBlock) ++end;
    const int from = placeAfterWrites(m_pos[size_t(first)]);
    Database& db = resolveDatabase();
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!m_seek) {
            if (sqlite3_prepare_v2(db.handle(), m_sqlText.constData(), int(m_sqlText.size()), &m_seek, nullptr) !=
                SQLITE_OK) {
                const QString msg = errorText(db.handle());
                sqlite3_finalize(m_seek);
                m_seek = nullptr;
                throw DatabaseError(msg, sqlite3_errcode(db.handle()));
            }
            for (const auto& [i, v] : m_bound) bindValue(m_seek, i, v);
            m_seekIndex = 0;
        }
        if (m_seekIndex > from) {
            sqlite3_reset(m_seek);
            m_seekIndex = 0;
        }
        int rc;
        while ((rc = sqlite3_step(m_seek)) == SQLITE_ROW) {
            if (alreadyHeld(m_seek)) continue;
            const int at = m_seekIndex++;
            if (at < from) continue;
            const int r = first + (at - from);
            m_rows[size_t(r)] = m_store.append(m_seek, m_columns, &m_dateColumns);
            m_decodedRow = -1;
            if (r + 1 >= end) return;
        }
        if (rc == SQLITE_DONE) {
            // Rows someone else deleted meanwhile: their places show nothing rather than other rows.
            sqlite3_reset(m_seek);
            m_seekIndex = 0;
            for (int r = first; r < end; ++r)
                if (unread(m_rows[size_t(r)])) {
                    m_rows[size_t(r)] = m_store.appendEncoded(m_store.encodedNulls(m_columns));
                }
            return;
        }
        sqlite3_reset(m_seek);  // a rollback aborted the read: step again from the start
        m_seekIndex = 0;
    }
    throw DatabaseError(errorText(db.handle()), sqlite3_errcode(db.handle()));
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
    m_written.clear();
    m_writtenPending.clear();
    m_pos.clear();
    m_moved.clear();
    m_movedPending.clear();
    m_bound.clear();
    if (m_seek) sqlite3_finalize(m_seek);
    m_seek = nullptr;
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
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db.handle(), text.toUtf8().constData(), -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            try {
                bindParams(st, *tr, [this](const QString& n) { return m_params.byName(n).value(); });
            } catch (...) {
                sqlite3_finalize(st);
                throw;
            }
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            }
        }
        if (rc != SQLITE_DONE && rc != SQLITE_OK) {
            const QString msg = errorText(db.handle());
            const int code = sqlite3_extended_errcode(db.handle());
            sqlite3_finalize(st);
            throw DatabaseError(msg, code);
        }
        m_rowsAffected += sqlite3_changes(db.handle());
        sqlite3_finalize(st);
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
    for (const QString& text : tr->statements) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db.handle(), text.toUtf8().constData(), -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            try {
                bindParams(st, *tr, value);
            } catch (...) {
                sqlite3_finalize(st);
                throw;
            }
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            }
        }
        if (rc != SQLITE_DONE) {
            const QString msg = errorText(db.handle());
            const int code = sqlite3_extended_errcode(db.handle());
            sqlite3_finalize(st);
            throw DatabaseError(msg, code);
        }
        sqlite3_finalize(st);
    }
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
    runStatement(*lines, row);
    // A modify or delete that finds no row would lose the change without a word.
    if (row.status != UpdateStatus::Inserted && sqlite3_changes(m_database->handle()) == 0)
        throw Error(QStringLiteral("Update failed: the record was changed or deleted by another user"));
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
