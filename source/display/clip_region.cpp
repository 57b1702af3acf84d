/*
 * Holds a single GDI region for what the display list leaves free on the card. A rebuild starts
 * from a rectangle of the display's size and subtracts each node's region in list order. The held
 * region belongs to this code, and GetClipRegion lends the handle without a copy.
 */
#include "display/clip_region.h"
#include "display/display_state.h"

#include "display/display_list.h"
#include "host/alerts.h"
#include "host/player_globals.h"
#include "host/string_table.h"
#include "platform/win/drawing/gdi.h"
#include "string_ids.h"

namespace {

win::HRGN gClipRegion = 0;

constexpr unsigned kNoRamForScreen = kStrInitNoScreenRam;
constexpr unsigned kCombineFailed = kStrCombineRgnFailed;

void Report(unsigned id) {
    char text[256];
    GetIndString(id, text, sizeof text);
    ErrorBox(text);
}

// Deletes the held region first, so the region already held must never be passed in.
void Replace(win::HRGN region) {
    if (gClipRegion) win::DeleteObject(gClipRegion);
    gClipRegion = region;
}

}  // namespace

void CreateClipRegion() {
    Replace(0);
    win::HDC dc = win::GetDC(gPlayerWindow);
    int width = win::GetDeviceCaps(dc, win::HORZRES);
    int height = win::GetDeviceCaps(dc, win::VERTRES);
    if (dc) win::ReleaseDC(gPlayerWindow, dc);
    win::HRGN region = win::CreateRectRgn(0, 0, width, height);
    if (!region) {
        Report(kNoRamForScreen);
        return;
    }
    gClipRegion = region;
    for (DataBaseHandle h = GetDataBaseList(); h;) {
        DataBaseNode* node = LockNode(h);
        if (!node) break;
        if (node->region) {
            // CombineRgn needs an existing region to write its result into.
            win::HRGN next = win::CreateRectRgn(0, 0, 0, 0);
            if (!next || win::CombineRgn(next, gClipRegion, node->region, win::RGN_DIFF) == win::ERROR)
                Report(kCombineFailed);
            // The new region replaces the old one either way.
            if (next) Replace(next);
        }
        // Read while the node is still locked.
        DataBaseHandle after = node->next;
        UnlockNode(h);
        h = after;
    }
}

win::HRGN GetClipRegion() { return gClipRegion; }

void ResetClipRegion(int width, int height) { Replace(win::CreateRectRgn(0, 0, width, height)); }

void DisposeClipRegion() { Replace(0); }

void ResetClipRegionState() { gClipRegion = 0; }
