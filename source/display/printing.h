// Printing and print to video.
#pragma once

#include <cstdint>

// Waits seconds x 60 ticks, less when an Escape key press is waiting (it is
// taken from the queue); other key presses met on the way are dropped.
void WaitTicksOrEscape(int32_t seconds);
