// Where a module's library is looked for. A stack names its modules by file
// name; the name is taken only as a bare file name, found (ignoring case)
// in the "ZEBs" folder beside the library and then, for a stack opened from
// disk, in the stack's own folder. A name that leads anywhere else is loaded
// only when the user says so.
#pragma once

#include <cstdint>
#include <string>

// File slot 12 := the library a 'ZEBs' record's data names; 0 when there is
// one, -1 when there is none (the slot's path is then empty).
int PlaceModuleFile(const uint8_t* info, uint32_t size);
// The file of a module name in a folder (a Windows path ending in "\"),
// ignoring case, and "X.DLL" also as "X.so"; false when it is not there.
bool FindModuleIn(const std::string& folder, const char* name, std::string* path);
// Forgets where names were found and what the user answered (the stack's
// modules close).
void ForgetModulePlaces();
// Whether a stored name (NUL within size bytes) is a plain file name.
bool IsBareModuleName(const char* name, uint32_t size);
