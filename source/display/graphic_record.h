// The graphic object record (object kind 16): an 80-byte head, then the
// stored picture or, with object flag 0x40, the FileRef of a picture file;
// then the MaskBlock (mask_block.h); then further data of the length at 64;
// then the pad byte.
#pragma once

#include <cstdint>

namespace graphic_record {
constexpr uint32_t kFrameWidth = 16, kPieceLeft = 18, kPieceTop = 20, kFrameColour = 24;
constexpr uint32_t kPictureFlags = 28, kBounds = 30, kName = 38, kNameSize = 16, kDepth = 54;
constexpr uint32_t kActionID = 56, kCursorID = 58, kMaskLength = 60, kAfterMaskLength = 64;
constexpr uint32_t kHeadSize = 80, kPicture = 80;
// The head's fields that are numbers: big-endian when stored; the bounds
// are a rectangle.
inline constexpr uint32_t kSwap16[] = {16, 18, 20, 24, 28, 54, 56, 58};
inline constexpr uint32_t kSwap32[] = {kMaskLength};
// Object flags of a graphic.
constexpr uint16_t kFlagDraggable = 0x80;
// Picture flags: the record carries a mask; the picture is in LZRW1 rows
// (else PackBits).
constexpr uint16_t kPictureHasMask = 0x02, kPictureRows = 0x10;
}  // namespace graphic_record
