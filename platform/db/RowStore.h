#pragma once
// Compact storage of the rows a query has fetched: each row is a run of tagged values in
// large shared chunks (varint integers, UTF-8 text), addressed by one 64-bit offset.
#include <QVariant>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

struct sqlite3_stmt;

namespace orvex::db {

class RowStore {
public:
    using Offset = uint64_t;

    // Copies the current row of a stepped statement; returns its offset. In the columns flagged in
    // dateColumns, text of the stored date form is kept packed and reads back as a QDateTime.
    Offset append(sqlite3_stmt* stmt, int columns, const std::vector<bool>* dateColumns = nullptr);
    QVariant value(Offset row, int column) const;
    void decode(Offset row, int columns, std::vector<QVariant>& out) const;
    void clear();
    size_t bytesUsed() const { return m_bytes; }

private:
    const uint8_t* rowPtr(Offset row) const;
    struct FreeChunk {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::vector<std::unique_ptr<uint8_t, FreeChunk>> m_chunks;
    size_t m_used = 0;  // bytes used in the last chunk
    size_t m_lastSize = 0;
    size_t m_bytes = 0;
    std::vector<uint8_t> m_scratch;
};

}  // namespace orvex::db
