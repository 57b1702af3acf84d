// Strings of the library's string table, and of a module's.
#pragma once

#include <cstddef>

#include "platform/win/win_types.h"

// String-table string of the library; empty string when missing.
void GetIndString(unsigned id, char* buffer, size_t size);
// The same, from the given module's table.
void LoadModuleString(win::HINSTANCE module, unsigned id, char* buffer, size_t size);
