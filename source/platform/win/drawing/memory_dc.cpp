/*
 * Every selection saves the object it displaced, and the destructor plays those saves back before
 * deleting anything. If no context could be created, the selecting calls do nothing, while taken
 * objects are still deleted.
 */
#include "platform/win/drawing/memory_dc.h"

#include "platform/win/drawing/gdi.h"

namespace win {

MemoryDC::MemoryDC(HDC like) : dc_(CreateCompatibleDC(like)) {}

MemoryDC::MemoryDC(HDC like, HBITMAP bitmap, HPALETTE palette) : MemoryDC(like) {
    UsePalette(palette);
    Select(bitmap);
}

MemoryDC::MemoryDC(MemoryDC&& other) noexcept
    : dc_(other.dc_), oldPalette_(other.oldPalette_), selections_(other.selections_), owned_count_(other.owned_count_) {
    for (int i = 0; i < kMostSelections; ++i) {
        old_[i] = other.old_[i];
        owned_[i] = other.owned_[i];
    }
    // With no context and zero counts, the moved-from object's destructor has nothing to do.
    other.dc_ = 0;
    other.oldPalette_ = 0;
    other.selections_ = other.owned_count_ = 0;
}

MemoryDC::~MemoryDC() {
    if (dc_) {
        // Newest first, so the context ends up with its original objects.
        for (int i = selections_; i-- > 0;) SelectObject(dc_, old_[i]);
        if (oldPalette_) SelectPalette(dc_, oldPalette_, FALSE);
    }
    for (int i = 0; i < owned_count_; ++i) DeleteObject(owned_[i]);
    if (dc_) DeleteDC(dc_);
}

void MemoryDC::UsePalette(HPALETTE palette, bool realize) {
    if (!dc_ || !palette) return;
    HPALETTE old = SelectPalette(dc_, palette, FALSE);
    // Only the first predecessor is kept; later ones are palettes passed here.
    if (!oldPalette_) oldPalette_ = old;
    if (realize) RealizePalette(dc_);
}

bool MemoryDC::Select(HGDIOBJ object) {
    if (!dc_ || !object) return true;
    if (selections_ == kMostSelections) return false;
    if (HGDIOBJ old = SelectObject(dc_, object)) old_[selections_++] = old;
    return true;
}

bool MemoryDC::Take(HGDIOBJ object) {
    if (!object) return true;
    // Checked before ownership passes: a refused object stays the caller's.
    if (owned_count_ == kMostSelections || selections_ == kMostSelections) return false;
    owned_[owned_count_++] = object;
    return Select(object);
}

}  // namespace win
