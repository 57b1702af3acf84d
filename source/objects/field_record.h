// The text field record (FieldRec, object kind 96): a 128-byte head, then the
// text sub-records (FieldTextRec), each its text and then its StyleRuns,
// which stay big-endian in memory.
#pragma once

#include <cstdint>

namespace field_record {
constexpr uint32_t kFieldFlags = 26, kFillColour = 30, kJustify = 66, kName = 72;
constexpr uint32_t kNameSize = 32, kNewStyle = 90, kNewStyleSize = 12, kActionID = 102;
constexpr uint32_t kCursorID = 104, kHeadSize = 128, kFirstText = 128;
// The head's fields that are numbers: big-endian when stored.
inline constexpr uint32_t kSwap16[] = {20, 24, 26, 28, 30, 32, 34, 36, 38, 44,  50,
                                       56, 58, 60, 62, 64, 66, 68, 70, 88, 102, 104};
inline constexpr uint32_t kSwap32[] = {16, 40, 46, 52};
// A head with one empty sub-record.
constexpr uint32_t kEmptySize = 144;
// Object flags of a field.
constexpr uint16_t kFlagTransparent = 0x80;
// Field flags.
constexpr uint16_t kFieldScrollBar = 0x01, kFieldLocked = 0x02, kFieldFrame = 0x08;
}  // namespace field_record

namespace field_text_record {
constexpr uint32_t kType = 0, kCardID = 2, kFlags = 4, kTextLength = 8, kLength = 12;
constexpr uint32_t kHeadSize = 16, kText = 16;
inline constexpr uint32_t kSwap16[] = {kType, kCardID};
inline constexpr uint32_t kSwap32[] = {kFlags, kTextLength, kLength};
constexpr uint16_t kTypeText = 99;
constexpr uint32_t kFlagPad = 0x200;
// What follows a file-text field's FileRef instead of style runs: u16 font
// id, face, size, red, green, blue.
constexpr uint32_t kFileStyleSize = 12;
}  // namespace field_text_record

// StyleRuns: u16 count, then the runs.
namespace style_runs {
constexpr uint32_t kCount = 0, kFirstRun = 2, kRunSize = 20;
// Within a run.
constexpr uint32_t kStart = 0, kLineHeight = 4, kAscent = 6, kFontID = 8, kFace = 10;
constexpr uint32_t kSize = 12, kRed = 14, kGreen = 16, kBlue = 18;
}  // namespace style_runs
