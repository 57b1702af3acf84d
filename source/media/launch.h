// Launching another program from a button: the document named in file slot
// 15 (none when empty) with the program in slot 9 (found from the document
// when empty). Whatever the stack, the user is asked before anything starts.
#pragma once

#include <cstdint>

constexpr uint16_t kLaunchClosesPlayer = 0x4000;

// Option 0x4000 closes the player window after a start.
void LaunchApplication(uint16_t options);
void ExitLaunch();
