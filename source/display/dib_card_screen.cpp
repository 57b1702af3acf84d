/*
 * Applies the DIB routines to the screen bitmap and rewrites stored card pictures with 8-bit
 * colours. Both conversions take the same path: a colour table is built from the card's palette, a
 * palette is made from that table, the picture is unpacked and brought onto it, and StorePicture
 * packs pixels and table together into the card. Table, palette and DIBs are temporary and freed
 * on the way out. Unpacking takes its size from the global gCardRect, so RenderCardPictureScaled
 * replaces that for a moment.
 */
#include "display/dib_card_screen.h"

#include "display/card_picture.h"
#include "display/compression.h"
#include "display/dib_card.h"
#include "display/dib_gdi.h"
#include "display/palette.h"
#include "display/screen_bitmap.h"
#include "display/show_card.h"
#include "document/card_record.h"
#include "document/colour_tables.h"
#include "document/picture_conversion.h"
#include "host/alerts.h"
#include "host/player_globals.h"
#include "host/player_startup.h"
#include "platform/byte_order.h"

namespace {

// The bottom-up DIB packed as the card's picture with the colour table and
// stored at depth; 0 when stored.
int StorePicture(Handle card, DIBHandle dib, Handle colourTable, int depth) {
    HandleLock d(dib);
    if (!d) return -1;
    // Turns the caller's own DIB over in place, so after this call its rows are top-down; both
    // callers only dispose of it afterwards.
    FlipDIB(d.get());
    DIBHandle macRows = DIBToMacRowDIB(d.get());
    if (!macRows) return -1;
    Handle block;
    {
        HandleLock m(macRows), t(colourTable);
        uint32_t length = uint32_t(MacRowBytes(DIBBitCount(m.get()), DIBWidth(m.get()))) * uint32_t(DIBHeight(m.get()));
        block = BuildCardPictureBlock(DIBBits(m.get()), length, t.get(), GetHandlSize(colourTable));
    }
    DisposeHandle(macRows);
    if (!block) return -1;
    // The block is only lent to SetCardPicture; it is disposed of here whether or not storing
    // worked.
    int rc = SetCardPicture(card, block, depth);
    DisposeHandle(block);
    return rc;
}

win::HPALETTE PaletteOfTable(Handle table) {
    HandleLock t(table);
    return t ? CTabToPalette(t.get(), GetHandlSize(table)) : 0;
}

}  // namespace

DIBHandle CardImageToDIB() { return CardImageToDIBOf(GetScreenBitmap()); }

int CreateScreenFillMask(int32_t x, int32_t y, win::HBITMAP* mask, win::RECT* rect) {
    return CreateFillMask(GetScreenBitmap(), x, y, mask, rect);
}

int ConvertCardPicture4To8(Handle card, int depth, int targetDepth, int32_t width, int32_t height) {
    Handle table = CardPaletteToCTab(gPlayerWindow, card, depth, 8);
    if (!table) return kNoMemory;
    win::HPALETTE palette = PaletteOfTable(table);
    DIBHandle four = 0;
    if (palette && UnpackCardPicture(card, &four, depth, 1, 1) == 0 && four) {
        DIBHandle eight;
        {
            // 4-bit and 8-bit rows hold the same pixels only at the size asked.
            HandleLock l(four);
            eight = DIBWidth(l.get()) == width && DIBHeight(l.get()) == height ? ExpandDIB4To8(l.get(), palette) : 0;
        }
        DisposeHandle(four);
        if (eight && targetDepth > 8) {
            // The device DIB is a new handle, so the expanded one is freed before its variable is
            // reused. If the device copy fails, eight becomes 0 and the card is left as it was.
            DIBHandle device = DIBToDeviceDIB(eight);
            DisposeHandle(eight);
            eight = device;
        }
        if (eight) {
            StorePicture(card, eight, table, 8);
            DisposeHandle(eight);
        }
    }
    if (palette) win::DeleteObject(palette);
    DisposeHandle(table);
    return kNoMemory;
}

int ConvertCardPictureTo8(Handle card, int depth) {
    Handle table = CardPaletteToCTab(gPlayerWindow, card, depth, 8);
    if (!table) return kNoMemory;
    win::HPALETTE palette = PaletteOfTable(table);
    int rc = kNoMemory;
    if (palette) {
        RemapCardColors(card, palette);
        DIBHandle dib = RenderCardPictureScaled(gPlayerWindow, card, depth);
        if (dib) {
            {
                HandleLock l(dib);
                // Changes pixels only in a 4- or 8-bit DIB; a rendering from a deeper display
                // passes through as it is.
                MapDIBToPalette(l.get(), palette);
            }
            // The answer turns to 0 only here, so a failure at an earlier step still reports
            // kNoMemory.
            if (StorePicture(card, dib, table, 8) == 0) rc = 0;
            DisposeHandle(dib);
        }
        win::DeleteObject(palette);
    }
    DisposeHandle(table);
    return rc;
}

DIBHandle RenderCardPictureScaled(win::HWND window, Handle card, int depth) {
    (void)window;
    win::RECT saved = gCardRect;
    {
        HandleLock l(card);
        if (!l || GetHandlSize(card) < card_record::kHeight + 2) return 0;
        // UnpackCardPicture sizes its result by gCardRect, so the card's own width and height
        // stand in during the call. The saved rectangle goes back before the result is tested, so
        // that a failed unpack restores it too.
        gCardRect = win::RECT{0, 0, int16_t(GetNative16(l.get() + card_record::kWidth)),
                              int16_t(GetNative16(l.get() + card_record::kHeight))};
    }
    DIBHandle picture = 0;
    int rc = UnpackCardPicture(card, &picture, depth, 1, 1);
    gCardRect = saved;
    if (rc != 0 || !picture) return 0;
    int width = 0, height = 0, screenDepth = 0;
    GetScreenSize(&width, &height, &screenDepth);
    win::HPALETTE palette = GetCardPalette(card);
    DIBHandle result;
    {
        HandleLock l(picture);
        // The screen bitmap's size without its two spare rows.
        result = RenderDIBScaled(l.get(), width, height, palette);
    }
    if (palette) win::DeleteObject(palette);
    DisposeHandle(picture);
    return result;
}
