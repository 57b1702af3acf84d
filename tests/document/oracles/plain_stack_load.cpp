/*
 * Reads a run of cards laid end to end after the stack header and gives each one its own handle.
 * The loop keeps the file position and moves it on by each card's stored length, while the helper
 * checks that length against the file, converts the bytes in a vector and then copies them to a
 * new handle. The first failure ends the load.
 */
#include "plain_stack_load.h"

#include <cstring>

#include "document/card_list.h"
#include "document/card_record.h"
#include "document/stack_file.h"
#include "document/stack_header.h"
#include "host/file_slots.h"
#include "platform/byte_order.h"

namespace {

// The record at pos, read whole and converted into a new card handle.
int ReadOneCard(win::HFILE f, uint32_t fileLength, uint32_t pos, uint32_t* length, Handle* out) {
    uint8_t start[6];
    int32_t n = 6;
    if (SeekFile(f, 0, int32_t(pos)) != 0 || ReadFileBytes(f, &n, start) != 0) return -1;
    *length = GetBE32(start + card_record::kLength);
    if (*length < card_record::kMinSize || pos > fileLength || *length > fileLength - pos) return -1;
    std::vector<uint8_t> bytes(*length);
    // The six bytes read to learn the length are part of the card, so they are kept and reading
    // goes on after them.
    std::memcpy(bytes.data(), start, 6);
    n = int32_t(*length - 6);
    if (int rc = ReadFileBytes(f, &n, bytes.data() + 6); rc != 0) return rc;
    if (FlipCardBytes(bytes) != 0) return -1;
    Handle card = NewCardHandle(uint32_t(bytes.size()) - 2);
    if (!card) return -1;
    {
        HandleLock l(card);
        std::memcpy(l.get(), bytes.data(), bytes.size());
    }
    *out = card;
    return 0;
}

}  // namespace

int PlainReadCardArea(win::HFILE f, uint32_t fileLength, uint32_t, uint32_t count, bool, std::vector<Handle>* cards) {
    uint32_t pos = stack_header::kSize;
    for (uint32_t i = 0; i < count; ++i) {
        Handle card = 0;
        uint32_t length = 0;
        // Cards already added stay in the vector on failure, and their handles are the caller's to
        // dispose of.
        if (int rc = ReadOneCard(f, fileLength, pos, &length, &card); rc != 0) return rc;
        cards->push_back(card);
        pos += length;
    }
    return 0;
}
