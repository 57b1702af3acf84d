// Version resources: the library's own file carries one (resource "VERSION"
// "#1", one value a line: its path, a blank, its text); other files have
// none.
#pragma once

#include "platform/win/win_types.h"

namespace win {

// The size of the file's version block, 0 when it has none; *handle is 0.
DWORD GetFileVersionInfoSize(const char* path, DWORD* handle);
// Copies the block (at most size bytes); FALSE when the file has none or
// size is too small.
BOOL GetFileVersionInfo(const char* path, DWORD handle, DWORD size, void* data);
// A value of the block by its path ("\StringFileInfo\040904e4\FileVersion",
// letter case ignored): *buffer points at its zero-ended text inside the
// block, *length counts its characters and the zero. FALSE when missing.
BOOL VerQueryValue(const void* block, const char* subBlock, void** buffer, UINT* length);

}  // namespace win
