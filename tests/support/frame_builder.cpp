/*
 * Writes frame animations byte by byte. FirstFrame, Delta16 and Delta32 make the data of single
 * frames, which the caller puts into Animation::frames, and Build sets the heads around them. The
 * byte order asked of Build touches the heads only; delta pairs are big-endian in either case.
 */
#include "support/frame_builder.h"

#include "support/picture_builder.h"

namespace frame_builder {

namespace {

void Put16(Bytes& b, uint16_t v, bool host) {
    if (host) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    } else {
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
    }
}

// The halves change places as well as their bytes: 0x12345678 becomes 78 56 34 12 in host order
// and 12 34 56 78 otherwise.
void Put32(Bytes& b, uint32_t v, bool host) {
    Put16(b, uint16_t(host ? v : v >> 16), host);
    Put16(b, uint16_t(host ? v >> 16 : v), host);
}

}  // namespace

Bytes Build(const Animation& a, bool hostOrder) {
    Bytes b;
    for (uint16_t v :
         {uint16_t(a.width), uint16_t(a.height), a.delay, a.plays, uint16_t(a.frames.size()), a.depth, a.flags})
        Put16(b, v, hostOrder);
    // Seven words make 14 bytes; these four zeros fill the head to 18.
    b.insert(b.end(), 4, 0);
    uint16_t n = 1;
    for (const Bytes& f : a.frames) {
        Put16(b, n++, hostOrder);
        b.insert(b.end(), 6, 0);
        // The length counts the 16-byte frame head too, so a frame with 10 bytes of data says 26.
        Put32(b, uint32_t(f.size() + 16), hostOrder);
        b.insert(b.end(), 4, 0);
        b.insert(b.end(), f.begin(), f.end());
    }
    return b;
}

Bytes FirstFrame(const Bytes& macRows) { return picture_builder::PackBits(macRows); }

Bytes Delta16(const std::vector<std::pair<uint32_t, uint16_t>>& writes) {
    Bytes b;
    uint32_t base = 0;
    for (auto [offset, value] : writes) {
        // Each marker moves the base on by 32768, which keeps a pair's offset below 0x8000. Offset
        // 70000 takes two markers and is then written as 4464. An offset below the base would wrap
        // round to a huge difference, hence the rising order.
        while (offset - base >= 32768) {
            Put16(b, 0x8001, false);
            Put16(b, 0, false);
            base += 32768;
        }
        Put16(b, uint16_t(offset - base), false);
        Put16(b, value, false);
    }
    return b;
}

// Offsets stand whole in 32 bits, so there is no base and no marker.
Bytes Delta32(const std::vector<std::pair<uint32_t, uint32_t>>& writes) {
    Bytes b;
    for (auto [offset, value] : writes) {
        Put32(b, offset, false);
        Put32(b, value, false);
    }
    return b;
}

}  // namespace frame_builder
