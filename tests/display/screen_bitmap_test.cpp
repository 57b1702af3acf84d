// The screen bitmap and its device context, and redrawing one object.
#include <gtest/gtest.h>

#include "display/display_fixture.h"
#include "display/display_list.h"
#include "display/screen_bitmap.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "document/object_lookup.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "support/picture_builder.h"

namespace pb = picture_builder;
using stack_builder::Rect;

namespace {

// Checks the display through what ends up in pixels: each test starts a display of this size,
// calls the drawing code, then reads colours back from the window or the screen bitmap. Those
// colours read as 0xRRGGBB, so a brush of RGB(255, 0, 0) comes back as 0xFF0000. The redraw tests
// also load a stack, make its first card current and show it, because RedrawObject works on what
// is already displayed.
constexpr int kW = 128, kH = 64;

TEST_F(DisplayTest, ScreenBitmapIsTwoRowsTallerAndWhite) {
    StartDisplay(32, kW, kH);
    win::BITMAP bm;
    ASSERT_TRUE(win::GetObject(GetScreenBitmap(), sizeof bm, &bm));
    EXPECT_EQ(bm.bmWidth, kW);
    EXPECT_EQ(bm.bmHeight, kH + 2);
    EXPECT_EQ(ScreenColour(0, 0), 0xFFFFFFu);
    // Row kH is the first of the two extra rows, just below the card's last row, so this shows
    // that the white fill reaches past the card.
    EXPECT_EQ(ScreenColour(kW - 1, kH), 0xFFFFFFu);
    int w = 0, h = 0, d = 0;
    GetScreenSize(&w, &h, &d);
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    EXPECT_EQ(d, 32);
    // Clamped to the card, not to the bitmap.
    win::RECT r{-5, -5, kW + 10, kH + 10};
    ClipRectToScreen(&r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, kW);
    EXPECT_EQ(r.bottom, kH);
    // Pinning moves the rectangle where clipping cuts it: 118..138 slides left by 10 to 108..128
    // and keeps its width of 20.
    win::RECT p{kW - 10, kH - 10, kW + 10, kH + 10};
    PinRectToScreen(&p);
    EXPECT_EQ(p.right, kW);
    EXPECT_EQ(p.bottom, kH);
    EXPECT_EQ(p.left, kW - 20);
}

TEST_F(DisplayTest, ScreenDCNests) {
    StartDisplay(32, kW, kH);
    win::HDC window = win::GetDC(window_);
    win::HDC a = GetScreenDC(window);
    // A nested call hands back the same DC, and each call needs its own release.
    win::HDC b = GetScreenDC(window);
    EXPECT_NE(a, 0u);
    EXPECT_EQ(a, b);
    ReleaseScreenDC(b);
    // Still usable after the inner release.
    EXPECT_EQ(win::GetObjectType(a), win::OBJ_MEMDC);
    ReleaseScreenDC(a);
    win::HDC c = GetScreenDC(window);
    EXPECT_NE(c, 0u);
    ReleaseScreenDC(c);
    win::ReleaseDC(window_, window);
}

TEST_F(DisplayTest, NoScreenBitmapNoScreenDC) {
    StartDisplay(32, kW, kH);
    DeleteScreenBitmap();
    EXPECT_EQ(GetScreenDC(0), 0u);
    EXPECT_EQ(InitDataBase(window_, 0, kH, 32, 0), 0);
    EXPECT_EQ(HasScreenBitmap(), 0);
}

TEST_F(DisplayTest, SavedImageRectComesBack) {
    StartDisplay(32, kW, kH);
    win::HDC window = win::GetDC(window_);
    win::HBRUSH red = win::CreateSolidBrush(win::RGB(255, 0, 0));
    win::RECT r{10, 10, 20, 20};
    win::FillRect(window, &r, red);
    win::HBITMAP saved = SaveImageRect(window, 10, 10, 20, 20);
    ASSERT_NE(saved, 0u);
    // Left equals right here, and an empty rectangle gives 0 instead of a bitmap.
    EXPECT_EQ(SaveImageRect(window, 10, 10, 10, 20), 0u);
    win::HBRUSH white = win::HBRUSH(win::GetStockObject(win::WHITE_BRUSH));
    win::FillRect(window, &r, white);
    ImageRectToDC(window, saved, 30, 30, 40, 40, 0, 0);
    EXPECT_EQ(WindowColour(30, 30), 0xFF0000u);
    EXPECT_EQ(WindowColour(39, 39), 0xFF0000u);
    // Right and bottom are exclusive: 39 is the last red pixel and 40 is untouched.
    EXPECT_EQ(WindowColour(40, 40), 0xFFFFFFu);
    win::DeleteObject(saved);
    win::DeleteObject(red);
    win::ReleaseDC(window_, window);
}

stack_builder::Stack TwoGraphics() {
    std::vector<pb::Colour> colours(256, {0, 0, 0});
    colours[0] = {255, 255, 255};
    colours[1] = {255, 0, 0};
    stack_builder::Stack s = pb::OneColourCard(kW, kH, 0, colours);
    stack_builder::Card& c = s.cards[0];
    pb::Bytes red = pb::Rows8(16, 16, [](int, int) { return uint8_t(1); });
    c.Add(pb::GraphicObject(5, Rect{10, 10, 26, 26}, red, false, {}, 0, 0));
    s.AddCard(2).Add(pb::GraphicObject(6, Rect{40, 10, 56, 26}, red, false, {}, 0, 0));
    return s;
}

// Overwrites the whole flags word, 22 bytes into the object's record in the card. The display list
// is not told, so the change shows only after a redraw. A failed ASSERT_TRUE leaves just this
// helper, and the calling test runs on.
void SetObjectFlags(uint16_t kind, uint16_t id, uint16_t flags) {
    Handle card = 0;
    uint32_t offset = 0;
    ASSERT_TRUE(FindObject(kind, id, &card, &offset));
    HandleLock l(card);
    PutNative16(l.get() + offset + 22, flags);
}

TEST_F(DisplayTest, RedrawObjectTakesAHiddenObjectAwayAndBack) {
    StartDisplay(32, kW, kH);
    LoadStack(TwoGraphics());
    gCurCard = GetCardByIndex(1);
    ShowCard(gCurCard, 3, 8, 1);
    ASSERT_EQ(WindowColour(15, 15), 0xFF0000u);
    // 0x20 marks the object hidden; the redraw must then drop its display list entry and uncover
    // the white card.
    SetObjectFlags(16, 5, 0x20);
    RedrawObject(16, 5, 3, 8, 1);
    EXPECT_EQ(FindDataBaseObject(16, 5), 0u);
    EXPECT_EQ(WindowColour(15, 15), 0xFFFFFFu);
    ShowHiddenGraphics = 1;
    RedrawObject(16, 5, 3, 8, 1);
    EXPECT_NE(FindDataBaseObject(16, 5), 0u);
    EXPECT_EQ(WindowColour(15, 15), 0xFF0000u);
    // Only mode 1 shows hidden objects.
    RedrawObject(16, 5, 3, 8, 0);
    EXPECT_EQ(FindDataBaseObject(16, 5), 0u);
    EXPECT_EQ(WindowColour(15, 15), 0xFFFFFFu);
    // This is a global, so left at 1 it would carry over into later tests.
    ShowHiddenGraphics = 0;
}

TEST_F(DisplayTest, RedrawObjectOfAnotherCardDoesNothing) {
    StartDisplay(32, kW, kH);
    LoadStack(TwoGraphics());
    gCurCard = GetCardByIndex(1);
    ShowCard(gCurCard, 3, 8, 1);
    // Object 6 belongs to the second card while the first is current, so no entry may be added for
    // it.
    RedrawObject(16, 6, 3, 8, 1);
    EXPECT_EQ(FindDataBaseObject(16, 6), 0u);
    EXPECT_EQ(WindowColour(45, 15), 0xFFFFFFu);
}

}  // namespace
