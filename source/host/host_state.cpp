/*
 * Puts the host's globals back to their starting values, directly where they can be reached and
 * through each file's own reset where they are private. The handle table is freed after all of
 * these, so InitHandles must run before the next player makes a handle.
 */
#include "host/host_state.h"

#include <cstring>

#include "host/address_tokens.h"
#include "host/background_window.h"
#include "host/button_template.h"
#include "host/file_dialogs.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "host/player_startup.h"
#include "host/stack_changes.h"
#include "platform/win/system/library.h"

void ResetHostState() {
    ResetAlertsState();
    ResetMainHandlerState();
    ResetMouseHandlersState();
    ResetStandaloneShellState();
    ResetBackgroundWindowState();
    ResetFileSlotsState();
    ResetStackChanges();
    ResetButtonTemplate();
    ResetPlayerShellState();
    ResetPluginEntryState();
    ResetWindowHelpersState();
    ResetPreferencesDialogState();
    ResetSuggestedNameCounters();
    gSuggestSaveStackPathHook = nullptr;
    ResetAddressTokens();

    gInstance = win::kLibraryModule;
    gPlayerWindow = 0;
    gAdvancedUser = 0;

    gBackgroundMode = gBackgroundValue = 0;
    gBackgroundFlags = kPresentFramed;

    gMediaCaps = 0;
    gCardWidth = kDefaultCardWidth;
    gCardHeight = kDefaultCardHeight;
    gCardRect = win::RECT{0, 0, kDefaultCardWidth, kDefaultCardHeight};
    gStackDepth = 0;
    // Ending each name at its first byte makes it an empty string.
    gDefaultSoundName[0] = gDefaultTextName[0] = gDefaultPictName[0] = gDefaultUntitledName[0] = 0;
    gOpenHandCursor = gClosedHandCursor = 0;
    SetStartupTraceHook(nullptr);

    // Last: the other subsystems' handles live in this table.
    DisposeAllHandles();
}
