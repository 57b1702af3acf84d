// Run-time libraries over dlopen, the platform's built-in modules and the
// error mode.
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "platform/camera/kdc_driver.h"
#include "platform/twain/twain_dsm.h"
#include "platform/win/system/library.h"

namespace win {

namespace {

// A loaded library: a shared object (handle) or a built-in module.
struct Module {
    std::string path;
    void* handle = nullptr;
    const BuiltInModule* builtIn = nullptr;
    // Loads not yet matched by FreeLibrary; a repeated LoadLibrary adds one here instead of
    // opening the module again.
    int refs = 0;
    // A slot with neither pointer set is free and may be filled again.
    bool Live() const { return handle || builtIn; }
};

// An id is this base plus the slot's index, so slot 2 is 0x102. The base keeps loaded modules
// apart from 0 (failure) and kLibraryModule.
constexpr HMODULE kFirstLoaded = 0x100;

// Slots are emptied but never erased, since erasing one would shift the ids after it. The vector
// is never destroyed, so code running at exit can still use it.
std::vector<Module>& Modules() {
    static auto* m = new std::vector<Module>;
    return *m;
}

std::vector<const BuiltInModule*>& AddedModules() {
    static auto* m = new std::vector<const BuiltInModule*>;
    return *m;
}

UINT gErrorMode = 0;

// The pointer holds only until the next Store, which may grow the vector and move its elements.
Module* FindModule(HMODULE m) {
    if (m < kFirstLoaded) return nullptr;
    size_t i = m - kFirstLoaded;
    auto& v = Modules();
    return i < v.size() && v[i].Live() ? &v[i] : nullptr;
}

// The platform's own modules first, then those a test added.
template <typename F>
void ForEachBuiltIn(F f) {
    f(&twain::SourceManagerModule());
    f(&camera::KdcDriverModule());
    for (const BuiltInModule* m : AddedModules()) f(m);
}

// A bare name (no folder) that names a built-in module.
const BuiltInModule* BuiltInNamed(const char* name) {
    if (std::strchr(name, '/') || std::strchr(name, '\\')) return nullptr;
    const BuiltInModule* found = nullptr;
    ForEachBuiltIn([&](const BuiltInModule* m) {
        // The first match wins, so an added module cannot replace a platform module of the same
        // name.
        if (!found && strcasecmp(m->name, name) == 0) found = m;
    });
    return found;
}

// Takes the first free slot before growing, so the id of a freed module can come back for another
// one.
HMODULE Store(Module m) {
    auto& v = Modules();
    for (size_t i = 0; i < v.size(); ++i)
        if (!v[i].Live()) {
            v[i] = std::move(m);
            return HMODULE(kFirstLoaded + i);
        }
    v.push_back(std::move(m));
    return HMODULE(kFirstLoaded + v.size() - 1);
}

void* BuiltInExportOf(const BuiltInModule* m, const char* name) {
    // Decided before name is read as text: an ordinal such as 5 is a small number in a pointer's
    // place, and comparing it as a string would read address 5.
    const bool byOrdinal = IS_INTRESOURCE(name);
    const WORD ordinal = WORD(reinterpret_cast<uintptr_t>(name));
    for (size_t i = 0; i < m->exportCount; ++i) {
        const BuiltInExport& e = m->exports[i];
        // An export with ordinal 0 is skipped in a search by ordinal, and one with a null name in
        // a search by name.
        if (byOrdinal ? e.ordinal != 0 && e.ordinal == ordinal : e.name && std::strcmp(e.name, name) == 0)
            return e.address;
    }
    return nullptr;
}

}  // namespace

HMODULE LoadLibrary(const char* hostPath) {
    if (!hostPath || !*hostPath) return 0;
    auto& v = Modules();
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].Live() && (v[i].builtIn ? strcasecmp(v[i].path.c_str(), hostPath) == 0 : v[i].path == hostPath)) {
            ++v[i].refs;
            return HMODULE(kFirstLoaded + i);
        }
    if (const BuiltInModule* b = BuiltInNamed(hostPath)) {
        // Runs only when no live slot matched, so attach is not repeated for later loads. When it
        // fails, no slot is taken.
        if (b->attach && !b->attach()) return 0;
        return Store(Module{hostPath, nullptr, b, 1});
    }
    // RTLD_NOW makes an unresolved symbol fail here rather than at a later call; RTLD_LOCAL keeps
    // the library's symbols out of the lookups of libraries loaded after it.
    void* h = dlopen(hostPath, RTLD_NOW | RTLD_LOCAL);
    if (!h) return 0;
    return Store(Module{hostPath, h, nullptr, 1});
}

void* GetProcAddress(HMODULE module, const char* name) {
    Module* m = FindModule(module);
    if (!m || !name) return nullptr;
    if (m->builtIn) return BuiltInExportOf(m->builtIn, name);
    // A shared object exports names only; an ordinal is no address to read.
    if (IS_INTRESOURCE(name)) return nullptr;
    return dlsym(m->handle, name);
}

BOOL FreeLibrary(HMODULE module) {
    Module* m = FindModule(module);
    if (!m) return FALSE;
    // After two loads the first free leaves refs at 1 and the module stays; the second reaches 0
    // and closes it.
    if (--m->refs == 0) {
        if (m->builtIn) {
            if (m->builtIn->detach) m->builtIn->detach();
        } else {
            dlclose(m->handle);
        }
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
        // Read once into a variable, because dlerror clears its message when called and a second
        // call would give null.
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
        if (!v[i].Live()) continue;
        const std::string& p = v[i].path;
        size_t slash = p.rfind('/');
        std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
        // For "/opt/x/Foo.so", "foo.so" matches by base name, but a full path must match exactly.
        // No reference is added, so the id lasts only as long as the loads already made.
        if (strcasecmp(base.c_str(), name) == 0 || p == name) return HMODULE(kFirstLoaded + i);
    }
    return 0;
}

namespace testing {

void AddBuiltInModule(const BuiltInModule* module) {
    if (module) AddedModules().push_back(module);
}

void ResetBuiltInModules() {
    // Detaches each loaded built-in once, whatever its refs, and leaves shared objects loaded. The
    // added list is cleared last so that the reset calls still reach its modules.
    for (Module& m : Modules())
        if (m.builtIn) {
            if (m.builtIn->detach) m.builtIn->detach();
            m = Module{};
        }
    ForEachBuiltIn([](const BuiltInModule* m) {
        if (m->reset) m->reset();
    });
    AddedModules().clear();
}

}  // namespace testing

}  // namespace win
