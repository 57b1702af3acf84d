#include "display/lzrw1.h"

#include <cstring>

namespace {

constexpr uint32_t kMaxCopy = 18;
constexpr uint32_t kMaxOffset = 4095;
constexpr uint32_t kFlagCompressed = 0;
constexpr uint32_t kFlagCopied = 1;

uint32_t Hash(const uint8_t* p) {
    // The bytes count as signed; the arithmetic is 32-bit.
    int32_t s0 = int8_t(p[0]), s1 = int8_t(p[1]), s2 = int8_t(p[2]);
    uint32_t v = ((((uint32_t(s0) << 4) ^ uint32_t(s1)) << 4) ^ uint32_t(s2)) * 40543u;
    return uint32_t(int32_t(v) >> 4) & 0xFFF;
}

// Hash entries hold positions as offsets from the source start; a stale
// entry from an earlier input is harmless because every match is verified.
struct HashTable {
    uint8_t* base;
    uint32_t Get(uint32_t i) const {
        uint32_t v;
        std::memcpy(&v, base + 4 * i, 4);
        return v;
    }
    void Put(uint32_t i, uint32_t v) { std::memcpy(base + 4 * i, &v, 4); }
};

void StoreControl(uint8_t* at, uint32_t control) {
    at[0] = uint8_t(control);
    at[1] = uint8_t(control >> 8);
}

}  // namespace

void LZRW1Compress(void* hashTable, const uint8_t* source, uint32_t sourceLength, uint8_t* destination,
                   uint32_t* destinationLength) {
    auto address = reinterpret_cast<uintptr_t>(hashTable);
    HashTable table{static_cast<uint8_t*>(hashTable) + ((4 - (address & 3)) & 3)};

    uint8_t* dst = destination;
    const uint8_t* dstLimit = destination + sourceLength;
    dst[0] = kFlagCompressed;
    dst[1] = dst[2] = dst[3] = 0;
    dst += 4;
    uint8_t* controlAt = dst;
    dst += 2;
    uint32_t control = 0;
    unsigned items = 0;  // items in the current group
    uint32_t pos = 0;

    for (;;) {
        // The overrun test comes first, so an empty input and a last group
        // that passes the source length both end in the copied form.
        if (dst > dstLimit) {
            destination[0] = kFlagCopied;
            destination[1] = destination[2] = destination[3] = 0;
            if (sourceLength) std::memcpy(destination + 4, source, sourceLength);
            *destinationLength = sourceLength + 4;
            return;
        }
        if (pos == sourceLength) break;
        uint32_t remaining = sourceLength - pos;
        unsigned pass = remaining >= 16 * kMaxCopy ? 16 - items : 1;
        for (unsigned k = 0; k < pass && pos != sourceLength; ++k) {
            bool copied = false;
            if (sourceLength - pos >= kMaxCopy) {
                uint32_t h = Hash(source + pos);
                uint32_t earlier = table.Get(h);
                table.Put(h, pos);
                uint32_t offset = pos - earlier;
                if (earlier < pos && offset <= kMaxOffset &&
                    std::memcmp(source + earlier, source + pos, 3) == 0) {
                    uint32_t length = 3;
                    while (length < kMaxCopy && source[earlier + length] == source[pos + length]) ++length;
                    *dst++ = uint8_t(((offset & 0xF00) >> 4) | (length - 3));
                    *dst++ = uint8_t(offset & 0xFF);
                    pos += length;
                    copied = true;
                }
            }
            if (!copied) *dst++ = source[pos++];
            control = (control >> 1) | (copied ? 0x8000u : 0);
            if (++items == 16) {
                StoreControl(controlAt, control);
                controlAt = dst;
                dst += 2;
                control = 0;
                items = 0;
            }
        }
    }
    if (items) {
        StoreControl(controlAt, control >> (16 - items));
    } else {
        dst -= 2;  // the group that was never started
    }
    *destinationLength = uint32_t(dst - destination);
}

int LZRW1Decompress(const uint8_t* source, uint32_t sourceLength, uint8_t* destination,
                    uint32_t* destinationLength) {
    uint32_t room = *destinationLength;
    *destinationLength = 0;
    if (sourceLength == 0) return 0;
    if (sourceLength < 4) return -1;
    if (source[0] == kFlagCopied) {
        uint32_t n = sourceLength - 4;
        if (n > room) return -1;
        if (n) std::memcpy(destination, source + 4, n);
        *destinationLength = n;
        return 0;
    }
    uint32_t in = 4, out = 0;
    uint32_t control = 0;
    unsigned bits = 0;
    int rc = 0;
    while (in < sourceLength) {
        // Whole groups while neither the source nor the room can run out
        // inside one: 2 + 16 x 2 source bytes, 16 x 18 output bytes and the
        // overshoot of the 8-byte copies.
        if (bits == 0 && sourceLength - in >= 34 && room - out >= 16 * kMaxCopy + 8) {
            uint32_t word = uint32_t(source[in]) | (uint32_t(source[in + 1]) << 8);
            uint32_t at = in + 2;
            uint32_t produced = out;
            bool damaged = false;
            for (unsigned k = 0; k < 16; ++k, word >>= 1) {
                if (word & 1) {
                    uint32_t b0 = source[at], b1 = source[at + 1];
                    uint32_t offset = ((b0 & 0xF0) << 4) | b1;
                    if (offset == 0 || offset > produced) {
                        damaged = true;
                        break;
                    }
                    uint8_t* d = destination + produced;
                    const uint8_t* from = d - offset;
                    uint32_t length = (b0 & 0x0F) + 3;
                    if (offset >= 8) {
                        // 8 bytes at a time; up to 6 bytes past the item are
                        // written inside the room and overwritten later.
                        for (uint32_t i = 0; i < length; i += 8) std::memcpy(d + i, from + i, 8);
                    } else {
                        for (uint32_t i = 0; i < length; ++i) d[i] = from[i];
                    }
                    produced += length;
                    at += 2;
                } else {
                    destination[produced++] = source[at++];
                }
            }
            if (!damaged) {
                in = at;
                out = produced;
                continue;
            }
            // The careful loop below finds the failing item again and stops there.
        }
        if (bits == 0) {
            if (sourceLength - in < 2) {
                rc = -1;
                break;
            }
            control = uint32_t(source[in]) | (uint32_t(source[in + 1]) << 8);
            in += 2;
            bits = 16;
            continue;  // a trailing control word without items ends the block
        }
        if (control & 1) {
            if (sourceLength - in < 2) {
                rc = -1;
                break;
            }
            uint32_t b0 = source[in], b1 = source[in + 1];
            uint32_t offset = ((b0 & 0xF0) << 4) | b1;
            uint32_t length = (b0 & 0x0F) + 3;
            if (offset == 0 || offset > out || length > room - out) {
                rc = -1;
                break;
            }
            in += 2;
            // Byte by byte: the copy may overlap its own output.
            uint8_t* d = destination + out;
            const uint8_t* s = d - offset;
            for (uint32_t i = 0; i < length; ++i) d[i] = s[i];
            out += length;
        } else {
            if (out == room) {
                rc = -1;
                break;
            }
            destination[out++] = source[in++];
        }
        control >>= 1;
        --bits;
    }
    *destinationLength = out;
    return rc;
}
