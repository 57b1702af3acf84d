#include "display/lzrw1.h"

#include <algorithm>
#include <cstring>

// GCC's shuffle of a variable pattern becomes one byte shuffle where the
// processor has it; clang has no such builtin and takes the form without.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define SW_LZRW1_SHUFFLES 1
#else
#define SW_LZRW1_SHUFFLES 0
#endif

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
                if (earlier < pos && offset <= kMaxOffset && std::memcmp(source + earlier, source + pos, 3) == 0) {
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

namespace {

// Bytes one group can produce, and how far a move reaches from where it starts.
constexpr uint32_t kGroupOutput = 16 * kMaxCopy;
constexpr uint32_t kWideReach = kMaxCopy;
// The source a group needs beyond its own bytes: the reach of a literal move.
constexpr uint32_t kSourceReach = 16;

// The copies of a group: the set bits of its control word (without a
// library call where the processor has no count instruction).
uint32_t CopyCount(uint32_t word) {
    word = word - ((word >> 1) & 0x5555);
    word = (word & 0x3333) + ((word >> 2) & 0x3333);
    word = (word + (word >> 4)) & 0x0F0F;
    return (word + (word >> 8)) & 0x1F;
}

// Where byte i of a copy with an offset under 8 repeats from: i mod offset.
struct RepeatTable {
    uint8_t at[8][kMaxCopy];
    constexpr RepeatTable() : at() {
        for (uint32_t offset = 1; offset < 8; ++offset)
            for (uint32_t i = 0; i < kMaxCopy; ++i) at[offset][i] = uint8_t(i % offset);
    }
};
constexpr RepeatTable kRepeat;

#if SW_LZRW1_SHUFFLES
// The same as byte shuffles of 16: line o picks i mod o for offsets under 16,
// and line 16 every byte as it is.
struct ShuffleTable {
    alignas(16) uint8_t at[17][16];
    constexpr ShuffleTable() : at() {
        for (uint32_t offset = 1; offset <= 16; ++offset)
            for (uint32_t i = 0; i < 16; ++i) at[offset][i] = uint8_t(offset == 16 ? i : i % offset);
    }
};
constexpr ShuffleTable kShuffle;
#endif

// One shuffled move of 16 whatever the offset: bytes from the output's end
// on are never picked. The longest copies end with two bytes each
// repeating one written before it. False, nothing done, without shuffles.
template <bool shuffles>
[[gnu::always_inline]] inline bool ShuffledCopy(uint8_t* d, const uint8_t* from, uint32_t offset, uint32_t length) {
#if SW_LZRW1_SHUFFLES
    if constexpr (shuffles) {
        using Bytes = uint8_t __attribute__((vector_size(16)));
        Bytes v, pick;
        std::memcpy(&v, from, 16);
        std::memcpy(&pick, kShuffle.at[offset < 16 ? offset : 16], 16);
        v = __builtin_shuffle(v, pick);
        std::memcpy(d, &v, 16);
        if (length > 16) {
            d[16] = from[16];
            d[17] = from[17];
        }
        return true;
    }
#endif
    return false;
}

// One whole group of 16 items at source[in], its control word first, into
// destination from out. Literal runs, found from the clear bits of the
// control word, move as one; copies move 8 bytes at a time when the offset
// allows, else their repeating pattern does. Wide: the room holds the
// group's most output and reach, so only the offsets are checked; else each
// move checks the room and the moves near its end are exact. The caller has
// checked that the source holds the group and kSourceReach bytes more.
// False for a damaged item: nothing is committed, and the careful loop finds
// the item again. Bytes past the output inside the room may be written.
template <bool wide, bool shuffles>
[[gnu::always_inline]] inline bool DecodeGroup(const uint8_t* source, uint32_t& in, uint8_t* destination, uint32_t& out,
                                               uint32_t room) {
    // The bit past the last item ends the last literal run: word is 1 when
    // the group is done.
    uint32_t word = uint32_t(source[in]) | (uint32_t(source[in + 1]) << 8) | 0x10000u;
    const uint8_t* s = source + in + 2;
    uint32_t produced = out;
    for (;;) {
        // The literal run up to the next copy: one move. Only the group's
        // first can be empty.
        if (unsigned run = unsigned(__builtin_ctz(word))) {
            uint8_t* d = destination + produced;
            if (wide || room - produced >= 16) {
                std::memcpy(d, s, 16);
            } else {
                if (run > room - produced) return false;
                std::memcpy(d, s, run);
            }
            s += run;
            produced += run;
            word >>= run;
            if (word == 1) break;
        }
        // The copies up to the next literal or the group's end.
        do {
            uint32_t b0 = s[0], b1 = s[1];
            uint32_t offset = ((b0 & 0xF0) << 4) | b1;
            uint32_t length = (b0 & 0x0F) + 3;
            if (offset - 1 >= produced) return false;  // offset 0 or before the start
            uint8_t* d = destination + produced;
            const uint8_t* from = d - offset;
            if (!wide && room - produced < kWideReach) {
                if (length > room - produced) return false;
                for (uint32_t i = 0; i < length; ++i) d[i] = from[i];
            } else if (ShuffledCopy<shuffles>(d, from, offset, length)) {
            } else if (offset >= 8) {
                // 8 bytes a move, each reading only bytes written before it;
                // moves of 8 keep reads of recent output inside single earlier
                // writes, which the processor forwards without a stall.
                uint64_t a;
                std::memcpy(&a, from, 8);
                std::memcpy(d, &a, 8);
                if (length > 8) {
                    std::memcpy(&a, from + 8, 8);
                    std::memcpy(d + 8, &a, 8);
                    if (length > 16) {
                        uint16_t tail;
                        std::memcpy(&tail, from + 16, 2);
                        std::memcpy(d + 16, &tail, 2);
                    }
                }
            } else {
                // The copy repeats its first offset bytes.
                const uint8_t* at = kRepeat.at[offset];
                for (uint32_t i = 0; i < length; ++i) d[i] = from[at[i]];
            }
            produced += length;
            s += 2;
            word >>= 1;
        } while ((word & 1) && word != 1);
        if (word == 1) break;
    }
    in = uint32_t(s - source);
    out = produced;
    return true;
}

template <bool shuffles>
[[gnu::always_inline]] inline int Decompress(const uint8_t* source, uint32_t sourceLength, uint8_t* destination,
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
        if (bits == 0 && sourceLength - in >= 2) {
            uint32_t word = uint32_t(source[in]) | (uint32_t(source[in + 1]) << 8);
            uint32_t need = 2 + 16 + CopyCount(word) + kSourceReach;
            if (sourceLength - in >= need) {
                bool whole = room - out >= kGroupOutput + kWideReach
                                 ? DecodeGroup<true, shuffles>(source, in, destination, out, room)
                                 : DecodeGroup<false, shuffles>(source, in, destination, out, room);
                if (whole) continue;
            }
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

int DecompressGroups(const uint8_t* source, uint32_t sourceLength, uint8_t* destination, uint32_t* destinationLength) {
    return Decompress<false>(source, sourceLength, destination, destinationLength);
}

#if SW_LZRW1_SHUFFLES
__attribute__((target("ssse3"))) int DecompressShuffled(const uint8_t* source, uint32_t sourceLength,
                                                        uint8_t* destination, uint32_t* destinationLength) {
    return Decompress<true>(source, sourceLength, destination, destinationLength);
}

bool HasShuffles() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

}  // namespace

int LZRW1Decompress(const uint8_t* source, uint32_t sourceLength, uint8_t* destination, uint32_t* destinationLength) {
#if SW_LZRW1_SHUFFLES
    if (HasShuffles()) return DecompressShuffled(source, sourceLength, destination, destinationLength);
#endif
    return DecompressGroups(source, sourceLength, destination, destinationLength);
}

int LZRW1DecompressUnshuffled(const uint8_t* source, uint32_t sourceLength, uint8_t* destination,
                              uint32_t* destinationLength) {
    return DecompressGroups(source, sourceLength, destination, destinationLength);
}
