// The card record (CardRecord) and its picture block (CardPictureBlock).
// Stored big-endian; held in host order, one card per handle, with the bytes
// of the stored record.
#pragma once

#include <cstdint>

// The picture block, from its own start.
namespace picture_block {
constexpr uint32_t kType = 0, kFormat = 2, kFlags = 10, kLength = 12, kCTabLength = 16;
constexpr uint32_t kHeadSize = 24, kCTab = 24;
constexpr uint16_t kTypePicture = 8;
constexpr uint16_t kFormatPlain = 1, kFormatFilled = 2, kFormatJPEG = 3;
constexpr uint16_t kFlagPad = 0x0200;
// Format 2 picture data open with four u32: head value, head count, tail
// value, tail count.
constexpr uint32_t kFillHeadValue = 0, kFillHeadCount = 4, kFillTailValue = 8;
constexpr uint32_t kFillTailCount = 12, kFillPrefixSize = 16;
// The fields that are numbers: big-endian when stored.
inline constexpr uint32_t kSwap16[] = {kType, kFormat, kFlags};
inline constexpr uint32_t kSwap32[] = {kLength, kCTabLength};
// Of the fill fields only the counts are converted.
inline constexpr uint32_t kFillSwap32[] = {kFillHeadCount, kFillTailCount};
}  // namespace picture_block

// The card record, from its start.
namespace card_record {
// The head, then the picture block, the objects, a kind of 0 and the end
// mark (the 4-byte end).
constexpr uint32_t kHeadSize = 96, kTailSize = 4, kMinSize = 100;
static_assert(kHeadSize + kTailSize == kMinSize);
constexpr uint32_t kID = 0, kLength = 2, kBkgndKind = 6, kBkgndCardID = 8, kFlags = 10;
constexpr uint32_t kMenuBar = 16, kDepth = 18, kWidth = 20, kHeight = 22, kAnswer = 24;
constexpr uint32_t kName = 32, kNameSize = 16, kArriveAction = 48, kLeaveAction = 50;
constexpr uint32_t kClickAction = 52, kCursorID = 54;
// bkgndKind: no picture, the card's own block after the head, another card's.
constexpr uint16_t kBkgndNone = 0, kBkgndOwn = 1, kBkgndShared = 3;
// The picture block, at card offset 96.
constexpr uint32_t kPicture = 96, kPictureHeadSize = picture_block::kHeadSize;
constexpr uint32_t kPicFormat = kPicture + picture_block::kFormat;
constexpr uint32_t kPicFlags = kPicture + picture_block::kFlags;
constexpr uint32_t kPicLength = kPicture + picture_block::kLength;
constexpr uint32_t kPicCTabLength = kPicture + picture_block::kCTabLength;
constexpr uint32_t kPicCTab = kPicture + picture_block::kCTab;
// The head's fields that are numbers: big-endian when stored.
inline constexpr uint32_t kSwap16[] = {kID,     kBkgndKind,    kBkgndCardID, kFlags,       kMenuBar,  kDepth, kWidth,
                                       kHeight, kArriveAction, kLeaveAction, kClickAction, kCursorID, 56};
inline constexpr uint32_t kSwap32[] = {kLength};
constexpr uint16_t kFlagDeleted = 0x01, kFlagMarked = 0x80;
// The record ends with a kind of 0 and this mark.
constexpr uint16_t kEndMark = 0xFACE;
}  // namespace card_record
