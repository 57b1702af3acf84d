// Taking over the browser's window and the player window's services.
#include "host/player_shell.h"
#include "host/host_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "display/display_list.h"
#include "display/palette.h"
#include "display/screen_bitmap.h"
#include "display/zoom_view.h"
#include "document/card_list.h"
#include "document/stack_file.h"
#include "host/mac_helpers.h"
#include "host/main_handler.h"
#include "host/player_startup.h"
#include "host/window_helpers.h"
#include "logo/logo_run.h"
#include "media/sound_player.h"
#include "modules/extras_list.h"
#include "objects/field_editing.h"
#include "objects/field_text.h"
#include "objects/paint_text.h"
#include "objects/selection.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/resources.h"
#include "platform/win/controls/cursors.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/menus.h"
#include "platform/win/system/library.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

win::HWND gFrameWindow = 0;
win::HWND gStandaloneTwinWindow = 0;
// Raised by ToggleMenuBar while it swaps the menu, because that alters the client area and can
// bring size messages in the middle of the change.
int gMenuChanging = 0;
// Stays 1 until FitWindowToCard has sized a framed window for the first time.
int gFirstFit = 1;
uint8_t gIdentityColorMap[256] = {};
uint8_t gIdentityColorMap2[256] = {};
win::HGLOBAL gExtrasList = 0;
PrintJob gPrintJob;

// Raised while the display list draws over a repaint.
int gDrawingToWindow = 0;

void FillIdentityColorMaps() {
    for (int i = 0; i < 256; ++i) {
        gIdentityColorMap[i] = uint8_t(i);
        gIdentityColorMap2[i] = uint8_t(i);
    }
}

namespace {

// Started marks the one-time set-up and outlives a detach; attached follows the subclassing of
// gPlayerWindow. A player can therefore be started but not attached.
int gPlayerStarted = 0;
int gPlayerAttached = 0;
// The procedure of the window the player is attached to, as it was before.
win::WNDPROC gSavedPlayerProc = nullptr;
int gToolPaletteFlag = 0;
// Kept without gaps from the front: LoadPlayerDLL takes the first empty slot and FreePlayerDLLs
// stops at it.
win::HMODULE gPlayerDLLs[kPlayerDLLCount] = {};

constexpr int kRegisterClassFailed = kStrRegisterClassFailed;

// The player's state lives as long as the library and is released when the
// library goes away, when no player code can run any more.
struct PlayerStateRelease {
    // Sounds, logo and text engine are shut down before DisposeAllHandles takes the remaining
    // handles away. The flag can be 0 here only after ResetPlayerShellState, and then there is
    // nothing to release.
    ~PlayerStateRelease() {
        if (!gPlayerStarted) return;
        StopSounds(1);
        CloseStackLogo();
        ShutdownTextEngine();
        FreePrinterInfo(&gPrintJob);
        ReleaseDataBaseMemory();
        DisposeAllHandles();
        gPlayerStarted = 0;
    }
};

int WindowHasCaption(win::HWND window) {
    // WS_CAPTION is made of two style bits, so both must be set; a window with a plain border has
    // just one of them and does not count.
    return (win::GetWindowLongPtr(window, win::GWL_STYLE) & win::WS_CAPTION) == win::WS_CAPTION;
}

// A word of the open stack's header (held in host order), or the default.
int StackHeaderWord(Handle header, uint32_t offset, int defaultValue) {
    // A missing, short or unlockable header yields the default. The size test covers the header
    // only, so offset must lie inside it with room for two bytes.
    if (!header || GetHandlSize(header) < stack_header::kSize) return defaultValue;
    HandleLock lock(header);
    if (!lock) return defaultValue;
    return GetNative16(lock.get() + offset);
}

// The caption and both horizontal borders: a caption of 23 and borders of 1 give 25.
int CaptionFrameHeight() {
    return win::GetSystemMetrics(win::SM_CYCAPTION) + 2 * win::GetSystemMetrics(win::SM_CYBORDER);
}

}  // namespace

win::BOOL DllMain(win::HINSTANCE module, win::DWORD reason, void* reserved) {
    // Thread notifications change nothing. The answer is TRUE throughout, since FALSE at process
    // attach would make the library fail to load.
    if (reason == kDllProcessAttach)
        gInstance = module;
    else if (reason == kDllProcessDetach)
        gInstance = 0;
    return win::TRUE;
}

win::HINSTANCE GetInstance(win::HWND window) { return gInstance; }

int IsPlayerStarted() { return gPlayerStarted; }
int IsPlayerAttached() { return gPlayerAttached; }

// Attaching the same window again does nothing, and another window first detaches the old one, so
// one saved procedure is enough. Subclassing the same window twice would make PlayerSubclassProc
// its own saved procedure and recurse without end.
void AttachPlayerWindow(win::HWND window) {
    if (!win::IsWindow(window)) return;
    if (gPlayerAttached && window == gPlayerWindow) return;
    if (gPlayerAttached) DetachPlayerWindow(gPlayerWindow);
    gPlayerWindow = window;
    if (!gPlayerStarted) {
        TraceStartupStep("InitHandles");
        InitHandles();
        TraceStartupStep("InitPlayer");
        InitPlayer(gInstance, window, &gExtrasList);
        gPlayerStarted = 1;
        // Constructed the first time control gets here, so the clean-up at unload is registered
        // only once there is a started player to release.
        static PlayerStateRelease release;
    }
    TraceStartupStep("SetTimer");
    // Without a callback the ticks arrive as WM_TIMER in the window's procedure, which the next
    // step turns into PlayerSubclassProc.
    win::SetTimer(window, kPlayerTimerId, kPlayerTimerPeriod, nullptr);
    TraceStartupStep("Subclass");
    gSavedPlayerProc = reinterpret_cast<win::WNDPROC>(
        win::SetWindowLongPtr(window, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(&PlayerSubclassProc)));
    gPlayerAttached = 1;
    FillIdentityColorMaps();
}

void DetachPlayerWindow(win::HWND window) {
    if (!gPlayerAttached || window != gPlayerWindow) return;
    // A destroyed window took its timer and procedure with it, so only the player's own state is
    // cleared then. gPlayerWindow keeps its value, and the player stays started for a later
    // attach.
    if (win::IsWindow(window)) {
        win::KillTimer(window, kPlayerTimerId);
        win::SetWindowLongPtr(window, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(gSavedPlayerProc));
    }
    gSavedPlayerProc = nullptr;
    gPlayerAttached = 0;
}

win::LRESULT CallSavedPlayerProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (!gSavedPlayerProc) return win::DefWindowProc(window, message, wParam, lParam);
    // A window procedure value may be a handle instead of a plain address, so it has to go through
    // CallWindowProc and is not called directly.
    return win::CallWindowProc(gSavedPlayerProc, window, message, wParam, lParam);
}

win::LRESULT PlayerSubclassProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    // The answer for a consumed message whose handler leaves the result alone. Messages not
    // consumed get theirs from the saved procedure.
    win::LRESULT result = 1;
    if (HandlePlayerMessage(window, message, wParam, lParam, &result)) return result;
    return CallSavedPlayerProc(window, message, wParam, lParam);
}

void SetCardSize(int width, int height, int depth) {
    InitDataBase(gPlayerWindow, width, height, depth, 1);
    FitWindowToCard(width, height);
}

void FitWindowToCard(int width, int height) {
    if (!gFrameWindow) return;
    // Bit 0 of the header's flags word says whether the window has a frame. With no stack open, or
    // a header that cannot be read, it counts as framed.
    int framed = 1;
    if (gStackHeader) framed = StackHeaderWord(gStackHeader, stack_header::kPresentFlags, 1) & 1;
    int w = width;
    int h = height;
    if (framed) {
        w += 2 * win::GetSystemMetrics(win::SM_CXFIXEDFRAME);
        h += 2 * win::GetSystemMetrics(win::SM_CYFIXEDFRAME) + win::GetSystemMetrics(win::SM_CYCAPTION);
        // The first framed fit ends 4 pixels lower than the plain sum and later ones 4 higher: a
        // 342-pixel card counts as 338, then as 346, before the frame and caption are added.
        if (gFirstFit) h -= 8;
        gFirstFit = 0;
        h += 4;
    }
    if (win::GetMenu(gFrameWindow)) h += win::GetSystemMetrics(win::SM_CYMENU);
    // A window larger than the screen gets a negative position and overhangs equally on both
    // sides: (800 - 1000) / 2 = -100.
    int x = (win::GetSystemMetrics(win::SM_CXSCREEN) - w) / 2;
    int y = (win::GetSystemMetrics(win::SM_CYSCREEN) - h) / 2;
    win::MoveWindow(gFrameWindow, x, y, w, h, win::TRUE);
    win::ShowWindow(gFrameWindow, win::SW_SHOW);
}

// The bottom edge stays put and the top moves: with the bottom at 600 and a height of 380, the top
// goes to 220. A window as tall as the screen or taller starts at 0 instead, so its top remains
// reachable.
void FitWindowHeight(win::HWND window, int menuHeight, int cardHeight) {
    win::RECT r;
    if (!win::GetWindowRect(window, &r)) return;
    int height = cardHeight + menuHeight;
    if (WindowHasCaption(window)) height += CaptionFrameHeight();
    int top = r.bottom - height;
    if (height >= win::GetSystemMetrics(win::SM_CYSCREEN)) top = 0;
    win::MoveWindow(window, r.left, top, r.right - r.left, height, win::TRUE);
}

void ResizeCardDisplay(win::HWND window, int width, int height, int depth) {
    // Dropped before the window moves, because the move can cause repaints and those must not draw
    // from a bitmap of the old size.
    DeleteScreenBitmap();
    FitWindowToCard(width, height);
    InitDataBase(window, width, height, depth, 1);
    ResetEraseColor();
    EraseBackground(0);
}

void RefreshCardRect(win::HWND window, int left, int top, int right, int bottom) {
    // With nothing to copy from, the whole client area is painted white, not just the given
    // rectangle, and the cursor is left alone.
    if (!HasScreenBitmap()) {
        win::RECT client;
        win::GetClientRect(window, &client);
        win::HDC dc = win::GetDC(window);
        win::RECT all{client.left - 1, client.top - 1, client.right + 1, client.bottom + 1};
        win::FillRect(dc, &all, win::HBRUSH(win::GetStockObject(win::WHITE_BRUSH)));
        win::ReleaseDC(window, dc);
        return;
    }
    int zoomed = GetZoomFactor() != 1;
    // ShowCursor keeps a count, so this call must be matched by the one at the end; a return added
    // in between would leave the pointer hidden.
    win::ShowCursor(win::FALSE);
    win::HCURSOR oldCursor = 0;
    if (!zoomed) oldCursor = win::SetCursor(win::LoadCursor(0, win::IDC_WAIT));
    win::HDC dc = win::GetDC(window);
    win::HPALETTE oldPalette = SelectRealizePalette(dc, MainPalette, win::FALSE);
    win::HDC screen = GetScreenDC(dc);
    win::SetROP2(dc, win::R2_COPYPEN);
    if (screen) {
        win::SetROP2(screen, win::R2_COPYPEN);
        if (zoomed) {
            // The rectangle comes in window coordinates and ZoomRectToDC takes card coordinates,
            // so both corners are converted. The extra pixel widens the area at the right and
            // bottom.
            win::POINT a{left, top};
            win::POINT b{right + 1, bottom + 1};
            ZoomToCardPoint(&a);
            ZoomToCardPoint(&b);
            win::RECT cardRect{a.x, a.y, b.x, b.y};
            ZoomRectToDC(dc, screen, &cardRect);
        } else {
            // The bitmap goes down first and the display list is drawn over it; the reverse order
            // would cover the objects. This branch needs no conversion, as window and card
            // coordinates agree at factor 1.
            win::BitBlt(dc, left, top, right - left, bottom - top, screen, left, top, win::SRCCOPY);
            win::RECT area{left, top, right, bottom};
            gDrawingToWindow = 1;
            DrawDataBaseRect(dc, &area, 0, 1);
            gDrawingToWindow = 0;
        }
        win::RECT shown{left, top, right, bottom};
        if (zoomed) {
            win::POINT a{left, top}, b{right + 1, bottom + 1};
            ZoomToCardPoint(&a);
            ZoomToCardPoint(&b);
            shown = win::RECT{a.x, a.y, b.x, b.y};
        }
        PaintFloatingOver(dc, &shown);
        ReleaseScreenDC();
    }
    // The old palette goes back before the device context is released, so MainPalette does not
    // stay selected in it.
    if (oldPalette) win::SelectPalette(dc, oldPalette, win::FALSE);
    win::ReleaseDC(window, dc);
    if (!zoomed) win::SetCursor(oldCursor);
    win::ShowCursor(win::TRUE);
}

int HasMenuBar() { return gFrameWindow && win::GetMenu(gFrameWindow) ? 1 : 0; }

int GetMenuBarHeight(win::HWND window) {
    int caption = WindowHasCaption(window);
    // -1 stands for a caption without a menu and 0 for neither, so only a positive answer is a
    // measured height.
    if (!win::GetMenu(window)) return caption ? -1 : 0;
    win::RECT outer;
    win::RECT client;
    win::GetWindowRect(window, &outer);
    win::GetClientRect(window, &client);
    // What the client area leaves over is menu plus frame: an outer height of 387 and a client
    // height of 342 leave 45, and a caption frame of 25 brings the menu to 20. Without a caption
    // nothing is taken off, so any border stays in the answer.
    int height = (outer.bottom - outer.top) - (client.bottom - client.top);
    if (caption) height -= CaptionFrameHeight();
    return height;
}

void ToggleMenuBar(win::HWND window) {
    // The plug-in has no frame window: a menu loaded for none would be lost.
    if (!win::IsWindow(window)) return;
    gMenuChanging = 1;
    if (win::HMENU menu = win::GetMenu(window)) {
        // Once taken off the window, a menu is no longer destroyed along with it, so it has to be
        // destroyed here.
        win::SetMenu(window, 0);
        win::DestroyMenu(menu);
    } else {
        win::SetMenu(window, win::LoadMenu(gInstance, "SW"));
        BuildExtrasMenu(gExtrasList, window);
    }
    gMenuChanging = 0;
    win::DrawMenuBar(window);
    // The menu takes its room from the client area, so the window is resized to keep the full card
    // height visible with or without it.
    FitWindowHeight(window, GetMenuBarHeight(window), gCardHeight);
}

void ToggleMenuBarIfUnlocked(Handle stackHeader) {
    // The default of 1 treats an unreadable header as locked, which leaves the menu bar as it is.
    if (!stackHeader || StackHeaderWord(stackHeader, stack_header::kLocked, 1) != 0) return;
    ToggleMenuBar(gFrameWindow);
    RedrawMenuBar(gFrameWindow);
}

void RedrawMenuBar(win::HWND window) {
    if (win::GetMenu(window)) win::DrawMenuBar(window);
}

void DestroyPlayerMenus(win::HWND window) {
    for (win::HWND w : {window, gStandaloneTwinWindow}) {
        if (!w) continue;
        // If both entries are the same window, the second pass finds no menu, so nothing is
        // destroyed twice.
        if (win::HMENU menu = win::GetMenu(w)) {
            win::SetMenu(w, 0);
            win::DestroyMenu(menu);
        }
    }
}

void FrameMenuBar(win::HWND window) {
    if (WindowHasCaption(window)) return;
    int menuHeight = GetMenuBarHeight(window);
    if (menuHeight <= 0) return;
    win::RECT outer;
    win::GetWindowRect(window, &outer);
    // A window device context starts at the outer corner of the window, so the strip at 0, 0
    // covers the menu; one for the client area could not reach it.
    win::HDC dc = win::GetWindowDC(window);
    win::RECT strip{0, 0, outer.right - outer.left, menuHeight};
    win::FrameRect(dc, &strip, win::HBRUSH(win::GetStockObject(win::BLACK_BRUSH)));
    win::ReleaseDC(window, dc);
}

int GetStackTimersFlag(Handle stackHeader, int defaultValue) {
    return StackHeaderWord(stackHeader, stack_header::kTimersOn, defaultValue);
}

uint32_t MeasureText(win::HDC dc, const char* text, int length) {
    win::SIZE size;
    win::GetTextExtentPoint32(dc, text, length, &size);
    // Width in the low word, height in the high word: 100 by 16 gives 0x00100064. Widths above
    // 65535 lose their upper bits.
    return (uint32_t(size.cx) & 0xFFFF) | (uint32_t(size.cy) << 16);
}

win::POINT PointFromLParam(win::LPARAM lParam) {
    // These macros keep the sign, so a point left of or above the client area stays negative: a
    // low word of 0xFFFF gives -1, not 65535.
    return win::POINT{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)};
}

void GetDIBResourceSize(win::HINSTANCE module, const char* name, int* width, int* height) {
    size_t size = 0;
    const uint8_t* data = win::FindResourceData("DIB", name, &size);
    int w = 0;
    int h = 0;
    // The width and height of a bitmap that begins with its 14-byte file header are at offsets 18
    // and 22. The last read ends at 22 + 4 = 26, hence the limit. Missing or shorter data gives 0
    // by 0, and a negative height is passed on as it is.
    if (data && size >= 26) {
        w = int32_t(GetLE32(data + 18));
        h = int32_t(GetLE32(data + 22));
    }
    if (width) *width = w;
    if (height) *height = h;
}

void AlertRegisterClass(win::HINSTANCE module, const char* className) {
    char prefix[80];
    win::LoadString(module, kRegisterClassFailed, prefix, sizeof prefix);
    char text[256];
    std::snprintf(text, sizeof text, "%s%s", prefix, className ? className : "");
    ErrorBox(text);
}

void EndTextEditing() {
    EndTextTool();
    DeactivateField();
}

int IsToolClickBlocked() { return 0; }
int GetToolPaletteFlag() { return gToolPaletteFlag; }
int ToggleToolPaletteFlag() {
    gToolPaletteFlag = !gToolPaletteFlag;
    return gToolPaletteFlag;
}
int GetPlayerFlagA() { return 0; }
int GetPlayerFlagB() { return 0; }

namespace {

// Loaded when the dialog starts, drawn at each repaint and deleted when the dialog is destroyed.
win::HBITMAP gSplashBitmap = 0;

// The splash's timer is its own window's, so the player's handler, which
// takes every timer of the player window, never sees it.
win::INT_PTR SplashDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    switch (message) {
    case win::WM_INITDIALOG: {
        gSplashBitmap = win::LoadBitmap(gInstance, "PLAYEREND");
        if (!gSplashBitmap) {
            // Makes ShowEndSplash answer 16, while a splash that ran its time answers 0.
            win::EndDialog(dialog, 16);
            return win::TRUE;
        }
        win::BITMAP bm;
        win::GetObject(gSplashBitmap, sizeof bm, &bm);
        // The dialog is enlarged by its edges so the bitmap fits inside: with a frame of 3 and a
        // border of 1, a width of 400 becomes 400 + 2 * (3 + 1) = 408.
        int w =
            bm.bmWidth + 2 * (win::GetSystemMetrics(win::SM_CXFIXEDFRAME) + win::GetSystemMetrics(win::SM_CXBORDER));
        int h =
            bm.bmHeight + 2 * (win::GetSystemMetrics(win::SM_CYFIXEDFRAME) + win::GetSystemMetrics(win::SM_CYBORDER));
        win::MoveWindow(dialog, (win::GetSystemMetrics(win::SM_CXSCREEN) - w) / 2,
                        (win::GetSystemMetrics(win::SM_CYSCREEN) - h) / 2, w, h, win::FALSE);
        // lParam is the last argument of DialogBoxParam, here the time in milliseconds that
        // ShowEndSplash passes.
        win::SetTimer(dialog, kSplashTimerId, win::UINT(lParam), nullptr);
        return win::TRUE;
    }
    case win::WM_PAINT: {
        win::PAINTSTRUCT ps;
        // BeginPaint also marks the area as drawn; without it WM_PAINT would keep coming back.
        win::HDC dc = win::BeginPaint(dialog, &ps);
        win::HDC mem = win::CreateCompatibleDC(dc);
        win::HGDIOBJ old = win::SelectObject(mem, gSplashBitmap);
        win::BITMAP bm;
        win::GetObject(gSplashBitmap, sizeof bm, &bm);
        win::BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, mem, 0, 0, win::SRCCOPY);
        // The bitmap must leave the memory context before that is deleted, and a bitmap still
        // selected could not be deleted in WM_DESTROY.
        win::SelectObject(mem, old);
        win::DeleteDC(mem);
        win::EndPaint(dialog, &ps);
        return win::TRUE;
    }
    case win::WM_TIMER:
        if (wParam == kSplashTimerId) {
            win::KillTimer(dialog, kSplashTimerId);
            win::EndDialog(dialog, 0);
        }
        return win::TRUE;
    case win::WM_DESTROY:
        if (gSplashBitmap) win::DeleteObject(gSplashBitmap);
        gSplashBitmap = 0;
        return win::FALSE;
    }
    return win::FALSE;
}

}  // namespace

win::INT_PTR ShowEndSplash(win::HWND owner) {
    // The dialog is modal, so this returns only once the splash has ended.
    return win::DialogBoxParam(gInstance, "SW_PLAYER_SPLASH", owner, SplashDialogProc, kEndSplashTime);
}

win::HMODULE LoadPlayerDLL(const char* fileName) {
    int slot = 0;
    while (slot < kPlayerDLLCount && gPlayerDLLs[slot]) ++slot;
    // With all slots taken the library is not loaded at all, so no module is held that
    // FreePlayerDLLs would miss.
    if (slot == kPlayerDLLCount) return 0;
    // Keeps the system from showing its own error box for a missing file. The mode belongs to the
    // whole process, so the old one is put back right after the load.
    win::UINT oldMode = win::SetErrorMode(win::SEM_FAILCRITICALERRORS | win::SEM_NOOPENFILEERRORBOX);
    win::HMODULE module = win::LoadLibrary(fileName);
    win::SetErrorMode(oldMode);
    // A failed load stores 0, which leaves the slot free for the next call.
    gPlayerDLLs[slot] = module;
    return module;
}

void FreePlayerDLL(win::HMODULE module) {
    if (!module) return;
    for (int i = 0; i < kPlayerDLLCount; ++i)
        if (gPlayerDLLs[i] == module) {
            // Close the gap: the shut-down stops at the first empty slot.
            std::move(gPlayerDLLs + i + 1, gPlayerDLLs + kPlayerDLLCount, gPlayerDLLs + i);
            // The move leaves the last slot holding a second copy of its module, so it is emptied.
            // One slot goes per call, which fits a library loaded twice: it has two slots and
            // needs two releases.
            gPlayerDLLs[kPlayerDLLCount - 1] = 0;
            break;
        }
    win::FreeLibrary(module);
}

void FreePlayerDLLs() {
    for (int i = 0; i < kPlayerDLLCount && gPlayerDLLs[i]; ++i) {
        win::FreeLibrary(gPlayerDLLs[i]);
        gPlayerDLLs[i] = 0;
    }
}

void ResetPlayerShellState() {
    // The windows, bitmaps and libraries go with the platform's reset.
    gFrameWindow = gStandaloneTwinWindow = 0;
    gMenuChanging = 0;
    gFirstFit = 1;
    std::memset(gIdentityColorMap, 0, sizeof gIdentityColorMap);
    std::memset(gIdentityColorMap2, 0, sizeof gIdentityColorMap2);
    gExtrasList = 0;
    // With the started flag down, the next attach runs the one-time set-up again, and the release
    // at unload does nothing if no attach follows.
    gPlayerStarted = gPlayerAttached = 0;
    gSavedPlayerProc = nullptr;
    gToolPaletteFlag = 0;
    std::memset(gPlayerDLLs, 0, sizeof gPlayerDLLs);
    gDrawingToWindow = 0;
    gSplashBitmap = 0;
    // The job's resources are released before the fresh value overwrites the only record of them.
    FreePrinterInfo(&gPrintJob);
    gPrintJob = PrintJob{};
}
