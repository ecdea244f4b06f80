#include "platform/db/RowStore.h"

#include <sqlite3.h>
#include <sys/mman.h>

#include <QDateTime>
#include <cstdlib>
#include <cstring>

namespace orvex::db {

namespace {
constexpr size_t kChunk = 2 << 20;        // one huge page where the system offers them
constexpr size_t kFirstChunk = 64 << 10;  // most lists (lookups, settings) never need more
constexpr int kChunkBits = 24;  // offset = chunk index << 24 | position (rows above 16 MiB get their own chunk)
enum Tag : uint8_t { TNull = 0, TInt = 1, TReal = 2, TText = 3, TBlob = 4, TStamp = 5 };

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

// A stored date-time "yyyy-MM-dd HH:mm:ss" as milliseconds from 1970; false when the text is not one.
bool stampOf(const uint8_t* p, int n, int64_t* ms) {
    if (n != 19 || p[4] != '-' || p[7] != '-' || p[10] != ' ' || p[13] != ':' || p[16] != ':') return false;
    int v[6];
    const int at[6] = {0, 5, 8, 11, 14, 17}, len[6] = {4, 2, 2, 2, 2, 2};
    for (int k = 0; k < 6; ++k) {
        v[k] = 0;
        for (int i = at[k]; i < at[k] + len[k]; ++i) {
            if (p[i] < '0' || p[i] > '9') return false;
            v[k] = v[k] * 10 + (p[i] - '0');
        }
    }
    if (!QDate::isValid(v[0], v[1], v[2]) || v[3] > 23 || v[4] > 59 || v[5] > 59) return false;
    *ms = ((daysFromCivil(v[0], unsigned(v[1]), unsigned(v[2])) * 24 + v[3]) * 60 + v[4]) * 60000 + v[5] * 1000;
    return true;
}

uint8_t* putVarint(uint8_t* out, uint64_t v) {
    while (v >= 0x80) {
        *out++ = uint8_t(v) | 0x80;
        v >>= 7;
    }
    *out++ = uint8_t(v);
    return out;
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
uint64_t zigzag(int64_t v) {
    return (uint64_t(v) << 1) ^ uint64_t(v >> 63);
}
int64_t unzigzag(uint64_t v) {
    return int64_t(v >> 1) ^ -int64_t(v & 1);
}

// Moves p past one encoded value.
void skip(const uint8_t*& p) {
    switch (*p++) {
        case TInt:
        case TStamp:
            getVarint(p);
            break;
        case TReal:
            p += 8;
            break;
        case TText:
        case TBlob: {
            const uint64_t n = getVarint(p);
            p += n;
            break;
        }
        default:
            break;
    }
}
QVariant read(const uint8_t*& p) {
    switch (*p++) {
        case TInt:
            return QVariant(qint64(unzigzag(getVarint(p))));
        case TStamp:
            return QVariant(QDateTime::fromMSecsSinceEpoch(unzigzag(getVarint(p)), Qt::UTC));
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
        default:
            return {};
    }
}
}  // namespace

size_t RowStore::encode(sqlite3_stmt* stmt, int columns, const std::vector<bool>* dateColumns) {
    // The row is encoded into a scratch buffer with room for any fixed-size value.
    std::vector<uint8_t>& buf = m_scratch;
    if (buf.size() < size_t(columns) * 11 + 64) buf.resize(size_t(columns) * 11 + 64);
    size_t used = 0;
    for (int c = 0; c < columns; ++c) {
        // The value's own accessors do not go through the statement again.
        sqlite3_value* v = sqlite3_column_value(stmt, c);
        switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER:
                buf[used++] = TInt;
                used = size_t(putVarint(buf.data() + used, zigzag(sqlite3_value_int64(v))) - buf.data());
                break;
            case SQLITE_FLOAT: {
                buf[used++] = TReal;
                const double d = sqlite3_value_double(v);
                std::memcpy(buf.data() + used, &d, 8);
                used += 8;
                break;
            }
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const bool text = sqlite3_value_type(v) == SQLITE_TEXT;
                const uint8_t* data = text ? sqlite3_value_text(v) : static_cast<const uint8_t*>(sqlite3_value_blob(v));
                const int n = sqlite3_value_bytes(v);
                int64_t ms = 0;
                if (text && dateColumns && (*dateColumns)[size_t(c)] && stampOf(data, n, &ms)) {
                    buf[used++] = TStamp;  // dates are kept packed and come back as QDateTime
                    used = size_t(putVarint(buf.data() + used, zigzag(ms)) - buf.data());
                    break;
                }
                const size_t room = used + 11 + size_t(n) + size_t(columns - c) * 11;
                if (buf.size() < room) buf.resize(room * 2);
                buf[used++] = text ? TText : TBlob;
                used = size_t(putVarint(buf.data() + used, uint64_t(n)) - buf.data());
                if (n > 0) std::memcpy(buf.data() + used, data, size_t(n));
                used += size_t(n);
                break;
            }
            default:
                buf[used++] = TNull;
        }
    }
    return used;
}

RowStore::Offset RowStore::append(sqlite3_stmt* stmt, int columns, const std::vector<bool>* dateColumns) {
    const size_t used = encode(stmt, columns, dateColumns);
    return appendEncoded(QByteArrayView(reinterpret_cast<const char*>(m_scratch.data()), qsizetype(used)));
}

RowStore::Offset RowStore::appendEncoded(QByteArrayView row) {
    const size_t used = size_t(row.size());
    if (m_chunks.empty() || m_used + used > m_lastSize) {
        // A small first chunk: a one-row query does not take (and clear) a whole huge page.
        m_lastSize = m_chunks.empty() && used <= kFirstChunk ? kFirstChunk
                                                             : std::max(kChunk, (used + kChunk - 1) / kChunk * kChunk);
        // Chunks are mapped on their own (whatever malloc's state), the larger ones on huge pages
        // where the system offers them: fewer page faults when tens of megabytes are filled.
        void* mem = mmap(nullptr, m_lastSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mem == MAP_FAILED) throw std::bad_alloc();
        if (m_lastSize >= kChunk) madvise(mem, m_lastSize, MADV_HUGEPAGE);
        m_chunks.push_back({static_cast<uint8_t*>(mem), m_lastSize});
        m_used = 0;
    }
    const Offset off = (Offset(m_chunks.size() - 1) << kChunkBits) | m_used;
    std::memcpy(m_chunks.back().data + m_used, row.data(), used);
    m_used += used;
    m_bytes += used;
    return off;
}

const uint8_t* RowStore::rowPtr(Offset row) const {
    return m_chunks[size_t(row >> kChunkBits)].data + (row & ((Offset(1) << kChunkBits) - 1));
}

RowStore::~RowStore() {
    clear();
}

QVariant RowStore::value(Offset row, int column) const {
    // The columns' positions in the last row read, so that reading a row column by column
    // does not skip over the same values again and again.
    if (m_indexedRow != row) {
        m_indexedRow = row;
        m_indexed = 0;
        m_positions.clear();
        m_positions.push_back(rowPtr(row));
    }
    while (m_indexed < column) {
        const uint8_t* p = m_positions.back();
        skip(p);
        m_positions.push_back(p);
        ++m_indexed;
    }
    const uint8_t* p = m_positions[size_t(column)];
    return read(p);
}

void RowStore::decode(Offset row, int columns, std::vector<QVariant>& out) const {
    out.resize(size_t(columns));
    const uint8_t* p = rowPtr(row);
    for (int c = 0; c < columns; ++c) out[size_t(c)] = read(p);
}

void RowStore::clear() {
    m_indexedRow = ~Offset(0);
    for (const Chunk& c : m_chunks) munmap(c.data, c.size);
    m_chunks.clear();
    m_used = m_lastSize = m_bytes = 0;
}

}  // namespace orvex::db
