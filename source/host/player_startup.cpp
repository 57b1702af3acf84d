/*
 * Brings the player up in one pass: InitPlayer calls the subsystems' start functions one after
 * another and has InitPlayerGlobals fill in the shared card, depth, media and name globals near
 * the beginning. TraceStartupStep announces a step's name just before the step runs, so with a
 * hook set the last name reported is the step under way. Nothing here returns a failure to the
 * caller; a sound kit that does not start is told to the person by an alert.
 */
#include "host/player_startup.h"

#include <strings.h>

#include "display/graphic_objects.h"
#include "document/card_list.h"
#include "document/font_map.h"
#include "document/stack_conversion.h"
#include "document/undo.h"
#include "host/alerts.h"
#include "host/file_slots.h"
#include "host/player_shell.h"
#include "host/preferences_file.h"
#include "host/window_helpers.h"
#include "media/movie_players.h"
#include "media/sound_kit.h"
#include "modules/extras_list.h"
#include "modules/module_cache.h"
#include "objects/clipboard.h"
#include "objects/field_text.h"
#include "objects/find_text.h"
#include "objects/paint_text.h"
#include "objects/tool_state.h"
#include "platform/win/system/resources.h"
#include "platform/win/controls/cursors.h"
#include "string_ids.h"

uint32_t gMediaCaps = 0;
// Card size and rectangle hold 512 by 342 even before InitPlayerGlobals runs, while the depth
// stays 0 until then.
int16_t gCardWidth = kDefaultCardWidth;
int16_t gCardHeight = kDefaultCardHeight;
win::RECT gCardRect{0, 0, kDefaultCardWidth, kDefaultCardHeight};
int16_t gStackDepth = 0;
char gDefaultSoundName[kDefaultNameSize] = {};
char gDefaultTextName[kDefaultNameSize] = {};
char gDefaultPictName[kDefaultNameSize] = {};
char gDefaultUntitledName[kDefaultNameSize] = {};
win::HCURSOR gOpenHandCursor = 0;
win::HCURSOR gClosedHandCursor = 0;

namespace {

// Null means no tracing: TraceStartupStep then does nothing.
StartupTraceHook gTraceHook = nullptr;

constexpr int kNoSoundAlert = kStrSoundDllMissing;

}  // namespace

void SetStartupTraceHook(StartupTraceHook hook) { gTraceHook = hook; }

void TraceStartupStep(const char* step) {
    if (gTraceHook) gTraceHook(step);
}

// Builds the mask from two independent probes, so both present gives 0x1 | 0x2 = 3 and neither
// gives 0. The loader status counts as present when it is 0, the video probe when it is nonzero.
uint32_t GetMediaCaps() {
    uint32_t caps = 0;
    if (QtwLoaderStatus() == 0) caps |= kMediaCapQuickTime;
    if (LoadVideoForWindows()) caps |= kMediaCapVideoForWindows;
    return caps;
}

void InitPlayerGlobals(win::HINSTANCE module) {
    char value[64];
    GetPrefString("user", "advancedUser", value);
    // Case is ignored, so "YES" and "yes" both give 1; other text, such as "y", gives 0.
    gAdvancedUser = strcasecmp(value, "Yes") == 0 ? 1 : 0;
    gCardList = NewHandle(0);
    gCardWidth = kDefaultCardWidth;
    gCardHeight = kDefaultCardHeight;
    // Read before SetCardSize below, which is passed this depth.
    gStackDepth = int16_t(GetScreenDepth());
    gMediaCaps = GetMediaCaps();
    gCardRect = win::RECT{0, 0, kDefaultCardWidth, kDefaultCardHeight};
    TraceStartupStep("SetCardSize");
    SetCardSize(kDefaultCardWidth, kDefaultCardHeight, gStackDepth);
    // The size passed counts the ending null, so a name keeps at most 15 characters.
    win::LoadString(module, kStrSound, gDefaultSoundName, kDefaultNameSize);
    win::LoadString(module, kStrText, gDefaultTextName, kDefaultNameSize);
    win::LoadString(module, kStrPict, gDefaultPictName, kDefaultNameSize);
    win::LoadString(module, kStrUntitled, gDefaultUntitledName, kDefaultNameSize);
}

void InitPlayer(win::HINSTANCE module, win::HWND window, win::HGLOBAL* extrasList) {
    gStackHeader = 0;
    TraceStartupStep("InitFileSlots");
    InitFileSlots();
    TraceStartupStep("InitPlayerGlobals");
    InitPlayerGlobals(module);
    TraceStartupStep("QtwEnterMovies");
    QtwEnterMovies();
    TraceStartupStep("InitFontMap");
    InitFontMap();
    TraceStartupStep("LoadBrowseCursor");
    LoadBrowseCursor(module);
    TraceStartupStep("InitTextEngine");
    InitTextEngine();
    TraceStartupStep("InitSystemFont");
    InitSystemFont();
    TraceStartupStep("InitUndo");
    InitUndo();
    TraceStartupStep("InitSampleText");
    InitSampleText();
    TraceStartupStep("InitGraphicObjects");
    InitGraphicObjects();
    TraceStartupStep("FlushZEBCache");
    FlushZEBCache(0);
    TraceStartupStep("InitConvertDepth");
    InitConvertDepth();
    TraceStartupStep("InitClipboard");
    InitClipboard();
    TraceStartupStep("LoadExtrasList");
    // With a null pointer the list is not loaded at all, though the step is still traced.
    if (extrasList) *extrasList = LoadExtrasList(module);
    TraceStartupStep("LoadHandCursors");
    // A nonzero kind takes the hands from icon resources, zero from cursor resources of the same
    // names; Windows lets an icon handle serve as a cursor.
    if (GetWindowsKind() != 0) {
        gOpenHandCursor = win::LoadIcon(module, "FLATHAND");
        gClosedHandCursor = win::LoadIcon(module, "GRABHAND");
    } else {
        gOpenHandCursor = win::LoadCursor(module, "FLATHAND");
        gClosedHandCursor = win::LoadCursor(module, "GRABHAND");
    }
    TraceStartupStep("RegisterFileNameOKMsg");
    RegisterFileNameOKMsg();
    TraceStartupStep("RegisterLBSelChangedMsg");
    RegisterLBSelChangedMsg();
    TraceStartupStep("InitFindText");
    InitFindText(window);
    TraceStartupStep("InitSoundKit");
    // Being the last step, a failure here leaves the earlier ones done.
    if (InitSoundKit() == 0) AlertById(kNoSoundAlert);
}
