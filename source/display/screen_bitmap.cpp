/*
 * Keeps one off-screen bitmap in which the window's picture is built, and lends out a device
 * context with that bitmap selected. InitDataBase must succeed before GetScreenDC gives anything
 * but 0, and each DC obtained is paired with a ReleaseScreenDC, as EraseBackground does. The
 * bitmap, its size and the shared DC live in file-level variables, so all callers work on the same
 * picture. The rectangle helpers fit coordinates to the recorded size or copy pixels between a DC
 * and a bitmap.
 */
#include "display/screen_bitmap.h"
#include "display/display_state.h"

#include "display/clip_region.h"
#include "display/palette.h"
#include "display/zoom_view.h"
#include "document/background_groups.h"
#include "document/card_list.h"
#include "host/alerts.h"
#include "host/player_globals.h"
#include "host/stack_changes.h"
#include "host/string_table.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/memory_dc.h"
#include "platform/win/system/memory.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

namespace {

win::HBITMAP gScreenBitmap = 0;
int gScreenWidth = 0;
int gScreenHeight = 0;
int gScreenDepth = 0;

win::HDC gScreenDC = 0;
// Number of GetScreenDC calls not yet released; the DC and the two old handles below mean
// something only while it is above 0.
int gScreenDCCount = 0;
win::HGDIOBJ gScreenDCOldBitmap = 0;
win::HPALETTE gScreenDCOldPalette = 0;

// A palette index, or 9999 for not chosen yet, which makes the next EraseBackground look up the
// index nearest white.
uint16_t gEraseColor = 9999;

constexpr unsigned kFailedToCreateDC = kStrInitNoDC;
constexpr unsigned kNoRamForScreen = kStrInitNoScreenRam;
constexpr unsigned kSaveImageNoDC = kStrSaveImageNoDC;
constexpr unsigned kSaveImageNoRam = kStrSaveImageNoRam;
constexpr unsigned kImageRectNoDC = kStrImageRectNoDC;
constexpr int kGroupEraseAlert = kStrEraseGroupBackground;

void Report(unsigned id) {
    char text[256];
    GetIndString(id, text, sizeof text);
    ErrorBox(text);
}

// 0 also stands for no palette selected, so ReleaseScreenDC knows there is nothing to put back.
win::HPALETTE SelectIfAny(win::HDC dc, win::HPALETTE palette) {
    return palette ? win::SelectPalette(dc, palette, win::FALSE) : 0;
}

void FillScreen(win::HDC dc, win::COLORREF colour, int right, int bottom) {
    win::HBRUSH brush = win::CreateSolidBrush(colour);
    win::HGDIOBJ oldBrush = win::SelectObject(dc, brush);
    win::HGDIOBJ oldPen = win::SelectObject(dc, win::GetStockObject(win::NULL_PEN));
    // With the null pen GDI fills one pixel less at the right and bottom, hence the larger limits
    // callers pass: for a width of 640, right is 641 and columns up to 639 are filled.
    win::Rectangle(dc, -1, -1, right, bottom);
    win::SelectObject(dc, oldPen);
    win::SelectObject(dc, oldBrush);
    if (brush) win::DeleteObject(brush);
}

}  // namespace

// The old bitmap goes first, so after a 0 return there is none, while GetScreenSize still gives
// the former size. No screen DC may be out at this point, since GDI will not delete a bitmap that
// is selected. The depth is only recorded; the bitmap takes its format from the window's DC.
int InitDataBase(win::HWND window, int width, int height, int depth, int report) {
    DeleteScreenBitmap();
    ResetClipRegion(width, height);
    if (width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF) {
        if (report) Report(kNoRamForScreen);
        return 0;
    }
    win::HDC windowDC = win::GetDC(window);
    win::MemoryDC memory(windowDC, 0, MainPalette);
    if (!windowDC || !memory.get()) {
        if (windowDC) win::ReleaseDC(window, windowDC);
        if (report) Report(kFailedToCreateDC);
        return 0;
    }
    // Made from the window's DC because a new memory DC holds a monochrome bitmap and would yield
    // another one. The two extra rows are not counted in gScreenHeight.
    win::HBITMAP bitmap = win::CreateCompatibleBitmap(windowDC, width, height + 2);
    if (!bitmap) {
        win::GlobalCompact(size_t(width) * size_t(height));
        bitmap = win::CreateCompatibleBitmap(windowDC, width, height + 2);
    }
    win::ReleaseDC(window, windowDC);
    if (!bitmap) {
        if (report) Report(kNoRamForScreen);
        return 0;
    }
    memory.Select(bitmap);
    FillScreen(memory.get(), win::PALETTERGB(255, 255, 255), width + 1, height + 2);
    gScreenBitmap = bitmap;
    gScreenWidth = width;
    gScreenHeight = height;
    gScreenDepth = depth;
    return 1;
}

win::HBITMAP GetScreenBitmap() { return gScreenBitmap; }

// Swaps the handle only: the former bitmap is not deleted, the recorded size stays, and a screen
// DC already out keeps the bitmap it has.
void SetScreenBitmap(win::HBITMAP bitmap) { gScreenBitmap = bitmap; }

int HasScreenBitmap() { return gScreenBitmap != 0; }

void GetScreenSize(int* width, int* height, int* depth) {
    if (width) *width = gScreenWidth;
    if (height) *height = gScreenHeight;
    if (depth) *depth = gScreenDepth;
}

// Only the first call creates a DC and uses hdc; nested calls get the same DC with whatever is
// selected in it, so each user must put back its own pens and brushes. The palette is also picked
// just then, so a new CardPalette shows up only after the count has fallen to 0.
win::HDC GetScreenDC(win::HDC hdc) {
    if (!gScreenBitmap) return 0;
    if (gScreenDCCount > 0) {
        ++gScreenDCCount;
        return gScreenDC;
    }
    win::HDC dc = win::CreateCompatibleDC(hdc);
    if (!dc) {
        Report(kNoRamForScreen);
        return 0;
    }
    gScreenDCOldPalette = SelectIfAny(dc, CardPalette ? CardPalette : MainPalette);
    gScreenDCOldBitmap = win::SelectObject(dc, gScreenBitmap);
    gScreenDC = dc;
    gScreenDCCount = 1;
    return dc;
}

void ReleaseScreenDC(win::HDC) {
    if (gScreenDCCount <= 0) return;
    if (--gScreenDCCount > 0) return;
    // The bitmap has to leave the DC before it can be deleted or selected into another one.
    if (gScreenDCOldBitmap) win::SelectObject(gScreenDC, gScreenDCOldBitmap);
    if (gScreenDCOldPalette) win::SelectPalette(gScreenDC, gScreenDCOldPalette, win::FALSE);
    win::DeleteDC(gScreenDC);
    gScreenDC = 0;
    gScreenDCOldBitmap = 0;
    gScreenDCOldPalette = 0;
}

// A rectangle wholly outside comes out inverted: on a 640 wide screen, 700 to 800 becomes left
// 700, right 640.
void ClipRectToScreen(win::RECT* r) {
    if (!r) return;
    if (r->left < 0) r->left = 0;
    if (r->top < 0) r->top = 0;
    if (r->right > gScreenWidth) r->right = gScreenWidth;
    if (r->bottom > gScreenHeight) r->bottom = gScreenHeight;
}

// Moves without resizing: at width 640, 600 to 700 becomes 540 to 640. Left and top are handled
// last, so a rectangle too big for the screen ends with its top left corner at 0.
void PinRectToScreen(win::RECT* r) {
    if (!r) return;
    if (r->right > gScreenWidth) win::OffsetRect(r, gScreenWidth - r->right, 0);
    if (r->bottom > gScreenHeight) win::OffsetRect(r, 0, gScreenHeight - r->bottom);
    if (r->left < 0) win::OffsetRect(r, -r->left, 0);
    if (r->top < 0) win::OffsetRect(r, 0, -r->top);
}

// The caller owns the bitmap returned. Its pixel 0,0 is the one at left, top of hdc; an empty
// rectangle gives 0 without a message.
win::HBITMAP SaveImageRect(win::HDC hdc, int left, int top, int right, int bottom) {
    if (right == left || bottom == top) return 0;
    win::MemoryDC memory(hdc, 0, MainPalette);
    if (!memory.get()) {
        Report(kSaveImageNoDC);
        return 0;
    }
    win::HBITMAP bitmap = win::CreateCompatibleBitmap(hdc, right - left, bottom - top);
    if (!bitmap) {
        Report(kSaveImageNoRam);
        return 0;
    }
    memory.Select(bitmap);
    win::BitBlt(memory.get(), 0, 0, right - left, bottom - top, hdc, left, top, win::SRCCOPY);
    return bitmap;
}

void ImageRectToDC(win::HDC hdc, win::HBITMAP bitmap, int left, int top, int right, int bottom, int sourceX,
                   int sourceY) {
    if (!bitmap || right == left || bottom == top) return;
    win::MemoryDC memory(hdc, bitmap, MainPalette);
    if (!memory.get()) {
        Report(kImageRectNoDC);
        return;
    }
    win::BitBlt(hdc, left, top, right - left, bottom - top, memory.get(), sourceX, sourceY, win::SRCCOPY);
}

// Reads the bitmap at the same left, top it writes to, so it needs one laid out like the whole
// screen. A bitmap from SaveImageRect starts at its own corner and goes through ImageRectToDC with
// source 0, 0.
void RestoreImageRect(win::HDC hdc, win::HBITMAP bitmap, int left, int top, int right, int bottom) {
    ImageRectToDC(hdc, bitmap, left, top, right, bottom, left, top);
}

void EraseBackground(int askGroup) {
    if (askGroup && gCurCard && IsGroupCard(gCurCard)) {
        int answer = DoAlert(gPlayerWindow, kGroupEraseAlert, 0, 1, 1);
        if (answer == kAlertButton3) return;
        // Button 3 has left with nothing changed; button 1 takes the card out of its group before
        // erasing, and any other answer erases with the group kept.
        if (answer == kAlertButton1) UngroupCard(gCurCard);
    }
    // Looked up once and then kept. The index belongs to the palette of that moment, so
    // ResetEraseColor is needed for a fresh lookup.
    if (gEraseColor == 9999)
        gEraseColor = MainPalette ? uint16_t(win::GetNearestPaletteIndex(MainPalette, win::RGB(255, 255, 255))) : 0;
    if (gScreenBitmap) {
        win::HDC windowDC = win::GetDC(gPlayerWindow);
        win::HDC screen = GetScreenDC(windowDC);
        if (screen) {
            win::COLORREF colour = MainPalette ? IndexToColorRef(gEraseColor) : win::RGB(255, 255, 255);
            win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, colour);
            win::HGDIOBJ oldPen = win::SelectObject(screen, pen);
            win::HBRUSH brush = win::CreateSolidBrush(colour);
            win::HGDIOBJ oldBrush = win::SelectObject(screen, brush);
            win::Rectangle(screen, 0, 0, gScreenWidth, gScreenHeight);
            // The old objects go back first, because GDI does not delete a selected pen or brush
            // and the DC may still be in use by an outer caller.
            win::SelectObject(screen, oldBrush);
            win::SelectObject(screen, oldPen);
            if (brush) win::DeleteObject(brush);
            if (pen) win::DeleteObject(pen);
            ReleaseScreenDC(screen);
        }
        if (windowDC) win::ReleaseDC(gPlayerWindow, windowDC);
    }
    if (gPlayerWindow) win::InvalidateRect(gPlayerWindow, nullptr, win::TRUE);
    if (GetZoomFactor() != 1) InvalidateZoomNav();
    SetCardChanged();
}

void ResetEraseColor() { gEraseColor = 9999; }

uint16_t GetEraseColor() { return gEraseColor; }

void SetEraseColor(uint16_t index) { gEraseColor = index; }

void DataBaseNop(win::HWND) {}

void DeleteScreenBitmap() {
    if (gScreenBitmap) win::DeleteObject(gScreenBitmap);
    gScreenBitmap = 0;
}

void DisposeScreenBitmap() { DeleteScreenBitmap(); }

// Forgets the handles without freeing them, unlike DeleteScreenBitmap, so anything still owned has
// to be released beforehand.
void ResetScreenBitmapState() {
    gScreenBitmap = 0;
    gScreenWidth = gScreenHeight = gScreenDepth = 0;
    gScreenDC = 0;
    gScreenDCCount = 0;
    gScreenDCOldBitmap = 0;
    gScreenDCOldPalette = 0;
    ResetEraseColor();
}
