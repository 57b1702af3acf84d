// The preferences file "SWPREFS.INI" beside the library.
#pragma once

#include <cstddef>

// A value read into a buffer of 64 bytes; a missing one reads "Bad".
constexpr size_t kPrefValueSize = 64;
void GetPrefString(const char* section, const char* key, char* buffer);
void SetPrefString(const char* section, const char* key, const char* value);
// A value of at most size - 1 characters, def when the key has none.
void GetPrefText(const char* section, const char* key, const char* def, char* buffer, size_t size);
