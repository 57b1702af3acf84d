/*
 * Turns the picture block of a card record into a DIB and back, and handles the one-bit mask
 * blocks. Every reader of a card record passes through ReadLayout, which checks the stored lengths
 * against the record before any data is touched. Unpacking fills the head and tail runs,
 * decompresses the bytes between them, then widens the rows and flips them if asked. Building does
 * the reverse from top-down rows, and replacing a colour table resizes the record in place and
 * corrects the lengths that cover it.
 */
#include "display/card_picture.h"

#include <cstring>

#include "display/compression.h"
#include "display/lzrw1.h"
#include "display/mask_block.h"
#include "document/card_record.h"
#include "platform/byte_order.h"

namespace {

// Places in a record as ReadLayout found them. The offsets count from the start of the record, not
// of the picture block, so they may be added straight to the record pointer.
struct BlockLayout {
    uint16_t format;
    uint32_t blockLength;
    uint32_t colorLength;
    uint32_t dataAt;      // record offset of the fill fields or the LZRW1 block
    uint32_t dataLength;  // bytes from dataAt to the pad byte
};

// The picture block's head checked against the record that holds it.
bool ReadLayout(const uint8_t* record, uint32_t recordSize, BlockLayout* out) {
    // The head must lie inside the record before its fields are read; this also keeps the
    // subtraction of kPicture below from wrapping.
    if (recordSize < card_record::kPicCTab) return false;
    out->format = GetNative16(record + card_record::kPicFormat);
    out->blockLength = GetNative32(record + card_record::kPicLength);
    out->colorLength = GetNative32(record + card_record::kPicCTabLength);
    // Summed in 64 bits because colorLength comes from the record and could wrap a 32-bit sum past
    // the check. With a 24-byte head, a 40-byte table and the pad flag, fixed is 65, so a block
    // length of 100 leaves 35 data bytes.
    uint64_t fixed = uint64_t(picture_block::kHeadSize) + out->colorLength +
                     ((GetNative16(record + card_record::kPicFlags) & picture_block::kFlagPad) ? 1 : 0);
    if (out->blockLength > recordSize - card_record::kPicture || fixed > out->blockLength) return false;
    out->dataAt = card_record::kPicCTab + out->colorLength;
    out->dataLength = uint32_t(out->blockLength - fixed);
    return true;
}

// Byte i of count bytes is value[(i + phase) & 3]; 16 bytes a move.
void FillPattern(uint8_t* p, uint32_t count, const uint8_t* value, uint32_t phase) {
    uint8_t block[16];
    // Since 16 is a multiple of 4, one rotated block repeats without a break. For a count of 18
    // the loop copies 16 bytes at once and the last two come from block[0] and block[1].
    for (uint32_t i = 0; i < 16; ++i) block[i] = value[(i + phase) & 3];
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) std::memcpy(p + i, block, 16);
    for (; i < count; ++i) p[i] = block[i & 15];
}

// Fill count bytes with a 4-byte value; aligned from the front, or, for the
// tail, so that the last 4 bytes of the image hold the value.
void FillFromFront(uint8_t* p, uint32_t count, const uint8_t* value) { FillPattern(p, count, value, 0); }
void FillFromBack(uint8_t* end, uint32_t count, const uint8_t* value) {
    // The phase makes the run end on a whole value whatever its length. For count 6 it is (0 - 6)
    // & 3 = 2, so the bytes are value[2], value[3] and then value[0] to value[3].
    FillPattern(end - count, count, value, (0u - count) & 3);
}

}  // namespace

int UnpackCardPictureRecord(const uint8_t* record, uint32_t recordSize, int32_t width, int32_t height, int depth,
                            int flip, DIBHandle* dib) {
    *dib = 0;
    // A record this short carries no picture, which is no error. The layout is checked next,
    // before the format, so inconsistent lengths give -1 even for a format that is not read here.
    if (!record || recordSize <= card_record::kMinSize) return 0;
    BlockLayout layout;
    if (!ReadLayout(record, recordSize, &layout)) return -1;
    if (layout.format != picture_block::kFormatPlain && layout.format != picture_block::kFormatFilled) return 0;

    win::RECT rect{0, 0, width, height};
    DIBHandle macDib = NewMacRowDIB(&rect, depth);
    if (!macDib) return 0;
    int rc = 0;
    {
        HandleLock l(macDib);
        uint8_t* p = l.get();
        SetDIBIndexColors(p);
        uint8_t* bits = DIBBits(p);
        uint32_t image = DIBSizeImage(p);
        const uint8_t* data = record + layout.dataAt;
        uint32_t dataLength = layout.dataLength;
        // Both stay 0 for the plain format, so its LZRW1 block has to supply the whole image.
        uint32_t head = 0, tail = 0;
        if (layout.format == picture_block::kFormatFilled) {
            if (dataLength < picture_block::kFillPrefixSize) {
                rc = -1;
            } else {
                head = GetNative32(data + picture_block::kFillHeadCount);
                tail = GetNative32(data + picture_block::kFillTailCount);
                // The sum is taken in 64 bits, so two huge counts cannot wrap into an accepted
                // total. The fills write straight into the image and rely on this check.
                if (uint64_t(head) + tail > image) {
                    rc = -1;
                } else {
                    FillFromFront(bits, head, data + picture_block::kFillHeadValue);
                    FillFromBack(bits + image, tail, data + picture_block::kFillTailValue);
                }
                data += picture_block::kFillPrefixSize;
                dataLength -= picture_block::kFillPrefixSize;
            }
        }
        // Meaningful only while rc is 0: after a refused pair of counts the subtraction may wrap,
        // which is why the next test looks at rc first.
        uint32_t middle = image - head - tail;
        // When the runs cover the image, as with a picture of one value, there is nothing to
        // decompress and the data is not read.
        if (rc == 0 && middle > 0) {
            uint32_t produced = middle;
            if (LZRW1Decompress(data, dataLength, bits + head, &produced) != 0) rc = -1;
        }
    }
    if (rc != 0) {
        DisposeHandle(macDib);
        return rc;
    }
    DIBHandle result = macDib;
    // Whole 16-pixel groups make Macintosh rows bitmap rows, except at one
    // bit, where a group is 2 bytes and a bitmap row a multiple of 4.
    if (MacRowBytes(depth, width) != DIBRowBytes(depth, width)) {
        {
            HandleLock l(macDib);
            result = MacRowDIBToDIB(l.get());
        }
        DisposeHandle(macDib);
        if (!result) return 0;
    }
    if (flip) {
        HandleLock l(result);
        FlipDIB(l.get());
    }
    *dib = result;
    return 0;
}

const uint8_t* CardColorTable(const uint8_t* record, uint32_t recordSize, uint32_t* length) {
    *length = 0;
    BlockLayout layout;
    if (!record || recordSize <= card_record::kMinSize || !ReadLayout(record, recordSize, &layout) ||
        layout.colorLength < 8)
        return nullptr;
    // The table keeps its stored big-endian order. At offset 6 is the number of the last entry,
    // one less than the count: 255 means 256 entries and needs 8 + 8 x 256 = 2056 bytes. The
    // minimum of 8 tested above makes that read possible.
    const uint8_t* table = record + card_record::kPicCTab;
    uint64_t entries = uint64_t(GetBE16(table + 6)) + 1;
    if (8 + 8 * entries > layout.colorLength) return nullptr;
    *length = layout.colorLength;
    return table;
}

void PutPictureBlockHead(uint8_t* block, uint16_t format, uint32_t length, bool padded, const uint8_t* table,
                         uint32_t tableLength) {
    // The head is written in host order, as ReadLayout reads it, while the table bytes are copied
    // unchanged. table may be null when tableLength is 0.
    PutNative16(block + picture_block::kType, picture_block::kTypePicture);
    PutNative16(block + picture_block::kFormat, format);
    PutNative16(block + picture_block::kFlags, padded ? picture_block::kFlagPad : 0);
    PutNative32(block + picture_block::kLength, length);
    PutNative32(block + picture_block::kCTabLength, tableLength);
    if (tableLength) std::memcpy(block + picture_block::kCTab, table, tableLength);
}

Handle BuildCardPictureBlock(const uint8_t* pixels, uint32_t pixelLength, const uint8_t* colorTable,
                             uint32_t colorTableLength) {
    // Head run: whole 4-byte units equal to the first; tail run the same
    // backwards, none when the head covered the picture.
    uint32_t units = pixelLength / 4;
    // The first unit always equals itself, so head is at least 1 once there are 4 bytes. For AAAA
    // AAAA BBBB CCCC the head is 8 bytes, the tail 4 and the middle 4.
    uint32_t head = 0;
    while (head < units && std::memcmp(pixels + 4 * head, pixels, 4) == 0) ++head;
    uint32_t headBytes = head * 4, tailBytes = 0;
    const uint8_t* tailValue = pixelLength >= 4 ? pixels + pixelLength - 4 : pixels;
    if (head < units) {
        const uint8_t* end = pixels + pixelLength;
        // Counting the head bytes in the bound keeps the two runs from overlapping, so middle
        // cannot go below 0.
        while (headBytes + tailBytes + 4 <= pixelLength && std::memcmp(end - tailBytes - 4, tailValue, 4) == 0)
            tailBytes += 4;
    }
    uint8_t headValue[4] = {0, 0, 0, 0}, tailCopy[4] = {0, 0, 0, 0};
    if (pixelLength >= 4) {
        std::memcpy(headValue, pixels, 4);
        std::memcpy(tailCopy, tailValue, 4);
    }
    // Also takes the odd bytes that fill no unit: 10 equal bytes give a head of 8, no tail and a
    // middle of 2. With fewer than 4 bytes everything is middle.
    uint32_t middle = pixelLength - headBytes - tailBytes;

    Handle hash = NewHandle(kLZRW1HashTableBytes);
    if (!hash) return 0;
    // The worst case, with room for data that does not shrink and for the pad byte; the block is
    // cut to its true length at the end.
    uint64_t room = uint64_t(picture_block::kHeadSize) + colorTableLength + picture_block::kFillPrefixSize + middle +
                    4 + kLZRW1Slack + 1;
    if (room > 0x7FFFFFF0u) {
        DisposeHandle(hash);
        return 0;
    }
    Handle block = NewHandle(uint32_t(room));
    if (!block) {
        DisposeHandle(hash);
        return 0;
    }
    uint32_t compressed = 0;
    uint32_t dataLength;
    {
        HandleLock lb(block), lh(hash);
        uint8_t* b = lb.get();
        uint8_t* data = b + picture_block::kHeadSize + colorTableLength;
        std::memcpy(data, headValue, 4);
        PutNative32(data + picture_block::kFillHeadCount, headBytes);
        std::memcpy(data + picture_block::kFillTailValue, tailCopy, 4);
        PutNative32(data + picture_block::kFillTailCount, tailBytes);
        LZRW1Compress(lh.get(), pixels + headBytes, middle, data + picture_block::kFillPrefixSize, &compressed);
        dataLength = picture_block::kFillPrefixSize + compressed;
        uint32_t blockLength = picture_block::kHeadSize + colorTableLength + dataLength;
        // Padding follows the length of the data alone, not of the whole block. The flag in the
        // head tells ReadLayout to leave the pad byte out of dataLength again.
        bool padded = dataLength & 1;
        if (padded) {
            data[dataLength] = 0;
            ++blockLength;
        }
        PutPictureBlockHead(b, picture_block::kFormatFilled, blockLength, padded, colorTable, colorTableLength);
    }
    DisposeHandle(hash);
    uint32_t blockLength;
    {
        HandleLock lb(block);
        blockLength = GetNative32(lb.get() + picture_block::kLength);
    }
    // Gives back the unused part of the worst-case room, after the scope that locked the block has
    // ended.
    SetHandleSize(block, blockLength);
    return block;
}

// table is still read after the card has been resized, so it must not point into the card's own
// record.
int ReplaceCardColorTable(Handle card, const uint8_t* table, uint32_t length) {
    uint32_t size = GetHandlSize(card);
    uint32_t oldLength;
    {
        HandleLock l(card);
        if (!l) return -1;
        BlockLayout layout;
        if (!ReadLayout(l.get(), size, &layout)) return -1;
        oldLength = layout.colorLength;
        // Both new lengths are tested before anything moves, so a refusal leaves the record as it
        // was.
        uint64_t grown = uint64_t(size) - oldLength + length;
        if (grown > 0x7FFFFFF0u || uint64_t(layout.blockLength) - oldLength + length > 0xFFFFFFFFu) return -1;
    }
    if (length > oldLength) {
        // The gap opens right after the old table, which pushes the picture data back. Going from
        // 72 to 2056 bytes inserts 1984, and the copy below then writes the whole new table over
        // the old start.
        if (InsertHandleBytes(card, table + oldLength, card_record::kPicCTab + oldLength, length - oldLength) != 0)
            return -1;
    } else if (length < oldLength) {
        if (DeleteHandleBytes(card, card_record::kPicCTab + length, oldLength - length) != 0) return -1;
    }
    HandleLock l(card);
    uint8_t* p = l.get();
    std::memcpy(p + card_record::kPicCTab, table, length);
    // Signed, as a shorter table gives a negative change. Adding the same amount to the block and
    // record lengths leaves the picture data's length, and so its pad flag, valid.
    int64_t delta = int64_t(length) - int64_t(oldLength);
    PutNative32(p + card_record::kPicCTabLength, length);
    PutNative32(p + card_record::kPicLength, uint32_t(int64_t(GetNative32(p + card_record::kPicLength)) + delta));
    PutNative32(p + card_record::kLength, uint32_t(int64_t(GetNative32(p + card_record::kLength)) + delta));
    return 0;
}

uint32_t MaskRowBytes(int32_t width) {
    if (width < 0 || width > 32767) return 0;
    // Rounds up to whole 32-bit groups: width 33 gives 64 / 32 = 2 groups, or 8 bytes.
    return uint32_t((width + 31) / 32) * 4;
}

uint32_t MaskBlockSize(int32_t width, int32_t height) {
    if (width < 0 || width > 32767 || height < 0 || height > 32767) return 0;
    // A mask without rows still has a size, 25 bytes, so 0 can stand for a refused size.
    return mask_block::kHeadSize + MaskRowBytes(width) * uint32_t(height) + 1;
}

bool MaskBlockIsWhole(const uint8_t* block, size_t size) {
    if (!block || size < mask_block::kHeadSize) return false;
    // The sizes are stored as signed 16-bit numbers, so a stored value above 32767 reads as
    // negative and is refused.
    int32_t width = int16_t(GetNative16(block + mask_block::kWidth));
    int32_t height = int16_t(GetNative16(block + mask_block::kHeight));
    if (width < 0 || height < 0) return false;
    // The closing 0 byte is not needed to read the rows.
    return mask_block::kHeadSize + uint64_t(MaskRowBytes(width)) * uint64_t(height) <= size;
}

Handle BuildMaskBlock(const uint8_t* rows, int32_t width, int32_t height, uint16_t x, uint16_t y) {
    uint32_t size = MaskBlockSize(width, height);
    if (size == 0) return 0;
    Handle h = NewHandle(size);
    if (!h) return 0;
    HandleLock l(h);
    uint8_t* p = l.get();
    PutNative16(p + mask_block::kWidth, uint16_t(width));
    PutNative16(p + mask_block::kHeight, uint16_t(height));
    PutNative16(p + mask_block::kX, x);
    PutNative16(p + mask_block::kY, y);
    // An empty mask has no rows to copy, and rows is not read then.
    if (size > mask_block::kHeadSize + 1)
        std::memcpy(p + mask_block::kHeadSize, rows, size - mask_block::kHeadSize - 1);
    return h;
}

// Takes no size, so the caller must know that the block is whole, as MaskBlockIsWhole tells.
int MaskBlockPixel(const uint8_t* block, int32_t x, int32_t y) {
    if (!block) return 0;
    int32_t width = int16_t(GetNative16(block + mask_block::kWidth));
    int32_t height = int16_t(GetNative16(block + mask_block::kHeight));
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    const uint8_t* row = block + mask_block::kHeadSize + size_t(y) * MaskRowBytes(width);
    // The leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts it right by 5.
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}
