// Palettes and colour: the default palette, colour indices, the fade
// tables, the system palette tests and the helpers around them.
#include <gtest/gtest.h>

#include <cstring>

#include "display/palette.h"
#include "host/player_globals.h"
#include "platform/win/system/memory.h"
#include "support/reset.h"

using namespace win;

namespace {

// Checks palette building, fading, colour lookup and comparison through the palette functions and
// the globals they work on. ResetPlayer runs before and after each test, because the tests change
// shared state such as MainPalette, CardPalette, CustomColor and the display depth. Make turns a
// list of entries into a palette handle, Record reads a palette memory block back, and C drops an
// entry's flags so that colours compare alone.
class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override { ResetPlayer(); }
    void TearDown() override { ResetPlayer(); }
    // The block is a little-endian version word 0x300, a count word of 256, then four bytes for
    // each entry: red, green, blue, flags. Entry 2 therefore starts at byte 12. The caller still
    // owns the block and frees it.
    static std::vector<PALETTEENTRY> Record(HGLOBAL block) {
        auto* p = static_cast<const uint8_t*>(GlobalLock(block));
        std::vector<PALETTEENTRY> out;
        EXPECT_EQ(p[0] | (p[1] << 8), 0x300);
        EXPECT_EQ(p[2] | (p[3] << 8), 256);
        for (int i = 0; i < 256; ++i) {
            const uint8_t* e = p + 4 + 4 * i;
            out.push_back(PALETTEENTRY{e[0], e[1], e[2], e[3]});
        }
        GlobalUnlock(block);
        return out;
    }
    static COLORREF C(const PALETTEENTRY& e) { return RGB(e.peRed, e.peGreen, e.peBlue); }
    static HPALETTE Make(std::vector<PALETTEENTRY> entries) {
        LOGPALETTE lp;
        lp.palNumEntries = WORD(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) lp.palPalEntry[i] = entries[i];
        return CreatePalette(&lp);
    }
};

}  // namespace

TEST_F(PaletteTest, DefaultPaletteFromTheResource) {
    HGLOBAL block = MakeDefaultPalette();
    ASSERT_NE(block, 0u);
    std::vector<PALETTEENTRY> e = Record(block);
    // A COLORREF keeps red in the low byte, so 0x05F3FC is red FC, green F3, blue 05.
    const COLORREF first[16] = {0xFFFFFF, 0x05F3FC, 0x0264FF, 0x0608DD, 0x7368FF, 0xA50046, 0xD40000, 0xEAAB02,
                                0x14B71F, 0x116400, 0x052C56, 0x3A7190, 0xC0C0C0, 0x808080, 0x404040, 0x010101};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(C(e[i]), first[i]) << i;
    EXPECT_EQ(C(e[16]), RGB(0xFF, 0x99, 0x99));
    EXPECT_EQ(C(e[47]), RGB(0xFF, 0, 0));
    EXPECT_EQ(C(e[65]), RGB(0, 0xFF, 0xFF));
    EXPECT_EQ(C(e[86]), RGB(0xEE, 0xEE, 0xEE));
    EXPECT_EQ(C(e[99]), RGB(0x11, 0x11, 0x11));
    EXPECT_EQ(C(e[129]), RGB(0, 0xFF, 0));
    EXPECT_EQ(C(e[173]), RGB(0, 0, 0xFF));
    EXPECT_EQ(C(e[209]), RGB(0xFF, 0, 0xFF));
    EXPECT_EQ(C(e[235]), RGB(0xFF, 0x33, 0x66));
    for (int i = 0; i < 236; ++i) EXPECT_EQ(e[i].peFlags, PC_RESERVED) << i;
    // The static colours in reverse: 255 is the system's first colour,
    // 246 its tenth, 245 down to 236 its last ten.
    EXPECT_EQ(C(e[255]), RGB(0, 0, 0));
    EXPECT_EQ(C(e[254]), RGB(128, 0, 0));
    EXPECT_EQ(C(e[246]), RGB(166, 202, 240));
    EXPECT_EQ(C(e[245]), RGB(255, 251, 240));
    EXPECT_EQ(C(e[236]), RGB(255, 255, 255));
    for (int i = 236; i < 256; ++i) EXPECT_EQ(e[i].peFlags, 0) << i;
    GlobalFree(block);
}

TEST_F(PaletteTest, SixteenBitDisplayShowsRoundedColoursButWhiteStays) {
    SetDisplayDepth(16);
    HGLOBAL block = MakeDefaultPalette();
    std::vector<PALETTEENTRY> e = Record(block);
    // FCF305 rounds to F8F000; the display shows its 5-bit channels
    // widened again.
    EXPECT_EQ(C(e[1]), RGB(0xFF, 0xF7, 0x00));
    EXPECT_EQ(C(e[0]), RGB(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(C(e[236]), RGB(0xFF, 0xFF, 0xFF));
    GlobalFree(block);
    // Rounding clears the low three bits of each channel: FC becomes F8, F3 becomes F0 and 05
    // becomes 00.
    uint8_t r = 0xFC, g = 0xF3, b = 0x05;
    RoundColorTo555(&r, &g, &b);
    EXPECT_EQ(RGB(r, g, b), RGB(0xF8, 0xF0, 0x00));
    r = g = b = 255;
    RoundColorTo555(&r, &g, &b);
    EXPECT_EQ(RGB(r, g, b), RGB(255, 255, 255));
    // One channel short of white is enough to lose the exemption, and each channel then drops to
    // F8.
    r = 255, g = 255, b = 254;
    RoundColorTo555(&r, &g, &b);
    EXPECT_EQ(RGB(r, g, b), RGB(0xF8, 0xF8, 0xF8));
}

TEST_F(PaletteTest, InitPaletteMakesTheMainPaletteAndFadeTables) {
    InitPalette(0);
    ASSERT_NE(MainPalette, 0u);
    PALETTEENTRY e;
    GetPaletteEntries(MainPalette, 1, 1, &e);
    EXPECT_EQ(C(e), RGB(0xFC, 0xF3, 0x05));
    // Step 256 shows the current fade colours unmixed, so a match with the main palette shows that
    // InitPalette loaded them.
    FadeStep(256);
    EXPECT_EQ(C(FadeStepEntries()[1]), RGB(0xFC, 0xF3, 0x05));
    // The library's sixteen patterns, 8 x 8 each.
    for (HBITMAP b : FillPatterns) {
        BITMAP bm;
        ASSERT_NE(b, 0u);
        ASSERT_TRUE(GetObject(b, sizeof bm, &bm));
        EXPECT_EQ(bm.bmWidth, 8);
        EXPECT_EQ(bm.bmHeight, 8);
    }
    EXPECT_NE(FillPatterns[0], FillPatterns[15]);
}

TEST_F(PaletteTest, FadeStepsBlendPreviousIntoCurrent) {
    PALETTEENTRY black[256] = {}, white[256];
    for (auto& w : white) w = PALETTEENTRY{255, 255, 255, 0};
    // Each call makes the former current colours the previous ones, so black must be set first for
    // the fade to run from black to white.
    SetFadeColors(black);
    SetFadeColors(white);
    FadeStep(0);
    EXPECT_EQ(C(FadeStepEntries()[7]), 0u);
    FadeStep(256);
    EXPECT_EQ(C(FadeStepEntries()[7]), RGB(255, 255, 255));
    FadeStep(128);
    // Halfway gives 255 * 128 / 256 = 127.5, cut to 127.
    EXPECT_EQ(FadeStepEntries()[7].peRed, 127);  // integer division
    EXPECT_EQ(FadeStepEntries()[7].peFlags, PC_RESERVED);
}

TEST_F(PaletteTest, IndexColoursPreferTheCardPalette) {
    MainPalette = Make({PALETTEENTRY{1, 2, 3, 0}, PALETTEENTRY{4, 5, 6, 0}});
    // The high byte 02 marks a palette-relative colour; below it come blue 6, green 5 and red 4 of
    // entry 1.
    EXPECT_EQ(IndexToColorRef(1), 0x02060504u);
    HPALETTE card = Make({PALETTEENTRY{7, 8, 9, 0}});
    CardPalette = card;
    EXPECT_EQ(IndexToColorRef(0), 0x02090807u);
    CustomColor = RGB(10, 20, 30);
    EXPECT_EQ(IndexToColorRef(257), RGB(10, 20, 30));
    EXPECT_EQ(IndexToPalRGB(257), 0x02000000u);
    SetDisplayDepth(8);
    EXPECT_EQ(IndexToColorRef(257), 0x02000000u);  // no custom colour at 8 bits
    // The global is cleared before the delete, so that it holds no deleted handle when TearDown
    // resets the player.
    CardPalette = 0;
    DeleteObject(card);
}

TEST_F(PaletteTest, SystemPaletteMatchesOnlyMattersAtEightBits) {
    HDC screen = GetDC(0);
    HPALETTE odd =
        Make({PALETTEENTRY{9, 9, 9, 0}, PALETTEENTRY{9, 9, 9, 0}, PALETTEENTRY{9, 9, 9, 0}, PALETTEENTRY{9, 9, 9, 0}});
    // At 24 bits the answer is 1 even for a null palette; at 8 bits null gives 0.
    SetDisplayDepth(24);
    EXPECT_EQ(SystemPaletteMatches(screen, odd), 1);
    EXPECT_EQ(SystemPaletteMatches(screen, 0), 1);
    SetDisplayDepth(8);
    EXPECT_EQ(SystemPaletteMatches(screen, odd), 0);
    EXPECT_EQ(SystemPaletteMatches(screen, 0), 0);
    // The first four static colours, flags set: the flags are cleared first.
    HPALETTE same = Make({PALETTEENTRY{0, 0, 0, PC_RESERVED}, PALETTEENTRY{128, 0, 0, 0},
                          PALETTEENTRY{0, 128, 0, PC_NOCOLLAPSE}, PALETTEENTRY{128, 128, 0, 0}});
    EXPECT_EQ(SystemPaletteMatches(screen, same), 1);
    HPALETTE copy = SystemPaletteCopy(0);
    PALETTEENTRY e;
    GetPaletteEntries(copy, 255, 1, &e);
    EXPECT_EQ(C(e), RGB(255, 255, 255));
    ReleaseDC(0, screen);
}

TEST_F(PaletteTest, DuplicateClearsFlags) {
    HPALETTE p = Make({PALETTEENTRY{1, 2, 3, PC_RESERVED}});
    HPALETTE d = DuplicatePalette(p);
    PALETTEENTRY e;
    ASSERT_EQ(GetPaletteEntries(d, 0, 1, &e), 1u);
    EXPECT_EQ(C(e), RGB(1, 2, 3));
    EXPECT_EQ(e.peFlags, 0);
    EXPECT_EQ(DuplicatePalette(0), 0u);
}

TEST_F(PaletteTest, DropStaticLookalikes) {
    HDC screen = GetDC(0);
    std::vector<PALETTEENTRY> entries;
    // 20 static colours first, then 236 colours far from them.
    for (int i = 0; i < 20; ++i) {
        PALETTEENTRY sys;
        // The static colours sit at both ends of the system palette: i from 0 to 9 reads entries 0
        // to 9, and 10 to 19 reads 246 to 255.
        GetSystemPaletteEntries(screen, i < 10 ? i : 236 + i, 1, &sys);
        entries.push_back(sys);
    }
    for (int i = 0; i < 236; ++i) entries.push_back(PALETTEENTRY{BYTE(10 + i), 60, 200, 0});
    HPALETTE pal = Make(entries);
    PALETTEENTRY out[256];
    EXPECT_EQ(DropStaticLookalikes(screen, pal, out), 0);  // not a palette display
    SetDisplayDepth(8);
    // The first device context was taken before the depth changed, so a new one is fetched for the
    // 8-bit display.
    ReleaseDC(0, screen);
    screen = GetDC(0);
    EXPECT_EQ(DropStaticLookalikes(screen, pal, out), 1);
    // With the 20 lookalikes gone the rest close up in order: out[0] is entries[20], and out[235]
    // is entries[255], whose red is 10 + 235 = 245.
    EXPECT_EQ(C(out[0]), RGB(10, 60, 200));
    EXPECT_EQ(C(out[235]), RGB(245, 60, 200));
    ReleaseDC(0, screen);
}

TEST_F(PaletteTest, BitmapBitsHaveSixteenBitRows) {
    HBITMAP bm = CreateBitmap(9, 3, 1, 1, nullptr);
    HGLOBAL h = 0;
    uint32_t size = 0;
    void* p = AllocBitmapBits(bm, &h, &size);
    ASSERT_NE(p, nullptr);
    // Nine one-bit pixels fill two bytes, already a whole 16-bit row, so three rows take 6 bytes;
    // 32-bit rows would take 12.
    EXPECT_EQ(size, 6u);
    // The block comes back locked, and the caller must unlock and free it.
    GlobalUnlock(h);
    GlobalFree(h);
    EXPECT_EQ(AllocBitmapBits(0, &h, &size), nullptr);
}
