// The zoom view: the zoomed repaint against the card scaled by pixel
// repetition, partial repaints, the clamp at the card's far edges, the
// factors' cycle and the navigator, arrow steps, the Ctrl-drag, the
// conversions, and the navigator's clicks and keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display_fixture.h"
#include "display/display_list.h"
#include "display/screen_bitmap.h"
#include "display/show_card.h"
#include "display/zoom_view.h"
#include "document/card_list.h"
#include "host/main_handler.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "host/window_helpers.h"
#include "objects/button_record.h"
#include "platform/win/controls/menus.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/resources.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "support/picture_builder.h"

namespace pb = picture_builder;

namespace {

constexpr int kW = 512, kH = 342;

// Every pixel differs from its neighbours both ways, so a view shifted or
// scaled by one pixel shows.
stack_builder::Stack PatternStack() {
    std::vector<pb::Colour> colours(256);
    for (int i = 0; i < 256; ++i) colours[size_t(i)] = {uint8_t(i), uint8_t(i * 7), uint8_t(255 - i)};
    stack_builder::Stack s;
    s.cardWidth = kW;
    s.cardHeight = kH;
    stack_builder::Card& c = s.AddCard(1);
    c.bkgndKind = 1;
    c.picture = pb::CardPicture(pb::Rows8(kW, kH, [](int x, int y) { return uint8_t((x * 7 + y * 13) % 256); }),
                                pb::ColourTable(colours));
    // A button that shows unzoomed and never zoomed.
    stack_builder::Object b = stack_builder::Button(5, {300, 200, 340, 230});
    b.U16(button_record::kShape, 2).U16(button_record::kFillColour, 1);
    c.Add(b);
    return s;
}

class ZoomViewTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        StartDisplay(32, kW, kH);
        win::ShowWindow(window_, win::SW_SHOW);
        LoadStack(PatternStack());
        gCurCard = GetCardByIndex(1);
        ShowCard(gCurCard, 3, 8, 1);
        card_.resize(size_t(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) card_[size_t(y) * kW + size_t(x)] = ScreenColour(x, y);
    }
    std::vector<uint32_t> Window() const {
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(win::CopyWindowPixels(window_, &px, &w, &h));
        EXPECT_EQ(w, kW);
        EXPECT_EQ(h, kH);
        return px;
    }
    win::POINT Origin() const {
        win::POINT o;
        GetZoomOrigin(&o.x, &o.y);
        return o;
    }
    // Pixels of the window rect that are not the card's pixel under them.
    int Wrong(const std::vector<uint32_t>& shown, win::RECT area) const {
        const int f = GetZoomFactor();
        const win::POINT o = Origin();
        int wrong = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                const int cx = o.x + x / f, cy = o.y + y / f;
                if (cx >= kW || cy >= kH || shown[size_t(y) * kW + size_t(x)] != card_[size_t(cy) * kW + size_t(cx)])
                    ++wrong;
            }
        return wrong;
    }
    void Repaint() { RefreshCardRect(window_, 0, 0, kW, kH); }
    std::vector<uint32_t> card_;
};

TEST_F(ZoomViewTest, TheZoomedViewIsTheCardScaledByRepetition) {
    ASSERT_NE(card_[size_t(210) * kW + 320], 0xFFFFFFu);
    ZoomInAt(400, 200);
    for (int factor : {2, 4, 8}) {
        SCOPED_TRACE(factor);
        ASSERT_EQ(GetZoomFactor(), factor);
        Repaint();
        EXPECT_EQ(Wrong(Window(), win::RECT{0, 0, kW, kH}), 0);
        // Objects are neither drawn nor found while zoomed.
        EXPECT_EQ(FindObjectAt(310, 210, 0, 0), 0u);
        ZoomStepAtOrigin();
    }
    EXPECT_EQ(GetZoomFactor(), 1);
    Repaint();
    EXPECT_NE(FindObjectAt(310, 210, 0, 0), 0u);
}

// A repaint of a rect that cuts card pixels draws the cut ones too.
TEST_F(ZoomViewTest, APartialRepaintLeavesNothingStale) {
    SetZoomByMenu(kZoomMenu8x);
    win::HDC dc = win::GetDC(window_);
    win::PatBlt(dc, 0, 0, kW, kH, win::BLACKNESS);
    win::ReleaseDC(window_, dc);
    const win::RECT area{37, 41, 101, 97};
    RefreshCardRect(window_, area.left, area.top, area.right, area.bottom);
    EXPECT_EQ(Wrong(Window(), area), 0);
    // The bottom rows show the card row the window's edge cuts in two.
    Repaint();
    EXPECT_EQ(Wrong(Window(), win::RECT{0, kH - 6, kW, kH}), 0);
}

// Dragged as far as it goes, the view shows the card's last column and row.
TEST_F(ZoomViewTest, TheClampKeepsTheLastRowAndColumnInView) {
    const struct {
        int menu;
        win::POINT origin;
    } cases[] = {
        {kZoomMenu2x, {256, 171}},
        {kZoomMenu4x, {384, 256}},
        {kZoomMenu8x, {448, 299}},  // 342 / 8 rows, the last one cut by the window
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menu);
        SetZoomByMenu(c.menu);
        BeginZoomDrag(0, 0);
        ZoomDragTo(-1000, -1000);
        EndZoomDrag();
        EXPECT_EQ(Origin().x, c.origin.x);
        EXPECT_EQ(Origin().y, c.origin.y);
        Repaint();
        const std::vector<uint32_t> shown = Window();
        EXPECT_EQ(shown[size_t(kH - 1) * kW + kW - 1], card_[size_t(kH - 1) * kW + kW - 1]);
        EXPECT_EQ(Wrong(shown, win::RECT{0, 0, kW, kH}), 0);
    }
    // Zooming in at the far corner clamps the same way.
    SetZoomByMenu(kZoomMenu1x);
    ZoomInAt(kW - 1, kH - 1);
    EXPECT_EQ(Origin().x, 256);
    EXPECT_EQ(Origin().y, 171);
    // And at the near edges the origin stays at 0.
    SetZoomByMenu(kZoomMenu1x);
    ZoomInAt(3, 3);
    EXPECT_EQ(Origin().x, 0);
    EXPECT_EQ(Origin().y, 0);
}

TEST_F(ZoomViewTest, FourStepsComeBackToOneAndTheNavigatorGoes) {
    EXPECT_EQ(GetZoomWindow(), 0u);
    const int factors[] = {2, 4, 8, 1};
    for (int f : factors) {
        ZoomInAt(200, 150);
        EXPECT_EQ(GetZoomFactor(), f);
        EXPECT_EQ(GetZoomWindow() != 0, f != 1);
    }
    for (win::HWND w = win::GetTopWindow(0); w; w = win::GetWindow(w, win::GW_HWNDNEXT)) {
        char name[32];
        win::GetClassName(w, name, sizeof name);
        EXPECT_STRNE(name, "SW_Fatbits");
    }
}

// At 8x with a 512-pixel client an arrow moves the view 512 / 40 = 12 card
// pixels, the same both ways; other keys move nothing.
TEST_F(ZoomViewTest, ArrowsStepByAFifthOfTheView) {
    SetZoomByMenu(kZoomMenu8x);
    BeginZoomDrag(0, 0);
    ZoomDragTo(-200, -150);
    EndZoomDrag();
    ASSERT_EQ(Origin().x, 200);
    ASSERT_EQ(Origin().y, 150);
    const struct {
        int key;
        int x, y;
    } steps[] = {{win::VK_RIGHT, 212, 150}, {win::VK_DOWN, 212, 162}, {win::VK_LEFT, 200, 162}, {win::VK_UP, 200, 150}};
    for (const auto& s : steps) {
        EXPECT_EQ(ZoomArrowKey(s.key), 1);
        EXPECT_EQ(Origin().x, s.x);
        EXPECT_EQ(Origin().y, s.y);
    }
    EXPECT_EQ(ZoomArrowKey('A'), 0);
    EXPECT_EQ(Origin().x, 200);
    SetZoomByMenu(kZoomMenu1x);
    EXPECT_EQ(ZoomArrowKey(win::VK_RIGHT), 0);
}

// A drag moves the origin by the window pixels dragged, at every factor.
TEST_F(ZoomViewTest, DraggingMovesByTheWindowPixels) {
    for (int menu : {kZoomMenu2x, kZoomMenu4x, kZoomMenu8x}) {
        ZoomInAt(256, 171);
        SetZoomByMenu(menu);
        const win::POINT before = Origin();
        BeginZoomDrag(100, 100);
        EXPECT_TRUE(IsZoomDragging());
        EXPECT_EQ(win::GetCapture(), window_);
        ZoomDragTo(90, 95);
        EXPECT_EQ(Origin().x, before.x + 10) << menu;
        EXPECT_EQ(Origin().y, before.y + 5) << menu;
        EndZoomDrag();
        EXPECT_FALSE(IsZoomDragging());
        EXPECT_EQ(win::GetCapture(), 0u);
        ZoomDragTo(0, 0);  // not dragging: nothing
        EXPECT_EQ(Origin().x, before.x + 10);
        SetZoomByMenu(kZoomMenu1x);
    }
}

TEST_F(ZoomViewTest, Conversions) {
    win::POINT p{8, 4};
    ZoomToCardPoint(&p);
    EXPECT_EQ(p.x, 8);  // 1x: unchanged
    ZoomInAt(228, 135);
    SetZoomByMenu(kZoomMenu4x);
    ASSERT_EQ(Origin().x, 100);
    ASSERT_EQ(Origin().y, 50);
    p = {9, 7};
    ZoomToCardPoint(&p);
    EXPECT_EQ(p.x, 102);
    EXPECT_EQ(p.y, 51);
    CardToZoomPoint(&p);
    EXPECT_EQ(p.x, 8);
    EXPECT_EQ(p.y, 4);
    win::RECT r{101, 51, 103, 54};
    CardToZoomRect(&r);
    EXPECT_EQ(r.left, 4);
    EXPECT_EQ(r.top, 4);
    EXPECT_EQ(r.right, 12);
    EXPECT_EQ(r.bottom, 16);
    p = {102, 51};
    CardToNavPoint(&p);
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, 1 + GetMiniCaptionHeight() + 1);
    r = {100, 50, 110, 60};
    CardToNavRect(&r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 10 + GetMiniCaptionHeight() + 1);
}

TEST_F(ZoomViewTest, TheNavigatorShowsTheVisiblePartAtItsSize) {
    ZoomInAt(300, 200);
    const win::HWND nav = GetZoomWindow();
    ASSERT_NE(nav, 0u);
    win::RECT r, player;
    win::GetWindowRect(nav, &r);
    win::GetWindowRect(window_, &player);
    const int cap = GetMiniCaptionHeight();
    EXPECT_EQ(r.left, player.left);
    EXPECT_EQ(r.top, player.top + 3 * win::GetSystemMetrics(win::SM_CYMENU));
    EXPECT_EQ(r.right - r.left, kW / 2 + 2);
    EXPECT_EQ(r.bottom - r.top, kH / 2 + 2 + cap);
    win::UpdateWindow(nav);
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(win::CopyWindowPixels(nav, &px, &w, &h));
    const win::POINT o = Origin();
    int wrong = 0;
    for (int y = cap + 1; y < h; ++y)
        for (int x = 0; x < w; ++x)
            wrong += px[size_t(y) * w + size_t(x)] != card_[size_t(o.y + y - cap - 1) * kW + size_t(o.x + x)];
    EXPECT_EQ(wrong, 0);
    // Resized, not made again, at the next factor.
    ZoomStepAtOrigin();
    EXPECT_EQ(GetZoomWindow(), nav);
    win::GetWindowRect(nav, &r);
    EXPECT_EQ(r.right - r.left, kW / 4 + 2);
    // Dragged by its small caption.
    EXPECT_EQ(
        win::SendMessage(nav, win::WM_NCHITTEST, 0, win::MAKELPARAM(win::WORD(r.left + 30), win::WORD(r.top + 2))),
        win::HTCAPTION);
}

TEST_F(ZoomViewTest, TheNavigatorsClickAndEscapeComeBackToOne) {
    ZoomInAt(300, 200);
    win::SendMessage(GetZoomWindow(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(20, 40));
    EXPECT_EQ(GetZoomFactor(), 1);
    EXPECT_EQ(GetZoomWindow(), 0u);
    ZoomInAt(300, 200);
    // Other keys go on to the player; Escape ends the zoom.
    win::HWND nav = GetZoomWindow();
    win::SendMessage(nav, win::WM_KEYDOWN, win::VK_LEFT, 0);
    win::MSG m;
    ASSERT_TRUE(win::PeekMessage(&m, window_, win::WM_KEYDOWN, win::WM_KEYDOWN, win::PM_REMOVE));
    EXPECT_EQ(m.wParam, win::WPARAM(win::VK_LEFT));
    win::SendMessage(nav, win::WM_KEYDOWN, win::VK_ESCAPE, 0);
    EXPECT_EQ(GetZoomFactor(), 1);
    EXPECT_FALSE(win::IsWindow(nav));
    // Its close box closes only the navigator.
    ZoomInAt(300, 200);
    nav = GetZoomWindow();
    win::RECT r;
    win::GetWindowRect(nav, &r);
    win::PostMessage(nav, win::WM_NCLBUTTONDOWN, win::HTCAPTION,
                     win::MAKELPARAM(win::WORD(r.left + 2), win::WORD(r.top + 2)));
    win::RunMessageLoop(10);
    EXPECT_EQ(GetZoomWindow(), 0u);
    EXPECT_EQ(GetZoomFactor(), 2);
}

// The player's handler: Ctrl and a drag move the zoomed view; Escape ends it.
TEST_F(ZoomViewTest, CtrlDragAndEscapeThroughThePlayersHandler) {
    ZoomInAt(300, 200);
    const win::POINT before = Origin();
    HandlePlayerMessage(window_, win::WM_KEYDOWN, win::VK_CONTROL, 0);
    const win::WPARAM keys = win::MK_CONTROL | win::MK_LBUTTON;
    HandlePlayerMessage(window_, win::WM_LBUTTONDOWN, keys, win::MAKELPARAM(200, 100));
    EXPECT_TRUE(IsZoomDragging());
    HandlePlayerMessage(window_, win::WM_MOUSEMOVE, keys, win::MAKELPARAM(180, 90));
    HandlePlayerMessage(window_, win::WM_LBUTTONUP, win::MK_CONTROL, win::MAKELPARAM(180, 90));
    HandlePlayerMessage(window_, win::WM_KEYUP, win::VK_CONTROL, 0);
    EXPECT_FALSE(IsZoomDragging());
    EXPECT_EQ(Origin().x, before.x + 20);
    EXPECT_EQ(Origin().y, before.y + 10);
    HandlePlayerMessage(window_, win::WM_KEYUP, win::VK_ESCAPE, 0);
    EXPECT_EQ(GetZoomFactor(), 1);
}

TEST_F(ZoomViewTest, BlitsGoToTheZoomedViewAndTheNavigator) {
    ZoomInAt(300, 200);
    SetZoomByMenu(kZoomMenu4x);
    const win::POINT o = Origin();
    win::HDC window = win::GetDC(window_);
    win::HDC red = win::CreateCompatibleDC(window);
    win::HBITMAP bm = win::CreateCompatibleBitmap(window, 4, 4);
    win::HGDIOBJ old = win::SelectObject(red, bm);
    win::PatBlt(red, 0, 0, 4, 4, win::BLACKNESS);
    BlitToZoomViews(window, red, o.x + 10, o.y + 10, o.x + 14, o.y + 14, 0, 0);
    win::SelectObject(red, old);
    win::DeleteObject(bm);
    win::DeleteDC(red);
    win::ReleaseDC(window_, window);
    EXPECT_EQ(WindowColour(40, 40), 0u);
    EXPECT_EQ(WindowColour(55, 55), 0u);
    EXPECT_NE(WindowColour(56, 56), 0u);
    win::HDC nav = win::GetDC(GetZoomWindow());
    const int cap = GetMiniCaptionHeight();
    EXPECT_EQ(Rgb(win::testing::SurfaceColor(nav, 10, 10 + cap + 1)), 0u);
    EXPECT_EQ(Rgb(win::testing::SurfaceColor(nav, 13, 13 + cap + 1)), 0u);
    win::ReleaseDC(GetZoomWindow(), nav);
}

// With zoom items in the player's menu, the one of the factor is checked.
TEST_F(ZoomViewTest, TheFactorsItemIsChecked) {
    const std::string text =
        "POPUP \"&Zoom\"\nMENUITEM \"1x\", 355, CHECKED\nMENUITEM \"2x\", 356\nMENUITEM \"4x\", 357\n"
        "MENUITEM \"8x\", 358\nEND\n";
    win::testing::OverrideResource("MENU", "ZOOMS", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    win::HMENU menu = win::LoadMenu(0, "ZOOMS");
    ASSERT_NE(menu, 0u);
    win::SetMenu(window_, menu);
    auto checked = [menu] {
        std::vector<int> ids;
        for (int id = kZoomMenu1x; id <= kZoomMenu8x; ++id)
            if (win::GetMenuState(menu, win::UINT(id), win::MF_BYCOMMAND) & win::MF_CHECKED) ids.push_back(id);
        return ids;
    };
    ZoomInAt(100, 100);
    EXPECT_EQ(checked(), (std::vector<int>{kZoomMenu2x}));
    SetZoomByMenu(kZoomMenu8x);
    EXPECT_EQ(checked(), (std::vector<int>{kZoomMenu8x}));
    SetZoomByMenu(kZoomMenu1x);
    EXPECT_EQ(checked(), (std::vector<int>{kZoomMenu1x}));
    win::SetMenu(window_, 0);
    win::DestroyMenu(menu);
}

}  // namespace
