#include "media/offscreen.h"

#include <algorithm>
#include <cstring>

#include "display/dib_gdi.h"
#include "display/palette.h"
#include "display/screen_bitmap.h"
#include "document/colour_tables.h"
#include "host/player_globals.h"
#include "host/window_helpers.h"
#include "platform/win/drawing/memory_dc.h"
#include "platform/win/windows/window.h"

namespace {

int Width(const win::RECT* r) { return r->right - r->left; }
int Height(const win::RECT* r) { return r->bottom - r->top; }

// Where the mask is white the source shows; where black the destination
// stays: d := s ^ ((d ^ s) & ~mask), three passes over the destination.
void CopyOffscreenMasked(Offscreen* s, Offscreen* d, const win::RECT* sourceRect, const win::RECT* destRect,
                         win::HBITMAP mask) {
    // The mask is read from its own corner, unless both rectangles are equal: then it covers the
    // whole picture and is read at the same place. With both at (10, 20) reading starts at mask
    // pixel (10, 20), otherwise at (0, 0).
    int mx = 0, my = 0;
    if (sourceRect == destRect || win::EqualRect(sourceRect, destRect)) mx = sourceRect->left, my = sourceRect->top;
    // Only the part inside the destination is worked on.
    win::RECT dest{destRect->left, destRect->top, destRect->left + Width(sourceRect),
                   destRect->top + Height(sourceRect)};
    // The size comes from the source rectangle, so a masked copy never stretches. What is cut off
    // at the left or top must move the source and mask origins too: a destination starting at -5
    // gives cutX 5, and all three then begin five pixels further in.
    win::RECT bounds{0, 0, d->info.bmWidth, d->info.bmHeight}, inside;
    if (!win::IntersectRect(&inside, &dest, &bounds)) return;
    int cutX = inside.left - dest.left, cutY = inside.top - dest.top;
    int sx = sourceRect->left + cutX, sy = sourceRect->top + cutY;
    mx += cutX, my += cutY;
    int x = inside.left, y = inside.top, w = Width(&inside), h = Height(&inside);
    // In one pass where the drawing layer can.
    if (win::MaskBlt(d->dc, x, y, w, h, s->dc, sx, sy, mask, mx, my, win::MAKEROP4(win::SRCCOPY, win::DSTCOPY))) return;
    win::MemoryDC m(d->dc, mask);
    if (!m) return;
    // White and black are the all-ones and all-zero pixels at every depth
    // (the static colours at 8 bits).
    win::COLORREF text = win::SetTextColor(d->dc, win::RGB(0, 0, 0));
    // A blit from a one-bit to a colour context turns 0 bits into the text colour and 1 bits into
    // the background colour. These two settings therefore make the mask expand to pure black and
    // white; other colours would spoil the bit arithmetic below.
    win::COLORREF back = win::SetBkColor(d->dc, win::RGB(255, 255, 255));
    // Destination AND NOT source. For d = 0x0F and s = 0x3C the first pass leaves 0x33. Under
    // white the second pass gives 0 and the third 0x3C, the source; under black 0x33 survives and
    // the third pass gives 0x0F back.
    constexpr win::DWORD kAndNotSource = 0x00220326;
    win::BitBlt(d->dc, x, y, w, h, s->dc, sx, sy, win::SRCINVERT);
    win::BitBlt(d->dc, x, y, w, h, m.get(), mx, my, kAndNotSource);
    win::BitBlt(d->dc, x, y, w, h, s->dc, sx, sy, win::SRCINVERT);
    win::SetTextColor(d->dc, text);
    win::SetBkColor(d->dc, back);
}

}  // namespace

// The description is cleared first, so a record without a bitmap, or one the system can't
// describe, ends with size and depth 0. The bits pointer is left out on purpose and stays 0.
void DescribeOffscreenBitmap(Offscreen* r) {
    r->info = OffscreenBitmap{};
    win::BITMAP bm{};
    if (!r->bitmap || !win::GetObject(r->bitmap, sizeof bm, &bm)) return;
    r->info = {bm.bmType, bm.bmWidth, bm.bmHeight, bm.bmWidthBytes, bm.bmPlanes, bm.bmBitsPixel, 0};
}

// Asked afresh on each call: a window record picks up a changed card palette the next time it is
// set, while a memory record keeps the one it was created with.
win::HPALETTE SpritePalette() { return CardPalette ? CardPalette : MainPalette; }

// Returns 0, or -1 with an empty record. The bitmap is not selected yet, so SetOffscreen must come
// before drawing. With makeBitmap 0 the caller gets a context alone and can put a bitmap in the
// record later, as FlipBitmapRect does.
int NewOffscreen(Offscreen* out, const win::RECT* rect, int depth, int makeBitmap) {
    *out = Offscreen{};
    win::HDC window = win::GetDC(gPlayerWindow);
    win::HDC dc = win::CreateCompatibleDC(window);
    if (!dc) {
        win::ReleaseDC(gPlayerWindow, window);
        return -1;
    }
    out->dc = dc;
    if (makeBitmap) {
        // An empty rectangle counts as a failure. The colour bitmap is made compatible with the
        // window's context, because a fresh memory context holds a one-bit bitmap and would yield
        // another one-bit bitmap.
        int w = Width(rect), h = Height(rect);
        out->bitmap = w > 0 && h > 0 ? (depth == 1 ? win::CreateBitmap(w, h, 1, 1, nullptr)
                                                   : win::CreateCompatibleBitmap(window, w, h))
                                     : 0;
        win::ReleaseDC(gPlayerWindow, window);
        if (!out->bitmap) {
            win::DeleteDC(dc);
            *out = Offscreen{};
            return -1;
        }
        DescribeOffscreenBitmap(out);
    } else {
        win::ReleaseDC(gPlayerWindow, window);
        // Without a bitmap to describe, the screen's depth stands in, which also decides about the
        // palette below. The size is the rectangle's right and bottom, so it is meant to start at
        // (0, 0).
        out->info.bmBitsPixel = win::WORD(GetScreenDepth());
        out->info.bmWidth = rect->right;
        out->info.bmHeight = rect->bottom;
        out->info.bmPlanes = 1;
    }
    // This is the depth asked for, not the real one: 24 is recorded as 32, and the bitmap has the
    // screen's format for anything but 1. The real depth is info.bmBitsPixel.
    out->depth = uint16_t(depth == 1 || depth == 8 || depth == 16 ? depth : 32);
    if (out->info.bmBitsPixel == 8) {
        // The palette is borrowed, so ownsPalette stays 0 and disposal leaves it alone. The
        // previous one is kept to be selected back before the context is deleted.
        out->palette = SpritePalette();
        if (out->palette) {
            out->oldPalette = win::SelectPalette(dc, out->palette, win::FALSE);
            win::RealizePalette(dc);
        }
    }
    return 0;
}

// Makes a record on the heap, to be freed with FreeWindowOffscreen. It holds no context between
// uses; SetOffscreen fetches one each time. A window with an empty client area gives -1 and a null
// *out.
int NewWindowOffscreen(win::HWND window, Offscreen** out) {
    *out = nullptr;
    auto* r = new Offscreen{};
    win::RECT client{};
    win::GetClientRect(window, &client);
    win::HDC dc = win::GetDC(window);
    if (dc && client.right > 0 && client.bottom > 0)
        r->bitmap = win::CreateCompatibleBitmap(dc, client.right, client.bottom);
    if (!r->bitmap) {
        if (dc) win::ReleaseDC(window, dc);
        delete r;
        return -1;
    }
    DescribeOffscreenBitmap(r);
    r->depth = uint16_t(r->info.bmBitsPixel);
    if (r->info.bmBitsPixel == 8 && SpritePalette()) {
        // The palette is realized once here and then taken out again, since the context goes back
        // to the window right after. The record's palette field stays 0.
        win::HPALETTE old = win::SelectPalette(dc, SpritePalette(), win::FALSE);
        win::RealizePalette(dc);
        win::SelectPalette(dc, old, win::FALSE);
    }
    r->window = window;
    win::ReleaseDC(window, dc);
    *out = r;
    return 0;
}

// Gives the copy its own context and bitmap, and its own palette where the source owns one or is
// 8-bit. The copy starts out not selected, whatever state the source is in. On failure the
// destination is left empty.
int DuplicateOffscreen(const Offscreen* source, Offscreen* destination) {
    *destination = *source;
    // The plain copy above brought in the source's handles. Clearing them, and the ownership flag,
    // before anything can fail keeps a later dispose of the copy from freeing what belongs to the
    // source.
    destination->selected = 0;
    destination->oldBitmap = 0;
    destination->oldPalette = 0;
    destination->ownsPalette = 0;
    destination->bitmap = 0;
    if (!source->window) {
        win::HDC window = win::GetDC(gPlayerWindow);
        destination->dc = win::CreateCompatibleDC(window);
        win::ReleaseDC(gPlayerWindow, window);
        if (!destination->dc) {
            *destination = Offscreen{};
            return -1;
        }
    } else {
        destination->dc = 0;
    }
    // A picture's own palette (one of a PixPak at any depth) is the copy's
    // own too: it must not outlive the source's.
    if ((destination->info.bmBitsPixel == 8 || source->ownsPalette) && source->palette) {
        destination->palette = DuplicatePalette(source->palette);
        destination->ownsPalette = destination->palette ? 1 : 0;
        if (destination->palette && destination->dc && destination->info.bmBitsPixel == 8) {
            destination->oldPalette = win::SelectPalette(destination->dc, destination->palette, win::FALSE);
            win::RealizePalette(destination->dc);
        }
    }
    destination->bitmap = CopyBitmap(source->bitmap);
    // A source without a bitmap is no failure; the copy then has none either. If the copying
    // itself failed, the context and palette made so far are released.
    if (source->bitmap && !destination->bitmap) {
        DisposeOffscreen(destination);
        return -1;
    }
    return 0;
}

// The order matters: GDI does not delete a bitmap that is still selected in a context, so the
// record is restored and the old palette put back first. The shared screen bitmap and borrowed
// palettes are left alone. The record ends empty, so a second call finds nothing to free.
void DisposeOffscreen(Offscreen* r) {
    if (!r) return;
    EndOffscreen(r);
    if (r->dc && !r->window && r->oldPalette) win::SelectPalette(r->dc, r->oldPalette, win::FALSE);
    if (r->bitmap && r->bitmap != GetScreenBitmap()) win::DeleteObject(r->bitmap);
    if (r->ownsPalette && r->palette) win::DeleteObject(r->palette);
    if (r->dc && !r->window) win::DeleteDC(r->dc);
    *r = Offscreen{};
}

void FreeWindowOffscreen(Offscreen* r) {
    if (!r) return;
    DisposeOffscreen(r);
    delete r;
}

// Calls are not counted: a second one does nothing, and a single RestoreOffscreen undoes them all.
// That is why callers in this file note the flag before setting.
void SetOffscreen(Offscreen* r) {
    if (!r || r->selected) return;
    if (r->window) {
        // A window draws through its own context; its bitmap only gives the size.
        r->dc = win::GetDC(r->window);
        if (r->info.bmBitsPixel == 8 && SpritePalette()) {
            r->oldPalette = win::SelectPalette(r->dc, SpritePalette(), win::FALSE);
            win::RealizePalette(r->dc);
        }
        r->selected = 1;
        return;
    }
    if (r->bitmap) r->oldBitmap = win::SelectObject(r->dc, r->bitmap);
    r->selected = 1;
}

int BeginOffscreen(Offscreen* r) {
    SetOffscreen(r);
    return 1;
}

// Undoes SetOffscreen. A window record loses its context here, so r->dc must not be kept beyond
// this call. A memory record keeps both its context and its selected palette until it is disposed.
void RestoreOffscreen(Offscreen* r) {
    if (!r || !r->selected) return;
    if (r->window) {
        if (r->oldPalette) win::SelectPalette(r->dc, r->oldPalette, win::FALSE);
        r->oldPalette = 0;
        win::ReleaseDC(r->window, r->dc);
        r->dc = 0;
    } else if (r->oldBitmap) {
        win::SelectObject(r->dc, r->oldBitmap);
        r->oldBitmap = 0;
    }
    r->selected = 0;
}

void EndOffscreen(Offscreen* r) { RestoreOffscreen(r); }

void GetOffscreenRect(const Offscreen* r, win::RECT* rect) { *rect = {0, 0, r->info.bmWidth, r->info.bmHeight}; }
int GetOffscreenDepth(const Offscreen* r) { return r->depth; }
int GetOffscreenBitsPixel(const Offscreen* r) { return r->info.bmBitsPixel; }
int GetOffscreenRowBytes(const Offscreen* r) { return r->info.bmWidthBytes; }

// Gives null for a missing handle or one too small to hold a record. The pointer is good until
// UnlockOffscreen.
Offscreen* LockOffscreen(Handle h) {
    if (!h || GetHandlSize(h) < sizeof(Offscreen)) return nullptr;
    return reinterpret_cast<Offscreen*>(HLock(h));
}

void UnlockOffscreen(Handle h) {
    if (h) HUnlock(h);
}

// Only the record's bytes are copied, so both records name the same bitmap, context and palette.
// Just one of the two may be disposed.
Handle NewOffscreenHandle(const Offscreen* r) {
    Handle h = NewHandle(sizeof(Offscreen));
    if (!h) return 0;
    std::memcpy(HLock(h), r, sizeof *r);
    HUnlock(h);
    return h;
}

void DisposeOffscreenHandle(Handle h) {
    if (!h) return;
    if (Offscreen* r = LockOffscreen(h)) DisposeOffscreen(r);
    DisposeHandle(h);
}

void CopyOffscreenRect(Offscreen* s, Offscreen* d, const win::RECT* sr, const win::RECT* dr, win::HBITMAP mask) {
    CopyOffscreenBits(s, d, sr, dr, mask, 0);
}

// Does nothing when either side lacks a bitmap or a context, as a window record does while it is
// not set. The records are not set here. With a mask the destination's size is ignored and the
// source's used.
void CopyOffscreenBits(Offscreen* s, Offscreen* d, const win::RECT* sr, const win::RECT* dr, win::HBITMAP mask, int) {
    if (!s || !d || !s->bitmap || !d->bitmap || !s->dc || !d->dc) return;
    if (mask) {
        CopyOffscreenMasked(s, d, sr, dr, mask);
        return;
    }
    if (Width(sr) == Width(dr) && Height(sr) == Height(dr))
        win::BitBlt(d->dc, dr->left, dr->top, Width(dr), Height(dr), s->dc, sr->left, sr->top, win::SRCCOPY);
    else
        win::StretchBlt(d->dc, dr->left, dr->top, Width(dr), Height(dr), s->dc, sr->left, sr->top, Width(sr),
                        Height(sr), win::SRCCOPY);
}

// The record takes over the bitmap and deletes the former one, unless it is the same or the
// screen's. A set record is restored around the change, since the old bitmap can't be deleted
// while selected.
void SetOffscreenBitmap(Offscreen* r, win::HBITMAP bitmap) {
    bool was = r->selected;
    if (was) RestoreOffscreen(r);
    if (r->bitmap && r->bitmap != bitmap && r->bitmap != GetScreenBitmap()) win::DeleteObject(r->bitmap);
    r->bitmap = bitmap;
    DescribeOffscreenBitmap(r);
    if (was) SetOffscreen(r);
}

// Hands the bitmap to the caller, who must delete it. Restoring first takes it out of the context,
// so that it can be selected elsewhere. The size in info stays as it was.
int DetachOffscreenBitmap(Offscreen* r, int, win::HBITMAP* bitmap, int) {
    *bitmap = 0;
    if (!r->bitmap) return -1;
    RestoreOffscreen(r);
    *bitmap = r->bitmap;
    r->bitmap = 0;
    return 0;
}

int GetOffscreenColorTable(const Offscreen* r, Handle* colourTable) {
    *colourTable = PaletteToCTab(r->palette, 0);
    return *colourTable ? 0 : -1;
}

int SetOffscreenColorTable(Offscreen* r, Handle colourTable) {
    uint32_t length = GetHandlSize(colourTable);
    const uint8_t* table = HLock(colourTable);
    win::HPALETTE palette = table ? CTabToPalette(table, length) : 0;
    HUnlock(colourTable);
    if (!palette) return -1;
    if (r->dc && !r->window) {
        win::HPALETTE old = win::SelectPalette(r->dc, palette, win::FALSE);
        // Only the first palette displaced is remembered. On a second change the displaced one is
        // the record's own, deleted just below, and must not be selected again on disposal.
        if (!r->oldPalette) r->oldPalette = old;
        win::RealizePalette(r->dc);
    }
    if (r->ownsPalette && r->palette) win::DeleteObject(r->palette);
    r->palette = palette;
    r->ownsPalette = 1;
    return 0;
}

// The colour value has red in its low byte: 0x336699 gives 153, 102 and 51. A point outside the
// bitmap reads as all ones, so each part becomes 255.
win::COLORREF GetOffscreenPixel(Offscreen* r, win::POINT p, uint16_t rgb[3]) {
    bool was = r->selected;
    SetOffscreen(r);
    win::COLORREF c = win::GetPixel(r->dc, p.x, p.y);
    if (!was) RestoreOffscreen(r);
    rgb[0] = uint16_t(c & 0xFF);
    rgb[1] = uint16_t((c >> 8) & 0xFF);
    rgb[2] = uint16_t((c >> 16) & 0xFF);
    if (r->palette && r->info.bmBitsPixel <= 8) return win::GetNearestPaletteIndex(r->palette, c & 0xFFFFFF);
    return c & 0xFFFFFF;
}

// Makes a one-bit mask of the rectangle's size, black where the source has the colour and white
// elsewhere. Used with CopyOffscreenBits, it leaves the destination showing through that colour.
// The caller disposes the mask.
int MakeColorMask(Offscreen* s, const win::RECT* rect, const uint16_t rgb[3], Offscreen* mask) {
    // The high byte 2 asks for the nearest colour in the selected palette, as PALETTERGB does.
    win::COLORREF colour = 0x02000000u | win::RGB(uint8_t(rgb[0]), uint8_t(rgb[1]), uint8_t(rgb[2]));
    win::RECT size{0, 0, Width(rect), Height(rect)};
    if (NewOffscreen(mask, &size, 1, 1) != 0) return -1;
    bool was = s->selected;
    SetOffscreen(s);
    SetOffscreen(mask);
    win::PatBlt(mask->dc, 0, 0, size.right, size.bottom, win::WHITENESS);
    // The colour as the device shows it, read back through the source.
    win::COLORREF saved = win::GetPixel(s->dc, 1, 1);
    // A device may store a colour only approximately, so the exact value might match no pixel.
    // Pixel (1, 1) serves as the test spot and gets its own colour back afterwards.
    win::SetPixel(s->dc, 1, 1, colour);
    win::COLORREF shown = win::GetPixel(s->dc, 1, 1);
    win::SetPixel(s->dc, 1, 1, saved);
    win::SelectClipRgn(s->dc, 0);
    win::SelectClipRgn(mask->dc, 0);
    for (int y = 0; y < size.bottom; ++y)
        for (int x = 0; x < size.right; ++x)
            if (win::GetPixel(s->dc, rect->left + x, rect->top + y) == shown)
                win::SetPixel(mask->dc, x, y, win::RGB(0, 0, 0));
    RestoreOffscreen(mask);
    if (!was) RestoreOffscreen(s);
    return 0;
}

// Mirrors the rectangle in place by exchanging opposite columns, or rows when not horizontal. For
// a width of 5 it swaps columns 0 and 4, then 1 and 3, and leaves 2.
void FlipOffscreen(Offscreen* r, const win::RECT* rect, int horizontal) {
    bool was = r->selected;
    SetOffscreen(r);
    int w = Width(rect), h = Height(rect);
    win::MemoryDC work(r->dc);
    // Two lines of work: a copy within the picture would read from a copy
    // of the whole picture, once for every pair.
    win::HBITMAP one = horizontal ? win::CreateCompatibleBitmap(r->dc, 2, std::max(h, 1))
                                  : win::CreateCompatibleBitmap(r->dc, std::max(w, 1), 2);
    work.Take(one);
    if (work && one) {
        int n = horizontal ? w : h;
        // Swapping the pairs i < n / 2 leaves an odd middle in place.
        for (int i = 0, first = 0, last = n - 1; i < n / 2; ++i, ++first, --last) {
            if (horizontal) {
                int a = rect->left + first, b = rect->left + last;
                // Both lines are saved before either is written, or the first write would destroy
                // what the second needs.
                win::BitBlt(work.get(), 0, 0, 1, h, r->dc, a, rect->top, win::SRCCOPY);
                win::BitBlt(work.get(), 1, 0, 1, h, r->dc, b, rect->top, win::SRCCOPY);
                win::BitBlt(r->dc, a, rect->top, 1, h, work.get(), 1, 0, win::SRCCOPY);
                win::BitBlt(r->dc, b, rect->top, 1, h, work.get(), 0, 0, win::SRCCOPY);
            } else {
                int a = rect->top + first, b = rect->top + last;
                win::BitBlt(work.get(), 0, 0, w, 1, r->dc, rect->left, a, win::SRCCOPY);
                win::BitBlt(work.get(), 0, 1, w, 1, r->dc, rect->left, b, win::SRCCOPY);
                win::BitBlt(r->dc, rect->left, a, w, 1, work.get(), 0, 1, win::SRCCOPY);
                win::BitBlt(r->dc, rect->left, b, w, 1, work.get(), 0, 0, win::SRCCOPY);
            }
        }
    }
    if (!was) RestoreOffscreen(r);
}

// Replaces *bitmap with a flipped cut-out that is only as large as the rectangle. The old bitmap
// is deleted last, so on -1 the caller still has it unchanged.
int FlipBitmapRect(const win::RECT* rect, int, win::HBITMAP* bitmap, int horizontal) {
    if (!bitmap || !*bitmap) return 1;
    win::HBITMAP cut = CutOutBitmap(*bitmap, rect);
    if (!cut) return -1;
    Offscreen r;
    win::RECT size{0, 0, Width(rect), Height(rect)};
    if (NewOffscreen(&r, &size, 32, 0) != 0) {
        win::DeleteObject(cut);
        return -1;
    }
    r.bitmap = cut;
    DescribeOffscreenBitmap(&r);
    FlipOffscreen(&r, &size, horizontal);
    // The cut was only lent to the record. Taking it out keeps the disposal from deleting the
    // result.
    r.bitmap = 0;
    DisposeOffscreen(&r);
    win::DeleteObject(*bitmap);
    *bitmap = cut;
    return 0;
}

// There is nothing to lock, as the pixels are reached through the device context.
void LockOffscreenPixels(Offscreen*) {}
void UnlockOffscreenPixels(Offscreen*) {}
