// LZRW1 blocks from a damaged or hostile stack: the decoder must stay inside
// the room it is given, and what the encoder makes must decode to its input.
#include <cstdint>
#include <cstring>
#include <vector>

#include "display/lzrw1.h"
#include "display/oracles/plain_lzrw1.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first two bytes choose the room.
    uint32_t room = (uint32_t(data[0]) << 8 | data[1]) % 8192;
    data += 2;
    size -= 2;
    // Each whole-group form as the item-by-item one: the answer, the length
    // and the bytes.
    std::vector<uint8_t> plain(room);
    uint32_t plainLength = room;
    int plainRc = PlainLZRW1Decompress(data, uint32_t(size), plain.data(), &plainLength);
    for (auto* decode : {LZRW1Decompress, LZRW1DecompressUnshuffled}) {
        std::vector<uint8_t> out(room);
        uint32_t length = room;
        int rc = decode(data, uint32_t(size), out.data(), &length);
        if (length > room || rc != plainRc || length != plainLength ||
            (length && std::memcmp(out.data(), plain.data(), length) != 0))
            __builtin_trap();
    }

    static uint8_t table[kLZRW1HashTableBytes];
    std::vector<uint8_t> packed(size + kLZRW1Slack);
    uint32_t packedLength = 0;
    LZRW1Compress(table, data, uint32_t(size), packed.data(), &packedLength);
    std::vector<uint8_t> back(size);
    uint32_t backLength = uint32_t(size);
    if (LZRW1Decompress(packed.data(), packedLength, back.data(), &backLength) != 0 || backLength != size ||
        (size && std::memcmp(back.data(), data, size) != 0))
        __builtin_trap();
    return 0;
}
