// The button record (ButtonRec, object kind 48): a 136-byte head, then the
// action records (action_record.h). The same layout is the whole of an
// 'Actn' resource.
#pragma once

#include <cstdint>

namespace button_record {
constexpr uint32_t kDestination = 16, kTransition = 18, kActionFlags = 20, kTimerSeconds = 24;
constexpr uint32_t kTimerMode = 26, kName = 28, kNameSize = 32, kShape = 60, kAnswer = 62;
constexpr uint32_t kLook = 64, kTextColour = 66, kFillColour = 68, kSpeed = 76;
constexpr uint32_t kIconID = 78, kCursorID = 80;
constexpr uint32_t kHeadSize = 136, kFirstAction = 136;
// The head's fields that are numbers: big-endian when stored.
inline constexpr uint32_t kSwap16[] = {16, 18, 20, 24, 26, 60, 62, 64, 66, 68, 70, 74, 76, 78, 80};
// Object flags of a button.
constexpr uint16_t kFlagRollOver = 0x80, kFlagDropTarget = 0x100;
// Look.
constexpr uint16_t kLookIconByModule = 0x02, kLookNoAutoHilite = 0x04;
constexpr uint16_t kLookShowName = 0x08, kLookHasIcon = 0x10;
// Action flags: which kinds of action the list holds.
constexpr uint16_t kActSoundFile = 0x0001, kActSoundResource = 0x0004, kActModule = 0x0008;
constexpr uint16_t kActGo = 0x0020, kActAnimation = 0x0080, kActMovie = 0x0100;
constexpr uint16_t kActLogo = 0x1000, kActLaserdisc = 0x4000, kActLaunch = 0x8000;
// Destinations other than a card id.
constexpr int16_t kGoNext = -1, kGoPrevious = -2, kGoHome = -3, kGoBack = -4;
constexpr int16_t kGoMarked = -5, kGoStackFirst = -6;
}  // namespace button_record
