// The parameter block shared by the host, the action modules and StackLogo
// (CallBackBlock). Modules read and write it in place, so its layout is part
// of the module interface. Address fields hold 32-bit handles or tokens.
#pragma once

#include <cstdint>

namespace callback_block {
constexpr uint32_t kSize = 78;
constexpr uint32_t kButtonID = 0, kCardID = 2, kCard = 4, kModule = 12, kHostEntry = 16;
constexpr uint32_t kWindow = 20, kExtra = 24, kModuleData = 28, kVersion = 44, kCmd = 46;
constexpr uint32_t kParam1 = 50, kParam2 = 54, kParam3 = 58, kParam4 = 62, kParam5 = 66;
constexpr uint32_t kModuleID = 70, kResultHandle = 74;
static_assert(kResultHandle + 4 == kSize);
constexpr uint16_t kCurrentVersion = 5;
// Selectors run from 1 to this.
constexpr int16_t kLastSelector = 163;
}  // namespace callback_block
