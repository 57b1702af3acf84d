// The tick clock of the system's timings: the platform's milliseconds over 17.
#pragma once

#include <cstdint>

uint32_t TickCount();
