/*
 * Divides whole milliseconds, dropping the rest: 1000 ms give 58 ticks.
 */
#include "host/ticks.h"

#include "platform/win/system/clock.h"

uint32_t TickCount() { return win::GetTickCount() / 17; }
