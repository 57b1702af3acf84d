// The real plug-in library, loaded as a browser loads it, with a browser
// table whose memory services count what they hand out.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/npapi/npapi.h"
#include "support/temp_folder.h"

namespace plugintest {

struct PluginLibrary {
    void* handle = nullptr;
    NP_GetEntryPointsFunc getEntryPoints = nullptr;
    NP_InitializeFunc initialize = nullptr;
    NP_ShutdownFunc shutdown = nullptr;
    NP_GetMIMEDescriptionFunc getMIMEDescription = nullptr;
    NP_GetValueFunc getValue = nullptr;
};

// Loaded once per process; stays loaded (as a browser keeps it).
const PluginLibrary& Library();

// The browser's side: a full table and the allocation counts.
struct Browser {
    static int allocations;
    static int frees;
    static bool refuseAllocation;
    static uint32_t lastSize;
    static NPNetscapeFuncs Table();
};

// A fresh temporary folder that the system uses for one test, with the
// count of its stream files.
class ScopedTempFolder : public swtest::ScopedTmpdir {
public:
    // Names in the folder that start with "skx".
    int StreamFileCount() const;
};

}  // namespace plugintest
