/*
 * Allocates the two one-bit-per-pixel masks of a cursor and sets single bits in them, taking the
 * size from the system's cursor metrics at each call.
 */
#include "host/cursor_masks.h"

#include <algorithm>

#include "host/alerts.h"
#include "host/memory_helpers.h"
#include "host/string_table.h"
#include "platform/win/system/memory.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

namespace {

// A 32 x 32 cursor gives 4 x 32 = 128 bytes; a negative metric counts as 0.
size_t CursorMaskBytes() {
    return size_t(std::max(win::GetSystemMetrics(win::SM_CXCURSOR) / 8, 0)) *
           size_t(std::max(win::GetSystemMetrics(win::SM_CYCURSOR), 0));
}

}  // namespace

// The caller's handles are filled only after both blocks exist, so it never sees half a pair; when
// the second allocation fails, the first block is freed here.
win::BOOL CreateCursorBitmaps(win::HGLOBAL* andMask, win::HGLOBAL* xorMask) {
    if (andMask) *andMask = 0;
    if (xorMask) *xorMask = 0;
    if (!andMask || !xorMask) return win::FALSE;
    const size_t bytes = CursorMaskBytes();
    win::HGLOBAL a = GlobalAllocOrWarn(bytes);
    if (!a) return win::FALSE;
    win::HGLOBAL x = GlobalAllocOrWarn(bytes);
    if (!x) {
        char text[128];
        GetIndString(kStrNoXorBitmapRoom, text, sizeof text);
        ErrorBox(text);
        win::GlobalFree(a);
        return win::FALSE;
    }
    *andMask = a;
    *xorMask = x;
    return win::TRUE;
}

// Rows are cursor height / 8 bytes, as the masks were always laid out; a
// bit that would fall outside the block is not set.
void SetCursorMaskBit(uint8_t* mask, int x, int y) {
    const int rowBytes = win::GetSystemMetrics(win::SM_CYCURSOR) / 8;
    if (!mask || x < 0 || y < 0 || x >= rowBytes * 8) return;
    const size_t at = size_t(y) * size_t(rowBytes) + size_t(x / 8);
    if (at >= CursorMaskBytes()) return;
    // For x = 10 the byte is 1 within the row and the bit is 0x80 >> 2 = 0x20.
    mask[at] |= uint8_t(0x80u >> (x % 8));
}
