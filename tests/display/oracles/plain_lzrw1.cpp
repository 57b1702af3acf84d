/*
 * Decodes an LZRW1 block in one pass, testing source and room before each item, so the bytes
 * counted in produced are the ones written. A failure leaves both loops with -1 and still reports
 * that count.
 */
#include "plain_lzrw1.h"

#include <cstring>

int PlainLZRW1Decompress(const uint8_t* source, uint32_t sourceLength, uint8_t* destination,
                         uint32_t* destinationLength) {
    const uint32_t room = *destinationLength;
    *destinationLength = 0;
    if (sourceLength == 0) return 0;
    if (sourceLength < 4) return -1;
    // Flag 1: the block's bytes follow as they are.
    if (source[0] == 1) {
        // The length is at least 4 here, so the subtraction cannot wrap.
        if (sourceLength - 4 > room) return -1;
        if (sourceLength > 4) std::memcpy(destination, source + 4, sourceLength - 4);
        *destinationLength = sourceLength - 4;
        return 0;
    }
    uint32_t at = 4, produced = 0;
    int result = 0;
    while (at < sourceLength) {
        if (sourceLength - at < 2) {
            result = -1;
            break;
        }
        const uint32_t control = source[at] | uint32_t(source[at + 1]) << 8;
        at += 2;
        for (int item = 0; item < 16 && at < sourceLength && result == 0; ++item) {
            if (!(control >> item & 1)) {
                if (produced == room) {
                    result = -1;
                    break;
                }
                destination[produced++] = source[at++];
                continue;
            }
            if (sourceLength - at < 2) {
                result = -1;
                break;
            }
            const uint32_t offset = (source[at] >> 4) * 256u + source[at + 1];
            const uint32_t count = (source[at] & 15u) + 3;
            // For 0x12 0x23 the offset is 256 + 35 = 291 and the count 5. As produced never
            // exceeds room, the difference cannot wrap.
            if (offset == 0 || offset > produced || count > room - produced) {
                result = -1;
                break;
            }
            at += 2;
            // Going byte by byte lets a copy longer than its offset repeat what it has just
            // written.
            for (uint32_t i = 0; i < count; ++i, ++produced) destination[produced] = destination[produced - offset];
        }
        if (result != 0) break;
    }
    *destinationLength = produced;
    return result;
}
