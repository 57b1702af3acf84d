// Macintosh-compatibility and platform helpers. (Grows with the host.)
#pragma once

#include <cstddef>

// String-table string of the library; empty string when missing.
void GetIndString(unsigned id, char* buffer, size_t size);
// Stop icon, caption string 4132, owned by the player window when there is one.
void ErrorBox(const char* text);
