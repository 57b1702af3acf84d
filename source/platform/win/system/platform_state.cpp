#include "platform/win/system/platform_state.h"

#include "platform/capture/video_capture.h"
#include "platform/imagelib/imagelib.h"
#include "platform/mci/mci.h"
#include "platform/midi/midi.h"
#include "platform/movies/movie_libraries.h"
#include "platform/printing/printing.h"
#include "platform/win/system/assert_box.h"
#include "platform/win/backend.h"
#include "platform/win/controls/clipboard.h"
#include "platform/win/system/clock.h"
#include "platform/win/system/files.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/headless.h"
#include "platform/win/headless/headless_files.h"
#include "platform/win/system/memory.h"
#include "platform/win/system/profile.h"
#include "platform/win/system/resources.h"
#include "platform/win/system/library.h"
#include "platform/win/windows/window.h"

namespace win::testing {

void ResetPlatformState() {
    // Before the windows go, so that each closes its driver.
    ResetCaptureWindows();
    headless::ResetDisplayMode();
    backend::SetBackend(nullptr);
    // The scanner's and the camera's modules close what they hold first.
    ResetBuiltInModules();
    ResetWindowSystem();
    ResetPrinting();
    ResetClipboard();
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
    CloseMciDevices();
    SetMidiDevices({MOD_SWSYNTH});
    movies::testing::HideMovieLibrary(nullptr);
    movies::testing::HideMovieCall(nullptr);
    imagelib::testing::HideCodecLibrary(nullptr);
    // After the timers are gone, so that none fires on the way back.
    SetClock(0);
}

}  // namespace win::testing
