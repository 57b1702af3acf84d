// The plug-in library's load and unload: the library keeps its own module
// handle, as the system's loader tells a library when it attaches it.
#include "host/player_shell.h"
#include "platform/win/system/library.h"

namespace {

__attribute__((constructor)) void AttachLibrary() {
    DllMain(win::GetModuleHandle(nullptr), kDllProcessAttach, nullptr);
}

__attribute__((destructor)) void DetachLibrary() { DllMain(0, kDllProcessDetach, nullptr); }

}  // namespace
