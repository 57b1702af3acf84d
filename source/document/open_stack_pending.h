// Stand-ins for the stack document's names the host uses, until the stack
// document lands: opening a stack, the open stack's header and card list,
// and the header words the shell reads.
#pragma once

#include <cstdint>

#include "host/handles.h"

int OpenStack(int ask);
extern Handle gStackHeader;  // 0 when no stack is open
extern Handle gCardList;

namespace stack_header {
constexpr uint32_t kSize = 128;
constexpr uint32_t kTimersOn = 20, kLocked = 24, kPresentFlags = 54;
}  // namespace stack_header
