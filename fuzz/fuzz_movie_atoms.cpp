// A movie file's atoms from any bytes: the walk to the user data must keep
// every size inside its container and end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/movies/movie_atoms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<movies::UserDataItem> items;
    movies::ReadAt read = [&](uint64_t offset, uint8_t* out, size_t n) {
        if (offset > size || n > size - offset) return false;
        std::memcpy(out, data + offset, n);
        return true;
    };
    movies::ReadMovieUserData(read, size, &items);
    for (const auto& item : items)
        if (item.data.size() > size) __builtin_trap();
    return 0;
}
