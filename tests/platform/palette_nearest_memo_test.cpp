// Palettes not realised map their entries to the nearest system entries; the
// answer kept for the last colours must be the one worked out afresh, across
// changes of the system palette in between.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/gdi_internal.h"

namespace {

using Colours = std::vector<win::PALETTEENTRY>;

Colours RandomColours(std::mt19937& rng, int n, win::BYTE flags) {
    Colours c(static_cast<size_t>(n));
    for (win::PALETTEENTRY& e : c) e = {win::BYTE(rng()), win::BYTE(rng()), win::BYTE(rng()), flags};
    return c;
}

win::HPALETTE MakePalette(const Colours& c) {
    static win::LOGPALETTE lp;
    lp.palVersion = 0x300;
    lp.palNumEntries = win::WORD(c.size());
    for (size_t i = 0; i < c.size(); ++i) lp.palPalEntry[i] = c[i];
    return win::CreatePalette(&lp);
}

// The system entries a new palette of these colours maps to.
std::vector<uint8_t> Mapping(const Colours& c) {
    win::HPALETTE h = MakePalette(c);
    std::vector<uint8_t> out;
    for (win::UINT i = 0; i < c.size(); ++i)
        out.push_back(win::gdi::PaletteEntryToSystem(*win::gdi::FindPalette(h), i));
    win::DeleteObject(h);
    return out;
}

TEST(PaletteNearestMemo, KeptMappingEqualsOneWorkedOutAfresh) {
    win::testing::ResetGdi();
    win::SetDisplayDepth(8);
    win::HDC dc = win::GetDC(0);
    std::mt19937 rng(8);
    std::vector<Colours> pool;
    for (int i = 0; i < 4; ++i) pool.push_back(RandomColours(rng, 1 + int(rng() % 256), 0));
    std::vector<Colours> others;
    for (int i = 0; i < 5; ++i) others.push_back(RandomColours(rng, 7 + i, 0));
    for (int step = 0; step < 80; ++step) {
        SCOPED_TRACE(step);
        const Colours& c = pool[rng() % pool.size()];
        Mapping(c);  // kept for c, perhaps across the change below
        if (rng() % 2) {
            // The system palette changes: another palette realised, in the
            // foreground or behind; half of them the same size, so that
            // only colours change.
            int n = rng() % 2 ? 200 : 1 + int(rng() % 256);
            win::HPALETTE h = MakePalette(RandomColours(rng, n, rng() % 2 ? win::PC_NOCOLLAPSE : 0));
            win::HPALETTE old = win::SelectPalette(dc, h, rng() % 2 ? win::TRUE : win::FALSE);
            win::RealizePalette(dc);
            win::SelectPalette(dc, old, win::FALSE);
            win::DeleteObject(h);
        }
        std::vector<uint8_t> kept = Mapping(c);
        // The kept answers are now for other colours.
        for (const Colours& o : others) Mapping(o);
        std::vector<uint8_t> afresh = Mapping(c);
        EXPECT_EQ(kept, afresh);
    }
    win::ReleaseDC(0, dc);
    win::testing::ResetGdi();
}

}  // namespace
