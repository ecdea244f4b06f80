#pragma once
// A transaction as a scoped object: it starts one unless the connection already has one,
// commit() ends it, and leaving the scope without commit rolls back what is active.
#include "platform/db/Database.h"

namespace orvex::db {

class Transaction {
public:
    explicit Transaction(Database& db) : m_db(db) {
        if (!m_db.inTransaction()) m_db.startTransaction();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction() {
        if (!m_done && m_db.inTransaction()) {
            try {
                m_db.rollback();
            } catch (...) {
            }
        }
    }
    // Commits whatever transaction is active on the connection at this moment.
    void commit() {
        if (m_db.inTransaction()) m_db.commit();
        m_done = true;
    }
    void rollback() {
        m_done = true;
        if (m_db.inTransaction()) m_db.rollback();
    }

private:
    Database& m_db;
    bool m_done = false;
};

}  // namespace orvex::db
