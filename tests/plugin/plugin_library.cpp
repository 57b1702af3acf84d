/*
 * Loads the plug-in's shared library on first use, looks up its exported entry points, and builds
 * the function table that a test hands to the library as the browser. The table's memory services
 * report through static members that tests reset and compare. Table() lifts a refusal but leaves
 * the counts as they stand, so a test that needs them at zero must clear them itself.
 */
#include "plugin/plugin_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>

namespace plugintest {

const PluginLibrary& Library() {
    static PluginLibrary library = [] {
        PluginLibrary l;
        l.handle = dlopen(SW_NPSWW_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!l.handle) throw std::runtime_error(std::string("cannot load the plug-in: ") + dlerror());
        // A missing export leaves its pointer null; only a failed dlopen throws.
        l.getEntryPoints = reinterpret_cast<NP_GetEntryPointsFunc>(dlsym(l.handle, "NP_GetEntryPoints"));
        l.initialize = reinterpret_cast<NP_InitializeFunc>(dlsym(l.handle, "NP_Initialize"));
        l.shutdown = reinterpret_cast<NP_ShutdownFunc>(dlsym(l.handle, "NP_Shutdown"));
        l.getMIMEDescription = reinterpret_cast<NP_GetMIMEDescriptionFunc>(dlsym(l.handle, "NP_GetMIMEDescription"));
        l.getValue = reinterpret_cast<NP_GetValueFunc>(dlsym(l.handle, "NP_GetValue"));
        return l;
    }();
    return library;
}

int Browser::allocations = 0;
int Browser::frees = 0;
bool Browser::refuseAllocation = false;
uint32_t Browser::lastSize = 0;

namespace {

void* CountingAlloc(uint32_t size) {
    // Noted before the refusal check, so a refused request still shows its size.
    Browser::lastSize = size;
    if (Browser::refuseAllocation) return nullptr;
    ++Browser::allocations;
    return std::malloc(size);
}

void CountingFree(void* p) {
    if (!p) return;
    ++Browser::frees;
    std::free(p);
}

}  // namespace

NPNetscapeFuncs Browser::Table() {
    // A new browser allocates again, whatever the last test made it refuse.
    refuseAllocation = false;
    NPNetscapeFuncs f{};
    f.size = uint16_t(sizeof f);
    f.version = NP_VERSION_MINOR;
    f.memalloc = CountingAlloc;
    f.memfree = CountingFree;
    return f;
}

int ScopedTempFolder::StreamFileCount() const {
    int n = 0;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(path(), ec))
        if (e.path().filename().string().rfind("skx", 0) == 0) ++n;
    return n;
}

}  // namespace plugintest
