/*
 * Converts colour tables both ways: CTabToPalette and CTabToDIBColors read a table into a GDI
 * palette or a DIB's colour quads, and PaletteToCTab builds a new table from palette entries. Both
 * readers get their entry count from CTabEntryCount, which bounds it by the table's length, and
 * both pass the colours through MatchHiColorPalette before using them. PaletteToCTab writes its
 * entries so that these readers find each colour in the byte they look at.
 */
#include "document/colour_tables.h"

#include "display/dib.h"
#include "display/palette.h"
#include "host/player_globals.h"
#include "host/player_startup.h"
#include "platform/byte_order.h"
#include "platform/win/system/clock.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/win_types.h"

int CTabEntryCount(const uint8_t* colourTable, uint32_t length) {
    if (!colourTable || length < kCTabHeadSize) return 0;
    // Widened before the addition, so a stored 0xFFFF gives 65536 and not 0. A stored 255 means
    // 256 entries, but a table of 40 bytes has room for (40 - 8) / 8 = 4, and 4 is returned.
    uint32_t count = uint32_t(GetBE16(colourTable + 6)) + 1;
    uint32_t room = (length - kCTabHeadSize) / kCTabEntrySize;
    if (count > room) count = room;
    return int(count > 256 ? 256 : count);
}

win::HPALETTE CTabToPalette(const uint8_t* colourTable, uint32_t length) {
    int n = CTabEntryCount(colourTable, length);
    if (n == 0) return 0;
    win::LOGPALETTE lp;
    lp.palNumEntries = win::WORD(n);
    for (int i = 0; i < n; ++i) {
        const uint8_t* e = colourTable + 8 + 8 * i;
        lp.palPalEntry[i].peRed = e[2];
        lp.palPalEntry[i].peGreen = e[4];
        lp.palPalEntry[i].peBlue = e[6];
        lp.palPalEntry[i].peFlags = 0;
    }
    MatchHiColorPalette(n, lp.palPalEntry);
    // PC_NOCOLLAPSE asks Windows for a system palette slot of its own instead of a match with an
    // existing colour. A table of ten entries or fewer gets no such flag.
    for (int i = 10; i < n; ++i) lp.palPalEntry[i].peFlags = win::PC_NOCOLLAPSE;
    return win::CreatePalette(&lp);
}

int CTabToDIBColors(const uint8_t* colourTable, uint32_t length, uint8_t* dib) {
    if (!dib) return 0;
    int n = CTabEntryCount(colourTable, length);
    // A quad takes 4 bytes, so 64 bytes of DIB colours hold 16 entries even when the table offers
    // 256.
    int room = int(DIBColorTableBytes(dib) / 4);
    if (n > room) n = room;
    win::PALETTEENTRY colours[256];
    for (int i = 0; i < n; ++i) {
        const uint8_t* e = colourTable + 8 + 8 * i;
        colours[i] = {e[2], e[4], e[6], 0};
    }
    MatchHiColorPalette(n, colours);
    // The quads follow the 40-byte bitmap header and are stored blue, green, red, reserved, the
    // reverse of the palette's order.
    uint8_t* quads = dib + 40;
    for (int i = 0; i < n; ++i) {
        quads[4 * i] = colours[i].peBlue;
        quads[4 * i + 1] = colours[i].peGreen;
        quads[4 * i + 2] = colours[i].peRed;
        quads[4 * i + 3] = 0;
    }
    return n;
}

Handle PaletteToCTab(win::HPALETTE palette, int remap) {
    const int n = gStackDepth == 4 ? 16 : 256;
    // Zeroed so that entries no palette fills come out black.
    win::PALETTEENTRY colours[256] = {};
    const bool paletteScreen = win::GetDisplayDepth() <= 8;
    if (palette) {
        win::GetPaletteEntries(palette, 0, win::UINT(n), colours);
    } else if (paletteScreen) {
        win::HDC screen = win::GetDC(gPlayerWindow);
        win::GetSystemPaletteEntries(screen, 0, win::UINT(n), colours);
        win::ReleaseDC(gPlayerWindow, screen);
    } else if (MainPalette) {
        win::GetPaletteEntries(MainPalette, 0, win::UINT(n), colours);
    }
    Handle table = NewHandle(uint32_t(kCTabHeadSize + kCTabEntrySize * n));
    if (!table) return 0;
    HandleLock l(table);
    uint8_t* p = l.get();
    PutBE32(p, win::GetTickCount());
    PutBE16(p + 4, 0);
    PutBE16(p + 6, uint16_t(n - 1));
    for (int i = 0; i < n; ++i) {
        // The remainder keeps a mapped index inside the n colours read: with 16 entries, a map
        // value of 18 picks colour 2.
        const win::PALETTEENTRY& c = colours[remap && paletteScreen ? PaletteColorMap[i] % n : i];
        // Written as 0-255 values: the first byte of each component is the
        // colour, as every reader takes it.
        uint8_t* e = p + kCTabHeadSize + kCTabEntrySize * i;
        // Little-endian, unlike the header: the low byte comes first, so red lands at byte 2,
        // where CTabToPalette reads e[2].
        PutLE16(e, uint16_t(i));
        PutLE16(e + 2, c.peRed);
        PutLE16(e + 4, c.peGreen);
        PutLE16(e + 6, c.peBlue);
    }
    return table;
}
