#pragma once
// Compact storage of the rows a query has fetched: each row is a run of tagged values in
// large shared chunks (varint integers, UTF-8 text), addressed by one 64-bit offset.
#include <QByteArrayView>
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

    RowStore() = default;
    ~RowStore();
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    // Copies the current row of a stepped statement; returns its offset. In the columns flagged in
    // dateColumns, text of the stored date form is kept packed and reads back as a QDateTime.
    Offset append(sqlite3_stmt* stmt, int columns, const std::vector<bool>* dateColumns = nullptr);
    // The current row of a stepped statement encoded (valid until the next call), and such an
    // encoded row appended.
    QByteArrayView encoded(sqlite3_stmt* stmt, int columns, const std::vector<bool>* dateColumns = nullptr) {
        const size_t n = encode(stmt, columns, dateColumns);
        return QByteArrayView(reinterpret_cast<const char*>(m_scratch.data()), qsizetype(n));
    }
    Offset appendEncoded(QByteArrayView row);
    QByteArrayView encodedNulls(int columns) {  // a row of nulls
        m_scratch.assign(size_t(columns), 0);
        return QByteArrayView(reinterpret_cast<const char*>(m_scratch.data()), qsizetype(columns));
    }
    QVariant value(Offset row, int column) const;
    void decode(Offset row, int columns, std::vector<QVariant>& out) const;
    void clear();
    size_t bytesUsed() const { return m_bytes; }

private:
    size_t encode(sqlite3_stmt* stmt, int columns, const std::vector<bool>* dateColumns);  // into m_scratch
    const uint8_t* rowPtr(Offset row) const;
    struct Chunk {
        uint8_t* data;
        size_t size;
    };
    std::vector<Chunk> m_chunks;
    size_t m_used = 0;  // bytes used in the last chunk
    size_t m_lastSize = 0;
    size_t m_bytes = 0;
    std::vector<uint8_t> m_scratch;
    mutable Offset m_indexedRow = ~Offset(0);
    mutable int m_indexed = 0;
    mutable std::vector<const uint8_t*> m_positions;
};

}  // namespace orvex::db
