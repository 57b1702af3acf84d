// Run-time libraries, the library's own module, error modes and the system
// version.
#pragma once

#include "platform/win/win_types.h"

namespace win {

// ---- Modules, run-time libraries, system version ----
constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
constexpr UINT SEM_NOGPFAULTERRORBOX = 0x0002;
constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;
// The id of the library's own module.
constexpr HMODULE kLibraryModule = 1;

HMODULE LoadLibrary(const char* hostPath);
void* GetProcAddress(HMODULE module, const char* name);
BOOL FreeLibrary(HMODULE module);
UINT SetErrorMode(UINT mode);
HMODULE GetModuleHandle(const char* name);  // null: the library's own
// Low byte major version, next byte minor; high bit set for the 95 family.
DWORD GetVersion();

namespace testing {
void SetSystemVersion(int major, int minor, bool family95);
}  // namespace testing

}  // namespace win
