/*
 * Repacks picture rows between the padded rows of ordinary DIBs and the 16-pixel-group rows of the
 * stored form, and packs the latter with LZRW1. Neither kind of row is always the longer, so each
 * conversion copies only the length both share. Packing and unpacking walk the rows in the same
 * memory order, and the reader finds each block by the length stored in the one before it.
 */
#include "display/compression.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/lzrw1.h"
#include "platform/byte_order.h"

namespace {

// The largest block length the 16-bit signed length field can carry.
constexpr uint32_t kMaxRowBlock = 0x7FFF;

// Copy rows between two DIBs of the same size and depth whose rows differ in
// length; the bytes past the shorter row are the longer one's row fill (0).
DIBHandle CopyRowsInto(const uint8_t* from, size_t fromRow, size_t toRow) {
    int bpp = DIBBitCount(from);
    int32_t width = DIBWidth(from), height = std::abs(DIBHeight(from));
    DIBHandle out = NewDIBWithRows(width, height, bpp, int32_t(toRow));
    if (!out) return 0;
    HandleLock l(out);
    uint8_t* to = l.get();
    uint32_t table = bpp <= 8 ? 4u << bpp : 0u;
    std::memcpy(to + 40, from + GetLE32(from), table);
    const uint8_t* src = DIBBits(from);
    uint8_t* dst = DIBBits(to);
    // At 8 bits a width of 17 gives 20 DIB bytes and 32 Mac bytes; at 1 bit a width of 1 gives 4
    // and 2.
    size_t n = std::min(fromRow, toRow);
    for (int32_t y = 0; y < height; ++y) std::memcpy(dst + size_t(y) * toRow, src + size_t(y) * fromRow, n);
    return out;
}

}  // namespace

DIBHandle NewMacRowDIB(const win::RECT* rect, int bpp) {
    if (!rect) return 0;
    return NewDIBWithRows(rect->right, rect->bottom, bpp, MacRowBytes(bpp, rect->right));
}

DIBHandle MacRowDIBToDIB(const uint8_t* macRowDib) {
    int bpp = DIBBitCount(macRowDib);
    int32_t width = DIBWidth(macRowDib);
    return CopyRowsInto(macRowDib, size_t(MacRowBytes(bpp, width)), size_t(DIBRowBytes(bpp, width)));
}

DIBHandle DIBToMacRowDIB(const uint8_t* dib) {
    int bpp = DIBBitCount(dib);
    int32_t width = DIBWidth(dib);
    return CopyRowsInto(dib, size_t(DIBRowBytes(bpp, width)), size_t(MacRowBytes(bpp, width)));
}

Handle CompressDIBRows(const uint8_t* dib) {
    int bpp = DIBBitCount(dib);
    int32_t width = DIBWidth(dib), height = std::abs(DIBHeight(dib));
    uint32_t macRow = uint32_t(MacRowBytes(bpp, width));
    uint32_t dibRow = uint32_t(DIBRowBytes(bpp, width));
    // Head and slack are counted with the row before anything is allocated, so that a block's
    // length still reads back as a positive signed 16-bit number. macRow is 0 when the depth or
    // width is out of range.
    if (macRow == 0 || macRow + 4 + kLZRW1Slack > kMaxRowBlock) return 0;
    // A quarter of the unpacked size, used both as the first size and as the least growth: 50 rows
    // of 112 bytes give 1400.
    uint32_t step = uint32_t((uint64_t(macRow) * uint64_t(height)) / 4);
    Handle out = NewHandle(step);
    if (!out) return 0;
    Handle hash = NewHandle(kLZRW1HashTableBytes);
    if (!hash) {
        DisposeHandle(out);
        return 0;
    }
    std::vector<uint8_t> row(macRow, 0);  // its row fill stays 0
    uint32_t size = step, used = 0;
    uint32_t kept = std::min(macRow, dibRow);
    const uint8_t* bits = DIBBits(dib);
    uint8_t* table = HLock(hash);
    for (int32_t y = 0; y < height; ++y) {
        std::memcpy(row.data(), bits + size_t(y) * dibRow, kept);
        uint32_t need = used + macRow + kLZRW1Slack;
        if (size < need) {
            uint32_t grow = std::max(step, need - size);
            if (SetHandleSize(out, size + grow) != 0) {
                HUnlock(hash);
                DisposeHandle(hash);
                DisposeHandle(out);
                return 0;
            }
            size += grow;
        }
        // Locked anew for each row, after any resize, so the pointer belongs to the block as it
        // now stands and the lock is gone before the next SetHandleSize.
        HandleLock l(out);
        uint32_t length = 0;
        LZRW1Compress(table, row.data(), macRow, l.get() + used, &length);
        PutBE16(l.get() + used + 2, uint16_t(length));
        used += length;
    }
    HUnlock(hash);
    DisposeHandle(hash);
    SetHandleSize(out, used);
    return out;
}

int DecompressDIBRows(uint8_t* dib, const uint8_t* source, size_t sourceLength) {
    int bpp = DIBBitCount(dib);
    int32_t width = DIBWidth(dib), height = std::abs(DIBHeight(dib));
    uint32_t macRow = uint32_t(MacRowBytes(bpp, width));
    size_t dibRow = size_t(DIBRowBytes(bpp, width));
    size_t kept = std::min<size_t>(macRow, dibRow);
    std::vector<uint8_t> row(macRow);
    uint8_t* bits = DIBBits(dib);
    size_t in = 0;
    for (int32_t y = 0; y < height; ++y) {
        // Each length is checked against the bytes left, so in never passes sourceLength and this
        // unsigned subtraction can't wrap.
        if (sourceLength - in < 4) return -1;
        int32_t length = GetBE16s(source + in + 2);
        // The field is signed: 0x8000 and above read as negative and fail here too.
        if (length < 4 || size_t(length) > sourceLength - in) return -1;
        uint32_t produced = macRow;
        if (LZRW1Decompress(source + in, uint32_t(length), row.data(), &produced) != 0) return -1;
        // A block may decode to less than a row; without this fill the tail would keep bytes of
        // the row before.
        std::fill(row.begin() + produced, row.end(), 0);
        std::memcpy(bits + size_t(y) * dibRow, row.data(), kept);
        in += size_t(length);
    }
    return 0;
}
