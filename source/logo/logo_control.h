// StackLogo control primitives: conditionals, loops, CATCH and THROW,
// procedure exits and jumps, and the clock.
#pragma once

#include <cstdint>

#include "logo_memory.h"

extern LogoRef gCatchChain;
extern int32_t gCaughtError;

void InitLogoControl();
int ThrowToErrorCatch();
int LabelMatches(LogoRef a, LogoRef b);

// The host's callback service, reached through one hook until the bridge to
// the stack is built; WAIT asks it for service 42 (let the player's idle
// work run).
using LogoHostCallBackProc = void (*)(int32_t command);
extern LogoHostCallBackProc gLogoHostCallBack;

// TIME's list for a given clock reading.
LogoRef LogoTimeList(int hour, int minute, int second);
