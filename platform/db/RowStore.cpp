#include "platform/db/RowStore.h"

#include <sqlite3.h>

#include <cstring>

namespace orvex::db {

namespace {
constexpr size_t kChunk = 1 << 20;
constexpr int kChunkBits = 24;  // offset = chunk index << 24 | position (rows above 16 MiB get their own chunk)
enum Tag : uint8_t { TNull = 0, TInt = 1, TReal = 2, TText = 3, TBlob = 4 };

void putVarint(std::vector<uint8_t>& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(uint8_t(v) | 0x80);
        v >>= 7;
    }
    out.push_back(uint8_t(v));
}
uint64_t getVarint(const uint8_t*& p) {
    uint64_t v = 0;
    int shift = 0;
    while (*p & 0x80) {
        v |= uint64_t(*p++ & 0x7F) << shift;
        shift += 7;
    }
    v |= uint64_t(*p++) << shift;
    return v;
}
uint64_t zigzag(int64_t v) { return (uint64_t(v) << 1) ^ uint64_t(v >> 63); }
int64_t unzigzag(uint64_t v) { return int64_t(v >> 1) ^ -int64_t(v & 1); }

// Moves p past one encoded value.
void skip(const uint8_t*& p) {
    switch (*p++) {
        case TInt: getVarint(p); break;
        case TReal: p += 8; break;
        case TText:
        case TBlob: {
            const uint64_t n = getVarint(p);
            p += n;
            break;
        }
        default: break;
    }
}
QVariant read(const uint8_t*& p) {
    switch (*p++) {
        case TInt: return QVariant(qint64(unzigzag(getVarint(p))));
        case TReal: {
            double d;
            std::memcpy(&d, p, 8);
            p += 8;
            return QVariant(d);
        }
        case TText: {
            const uint64_t n = getVarint(p);
            QString s = QString::fromUtf8(reinterpret_cast<const char*>(p), qsizetype(n));
            p += n;
            return QVariant(s);
        }
        case TBlob: {
            const uint64_t n = getVarint(p);
            QByteArray b(reinterpret_cast<const char*>(p), qsizetype(n));
            p += n;
            return QVariant(b);
        }
        default: return {};
    }
}
}  // namespace

RowStore::Offset RowStore::append(sqlite3_stmt* stmt, int columns) {
    std::vector<uint8_t>& buf = m_scratch;
    buf.clear();
    for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                buf.push_back(TInt);
                putVarint(buf, zigzag(sqlite3_column_int64(stmt, c)));
                break;
            case SQLITE_FLOAT: {
                buf.push_back(TReal);
                const double d = sqlite3_column_double(stmt, c);
                uint8_t raw[8];
                std::memcpy(raw, &d, 8);
                buf.insert(buf.end(), raw, raw + 8);
                break;
            }
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const bool text = sqlite3_column_type(stmt, c) == SQLITE_TEXT;
                const uint8_t* data = text ? sqlite3_column_text(stmt, c)
                                           : static_cast<const uint8_t*>(sqlite3_column_blob(stmt, c));
                const int n = sqlite3_column_bytes(stmt, c);
                buf.push_back(text ? TText : TBlob);
                putVarint(buf, uint64_t(n));
                if (n > 0) buf.insert(buf.end(), data, data + n);
                break;
            }
            default: buf.push_back(TNull);
        }
    }
    if (m_chunks.empty() || m_used + buf.size() > m_lastSize) {
        m_lastSize = std::max(kChunk, buf.size());
        m_chunks.emplace_back(new uint8_t[m_lastSize]);
        m_used = 0;
    }
    const Offset off = (Offset(m_chunks.size() - 1) << kChunkBits) | m_used;
    std::memcpy(m_chunks.back().get() + m_used, buf.data(), buf.size());
    m_used += buf.size();
    m_bytes += buf.size();
    return off;
}

const uint8_t* RowStore::rowPtr(Offset row) const {
    return m_chunks[size_t(row >> kChunkBits)].get() + (row & ((Offset(1) << kChunkBits) - 1));
}

QVariant RowStore::value(Offset row, int column) const {
    const uint8_t* p = rowPtr(row);
    for (int c = 0; c < column; ++c) skip(p);
    return read(p);
}

void RowStore::decode(Offset row, int columns, std::vector<QVariant>& out) const {
    out.resize(size_t(columns));
    const uint8_t* p = rowPtr(row);
    for (int c = 0; c < columns; ++c) out[size_t(c)] = read(p);
}

void RowStore::clear() {
    m_chunks.clear();
    m_used = m_lastSize = m_bytes = 0;
}

}  // namespace orvex::db
