// The card background picture (CardPicture): the picture block of a card
// record (card_record.h), held in host order in memory (the load swaps its
// head and the two fill counts; fill values and the colour table stay as
// stored). After the head and the Macintosh colour table, format 2 holds the
// four fill fields and then one LZRW1 block of the bytes between the runs.
// The picture: card height Macintosh rows at the packing depth, top row
// first. The one-bit masks: mask_block.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/dib.h"
#include "display/mask_block.h"
#include "document/card_record.h"

// The picture block's fields by the names the display code gives them.
constexpr uint32_t kCardPictureOffset = card_record::kPicture;
constexpr uint32_t kCardPictureHeadBytes = picture_block::kHeadSize;
constexpr uint32_t kCardColorTableOffset = card_record::kPicCTab;
constexpr uint32_t kFillFieldBytes = picture_block::kFillPrefixSize;
constexpr uint16_t kCardPictureType = picture_block::kTypePicture;
constexpr uint16_t kPictureFormatPlain = picture_block::kFormatPlain;
constexpr uint16_t kPictureFormatFilled = picture_block::kFormatFilled;
constexpr uint16_t kPictureFormatJPEG = picture_block::kFormatJPEG;
constexpr uint16_t kPictureFlagPad = picture_block::kFlagPad;
constexpr uint32_t kMaskHeadBytes = mask_block::kHeadSize;

// The picture of the record of the card that holds it (recordSize bytes, host
// order), unpacked at width x height and depth into a new DIB in *dib, with an
// index colour table at 8 bits and less, bottom-up with flip.
// 0 with *dib set; 0 with *dib 0 when the record carries no picture this code
// reads (record of 100 bytes or less, format other than 1 or 2) or memory is
// short; -1 with *dib 0 for a damaged picture (lengths, counts or the LZRW1
// block inconsistent with the record), which the caller reports.
int UnpackCardPictureRecord(const uint8_t* record, uint32_t recordSize, int32_t width, int32_t height, int depth,
                            int flip, DIBHandle* dib);

// The record's Macintosh colour table and its stored length when the table
// lies whole inside the picture block (its entry count included); nullptr
// when there is none or it is damaged.
const uint8_t* CardColorTable(const uint8_t* record, uint32_t recordSize, uint32_t* length);

// The 24-byte head of a picture block of the given format and whole length
// (pad byte included), followed by tableLength bytes of colour table.
void PutPictureBlockHead(uint8_t* block, uint16_t format, uint32_t length, bool padded, const uint8_t* table,
                         uint32_t tableLength);

// A picture block of format 2 for pixelLength bytes of top-down Macintosh
// rows: head, colour table copied as given, fill fields, LZRW1 block, pad
// byte when the data's length is odd. 0 when out of memory.
Handle BuildCardPictureBlock(const uint8_t* pixels, uint32_t pixelLength, const uint8_t* colorTable,
                             uint32_t colorTableLength);

// Replace the colour table of a card record (its own picture block) by
// length bytes of table, moving what follows and rewriting the colour-table
// length, the block length and the record length so the record stays whole.
// 0, or -1 (nothing changed) for a record without a whole picture block or
// when memory is short.
int ReplaceCardColorTable(Handle card, const uint8_t* table, uint32_t length);

// MaskBlock arithmetic: row length, and the block's stored size for its
// width and height (24 + rows + 1); 0 for sizes no mask can have.
uint32_t MaskRowBytes(int32_t width);
uint32_t MaskBlockSize(int32_t width, int32_t height);
// Whether size bytes hold a whole mask block.
bool MaskBlockIsWhole(const uint8_t* block, size_t size);
// Build a mask block from top-down one-bit rows of ((width + 31) / 32) x 4
// bytes; 0 when out of memory.
Handle BuildMaskBlock(const uint8_t* rows, int32_t width, int32_t height, uint16_t x, uint16_t y);
// The pixel of a whole mask block; 0 outside 0 <= x < width, 0 <= y < height.
int MaskBlockPixel(const uint8_t* block, int32_t x, int32_t y);
