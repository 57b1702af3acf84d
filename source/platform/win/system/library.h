// Run-time libraries, the library's own module, error modes and the system
// version.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win/win_types.h"

namespace win {

// ---- Modules, run-time libraries, system version ----
constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
constexpr UINT SEM_NOGPFAULTERRORBOX = 0x0002;
constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;
// The id of the library's own module.
constexpr HMODULE kLibraryModule = 1;

// A name without a folder that names a built-in module loads that module;
// any other name is a shared object for dlopen.
HMODULE LoadLibrary(const char* hostPath);
// name is an export's name, or its ordinal in MAKEINTRESOURCE form (a value
// below 0x10000); shared objects have no ordinals.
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

// A module the platform carries itself in place of a system library: its
// exports, and what backs it (a library of its own, opened at the first load
// so that a program runs without it).
struct BuiltInExport {
    WORD ordinal;  // 0: by name only
    const char* name;
    void* address;
};
struct BuiltInModule {
    const char* name;  // compared without regard to letter case
    const BuiltInExport* exports;
    size_t exportCount;
    bool (*attach)() = nullptr;  // on the first load; false fails the load
    void (*detach)() = nullptr;  // on the last free
    void (*reset)() = nullptr;   // back to the start of the process, loaded or not
};

namespace testing {
void SetSystemVersion(int major, int minor, bool family95);
// A further built-in module (for a stand-in of an outside library) until
// the next reset; its exports must outlive it.
void AddBuiltInModule(const BuiltInModule* module);
// Every built-in module freed and put back as at the start, the added ones
// forgotten.
void ResetBuiltInModules();
}  // namespace testing

}  // namespace win
