// Logical palettes and the modelled system palette: realisation at 8 bits,
// nearest colours and indices, animation, and palettes on deeper displays.
#include "gdi_fixture.h"

using namespace win;
using gdi_test::GdiTest;

namespace {

// The entry count must fit the array in LOGPALETTE, as the loop does not check it. CreatePalette
// takes a copy, so the local structure may go away on return.
HPALETTE MakePalette(const std::vector<PALETTEENTRY>& entries) {
    LOGPALETTE lp;
    lp.palNumEntries = WORD(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) lp.palPalEntry[i] = entries[i];
    return CreatePalette(&lp);
}

// Reads one system entry and drops its flags, so that the result compares directly with RGB
// values.
COLORREF SysColor(HDC dc, int i) {
    PALETTEENTRY e;
    GetSystemPaletteEntries(dc, UINT(i), 1, &e);
    return RGB(e.peRed, e.peGreen, e.peBlue);
}

}  // namespace

// Puts each test on an 8-bit display with its screen DC open. The depth is set after the base
// class has reset the drawing state and before GetDC, so the DC belongs to the 8-bit display;
// TearDown gives the DC back before the base resets again.
class EightBitPalette : public GdiTest {
protected:
    HDC screen = 0;
    void SetUp() override {
        GdiTest::SetUp();
        SetDisplayDepth(8);
        screen = GetDC(0);
    }
    void TearDown() override {
        ReleaseDC(0, screen);
        GdiTest::TearDown();
    }
};

TEST_F(EightBitPalette, DeviceCapsAndTheStaticEntries) {
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 8);
    EXPECT_NE(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE, 0);
    EXPECT_EQ(GetDeviceCaps(screen, SIZEPALETTE), 256);
    // The 20 reserved entries are 0 to 9 and 246 to 255, which leaves 236 free ones from 10 to
    // 245.
    EXPECT_EQ(GetDeviceCaps(screen, NUMRESERVED), 20);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    EXPECT_EQ(SysColor(screen, 0), RGB(0, 0, 0));
    EXPECT_EQ(SysColor(screen, 1), RGB(128, 0, 0));
    EXPECT_EQ(SysColor(screen, 7), RGB(192, 192, 192));
    EXPECT_EQ(SysColor(screen, 9), RGB(166, 202, 240));
    EXPECT_EQ(SysColor(screen, 246), RGB(255, 251, 240));
    EXPECT_EQ(SysColor(screen, 248), RGB(128, 128, 128));
    EXPECT_EQ(SysColor(screen, 255), RGB(255, 255, 255));
    // With no entries asked for, the answer is the size of the table.
    EXPECT_EQ(GetSystemPaletteEntries(screen, 0, 0, nullptr), 256u);
}

TEST_F(EightBitPalette, ForegroundRealisationFillsTheFreeEntriesAndKeepsTheStatics) {
    std::vector<PALETTEENTRY> entries;
    entries.push_back(PALETTEENTRY{255, 255, 255, 0});          // collapses onto 255
    entries.push_back(PALETTEENTRY{10, 20, 30, 0});             // new: 10
    entries.push_back(PALETTEENTRY{255, 0, 0, PC_NOCOLLAPSE});  // own entry: 11
    entries.push_back(PALETTEENTRY{10, 20, 30, 0});             // collapses onto 10
    entries.push_back(PALETTEENTRY{10, 20, 30, PC_RESERVED});   // own entry: 12
    HPALETTE pal = MakePalette(entries);
    // FALSE selects the palette for the foreground, so realising it may claim free system entries.
    SelectPalette(screen, pal, FALSE);
    EXPECT_GT(RealizePalette(screen), 0u);
    HDC dc = DeviceDC(5, 1, 8);
    SelectPalette(dc, pal, FALSE);
    // PALETTEINDEX names a logical entry, and the raw pixel holds the system entry it was mapped
    // to, so the row shows the mapping directly.
    for (int i = 0; i < 5; ++i) SetPixel(dc, i, 0, PALETTEINDEX(WORD(i)));
    EXPECT_EQ(Raw(dc, 0, 0), 255u);
    EXPECT_EQ(Raw(dc, 1, 0), 10u);
    EXPECT_EQ(Raw(dc, 2, 0), 11u);
    EXPECT_EQ(Raw(dc, 3, 0), 10u);
    EXPECT_EQ(Raw(dc, 4, 0), 12u);
    // Red is now there twice, at 11 and as the static 249: the no-collapse flag gave the entry a
    // place of its own although the colour was present.
    EXPECT_EQ(SysColor(screen, 11), RGB(255, 0, 0));
    EXPECT_EQ(SysColor(screen, 0), RGB(0, 0, 0));
    EXPECT_EQ(SysColor(screen, 249), RGB(255, 0, 0));
    // Realising it again changes nothing.
    EXPECT_EQ(RealizePalette(screen), 0u);
}

TEST_F(EightBitPalette, PlainColoursTakeTheNearestStaticColour) {
    HPALETTE pal = MakePalette({PALETTEENTRY{200, 10, 10, 0}});
    SelectPalette(screen, pal, FALSE);
    RealizePalette(screen);
    // A plain RGB is matched against the static colours, even though the exact colour has been
    // realised. By squared distance, (255, 0, 0) is 3225 away and (128, 0, 0) is 5384, so bright
    // red wins. PALETTERGB and PALETTEINDEX go through the palette and get the exact colour.
    EXPECT_EQ(GetNearestColor(screen, RGB(200, 10, 10)), RGB(255, 0, 0));
    EXPECT_EQ(GetNearestColor(screen, PALETTERGB(200, 10, 10)), RGB(200, 10, 10));
    EXPECT_EQ(GetNearestColor(screen, PALETTEINDEX(0)), RGB(200, 10, 10));
    // A palette of one entry answers 0 for any colour, however far off.
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(0, 0, 0)), 0u);
    HPALETTE two =
        MakePalette({PALETTEENTRY{0, 0, 0, 0}, PALETTEENTRY{250, 250, 250, 0}, PALETTEENTRY{250, 250, 250, 0}});
    EXPECT_EQ(GetNearestPaletteIndex(two, RGB(255, 255, 255)), 1u);  // first of equals
    EXPECT_EQ(GetNearestPaletteIndex(two, RGB(20, 0, 0)), 0u);
}

TEST_F(EightBitPalette, ABackgroundPaletteGetsWhatTheForegroundLeft) {
    // 236 entries that may not collapse fill all the free places, logical entry i going to system
    // entry 10 + i; the last one, 235, sits at 245.
    std::vector<PALETTEENTRY> fg(236, PALETTEENTRY{0, 0, 0, PC_NOCOLLAPSE});
    for (int i = 0; i < 236; ++i) fg[size_t(i)] = PALETTEENTRY{BYTE(i), 1, 2, PC_NOCOLLAPSE};
    HPALETTE front = MakePalette(fg);
    SelectPalette(screen, front, FALSE);
    RealizePalette(screen);
    EXPECT_EQ(SysColor(screen, 245), RGB(235, 1, 2));
    HDC other = DeviceDC(1, 1, 8);
    HPALETTE back = MakePalette({PALETTEENTRY{100, 1, 2, 0}, PALETTEENTRY{7, 200, 9, 0}});
    // TRUE asks for the background, which may use entries but not push out those of the
    // foreground.
    SelectPalette(other, back, TRUE);
    EXPECT_EQ(RealizePalette(other), 0u);  // no room: nearest colours
    SetPixel(other, 0, 0, PALETTEINDEX(0));
    // The colour (100, 1, 2) is already there from the front palette, at 10 + 100.
    EXPECT_EQ(Raw(other, 0, 0), 110u);
    SetPixel(other, 0, 0, PALETTEINDEX(1));
    // Nothing matches (7, 200, 9) exactly, and static bright green is the nearest.
    EXPECT_EQ(Color(other, 0, 0), RGB(0, 255, 0));
    // The same palette in the foreground takes the entries over.
    SelectPalette(other, back, FALSE);
    EXPECT_GT(RealizePalette(other), 0u);
    // In the foreground its entries are placed from the first free position again, over those of
    // the front palette.
    EXPECT_EQ(SysColor(screen, 10), RGB(100, 1, 2));
    EXPECT_EQ(SysColor(screen, 11), RGB(7, 200, 9));
}

namespace {
int gChangedCalls = 0;
// 99 is a value the test does not expect, so the 0 checked later must have come from the handler.
HWND gChangedBy = 99;
// Records how often the change was reported and which window was named.
void OnChanged(HWND by) {
    ++gChangedCalls;
    gChangedBy = by;
}
}  // namespace

TEST_F(EightBitPalette, ChangesAreReportedForTheWindowCore) {
    // The counter outlives a test run, so it is cleared before the handler is set.
    gChangedCalls = 0;
    SetPaletteChangedHandler(OnChanged);
    HPALETTE pal = MakePalette({PALETTEENTRY{1, 2, 3, 0}});
    SelectPalette(screen, pal, FALSE);
    RealizePalette(screen);
    EXPECT_EQ(gChangedCalls, 1);
    EXPECT_EQ(gChangedBy, 0u);  // the screen DC belongs to no window
    EXPECT_EQ(win::testing::SystemPaletteChanges(), 1);
    // Realising an unchanged palette must not report anything, or a window answering the report by
    // realising would start a loop.
    RealizePalette(screen);
    EXPECT_EQ(gChangedCalls, 1);
    // After UnrealizeObject the palette is mapped afresh, but the same
    // colours in the same entries change nothing.
    UnrealizeObject(pal);
    RealizePalette(screen);
    EXPECT_EQ(gChangedCalls, 1);
    PALETTEENTRY e{9, 9, 9, 0};
    // New logical colours reach the system palette with the next RealizePalette, without
    // UnrealizeObject, and this counts as a second change.
    SetPaletteEntries(pal, 0, 1, &e);
    RealizePalette(screen);
    EXPECT_EQ(gChangedCalls, 2);
    EXPECT_EQ(SysColor(screen, 10), RGB(9, 9, 9));
    // The handler is cleared so that it does not stay set for the tests that follow.
    SetPaletteChangedHandler(nullptr);
}

TEST_F(EightBitPalette, AnimationChangesOnlyReservedEntriesAndTheScreenFollows) {
    HPALETTE pal = MakePalette({PALETTEENTRY{1, 1, 1, PC_RESERVED}, PALETTEENTRY{2, 2, 2, 0}});
    SelectPalette(screen, pal, FALSE);
    RealizePalette(screen);
    HDC dc = DeviceDC(2, 1, 8);
    SelectPalette(dc, pal, FALSE);
    SetPixel(dc, 0, 0, PALETTEINDEX(0));
    SetPixel(dc, 1, 0, PALETTEINDEX(1));
    // Both entries get a new colour here, but the second is not reserved in the palette and must
    // keep its old one.
    PALETTEENTRY next[2] = {{50, 60, 70, PC_RESERVED}, {80, 90, 100, 0}};
    EXPECT_TRUE(AnimatePalette(pal, 0, 2, next));
    // The pixels are not drawn again: they hold system entries, and the colour behind the first
    // entry has changed.
    EXPECT_EQ(Color(dc, 0, 0), RGB(50, 60, 70));
    EXPECT_EQ(Color(dc, 1, 0), RGB(2, 2, 2));
    PALETTEENTRY got[2];
    EXPECT_EQ(GetPaletteEntries(pal, 0, 2, got), 2u);
    // The logical palette takes the new colour too, again for the reserved entry alone.
    EXPECT_EQ(got[0].peRed, 50);
    EXPECT_EQ(got[1].peRed, 2);
    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 2u);
}

TEST_F(EightBitPalette, SelectingPalettesAnswersThePreviousOne) {
    HPALETTE def = HPALETTE(GetStockObject(DEFAULT_PALETTE));
    HPALETTE pal = MakePalette({PALETTEENTRY{1, 2, 3, 0}});
    // A new DC starts with the default palette, so that is the first one handed back.
    EXPECT_EQ(SelectPalette(screen, pal, FALSE), def);
    EXPECT_EQ(SelectPalette(screen, def, FALSE), pal);
    // A handle that is no palette is refused with 0, and so are a null description and one without
    // entries.
    EXPECT_EQ(SelectPalette(screen, 12345, FALSE), 0u);
    EXPECT_EQ(CreatePalette(nullptr), 0u);
    LOGPALETTE bad;
    bad.palNumEntries = 0;
    EXPECT_EQ(CreatePalette(&bad), 0u);
}

TEST_F(EightBitPalette, BlitsFromDeepSurfacesMatchTheDCPalette) {
    HPALETTE pal = MakePalette({PALETTEENTRY{10, 20, 30, 0}, PALETTEENTRY{200, 100, 50, 0}});
    SelectPalette(screen, pal, FALSE);
    RealizePalette(screen);
    // A 24-bit source holds its colours directly, so the blit has to find an index for each pixel.
    HDC src = SectionDC(2, 1, 24);
    SetPixel(src, 0, 0, RGB(12, 22, 28));
    SetPixel(src, 1, 0, RGB(190, 110, 40));
    HDC dst = DeviceDC(2, 1, 8);
    // The match goes through the palette of the destination DC: (12, 22, 28) becomes its entry
    // (10, 20, 30), not the static black.
    SelectPalette(dst, pal, FALSE);
    BitBlt(dst, 0, 0, 2, 1, src, 0, 0, SRCCOPY);
    EXPECT_EQ(Color(dst, 0, 0), RGB(10, 20, 30));
    EXPECT_EQ(Color(dst, 1, 0), RGB(200, 100, 50));
}

using DeepPalette = GdiTest;

TEST_F(DeepPalette, PalettesOnlyGiveColoursOnDeeperDisplays) {
    for (int depth : {16, 24, 32}) {
        SetDisplayDepth(depth);
        HDC screen = GetDC(0);
        EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), depth);
        EXPECT_EQ(GetDeviceCaps(screen, SIZEPALETTE), 0);
        HPALETTE pal = MakePalette({PALETTEENTRY{0xFC, 0xF3, 0x05, 0}});
        SelectPalette(screen, pal, FALSE);
        // Above 8 bits there is no system palette to fill, so realising maps nothing and no change
        // is counted.
        EXPECT_EQ(RealizePalette(screen), 0u);
        EXPECT_EQ(win::testing::SystemPaletteChanges(), 0);
        // At 16 bits a colour keeps five bits for each part, widened again by repeating the top
        // bits: 0xFC becomes 31 and then 0xFF, 0xF3 becomes 30 and then 0xF7, and 0x05 becomes 0.
        COLORREF want = depth == 16 ? RGB(0xFF, 0xF7, 0x00) : RGB(0xFC, 0xF3, 0x05);
        EXPECT_EQ(GetNearestColor(screen, PALETTEINDEX(0)), want) << depth;
        EXPECT_EQ(GetNearestColor(screen, PALETTERGB(1, 2, 3)), depth == 16 ? RGB(0, 0, 0) : RGB(1, 2, 3));
        // White stays white on a 16-bit display.
        EXPECT_EQ(GetNearestColor(screen, RGB(255, 255, 255)), RGB(255, 255, 255));
        SetPixel(screen, 0, 0, PALETTEINDEX(0));
        // The pixel reads back as the colour GetNearestColor promised, so drawing and query must
        // round alike.
        EXPECT_EQ(GetPixel(screen, 0, 0), want);
        ReleaseDC(0, screen);
    }
}
