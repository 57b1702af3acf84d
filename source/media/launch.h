// Launching another program from a button: the document named in file slot
// 15 (none when empty) with the program in slot 9 (found from the document
// when empty).
#pragma once

#include <cstdint>

// Option 0x4000 closes the player window after a start.
void LaunchApplication(uint16_t options);
