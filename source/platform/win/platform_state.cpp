/*
 * Brings the platform layer's shared state back to fixed values, so that a test does not start
 * with the scripted answers or settings of the one before. It keeps no state of its own: each call
 * goes to the module that owns the data, so new global state needs its reset added here.
 */
#include "platform/win/platform_state.h"

#include "platform/midi/midi.h"
#include "platform/win/assert_box.h"
#include "platform/win/backend.h"
#include "platform/win/clock.h"
#include "platform/win/files.h"
#include "platform/win/gdi.h"
#include "platform/win/headless.h"
#include "platform/win/headless_files.h"
#include "platform/win/memory.h"
#include "platform/win/profile.h"
#include "platform/win/resources.h"
#include "platform/win/window.h"

namespace win::testing {

void ResetPlatformState() {
    backend::SetBackend(nullptr);
    ResetWindowSystem();
    ResetGdi();
    headless::ClearScript();
    headless::ClearFileDialogScript();
    ClearResourceOverrides();
    ResetDrives();
    SetModulePath("");
    RecordAttributeQueries(false);
    SetGlobalMemoryLimit(0);
    SetAssertionsFatal(false);
    SetWindowsFolder(nullptr);
    SetErrorMode(0);
    ClearMidiEvents();
    SetMidiDevices({MOD_SWSYNTH});
    // After the timers are gone, so that none fires on the way back.
    SetClock(0);
}

}  // namespace win::testing
