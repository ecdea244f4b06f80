/*
 * Stores fetched query rows compactly and reads them back as QVariants. Each row is encoded into a
 * scratch buffer as a run of one-byte tags, each followed by its value: a zigzag varint for
 * integers and packed date-times, 8 raw bytes for reals, and a varint length plus bytes for text
 * and blobs. The encoded row is then copied into mmap'd chunks. A row is addressed by an Offset
 * that packs the chunk index above kChunkBits and the byte position below. Reads walk a row's
 * values from its start, and value() caches the column positions of the last row it read.
 */
#include "platform/db/RowStore.h"

#include "platform/db/Engine.h"
#include "platform/db/Values.h"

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
    // Worked case: 1970-01-01 gives y=1969, era=4, yoe=369, doy=306, doe=135080, and
    // 4*146097+135080-719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

// Little-endian base-128: each byte gives 7 bits and a set high bit means another byte follows, so
// 0xAC 0x02 reads as 44 + 2*128 = 300; p is left just past the last byte.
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
// Undoes the zigzag mapping made by RowBuilder: 0→0, 1→-1, 2→1, 3→-2.
int64_t unzigzag(uint64_t v) {
    return int64_t(v >> 1) ^ -int64_t(v & 1);
}

// Moves p past one encoded value.
void skip(const uint8_t*& p) {
    // Must consume exactly what read() would for the same tag, or every later column position in
    // value() goes wrong; TNull and unknown tags take only the tag byte.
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
// Advances p past the value it decodes, so calling it once per column walks a whole row; a packed
// stamp comes back as a UTC QDateTime and an unknown tag as an invalid QVariant.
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

// The row is written into m_scratch, which stays valid only until the next encode or appendValues;
// the return value is the number of bytes used.
size_t RowStore::encode(const EngineStatement& stmt, int columns, const std::vector<bool>* dateColumns) {
    RowBuilder row(m_scratch, columns);
    stmt.encodeRow(row, columns, dateColumns);
    return row.size();
}

// Only exactly 19 characters of the form yyyy-MM-dd HH:mm:ss are accepted; for example 1970-01-02
// 00:00:01 gives ((1*24+0)*60+0)*60000 + 1*1000 = 86401000.
bool RowBuilder::stampOf(const uint8_t* p, int n, int64_t* ms) {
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
    // QDate::isValid rejects impossible days such as a 31st in a 30-day month; hours, minutes and
    // seconds are bounded here because two digits alone allow up to 99.
    if (!QDate::isValid(v[0], v[1], v[2]) || v[3] > 23 || v[4] > 59 || v[5] > 59) return false;
    *ms = ((daysFromCivil(v[0], unsigned(v[1]), unsigned(v[2])) * 24 + v[3]) * 60 + v[4]) * 60000 + v[5] * 1000;
    return true;
}


// The row is encoded and then copied, so m_scratch can be reused right away.
RowStore::Offset RowStore::append(const EngineStatement& stmt, int columns, const std::vector<bool>* dateColumns) {
    const size_t used = encode(stmt, columns, dateColumns);
    return appendEncoded(QByteArrayView(reinterpret_cast<const char*>(m_scratch.data()), qsizetype(used)));
}

// Null and invalid variants are stored as null, the three integer types as varints, doubles raw,
// and byte arrays as blobs; any other type is stored as its toString() text.
RowStore::Offset RowStore::appendValues(const std::vector<QVariant>& values) {
    RowBuilder row(m_scratch, int(values.size()));
    for (const QVariant& v : values) {
        switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
            case QMetaType::UnknownType:
                row.putNull();
                break;
            case QMetaType::LongLong:
            case QMetaType::Int:
            case QMetaType::Long:
                row.putInt(v.toLongLong());
                break;
            case QMetaType::Double:
                row.putReal(v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                row.putBlob(reinterpret_cast<const uint8_t*>(b.constData()), int(b.size()));
                break;
            }
            // Passing dateColumn=true lets putText pack the stored form as a stamp, so the value
            // reads back as a QDateTime and not as text.
            case QMetaType::QDateTime: {
                const QByteArray t = toStoredDateTime(v.toDateTime()).toUtf8();
                row.putText(reinterpret_cast<const uint8_t*>(t.constData()), int(t.size()), true);
                break;
            }
            default: {
                const QByteArray t = v.toString().toUtf8();
                row.putText(reinterpret_cast<const uint8_t*>(t.constData()), int(t.size()), false);
            }
        }
    }
    return appendEncoded(QByteArrayView(reinterpret_cast<const char*>(m_scratch.data()), qsizetype(row.size())));
}

RowStore::Offset RowStore::appendEncoded(QByteArrayView row) {
    const size_t used = size_t(row.size());
    // Sizing example: the first row of 1 KiB gets a 64 KiB chunk; a 5 MiB row gets (5+2-1)/2*2 = 6
    // MiB. Whatever is left at the end of the previous chunk is never filled afterwards.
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
    // For example, the third chunk (index 2) at position 100 gives (2 << 24) | 100 = 0x2000064;
    // rowPtr splits the offset the same way.
    const Offset off = (Offset(m_chunks.size() - 1) << kChunkBits) | m_used;
    std::memcpy(m_chunks.back().data + m_used, row.data(), used);
    m_used += used;
    // Counts encoded row bytes only, not the mapped chunk sizes.
    m_bytes += used;
    return off;
}

// Inverse of the packing in appendEncoded: the high bits pick the chunk and the low kChunkBits
// bits give the position inside it.
const uint8_t* RowStore::rowPtr(Offset row) const {
    return m_chunks[size_t(row >> kChunkBits)].data + (row & ((Offset(1) << kChunkBits) - 1));
}

RowStore::~RowStore() {
    clear();
}

// m_positions[k] is where column k starts in m_indexedRow. Reading columns 0..n of one row in any
// order skips each value at most once; switching to another row restarts from its first column.
// Because this cache is mutable state, a const read still changes the store.
QVariant RowStore::value(Offset row, int column) const {
    // The columns' positions in the last row read, so that reading a row column by column
    // does not skip over the same values again and again.
    if (m_indexedRow != row) {
        m_indexedRow = row;
        m_indexed = 0;
        m_positions.clear();
        m_positions.push_back(rowPtr(row));
    }
    // The cache is extended only as far as the requested column, so reading column 3 after column
    // 5 reuses the stored position.
    while (m_indexed < column) {
        const uint8_t* p = m_positions.back();
        skip(p);
        m_positions.push_back(p);
        ++m_indexed;
    }
    const uint8_t* p = m_positions[size_t(column)];
    return read(p);
}

// Decodes the first columns values in order, without using or touching value()'s position cache.
void RowStore::decode(Offset row, int columns, std::vector<QVariant>& out) const {
    out.resize(size_t(columns));
    const uint8_t* p = rowPtr(row);
    for (int c = 0; c < columns; ++c) out[size_t(c)] = read(p);
}

void RowStore::clear() {
    // The cached positions point into chunks that are about to be unmapped, so the cache is
    // invalidated; offsets handed out earlier must not be read after this.
    m_indexedRow = ~Offset(0);
    for (const Chunk& c : m_chunks) munmap(c.data, c.size);
    m_chunks.clear();
    m_used = m_lastSize = m_bytes = 0;
}

}  // namespace orvex::db
