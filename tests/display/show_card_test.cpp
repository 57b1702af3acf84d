// Showing a card on the headless display: the picture in its palette at 8
// and 32 bits, group backgrounds, cards without a picture and damaged
// pictures.
#include <gtest/gtest.h>

#include <random>

#include "display/dib.h"
#include "display/display_fixture.h"
#include "display/display_list.h"
#include "display/palette.h"
#include "display/screen_bitmap.h"
#include "display/show_card.h"
#include "platform/win/windows/window.h"
#include "display/transition.h"
#include "document/card_list.h"
#include "document/picture_conversion.h"
#include "host/player_globals.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "support/picture_builder.h"

namespace pb = picture_builder;
using stack_builder::Rect;

namespace {

constexpr int kW = 128, kH = 64;

// Indices 0 white, 1 red, 2 green, 3 blue, 4 a dark grey; the rest black.
std::vector<pb::Colour> Colours() {
    std::vector<pb::Colour> c(256);
    c[0] = {255, 255, 255};
    c[1] = {255, 0, 0};
    c[2] = {0, 255, 0};
    c[3] = {0, 0, 255};
    c[4] = {64, 64, 64};
    return c;
}

// Red above row 20, green below, a blue square at (40..56, 24..40).
uint8_t Scene(int x, int y) {
    if (x >= 40 && x < 56 && y >= 24 && y < 40) return 3;
    return y < 20 ? 1 : 2;
}

stack_builder::Stack SceneStack() {
    stack_builder::Stack s;
    s.cardWidth = kW;
    s.cardHeight = kH;
    s.depth = 8;
    stack_builder::Card& c = s.AddCard(1);
    c.bkgndKind = 1;
    c.picture = pb::CardPicture(pb::Rows8(kW, kH, Scene), pb::ColourTable(Colours()));
    return s;
}

class ShowCardTest : public DisplayTest, public ::testing::WithParamInterface<int> {};

TEST_P(ShowCardTest, PictureReachesTheWindowInItsPalette) {
    StartDisplay(GetParam(), kW, kH);
    LoadStack(SceneStack());
    ShowCard(GetCardByIndex(1), 3, 8, 1);
    EXPECT_EQ(WindowColour(5, 5), 0xFF0000u);
    EXPECT_EQ(WindowColour(5, 30), 0x00FF00u);
    EXPECT_EQ(WindowColour(40, 24), 0x0000FFu);
    EXPECT_EQ(WindowColour(55, 39), 0x0000FFu);
    EXPECT_EQ(WindowColour(56, 39), 0x00FF00u);
    EXPECT_EQ(WindowColour(kW - 1, kH - 1), 0x00FF00u);
    // The screen bitmap keeps the bare picture for repaints.
    EXPECT_EQ(ScreenColour(45, 30), 0x0000FFu);
    EXPECT_NE(MainPalette, 0u);
    EXPECT_EQ(MainPalette, CardPalette);
}

INSTANTIATE_TEST_SUITE_P(Depths, ShowCardTest, ::testing::Values(8, 32));

TEST_F(DisplayTest, DeepDisplayConvertsPicturesOnceAtOpen) {
    StartDisplay(32, kW, kH);
    LoadStack(SceneStack());
    EXPECT_EQ(Native16(gStackHeader, 16), 32);
    EXPECT_EQ(Native16(GetCardByIndex(1), 18), 32);
    EXPECT_EQ(gStackConverted & 0x02, 0u);
    // The colour table stays with the picture: 256 entries of the card's.
    win::HPALETTE palette = GetCardPalette(GetCardByIndex(1));
    ASSERT_NE(palette, 0u);
    win::PALETTEENTRY e[2];
    ASSERT_EQ(win::GetPaletteEntries(palette, 0, 2, e), 2u);
    EXPECT_EQ(e[1].peRed, 255);
    EXPECT_EQ(e[1].peGreen, 0);
    win::DeleteObject(palette);
}

TEST_F(DisplayTest, EightBitDisplayKeepsEightBitPictures) {
    StartDisplay(8, kW, kH);
    LoadStack(SceneStack());
    EXPECT_EQ(Native16(gStackHeader, 16), 8);
    EXPECT_EQ(Native16(GetCardByIndex(1), 18), 8);
}

TEST_F(DisplayTest, GroupCardShowsItsOwnersPicture) {
    StartDisplay(32, kW, kH);
    stack_builder::Stack s = SceneStack();
    stack_builder::Card& member = s.AddCard(2);
    member.bkgndKind = 3;
    member.bkgndCardID = 1;
    LoadStack(s);
    Handle card = GetCardByIndex(2);
    EXPECT_EQ(GetBackgroundCard(card), GetCardByIndex(1));
    ShowCard(card, 3, 8, 1);
    EXPECT_EQ(WindowColour(5, 5), 0xFF0000u);
    EXPECT_EQ(WindowColour(45, 30), 0x0000FFu);
}

struct NoPictureCase {
    const char* what;
    uint16_t kind;
    uint16_t owner;
};

class NoPictureTest : public DisplayTest, public ::testing::WithParamInterface<NoPictureCase> {};

TEST_P(NoPictureTest, CardShowsWhite) {
    StartDisplay(32, kW, kH);
    stack_builder::Stack s = SceneStack();
    stack_builder::Card& c = s.AddCard(2);
    c.bkgndKind = GetParam().kind;
    c.bkgndCardID = GetParam().owner;
    LoadStack(s);
    // The window first shows something else, so that white is the card's.
    ShowCard(GetCardByIndex(1), 3, 8, 1);
    ShowCard(GetCardByIndex(2), 3, 8, 1);
    EXPECT_EQ(WindowColour(5, 5), 0xFFFFFFu);
    EXPECT_EQ(WindowColour(45, 30), 0xFFFFFFu);
    EXPECT_EQ(ScreenColour(kW - 1, kH - 1), 0xFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoPictureTest,
                         ::testing::Values(NoPictureCase{"kind0", 0, 0}, NoPictureCase{"missingOwner", 3, 77},
                                           NoPictureCase{"ownerWithoutPicture", 3, 2}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(DisplayTest, NoCardShowsWhiteAndNothingElse) {
    StartDisplay(32, kW, kH);
    ShowCard(0, 3, 8, 1);
    EXPECT_EQ(WindowColour(0, 0), 0xFFFFFFu);
    EXPECT_EQ(GetDataBaseList(), 0u);
}

// A picture whose LZRW1 block is cut short, or whose fill counts run past
// the picture, is not shown; the card shows white and the player goes on.
TEST_F(DisplayTest, DamagedPicturesShowWhite) {
    StartDisplay(8, kW, kH);
    stack_builder::Stack s = SceneStack();
    stack_builder::Card& cut = s.AddCard(2);
    cut.bkgndKind = 1;
    cut.picture = s.cards[0].picture;
    cut.picture.data.resize(cut.picture.data.size() / 2);
    stack_builder::Card& over = s.AddCard(3);
    over.bkgndKind = 1;
    over.picture = s.cards[0].picture;
    over.picture.prefix[1] = 0x7FFFFFF0;
    LoadStack(s);
    for (int i : {2, 3}) {
        ShowCard(GetCardByIndex(1), 3, 8, 1);
        ShowCard(GetCardByIndex(i), 3, 8, 1);
        EXPECT_EQ(WindowColour(5, 5), 0xFFFFFFu) << i;
        EXPECT_EQ(WindowColour(kW - 1, kH - 1), 0xFFFFFFu) << i;
    }
}

// On an 8-bit display whose system palette does not hold the card's
// colours, the card's palette becomes the system palette's and the picture
// and its colour table are adapted once, so colours still show right.
TEST_F(DisplayTest, EightBitAdaptationKeepsTheColours) {
    StartDisplay(8, kW, kH);
    LoadStack(SceneStack());
    Handle card = GetCardByIndex(1);
    ShowCard(card, 3, 8, 1);
    EXPECT_EQ(WindowColour(5, 5), 0xFF0000u);
    EXPECT_EQ(WindowColour(45, 30), 0x0000FFu);
    // Shown again from the adapted record: the same picture.
    ShowCard(card, 3, 8, 1);
    EXPECT_EQ(WindowColour(5, 5), 0xFF0000u);
    EXPECT_EQ(WindowColour(5, 30), 0x00FF00u);
    EXPECT_EQ(WindowColour(45, 30), 0x0000FFu);
}

// Other colours for the card's palette at every frame of the transition:
// the device values of the picture's colours change between its two writes.
win::PALETTEENTRY gOtherColours[256];
void ChangeCardPalette() {
    if (CardPalette) win::SetPaletteEntries(CardPalette, 0, 256, gOtherColours);
}

// Random pictures of odd sizes at every display depth, with and without a
// button drawn over them and a palette change during the transition: the
// screen bitmap keeps what the card's bottom-up DIB gives when it is set
// into a bitmap in the card's palette (after any adaptation, and as the
// palette is at the end), and with neither the window shows the same.
TEST_F(DisplayTest, ShownPictureIsTheBottomUpDIBsPixels) {
    std::mt19937 rng(19);
    struct Case {
        int w, h;
        bool button, paletteChange;
    };
    const Case cases[] = {
        {113, 64, false, false}, {128, 64, true, false}, {201, 77, true, true}, {117, 90, false, true}};
    struct HookGuard {
        ~HookGuard() { gTransitionFrameHook = nullptr; }
    } guard;
    for (int depth : {8, 16, 24, 32})
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << depth << " bits, " << k.w << " x " << k.h << (k.button ? ", button" : "")
                                            << (k.paletteChange ? ", palette change" : ""));
            std::vector<pb::Colour> colours(256);
            for (pb::Colour& c : colours) c = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
            colours[0] = {255, 255, 255};  // as the stacks' tables start
            std::vector<uint8_t> pixels(size_t(k.w) * size_t(k.h));
            for (uint8_t& p : pixels) p = uint8_t(rng() % 64);
            stack_builder::Stack s;
            s.cardWidth = k.w;
            s.cardHeight = k.h;
            s.depth = 8;
            stack_builder::Card& c = s.AddCard(1);
            c.bkgndKind = 1;
            c.picture = pb::CardPicture(pb::Rows8(k.w, k.h, [&](int x, int y) { return pixels[size_t(y) * k.w + x]; }),
                                        pb::ColourTable(colours));
            if (k.button) c.Add(stack_builder::Button(1, {4, 30, 70, 200}, "Over"));
            StartDisplay(depth, k.w, k.h);
            LoadStack(s);
            for (win::PALETTEENTRY& e : gOtherColours) e = {win::BYTE(rng()), win::BYTE(rng()), win::BYTE(rng()), 0};
            gTransitionFrameHook = k.paletteChange ? ChangeCardPalette : nullptr;
            Handle card = GetCardByIndex(1);
            ShowCard(card, 3, 8, 1);
            gTransitionFrameHook = nullptr;

            DIBHandle dib = 0;
            ASSERT_EQ(UnpackCardPictureAt(card, &dib, k.w, k.h, depth), 0);
            ASSERT_NE(dib, 0u);
            win::HDC window = win::GetDC(window_);
            win::HBITMAP expected = win::CreateCompatibleBitmap(window, k.w, k.h);
            win::HDC memory = win::CreateCompatibleDC(window);
            win::HPALETTE oldPalette = win::SelectPalette(memory, CardPalette, win::FALSE);
            win::HGDIOBJ oldBitmap = win::SelectObject(memory, expected);
            {
                HandleLock l(dib);
                win::BITMAPINFO info;
                ASSERT_TRUE(win::ReadBitmapInfo(l.get(), GetHandlSize(dib), win::DIB_RGB_COLORS, &info));
                win::SetDIBitsToDevice(memory, 0, 0, win::DWORD(k.w), win::DWORD(k.h), 0, 0, 0, win::UINT(k.h),
                                       DIBBits(l.get()), &info, win::DIB_RGB_COLORS);
            }
            win::SelectObject(memory, oldBitmap);
            win::SelectPalette(memory, oldPalette, win::FALSE);
            win::DeleteDC(memory);
            DisposeHandle(dib);
            for (int y = 0; y < k.h; ++y)
                for (int x = 0; x < k.w; ++x) {
                    uint32_t want = win::testing::SurfacePixel(expected, x, y);
                    ASSERT_EQ(win::testing::SurfacePixel(GetScreenBitmap(), x, y), want) << x << "," << y;
                    if (!k.button && !k.paletteChange) {
                        ASSERT_EQ(win::testing::SurfacePixel(window, x, y), want) << x << "," << y;
                    }
                }
            win::ReleaseDC(window_, window);
            win::DeleteObject(expected);
            DiscardStack();
            ClearDataBase();
            win::DestroyWindow(window_);
        }
}

TEST_F(DisplayTest, NoAdaptationOnDeepDisplays) {
    StartDisplay(32, kW, kH);
    LoadStack(SceneStack());
    std::vector<uint8_t> before = HandleBytes(GetCardByIndex(1));
    ShowCard(GetCardByIndex(1), 3, 8, 1);
    EXPECT_EQ(HandleBytes(GetCardByIndex(1)), before);
}

}  // namespace

namespace {

// A table that starts with the system palette's first four colours, then
// 127 shades from the given one: such a card's palette is used as stored.
std::vector<pb::Colour> StoredForThisDisplay(uint8_t blue) {
    std::vector<pb::Colour> c(256);
    c[1] = {128, 0, 0};
    c[2] = {0, 128, 0};
    c[3] = {128, 128, 0};
    for (int i = 0; i < 127; ++i) c[size_t(10 + i)] = {uint8_t(40 + i), uint8_t(90 + i), blue};
    return c;
}

uint32_t RgbOf(const pb::Colour& c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

// On an 8-bit display a card whose palette the system palette already
// matches keeps its table, and its colours take the free entries when it is
// shown: each of its shades shows as itself, card after card.
TEST_F(DisplayTest, AnEightBitCardKeepingItsPaletteShowsItsOwnShades) {
    StartDisplay(8, kW, kH);
    stack_builder::Stack s;
    s.cardWidth = kW;
    s.cardHeight = kH;
    s.depth = 8;
    const uint8_t blues[2] = {220, 120};
    for (int n = 0; n < 2; ++n) {
        stack_builder::Card& c = s.AddCard(uint16_t(n + 1));
        c.bkgndKind = 1;
        c.picture = pb::CardPicture(pb::Rows8(kW, kH, [](int x, int) { return uint8_t(10 + x % 127); }),
                                    pb::ColourTable(StoredForThisDisplay(blues[n])));
    }
    LoadStack(s);
    for (int n : {0, 1, 0}) {
        SCOPED_TRACE(n);
        Handle card = GetCardByIndex(n + 1);
        std::vector<uint8_t> before;
        {
            HandleLock l(card);
            before.assign(l.get(), l.get() + GetHandlSize(card));
        }
        ShowCard(card, 3, 8, 1);
        const std::vector<pb::Colour> colours = StoredForThisDisplay(blues[n]);
        int wrong = 0;
        for (int x = 0; x < 127; ++x)
            for (int y : {0, kH - 1}) {
                const uint32_t want = RgbOf(colours[size_t(10 + x)]);
                if (WindowColour(x, y) != want && ++wrong < 4)
                    ADD_FAILURE() << x << "," << y << ": " << std::hex << WindowColour(x, y) << " for " << want;
                if (ScreenColour(x, y) != want) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
        HandleLock l(card);
        EXPECT_TRUE(GetHandlSize(card) == before.size() && std::equal(before.begin(), before.end(), l.get()))
            << "the card was adapted";
    }
}

}  // namespace
