/*
 * Finds the user data items of a movie by walking nested atoms through a read function, so that
 * only atom headers and the items themselves are read. Walk steps through one level and checks
 * each size against its container, and Find uses it to stop at the first atom of a type.
 * ReadMovieUserData goes down from the file to moov, then to udta, and copies what it finds there.
 * ReadMovieUserDataFile supplies the read function for a file on disk.
 */
#include "platform/movies/movie_atoms.h"

#include <cstdio>

namespace movies {

namespace {

// Packs four letters as they stand in the file, first one highest: "moov" is 0x6D6F6F76. The array
// type lets only four-letter literals compile.
constexpr uint32_t Code(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}
constexpr int kMaxAtoms = 4096;          // at any one level
constexpr uint64_t kMaxItem = 1u << 20;  // bytes of one user data item

uint32_t Be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// end is the offset just past the atom, where the next one begins.
struct Atom {
    uint32_t type = 0;
    uint64_t body = 0, end = 0;  // the body's offsets in the file
};

// The atoms between from and to, each handed to f until it answers false;
// false when an atom's size leaves its container.
template <typename F>
bool Walk(const ReadAt& read, uint64_t from, uint64_t to, F f) {
    uint64_t at = from;
    // Fewer than 8 bytes left cannot hold a header and are passed over, such as the four zero
    // bytes that may close a user data list.
    for (int count = 0; at + 8 <= to; ++count) {
        if (count >= kMaxAtoms) return false;
        uint8_t head[16];
        if (!read(at, head, 8)) return false;
        uint64_t size = Be32(head);
        Atom a;
        a.type = Be32(head + 4);
        a.body = at + 8;
        if (size == 1) {
            if (at + 16 > to || !read(at + 8, head + 8, 8)) return false;
            size = (uint64_t(Be32(head + 8)) << 32) | Be32(head + 12);
            a.body = at + 16;
        } else if (size == 0) {
            size = to - at;
        }
        // A size smaller than its own header would keep the walk from moving on. The upper bound
        // is compared as to - at, because at + size could overflow with a 64-bit size.
        if (size < a.body - at || size > to - at) return false;
        a.end = at + size;
        // Stopping early is the caller's choice and not damage, so it answers true.
        if (!f(a)) return true;
        at = a.end;
    }
    return true;
}

// The first atom of a type between from and to.
bool Find(const ReadAt& read, uint64_t from, uint64_t to, uint32_t type, Atom* out, bool* damaged) {
    bool found = false;
    *damaged = !Walk(read, from, to, [&](const Atom& a) {
        if (a.type != type) return true;
        *out = a;
        found = true;
        return false;
    });
    return found;
}

}  // namespace

bool ReadMovieUserData(const ReadAt& read, uint64_t fileSize, std::vector<UserDataItem>* out) {
    out->clear();
    Atom moov, udta;
    bool damaged = false;
    // Not found in a sound file means no user data: true with an empty list. The same holds for
    // udta.
    if (!Find(read, 0, fileSize, Code("moov"), &moov, &damaged)) return !damaged;
    if (!Find(read, moov.body, moov.end, Code("udta"), &udta, &damaged)) return !damaged;
    return Walk(read, udta.body, udta.end, [&](const Atom& a) {
        UserDataItem item;
        item.type = a.type;
        uint64_t n = a.end - a.body;
        // A longer item is cut to its first megabyte and still listed.
        if (n > kMaxItem) n = kMaxItem;
        item.data.resize(size_t(n));
        if (n && !read(a.body, item.data.data(), size_t(n))) return false;
        out->push_back(std::move(item));
        return true;
    });
}

bool ReadMovieUserDataFile(const std::string& hostPath, std::vector<UserDataItem>* out) {
    std::FILE* f = std::fopen(hostPath.c_str(), "rb");
    if (!f) return false;
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    ReadAt read = [f, size](uint64_t offset, uint8_t* p, size_t n) {
        // Written with a subtraction so that a large offset and count cannot wrap around and pass.
        if (size < 0 || offset > uint64_t(size) || n > uint64_t(size) - offset) return false;
        return std::fseek(f, long(offset), SEEK_SET) == 0 && std::fread(p, 1, n, f) == n;
    };
    bool ok = size >= 0 && ReadMovieUserData(read, uint64_t(size), out);
    std::fclose(f);
    return ok;
}

}  // namespace movies
