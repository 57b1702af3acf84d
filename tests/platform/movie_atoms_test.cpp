// The walk to a movie's user data over atoms made here: sizes of 32 and 64
// bits and to the end of the file, and damaged sizes that leave their
// container.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/movies/movie_atoms.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Lays out one atom: a big-endian 32-bit size that counts its own 8-byte head, the four type
// letters, then the body. The 4-byte body of kCtyp gives a size of 12.
Bytes Atom(const char* type, const Bytes& body) {
    uint32_t n = uint32_t(body.size() + 8);
    Bytes b(type, type + 4);
    b.insert(b.begin(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

bool Walk(const Bytes& file, std::vector<movies::UserDataItem>* items) {
    movies::ReadAt read = [&](uint64_t offset, uint8_t* out, size_t n) {
        // Compares n with what is left after offset, since offset + n could wrap round for a huge
        // offset and pass.
        if (offset > file.size() || n > file.size() - offset) return false;
        std::memcpy(out, file.data() + offset, n);
        return true;
    };
    return movies::ReadMovieUserData(read, file.size(), items);
}

const Bytes kCtyp = Atom("ctyp", {'S', 'T', 'p', 'n'});

TEST(MovieAtomsTest, UserDataItemsOfTheMovieAtom) {
    // A 32-bit size of 1 says that the real size follows the type in 64 bits: 20 here, 16 of head
    // and 4 of body.
    Bytes extended = {0, 0, 0, 1, 'm', 'd', 'a', 't', 0, 0, 0, 0, 0, 0, 0, 20, 1, 2, 3, 4};
    Bytes toEnd = Cat({Atom("ftyp", {1, 2}), Atom("moov", Atom("udta", Cat({kCtyp, Atom("name", {'x'})})))});
    // The ftyp atom before it takes 8 + 2 = 10 bytes, so bytes 10 to 13 are the movie atom's size.
    toEnd[10] = toEnd[11] = toEnd[12] = toEnd[13] = 0;  // the movie atom's size 0: to the end
    // The damaged rows change the low byte of a size: b[3] is the movie atom's, and b[19], after
    // two 8-byte heads, is the item's. Raising the item's 12 to 13 takes it one byte past its user
    // data.
    struct Case {
        const char* what;
        Bytes file;
        bool ok;
        size_t items;
    } cases[] = {
        {"plain", Cat({Atom("ftyp", {}), Atom("moov", Cat({Atom("mvhd", {0}), Atom("udta", Cat({kCtyp, Atom("name", {'x'})}))}))}), true, 2},
        {"past a 64-bit atom", Cat({extended, Atom("moov", Atom("udta", kCtyp))}), true, 1},
        {"movie atom to the end", toEnd, true, 2},
        {"no user data", Atom("moov", Atom("mvhd", {})), true, 0},
        {"no movie", Atom("mdat", {1, 2, 3}), true, 0},
        {"movie atom past the end", [] { Bytes b = Atom("moov", Atom("udta", kCtyp)); b[3] += 9; return b; }(), false, 0},
        {"item past the user data", [] { Bytes b = Atom("moov", Atom("udta", kCtyp)); b[19] += 1; return b; }(), false, 0},
        {"size below its head", [] { Bytes b = Atom("moov", {}); b[3] = 4; return b; }(), false, 0},
    };
    for (const Case& c : cases) {
        std::vector<movies::UserDataItem> items;
        EXPECT_EQ(Walk(c.file, &items), c.ok) << c.what;
        // What a failed walk leaves in items is not checked.
        if (!c.ok) continue;
        ASSERT_EQ(items.size(), c.items) << c.what;
        if (c.items) {
            EXPECT_EQ(items[0].type, 0x63747970u) << c.what;  // 'ctyp'
            EXPECT_EQ(std::string(items[0].data.begin(), items[0].data.end()), "STpn") << c.what;
        }
    }
}

}  // namespace
