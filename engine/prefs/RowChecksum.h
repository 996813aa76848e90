#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

// One column of a stored row as SQLite holds it: its storage class (SQLITE_INTEGER, _FLOAT,
// _TEXT, _BLOB or _NULL) and its value.
struct StoredCell {
    int type = 0;
    std::int64_t integer = 0;
    double real = 0.0;
    std::string_view bytes; // text or blob
};

// The checksum kept beside each row: CRC-32 over the key, the kind and the value exactly as
// stored (each cell's storage class, length and bytes), so one damaged byte anywhere in a row
// is noticed when the store is read, whatever part of the row it hit.
std::uint32_t RowChecksum(const StoredCell& key, const StoredCell& kind, const StoredCell& value);

} // namespace engine
