#include "platform/db/Query.h"

// A query's cached updates: applied through its update object, all or none, each modify and
// delete guarded against another user's change since the record was read.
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
    std::vector<WrittenColumn> written = writtenColumns(updateObject->modifySql);
    for (WrittenColumn& w : written)
        if (const Field* f = findField(w.param))
            w.text = f->dataType() == FieldType::String || f->dataType() == FieldType::WideString ||
                     f->dataType() == FieldType::Memo;
    // A number with more decimals than its column declares is stored as the column rounds it, the
    // same on every engine; the list then holds what the database holds.
    if (row.status != UpdateStatus::Deleted)
        for (const auto& f : m_fields)
            if (f->dataType() == FieldType::Float && f->scale() >= 0)
                row.values[size_t(f->index())] = roundToScale(row.values[size_t(f->index())], f->scale());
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
    for (int c : m_keyColumns) key += QChar(0x1F) + exactText(values[size_t(c)]);
    return key;
}

void Query::noteOwnWrite(const EditRow& row, const std::vector<WrittenColumn>& written) {
    if (written.empty() || m_keyColumns.empty()) return;
    QStringList values;
    for (const WrittenColumn& w : written)
        if (const Field* f = findField(w.param)) values << exactText(row.values[size_t(f->index())]);
    m_database->m_ownWrites.insert(ownWriteKey(row.values), values);
}

// Whether the record holds now (row.old, just read again) what this host wrote to it last.
bool Query::ownWriteIsCurrent(const EditRow& row, const std::vector<WrittenColumn>& written) const {
    if (m_keyColumns.empty()) return false;
    const auto it = m_database->m_ownWrites.constFind(ownWriteKey(row.old));
    if (it == m_database->m_ownWrites.constEnd()) return false;
    QStringList values;
    for (const WrittenColumn& w : written)
        if (const Field* f = findField(w.param)) values << exactText(row.old[size_t(f->index())]);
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
