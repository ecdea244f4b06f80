#pragma once
// Compact storage of the rows a query has fetched: each row is a run of tagged values in
// large shared chunks (varint integers, UTF-8 text), addressed by one 64-bit offset.
#include <QByteArrayView>
#include <QVariant>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace orvex::db {

class EngineStatement;

// Writes one row in the store's encoding; an engine's statement fills it column by column.
class RowBuilder {
public:
    enum Tag : uint8_t { TNull = 0, TInt = 1, TReal = 2, TText = 3, TBlob = 4, TStamp = 5 };
    RowBuilder(std::vector<uint8_t>& buf, int columns) : m_buf(buf) {
        if (m_buf.size() < size_t(columns) * 11 + 64) m_buf.resize(size_t(columns) * 11 + 64);
        m_left = columns;
    }
    void putNull() {
        m_buf[m_used++] = TNull;
        --m_left;
    }
    void putInt(int64_t v) {
        m_buf[m_used++] = TInt;
        putVarint((uint64_t(v) << 1) ^ uint64_t(v >> 63));
        --m_left;
    }
    void putReal(double d) {
        m_buf[m_used++] = TReal;
        std::memcpy(m_buf.data() + m_used, &d, 8);
        m_used += 8;
        --m_left;
    }
    // Text in a date column, of the stored date form, is kept packed and reads back as a QDateTime.
    void putText(const uint8_t* data, int n, bool dateColumn) {
        int64_t ms = 0;
        if (dateColumn && stampOf(data, n, &ms)) {
            m_buf[m_used++] = TStamp;
            putVarint((uint64_t(ms) << 1) ^ uint64_t(ms >> 63));
            --m_left;
            return;
        }
        putBytes(TText, data, n);
    }
    void putBlob(const uint8_t* data, int n) { putBytes(TBlob, data, n); }
    size_t size() const { return m_used; }

    // A stored date-time "yyyy-MM-dd HH:mm:ss" as milliseconds from 1970; false when the text is not one.
    static bool stampOf(const uint8_t* p, int n, int64_t* ms);

private:
    void putVarint(uint64_t v) {
        uint8_t* out = m_buf.data() + m_used;
        while (v >= 0x80) {
            *out++ = uint8_t(v) | 0x80;
            v >>= 7;
        }
        *out++ = uint8_t(v);
        m_used = size_t(out - m_buf.data());
    }
    void putBytes(Tag tag, const uint8_t* data, int n) {
        const size_t room = m_used + 11 + size_t(n) + size_t(m_left) * 11;
        if (m_buf.size() < room) m_buf.resize(room * 2);
        m_buf[m_used++] = tag;
        putVarint(uint64_t(n));
        if (n > 0) std::memcpy(m_buf.data() + m_used, data, size_t(n));
        m_used += size_t(n);
        --m_left;
    }
    std::vector<uint8_t>& m_buf;
    size_t m_used = 0;
    int m_left = 0;
};

class RowStore {
public:
    using Offset = uint64_t;

    RowStore() = default;
    ~RowStore();
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    // Copies the current row of a stepped statement; returns its offset. In the columns flagged in
    // dateColumns, text of the stored date form is kept packed and reads back as a QDateTime.
    Offset append(const EngineStatement& stmt, int columns, const std::vector<bool>* dateColumns = nullptr);
    // The current row of a stepped statement encoded (valid until the next call), and such an
    // encoded row appended.
    QByteArrayView encoded(const EngineStatement& stmt, int columns, const std::vector<bool>* dateColumns = nullptr) {
        const size_t n = encode(stmt, columns, dateColumns);
        return QByteArrayView(reinterpret_cast<const char*>(m_scratch.data()), qsizetype(n));
    }
    Offset appendEncoded(QByteArrayView row);
    // Values given one by one (a record's key, say), stored as a row of their own.
    Offset appendValues(const std::vector<QVariant>& values);
    QByteArrayView encodedNulls(int columns) {  // a row of nulls
        m_scratch.assign(size_t(columns), 0);
        return QByteArrayView(reinterpret_cast<const char*>(m_scratch.data()), qsizetype(columns));
    }
    QVariant value(Offset row, int column) const;
    void decode(Offset row, int columns, std::vector<QVariant>& out) const;
    void clear();
    size_t bytesUsed() const { return m_bytes; }

private:
    size_t encode(const EngineStatement& stmt, int columns, const std::vector<bool>* dateColumns);  // into m_scratch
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
