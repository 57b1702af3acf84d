// Profile (INI) files: "[section]" lines and "key=value" lines; sections and
// keys compare without regard to letter case. Writing keeps every other line
// of the file as it was.
#pragma once

#include "platform/win/win_types.h"

namespace win {

// The value of key in section, else def (trailing blanks removed). A null
// key lists the section's keys, a null section the file's sections, each
// zero-terminated, with one more zero at the end. Answers the characters
// copied without the final zero; size - 1 (size - 2 for lists) when cut.
// A path without a folder names a file in the Windows folder.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* def, char* out, DWORD size,
                              const char* hostPath);
// A null value deletes the key, a null key the whole section. Creates the
// file when needed. FALSE when the file cannot be written.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* hostPath);

// WIN.INI in the Windows folder.
DWORD GetProfileString(const char* section, const char* key, const char* def, char* out, DWORD size);
BOOL WriteProfileString(const char* section, const char* key, const char* value);

// The Windows folder; by default the executable's folder.
void SetWindowsFolder(const char* hostFolder);
const char* GetWindowsFolder();

}  // namespace win
