// The library's own resources: the string table and named resources of a
// type (dialog templates, menus, bitmaps, cursors, icons, the palette).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/win_types.h"

namespace win {

// Copies string id into buffer (at most size - 1 characters and a zero);
// answers the number of characters copied, 0 when the string is missing.
int LoadString(HINSTANCE module, UINT id, char* buffer, int size);

// The bytes of a named resource of a type, compared ignoring case (a number
// name, MAKEINTRESOURCE form, is looked up as "#<number>"); null when missing.
const uint8_t* FindResourceData(const char* type, const char* name, size_t* size);

namespace testing {
// Until cleared, the named resource answers these bytes instead (data null:
// the resource is missing). The bytes are copied.
void OverrideResource(const char* type, const char* name, const uint8_t* data, size_t size);
// Until cleared, string id answers this text instead (null: it is missing).
void OverrideString(UINT id, const char* text);
void ClearResourceOverrides();
}  // namespace testing

}  // namespace win
