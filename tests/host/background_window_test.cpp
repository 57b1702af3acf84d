// The presentation background: what each change of mode does to the
// window, the colour and the tiled wallpaper it paints, how it keeps out of
// the user's way and follows the player window; a new stack's settings; and
// the big message box.
#include "host/background_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/palette.h"
#include "document/card_list.h"
#include "document/stack_header.h"
#include "host/alerts.h"
#include "host/player_globals.h"
#include "platform/byte_order.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/headless.h"
#include "platform/win/system/profile.h"
#include "platform/win/system/resources.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "support/document_fixture.h"
#include "support/temp_folder.h"

namespace sb = stack_builder;

namespace {

// Has no behaviour of its own, so whatever happens to the background comes from the functions the
// tests call and not from the player window.
win::LRESULT PlainProc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) {
    return win::DefWindowProc(w, m, wp, lp);
}

// Gives a test a loaded one-card stack, the background window and a plain player window. The stack
// is loaded first because SetHeader and the functions under test work on gStackHeader.
// Presentation is not started here; a test does that with Apply.
class Background : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        // Drops a registration that may be left from earlier, so CreateBackgroundWindow starts
        // without one.
        win::UnregisterClass("SW_Bkgrnd", 0);
        win::WNDCLASS wc;
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "PlainPlayer";
        win::RegisterClass(&wc);
        // Points the Windows folder at a temporary one, so the profile strings and the wallpaper
        // file of a test stay out of the real one.
        win::SetWindowsFolder(windows_.path().c_str());
        sb::Stack s;
        s.AddCard(1);
        ASSERT_EQ(Load(s), 0);
        background = CreateBackgroundWindow(gInstance, 0);
        ASSERT_TRUE(background);
        player = win::CreateWindowEx(0, "PlainPlayer", "", win::WS_POPUP | win::WS_VISIBLE, 100, 100, 200, 150, 0, 0, 0,
                                     nullptr);
        // The background code is not handed the player by the tests that send it messages; it
        // finds the window through this global.
        gPlayerWindow = player;
    }
    void TearDown() override {
        // The windows go before the class, as a class can't be unregistered while a window of it
        // exists.
        win::DestroyWindow(background);
        win::DestroyWindow(player);
        win::UnregisterClass("SW_Bkgrnd", 0);
        DocumentTest::TearDown();
    }
    void SetHeader(uint16_t mode, uint16_t value) {
        // Keeps the header block locked for as long as the pointer into it is used; the lock ends
        // with the function.
        HandleLock lock(gStackHeader);
        PutNative16(lock.get() + stack_header::kPresentMode, mode);
        PutNative16(lock.get() + stack_header::kPresentValue, value);
    }
    // Sets the header and applies it, as the Preferences dialog does.
    void Apply(uint16_t mode, uint16_t value, uint16_t flags = 1) {
        SetHeader(mode, value);
        // On entry the globals still hold the old settings, which lets the call tell what changed
        // and decide whether to show, hide or repaint. It stores the new ones in them before it
        // returns.
        ApplyBackgroundSettings(&gBackgroundMode, mode, &gBackgroundFlags, flags, &gBackgroundValue, value);
    }
    win::COLORREF Pixel(int x, int y) const {
        win::HDC dc = win::GetDC(background);
        const win::COLORREF c = win::GetPixel(dc, x, y);
        win::ReleaseDC(background, dc);
        return c;
    }
    // Paints a marker colour straight onto the window without invalidating it. If the marker is
    // still there after a call, that call did not repaint.
    void Fill(win::COLORREF c) {
        win::HDC dc = win::GetDC(background);
        win::RECT all{0, 0, 2000, 2000};
        win::HBRUSH b = win::CreateSolidBrush(c);
        win::FillRect(dc, &all, b);
        win::DeleteObject(b);
        win::ReleaseDC(background, dc);
    }
    // Clears the high byte, which in a COLORREF tells the kind of colour, so the result can be
    // compared with what GetPixel returns.
    static win::COLORREF PaletteColour(int index) { return IndexToPalRGB(index) & 0xFFFFFF; }
    swtest::TempFolder windows_;
    win::HWND background = 0, player = 0;
};

// No setting has been applied yet, so this is the state straight after creation. Being disabled
// keeps mouse and keyboard input away from the window.
TEST_F(Background, ItIsAsLargeAsTheScreenDisabledAndHiddenUntilPresentationStarts) {
    win::RECT r;
    win::GetWindowRect(background, &r);
    EXPECT_EQ(r.right - r.left, win::GetSystemMetrics(win::SM_CXSCREEN));
    EXPECT_EQ(r.bottom - r.top, win::GetSystemMetrics(win::SM_CYSCREEN));
    EXPECT_FALSE(win::IsWindowEnabled(background));
    EXPECT_FALSE(win::IsWindowVisible(background));
    EXPECT_EQ(GetBackgroundWindow(), background);
}

TEST_F(Background, EachChangeOfModeShowsHidesOrRepaintsIt) {
    // On: shown without taking the activation, right behind the player, in
    // the colour of palette index value - 1.
    Apply(2, 12);
    EXPECT_TRUE(win::IsWindowVisible(background));
    // The next window after the player in the z-order is the one directly beneath it.
    EXPECT_EQ(win::GetWindow(player, win::GW_HWNDNEXT), background);
    EXPECT_EQ(win::GetActiveWindow() == background, false);
    // Values count from 1 and palette indexes from 0, so 12 is index 11.
    EXPECT_EQ(Pixel(5, 5), PaletteColour(11));
    // The same mode with the same value paints nothing; another value does.
    Fill(win::RGB(1, 2, 3));
    Apply(2, 12);
    EXPECT_EQ(Pixel(5, 5), win::RGB(1, 2, 3));
    Apply(2, 13);
    EXPECT_EQ(Pixel(5, 5), PaletteColour(12));
    // From one presentation mode to another: repainted, neither shown nor
    // hidden (no wallpaper: the wallpaper mode paints nothing).
    Fill(win::RGB(1, 2, 3));
    win::WriteProfileString("Desktop", "Wallpaper", "(None)");
    // Mode 3 is the wallpaper and mode 2 the plain colour. With no wallpaper set, the marker
    // colour survives the change.
    Apply(3, 13);
    EXPECT_TRUE(win::IsWindowVisible(background));
    EXPECT_EQ(Pixel(5, 5), win::RGB(1, 2, 3));
    // The value is still 13, so it is the change of mode alone that brings the repaint.
    Apply(2, 13);
    EXPECT_EQ(Pixel(5, 5), PaletteColour(12));
    // Off: hidden.
    Apply(0, 13);
    EXPECT_FALSE(win::IsWindowVisible(background));
    EXPECT_EQ(gBackgroundMode, 0);
    // The value is stored even though the mode is now off.
    EXPECT_EQ(gBackgroundValue, 13);
}

// Before the mend a value past the palette read a colour past its end.
TEST_F(Background, TheColourIsPaletteIndexValueLessOneHeldToThePalette) {
    // The index is value - 1 held to 0..255: 256 gives 255, 1000 would be 999 and is held to 255,
    // and 0 stays at 0 instead of going below the palette.
    const struct {
        uint16_t value;
        int index;
    } cases[] = {{1, 0}, {0, 0}, {200, 199}, {256, 255}, {1000, 255}, {0xFFFF, 255}};
    for (const auto& c : cases) {
        // Switching off first makes every row a fresh start of presentation, whatever the row
        // before left behind.
        Apply(0, c.value);
        Apply(2, c.value);
        EXPECT_EQ(Pixel(7, 9), PaletteColour(c.index)) << c.value;
    }
}

TEST_F(Background, TheWallpaperIsTiledFromTheCornerAndReadOnceForItsPath) {
    // A 2 x 2 checker of red and white pixels, 8-bit.
    const std::string bmp = [] {
        std::string f = "BM";
        // BMP fields are little-endian: low byte first, and u32 writes its low half first in the
        // same way.
        auto u16 = [&f](uint32_t v) { f += char(v & 0xFF), f += char((v >> 8) & 0xFF); };
        auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
        // The size of the file is 14 + 40 + 8 + 8 = 70 bytes, and the pixels start after the two
        // headers and the palette, at 62.
        u32(14 + 40 + 8 + 8), u32(0), u32(14 + 40 + 8);
        u32(40), u32(2), u32(2), u16(1), u16(8), u32(0), u32(8), u32(2835), u32(2835), u32(2), u32(0);
        // The length is given because the data has zero bytes in it, which would otherwise end the
        // string early.
        f += std::string("\xFF\xFF\xFF\x00\x1E\x1E\xDC\x00", 8);
        // Rows are padded to four bytes, so two pixels take four and the two rows take eight.
        f += std::string("\x01\x00\x00\x00\x00\x01\x00\x00", 8);  // bottom row first
        return f;
    }();
    // The profile names the file without a folder; it is found because it lies in the Windows
    // folder set in SetUp.
    windows_.Write("tile.bmp", bmp);
    win::WriteProfileString("Desktop", "Wallpaper", "tile.bmp");
    Apply(3, 1);
    const win::COLORREF red = win::RGB(0xDC, 0x1E, 0x1E), white = win::RGB(255, 255, 255);
    EXPECT_EQ(Pixel(0, 0), white);
    EXPECT_EQ(Pixel(1, 0), red);
    EXPECT_EQ(Pixel(0, 1), red);
    EXPECT_EQ(Pixel(1, 1), white);
    // The pattern repeats every two pixels, so (100, 51) has the colour of (0, 1).
    EXPECT_EQ(Pixel(100, 51), red);
    // Repaints draw the one picture read: nothing is left behind by them.
    auto repaint = [this] {
        win::InvalidateRect(background, nullptr, win::TRUE);
        win::UpdateWindow(background);
    };
    // One repaint before counting, so that anything made once and kept is already in the count.
    repaint();
    const size_t objects = win::testing::LiveObjectCount();
    for (int i = 0; i < 5; ++i) repaint();
    EXPECT_EQ(win::testing::LiveObjectCount(), objects);
    // A wallpaper that is not there paints nothing, and says nothing.
    win::WriteProfileString("Desktop", "Wallpaper", "C:\\nowhere\\gone.bmp");
    // The marker shows that the picture read earlier is not used again once the path has changed.
    Fill(win::RGB(1, 2, 3));
    win::InvalidateRect(background, nullptr, win::TRUE);
    win::UpdateWindow(background);
    EXPECT_EQ(Pixel(0, 0), win::RGB(1, 2, 3));
    EXPECT_TRUE(win::headless::MessageBoxLog().empty());
}

TEST_F(Background, ItKeepsOutOfTheUsersWay) {
    Apply(2, 5);
    // A click is not taken: no activation, and the click goes nowhere.
    EXPECT_EQ(win::SendMessage(background, win::WM_MOUSEACTIVATE, win::WPARAM(background), 0),
              win::MA_NOACTIVATEANDEAT);
    // Activated anyway, it hands the focus to the player.
    win::SetFocus(0);
    // The focus was cleared just before, so finding it on the player shows that this message moved
    // it.
    win::SendMessage(background, win::WM_ACTIVATE, win::WA_ACTIVE, 0);
    EXPECT_EQ(win::GetFocus(), player);
    // While the player is minimized it does not show.
    win::ShowWindow(background, win::SW_HIDE);
    // Sets just the style bit that marks a window as minimized, so no size message takes part: the
    // background has to look at the player's state itself when it is asked to show.
    win::SetWindowLongPtr(player, win::GWL_STYLE, win::GetWindowLongPtr(player, win::GWL_STYLE) | win::WS_MINIMIZE);
    win::ShowWindow(background, win::SW_SHOWNOACTIVATE);
    EXPECT_FALSE(win::IsWindowVisible(background));
    // With the bit cleared the same call succeeds, so it was the minimized player that held it
    // back.
    win::SetWindowLongPtr(player, win::GWL_STYLE, win::GetWindowLongPtr(player, win::GWL_STYLE) & ~win::WS_MINIMIZE);
    win::ShowWindow(background, win::SW_SHOWNOACTIVATE);
    EXPECT_TRUE(win::IsWindowVisible(background));
}

TEST_F(Background, ItFollowsThePlayerWindowsSizeAndActivation) {
    Apply(2, 5);
    HideBackgroundOnSize(player, win::SIZE_MINIMIZED, gStackHeader);
    EXPECT_FALSE(win::IsWindowVisible(background));
    // Despite its name the function also shows the background again, and puts it back directly
    // behind the player.
    HideBackgroundOnSize(player, win::SIZE_RESTORED, gStackHeader);
    EXPECT_TRUE(win::IsWindowVisible(background));
    EXPECT_EQ(win::GetWindow(player, win::GW_HWNDNEXT), background);
    // Another window in front: the player's activation brings both forward.
    win::HWND other =
        win::CreateWindowEx(0, "PlainPlayer", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 50, 50, 0, 0, 0, nullptr);
    EXPECT_EQ(win::GetTopWindow(0), other);
    EXPECT_EQ(RaiseBackgroundOnActivate(player, win::WM_ACTIVATE, win::WA_ACTIVE, 0, gStackHeader), 0);
    // The player comes to the top with the background next, which leaves the other window beneath
    // both.
    EXPECT_EQ(win::GetTopWindow(0), player);
    EXPECT_EQ(win::GetWindow(player, win::GW_HWNDNEXT), background);
    // Without presentation nothing moves.
    Apply(0, 5);
    // Puts the other window in front again, so that a raise of the player would be noticed.
    win::BringWindowToTop(other);
    RaiseBackgroundOnActivate(player, win::WM_ACTIVATE, win::WA_ACTIVE, 0, gStackHeader);
    EXPECT_EQ(win::GetTopWindow(0), other);
    HideBackgroundOnSize(player, win::SIZE_RESTORED, gStackHeader);
    EXPECT_FALSE(win::IsWindowVisible(background));
    win::DestroyWindow(other);
}

TEST_F(Background, ANewStackTakesThePresentationInUse) {
    gPresentMode = 2;
    gPresentValue = 9;
    gPresentFlags = 0;
    ASSERT_EQ(NewStack(0), 0);
    EXPECT_EQ(Native16(gStackHeader, stack_header::kPresentValue), 9);
    // The low flag bit is set in the new header although gPresentFlags is 0.
    EXPECT_EQ(Native16(gStackHeader, stack_header::kPresentFlags) & 1, 1);
    EXPECT_EQ(gBackgroundMode, 2);
    EXPECT_TRUE(win::IsWindowVisible(background));
    // NewStack applies the settings as well as storing them: the window is already painted, with
    // value 9 as index 8.
    EXPECT_EQ(Pixel(3, 3), PaletteColour(8));
}

// ---- The big message ----

constexpr int kFirst = 61000;

// Shows the big message from strings put in place by the test. The user level is set to 0 because
// an advanced user would get the answer without a box.
class BigMessageBox : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        gAdvancedUser = 0;
    }
    static void Strings(const std::vector<std::string>& texts) {
        // BigMessage takes a first id and a count, so the texts must lie at consecutive ids from
        // kFirst on.
        for (size_t i = 0; i < texts.size(); ++i) win::testing::OverrideString(win::UINT(kFirst + i), texts[i].c_str());
    }
    struct Seen {
        // Entry i of the three lists comes from control 60 + i. Twelve entries are recorded
        // whatever the message, with empty text for unused lines.
        std::vector<std::string> lines;
        std::vector<win::DWORD> alignment;
        std::vector<int> widths;
        bool cancelShown = false;
        int clientWidth = 0;
        win::HWND focus = 0, ok = 0;
    };
    // Shows the message; the dialog is looked at once it is up and then
    // answered with the button given.
    int Show(int count, int withCancel, int press, Seen* seen, int onceOnly = 0, int force = 0) {
        // A script that gets no box stays queued, so a test that expects silence has to clear it
        // or queue the same answer again.
        win::headless::PushDialogScript("BIGSWMSG", [seen, press](win::HWND d) {
            if (seen) {
                for (int id = 60; id <= 71; ++id) {
                    win::HWND c = win::GetDlgItem(d, id);
                    char text[256] = "";
                    win::GetWindowText(c, text, sizeof text);
                    seen->lines.push_back(text);
                    // The two low style bits are enough to tell left, centre and right apart.
                    seen->alignment.push_back(win::DWORD(win::GetWindowLongPtr(c, win::GWL_STYLE)) & 0x3);
                    win::RECT r;
                    win::GetWindowRect(c, &r);
                    seen->widths.push_back(r.right - r.left);
                }
                seen->cancelShown = win::IsWindowVisible(win::GetDlgItem(d, win::IDCANCEL));
                win::RECT client;
                win::GetClientRect(d, &client);
                seen->clientWidth = client.right;
                seen->focus = win::GetFocus();
                seen->ok = win::GetDlgItem(d, win::IDOK);
            }
            // With press 0 nothing is posted and the box is left to the headless user.
            if (press) win::PostMessage(d, win::WM_COMMAND, win::WPARAM(press), 0);
        });
        return BigMessage(0, kFirst, count, onceOnly, force, withCancel);
    }
};

TEST_F(BigMessageBox, EachStringIsALineAlignedByItsFirstCharacter) {
    // The first character is taken off in each case, and one that is no known digit means left.
    // The extra line break in the second string makes a blank line, so these four strings fill
    // five lines.
    Strings({"1Centred", "2Right\n\n", "0After a blank line", "xLeft"});
    Seen seen;
    EXPECT_EQ(Show(4, 1, win::IDCANCEL, &seen), 2);
    ASSERT_EQ(seen.lines.size(), 12u);
    EXPECT_EQ(seen.lines[0], "Centred");
    EXPECT_EQ(seen.alignment[0], win::SS_CENTER);
    EXPECT_EQ(seen.lines[1], "Right");
    EXPECT_EQ(seen.alignment[1], win::SS_RIGHT);
    EXPECT_EQ(seen.lines[2], "");
    EXPECT_EQ(seen.lines[3], "After a blank line");
    EXPECT_EQ(seen.alignment[3], win::SS_LEFT);
    EXPECT_EQ(seen.lines[4], "Left");
    // Every line as wide as the box's text, the box 8 wider.
    for (int w : seen.widths) EXPECT_EQ(w, seen.widths[0]);
    EXPECT_GT(seen.widths[0], 60);
    // The 8 is the space at the sides of the lines.
    EXPECT_EQ(seen.clientWidth, seen.widths[0] + 8);
    EXPECT_TRUE(seen.cancelShown);
    EXPECT_EQ(seen.focus, seen.ok);
}

TEST_F(BigMessageBox, FourteenStringsShowTheFirstTwelve) {
    std::vector<std::string> lines;
    for (int i = 0; i < 14; ++i) lines.push_back("0Line " + std::to_string(i));
    Strings(lines);
    Seen seen;
    EXPECT_EQ(Show(14, 0, win::IDOK, &seen), 1);
    // The last control holds the twelfth string; the two after it are dropped without the message
    // failing.
    EXPECT_EQ(seen.lines.back(), "Line 11");
    EXPECT_FALSE(seen.cancelShown);
}

TEST_F(BigMessageBox, TheAnswerIsOkOrCancelAndEscapeIsCancelOnlyWhereOffered) {
    Strings({"0Go on?"});
    EXPECT_EQ(Show(1, 1, win::IDOK, nullptr), 1);
    EXPECT_EQ(Show(1, 1, win::IDCANCEL, nullptr), 2);
    // Where Cancel is not offered its command counts as OK, so a caller who gave no choice never
    // gets a 2.
    EXPECT_EQ(Show(1, 0, win::IDCANCEL, nullptr), 1);
    // Nothing pressed: the headless user's Escape.
    EXPECT_EQ(Show(1, 1, 0, nullptr), 2);
}

// Before the mend a string that could not be loaded gave consent (1)
// without anything being shown, even where Cancel was offered.
TEST_F(BigMessageBox, AStringThatCannotBeLoadedGivesNoConsent) {
    Strings({"0First"});
    // A null text makes this one id fail to load while the one before it is there.
    win::testing::OverrideString(kFirst + 1, nullptr);
    bool shown = false;
    win::headless::PushDialogScript("BIGSWMSG", [&](win::HWND) { shown = true; });
    EXPECT_EQ(BigMessage(0, kFirst, 2, 0, 0, 1), 2);
    EXPECT_FALSE(shown);
    // The script was not used and refers to a local variable, so it must not stay queued.
    win::headless::ClearScript();
    // With no Cancel to offer, the answer stays 1 even though nothing could be shown.
    EXPECT_EQ(BigMessage(0, kFirst, 2, 0, 0, 0), 1);
}

TEST_F(BigMessageBox, AdvancedUsersAndOnceOnlyMessagesSeeItOnlyWhenForced) {
    Strings({"0Hello"});
    const size_t before = win::headless::DialogLog().size();
    gAdvancedUser = 1;
    // The silent answer is 1, so the 2 given by the forced call below can come only from a box
    // that was shown.
    EXPECT_EQ(Show(1, 1, win::IDCANCEL, nullptr), 1);
    EXPECT_EQ(win::headless::DialogLog().size(), before);
    EXPECT_EQ(Show(1, 1, win::IDCANCEL, nullptr, 0, 1), 2);
    gAdvancedUser = 0;
    // Drops the script that the silent call left queued. The count of 1 at the end starts from
    // here: it takes in the once-only pair and not the forced box above.
    win::headless::ClearScript();
    EXPECT_EQ(Show(1, 1, win::IDCANCEL, nullptr, 1), 2);
    EXPECT_EQ(Show(1, 1, win::IDCANCEL, nullptr, 1), 1);  // already shown
    EXPECT_EQ(win::headless::DialogLog().size(), 1u);
}

}  // namespace
