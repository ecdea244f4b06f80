#pragma once
// A query on a named connection: Oracle SQL lines with named parameters, rows fetched as they
// are needed, typed fields, dataset states with before/after events, and cached updates that
// are applied through an UpdateSql and kept intact until they are committed or cancelled.
#include <QObject>
#include <QStringList>
#include <QHash>
#include <climits>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <vector>

#include "platform/db/Field.h"
#include "platform/db/KeysetPlan.h"
#include "platform/db/Params.h"
#include "platform/db/RowStore.h"

namespace orvex::db {

class Database;
class EngineStatement;
struct WrittenColumn;
class UpdateSql;
struct Translation;

enum class DataSetState { Inactive, Browse, Edit, Insert };
enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };

class Query : public QObject {
    Q_OBJECT
public:
    using Event = std::function<void(Query&)>;

    explicit Query(QObject* parent = nullptr);
    ~Query() override;

    QString databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString& name) { m_databaseName = name; }
    const QStringList& sql() const { return m_sql; }
    void setSql(const QStringList& lines);  // closes the query and rebuilds its parameters
    Params& params() { return m_params; }
    Param& paramByName(const QString& name) { return m_params.byName(name); }

    bool cachedUpdates = false;
    UpdateSql* updateObject = nullptr;

    // Events; a before-event that throws (Abort included) cancels its step.
    Event beforeOpen, afterOpen, beforeClose, afterClose, beforeInsert, afterInsert, beforeEdit, afterEdit, beforePost,
        afterPost, beforeCancel, afterCancel, beforeDelete, afterDelete, afterScroll;

    void open();
    void close();
    bool active() const { return m_state != DataSetState::Inactive; }
    DataSetState state() const { return m_state; }
    void execSQL();
    int rowsAffected() const { return m_rowsAffected; }
    Database* database() const { return m_database; }

    // Navigation; a pending edit is posted first.
    void first();
    void next();
    void prior();
    void last();
    void moveBy(int distance);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty();
    int recNo() const { return m_cur; }  // 0-based; -1 when there is no record
    void setRecNo(int row);
    int recordCount();  // fetches every row
    int fetchedCount() const;
    bool allFetched() const { return m_stmt == nullptr; }
    void fetchMore(int rows);
    void fetchAll();
    // Reaches the statement's end keeping only its last rows in the cache: the rows between stay
    // unread and are read again by their place when they are needed (the grid's Ctrl+End, last()).
    void readToEnd();

    int fieldCount() const { return int(m_fields.size()); }
    Field& field(int index) const;
    Field& fieldByName(const QString& name) const;
    Field* findField(const QString& name) const;
    QStringList fieldNames() const;

    void insert();
    void append();
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    void checkBrowseMode();  // posts a pending edit
    bool modified() const;   // the record being edited holds a written field

    void applyUpdates();   // runs the update statements of every pending change, all or none
    void commitUpdates();  // marks the applied changes as done
    void cancelUpdates();  // puts every row back as it was read
    bool updatesPending() const { return !m_log.empty(); }
    UpdateStatus updateStatus() const;

    // An edit kept across closing and opening the same statement again (the connection was
    // given back): holdEdit() keeps the record being edited or inserted before the query closes,
    // resumeHeldEdit() puts it back once the query is open, on the row whose key columns still
    // hold the values it was read with (a new row is inserted again). A record the statement no
    // longer returns stays in the list after its rows, as it was read; saving tells whether it is
    // still in the database. Throws only when the list has no key columns.
    bool holdEdit();
    bool hasHeldEdit() const { return m_held != nullptr; }
    void dropHeldEdit() { m_held.reset(); }
    void resumeHeldEdit(const QStringList& keyFields);

    // For grids: the value of a visible row (the record being inserted included).
    int visibleRowCount() const;
    QVariant rowValue(int row, int column) const;

    // Used by Field.
    QVariant currentRaw(int column) const;
    void setCurrentValue(int column, const QVariant& v);
    QVariant oldRaw(int column) const;
    bool fieldModified(int column) const;

signals:
    void stateChanged();
    void rowsChanged();
    void currentChanged();
    void fieldChanged(int column);
    void rowsFetched();  // more rows were read from the statement, whoever asked for them

private:
    struct EditRow {
        std::vector<QVariant> values, old;
        std::vector<bool> modified;
        UpdateStatus status = UpdateStatus::Unmodified;
        int deletedAt = 0;
        int pos = -1;  // its place among the statement's rows (-1: a new record)
        bool logged = false;
        bool kept = false;  // held across a reopening that no longer returns it, not saved since
    };
    static constexpr uint64_t kEdited = uint64_t(1) << 63;
    struct HeldEdit {
        bool inserted = false;  // not in the database yet
        QStringList names;
        std::vector<QVariant> values, old;
        std::vector<bool> modified;
    };
    static constexpr uint64_t kUnread = uint64_t(1) << 62;  // a row not read yet (see readToEnd)
    static bool unread(uint64_t slot) { return (slot & (kEdited | kUnread)) == kUnread; }

    Database& resolveDatabase();
    using Stmt = std::unique_ptr<EngineStatement>;
    void bindParams(EngineStatement& stmt, const Translation& tr, const std::function<QVariant(const QString&)>& value);
    void runToEnd(Database& db, const QString& text, const Translation& tr,
                  const std::function<QVariant(const QString&)>& value);
    bool fetchOne();
    // While one lives, the rows read are announced once, when the outermost one ends.
    class FetchBatch;
    int m_fetchBatch = 0;
    bool resumeAfterAbort();
    void park();
    void parkWhenIdle();
    bool m_parkPosted = false;
    void choosePlan();
    void computeKeyColumns();
    void captureBoundary();
    void readUnreadPage(int row);
    void readSorted();
    void readUnreadByKeys(int row);
    bool m_sortedWhole = false;  // the engine sorts the statement's whole result before its first row
    static constexpr uint64_t kKeyMask = (uint64_t(1) << 62) - 1;  // an unread place's key, stored (+1)
    Stmt preparePage(const std::vector<QVariant>* after, const std::vector<QVariant>* until);
    Stmt preparePage(const std::vector<QVariant>* after, const std::vector<QVariant>* until, int limit,
                     bool reversed = false, int offset = 0);
    bool readToEndBackwards(int keep);
    bool readUnreadWindow(int row, int first, int end, const std::vector<QVariant>* from,
                          const std::vector<QVariant>* until);
    static constexpr int kUnreadBlock = 512;
    static constexpr int kFirstPage = 64;
    static constexpr RowStore::Offset kNoRow = ~RowStore::Offset(0);
    std::optional<KeysetPlan> m_plan;           // how the list reads a page at a time, when it can
    std::vector<QVariant> m_boundary;           // the place of the last row read: the next page starts after it
    RowStore::Offset m_lastRead = kNoRow;       // that row
    std::map<int, std::vector<QVariant>> m_bookmarks;  // unread blocks: first place -> the place before it
    QHash<QString, QVariant> m_openValues;      // the parameters' values when the list opened
    bool m_parked = false;  // the statement was reset between commands: reading on runs it again
    bool alreadyHeld(const EngineStatement& stmt) const;
    void readRow(int row) const;
    void readUnread(int row);
    int placeAfterWrites(int pos) const;
    void noteAppliedWrites();
    void transactionEnded(bool committed);  // called by Database after COMMIT or ROLLBACK
    void buildFields(const EngineStatement& stmt);
    void requireActive() const;
    void requireEditing() const;
    void requireModifiable() const;
    void releaseStatement();
    void startInsert(bool atEnd);
    void setState(DataSetState s);
    void setCurrent(int row);
    QVariant storedValue(int row, int column) const;
    const std::vector<QVariant>& rowValues(int row) const;
    EditRow& editRowAt(int row);
    void logChange(size_t editIndex);
    void applyOne(EditRow& row);
    bool takeCurrentValues(EditRow& row, const std::vector<WrittenColumn>& written);
    QString ownWriteKey(const std::vector<QVariant>& values) const;
    void noteOwnWrite(const EditRow& row, const std::vector<WrittenColumn>& written);
    bool ownWriteIsCurrent(const EditRow& row, const std::vector<WrittenColumn>& written) const;
    void runStatement(const QStringList& lines, const EditRow& row);

    QString m_databaseName;
    QStringList m_sql;
    Params m_params;
    Database* m_database = nullptr;
    friend class Database;

    Stmt m_stmt;
    int m_columns = 0;
    RowStore m_store;
    std::vector<uint64_t> m_rows;
    std::vector<std::unique_ptr<EditRow>> m_edits;
    std::vector<size_t> m_log;
    std::vector<std::unique_ptr<Field>> m_fields, m_retired;

    DataSetState m_state = DataSetState::Inactive;
    int m_cur = -1;
    bool m_eof = true, m_bof = true;
    int m_insertPos = 0;
    std::vector<QVariant> m_buffer, m_bufferOld;
    std::vector<bool> m_bufferModified;
    int m_rowsAffected = 0;
    std::vector<bool> m_dateColumns;  // fields of date type: their stored text is read as QDateTime
    mutable int m_decodedRow = -1;
    mutable std::vector<QVariant> m_decoded;
    std::unique_ptr<HeldEdit> m_held;
    std::vector<size_t> m_kept;  // edits whose record stays only while it is being edited
    void dropUnsavedKeptRows();

    // Reading goes on through writes and rollbacks; the rows already held are the list's own.
    int m_stored = 0;               // rows the statement has delivered to the list
    std::vector<int> m_keyColumns;  // the columns that identify a record in the update statements
    std::vector<std::vector<QVariant>> m_written, m_writtenPending;  // keys of records this list wrote
    std::vector<int> m_pos;                    // each row's place among the statement's rows (-1: new)
    std::vector<int> m_moved, m_movedPending;  // places of the rows this list deleted or altered (sorted)
    QString m_sqlText;                         // the statement and its values, to read unread rows again
    std::vector<std::pair<int, QVariant>> m_bound;
    Stmt m_seek;
    int m_seekIndex = 0;
};

}  // namespace orvex::db
