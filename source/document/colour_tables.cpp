#include "document/colour_tables.h"

#include "display/dib.h"
#include "host/byte_order.h"
#include "platform/win/gdi.h"

int CTabEntryCount(const uint8_t* colourTable, uint32_t length) {
    if (!colourTable || length < 8) return 0;
    uint32_t count = uint32_t(GetBE16(colourTable + 6)) + 1;
    uint32_t room = (length - 8) / 8;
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
        lp.palPalEntry[i].peFlags = i >= 10 ? win::PC_NOCOLLAPSE : 0;
    }
    return win::CreatePalette(&lp);
}

int CTabToDIBColors(const uint8_t* colourTable, uint32_t length, uint8_t* dib) {
    if (!dib) return 0;
    int n = CTabEntryCount(colourTable, length);
    int room = int(DIBColorTableBytes(dib) / 4);
    if (n > room) n = room;
    uint8_t* quads = dib + 40;
    for (int i = 0; i < n; ++i) {
        const uint8_t* e = colourTable + 8 + 8 * i;
        quads[4 * i] = e[6];
        quads[4 * i + 1] = e[4];
        quads[4 * i + 2] = e[2];
        quads[4 * i + 3] = 0;
    }
    return n;
}
