// The four-letter type codes of the stack's resources that several parts
// look up, each as the big-endian number of its four characters.
#pragma once

#include <cstdint>

constexpr uint32_t kActnType = 0x4163746Eu;       // 'Actn': a button record outside any card
constexpr uint32_t kIconType = 0x49636F6Eu;       // 'Icon'
constexpr uint32_t kSoundType = 0x536E6420u;      // 'Snd '
constexpr uint32_t kStrkType = 0x5374726Bu;       // 'Strk'
constexpr uint32_t kWorkspaceType = 0x576B5370u;  // 'WkSp': the StackLogo workspace
constexpr uint32_t kZEBsType = 0x5A454273u;       // 'ZEBs': an action module's record
