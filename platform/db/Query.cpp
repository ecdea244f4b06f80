/*
 * Opens a query's statement through its Database, binds the named parameters, builds fields from
 * the column declarations and reads further rows only as navigation needs them. Each m_rows entry
 * is a slot: a row in m_store, or with the kEdited bit an index into m_edits, whose changes m_log
 * lists in order of first change. The record being edited or inserted lives in m_buffer,
 * m_bufferOld and m_bufferModified until post writes it to an EditRow or cancel drops it, and
 * moving while editing posts first. holdEdit and resumeHeldEdit carry that buffer over a close and
 * reopen, matched by field names.
 */
#include "platform/db/Query.h"

// The dataset: opening a statement and its fields, states, navigation, the record being edited
// and an edit held across a reconnect. The rows come from the row source (QueryRows.cpp); the
// cached updates are applied in QueryUpdates.cpp.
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

// Maps a declared column type to a field type; false when the column has none (an expression).
bool typeFromDecl(const QString& decl, FieldType* type, int* size) {
    *size = 0;
    // No declared type: the column is an expression, and its type is later taken from its first
    // value.
    if (decl.isEmpty()) return false;
    const QString d = decl.toUpper().trimmed();
    // Captures precision and optional scale, e.g. NUMBER(10,2) gives 10 and 2.
    static const QRegularExpression args(QStringLiteral("\\(\\s*(\\d+)\\s*(?:,\\s*(-?\\d+)\\s*)?\\)"));
    const QRegularExpressionMatch m = args.match(d);
    // Order matters: "LONG RAW" is not exactly LONG and becomes Blob through RAW, NCLOB contains
    // CLOB and is a memo, and NVARCHAR2(20) is a wide string of size 20.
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
        // NUMBER(10) and NUMBER(10,0) are integers; NUMBER(10,2) and a bare NUMBER are floats.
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

// Decides the type of an expression column: 64-bit integers, doubles and byte arrays map to their
// types, anything else, NULL included, to String.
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

Query::Query(QObject* parent) : QObject(parent) {}

// No exception may leave the destructor, so one from releasing the statement is dropped; the
// dataset is then removed from its database.
Query::~Query() {
    try {
        releaseStatement();
    } catch (...) {
    }
    m_seek.reset();
    if (m_database) m_database->removeDataset(this);
}

// Closes first, then rebuilds the parameter list from the new text, so earlier parameter values
// are lost.
void Query::setSql(const QStringList& lines) {
    close();
    m_sql = lines;
    m_params.reset(sqlParamNames(m_sql.join(QLatin1Char('\n'))));
}

Database& Query::resolveDatabase() {
    Database* db = Database::find(m_databaseName);
    if (!db) throw Error(QStringLiteral("Database '%1' not found").arg(m_databaseName));
    // Called for its check alone, so an unconnected database fails before any work.
    db->engine();  // throws when it is not connected
    return *db;
}


// Does nothing when already open. A BEGIN ... END block or a statement with no result columns is
// refused, pointing the caller to execSQL.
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
    // A snapshot of every parameter value at opening, keyed by upper-case name.
    for (int i = 0; i < m_params.count(); ++i)
        m_openValues.insert(m_params.at(i).name().toUpper(), m_params.at(i).value());
    // Only the parameter numbers the prepared statement uses are bound, each by its name in the
    // translation; a name with no parameter makes byName throw.
    for (int n : st->parameterNumbers()) {
        if (n < 1 || n > tr->paramNames.size()) continue;
        m_bound.emplace_back(n, m_params.byName(tr->paramNames[n - 1]).value());
        st->bind(n, m_bound.back().second);
    }
    m_sqlText = tr->statements[0];
    m_columns = st->columnCount();
    m_stmt = std::move(st);
    m_database = &db;
    // Registered with the database before any row is read, which is why the failure path below
    // removes it again.
    db.addDataset(this);
    try {
        buildFields(*m_stmt);
        choosePlan();
        // When choosePlan sets m_sortedWhole the rows are read here by readSorted; otherwise up to
        // kFirstPage rows are read.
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
            // Only columns buildFields left at size -1 are settled here; with no rows they keep
            // the String type.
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
    // Opened on the first row, or at -1 with eof set when the result is empty; bof is set either
    // way.
    m_cur = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    m_decodedRow = -1;
    setState(DataSetState::Browse);
    emit rowsChanged();
    if (afterOpen) afterOpen(*this);
}

// Field objects are reused by case-insensitive name across openings, so a Field reference taken
// before a reopen still points at the field of that name.
void Query::buildFields(const EngineStatement& stmt) {
    std::vector<std::unique_ptr<Field>> fields;
    for (int i = 0; i < m_columns; ++i) {
        const QString name = stmt.columnName(i);
        FieldType type = FieldType::String;
        int size = 0;
        const QString decl = stmt.columnDeclType(i);
        const bool declared = typeFromDecl(decl, &type, &size);
        std::unique_ptr<Field> f;
        // A moved old entry becomes null, so a second column with the same name gets a new Field.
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
    // One flag per column index, set for date and date-time fields.
    m_dateColumns.assign(size_t(m_columns), false);
    for (const auto& f : m_fields)
        m_dateColumns[size_t(f->m_index)] = f->m_type == FieldType::DateTime || f->m_type == FieldType::Date;
}

// Every row read from the statement is announced (rowsFetched), whichever operation read it:
// a grid must never stop short of rows its query holds.

int Query::fetchedCount() const {
    // Rows held so far, inserted and kept records included; rows of the result may still be
    // unread.
    return int(m_rows.size());
}

// Drops everything opening and editing set up, pending cached changes, the edit buffer and
// bookmarks included; m_held is not cleared, so an edit kept by holdEdit outlasts the close for
// resumeHeldEdit.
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

// Runs each statement of the translation, reading parameters by name; with more than one statement
// they run inside the savepoint ORVEX_BLOCK, released once all have run.
void Query::execSQL() {
    Database& db = resolveDatabase();
    const auto tr = db.translate(m_sql.join(QLatin1Char('\n')));
    std::optional<Savepoint> block;
    if (tr->statements.size() > 1) block.emplace(db, "ORVEX_BLOCK");
    m_rowsAffected = 0;
    for (const QString& text : tr->statements) {
        runToEnd(db, text, *tr, [this](const QString& n) { return m_params.byName(n).value(); });
        // Adds up each statement's changed-row count.
        m_rowsAffected += int(db.engine().changes());
    }
    if (block) block->release();
}

// ---- navigation ----

void Query::requireActive() const {
    if (!active()) throw Error(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// Each cursor move goes through here so listeners and the afterScroll hook see it.
void Query::setCurrent(int row) {
    m_cur = row;
    emit currentChanged();
    if (afterScroll) afterScroll(*this);
}

// An insert in progress counts as a row; otherwise one row is read when none is held yet, before
// reporting empty.
bool Query::isEmpty() {
    if (!active()) return true;
    if (m_state == DataSetState::Insert) return false;
    if (m_rows.empty()) fetchOne();
    return m_rows.empty();
}

void Query::first() {
    requireActive();
    // Moving posts a pending edit or insert first.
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
    // Past the last held row one more is read; at the true end the cursor stays put and only eof
    // is set.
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
    // Reads every remaining row so the cursor lands on the true last one, or at -1 when there are
    // none.
    readToEnd();
    m_eof = true;
    m_bof = m_rows.empty();
    setCurrent(int(m_rows.size()) - 1);
}

// Steps one row at a time and stops early at either end, e.g. moveBy(5) with two rows after the
// current one moves two.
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
    // Reads rows until the wanted one is held; a row past the end is clamped, e.g. setRecNo(50) on
    // 10 rows lands on row 9.
    while (row >= int(m_rows.size()) && fetchOne()) {
    }
    if (m_rows.empty()) return;
    row = std::clamp(row, 0, int(m_rows.size()) - 1);
    m_eof = m_bof = false;
    setCurrent(row);
}

int Query::recordCount() {
    if (!active()) return 0;
    // Reads the whole result, then counts an insert in progress as one more row.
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

// For a stored row the reference points into m_decoded and stays valid only until another row is
// decoded; a changed row returns its EditRow values.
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

// Reads one column without going through the m_decoded cache.
QVariant Query::storedValue(int row, int column) const {
    readRow(row);
    const uint64_t slot = m_rows[size_t(row)];
    if (slot & kEdited) return m_edits[size_t(slot & ~kEdited)]->values[size_t(column)];
    return m_store.value(slot, column);
}

int Query::visibleRowCount() const {
    return int(m_rows.size()) + (m_state == DataSetState::Insert ? 1 : 0);
}

// Rows as a grid shows them: while inserting, rows after the insert position map one lower, e.g.
// with m_insertPos 2 row 2 is the buffer and row 3 is stored row 2; while editing, the current row
// shows the buffer.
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

// The value as first read: the buffer's copy while editing, the EditRow's old values for a changed
// row, nothing for a new record.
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

// Changes only the buffer; the row itself changes at post.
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

// Only an open dataset with cachedUpdates set can be changed.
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
    // append reads every row first so the new record follows the true last row; insert places it
    // at the cursor, or at 0 when there is none.
    if (atEnd) fetchAll();
    if (beforeInsert) beforeInsert(*this);
    m_insertPos = atEnd ? int(m_rows.size()) : std::max(m_cur, 0);
    // The new record exists only in the buffer until post; no slot is added to m_rows yet.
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
    // Editing an empty dataset starts an append instead.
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

// The first change to a stored row copies it into an EditRow whose old values equal its values and
// turns its slot into kEdited plus that EditRow's index; later calls return the same EditRow.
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
        // The slot changed, so the m_decoded cache may no longer match this row.
        m_decodedRow = -1;
    }
    return *m_edits[size_t(slot & ~kEdited)];
}

// Each EditRow enters m_log once, so the log keeps the order in which rows were first changed.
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
        // An edit that changed no field records nothing.
        if (modified()) {
            EditRow& er = editRowAt(m_cur);
            er.values = m_buffer;
            // Modified flags accumulate over several posts of the same row, and a row inserted
            // earlier keeps its Inserted status.
            for (size_t i = 0; i < m_bufferModified.size(); ++i) er.modified[i] = er.modified[i] || m_bufferModified[i];
            if (er.status == UpdateStatus::Unmodified) er.status = UpdateStatus::Modified;
            logChange(size_t(m_rows[size_t(m_cur)] & ~kEdited));
        }
    } else {
        // A new record becomes an EditRow with empty old values, placed at the insert position
        // with an m_pos of -1.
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

// Discards the buffer; after an insert the cursor goes to the row at the insert position, or the
// last row when that lies past the end.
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
    // Kept rows with no pending change leave the list once their edit is cancelled.
    dropUnsavedKeptRows();
    emit rowsChanged();
    emit currentChanged();
    if (afterCancel) afterCancel(*this);
}

// Entries of m_edits are reset, never erased, because slots in m_rows and m_log hold their
// indices.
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
    // Deleting a record still being inserted just abandons it.
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    checkBrowseMode();
    if (isEmpty()) throw Error(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (beforeDelete) beforeDelete(*this);
    EditRow& er = editRowAt(m_cur);
    const size_t idx = size_t(m_rows[size_t(m_cur)] & ~kEdited);
    // A record added through the cache and not applied vanishes entirely: it leaves the log and
    // its EditRow is freed.
    if (er.status == UpdateStatus::Inserted) {
        m_log.erase(std::remove(m_log.begin(), m_log.end(), idx), m_log.end());
        m_edits[idx].reset();
    } else {
        // Any other row becomes Deleted with its original values and remembers its visible
        // position before it leaves the list.
        er.status = UpdateStatus::Deleted;
        er.values = er.old;
        er.deletedAt = m_cur;
        logChange(idx);
    }
    m_rows.erase(m_rows.begin() + m_cur);
    m_pos.erase(m_pos.begin() + m_cur);
    m_decodedRow = -1;
    // If the deleted row was the last one held, one more row is read to take its place; if none
    // comes, the cursor goes to the new last row, -1 when empty.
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
    // Returns false when nothing is being edited. Values are kept by field name so a reopened
    // statement, even with columns in another order, can take them back.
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
        // old comes from the EditRow when the row was changed before, so the record is looked for
        // again by its values as first read, even after a key field was edited and posted.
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
    // m_held is emptied before any check that can throw, so a held edit is resumed at most once.
    const std::unique_ptr<HeldEdit> held = std::move(m_held);
    // The held values by the names of this opening's fields.
    const auto columns = static_cast<size_t>(m_columns);
    std::vector<QVariant> values(columns), old(columns);
    std::vector<bool> modified(columns, false);
    // Fields gone from the result are dropped; fields new to it stay NULL and unmodified.
    for (int i = 0; i < held->names.size(); ++i) {
        const Field* f = findField(held->names[i]);
        if (!f) continue;
        values[size_t(f->index())] = held->values[size_t(i)];
        modified[size_t(f->index())] = held->modified[size_t(i)];
        if (!held->old.empty()) old[size_t(f->index())] = held->old[size_t(i)];
    }
    // A held insert starts again as a new insert at the cursor with its values.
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
    // Rows are compared with the held old values by the text form of each key field, using that
    // field's type.
    auto same = [&](int row) {
        for (int c : keys) {
            const FieldType t = m_fields[size_t(c)]->dataType();
            if (Field::toText(storedValue(row, c), t) != Field::toText(old[size_t(c)], t)) return false;
        }
        return true;
    };
    // Searches the held rows, then reads further rows one by one until the record is found or the
    // result ends.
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
    // The kept row shows the values as read rather than the edit, and its kept mark lets
    // dropUnsavedKeptRows remove it if it is never changed.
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

}  // namespace orvex::db
