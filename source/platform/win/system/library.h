// Run-time libraries, the library's own module, error modes and the system
// version.
#pragma once

#include <string>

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

// ---- System libraries that only some stacks need, loaded at first use ----
// Opens a library by its versioned name; null, with why saying what the
// loader said, when it cannot be loaded.
void* OpenSystemLibrary(const char* soname, std::string* why);
void* SystemLibraryCall(void* library, const char* name);
// Finds each call by name into its slot; after the first one the library
// lacks nothing more is bound, ok is false and why names the call.
struct CallBinder {
    void* library;
    std::string* why;
    bool ok = true;
    template <class F>
    void operator()(F& slot, const char* name) {
        if (!ok) return;
        slot = reinterpret_cast<F>(SystemLibraryCall(library, name));
        if (!slot) {
            ok = false;
            *why = std::string("the call ") + name + " is missing from it";
        }
    }
};

namespace testing {
void SetSystemVersion(int major, int minor, bool family95);
}  // namespace testing

}  // namespace win
