// The stack header (StackHeader): the first 128 bytes of a stack file. Every
// number is big-endian when stored and held in host order in gStackHeader.
#pragma once

#include <cstdint>

namespace stack_header {
constexpr uint32_t kSize = 128;
constexpr uint32_t kAutoSave = 0, kExperiencedUser = 2, kCardCount = 4, kReserved6 = 6;
constexpr uint32_t kVersion = 8, kNextCardID = 10, kNextObjectID = 12, kFlags = 14;
constexpr uint32_t kDepth = 16, kTimersOn = 20, kReserved22 = 22, kLocked = 24;
constexpr uint32_t kShowCardNumber = 26, kPassword = 32, kPasswordSize = 16, kPresentMode = 48;
constexpr uint32_t kPresentValue = 50, kPresentFlags = 54, kCardWidth = 56, kCardHeight = 58;
constexpr uint32_t kResAreaOffset = 60, kResCount = 64, kLastResID = 68;
constexpr uint32_t kArriveAction = 72, kLeaveAction = 74, kCursorID = 76, kClickAction = 78;
// Bytes 0 to 55 are also the stack's preferences record.
constexpr uint32_t kPreferencesSize = 56;
// The fields that are numbers: big-endian when stored.
inline constexpr uint32_t kSwap16[] = {0,  2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 22,
                                       24, 26, 48, 50, 52, 54, 56, 58, 72, 74, 76, 78};
inline constexpr uint32_t kSwap32[] = {60, 64, 68};
constexpr uint16_t kFlagKeepResources = 0x01, kFlagIgnoreClicks = 0x02;
constexpr uint16_t kFlagHighCompression = 0x04, kFlagMacOrder = 0x10;
}  // namespace stack_header
