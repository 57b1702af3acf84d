/*
 * Runs the alert box against a headless desktop and checks what it shows, what it answers and what
 * it paints. A test sets gAlertText or picks a string id, queues a script for the "DOGIEHELP"
 * dialog, then calls DoAlert, AlertById or ReportFileError; the script runs while the box is up,
 * so it must be queued before the call. Expect is the usual script: it copies the box into a Seen
 * and presses a button, and the test compares the two afterwards. Alert text, user level,
 * once-only list and dialog log are shared state, so the fixture calls ResetPlayer on both sides
 * of a test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

#include "host/alerts.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/headless.h"
#include "platform/win/system/resources.h"
#include "platform/win/drawing/system_look.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/cursors.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/windows/messages.h"
#include "platform/win/system/clock.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"
#include "support/reset.h"

using namespace win;

namespace {

// What the alert box looked like when it came up.
struct Seen {
    // Stays false when the script never ran, which is how a test tells that no box came up. The
    // other fields mean something only when this is true.
    bool shown = false;
    std::string text;
    // Index i belongs to the control with id 52 + i, here and in visible and buttons.
    std::string labels[3];
    bool visible[3] = {false, false, false};
    int defaultId = 0;
    // window is in screen coordinates; the other rectangles are relative to the dialog's client
    // area, so they can be compared with client directly.
    RECT window, client, picture, textRect, buttons[3];
    bool pictureVisible = false;
};

// GetWindowRect answers in screen coordinates, so both corners are converted. With the client area
// starting at screen (290, 190), an item at (300, 200) comes out at (10, 10).
RECT ClientRectOfItem(HWND dlg, int id) {
    RECT r;
    GetWindowRect(GetDlgItem(dlg, id), &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(dlg, &a);
    ScreenToClient(dlg, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

// Records the box, then presses `press` (0: Enter, the default button).
void Expect(Seen* seen, int press = 0) {
    // The script keeps the raw pointer, so the Seen must outlive the box, or the script must be
    // cleared if no box comes up.
    headless::PushDialogScript("DOGIEHELP", [seen, press](HWND dlg) {
        seen->shown = true;
        char buf[1000];
        GetDlgItemText(dlg, 51, buf, sizeof buf);
        seen->text = buf;
        for (int i = 0; i < 3; ++i) {
            GetDlgItemText(dlg, 52 + i, buf, sizeof buf);
            seen->labels[i] = buf;
            seen->visible[i] = IsWindowVisible(GetDlgItem(dlg, 52 + i));
            seen->buttons[i] = ClientRectOfItem(dlg, 52 + i);
        }
        // DM_GETDEFID puts a flag in the high word; the id is the low word alone.
        seen->defaultId = LOWORD(SendMessage(dlg, DM_GETDEFID, 0, 0));
        GetWindowRect(dlg, &seen->window);
        GetClientRect(dlg, &seen->client);
        seen->picture = ClientRectOfItem(dlg, 50);
        seen->pictureVisible = IsWindowVisible(GetDlgItem(dlg, 50));
        seen->textRect = ClientRectOfItem(dlg, 51);
        if (press) {
            SendDlgItemMessage(dlg, press, BM_CLICK, 0, 0);
        } else {
            MSG m;
            m.hwnd = dlg;
            m.message = WM_KEYDOWN;
            m.wParam = VK_RETURN;
            // With no control focused, Enter goes to the default button and not to a button that
            // happens to hold the focus.
            SetFocus(0);
            IsDialogMessage(dlg, &m);
        }
    });
}

// Handles are initialised after the reset, since the reset comes first in every SetUp and the
// alert code is to start with a working handle heap.
class Alerts : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPlayer();
        ASSERT_EQ(InitHandles(), 1);
    }
    void TearDown() override { ResetPlayer(); }
    // Tests compare this with plain numbers, so it relies on the log being empty when a test
    // starts.
    int Shown() const { return int(headless::DialogLog().size()); }
};

// After the two digits comes the message up to the first '~', then the labels, with '^' marking
// the default. Three labels are shown at most: in "00Four~A~B~C~D" the D is dropped, and where the
// dropped label carries the '^' the default falls back to 52.
TEST_F(Alerts, EveryAlertTextFormShowsItsButtonsAndDefault) {
    struct Case {
        const char* text;
        int answer;  // by Enter
        const char* labels[3];
        int defaultId;
        const char* message;
    } cases[] = {
        {"02Hello~OK", 52, {"OK", nullptr, nullptr}, 52, "Hello"},
        {"34The file already exists. Do you want to replace it?~Yes~^No",
         53,
         {"Yes", "No", nullptr},
         53,
         "The file already exists. Do you want to replace it?"},
        {"00Four~A~B~C~D", 52, {"A", "B", "C"}, 52, "Four"},
        {"00Last~A~B~^C", 54, {"A", "B", "C"}, 54, "Last"},
        {"00Hidden default~A~B~C~^D", 52, {"A", "B", "C"}, 52, "Hidden default"},
        {"00~Only", 52, {"Only", nullptr, nullptr}, 52, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        gAlertText = c.text;
        Seen seen;
        Expect(&seen);
        // After the first argument come the string id (0 takes gAlertText), once only, forced and
        // with icon. Forcing keeps the user level and the once-only list out of this test.
        EXPECT_EQ(DoAlert(0, 0, 0, 1, 1), c.answer);
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.text, c.message);
        EXPECT_EQ(seen.defaultId, c.defaultId);
        for (int i = 0; i < 3; ++i) {
            // A null label in the table means that the button must be hidden, not just empty.
            EXPECT_EQ(seen.visible[i], c.labels[i] != nullptr) << i;
            if (c.labels[i]) { EXPECT_EQ(seen.labels[i], c.labels[i]) << i; }
        }
    }
}

// The silent answer is the first button's id, 52, so a caller can't tell it from a press of that
// button. AlertById turns the same answer into 52 - 51 = 1.
TEST_F(Alerts, AMessageWithoutTildeOrAnUnknownIdShowsNothingAndAnswers52) {
    gAlertText = "02Nothing to press";
    EXPECT_EQ(DoAlert(0, 0, 0, 1, 1), 52);
    EXPECT_EQ(DoAlert(0, 9999, 0, 1, 1), 52);
    EXPECT_EQ(AlertById(9999), 1);
    gAlertText = nullptr;
    EXPECT_EQ(DoAlert(0, 0, 0, 1, 1), 52);
    EXPECT_EQ(Shown(), 0);
}

// The first digit is the size, the second the icon, where 2 is turned into 4. The count is the
// number of '~', held to 3: "91X~a~b~c~d~e" has five and gives 3, while the text passed back keeps
// all of them. Without a '~' the result is 0 and so is the count, but the text is still passed
// back.
TEST_F(Alerts, ParseSplitsTheDigitsAndCountsAtMostThreeLabels) {
    struct Case {
        const char* text;
        int size, icon, count, result;
        const char* rest;
    } cases[] = {
        {"34Text~Yes~^No", 3, 4, 2, 1, "Text~Yes~^No"},  // icon 2 would also be 4
        {"22X~a", 2, 4, 1, 1, "X~a"},
        {"91X~a~b~c~d~e", 9, 1, 3, 1, "X~a~b~c~d~e"},
        {"x3X~a", 0, 3, 1, 1, "X~a"},  // a size that is no digit counts as 0
        {"00Plain", 0, 0, 0, 0, "Plain"},
        {"0", 0, 0, 0, 0, ""},
        {"", 0, 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        gAlertText = c.text;
        // Starting from -1 shows that size and count are written even when the parse answers 0.
        int size = -1, icon = -1, count = -1;
        char buf[1000];
        EXPECT_EQ(ParseAlertText(gInstance, 0, &size, &icon, &count, buf, sizeof buf), c.result) << c.text;
        EXPECT_EQ(size, c.size) << c.text;
        if (c.result) { EXPECT_EQ(icon, c.icon) << c.text; }
        EXPECT_EQ(count, c.count) << c.text;
        EXPECT_STREQ(buf, c.rest);
    }
    int size, icon, count;
    char buf[1000];
    EXPECT_TRUE(ParseAlertText(gInstance, kStrSomeErrorOccurred, &size, &icon, &count, buf, sizeof buf));
    EXPECT_STREQ(buf, "Sorry, some kind of error has occurred.~OK");
    EXPECT_EQ(icon, 4);
}

TEST_F(Alerts, AnAdvancedUserSeesOnlyForcedAlerts) {
    gAlertText = "02Hello~A~B";
    gAdvancedUser = 1;
    EXPECT_TRUE(IsAdvancedUser());
    EXPECT_EQ(DoAlert(0, 0, 0, 0, 1), 52);
    EXPECT_EQ(Shown(), 0);
    Seen seen;
    // Pressing the second button makes the answer 53, which can't be mistaken for the 52 given
    // when nothing is shown.
    Expect(&seen, 53);
    EXPECT_EQ(DoAlert(0, 0, 0, 1, 1), 53);
    EXPECT_EQ(Shown(), 1);
}

TEST_F(Alerts, AOnceOnlyAlertShowsOnceUnlessForced) {
    Seen first, forced;
    Expect(&first, 52);
    EXPECT_EQ(DoAlert(0, kStrResourceNotFound, 1, 0, 1), 52);
    EXPECT_TRUE(first.shown);
    EXPECT_EQ(DoAlert(0, kStrResourceNotFound, 1, 0, 1), 52);
    EXPECT_EQ(Shown(), 1);
    // Queued only now, after the silent second call, so that the forced box is the one to use it.
    Expect(&forced, 52);
    DoAlert(0, kStrResourceNotFound, 1, 1, 1);
    EXPECT_TRUE(forced.shown);
    EXPECT_EQ(Shown(), 2);
}

TEST_F(Alerts, TheOnceOnlyListHoldsFiveHundredIds) {
    // A new id answers 0 and one already noted answers 1. These fill 499 of the 500 places.
    for (int id = 1; id <= 499; ++id) ASSERT_EQ(NoteAlertShown(id, 1), 0);
    // The repeat takes no place of its own: the next id still finds the last one free.
    EXPECT_EQ(NoteAlertShown(1, 1), 1);
    // The 500th id still fits: shown once.
    EXPECT_EQ(DoAlert(0, kStrResourceNotFound, 1, 0, 1), 52);
    EXPECT_EQ(Shown(), 1);
    EXPECT_EQ(DoAlert(0, kStrResourceNotFound, 1, 0, 1), 52);
    EXPECT_EQ(Shown(), 1);
    // The 501st is never noted: shown every time.
    DoAlert(0, kStrCannotAddResource, 1, 0, 1);
    DoAlert(0, kStrCannotAddResource, 1, 0, 1);
    // One box for the 500th id and two for the 501st, as an id that can't be noted is never held
    // back.
    EXPECT_EQ(Shown(), 3);
    EXPECT_EQ(NoteAlertShown(kStrCannotAddResource, 0), 0);
    // Id 1 was noted above, so the 0 that follows shows that freeing really empties the list and
    // that noting works again afterwards.
    FreeAlertList();
    EXPECT_EQ(NoteAlertShown(1, 1), 0);  // a fresh list
}

TEST_F(Alerts, AlertByIdAnswersTheNumberOfTheButton) {
    gAlertText = "00Which?~First~Second";
    for (int press : {52, 53}) {
        Seen seen;
        Expect(&seen, press);
        // Ids 52 and 53 become the numbers 1 and 2.
        EXPECT_EQ(AlertById(0), press - 51);
    }
    // Without a scripted press the default button answers.
    EXPECT_EQ(AlertById(0), 1);
}

// The sign counts: -2688 has its own message, but 2688 gets the general one, as do unknown codes.
// 0 and -12 are silent.
TEST_F(Alerts, FileErrorsShowTheirMessage) {
    struct Case {
        int32_t code;
        const char* text;  // null: nothing shown
    } cases[] = {
        {-2688, "Sorry, this file is locked."},
        {kStrResourceNotFound, "Resource not found."},
        {kStrCannotChangeFile,
         "Sorry, you do not have the access to make changes to this file, or the file is locked."},
        {1234, "Sorry, some kind of error has occurred."},
        {-1, "Sorry, some kind of error has occurred."},
        {2688, "Sorry, some kind of error has occurred."},
        {0, nullptr},
        {-12, nullptr},
    };
    for (const auto& c : cases) {
        Seen seen;
        Expect(&seen);
        ReportFileError(c.code);
        EXPECT_EQ(seen.shown, c.text != nullptr) << c.code;
        if (c.text) {
            EXPECT_EQ(seen.text, c.text) << c.code;
            EXPECT_TRUE(seen.pictureVisible) << c.code;  // "02" .. "42": the picture
        }
        // For the silent codes the script is still queued and points at a Seen that ends with this
        // pass; left there, the next box would run it.
        headless::ClearScript();
    }
}

// Each metric is raised to at least 40 on its own: 112 x 27 is shown as 112 and 40, and 41 x 100
// stays as it is.
TEST_F(Alerts, TheMinimumSizeMessageShowsTheRaisedMinimums) {
    struct Case {
        int w, h;
        const char* wText;
        const char* hText;
    } cases[] = {{112, 27, "112", "40"}, {30, 20, "40", "40"}, {41, 100, "41", "100"}};
    for (const auto& c : cases) {
        win::testing::SetSystemMetric(SM_CXMIN, c.w);
        win::testing::SetSystemMetric(SM_CYMIN, c.h);
        Seen seen;
        Expect(&seen);
        AlertById(kStrCardTooSmall);
        std::string expect = std::string("at least ") + c.wText + " pixels wide and " + c.hText;
        EXPECT_NE(seen.text.find(expect), std::string::npos) << seen.text;
        // A '%' left in the text would be a place for a number that was not filled in.
        EXPECT_EQ(seen.text.find('%'), std::string::npos);
    }
}

TEST_F(Alerts, ThePlayerWindowKeepsGettingTimerTicksWhileAnAlertIsUp) {
    WNDCLASS wc;
    static int ticks;
    // The window procedure can't capture, so the count is static and has to be cleared for a
    // repeated run in the same process.
    ticks = 0;
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_TIMER) ++ticks;
        return DefWindowProc(h, m, w, l);
    };
    wc.lpszClassName = "AlertTestPlayer";
    RegisterClass(&wc);
    gPlayerWindow =
        CreateWindowEx(0, "AlertTestPlayer", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 512, 342, 0, 0, 0, nullptr);
    SetTimer(gPlayerWindow, 1, 55, nullptr);
    headless::PushDialogScript("DOGIEHELP", [](HWND dlg) {
        // Two periods of the 55 ms timer, hence the two ticks expected below.
        win::testing::AdvanceClock(110);
        // Posted rather than sent, so the script returns first and the press is handled from the
        // message queue.
        PostMessage(dlg, WM_COMMAND, 52, 0);
    });
    EXPECT_EQ(AlertById(kStrSomeErrorOccurred), 1);
    EXPECT_EQ(ticks, 2);
    EXPECT_TRUE(IsWindowEnabled(gPlayerWindow));
}

TEST_F(Alerts, TheBoxIsLaidOutFromItsSizeClassPictureAndLabels) {
    const int frame = GetSystemMetrics(SM_CXDLGFRAME);
    // Size class 1 with short labels: the class's 250 x 100.
    gAlertText = "11Short~OK~No";
    Seen a;
    Expect(&a);
    DoAlert(0, 0, 0, 1, 1);
    EXPECT_EQ(a.window.right - a.window.left, 250);
    EXPECT_EQ(a.window.bottom - a.window.top, 100);
    // Centred on the 1024 x 768 screen.
    EXPECT_EQ(a.window.left, (1024 - 250) / 2);
    // The first button's right edge 4 from the client's right, 15 between buttons,
    // the row 4 above the bottom.
    EXPECT_EQ(a.buttons[0].right, a.client.right - 4);
    // The row is filled from the right: button 0 is the rightmost and button 1 stands to its left.
    EXPECT_EQ(a.buttons[0].left - a.buttons[1].right, 15);
    EXPECT_EQ(a.buttons[0].bottom, a.client.bottom - 4);
    // The stop icon: picture at (4, 4), icon size; text right of it from y = 12.
    EXPECT_TRUE(a.pictureVisible);
    EXPECT_EQ(a.picture.left, 4);
    EXPECT_EQ(a.picture.top, 4);
    EXPECT_EQ(a.picture.right - a.picture.left, 32);
    // The picture ends at 4 + 32 = 36, which leaves a gap of 8 before the text at 44.
    EXPECT_EQ(a.textRect.left, 32 + 12);
    EXPECT_EQ(a.textRect.top, 12);
    EXPECT_EQ(a.textRect.right, a.client.right - 4);

    // Long labels widen the box: each label x 8 + 24 (or the template width).
    gAlertText = "10Wide~A very long label for the first button~Another long label here";
    Seen b;
    Expect(&b);
    DoAlert(0, 0, 0, 1, 0);  // without the icon: no picture
    int w1 = int(std::strlen("A very long label for the first button")) * 8 + 24;
    int w2 = int(std::strlen("Another long label here")) * 8 + 24;
    EXPECT_EQ(b.buttons[0].right - b.buttons[0].left, w1);
    EXPECT_EQ(b.buttons[1].right - b.buttons[1].left, w2);
    // The labels have 38 and 23 characters, so the buttons are 328 and 208 wide. With the 15
    // between them and a margin of frame + 1 + 4 on both sides the window is 561 + 2 * frame, well
    // past the class's 250.
    EXPECT_EQ(b.window.right - b.window.left, w1 + w2 + 15 + 2 * (frame + 1 + 4));
    EXPECT_FALSE(b.pictureVisible);
    EXPECT_EQ(b.textRect.left, 4);

    // The picture of icon 2 without a "DOGGIE" bitmap: an empty area of icon size.
    win::testing::OverrideResource("BITMAP", "DOGGIE", nullptr, 0);
    gAlertText = "02Dog~OK";
    Seen c;
    Expect(&c);
    DoAlert(0, 0, 0, 1, 1);
    EXPECT_TRUE(c.pictureVisible);
    EXPECT_EQ(c.picture.right - c.picture.left, 32);
    EXPECT_EQ(c.picture.bottom - c.picture.top, 32);
}

TEST_F(Alerts, OnlyTheAlertButtonsEndTheBox) {
    gAlertText = "00Stay~OK";
    headless::PushDialogScript("DOGIEHELP", [](HWND dlg) {
        SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
        SendMessage(dlg, WM_COMMAND, 51, 0);
        // The messages above were sent, not posted, so they have been handled by now. The answer
        // alone would not show that they were ignored, since 52 is also what the last line gives.
        EXPECT_TRUE(IsWindowVisible(dlg));
        SendMessage(dlg, WM_COMMAND, 52, 0);
    });
    EXPECT_EQ(DoAlert(0, 0, 0, 1, 1), 52);
}

// The colours of the box's client area from (0, 0) to (w, h), row by row,
// after it painted over a green background.
std::vector<COLORREF> PaintedCorner(const char* text, int withIcon, int w, int h) {
    // The script captures by reference, which holds because DoAlert runs it before this function
    // returns. Pixel (x, y) ends up at index y * w + x.
    std::vector<COLORREF> out;
    gAlertText = text;
    headless::PushDialogScript("DOGIEHELP", [&](HWND dlg) {
        HDC dc = GetDC(dlg);
        RECT all{0, 0, w, h};
        HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
        FillRect(dc, &all, green);
        DeleteObject(green);
        ReleaseDC(dlg, dc);
        // No erase, so the green stays wherever the box's own painting does not reach.
        InvalidateRect(dlg, nullptr, FALSE);
        // Makes the box paint at once; otherwise the pixels would be read before the paint message
        // was handled.
        UpdateWindow(dlg);
        dc = GetDC(dlg);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) out.push_back(win::testing::SurfaceColor(dc, x, y));
        ReleaseDC(dlg, dc);
        SendMessage(dlg, WM_COMMAND, 52, 0);
    });
    EXPECT_EQ(DoAlert(0, 0, 0, 1, withIcon), 52);
    return out;
}

TEST_F(Alerts, TheSystemIconsArePaintedAtFourFour) {
    // The two extra pixels past the icon catch painting that spills over its edge.
    const int n = 4 + kSystemIconSize + 2;
    for (auto [text, icon] : {std::pair{"01Stop~OK", IDI_HAND}, std::pair{"03Careful~OK", IDI_EXCLAMATION}}) {
        SCOPED_TRACE(text);
        // The same icon drawn on its own over the same green.
        HDC ref = CreateCompatibleDC(0);
        HBITMAP bm = CreateBitmap(n, n, 1, 32, nullptr);
        SelectObject(ref, bm);
        RECT all{0, 0, n, n};
        HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
        FillRect(ref, &all, green);
        DeleteObject(green);
        DrawIcon(ref, 4, 4, LoadIcon(0, icon));
        std::vector<COLORREF> shown = PaintedCorner(text, 1, n, n);
        ASSERT_EQ(shown.size(), size_t(n * n));
        int drawn = 0;
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                COLORREF c = shown[size_t(y * n + x)];
                ASSERT_EQ(c, win::testing::SurfaceColor(ref, x, y)) << x << "," << y;
                drawn += c != RGB(0, 200, 0);
            }
        }
        // Guards against a match of two blank pictures.
        EXPECT_GT(drawn, 200);
        // The DC goes first, as a bitmap can't be deleted while it is selected into one.
        DeleteDC(ref);
        DeleteObject(bm);
        // Without withIcon nothing is painted.
        for (COLORREF c : PaintedCorner(text, 0, n, n)) ASSERT_EQ(c, RGB(0, 200, 0));
    }
}

TEST_F(Alerts, TheDogIsItsPictureThroughItsMask) {
    HBITMAP dog = LoadBitmap(0, "DOGGIE");
    ASSERT_NE(dog, 0u);
    BITMAP b;
    GetObject(dog, sizeof b, &b);
    // The bitmap holds two halves side by side, the picture on the left and its mask on the right,
    // so the mask for picture pixel (px, py) is at (w + px, py).
    const int w = b.bmWidth / 2, h = b.bmHeight;
    const int n = 4 + std::max(w, h) + 2;
    std::vector<COLORREF> shown = PaintedCorner("04Woof~OK", 1, n, n);
    ASSERT_EQ(shown.size(), size_t(n * n));
    int picture = 0, kept = 0;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            COLORREF expect = RGB(0, 200, 0);
            const int px = x - 4, py = y - 4;
            if (px >= 0 && py >= 0 && px < w && py < h && win::testing::SurfacePixel(dog, w + px, py) == 0) {
                // Black in the mask: the picture, white paper or black ink.
                expect = win::testing::SurfacePixel(dog, px, py) ? RGB(255, 255, 255) : RGB(0, 0, 0);
                ++picture;
            } else if (px >= 0 && py >= 0 && px < w && py < h) {
                // Inside the dog's area but not black in the mask: the green must show through.
                ++kept;
            }
            ASSERT_EQ(shown[size_t(y * n + x)], expect) << x << "," << y;
        }
    }
    // Both kinds of pixel must occur in number, or the comparison above would not have tried the
    // mask.
    EXPECT_GT(picture, 100);
    EXPECT_GT(kept, 50);
    DeleteObject(dog);

    // Icon 2 is the dog too; with no "DOGGIE" the area stays as it was.
    EXPECT_EQ(PaintedCorner("02Woof~OK", 1, n, n), shown);
    win::testing::OverrideResource("BITMAP", "DOGGIE", nullptr, 0);
    for (COLORREF c : PaintedCorner("04Woof~OK", 1, n, n)) ASSERT_EQ(c, RGB(0, 200, 0));
}

TEST_F(Alerts, TheDogsBitmapGoesWithTheBox) {
    // Taken before the box comes up. The count must rise while it is open and return to exactly
    // this number, so a bitmap left behind fails the test.
    const size_t live = win::testing::LiveObjectCount();
    gAlertText = "04Woof~OK";
    headless::PushDialogScript("DOGIEHELP", [&](HWND dlg) {
        EXPECT_GT(win::testing::LiveObjectCount(), live);
        SendMessage(dlg, WM_COMMAND, 52, 0);
    });
    DoAlert(0, 0, 0, 1, 1);
    EXPECT_EQ(win::testing::LiveObjectCount(), live);
}

}  // namespace
