/*
 * Runs one CRC-32 through three stored cells, each giving its type and then its payload, so the
 * cell order and the byte layout are part of every checksum already kept.
 */
#include "engine/prefs/RowChecksum.h"

#include <sqlite3.h>
#include <zlib.h>

#include <array>
#include <cstring>

namespace engine {

namespace {

// Little-endian on every machine, so a store moved to another machine checks the same.
template <class T> std::array<unsigned char, 8> LittleEndian(T value) {
    static_assert(sizeof(T) == 8);
    // Copied as raw bits, since a double cannot be shifted.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // The lowest byte goes out first by shifting, whatever the machine's own order: the integer
    // 258 becomes 2, 1 and six zeros.
    std::array<unsigned char, 8> out{};
    for (int i = 0; i < 8; ++i)
        out[static_cast<size_t>(i)] = static_cast<unsigned char>(bits >> (8 * i));
    return out;
}

uLong Feed(uLong crc, const void* data, size_t size) {
    return crc32(crc, static_cast<const Bytef*>(data), static_cast<uInt>(size));
}

uLong FeedCell(uLong crc, const StoredCell& cell) {
    // The type keeps equal payloads apart: integer 0 and real 0.0 both give eight zero bytes.
    const unsigned char type = static_cast<unsigned char>(cell.type);
    crc = Feed(crc, &type, 1);
    switch (cell.type) {
    case SQLITE_INTEGER: {
        const auto bytes = LittleEndian(cell.integer);
        return Feed(crc, bytes.data(), bytes.size());
    }
    case SQLITE_FLOAT: {
        const auto bytes = LittleEndian(cell.real);
        return Feed(crc, bytes.data(), bytes.size());
    }
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        // The length first, so that bytes moving from one cell to the next still count.
        const auto length = LittleEndian(static_cast<std::int64_t>(cell.bytes.size()));
        crc = Feed(crc, length.data(), length.size());
        return Feed(crc, cell.bytes.data(), cell.bytes.size());
    }
    // A NULL ends here, with its type byte as its whole share.
    default:
        return crc;
    }
}

} // namespace

std::uint32_t RowChecksum(const StoredCell& key, const StoredCell& kind, const StoredCell& value) {
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = FeedCell(crc, key);
    crc = FeedCell(crc, kind);
    crc = FeedCell(crc, value);
    return static_cast<std::uint32_t>(crc);
}

} // namespace engine
