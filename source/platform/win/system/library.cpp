// Run-time libraries over dlopen and the error mode.
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "platform/win/system/library.h"

namespace win {

namespace {

struct Module {
    std::string path;
    void* handle = nullptr;
    int refs = 0;
};

constexpr HMODULE kFirstLoaded = 0x100;

std::vector<Module>& Modules() {
    static auto* m = new std::vector<Module>;
    return *m;
}

UINT gErrorMode = 0;

Module* FindModule(HMODULE m) {
    if (m < kFirstLoaded) return nullptr;
    size_t i = m - kFirstLoaded;
    auto& v = Modules();
    return i < v.size() && v[i].handle ? &v[i] : nullptr;
}

}  // namespace

HMODULE LoadLibrary(const char* hostPath) {
    if (!hostPath || !*hostPath) return 0;
    auto& v = Modules();
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].handle && v[i].path == hostPath) {
            ++v[i].refs;
            return HMODULE(kFirstLoaded + i);
        }
    void* h = dlopen(hostPath, RTLD_NOW | RTLD_LOCAL);
    if (!h) return 0;
    for (size_t i = 0; i < v.size(); ++i)
        if (!v[i].handle) {
            v[i] = Module{hostPath, h, 1};
            return HMODULE(kFirstLoaded + i);
        }
    v.push_back(Module{hostPath, h, 1});
    return HMODULE(kFirstLoaded + v.size() - 1);
}

void* GetProcAddress(HMODULE module, const char* name) {
    Module* m = FindModule(module);
    if (!m || !name) return nullptr;
    return dlsym(m->handle, name);
}

BOOL FreeLibrary(HMODULE module) {
    Module* m = FindModule(module);
    if (!m) return FALSE;
    if (--m->refs == 0) {
        dlclose(m->handle);
        *m = Module{};
    }
    return TRUE;
}

UINT SetErrorMode(UINT mode) {
    UINT old = gErrorMode;
    gErrorMode = mode;
    return old;
}

void* OpenSystemLibrary(const char* soname, std::string* why) {
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* error = dlerror();
        *why = error ? error : std::string(soname) + " cannot be loaded";
    }
    return library;
}

void* SystemLibraryCall(void* library, const char* name) { return library ? dlsym(library, name) : nullptr; }

HMODULE GetModuleHandle(const char* name) {
    if (!name) return kLibraryModule;
    auto& v = Modules();
    for (size_t i = 0; i < v.size(); ++i) {
        if (!v[i].handle) continue;
        const std::string& p = v[i].path;
        size_t slash = p.rfind('/');
        std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
        if (strcasecmp(base.c_str(), name) == 0 || p == name) return HMODULE(kFirstLoaded + i);
    }
    return 0;
}

}  // namespace win
