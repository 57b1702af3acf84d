#include "display/packbits.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kFirstSize = 50000;
constexpr uint32_t kGrowth = 5000;
constexpr uint32_t kHeadroom = 200;

// The DIB's rows seen as Macintosh rows: columns past the bitmap row read 0.
struct MacRowView {
    const uint8_t* bits;
    size_t dibRow, macRow, total;
    uint8_t operator[](size_t i) const {
        size_t row = i / macRow, column = i % macRow;
        return column < dibRow ? bits[row * dibRow + column] : 0;
    }
};

using Block = uint8_t __attribute__((vector_size(16)));
using WideBlock = uint8_t __attribute__((vector_size(32)));

// Runs of up to 128 bytes as moves of 16 bytes, or of 32 where the processor
// has them, the last one ending at the run's end, so no byte past it is
// written (the library calls cost more than the moves at these lengths).
template <bool wide>
[[gnu::always_inline]] inline void CopyRun(uint8_t* d, const uint8_t* s, size_t n) {
    if (wide && n >= 32) {
        for (size_t i = 0; i + 32 < n; i += 32) std::memcpy(d + i, s + i, 32);
        std::memcpy(d + n - 32, s + n - 32, 32);
    } else if (n >= 16) {
        for (size_t i = 0; i + 16 < n; i += 16) std::memcpy(d + i, s + i, 16);
        std::memcpy(d + n - 16, s + n - 16, 16);
    } else if (n >= 8) {
        uint64_t a, b;
        std::memcpy(&a, s, 8);
        std::memcpy(&b, s + n - 8, 8);
        std::memcpy(d, &a, 8);
        std::memcpy(d + n - 8, &b, 8);
    } else {
        for (size_t i = 0; i < n; ++i) d[i] = s[i];
    }
}

template <bool wide>
[[gnu::always_inline]] inline void FillRun(uint8_t* d, uint8_t value, size_t n) {
    if (wide && n >= 32) {
        WideBlock v = WideBlock{} + value;
        for (size_t i = 0; i + 32 < n; i += 32) std::memcpy(d + i, &v, 32);
        std::memcpy(d + n - 32, &v, 32);
    } else if (n >= 16) {
        Block v = Block{} + value;
        for (size_t i = 0; i + 16 < n; i += 16) std::memcpy(d + i, &v, 16);
        std::memcpy(d + n - 16, &v, 16);
    } else if (n >= 8) {
        uint64_t v = 0x0101010101010101ull * value;
        std::memcpy(d, &v, 8);
        std::memcpy(d + n - 8, &v, 8);
    } else {
        for (size_t i = 0; i < n; ++i) d[i] = value;
    }
}

// The rows as one byte string of left bytes at d, every run one move.
template <bool wide>
[[gnu::always_inline]] inline int UnpackString(uint8_t* d, size_t left, const uint8_t* s, const uint8_t* end) {
    while (left) {
        // Runs of up to 16 bytes, while the picture and the stream have room
        // for a whole 16-byte move: the literal bytes or the repeated byte
        // chosen without a branch, and stored whole.
        while (left >= 16 && size_t(end - s) > 17) {
            int n = int8_t(s[0]);
            size_t count = n >= 0 ? size_t(n) + 1 : size_t(1 - n);
            if (count > 16) break;  // -128 (129) included
            Block literal, fill;
            std::memcpy(&literal, s + 1, 16);
            fill = Block{} + s[1];
            uint8_t all = n >= 0 ? 0xFF : 0;
            Block literalMask = Block{} + all;
            Block v = (literal & literalMask) | (fill & ~literalMask);
            std::memcpy(d, &v, 16);
            d += count;
            left -= count;
            s += n >= 0 ? count + 1 : 2;
        }
        if (!left) break;
        if (s == end) return -1;
        int n = int8_t(*s++);
        if (n >= 0) {
            size_t count = std::min<size_t>(size_t(n) + 1, left);
            if (count > size_t(end - s)) return -1;
            CopyRun<wide>(d, s, count);
            s += count;
            d += count;
            left -= count;
        } else if (n != -128) {
            if (s == end) return -1;
            size_t count = std::min<size_t>(size_t(1 - n), left);
            FillRun<wide>(d, *s++, count);
            d += count;
            left -= count;
        }
    }
    return 0;
}

int UnpackStringNarrow(uint8_t* d, size_t left, const uint8_t* s, const uint8_t* end) {
    return UnpackString<false>(d, left, s, end);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) int UnpackStringWide(uint8_t* d, size_t left, const uint8_t* s, const uint8_t* end) {
    return UnpackString<true>(d, left, s, end);
}

bool HasWideMoves() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#else
int UnpackStringWide(uint8_t* d, size_t left, const uint8_t* s, const uint8_t* end) {
    return UnpackString<false>(d, left, s, end);
}

bool HasWideMoves() { return false; }
#endif

}  // namespace

int UnpackBitsToDIBPlain(uint8_t* dib, const uint8_t* source, size_t sourceLength) {
    int bpp = DIBBitCount(dib);
    int32_t width = DIBWidth(dib), height = std::abs(DIBHeight(dib));
    size_t macRow = size_t(MacRowBytes(bpp, width));
    size_t dibRow = size_t(DIBRowBytes(bpp, width));
    size_t total = macRow * size_t(height);
    // Bytes of each Macintosh row that belong to the bitmap row. For one-bit
    // pictures the Macintosh row can be the shorter: every pixel still fits.
    size_t kept = std::min(macRow, dibRow);
    uint8_t* bits = DIBBits(dib);
    size_t written = 0, in = 0;
    size_t row = 0, column = 0;
    // count bytes, copied from literal or repeating value; split at row ends.
    auto put = [&](const uint8_t* literal, uint8_t value, size_t count) {
        written += count;
        while (count) {
            size_t chunk = std::min(count, macRow - column);
            if (column < kept) {
                size_t n = std::min(chunk, kept - column);
                uint8_t* d = bits + row * dibRow + column;
                if (literal)
                    std::memcpy(d, literal, n);
                else
                    std::memset(d, value, n);
            }
            if (literal) literal += chunk;
            column += chunk;
            count -= chunk;
            if (column == macRow) {
                column = 0;
                ++row;
            }
        }
    };
    while (written < total) {
        if (in >= sourceLength) return -1;
        int n = int8_t(source[in++]);
        if (n >= 0) {
            size_t count = std::min<size_t>(size_t(n) + 1, total - written);
            if (count > sourceLength - in) return -1;
            put(source + in, 0, count);
            in += count;  // a run cut by the picture's end is not read further
        } else if (n != -128) {
            if (in >= sourceLength) return -1;
            put(nullptr, source[in++], std::min<size_t>(size_t(1 - n), total - written));
        }
    }
    return 0;
}

namespace {

int Unpack(uint8_t* dib, const uint8_t* source, size_t sourceLength, bool wide) {
    int bpp = DIBBitCount(dib);
    int32_t width = DIBWidth(dib), height = std::abs(DIBHeight(dib));
    size_t macRow = size_t(MacRowBytes(bpp, width));
    if (macRow != size_t(DIBRowBytes(bpp, width))) return UnpackBitsToDIBPlain(dib, source, sourceLength);
    // The rows follow each other with no fill between: one byte string.
    uint8_t* d = DIBBits(dib);
    size_t left = macRow * size_t(height);
    return wide ? UnpackStringWide(d, left, source, source + sourceLength)
                : UnpackStringNarrow(d, left, source, source + sourceLength);
}

}  // namespace

int UnpackBitsToDIB(uint8_t* dib, const uint8_t* source, size_t sourceLength) {
    return Unpack(dib, source, sourceLength, HasWideMoves());
}

int UnpackBitsToDIBNarrow(uint8_t* dib, const uint8_t* source, size_t sourceLength) {
    return Unpack(dib, source, sourceLength, false);
}

Handle PackBitsFromDIB(const uint8_t* dib) {
    int bpp = DIBBitCount(dib);
    int32_t width = DIBWidth(dib), height = std::abs(DIBHeight(dib));
    MacRowView input{DIBBits(dib), size_t(DIBRowBytes(bpp, width)), size_t(MacRowBytes(bpp, width)), 0};
    input.total = input.macRow * size_t(height);
    if (input.macRow == 0) return 0;

    Handle out = NewHandle(kFirstSize);
    if (!out) return 0;
    uint32_t size = kFirstSize;
    uint8_t* p = HLock(out);
    uint32_t used = 1;  // the count byte of the first run
    uint32_t countAt = 0;
    size_t i = 0;
    const size_t n = input.total;
    auto same = [&](size_t at) { return at + 1 < n && input[at] == input[at + 1]; };
    while (i < n) {
        if (same(i)) {
            int k = 0;
            while (same(i) && k < 127) {
                ++k;
                ++i;
            }
            p[countAt] = uint8_t(-k);
            p[used++] = input[i++];
        } else {
            int taken = 0;
            while (i < n && !same(i) && taken < 128) {
                p[used++] = input[i++];
                ++taken;
            }
            p[countAt] = uint8_t(taken - 1);
        }
        countAt = used++;
        if (used > size - kHeadroom) {
            HUnlock(out);
            if (SetHandleSize(out, size + kGrowth) != 0) {
                DisposeHandle(out);
                return 0;
            }
            size += kGrowth;
            p = HLock(out);
        }
    }
    HUnlock(out);
    SetHandleSize(out, used);
    return out;
}
