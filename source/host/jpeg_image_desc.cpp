/*
 * Fills a big-endian QuickTime image description for JPEG data in the caller's 86-byte buffer and
 * answers the address of its name field, not of its start.
 */
#include "host/jpeg_image_desc.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"

namespace {

// Macintosh rows are whole groups of 16 pixels.
uint64_t MacRowBytes(int bpp, int width) { return uint64_t((width + 15) / 16) * 2 * uint64_t(bpp); }

}  // namespace

uint8_t* MakeJPEGImageDesc(uint8_t* d, int width, int height, int depth) {
    std::memset(d, 0, kJPEGImageDescSize);
    PutBE32(d, kJPEGImageDescSize);
    std::memcpy(d + 4, "jpeg", 4);
    PutBE32(d + 28, 512);
    PutBE16(d + 32, uint16_t(width));
    PutBE16(d + 34, uint16_t(height));
    PutBE32(d + 36, 72u << 16);
    PutBE32(d + 40, 72u << 16);
    // Size of the uncompressed picture: 100 by 50 at depth 24 gives 7 groups of 16 pixels, 336
    // bytes a row, 16800 in all.
    uint64_t size = MacRowBytes(depth, uint16_t(width)) * uint16_t(height);
    PutBE32(d + 44, uint32_t(std::min<uint64_t>(size, 0xFFFFFFFFu)));
    static const char kName[] = "Photo - JPEG";
    d[50] = uint8_t(sizeof kName - 1);
    std::memcpy(d + 51, kName, sizeof kName - 1);
    PutBE16(d + 82, uint16_t(depth == 16 ? 24 : depth));
    PutBE16(d + 84, 0xFFFF);
    return d + 50;
}

int GetJPEGImageDescSize() { return kJPEGImageDescSize; }
