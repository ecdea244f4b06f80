#pragma once
// The module's write as a scoped object. Outside a transaction it starts one; inside the host's
// open transaction it takes a savepoint instead, so that a failure undoes the module's own work
// and nothing of the host's. commit() ends whatever transaction is active (the host's too); leaving
// the scope without commit rolls back what this object began.
#include "platform/db/Database.h"

namespace orvex::db {

class Transaction {
public:
    explicit Transaction(Database& db) : m_db(db), m_own(!db.inTransaction()) {
        if (m_own)
            m_db.startTransaction();
        else
            m_db.savepoint(kSavepoint);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction() { rollback(); }

    // Whether this object started the transaction (false: it runs inside the host's).
    bool own() const { return m_own; }

    // Commits the transaction active on the connection at this moment, whoever began it.
    void commit() {
        if (m_done) return;
        if (!m_own && m_db.inTransaction()) m_db.releaseSavepoint(kSavepoint);
        if (m_db.inTransaction()) m_db.commit();
        m_done = true;
    }
    // Undoes this object's work: the whole transaction it began, or back to its savepoint inside
    // the host's. Never throws: the failure that led here is the one the user must read.
    void rollback() noexcept {
        if (m_done) return;
        m_done = true;
        try {
            if (!m_db.inTransaction()) return;
            if (m_own)
                m_db.rollback();
            else
                m_db.rollbackToSavepoint(kSavepoint);
        } catch (...) {
        }
    }

private:
    static constexpr const char* kSavepoint = "orvex_save";
    Database& m_db;
    const bool m_own;
    bool m_done = false;
};

}  // namespace orvex::db
