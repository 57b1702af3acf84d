/*
 * Looks up built-in resources in constant tables: strings by number, copied into the caller's
 * buffer, and blobs by type and name, returned as a pointer into the table.
 */
#include "resources.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "resource_data.h"

namespace win {

int LoadString(HINSTANCE, UINT id, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    const auto* begin = resdata::kStrings;
    const auto* end = resdata::kStrings + resdata::kStringCount;
    // The binary search needs kStrings sorted by ascending id; only the low 16 bits of the id
    // count.
    const auto* it = std::lower_bound(begin, end, id & 0xFFFFu,
                                      [](const resdata::StringEntry& e, UINT v) { return e.id < v; });
    if (it == end || it->id != (id & 0xFFFFu)) return 0;
    int n = int(std::min<uint32_t>(it->length, uint32_t(size - 1)));
    std::memcpy(buffer, it->text, size_t(n));
    buffer[n] = 0;
    return n;
}

const uint8_t* FindResourceData(const char* type, const char* name, size_t* size) {
    if (size) *size = 0;
    if (!type || !name) return nullptr;
    // Of entries with the same type and name, the first that has data wins.
    for (size_t i = 0; i < resdata::kBlobCount; ++i) {
        const auto& b = resdata::kBlobs[i];
        if (b.data && strcasecmp(b.type, type) == 0 && strcasecmp(b.name, name) == 0) {
            if (size) *size = b.size;
            return b.data;
        }
    }
    return nullptr;
}

}  // namespace win
