/*
 * Keeps one floating selection of any shape in gMasked and draws, scales and remakes it. Begin and
 * Set put in the mask, outline and composite; PaintMaskedSelectionOver then shows the pixels on a
 * repaint, while DrawMaskedSelection adds the moving stripes. Drawing takes two blits: black is
 * ANDed through a one-bit bitmap, then the picture is ORed into the hole, which needs the
 * composite to be black outside the mask. The bitmaps belong to gMasked, and an old one is deleted
 * when another takes its place. Scaling and remaking record the undo before they touch them.
 */
#include "objects/masked_selection.h"

#include <algorithm>
#include <vector>

#include "display/dib.h"
#include "display/dib_gdi.h"
#include "display/graphic_objects.h"
#include "display/palette.h"
#include "display/screen_bitmap.h"
#include "display/zoom_view.h"
#include "document/undo.h"
#include "host/mac_helpers.h"
#include "host/player_globals.h"
#include "host/window_helpers.h"
#include "objects/picture_dcs.h"
#include "objects/tool_state.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/window.h"

MaskedSelection gMasked;

// Phase 7 with row 7 reaches index 14, so fifteen rows serve eight phases without a wrap.
const uint16_t kAntsPattern[15] = {0xF8, 0xF1, 0xE3, 0xC7, 0x8F, 0x1F, 0x3E, 0x7C,
                                   0xF8, 0xF1, 0xE3, 0xC7, 0x8F, 0x1F, 0x3E};

namespace {

constexpr uint32_t kOvalTool = 16;

MaskedSelection& M() { return gMasked; }

// On failure width and height keep their values, which is why the callers set them to 0 first.
bool SizeOf(win::HBITMAP bitmap, int* width, int* height) {
    win::BITMAP bm;
    if (!bitmap || !win::GetObject(bitmap, sizeof bm, &bm)) return false;
    *width = bm.bmWidth;
    *height = bm.bmHeight;
    return true;
}

void Replace(win::HBITMAP& slot, win::HBITMAP bitmap) {
    if (slot && slot != bitmap) win::DeleteObject(slot);
    slot = bitmap;
}

win::RECT RegionRect() {
    int w = 0, h = 0;
    SizeOf(M().mask, &w, &h);
    return win::RECT{M().x, M().y, M().x + w, M().y + h};
}

// Marks just the present place; a margin of 2 also covers the outline, which can be drawn one
// pixel up and left.
void RepaintRegion(int inflate) {
    if (!gPlayerWindow) return;
    win::RECT r = RegionRect();
    win::InflateRect(&r, inflate, inflate);
    win::InvalidateRect(gPlayerWindow, &r, win::FALSE);
    if (GetZoomWindow()) InvalidateZoomNav();
}

// The source's pixels at (x, y) through the mask.
win::HBITMAP MaskedCopyOf(win::HBITMAP source, int x, int y, win::HBITMAP mask) {
    WindowPaletteDC dc(gPlayerWindow);
    BitmapDC from(dc.get(), source);
    if (!dc || !from) return 0;
    return CreateMaskedCopy(dc.get(), from.get(), x, y, mask);
}

// The stripes of the phase, red where the pattern is clear and white where
// it is set, as a display bitmap of width x height.
win::HBITMAP Stripes(win::HDC like, int width, int height, uint32_t phase) {
    const int32_t row = DIBRowBytes(24, width);
    std::vector<uint8_t> dib(40 + size_t(row) * size_t(height));
    WriteDIBHeader(dib.data(), width, height, 24, uint32_t(row) * uint32_t(height));
    for (int y = 0; y < height; ++y) {
        // Row y from the top is DIB row height - 1 - y.
        uint8_t* p = dib.data() + 40 + size_t(row) * size_t(height - 1 - y);
        // The pattern repeats every eight pixels both ways. With phase 3, row 10 uses entry 3 + 2
        // = 5, and the next phase shifts the stripes up by a row.
        const uint16_t bits = kAntsPattern[phase + uint32_t(y % 8)];
        for (int x = 0; x < width; ++x, p += 3) {
            const bool set = (bits >> (7 - x % 8)) & 1;
            p[0] = p[1] = set ? 255 : 0;  // blue, green
            p[2] = 255;                   // red
        }
    }
    win::BITMAPINFO info;
    if (!win::ReadBitmapInfo(dib.data(), dib.size(), win::DIB_RGB_COLORS, &info)) return 0;
    // SetDIBits answers the number of rows set; any count other than height drops the bitmap.
    win::HBITMAP made = win::CreateCompatibleBitmap(like, width, height);
    if (made &&
        win::SetDIBits(like, made, 0, win::UINT(height), dib.data() + 40, &info, win::DIB_RGB_COLORS) != height) {
        win::DeleteObject(made);
        made = 0;
    }
    return made;
}

// Combines a one-bit source into dc: set pixels in bk, clear ones in text.
void BlitMono(win::HDC dc, int x, int y, int w, int h, win::HDC mono, win::COLORREF bk, win::COLORREF text,
              win::DWORD rop) {
    // GDI takes the two colours for a one-bit source from the destination DC, so they are set on
    // dc and put back.
    const win::COLORREF oldBk = win::SetBkColor(dc, bk), oldText = win::SetTextColor(dc, text);
    win::BitBlt(dc, x, y, w, h, mono, 0, 0, rop);
    win::SetBkColor(dc, oldBk);
    win::SetTextColor(dc, oldText);
}

const win::COLORREF kBlack = win::RGB(0, 0, 0), kWhite = win::RGB(255, 255, 255);

}  // namespace

void BeginMaskedSelection(int kind, win::HBITMAP source, win::HBITMAP mask, win::HBITMAP outline, int x, int y) {
    M().kind = kind;
    Replace(M().mask, mask);
    Replace(M().outline, outline);
    Replace(M().composite, MaskedCopyOf(source, x, std::max(y, 0), mask));
    int w = 0, h = 0;
    SizeOf(mask, &w, &h);
    win::RECT client{0, 0, 0, 0};
    if (gPlayerWindow) win::GetClientRect(gPlayerWindow, &client);
    // A 100 x 60 mask in a 640 x 480 client area lands at (270, 210). The repaint comes last, as
    // it reads the new mask and place.
    M().x = (client.right - w) / 2;
    M().y = (client.bottom - h) / 2;
    RepaintRegion(2);
}

void SetMaskedSelection(win::HBITMAP source, win::HBITMAP mask, win::HBITMAP outline, int x, int y) {
    Replace(M().mask, mask);
    Replace(M().outline, outline);
    M().x = x;
    M().y = y;
    Replace(M().composite, MaskedCopyOf(source, 0, 0, mask));
    RepaintRegion(2);
    SetCardChanged();
}

win::HBITMAP GetMaskedSelectionMask() { return M().mask; }

int HasMaskedSelection() { return M().outline && M().kind != 'G' ? 1 : 0; }

void GetMaskedSelectionRect(win::RECT* rect) {
    if (rect) *rect = RegionRect();
}

// The bitmaps handed out stay gMasked's; the caller must not delete them.
void GetMaskedSelectionParts(win::HBITMAP* composite, win::HBITMAP* mask, int* x, int* y, uint32_t* spare) {
    if (composite) *composite = M().composite;
    if (mask) *mask = M().mask;
    if (x) *x = M().x;
    if (y) *y = M().y;
    if (spare) *spare = M().spare;
}

void DrawMaskedSelection(win::HWND window, win::HBITMAP outline, int x, int y, int allowZoom) {
    int w = 0, h = 0;
    if (!SizeOf(outline, &w, &h)) return;
    WindowPaletteDC dc(window);
    if (!dc) return;
    win::HBITMAP striped = Stripes(dc.get(), w + 1, h + 1, M().antsPhase);
    if (!striped) return;
    {
        BitmapDC stripes(dc.get(), striped);
        BitmapDC edge(dc.get(), outline);
        if (!stripes || !edge) {
            win::DeleteObject(striped);
            return;
        }
        // Stripes where the outline is set, black elsewhere.
        BlitMono(stripes.get(), 0, 0, w, h, edge.get(), kWhite, kBlack, win::SRCAND);
        const bool zoomed = GetZoomFactor() != 1 && allowZoom;
        if (zoomed) {
            // Zoomed, the card, the composite and the stripes are put together in a work bitmap
            // first, so the zoom views receive the finished picture in one step.
            if (win::HBITMAP work = win::CreateCompatibleBitmap(dc.get(), w, h)) {
                {
                    BitmapDC composed(dc.get(), work);
                    win::HDC screen = composed ? GetScreenDC(dc.get()) : 0;
                    if (screen) {
                        win::BitBlt(composed.get(), 0, 0, w, h, screen, x, y, win::SRCCOPY);
                        ReleaseScreenDC();
                        if (M().mask && M().composite) {
                            BitmapDC maskDC(dc.get(), M().mask), image(dc.get(), M().composite);
                            BlitMono(composed.get(), 0, 0, w, h, maskDC.get(), kBlack, kWhite, win::SRCAND);
                            win::BitBlt(composed.get(), 0, 0, w, h, image.get(), 0, 0, win::SRCPAINT);
                        }
                        BlitMono(composed.get(), 0, 0, w, h, edge.get(), kBlack, kWhite, win::SRCAND);
                        win::BitBlt(composed.get(), 0, 0, w, h, stripes.get(), 0, 0, win::SRCPAINT);
                        BlitToZoomViews(dc.get(), composed.get(), x, y, x + w, y + h, 0, 0);
                    }
                }
                win::DeleteObject(work);
            }
        } else {
            // Unzoomed, just the stripes go on the window; PaintMaskedSelectionOver has the
            // composite.
            BlitMono(dc.get(), x, y, w, h, edge.get(), kBlack, kWhite, win::SRCAND);
            win::BitBlt(dc.get(), x, y, w, h, stripes.get(), 0, 0, win::SRCPAINT);
        }
    }
    // The DCs above are closed by now; GDI does not delete a bitmap that is still selected into
    // one.
    win::DeleteObject(striped);
    M().antsPhase = (M().antsPhase + 1) % 8;
}

void DrawMaskedSelectionAnts(win::HWND window) {
    if (!M().outline || M().hideAnts == 1) return;
    // Tool 16 draws the outline at the region's own corner, the others one pixel up and left: x 10
    // becomes 9.
    const int shift = GetCurrentTool() == kOvalTool ? 0 : 1;
    DrawMaskedSelection(window, M().outline, M().x - shift, M().y - shift, 1);
}

void PaintMaskedSelectionOver(win::HDC hdc, const win::RECT* cardRect) {
    if (!HasMaskedSelection() || !M().mask || !M().composite || !cardRect || GetZoomFactor() != 1) return;
    const win::RECT at = RegionRect();
    win::RECT meet;
    if (!win::IntersectRect(&meet, &at, cardRect)) return;
    BitmapDC maskDC(hdc, M().mask), image(hdc, M().composite);
    if (!maskDC || !image) return;
    const int w = at.right - at.left, h = at.bottom - at.top;
    BlitMono(hdc, at.left, at.top, w, h, maskDC.get(), kBlack, kWhite, win::SRCAND);
    win::BitBlt(hdc, at.left, at.top, w, h, image.get(), 0, 0, win::SRCPAINT);
}

void ScaleMaskedSelection(int percent) {
    int cw = 0, ch = 0, mw = 0, mh = 0;
    if (!SizeOf(M().composite, &cw, &ch) || !SizeOf(M().mask, &mw, &mh)) return;
    // The product is 64-bit so that it cannot overflow, and the division drops the fraction: 15 at
    // 50 percent gives 7. A side of 3 at 30 percent gives 0, and nothing is changed.
    const int ncw = int(int64_t(cw) * percent / 100), nch = int(int64_t(ch) * percent / 100);
    const int nmw = int(int64_t(mw) * percent / 100), nmh = int(int64_t(mh) * percent / 100);
    if (ncw < 1 || nch < 1 || nmw < 1 || nmh < 1) return;
    SaveMaskedSelectionUndo('s');
    WindowPaletteDC dc(gPlayerWindow);
    if (!dc) return;
    win::HBITMAP composite = win::CreateCompatibleBitmap(dc.get(), ncw, nch);
    // Made with one bit per pixel, as a bitmap compatible with the window DC would get the
    // display's depth.
    win::HBITMAP mask = win::CreateBitmap(nmw, nmh, 1, 1, nullptr);
    bool drawn = false;
    if (composite && mask) {
        BitmapDC fromImage(dc.get(), M().composite), toImage(dc.get(), composite);
        BitmapDC fromMask(dc.get(), M().mask), toMask(dc.get(), mask);
        if (fromImage && toImage && fromMask && toMask) {
            // COLORONCOLOR drops pixels when shrinking instead of combining them, which keeps the
            // shape and the colours unmixed.
            win::SetStretchBltMode(toImage.get(), win::COLORONCOLOR);
            win::StretchBlt(toImage.get(), 0, 0, ncw, nch, fromImage.get(), 0, 0, cw, ch, win::SRCCOPY);
            win::SetStretchBltMode(toMask.get(), win::COLORONCOLOR);
            win::StretchBlt(toMask.get(), 0, 0, nmw, nmh, fromMask.get(), 0, 0, mw, mh, win::SRCCOPY);
            drawn = true;
        }
    }
    // The outline is made anew from the scaled mask, after the DCs have let go of it, since a
    // bitmap can be in one DC at a time. A failure to create or draw leaves outline 0, and the old
    // selection stays.
    win::HBITMAP outline = drawn ? CreateOutlineMask(mask, 1) : 0;
    if (!outline) {
        SafeDeleteObject(composite);
        SafeDeleteObject(mask);
        return;
    }
    // The larger of the two places is repainted.
    win::RECT area{M().x, M().y, M().x + std::max(mw, nmw), M().y + std::max(mh, nmh)};
    win::InflateRect(&area, 2, 2);
    Replace(M().composite, composite);
    Replace(M().mask, mask);
    Replace(M().outline, outline);
    if (gPlayerWindow) win::InvalidateRect(gPlayerWindow, &area, win::FALSE);
}

void SaveMaskedSelectionUndo(int code) {
    if (code != 'c' && code != 'd' && code != 'f' && code != 'g' && code != 'k' && code != 's') return;
    // The record gets copies of the bitmaps, so gMasked can replace its own. undoPicture itself is
    // passed on and the field cleared, so that DisposeFloatSelection does not dispose it too.
    SaveUndoSelection(code, M().undoPicture, CopyBitmap(M().mask), CopyBitmap(M().outline), CopyBitmap(M().composite),
                      uint32_t(M().x), uint32_t(M().y));
    M().undoPicture = 0;
}

void RemakeMaskedComposite(int code, win::HBITMAP bitmap) {
    SaveMaskedSelectionUndo(code);
    // The slot is emptied after the undo copy is made. Codes other than 'k', 'g' and 'f' leave it
    // empty; 'k' can assign directly because nothing is held any more.
    Replace(M().composite, 0);
    if (code == 'k') {
        WindowPaletteDC dc(gPlayerWindow);
        if (win::HDC screen = dc ? GetScreenDC(dc.get()) : 0) {
            M().composite = CreateMaskedCopy(dc.get(), screen, M().x, M().y, M().mask);
            ReleaseScreenDC();
        }
    } else if (code == 'g' || code == 'f') {
        M().composite = MaskedCopyOf(bitmap, 0, 0, M().mask);
    }
    RepaintRegion(0);
}

// Frees what is held but keeps kind, place and phase; the slots are 0 afterwards, so a second call
// does nothing.
void DisposeFloatSelection() {
    Replace(M().mask, 0);
    Replace(M().outline, 0);
    Replace(M().composite, 0);
    if (M().undoPicture) DisposeHandle(M().undoPicture);
    M().undoPicture = 0;
}

void ResetMaskedSelectionState() {
    // The bitmaps go first, because the plain assignment would lose their handles.
    DisposeFloatSelection();
    gMasked = MaskedSelection{};
}
