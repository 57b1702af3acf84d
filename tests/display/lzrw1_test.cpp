/*
 * Checks the LZRW1 codec in both directions, with Compress and Decompress wrapping its calls in
 * vectors. The streams begin with a four-byte head whose first byte is 1 for stored bytes and 0
 * for coded ones. Coded data comes in groups of up to 16 items behind a little-endian control
 * word, read from the lowest bit: a clear bit is a literal, a set bit a two-byte copy. Decoding is
 * tested on hand-made streams, so the encoding tests can rely on it to read their output back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "display/lzrw1.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The table is static, so with clearTable false it still holds what earlier calls left in it.
Bytes Compress(const Bytes& in, bool clearTable = true) {
    static uint8_t table[kLZRW1HashTableBytes];
    if (clearTable) std::memset(table, 0, sizeof table);
    // Exactly the room the codec asks for, so the sanitizers catch any write past it.
    Bytes out(in.size() + kLZRW1Slack);
    uint32_t length = 0;
    LZRW1Compress(table, in.data(), uint32_t(in.size()), out.data(), &length);
    EXPECT_LE(length, out.size());
    out.resize(length);
    return out;
}

int Decompress(const Bytes& in, size_t room, Bytes* out) {
    // The length passed in is the room, and the one passed back is the number of bytes produced.
    // The vector is trimmed to it even on failure, so callers can see how far decoding got.
    out->assign(room, 0xEE);
    uint32_t length = uint32_t(room);
    int rc = LZRW1Decompress(in.data(), uint32_t(in.size()), out->data(), &length);
    out->resize(length);
    return rc;
}

Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(LZRW1Decode, HandMadeStreams) {
    struct Case {
        const char* name;
        Bytes stream;
        std::string expected;
    };
    Bytes sixteen = {0, 0, 0, 0, 0x00, 0x00};
    for (char c = 'A'; c <= 'P'; ++c) sixteen.push_back(uint8_t(c));
    // Second group: one copy item, offset 16, length 4.
    for (uint8_t b : {0x01, 0x00, 0x01, 0x10}) sixteen.push_back(b);
    // In "copy", control 0x08 makes item 3 a copy, and 0x03 0x03 means 3 + 3 bytes from 3 back,
    // turning abc into abcabcabc. In "overlapping copy", 0x0F 0x01 is 15 + 3 bytes from 1 back, so
    // the copy reads bytes it has just written and one a becomes 19.
    const Case cases[] = {
        {"literals", {0, 0, 0, 0, 0x00, 0x00, 'a', 'b', 'c'}, "abc"},
        {"copy", {0, 0, 0, 0, 0x08, 0x00, 'a', 'b', 'c', 0x03, 0x03}, "abcabcabc"},
        {"overlapping copy", {0, 0, 0, 0, 0x02, 0x00, 'a', 0x0F, 0x01}, std::string(19, 'a')},
        {"stored form", {1, 0, 0, 0, 'x', 'y'}, "xy"},
        {"stored form, empty", {1, 0, 0, 0}, ""},
        {"row-block length in the head", {0, 0, 0, 9, 0x00, 0x00, 'q', 'r', 's'}, "qrs"},
        {"second flag word", sixteen, "ABCDEFGHIJKLMNOPABCD"},
        {"control word with no items", {0, 0, 0, 0, 0x00, 0x00}, ""},
    };
    for (const Case& c : cases) {
        Bytes out;
        EXPECT_EQ(Decompress(c.stream, 64, &out), 0) << c.name;
        EXPECT_EQ(std::string(out.begin(), out.end()), c.expected) << c.name;
    }
}

TEST(LZRW1Decode, TwelveBitOffset) {
    // 300 literals, then a copy of 5 bytes from 0x123 back: item 300 is
    // item 12 of the nineteenth group.
    Bytes stream = {0, 0, 0, 0};
    std::string expected;
    size_t control = 0;
    for (int i = 0; i <= 300; ++i) {
        if (i % 16 == 0) {
            control = stream.size();
            stream.insert(stream.end(), {0x00, 0x00});
        }
        if (i < 300) {
            stream.push_back(uint8_t(i * 7));
            expected.push_back(char(i * 7));
        }
    }
    // Bit 12 of the last control word is bit 4 of its high byte, hence 0x10. In the item, 0x12
    // gives the offset's high part 1 and the length 2 + 3, and 0x23 the low part, so the copy
    // starts at output byte 300 - 291 = 9.
    stream[control + 1] = 0x10;
    stream.insert(stream.end(), {0x12, 0x23});
    for (int i = 0; i < 5; ++i) expected.push_back(expected[300 - 0x123 + i]);
    Bytes out;
    ASSERT_EQ(Decompress(stream, 400, &out), 0);
    EXPECT_EQ(std::string(out.begin(), out.end()), expected);
}

// An empty source may be null. The length becomes 0 and the destination is left alone.
TEST(LZRW1Decode, SourceLengthZeroProducesNothing) {
    uint8_t dst[4] = {9, 9, 9, 9};
    uint32_t length = 4;
    EXPECT_EQ(LZRW1Decompress(nullptr, 0, dst, &length), 0);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(dst[0], 9);
}

TEST(LZRW1Decode, DamagedStreamsFailWithinTheRoom) {
    struct Case {
        const char* name;
        Bytes stream;
        size_t room;
        size_t producedBeforeFailure;
    };
    // A copy is checked before it writes, so one that does not fit adds nothing: 1 + 18 bytes in a
    // room of 10 stops at 1. Literals are checked singly and fill the room first, while a stored
    // block that is too long writes nothing.
    const Case cases[] = {
        {"head cut short", {0, 0, 0}, 16, 0},
        {"control word cut short", {0, 0, 0, 0, 0x00}, 16, 0},
        {"copy item cut short", {0, 0, 0, 0, 0x02, 0x00, 'a', 0x0F}, 16, 1},
        {"copy offset 0", {0, 0, 0, 0, 0x02, 0x00, 'a', 0x00, 0x00}, 16, 1},
        {"copy before the output start", {0, 0, 0, 0, 0x01, 0x00, 0x00, 0x01}, 16, 0},
        {"copy reaching past what was produced", {0, 0, 0, 0, 0x04, 0x00, 'a', 'b', 0x00, 0x03}, 16, 2},
        {"copy longer than the room", {0, 0, 0, 0, 0x02, 0x00, 'a', 0x0F, 0x01}, 10, 1},
        {"literals past the room", {0, 0, 0, 0, 0x00, 0x00, 'a', 'b', 'c'}, 2, 2},
        {"stored form longer than the room", {1, 0, 0, 0, 'a', 'b', 'c'}, 2, 0},
    };
    for (const Case& c : cases) {
        Bytes out;
        EXPECT_EQ(Decompress(c.stream, c.room, &out), -1) << c.name;
        EXPECT_EQ(out.size(), c.producedBeforeFailure) << c.name;
    }
}

TEST(LZRW1Decode, DamageInsideALongStreamIsFound) {
    // Two whole groups of literals, then a group whose fifth item copies from
    // before the output's start, followed by plenty of source.
    Bytes stream = {0, 0, 0, 0};
    for (int g = 0; g < 2; ++g) {
        stream.insert(stream.end(), {0x00, 0x00});
        for (int i = 0; i < 16; ++i) stream.push_back(uint8_t(g * 16 + i));
    }
    // Bit 4 marks the fifth item, and 0x0F 0x40 reaches 64 back when only 32 + 4 bytes exist.
    // Source and room are both ample, so the offset alone must stop the decoder, with the literal
    // 4 last.
    stream.insert(stream.end(), {0x10, 0x00, 1, 2, 3, 4, 0x0F, 0x40});
    for (int i = 0; i < 64; ++i) stream.push_back(uint8_t(i));
    Bytes out;
    EXPECT_EQ(Decompress(stream, 4096, &out), -1);
    EXPECT_EQ(out.size(), 36u);
    EXPECT_EQ(out[35], 4);
}

// Inputs below six bytes are stored: the head 1, 0, 0, 0 and then the bytes as they are.
TEST(LZRW1Encode, ShortInputsAreStored) {
    for (size_t n = 0; n < 6; ++n) {
        Bytes in(n, 'z');
        Bytes out = Compress(in);
        ASSERT_EQ(out.size(), n + 4) << n;
        EXPECT_EQ(out[0], 1);
        EXPECT_EQ(out[1] | out[2] | out[3], 0);
        EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin() + 4));
    }
}

TEST(LZRW1Encode, EighteenIsTheLongestCopy) {
    const std::string x = "ABCDEFGHIJKLMNOPQR";
    // x twice: 18 literals, then one copy of 18 (length nibble 15).
    Bytes two = Compress(Str(x + x));
    Bytes expected = {0, 0, 0, 0, 0, 0};
    expected.insert(expected.end(), x.begin(), x.begin() + 16);
    // Q and R are items 0 and 1 of the second group and the copy is item 2, hence 0x04. The copy
    // is 15 + 3 bytes long from 0x12 = 18 back.
    expected.insert(expected.end(), {0x04, 0x00, 'Q', 'R', 0x0F, 0x12});
    EXPECT_EQ(two, expected);
    // A 19th matching byte needs an item of its own.
    Bytes three = Compress(Str(x + x + "A"));
    // This is the low byte of the second control word. The added A is item 3, a literal with a
    // clear bit, so the value stays 0x04.
    expected[expected.size() - 6] = 0x04;
    expected.push_back('A');
    EXPECT_EQ(three, expected);
}

// Random bytes offer no useful copies, so the encoder falls back to storing and the cost is just
// the four-byte head. The fixed seed makes each run the same.
TEST(LZRW1Encode, IncompressibleInputIsStored) {
    std::mt19937 rng(7);
    for (size_t n : {6u, 7u, 17u, 18u, 100u, 287u, 288u, 289u, 1000u, 5000u}) {
        Bytes in(n);
        for (auto& b : in) b = uint8_t(rng());
        Bytes out = Compress(in);
        ASSERT_EQ(out.size(), n + 4) << n;
        EXPECT_EQ(out[0], 1) << n;
        Bytes back;
        ASSERT_EQ(Decompress(out, n, &back), 0);
        EXPECT_EQ(back, in);
    }
}

TEST(LZRW1Encode, RoundTripsWhateverTheHashTableHolds) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 200; ++trial) {
        size_t n = rng() % 3000;
        Bytes in(n);
        int alphabet = 1 + int(rng() % 6);
        // One to six distinct values give many matches, and n can be 0. The encoder must check
        // each table entry against the present input, or a stale one would yield a wrong copy.
        for (auto& b : in) b = uint8_t(rng() % alphabet);
        // Stale entries from earlier inputs stay in the table on purpose.
        Bytes out = Compress(in, trial == 0);
        EXPECT_LE(out.size(), n + 4);
        Bytes back;
        ASSERT_EQ(Decompress(out, n, &back), 0) << trial;
        ASSERT_EQ(back, in) << trial;
    }
}

TEST(LZRW1Encode, RepetitiveInputShrinks) {
    Bytes in(4096, 0x55);
    Bytes out = Compress(in);
    EXPECT_EQ(out[0], 0);
    // At best this is one literal and 228 copies in 15 groups: 4 + 30 + 1 + 456 = 491 bytes,
    // against a limit of 512.
    EXPECT_LT(out.size(), in.size() / 8);
    Bytes back;
    ASSERT_EQ(Decompress(out, in.size(), &back), 0);
    EXPECT_EQ(back, in);
}

TEST(LZRW1Encode, HashTableMayBeUnaligned) {
    // The 8 spare bytes leave room for the shifts of 0 to 3. The table is not cleared between
    // rounds, so each shift also meets entries written at another alignment.
    static uint8_t table[kLZRW1HashTableBytes + 8];
    Bytes in = Str("the same words, the same words, the same words again");
    for (int shift = 0; shift < 4; ++shift) {
        Bytes out(in.size() + kLZRW1Slack);
        uint32_t length = 0;
        LZRW1Compress(table + shift, in.data(), uint32_t(in.size()), out.data(), &length);
        out.resize(length);
        Bytes back;
        ASSERT_EQ(Decompress(out, in.size(), &back), 0);
        EXPECT_EQ(back, in);
    }
}

}  // namespace
