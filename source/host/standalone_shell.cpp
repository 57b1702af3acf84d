// The standalone player's windows, loop, shortcuts and shutdown.
#include "host/standalone_shell.h"
#include "host/host_state.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "display/clip_region.h"
#include "display/colour_window.h"
#include "display/icons.h"
#include "display/display_list.h"
#include "display/palette.h"
#include "display/screen_bitmap.h"
#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/undo.h"
#include "document/stack_header.h"
#include "document/stack_open.h"
#include "document/stack_resources.h"
#include "host/alerts.h"
#include "host/background_window.h"
#include "host/display_mode_switcher.h"
#include "host/file_slots.h"
#include "host/mac_helpers.h"
#include "host/main_handler.h"
#include "host/menu_commands.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "host/player_startup.h"
#include "host/window_helpers.h"
#include "logo/logo_workspace_editor.h"
#include "logo/logo_run.h"
#include "media/capture_window.h"
#include "media/laser_player.h"
#include "media/launch.h"
#include "media/movies.h"
#include "media/sound_kit.h"
#include "media/sprite_host.h"
#include "media/sound_player.h"
#include "modules/extras_list.h"
#include "objects/button_draw.h"
#include "objects/field_text.h"
#include "objects/find_text.h"
#include "objects/masked_selection.h"
#include "objects/paint_text.h"
#include "objects/selection.h"
#include "objects/text_styles.h"
#include "objects/tool_state.h"
#include "platform/movies/movie_toolbox.h"
#include "platform/win/system/debug_output.h"
#include "platform/win/system/files.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/resources.h"
#include "platform/win/system/shell.h"
#include "platform/win/controls/cursors.h"
#include "platform/win/controls/menus.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

int gSingleInstanceRule = 0;

namespace {

// Nonzero while this player holds the single-instance lock. CheckSingleInstance makes it;
// ShutdownPlayer and ResetStandaloneShellState close it.
win::HANDLE gInstanceMutex = 0;
// Filled by RunStandalonePlayer through CreatePlayerWindows, destroyed by ShutdownPlayer.
win::HWND gBackground = 0;

constexpr int kDepthRefused = kStrNeedsColorDepth;
constexpr int kBackgroundClassName = kStrBackgroundClass;
// The second parameter of a command sent for a key.
constexpr win::LPARAM kFromKey = 0x10000;

// Virtual-key codes name keys, not characters: these four carry the named signs on a US keyboard,
// and other layouts may print something else on them.
constexpr int kVkSemicolon = 0xBA;
constexpr int kVkComma = 0xBC;
constexpr int kVkPeriod = 0xBE;
constexpr int kVkBackQuote = 0xC0;

// One key and the menu command it stands for. notWithShift refuses the key while Shift is down;
// unlockedOnly refuses it when the stack is locked.
struct Shortcut {
    int key;
    int command;
    bool notWithShift;
    bool unlockedOnly;
};

// KeyToCommand stops at the first row whose key matches, so a second row for the same key would
// never be reached. Letters are written in upper case because that is their virtual-key code.
constexpr Shortcut kShortcuts[] = {
    {win::VK_DELETE, 154, true, false},
    {'1', 202, true, false},
    {'9', 205, true, false},
    {'A', 106, false, true},
    {'C', 152, false, false},
    {'E', 105, false, false},
    {'F', 207, false, false},
    {'H', 201, false, false},
    {'J', 206, false, false},
    {'N', 155, false, true},
    {'O', 101, false, false},
    {'P', 108, false, false},
    {'S', 102, false, false},
    {'V', 153, false, false},
    {'X', 151, false, false},
    {'Z', 150, false, false},
    {kVkSemicolon, 651, true, false},
    {kVkComma, 203, false, false},
    {kVkPeriod, 204, false, false},
    {kVkBackQuote, 200, false, false},
};

// GetKeyState sets the top bit of its 16-bit answer while the key is down, which makes the value
// negative.
bool KeyHeld(int vk) { return win::GetKeyState(vk) < 0; }

// A word of the open stack's header (held in host order), or the default.
int StackWord(Handle stackHeader, uint32_t offset, int defaultValue) {
    // The size test guards the read below for an offset whose two bytes lie within
    // stack_header::kSize; a short or absent header gives the default.
    if (!stackHeader || GetHandlSize(stackHeader) < stack_header::kSize) return defaultValue;
    HandleLock lock(stackHeader);
    if (!lock) return defaultValue;
    uint16_t word;
    // Copied byte by byte, so the word need not be aligned in the block.
    std::memcpy(&word, lock.get() + offset, sizeof word);
    return word;
}

// WS_CAPTION is two bits, one of them WS_BORDER, so both must be compared: a plain nonzero test
// would also take a window with just a border. The answer is exactly 1 or 0, which
// SwapPlayerWindow relies on.
int HasCaption(win::HWND window) {
    return (win::GetWindowLongPtr(window, win::GWL_STYLE) & win::WS_CAPTION) == win::WS_CAPTION;
}

}  // namespace

int KeyToCommand(int virtualKey, int locked) {
    const bool shift = KeyHeld(win::VK_SHIFT);
    for (const Shortcut& s : kShortcuts) {
        if (s.key != virtualKey) continue;
        // A refused row ends the search. Ctrl+1 gives 202 and Ctrl+Shift+1 gives -1; 'A' gives 106
        // with or without Shift, but -1 in a locked stack.
        if ((s.notWithShift && shift) || (s.unlockedOnly && locked)) return -1;
        return s.command;
    }
    return -1;
}

int TranslateKeyCommand(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam,
                        Handle* stackHeader) {
    // Key presses with Alt down arrive as WM_SYSKEYDOWN, so they are looked up as well.
    if (message != win::WM_KEYDOWN && message != win::WM_SYSKEYDOWN) return 0;
    const int key = int(wParam);
    // With Ctrl every key but Delete is a shortcut; without, only Delete.
    if (KeyHeld(win::VK_CONTROL) == (key == win::VK_DELETE)) return 0;
    // The lock is read from the header at the time of the key, so a change to it counts from the
    // next key on. Without a usable header the stack counts as unlocked.
    int command = KeyToCommand(key, StackWord(stackHeader ? *stackHeader : 0, stack_header::kLocked, 0));
    if (command < 0) return 0;
    // kFromKey in lParam is how StandaloneWindowProc tells a shortcut from a menu choice.
    // SendMessage returns after the command has been handled, so the loop takes no further message
    // of its own before that.
    win::SendMessage(window, win::WM_COMMAND, win::WPARAM(command), kFromKey);
    return 1;
}

// Takes the address of the header handle, not the handle, so that the lock of a stack opened while
// the loop runs is the one that counts.
int PlayerMessageLoop(Handle* stackHeader) {
    win::MSG m;
    while (win::GetMessage(&m, 0, 0, 0)) {
        // A key used as a shortcut goes no further: it is not translated, so no character message
        // follows it into a text field.
        if (TranslateKeyCommand(m.hwnd, m.message, m.wParam, m.lParam, stackHeader)) continue;
        win::TranslateMessage(&m);
        win::DispatchMessage(&m);
    }
    // The quit message ends the loop and carries the exit code in wParam.
    return int(m.wParam);
}

win::LRESULT StandaloneWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    // The player's handler sees the message first, and its answer is returned even when a menu
    // command is run afterwards.
    win::LRESULT answer = PlayerSubclassProc(window, message, wParam, lParam);
    // A menu's command, or a shortcut's; controls' notifications name their window.
    if (message == win::WM_COMMAND && (lParam == 0 || lParam == kFromKey))
        DoMenuCommand(window, win::LOWORD(wParam), lParam == kFromKey ? 1 : 0);
    return answer;
}

int CheckSingleInstance(win::HINSTANCE module, int showCommand, const char* className) {
    // With the lock already held the test is skipped; otherwise a second call would find this
    // player's own mutex and take it for another player.
    if (gSingleInstanceRule && !gInstanceMutex) {
        char library[win::MAX_PATH];
        // The module's path names the mutex, so players running from the same module file exclude
        // one another. The fixed name serves when the path cannot be had.
        if (!win::GetModuleFileName(module, library, sizeof library)) std::strcpy(library, "NPSWW.DLL");
        win::BOOL existed = win::FALSE;
        gInstanceMutex = win::CreateMutex(nullptr, win::FALSE, library, &existed);
        char multiple[kPrefValueSize];
        GetPrefString("user", "MultipleInstances", multiple);
        // The preference is compared without regard to case. With "Yes" the player goes on and
        // keeps its handle to the shared mutex.
        if (existed && strcasecmp(multiple, "Yes") != 0) {
            // The handle is given up before refusing, so this process does not keep the name
            // alive, and a later call tests afresh.
            win::CloseMutex(gInstanceMutex);
            gInstanceMutex = 0;
            ActivateOtherInstance(module, className);
            return 0;
        }
    }
    // Checked whether or not the single-instance rule is on. A depth of 0, when the screen could
    // not be asked, is refused too.
    int depth = GetScreenDepth();
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32) {
        char text[256];
        win::LoadString(module, kDepthRefused, text, sizeof text);
        win::MessageBox(0, text, "Stackwright", win::MB_OK | win::MB_ICONSTOP);
        return 0;
    }
    return 1;
}

// Goes through the top-level windows from the front and brings up the first one of the class that
// the user can get at; with none, nothing happens.
void ActivateOtherInstance(win::HINSTANCE module, const char* className) {
    for (win::HWND w = win::GetWindow(win::GetDesktopWindow(), win::GW_CHILD); w;
         w = win::GetWindow(w, win::GW_HWNDNEXT)) {
        char name[64];
        if (!win::GetClassName(w, name, sizeof name) || std::strcmp(name, className) != 0) continue;
        const bool minimized = (win::GetWindowLongPtr(w, win::GWL_STYLE) & win::WS_MINIMIZE) != 0;
        // The framed window and its frameless twin share the class, and one of them is normally
        // hidden. Skipping windows that are neither minimized nor visible keeps the hidden twin
        // from being brought up.
        if (!minimized && !win::IsWindowVisible(w)) continue;
        // Restored first, since bringing a minimized window to the foreground does not open it.
        if (minimized) win::ShowWindow(w, win::SW_RESTORE);
        win::SetForegroundWindow(w);
        return;
    }
}

// The three outputs are written even when a window failed, so that the caller can destroy the ones
// that were made.
win::HWND CreatePlayerWindows(win::HINSTANCE module, int backgroundRegistered, const char* className, win::HWND* framed,
                              win::HWND* frameless, win::HWND* background) {
    const int w = win::GetSystemMetrics(win::SM_CXSCREEN);
    const int h = win::GetSystemMetrics(win::SM_CYSCREEN);
    // Neither player window has WS_VISIBLE, so both start hidden; OpenFirstStack shows the one
    // that the stack asks for.
    win::HWND f = win::CreateWindowEx(0, className, "",
                                      win::WS_CAPTION | win::WS_SYSMENU | win::WS_MINIMIZEBOX | win::WS_CLIPCHILDREN, 0,
                                      0, w, h, 0, 0, module, nullptr);
    win::HWND p =
        win::CreateWindowEx(0, className, "", win::WS_POPUP | win::WS_CLIPCHILDREN, 0, 0, w, h, 0, 0, module, nullptr);
    win::HWND b = CreateBackgroundWindow(module, backgroundRegistered);
    if (b) {
        // Puts the background beneath the other windows without moving, sizing or activating it.
        win::SetWindowPos(b, win::HWND_BOTTOM, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
    }
    // OnPlayerCreate passes over the frameless window, so its palette is selected here.
    // SelectRealizePalette leaves the device context alone on displays other than 8-bit ones.
    if (p && MainPalette) {
        win::HDC dc = win::GetDC(p);
        SelectRealizePalette(dc, MainPalette, win::FALSE);
        win::ReleaseDC(p, dc);
    }
    if (framed) *framed = f;
    if (frameless) *frameless = p;
    if (background) *background = b;
    return f && p && b ? f : 0;
}

win::LRESULT OnPlayerCreate(win::HWND window, win::LPARAM createData) {
    // Both player windows are of one class, so this test keeps the shared state from being set up
    // a second time for the frameless twin.
    if (!HasCaption(window)) return 0;
    gPlayerWindow = window;
    FillIdentityColorMaps();
    InitPalette(window);
    win::HDC dc = win::GetDC(window);
    // The device context is taken just to learn whether the window can draw. An answer of -1 to
    // the create message makes CreateWindowEx fail, and with it CreatePlayerWindows.
    if (!dc) return -1;
    win::ReleaseDC(window, dc);
    InitSelectTool();
    InitButtons();
    EraseBackground(0);
    InitTextColors();
    // The timer belongs to this window, so SwapPlayerWindow has to move it when the twin takes
    // over.
    win::SetTimer(window, kPlayerTimerId, kPlayerTimerPeriod, nullptr);
    return 0;
}

// Makes the window with a caption (framed nonzero) or the one without (0) the player's window.
// gFrameWindow is the one in use and gStandaloneTwinWindow the one in reserve, whichever style
// they have. It does not call ShowWindow for the new window; OpenFirstStack does that after the
// swap.
void SwapPlayerWindow(int framed) {
    if (!gFrameWindow || !gStandaloneTwinWindow) return;
    // Any nonzero framed counts as 1 here, to match what HasCaption returns. Nothing is done when
    // the right window is already in use.
    if (HasCaption(gFrameWindow) == (framed ? 1 : 0)) return;
    // Stopped before gPlayerWindow changes, since a timer is found by its window and id; below it
    // starts again on the new window.
    win::KillTimer(gPlayerWindow, kPlayerTimerId);
    win::ShowWindow(gFrameWindow, win::SW_HIDE);
    std::swap(gFrameWindow, gStandaloneTwinWindow);
    // Set before the calls below, which are to work on the new window.
    gPlayerWindow = gFrameWindow;
    RedrawMenuBar(gFrameWindow);
    SetToolPaletteOwner(gFrameWindow);
    SetColorWindowParent(gFrameWindow);
    SetStackTitle(1);
    win::SetTimer(gPlayerWindow, kPlayerTimerId, kPlayerTimerPeriod, nullptr);
    // The order matters: the fields are saved before the objects are cleared, and the objects are
    // then added again from gCurCard.
    if (gCurCard) {
        SaveCardFields();
        ClearDataBase();
        AddCardObjects(gCurCard);
    }
    int width = 0, height = 0, depth = 0;
    GetScreenSize(&width, &height, &depth);
    FitWindowToCard(width, height);
    // The card at once, not only at the next paint.
    RefreshCardRect(gFrameWindow, 0, 0, width, height);
    win::RECT r;
    // Either coordinate below 0 sends the window to the corner: one at (-4, 20) goes to (0, 0),
    // not to (0, 20).
    if (win::GetWindowRect(gFrameWindow, &r) && (r.left < 0 || r.top < 0))
        win::SetWindowPos(gFrameWindow, 0, 0, 0, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
}

int ToggleStackMenuBar(Handle stackHeader, Handle settings) {
    // The toggle comes first, so a return of 0 means that the new state was not stored, not that
    // the menu bar stayed as it was.
    ToggleMenuBarIfUnlocked(stackHeader);
    // The menu state is a 16-bit word at offset 16, so the block must have at least 18 bytes.
    if (!settings || GetHandlSize(settings) < 18) return 0;
    HandleLock lock(settings);
    if (!lock) return 0;
    const uint16_t hasMenu = uint16_t(HasMenuBar());
    std::memcpy(lock.get() + 16, &hasMenu, sizeof hasMenu);
    // Reached when the word has been written, so a failed store does not mark the stack as
    // changed.
    SetStackChanged();
    return 1;
}

void MeasureMenuRows(win::HWND window, int doIt, int locked) {
    if (!doIt) return;
    win::HMENU menu = win::LoadMenu(gInstance, locked ? "StackwrightLock" : "SW");
    if (!menu) return;
    if (win::HDC dc = win::GetDC(window)) {
        win::TEXTMETRIC metrics{};
        win::GetTextMetrics(dc, &metrics);
        // The card's width is the limit of a row, whatever the width of the window.
        const int room = gCardRect.right - gCardRect.left;
        int row = 0, used = 0;
        std::string texts;
        const int count = win::GetMenuItemCount(menu);
        for (int i = 0; i < count; ++i) {
            char text[128] = {};
            const int length = win::GetMenuString(menu, win::UINT(i), text, sizeof text, win::MF_BYPOSITION);
            win::SIZE size{};
            win::GetTextExtentPoint32(dc, text, length, &size);
            // A text 40 wide in a font whose widest character is 12 takes 40 + 2 * 12 = 64.
            const int width = int(size.cx) + 2 * int(metrics.tmMaxCharWidth);
            // used > 0 lets an entry wider than the card have a row to itself; without it an empty
            // row would be printed ahead of such an entry.
            if (used > 0 && used + width > room) {
                char line[400];
                // A row too long for the buffer is cut off by snprintf, still terminated.
                std::snprintf(line, sizeof line, "Row: %d\n\r%s\n\r", ++row, texts.c_str());
                win::OutputDebugString(line);
                used = 0;
                texts.clear();
            }
            used += width;
            if (!texts.empty()) texts += ' ';
            texts += text;
        }
        win::ReleaseDC(window, dc);
    }
    // The menu was loaded for measuring and belongs to no window, so it has to be destroyed here.
    win::DestroyMenu(menu);
}

// Takes the player down after its loop has ended: sounds first, then the open stack's parts, then
// the shared tools, and the data base memory and the instance lock last. RunStandalonePlayer
// destroys the two player windows before it calls this, and disposes the handle table after it,
// since the steps here still use handles.
void ShutdownPlayer() {
    StopSounds(1);
    // The window may already be gone while its handle is still kept, hence the IsWindow test.
    if (gBackground && win::IsWindow(gBackground)) win::DestroyWindow(gBackground);
    gBackground = 0;
    // ShowCursor returns the display count after its change, so the loops end at exactly 0, where
    // the cursor shows. From 2 the calls give 1, then 0; from 0 the first gives -1 and the second
    // loop brings it back to 0.
    int shown = win::ShowCursor(win::FALSE);
    while (shown > 0) shown = win::ShowCursor(win::FALSE);
    while (shown < 0) shown = win::ShowCursor(win::TRUE);
    // Goes through the addresses, so that the globals themselves are set to 0 and no later use
    // finds a destroyed cursor.
    for (win::HCURSOR* hand : {&gOpenHandCursor, &gClosedHandCursor}) {
        if (*hand) win::DestroyCursor(*hand);
        *hand = 0;
    }
    CloseStackResources(1);
    DisposeExtrasList(1);
    StopLaserPlayer();
    ClearDataBase();
    // The record is fetched and disposed before the find state is reset.
    if (Handle find = GetFindRecord()) DisposeHandle(find);
    ResetFindTextState();
    DisposeTextDefaults();
    DisposeTextTool();
    DisposeButtons();
    FreePlayerDLLs();
    DisposeUndo();
    FreeAlertList();
    ExitLaunch();
    DisposeAllMovies(0);
    KillSprites();
    // Comes after DisposeAllMovies, because no movie may be used once the toolbox has been left.
    qtw::ExitMovies();
    DisposeSpriteBackdrop();
    CloseSoundKit();
    CloseCaptureWindow();
    CloseLaserPlayer();
    DisposeLaserPlayer();
    CloseStackLogo();
    ShutdownTextEngine();
    DisposeToolPalette();
    DisposeFloatSelection();
    DisposeScrollArrows();
    FreePalettes();
    DisposeClipRegion();
    DisposeScreenBitmap();
    DisposeIconPicker();
    FreePrinterInfo(&gPrintJob);
    ReleaseDataBaseMemory();
    // Held until the end, so that a second player cannot start while this one is still letting go
    // of its parts.
    if (gInstanceMutex) win::CloseMutex(gInstanceMutex);
    gInstanceMutex = 0;
}

namespace {

// The stack of slot 1, opened without a dialog. The player takes the window
// the stack asks for before card 1 is shown, so that what the card draws as
// it arrives (a movie's poster, an animation's first frame) is in the
// window that stays on the screen.
int OpenFirstStack() {
    // On failure a new stack takes the place of the one that did not load, but the code is still
    // returned, and RunStandalonePlayer then skips the message loop.
    if (const int rc = LoadStack(); rc != 0) {
        ReportFileError(rc);
        NewStack(0);
        return rc;
    }
    // Bit 0 of the word chooses the framed window when set, the frameless one when clear. Without
    // a readable header the default 1 means framed.
    SwapPlayerWindow(StackWord(gStackHeader, stack_header::kPresentFlags, 1) & 1);
    // Needed even when no swap took place, as both windows were made hidden.
    win::ShowWindow(gFrameWindow, win::SW_SHOW);
    // The current card and its id are set before ArriveAtCard runs.
    gCurCard = GetCardByIndex(1);
    gCurCardID = GetCardID(gCurCard);
    ArriveAtCard(3, 8, 1);
    return 0;
}

}  // namespace

// Sets up, opens the stack, runs the loop and takes everything down again. Failures before
// InitPlayer return at once; later ones are kept in status, so that the teardown at the end still
// runs.
int RunStandalonePlayer(const StandaloneRun& run, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return 1;
    };
    // Comes before the steps that work with handles; DisposeAllHandles at the end is its
    // counterpart.
    InitHandles();
    gSingleInstanceRule = run.desktop;
    // Comes before the display mode is changed or a window is made, so a refused player leaves the
    // screen as it was.
    if (!CheckSingleInstance(gInstance, win::SW_SHOW, kStandaloneClassName))
        return fail("another player is running, or the display's depth is not one the player draws on");
    if (run.displayMode) ChangeDisplayMode(run.displayMode);
    // Classes live as long as the process; a second run finds them.
    win::WNDCLASS existing;
    if (!win::GetClassInfo(gInstance, kStandaloneClassName, &existing)) {
        win::WNDCLASS wc;
        // Without CS_DBLCLKS the windows would get no double-click messages.
        wc.style = win::CS_DBLCLKS;
        wc.lpfnWndProc = StandaloneWindowProc;
        wc.hInstance = gInstance;
        wc.lpszClassName = kStandaloneClassName;
        if (!win::RegisterClass(&wc)) {
            AlertRegisterClass(gInstance, kStandaloneClassName);
            return fail("cannot register the player's window class");
        }
    }
    char backgroundClass[64] = "";
    win::LoadString(gInstance, kBackgroundClassName, backgroundClass, sizeof backgroundClass);
    // Tells CreatePlayerWindows whether the background's class already exists.
    const int backgroundRegistered = win::GetClassInfo(gInstance, backgroundClass, &existing) ? 1 : 0;
    win::HWND framed = 0, frameless = 0;
    if (!CreatePlayerWindows(gInstance, backgroundRegistered, kStandaloneClassName, &framed, &frameless,
                             &gBackground)) {
        // Those that could not be made are 0 and are passed over.
        for (win::HWND w : {framed, frameless, gBackground})
            if (w) win::DestroyWindow(w);
        return fail("cannot make the player's windows");
    }
    // The framed window starts as the one in use; OpenFirstStack may exchange the two through
    // SwapPlayerWindow.
    gFrameWindow = framed;
    gStandaloneTwinWindow = frameless;
    InitPlayer(gInstance, framed, &gExtrasList);

    int status = 0;
    FileSlot& slot = gFileSlots[1];
    // A run without a path and one whose path cannot be mapped end in the same message, the first
    // with nothing after it.
    if (!run.stack || !MapFromHostPath(run.stack, slot.path, sizeof slot.path)) {
        status = fail(std::string("cannot use the path ") + (run.stack ? run.stack : ""));
    } else {
        GetPathFileName(slot.path, slot.name);
        if (OpenFirstStack() != 0) status = fail(std::string("cannot open ") + run.stack);
    }
    if (status == 0) {
        // The presentation background was painted before the first card's
        // palette was the window's.
        RepaintBackgroundInNewPalette();
        // By now OpenFirstStack has settled which window is the player's, so gPlayerWindow is the
        // one that stays.
        if (run.windowReady) run.windowReady(gPlayerWindow);
        if (run.toolPalette) CreateToolPalette(gPlayerWindow, nullptr);
        if (run.stackLogo) EditWorkspaceInStackLogo(gPlayerWindow);
        // Passes the address of the global, so the loop follows a change of stack.
        status = PlayerMessageLoop(&gStackHeader);
        // The picture is taken before the windows are destroyed below, and skipped when the user
        // has already closed the window. A failed write replaces the loop's exit code by 1.
        if (run.png && win::IsWindow(gPlayerWindow) && !win::WriteWindowPng(gPlayerWindow, run.png))
            status = fail(std::string("cannot write ") + run.png);
    }
    // Destroys both, whichever is in use after swaps.
    for (win::HWND w : {gFrameWindow, gStandaloneTwinWindow})
        if (w && win::IsWindow(w)) win::DestroyWindow(w);
    gFrameWindow = gStandaloneTwinWindow = 0;
    ShutdownPlayer();
    // The run made the handle table; nothing of the player outlives it.
    DisposeAllHandles();
    gFileSlots = nullptr;
    // Would otherwise still name a handle of the table just disposed.
    gStackHeader = 0;
    return status;
}

// Puts the file's state back to its start. The mutex is closed, but the background window is
// merely forgotten, not destroyed.
void ResetStandaloneShellState() {
    if (gInstanceMutex) win::CloseMutex(gInstanceMutex);
    gInstanceMutex = 0;
    gSingleInstanceRule = 0;
    gBackground = 0;
}
