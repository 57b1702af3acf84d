// The whole-group LZRW1 decoder, the one-move PackBits decoder and the row
// blocks built on them, each against its plain reference on random, real
// and damaged streams: the same result, the same length and the same bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "display/compression.h"
#include "display/lzrw1.h"
#include "display/packbits.h"
#include "oracles/plain_lzrw1.h"
#include "picture_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Inputs with the item mixes the decoders treat apart: long literal runs,
// runs of one byte, short repeating patterns (offsets under 16), copies from
// far back, and noise.
Bytes Sample(std::mt19937& rng, size_t size) {
    Bytes b(size);
    size_t i = 0;
    while (i < size) {
        size_t n = std::min<size_t>(size - i, 1 + rng() % 300);
        switch (rng() % 5) {
        case 0:
            for (size_t k = 0; k < n; ++k) b[i + k] = uint8_t(rng());
            break;
        case 1: std::memset(&b[i], int(rng() & 0xFF), n); break;
        case 2: {
            size_t period = 2 + rng() % 15;
            for (size_t k = 0; k < n; ++k) b[i + k] = uint8_t((k % period) * 37);
            break;
        }
        case 3:
            if (i > 0) {
                size_t back = 1 + rng() % std::min<size_t>(i, 5000);
                for (size_t k = 0; k < n; ++k) b[i + k] = b[i + k - back];
                break;
            }
            [[fallthrough]];
        default:
            for (size_t k = 0; k < n; ++k) b[i + k] = uint8_t(rng() % 3);
        }
        i += n;
    }
    return b;
}

Bytes Compress(const Bytes& in) {
    static uint8_t table[kLZRW1HashTableBytes];
    Bytes out(in.size() + kLZRW1Slack);
    uint32_t length = 0;
    LZRW1Compress(table, in.data(), uint32_t(in.size()), out.data(), &length);
    out.resize(length);
    return out;
}

// A few bytes of the stream replaced, or its end cut off.
Bytes Damage(std::mt19937& rng, Bytes s) {
    if (s.size() <= 4) return s;
    if (rng() % 4 == 0) {
        s.resize(4 + rng() % (s.size() - 4));
        return s;
    }
    for (int k = 1 + int(rng() % 4); k > 0; --k) s[4 + rng() % (s.size() - 4)] = uint8_t(rng());
    return s;
}

// Both decoders into rooms of the given size: the result, the length and the
// bytes produced must agree, and neither may write past its room (the
// vectors are exactly the room, for the sanitizers).
// The whole-group decoder with byte shuffles where the processor has them,
// and without.
void ExpectLZRW1Same(const Bytes& stream, size_t room, const char* what) {
    for (auto* decode : {LZRW1Decompress, LZRW1DecompressUnshuffled}) {
        Bytes fast(room), plain(room);
        uint32_t fastLength = uint32_t(room), plainLength = uint32_t(room);
        int fastRc = decode(stream.data(), uint32_t(stream.size()), fast.data(), &fastLength);
        int plainRc = PlainLZRW1Decompress(stream.data(), uint32_t(stream.size()), plain.data(), &plainLength);
        const char* form = decode == LZRW1Decompress ? "" : ", unshuffled";
        ASSERT_EQ(fastRc, plainRc) << what << ", room " << room << form;
        ASSERT_EQ(fastLength, plainLength) << what << ", room " << room << form;
        ASSERT_TRUE(std::equal(fast.begin(), fast.begin() + fastLength, plain.begin()))
            << what << ", room " << room << form;
    }
}

TEST(LZRW1Reference, WholeGroupsDecodeAsItemByItem) {
    std::mt19937 rng(19);
    for (int round = 0; round < 300; ++round) {
        size_t size = rng() % 3 == 0 ? rng() % 64 : rng() % 20000;
        Bytes input = Sample(rng, size);
        Bytes stream = Compress(input);
        // The exact room, rooms just short of it (where the careful loop
        // takes over), and more room than needed.
        for (size_t room : {size, size + 40, size / 2, size > 0 ? size - 1 : 0, size > 300 ? size - 300 : 0}) {
            ExpectLZRW1Same(stream, room, "whole stream");
        }
        Bytes damaged = Damage(rng, stream);
        ExpectLZRW1Same(damaged, size, "damaged stream");
        ExpectLZRW1Same(damaged, size + 400, "damaged stream");
    }
}

TEST(LZRW1Reference, NoRoomAndNoDestination) {
    // A whole group with an empty literal run first, into no room at all:
    // nothing is moved to the missing destination.
    Bytes stream(60, 0);
    stream[4] = 0x01;
    uint32_t length = 0;
    EXPECT_EQ(LZRW1Decompress(stream.data(), uint32_t(stream.size()), nullptr, &length), -1);
    EXPECT_EQ(length, 0u);
}

TEST(LZRW1Reference, ArbitraryBytesDecodeAsItemByItem) {
    // Streams no encoder wrote: offsets before the start, offset 0, copies
    // past the room, truncated items and trailing control words.
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        Bytes stream(rng() % 600);
        for (uint8_t& b : stream) b = uint8_t(rng());
        if (stream.size() >= 4) stream[0] = 0;
        // Copies from near back more often than chance gives.
        if (round % 2)
            for (size_t i = 7; i < stream.size(); i += 2) stream[i] &= 0x0F;
        ExpectLZRW1Same(stream, rng() % 2000, "arbitrary stream");
    }
}

class PictureDecoderReferenceTest : public PictureTest {
protected:
    // The picture's stream from an encoder; empty when it made none.
    static Bytes Encode(DIBHandle picture, Handle (*encoder)(const uint8_t*)) {
        Handle h;
        {
            HandleLock l(picture);
            h = encoder(l.get());
        }
        if (!h) return {};
        Bytes stream = HandleBytes(h);
        DisposeHandle(h);
        return stream;
    }
};

// A stream of random runs for a picture of total bytes (long and short
// literals and repeats, and no-operations).
Bytes RandomRuns(std::mt19937& rng, size_t total) {
    Bytes s;
    size_t covered = 0;
    while (covered < total + 20) {
        unsigned kind = rng() % 10;
        if (kind == 0) {
            s.push_back(0x80);
        } else if (kind < 6) {
            size_t n = rng() % 3 ? 1 + rng() % 16 : 1 + rng() % 128;
            s.push_back(uint8_t(n - 1));
            for (size_t k = 0; k < n; ++k) s.push_back(uint8_t(rng()));
            covered += n;
        } else {
            size_t n = rng() % 3 ? 2 + rng() % 15 : 2 + rng() % 127;
            s.push_back(uint8_t(1 - int(n)));
            s.push_back(uint8_t(rng()));
            covered += n;
        }
    }
    return s;
}

TEST_F(PictureDecoderReferenceTest, OneMoveRunsDecodeAsRunByRun) {
    std::mt19937 rng(11);
    for (int round = 0; round < 400; ++round) {
        int bpp = (int[]){1, 4, 8, 16, 24, 32}[rng() % 6];
        int32_t width = 1 + int32_t(rng() % 200), height = 1 + int32_t(rng() % 20);
        DIBHandle picture = MakeDIB(width, height, bpp, [&](uint32_t) { return rng() % 4; });
        Bytes stream = Encode(picture, PackBitsFromDIB);
        ASSERT_FALSE(stream.empty());
        size_t total = size_t(MacRowBytes(bpp, width)) * size_t(height);
        switch (round % 3) {
        case 1: stream = RandomRuns(rng, total); break;
        case 2: stream = Damage(rng, stream); break;
        }
        // Each decoder into pictures first filled with 0x00 and with 0xFF:
        // where the two plain results differ, the plain decoder never wrote.
        // The decoder with the processor's widest moves and with 16-byte ones.
        for (auto* decode : {UnpackBitsToDIB, UnpackBitsToDIBNarrow}) {
            Bytes fast[2], plain[2];
            int fastRc[2], plainRc[2];
            for (int fill = 0; fill < 2; ++fill) {
                DIBHandle a = MakeDIB(width, height, bpp, [&](uint32_t) { return fill ? 0xFF : 0x00; });
                DIBHandle b = MakeDIB(width, height, bpp, [&](uint32_t) { return fill ? 0xFF : 0x00; });
                {
                    HandleLock la(a), lb(b);
                    fastRc[fill] = decode(la.get(), stream.data(), stream.size());
                    plainRc[fill] = UnpackBitsToDIBPlain(lb.get(), stream.data(), stream.size());
                }
                fast[fill] = Pixels(a);
                plain[fill] = Pixels(b);
                DisposeHandle(a);
                DisposeHandle(b);
            }
            SCOPED_TRACE(testing::Message() << bpp << " bits, " << width << " x " << height << ", round " << round
                                            << (decode == UnpackBitsToDIB ? "" : ", narrow"));
            ASSERT_EQ(fastRc[0], plainRc[0]);
            ASSERT_EQ(fastRc[1], plainRc[1]);
            if (plainRc[0] == 0) {
                ASSERT_EQ(fast[0], plain[0]);
                ASSERT_EQ(fast[1], plain[1]);
                continue;
            }
            size_t decoded = 0;
            while (decoded < plain[0].size() && plain[0][decoded] == plain[1][decoded]) ++decoded;
            for (int fill = 0; fill < 2; ++fill) {
                ASSERT_TRUE(std::equal(plain[fill].begin(), plain[fill].begin() + decoded, fast[fill].begin()));
                // Past the bytes decoded, at most one move's width was written.
                for (size_t i = decoded + 15; i < plain[fill].size(); ++i)
                    ASSERT_EQ(fast[fill][i], plain[fill][i]) << i;
            }
        }
    }
}

// Row blocks decoded with the item-by-item LZRW1 decoder, as the rows were
// decoded before whole groups.
int DecompressRowsPlain(uint8_t* dib, const Bytes& source) {
    int bpp = DIBBitCount(dib);
    int32_t width = DIBWidth(dib), height = std::abs(DIBHeight(dib));
    uint32_t macRow = uint32_t(MacRowBytes(bpp, width));
    size_t dibRow = size_t(DIBRowBytes(bpp, width));
    Bytes row(macRow);
    size_t in = 0;
    for (int32_t y = 0; y < height; ++y) {
        if (source.size() - in < 4) return -1;
        int32_t length = GetBE16s(source.data() + in + 2);
        if (length < 4 || size_t(length) > source.size() - in) return -1;
        uint32_t produced = macRow;
        if (PlainLZRW1Decompress(source.data() + in, uint32_t(length), row.data(), &produced) != 0) return -1;
        std::fill(row.begin() + produced, row.end(), 0);
        std::memcpy(DIBBits(dib) + size_t(y) * dibRow, row.data(), std::min<size_t>(macRow, dibRow));
        in += size_t(length);
    }
    return 0;
}

TEST_F(PictureDecoderReferenceTest, RowBlocksDecodeAsWithItemByItemRows) {
    std::mt19937 rng(5);
    for (int round = 0; round < 200; ++round) {
        int bpp = (int[]){1, 4, 8, 16, 24, 32}[rng() % 6];
        int32_t width = 1 + int32_t(rng() % 400), height = 1 + int32_t(rng() % 12);
        Bytes pixels = Sample(rng, DIBRowBytes(bpp, width) * size_t(height));
        DIBHandle picture = MakeDIB(width, height, bpp, [&](uint32_t i) { return pixels[i]; });
        Bytes stream = Encode(picture, CompressDIBRows);
        ASSERT_FALSE(stream.empty());
        if (round % 2) stream = Damage(rng, stream);
        DIBHandle a = MakeDIB(width, height, bpp, [](uint32_t) { return 0x5A; });
        DIBHandle b = MakeDIB(width, height, bpp, [](uint32_t) { return 0x5A; });
        int fastRc, plainRc;
        {
            HandleLock la(a), lb(b);
            fastRc = DecompressDIBRows(la.get(), stream.data(), stream.size());
            plainRc = DecompressRowsPlain(lb.get(), stream);
        }
        SCOPED_TRACE(testing::Message() << bpp << " bits, " << width << " x " << height << ", round " << round);
        ASSERT_EQ(fastRc, plainRc);
        ASSERT_EQ(Pixels(a), Pixels(b));
        DisposeHandle(a);
        DisposeHandle(b);
        DisposeHandle(picture);
    }
}

}  // namespace
