/*
 * Brings up a display for tests and reads its pixels back as 0x00RRGGBB values. StartDisplay has
 * to run before a stack is loaded or a card shown, because it sets the depth, creates the window
 * and hands both to InitDataBase. WindowColour then samples the window and ScreenColour the
 * off-screen bitmap, so a test can tell what reached one but not the other. DisplayListIds walks
 * the node chain that showing a card leaves behind.
 */
#include "display/display_fixture.h"

#include "display/display_list.h"
#include "display/palette.h"
#include "display/screen_bitmap.h"
#include "document/card_list.h"
#include "host/player_globals.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/window.h"

namespace {
win::LRESULT PlainProc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) {
    return win::DefWindowProc(w, m, wp, lp);
}
}  // namespace

uint32_t Rgb(win::COLORREF c) {
    // Converted like a colour, CLR_INVALID would come out as 0xFFFFFF and pass for white; returned
    // as it is, it matches no 0x00RRGGBB value.
    if (c == win::CLR_INVALID) return c;
    return (uint32_t(win::GetRValue(c)) << 16) | (uint32_t(win::GetGValue(c)) << 8) | win::GetBValue(c);
}

std::vector<uint16_t> DisplayListIds() {
    std::vector<uint16_t> ids;
    for (DataBaseHandle h = GetDataBaseList(); h;) {
        DataBaseNode* n = LockNode(h);
        ids.push_back(n->id);
        // The link is copied while the node is still locked, since n must not be used after
        // UnlockNode.
        DataBaseHandle next = n->next;
        UnlockNode(h);
        h = next;
    }
    return ids;
}

void DisplayTest::TearDown() {
    window_ = 0;
    DocumentTest::TearDown();
}

void DisplayTest::StartDisplay(int depth, int width, int height) {
    win::SetDisplayDepth(depth);
    win::WNDCLASS wc;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "DisplayTestWindow";
    win::RegisterClass(&wc);
    window_ = win::CreateWindowEx(0, "DisplayTestWindow", "card", win::WS_POPUP, 0, 0, width, height, 0, 0, 0, nullptr);
    ASSERT_NE(window_, 0u);
    gPlayerWindow = window_;
    ASSERT_EQ(InitDataBase(window_, width, height, depth, 0), 1);
}

void DisplayTest::LoadStack(const stack_builder::Stack& s) { ASSERT_EQ(Load(s), 0); }

uint32_t DisplayTest::WindowColour(int x, int y) const {
    win::HDC dc = win::GetDC(window_);
    uint32_t c = Rgb(win::testing::SurfaceColor(dc, x, y));
    win::ReleaseDC(window_, dc);
    return c;
}

uint32_t DisplayTest::ScreenColour(int x, int y) const {
    return Rgb(win::testing::SurfaceColor(GetScreenBitmap(), x, y));
}
