// Run-time libraries over dlopen, the error mode, and the library's own
// module and file name.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "window.h"

namespace win {

namespace {

// A null handle marks a free slot. Slots are emptied but not erased, so the handles of the other
// libraries keep their meaning.
struct Module {
    std::string path;
    void* handle = nullptr;
    int refs = 0;
};

// A handle is this plus the slot's index, so slot 2 is 0x102.
constexpr HMODULE kFirstLoaded = 0x100;

std::vector<Module>& Modules() {
    static auto* m = new std::vector<Module>;
    return *m;
}

UINT gErrorMode = 0;
std::string* gModulePath = nullptr;

// The pointer goes into the vector, so it must not be kept across a LoadLibrary, whose push_back
// may move the slots.
Module* FindModule(HMODULE m) {
    if (m < kFirstLoaded) return nullptr;
    size_t i = m - kFirstLoaded;
    auto& v = Modules();
    return i < v.size() && v[i].handle ? &v[i] : nullptr;
}

// The host's root is drive Z: in the Windows form of a path.
std::string WindowsForm(const std::string& host) {
    std::string out = "Z:";
    for (char c : host) out += c == '/' ? '\\' : c;
    return out;
}

std::string DefaultModulePath() {
    char buf[4096];
    // readlink writes no terminator, so one byte is held back for it.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string dir = "/";
    if (n > 0) {
        buf[n] = 0;
        dir = buf;
        size_t slash = dir.rfind('/');
        // /opt/app/run gives /opt/app, while /run gives the root itself, whose slash must not be
        // doubled below.
        dir = slash == std::string::npos || slash == 0 ? "/" : dir.substr(0, slash);
    }
    if (dir.back() != '/') dir += '/';
    return dir + "NPSWW.DLL";
}

}  // namespace

HMODULE LoadLibrary(const char* hostPath) {
    if (!hostPath || !*hostPath) return 0;
    auto& v = Modules();
    // Paths are compared as written, so another spelling of the same file gets its own slot and
    // count.
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].handle && v[i].path == hostPath) {
            ++v[i].refs;
            return HMODULE(kFirstLoaded + i);
        }
    // RTLD_NOW makes a library with unresolved symbols fail here instead of at a later call.
    void* h = dlopen(hostPath, RTLD_NOW | RTLD_LOCAL);
    if (!h) return 0;
    // A freed slot is taken again, so a handle kept after its last FreeLibrary can come to name a
    // different library.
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

// Matches a loaded library by its file name in any case or by its exact path. The reference count
// is not raised, so the result must not be passed to FreeLibrary.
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

DWORD GetModuleFileName(HMODULE module, char* out, DWORD size) {
    if (!out || size == 0) return 0;
    out[0] = 0;
    std::string path;
    if (module == 0 || module == kLibraryModule)
        path = WindowsForm(gModulePath ? *gModulePath : DefaultModulePath());
    else if (Module* m = FindModule(module))
        path = WindowsForm(m->path);
    else
        return 0;
    // Like the system: truncated to the buffer, still terminated.
    DWORD n = DWORD(std::min<size_t>(path.size(), size - 1));
    std::memcpy(out, path.data(), n);
    out[n] = 0;
    return n;
}

namespace testing {

void SetModulePath(const char* hostPath) {
    delete gModulePath;
    gModulePath = hostPath && *hostPath ? new std::string(hostPath) : nullptr;
}

}  // namespace testing

}  // namespace win
