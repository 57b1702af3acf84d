/*
 * Checks the conversions between big-endian Mac colour tables and the drawing layer's palettes and
 * DIB colour entries, in both directions. A table is an 8-byte head, whose bytes 6 and 7 hold the
 * entry count less one, then 8 bytes an entry: a value, red, green and blue at two bytes apiece.
 * Tables are built in memory or made from a palette by PaletteToCTab, then read by byte offset or
 * through CTabToPalette. The results depend on shared state (display depth, gStackDepth,
 * MainPalette, PaletteColorMap), which has to be set before the conversion under test runs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "display/dib.h"
#include "display/palette.h"
#include "document/colour_tables.h"
#include "host/player_startup.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "support/document_fixture.h"
#include "support/stack_builder.h"

namespace {

class ColourTablesTest : public DocumentTest {};

TEST_F(ColourTablesTest, CountIsCutToTheTablesLength) {
    std::vector<uint8_t> t = stack_builder::MacColourTable(4, false);
    EXPECT_EQ(CTabEntryCount(t.data(), uint32_t(t.size())), 4);
    PutBE16(&t[6], 999);  // claims 1000 entries
    EXPECT_EQ(CTabEntryCount(t.data(), uint32_t(t.size())), 4);
    // Only whole entries count: 31 bytes less the 8-byte head leave 23, which is two entries and 7
    // bytes over.
    EXPECT_EQ(CTabEntryCount(t.data(), 8 + 8 * 2 + 7), 2);
    // Seven bytes cannot hold the head, so the count is 0 and no palette is made.
    EXPECT_EQ(CTabEntryCount(t.data(), 7), 0);
    EXPECT_EQ(CTabToPalette(t.data(), 7), 0u);
}

TEST_F(ColourTablesTest, PaletteTakesTheFirstByteOfEachComponent) {
    std::vector<uint8_t> t = stack_builder::MacColourTable(12, true);
    win::HPALETTE pal = CTabToPalette(t.data(), uint32_t(t.size()));
    ASSERT_NE(pal, 0u);
    win::PALETTEENTRY e[12];
    ASSERT_EQ(win::GetPaletteEntries(pal, 0, 12, e), 12u);
    EXPECT_EQ(e[0].peRed, 0xFF);
    EXPECT_EQ(e[0].peBlue, 0xFF);
    EXPECT_EQ(e[3].peRed, 3 * 7);
    EXPECT_EQ(e[3].peGreen, 3 * 13);
    EXPECT_EQ(e[3].peBlue, 3 * 29);
    // Entries 9 and 10 sit on either side of the point where PC_NOCOLLAPSE starts to be set.
    EXPECT_EQ(e[9].peFlags, 0);
    EXPECT_EQ(e[10].peFlags, win::PC_NOCOLLAPSE);
    win::DeleteObject(pal);
}

// The number of colours written is the smaller of the two capacities: 8 in the table, 2 in a 1-bit
// DIB. The DIB's colours start after its 40-byte header and take 4 bytes each, so entry 1 begins
// at byte 44.
TEST_F(ColourTablesTest, DIBColoursAsManyAsBothHold) {
    win::RECT r{0, 0, 4, 4};
    DIBHandle dib = NewDIB(&r, 1);  // two colour entries
    ASSERT_NE(dib, 0u);
    std::vector<uint8_t> t = stack_builder::MacColourTable(8, false);
    HandleLock l(dib);
    EXPECT_EQ(CTabToDIBColors(t.data(), uint32_t(t.size()), l.get()), 2);
    EXPECT_EQ(l.get()[40 + 4 + 0], 29);  // entry 1: blue, green, red
    EXPECT_EQ(l.get()[40 + 4 + 1], 13);
    EXPECT_EQ(l.get()[40 + 4 + 2], 7);
}

// A palette whose entry i is (i, 255 - i, i / 2).
win::HPALETTE RampPalette() {
    win::LOGPALETTE lp;
    lp.palNumEntries = 256;
    // Entry 200, for example, is (200, 55, 100), so a swapped component or a shifted index shows
    // up in the comparisons.
    for (int i = 0; i < 256; ++i) lp.palPalEntry[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    return win::CreatePalette(&lp);
}

// Copies the contents out while the lock is held, so the result stays usable after the handle is
// disposed of.
std::vector<uint8_t> Bytes(Handle h) {
    HandleLock l(h);
    return std::vector<uint8_t>(l.get(), l.get() + GetHandlSize(h));
}

TEST_F(ColourTablesTest, PaletteToCTabRoundTripsThroughTheReaders) {
    win::HPALETTE ramp = RampPalette();
    Handle t = PaletteToCTab(ramp, 0);
    ASSERT_NE(t, 0u);
    std::vector<uint8_t> b = Bytes(t);
    ASSERT_EQ(b.size(), 8u + 8 * 256);
    EXPECT_EQ(GetBE16(&b[4]), 0);    // flags
    EXPECT_EQ(GetBE16(&b[6]), 255);  // count - 1, big-endian
    EXPECT_EQ(CTabEntryCount(b.data(), uint32_t(b.size())), 256);
    EXPECT_EQ(b[8 + 8 * 200 + 2], 200);  // first byte of red
    win::HPALETTE back = CTabToPalette(b.data(), uint32_t(b.size()));
    win::PALETTEENTRY e[256];
    ASSERT_EQ(win::GetPaletteEntries(back, 0, 256, e), 256u);
    // Both ends of the table, the middle, and the pair 9 and 10 where the palette flags change.
    for (int i : {0, 9, 10, 128, 255}) {
        EXPECT_EQ(e[i].peRed, i);
        EXPECT_EQ(e[i].peGreen, 255 - i);
        EXPECT_EQ(e[i].peBlue, i / 2);
    }
    win::DeleteObject(back);
    // A 4-bit stack's table has 16 entries.
    int16_t depth = gStackDepth;
    gStackDepth = 4;
    Handle small = PaletteToCTab(ramp, 0);
    // Put back before the assertion below, because a failing ASSERT leaves the test at once and
    // would keep the depth at 4.
    gStackDepth = depth;
    ASSERT_NE(small, 0u);
    EXPECT_EQ(GetHandlSize(small), 8u + 8 * 16);
    EXPECT_EQ(CTabEntryCount(Bytes(small).data(), GetHandlSize(small)), 16);
    DisposeHandle(small);
    DisposeHandle(t);
    win::DeleteObject(ramp);
}

TEST_F(ColourTablesTest, PaletteToCTabWithoutAPalette) {
    // On a palette screen the system palette; on a deeper one the main
    // palette; neither remapped there.
    win::SetDisplayDepth(8);
    win::PALETTEENTRY sys[256];
    win::HDC screen = win::GetDC(0);
    ASSERT_EQ(win::GetSystemPaletteEntries(screen, 0, 256, sys), 256u);
    win::ReleaseDC(0, screen);
    Handle t = PaletteToCTab(0, 0);
    ASSERT_NE(t, 0u);
    std::vector<uint8_t> b = Bytes(t);
    for (int i : {0, 7, 250}) {
        EXPECT_EQ(b[8 + 8 * i + 2], sys[i].peRed) << i;
        EXPECT_EQ(b[8 + 8 * i + 6], sys[i].peBlue) << i;
    }
    DisposeHandle(t);
    win::SetDisplayDepth(24);
    MainPalette = RampPalette();
    // The remap argument is 1 here, yet entry 3 is still expected to be the ramp's own: red 3,
    // green 255 - 3 = 252.
    t = PaletteToCTab(0, 1);
    b = Bytes(t);
    EXPECT_EQ(b[8 + 8 * 3 + 2], 3);
    EXPECT_EQ(b[8 + 8 * 3 + 4], 252);
    DisposeHandle(t);
    win::DeleteObject(MainPalette);
    // The palette is deleted, so the global must not go on holding its handle.
    MainPalette = 0;
}

TEST_F(ColourTablesTest, PaletteToCTabRemapsThroughTheColourMap) {
    win::SetDisplayDepth(8);
    uint8_t saved[256];
    std::copy(PaletteColorMap, PaletteColorMap + 256, saved);
    // A reversed map makes the remapping visible: entry 0 takes the ramp's entry 255, and entry
    // 200 takes entry 55.
    for (int i = 0; i < 256; ++i) PaletteColorMap[i] = uint8_t(255 - i);
    win::HPALETTE ramp = RampPalette();
    Handle t = PaletteToCTab(ramp, 1);
    std::vector<uint8_t> b = Bytes(t);
    EXPECT_EQ(b[8 + 8 * 0 + 2], 255);
    EXPECT_EQ(b[8 + 8 * 0], 0);  // the value stays the entry's own index
    EXPECT_EQ(b[8 + 8 * 200 + 2], 55);
    DisposeHandle(t);
    std::copy(saved, saved + 256, PaletteColorMap);
    win::DeleteObject(ramp);
}

TEST_F(ColourTablesTest, SixteenBitDisplaysGetTheColoursTheyShow) {
    std::vector<uint8_t> t = stack_builder::MacColourTable(12, true);
    // Entry 11 starts at byte 8 + 8 * 11 = 96. Only the first byte of each component matters,
    // which gives FC, F3, 05.
    PutBE16(&t[8 + 8 * 11 + 2], 0xFC00);
    PutBE16(&t[8 + 8 * 11 + 4], 0xF300);
    PutBE16(&t[8 + 8 * 11 + 6], 0x0500);
    win::SetDisplayDepth(16);
    win::HPALETTE pal = CTabToPalette(t.data(), uint32_t(t.size()));
    win::PALETTEENTRY e[12];
    ASSERT_EQ(win::GetPaletteEntries(pal, 0, 12, e), 12u);
    // What the display shows for FCF305, which is not FCF305 itself.
    win::PALETTEENTRY shown = {0xFC, 0xF3, 0x05, 0};
    MatchHiColorPalette(1, &shown);
    // If matching left this colour unchanged, the comparisons below could not tell a matched table
    // from an unmatched one.
    ASSERT_FALSE(shown.peRed == 0xFC && shown.peGreen == 0xF3 && shown.peBlue == 0x05);
    EXPECT_EQ(e[0].peRed, 0xFF);  // pure white stays
    EXPECT_EQ(e[0].peGreen, 0xFF);
    EXPECT_EQ(e[11].peRed, shown.peRed);
    EXPECT_EQ(e[11].peGreen, shown.peGreen);
    EXPECT_EQ(e[11].peBlue, shown.peBlue);
    EXPECT_EQ(e[11].peFlags, win::PC_NOCOLLAPSE);
    win::DeleteObject(pal);
    win::RECT r{0, 0, 4, 4};
    DIBHandle dib = NewDIB(&r, 4);
    ASSERT_NE(dib, 0u);
    HandleLock l(dib);
    // The table is the shorter side this time: 12 entries against the 16 of a 4-bit DIB.
    EXPECT_EQ(CTabToDIBColors(t.data(), uint32_t(t.size()), l.get()), 12);
    EXPECT_EQ(l.get()[40 + 4 * 11 + 2], shown.peRed);
    EXPECT_EQ(l.get()[40 + 4 * 11 + 1], shown.peGreen);
    EXPECT_EQ(l.get()[40 + 4 * 11 + 0], shown.peBlue);
    EXPECT_EQ(l.get()[40 + 4 * 0 + 0], 0xFF);
    win::SetDisplayDepth(32);
}

}  // namespace
