/*
 * Re-renders the open stack for another card size and shows how far that work has got.
 * ConvertStack drives it: it compares the two headers, tests memory, puts the new header in
 * gStackHeader, lets ChangeCardSize resize the window and screen bitmap, then runs ConvertAllCards
 * twice, from screen depth to conversion depth and back. The card size globals, the stack header
 * and the screen bitmap are shared state, so they change before the first pass. The progress box
 * keeps its counters in globals, which its dialog procedure reads whenever it must redraw.
 */
#include "document/stack_conversion.h"
#include "document/document_state.h"

#include <cmath>
#include <cstring>

#include "display/clip_region.h"
#include "display/screen_bitmap.h"
#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/object_lookup.h"
#include "document/picture_conversion.h"
#include "document/stack_header.h"
#include "document/stack_save.h"
#include "host/alerts.h"
#include "host/player_globals.h"
#include "host/player_startup.h"
#include "host/stack_changes.h"
#include "host/window_helpers.h"
#include "objects/object_editing.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/memory.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

int16_t gConvertDepth = 0;
uint32_t gConvertingStack = 0;

namespace {

constexpr int kProgressText = 500;
constexpr uint32_t kDialogFrame = 0x00400000;

// Zero while no box is open. The counters below live on after the box is closed, so they can still
// be asked for.
win::HWND gProgressBox = 0;
int gProgressDone = 0, gProgressSteps = 0;

win::INT_PTR ProgressProc(win::HWND dialog, win::UINT message, win::WPARAM, win::LPARAM) {
    switch (message) {
    case win::WM_INITDIALOG:
        gProgressDone = 0;
        CenterWindowOnScreen(dialog);
        DrawProgressBar(dialog, gProgressSteps, 0);
        return win::TRUE;
    case win::WM_PAINT: {
        win::PAINTSTRUCT ps;
        // The empty BeginPaint and EndPaint pair marks the window as painted, without which
        // Windows would keep sending WM_PAINT. The bar is then drawn through a device context of
        // its own.
        win::BeginPaint(dialog, &ps);
        win::EndPaint(dialog, &ps);
        DrawProgressBar(dialog, gProgressSteps, gProgressDone);
        return win::TRUE;
    }
    default: return win::FALSE;
    }
}

struct Size {
    int depth, width, height;
};

// Reads the fields in host order, so the header must have been converted already. A header shorter
// than the full size is refused and leaves size unset.
bool ReadSize(Handle header, Size* size) {
    HandleLock l(header);
    if (!l || GetHandlSize(header) < stack_header::kSize) return false;
    size->depth = int16_t(GetNative16(l.get() + stack_header::kDepth));
    size->width = int16_t(GetNative16(l.get() + stack_header::kCardWidth));
    size->height = int16_t(GetNative16(l.get() + stack_header::kCardHeight));
    return true;
}

// Copies bytes between two existing blocks, so gStackHeader stays the same handle while its
// contents change.
bool CopyHeader(Handle to, Handle from) {
    HandleLock t(to), f(from);
    if (!t || !f || GetHandlSize(to) < stack_header::kSize || GetHandlSize(from) < stack_header::kSize) return false;
    std::memcpy(t.get(), f.get(), stack_header::kSize);
    return true;
}

void ShowPlayer(win::HWND window, int show) {
    if (window) win::ShowWindow(window, show ? win::SW_SHOW : win::SW_HIDE);
}

}  // namespace

int16_t GetConvertDepth() { return gConvertDepth; }

void SetConvertDepth(int depth) {
    int screen = GetScreenDepth();
    // Limits from above only: on an 8-bit screen a request for 24 gives 8, and a request for 4
    // stays 4.
    gConvertDepth = int16_t(depth > screen ? screen : depth);
}

int InitConvertDepth() {
    gConvertDepth = int16_t(GetScreenDepth());
    return gConvertDepth;
}

// A probe, not a reservation: the block is freed before returning, so later allocations must still
// check for failure.
int CanAllocate(uint64_t size) {
    if (size > 0x7FFFFFF0u) return 0;
    win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE, size_t(size));
    if (!block) return 0;
    win::GlobalFree(block);
    return 1;
}

int ChangeCardSize(win::HWND window, int depth, int width, int height) {
    win::HDC dc = win::GetDC(window);
    // Two trial bitmaps must exist at the same time before any global is touched. After deletion a
    // and b serve only as flags for whether each was made.
    win::HBITMAP a = dc ? win::CreateCompatibleBitmap(dc, width, height) : 0;
    win::HBITMAP b = a ? win::CreateCompatibleBitmap(dc, width, height) : 0;
    if (a) win::DeleteObject(a);
    if (b) win::DeleteObject(b);
    if (dc) win::ReleaseDC(window, dc);
    if (!a || !b) return 1;
    int oldWidth = gCardWidth, oldHeight = gCardHeight;
    if (width != gCardWidth || height != gCardHeight) {
        gCardWidth = int16_t(width);
        gCardHeight = int16_t(height);
        gCardRect = win::RECT{0, 0, width, height};
        if (window) {
            // MoveWindow takes the outer size, so a framed window needs its borders and caption
            // added to the card size. With 1-pixel borders, a 512-pixel card needs a window 514
            // wide.
            int w = width, h = height;
            if (uint32_t(win::GetWindowLongPtr(window, win::GWL_STYLE)) & kDialogFrame) {
                w += 2 * win::GetSystemMetrics(win::SM_CXBORDER);
                h += win::GetSystemMetrics(win::SM_CYCAPTION) + 2 * win::GetSystemMetrics(win::SM_CYBORDER);
            }
            win::MoveWindow(window, (win::GetSystemMetrics(win::SM_CXSCREEN) - w) / 2,
                            (win::GetSystemMetrics(win::SM_CYSCREEN) - h) / 2, w, h, win::TRUE);
        }
    }
    // The old screen bitmap stays until the new one exists.
    win::HBITMAP old = GetScreenBitmap();
    // Kept for the failure path, where the clip region must again match the old bitmap and not the
    // new card size.
    int oldScreenWidth = 0, oldScreenHeight = 0, oldDepth = 0;
    GetScreenSize(&oldScreenWidth, &oldScreenHeight, &oldDepth);
    // From here the old bitmap is held only by the local variable: success deletes it, failure
    // puts it back.
    SetScreenBitmap(0);
    if (InitDataBase(window ? window : gPlayerWindow, width, height, depth, 0)) {
        if (old) win::DeleteObject(old);
        return 0;
    }
    SetScreenBitmap(old);
    ResetClipRegion(oldScreenWidth, oldScreenHeight);
    gCardWidth = int16_t(oldWidth);
    gCardHeight = int16_t(oldHeight);
    gCardRect = win::RECT{0, 0, oldWidth, oldHeight};
    return 1;
}

int ConvertStack(win::HWND window, Handle oldHeader, Handle newHeader) {
    Size from, to;
    // Both sizes are taken by value here, so overwriting gStackHeader later cannot disturb them,
    // even if it is one of the two handles passed in.
    if (!ReadSize(oldHeader, &from) || !ReadSize(newHeader, &to)) return 48;
    // A difference in depth alone starts no conversion.
    if (from.width == to.width && from.height == to.height) return 0;
    StackStats stats;
    GetStackStats(&stats);
    const double oldArea = double(from.depth) * from.width * from.height;
    // Estimates the change in card data from the change in bits per card. Going from 512 x 342 to
    // 1024 x 684 at one depth gives a ratio of 4, so three times cardBytes is asked for. The
    // absolute value makes a shrinking stack ask for room too, and a zero old area counts as no
    // change.
    const double ratio = oldArea > 0 ? double(to.depth) * to.width * to.height / oldArea : 1;
    const double need = std::fabs((ratio - 1) * stats.cardBytes);
    Handle current = gCurCard;
    if (!CanAllocate(uint64_t(need))) {
        AlertById(kStrNoMemoryToConvert);
    } else {
        ShowPlayer(window, 0);
        OpenProgressBox(window);
        Deselect(window);
        // With no card shown (an open) there is no screen to keep.
        if (current) SaveCardBackground(current);
        // The new header goes into gStackHeader before the resize is tried, so this copy is what a
        // failed resize restores.
        Handle saved = NewHandle(stack_header::kSize);
        if (!saved || !CopyHeader(saved, gStackHeader) || !CopyHeader(gStackHeader, newHeader)) {
            if (saved) DisposeHandle(saved);
            CloseProgressBox();
            ShowPlayer(window, 1);
            return 48;
        }
        if (ChangeCardSize(window, to.depth, to.width, to.height) != 0) {
            CopyHeader(gStackHeader, saved);
            CloseProgressBox();
            AlertById(kStrNoMemoryToConvert);
            ShowPlayer(window, 1);
        } else {
            const int screen = GetScreenDepth(), conversion = GetConvertDepth();
            // Both flags are set for the first pass alone. The second pass brings the cards back
            // to screen depth as ordinary work, so they must be cleared before it starts.
            gConvertingStack = gSaving = 1;
            ConvertAllCards(screen, conversion, to.width, to.height);
            gConvertingStack = gSaving = 0;
            ConvertAllCards(conversion, screen, to.width, to.height);
            CloseProgressBox();
            ShowPlayer(window, 1);
        }
        DisposeHandle(saved);
    }
    if (current) FlushCard(1);
    SetStackChanged();
    return 0;
}

win::HWND OpenProgressBox(win::HWND owner) {
    CloseProgressBox();
    // Set before the dialog is created, because WM_INITDIALOG arrives inside CreateDialogParam and
    // draws with this count. A stack of 30 cards has 60 steps.
    gProgressSteps = 2 * CountCards();
    gProgressDone = 0;
    gProgressBox = win::CreateDialogParam(gInstance, "INF_PROGRESS", owner, ProgressProc, 0);
    if (gProgressBox) win::ShowWindow(gProgressBox, win::SW_SHOW);
    return gProgressBox;
}

void CloseProgressBox() {
    if (gProgressBox) win::DestroyWindow(gProgressBox);
    gProgressBox = 0;
}

void StepProgressBox() {
    // Counts even when the box could not be created, so the reported progress stays right.
    ++gProgressDone;
    if (gProgressBox) DrawProgressBar(gProgressBox, gProgressSteps, gProgressDone);
}

int ProgressBoxSteps(int* done) {
    if (done) *done = gProgressDone;
    return gProgressSteps;
}

void DrawProgressBar(win::HWND dialog, int steps, int done) {
    win::HWND text = win::GetDlgItem(dialog, kProgressText);
    if (!text) return;
    win::RECT r;
    win::GetWindowRect(text, &r);
    // GetWindowRect answers in screen coordinates, while drawing needs the dialog's own. The bar
    // then takes the lower half of the text control's rectangle.
    win::POINT corner{r.left, r.top}, end{r.right, r.bottom};
    win::ScreenToClient(dialog, &corner);
    win::ScreenToClient(dialog, &end);
    win::RECT frame{corner.x, corner.y + (end.y - corner.y) / 2, end.x, end.y};
    win::HDC dc = win::GetDC(dialog);
    if (!dc) return;
    win::HBRUSH black = win::CreateSolidBrush(win::RGB(0, 0, 0));
    win::FrameRect(dc, &frame, black);
    if (black) win::DeleteObject(black);
    if (done > 0 && steps > 0) {
        // The 64-bit product cannot overflow, and the smaller of done and steps keeps the bar
        // inside its frame. With a frame 202 wide, 15 of 60 steps fill 200 * 15 / 60 = 50 pixels.
        int width = int(int64_t(frame.right - frame.left - 2) * std::min(done, steps) / steps);
        win::RECT bar{frame.left + 1, frame.top + 1, frame.left + 1 + width, frame.bottom - 1};
        win::HBRUSH grey = win::CreateSolidBrush(win::RGB(0x80, 0x80, 0x80));
        win::FillRect(dc, &bar, grey);
        if (grey) win::DeleteObject(grey);
    }
    win::ReleaseDC(dialog, dc);
}

void ResetStackConversionState() {
    CloseProgressBox();
    gProgressDone = gProgressSteps = 0;
}
