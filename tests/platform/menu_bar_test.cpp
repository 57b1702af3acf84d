// The menu bar as a person uses it: pressed with the mouse on the drawn
// strip, opened with Alt and a letter, Alt alone or F10, moved with the
// arrows, picked with Enter, a letter or a click, closed with Escape or a
// press elsewhere; and drawn in the system's look.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/controls/menus.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/system_look.h"
#include "platform/win/headless/event_script.h"
#include "platform/win/system/resources.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "support/png_picture.h"
#include "window_fixture.h"

using namespace win;

namespace {

struct Seen {
    UINT msg;
    WPARAM wParam;
};
std::vector<Seen> gSeen;
// Each tick of timer 7 while a popup is open clicks this item of it.
int gClickItem = -1;

LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND || msg == WM_INITMENU || msg == WM_INITMENUPOPUP || msg == WM_LBUTTONDOWN || msg == WM_CHAR ||
        msg == WM_KEYDOWN)
        gSeen.push_back({msg, msg == WM_INITMENU || msg == WM_INITMENUPOPUP ? 0 : wp});
    if (msg == WM_TIMER && wp == 7 && gClickItem >= 0) {
        RECT item;
        if (win::testing::OpenItemRect(gClickItem, &item)) {
            const int x = (item.left + item.right) / 2, y = (item.top + item.bottom) / 2;
            input::Mouse(WM_MOUSEMOVE, x, y);
            input::Mouse(WM_LBUTTONDOWN, x, y);
            input::Mouse(WM_LBUTTONUP, x, y);
            gClickItem = -1;
        }
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

class MenuBar : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        gSeen.clear();
        gClickItem = -1;
        WNDCLASS wc;
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = "MenuBarOwner";
        wc.style = CS_DBLCLKS;
        RegisterClass(&wc);
        menuCount_ = win::testing::LiveMenuCount();
    }
    void TearDown() override {
        if (IsWindow(owner)) DestroyWindow(owner);
        EXPECT_EQ(win::testing::LiveMenuCount(), menuCount_) << "menus left behind";
        backend::SetBackend(nullptr);
        WindowTest::TearDown();
    }
    HWND MakeOwner(HMENU menu, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE) {
        owner = CreateWindowEx(0, "MenuBarOwner", "Owner", style, 40, 30, 420, 300, 0, menu, 0, nullptr);
        SetActiveWindow(owner);
        SetFocus(owner);
        script::SetPlayerWindow(owner);
        script::SetPathMapper(nullptr);
        return owner;
    }
    void Play(const std::string& text) {
        std::vector<script::Command> commands;
        std::string error;
        ASSERT_TRUE(script::ReadScript(text, &commands, &error)) << error;
        script::UseScript(std::move(commands));
        Pump();
        script::RunScriptLoop();
        EXPECT_EQ(script::ScriptFailures(), 0);
    }
    std::vector<WPARAM> Commands() const {
        std::vector<WPARAM> out;
        for (const Seen& s : gSeen)
            if (s.msg == WM_COMMAND) out.push_back(s.wParam);
        return out;
    }
    static int OpenPopups() {
        int n = 0;
        for (HWND w = GetTopWindow(0); w; w = GetWindow(w, GW_HWNDNEXT)) {
            char name[16];
            if (GetClassName(w, name, sizeof name) && std::string(name) == "#32768") ++n;
        }
        return n;
    }
    static uint32_t Rgb(COLORREF c) {
        return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
    }
    HWND owner = 0;
    size_t menuCount_ = 0;
};

TEST_F(MenuBar, ThePressOnTheDrawnBarAndTheScriptsPickReachTheSameCommand) {
    MakeOwner(LoadMenu(0, "SW"));
    // File is the first title: a press and release on it opens its popup,
    // a click on "Print..." (the eighth item) picks it.
    SetTimer(owner, 7, 50, nullptr);
    gClickItem = 7;
    Play("click 10 -9\nwait 200\nmenu File | Print...\nwait 10\n");
    const std::vector<WPARAM> expected = {108, 108};
    EXPECT_EQ(Commands(), expected);
    // Each way tells the menu and the popup first.
    std::vector<UINT> order;
    for (const Seen& s : gSeen)
        if (s.msg != WM_CHAR && s.msg != WM_KEYDOWN) order.push_back(s.msg);
    const std::vector<UINT> told = {WM_INITMENU, WM_INITMENUPOPUP, WM_COMMAND,
                                    WM_INITMENU, WM_INITMENUPOPUP, WM_COMMAND};
    EXPECT_EQ(order, told);
    EXPECT_EQ(OpenPopups(), 0);
    EXPECT_EQ(GetCapture(), 0u);
}

TEST_F(MenuBar, KeysOpenMoveAndPick) {
    const struct {
        const char* keys;
        std::vector<WPARAM> commands;
    } cases[] = {
        // Alt with a title's letter, then an item's letter.
        {"key alt+f\nkey p\n", {108}},
        // Down passes the separators; the greyed first item is passed over
        // by Enter too.
        {"key alt+f\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Enter\n", {108}},
        {"key alt+f\nkey Enter\nkey Escape\nkey Escape\n", {}},
        // Up from the top goes round to the last item.
        {"key alt+f\nkey Up\nkey Enter\n", {110}},
        // Right and Left go through the titles, with their popups open.
        {"key alt+e\nkey Right\nkey Right\nkey Enter\n", {650}},
        {"key alt+f\nkey Left\nkey Enter\n", {650}},
        // Alt alone and F10 select the bar; Down opens the title's popup.
        {"hold alt\nrelease alt\nkey Right\nkey Down\nkey Enter\n", {150}},
        {"key F10\nkey Enter\nkey Down\nkey Enter\n", {101}},
        // Escape closes the popup, then the bar.
        {"key alt+m\nkey Escape\nkey Escape\nkey x\n", {}},
        // A letter no title has opens nothing.
        {"key alt+q\n", {}},
    };
    for (const auto& c : cases) {
        gSeen.clear();
        MakeOwner(LoadMenu(0, "SW"));
        Play(std::string(c.keys) + "wait 10\n");
        EXPECT_EQ(Commands(), c.commands) << c.keys;
        EXPECT_EQ(OpenPopups(), 0) << c.keys;
        EXPECT_EQ(GetCapture(), 0u) << c.keys;
        DestroyWindow(owner);
    }
}

TEST_F(MenuBar, AnAltThatWasOnlyHeldOrPressedWithAnotherKeySelectsNothing) {
    // "key Enter, Down, Enter" picks Open Stack... when the bar is selected.
    const std::string after = "key Enter\nkey Down\nkey Enter\nwait 10\n";
    // The desktop reports an Alt the server still holds as a window takes
    // the keyboard (after Alt+F4 closed a dialog): held, not pressed.
    MakeOwner(LoadMenu(0, "SW"));
    input::Key(WM_KEYDOWN, 'X');
    input::Key(WM_KEYUP, 'X');
    input::HoldKey(VK_MENU);
    input::Key(WM_KEYUP, VK_MENU);
    Play(after);
    EXPECT_EQ(Commands(), std::vector<WPARAM>{});
    DestroyWindow(owner);
    // Alt pressed in another window, a key there, Alt let go here.
    gSeen.clear();
    MakeOwner(LoadMenu(0, "SW"));
    HWND other = CreateWindowEx(0, "MenuBarOwner", "Other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, 0, 0, 0, nullptr);
    SetActiveWindow(other);
    SetFocus(other);
    Play("hold alt\nkey x\n");
    SetActiveWindow(owner);
    SetFocus(owner);
    Play("release alt\n" + after);
    EXPECT_EQ(Commands(), std::vector<WPARAM>{});
    DestroyWindow(other);
    DestroyWindow(owner);
    // Alone, it selects the bar.
    gSeen.clear();
    MakeOwner(LoadMenu(0, "SW"));
    Play("hold alt\nrelease alt\n" + after);
    EXPECT_EQ(Commands(), std::vector<WPARAM>{101});
}

TEST_F(MenuBar, TheKeysOfAnOpenMenuAndThePressThatClosesItGoNowhereElse) {
    MakeOwner(LoadMenu(0, "SW"));
    Play("key alt+m\nkey x\nkey Escape\nclick 200 150\nwait 1000\nkey x\nclick 200 150\n");
    // The x typed in the menu and the press that closed it are the menu's;
    // the later ones reach the window.
    std::vector<std::pair<UINT, WPARAM>> got;
    for (const Seen& s : gSeen)
        if (s.msg == WM_CHAR || s.msg == WM_LBUTTONDOWN || s.msg == WM_COMMAND)
            got.emplace_back(s.msg, s.msg == WM_CHAR ? s.wParam : 0);
    const std::vector<std::pair<UINT, WPARAM>> expected = {{WM_CHAR, 'x'}, {WM_LBUTTONDOWN, 0}};
    EXPECT_EQ(got, expected);
}

TEST_F(MenuBar, AMenuLeftOpenWhenTheInputEndsCloses) {
    MakeOwner(LoadMenu(0, "SW"));
    Play("click 10 -9\n");
    EXPECT_EQ(OpenPopups(), 0);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(GetCapture(), 0u);
}

TEST_F(MenuBar, TheBarAndItsPopupAreDrawnInTheSystemsLook) {
    const std::string text =
        "POPUP \"&Look\"\n"
        "    MENUITEM \"&Ticked\\tCtrl+T\", 10, CHECKED\n"
        "    MENUITEM SEPARATOR\n"
        "    MENUITEM \"&Greyed\", 11, GRAYED\n"
        "    MENUITEM \"&Plain\", 12\n"
        "END\n"
        "POPUP \"&Off\", GRAYED\n"
        "    MENUITEM \"Never\", 13\n"
        "END\n";
    win::testing::OverrideResource("MENU", "LOOK", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    MakeOwner(LoadMenu(0, "LOOK"));
    const std::string closed = ::testing::TempDir() + "menu_bar_closed.png";
    const std::string open = ::testing::TempDir() + "menu_bar_open.png";
    Play("screen " + closed + "\nkey alt+l\nkey Down\nkey Down\nscreen " + open + "\nkey Escape\nkey Escape\n");
    png_picture::Picture before, during;
    ASSERT_TRUE(png_picture::ReadPng(closed, &before));
    ASSERT_TRUE(png_picture::ReadPng(open, &during));
    POINT client{0, 0};
    ClientToScreen(owner, &client);
    const int stripTop = client.y - GetSystemMetrics(SM_CYMENU);
    auto count = [](const png_picture::Picture& p, RECT r, uint32_t colour) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += p.At(x, y) == colour;
        return n;
    };
    const RECT bar{client.x, stripTop, client.x + 400, client.y};
    const RECT look{client.x, stripTop, client.x + 40, client.y};
    const RECT off{client.x + 44, stripTop, client.x + 80, client.y};
    // The strip in the menu colour with the titles' text: the greyed title
    // in the grey text colour.
    EXPECT_GT(count(before, bar, Rgb(GetSysColor(COLOR_MENU))), 400 * 10);
    EXPECT_GT(count(before, look, Rgb(GetSysColor(COLOR_MENUTEXT))), 10);
    EXPECT_GT(count(before, off, Rgb(GetSysColor(COLOR_GRAYTEXT))), 10);
    EXPECT_EQ(count(before, off, Rgb(GetSysColor(COLOR_MENUTEXT))), 0);
    // Open, the title is highlighted and its popup hangs below it.
    EXPECT_GT(count(during, look, Rgb(GetSysColor(COLOR_HIGHLIGHT))), 100);
    const RECT popup{client.x, client.y, client.x + 160, client.y + 70};
    EXPECT_GT(count(during, popup, Rgb(GetSysColor(COLOR_MENU))), 1000);
    // Down twice passes the separator onto the greyed item: highlighted,
    // its text grey; the ticked item's mark and accelerator in menu text.
    EXPECT_GT(count(during, popup, Rgb(GetSysColor(COLOR_HIGHLIGHT))), 500);
    EXPECT_GT(count(during, popup, Rgb(GetSysColor(COLOR_GRAYTEXT))), 10);
    const RECT mark{client.x + 3, client.y + 3, client.x + 18, client.y + 21};
    EXPECT_GT(count(during, mark, Rgb(GetSysColor(COLOR_MENUTEXT))), 6);
    // The separator's two lines.
    EXPECT_GT(count(during, popup, Rgb(GetSysColor(COLOR_BTNSHADOW))), 60);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(MenuBar, ThePressThatOpenedATitleLetGoOnItClosesIt) {
    MakeOwner(LoadMenu(0, "SW"));
    // The first click opens File; a second press and release on it closes it.
    Play("click 10 -9\nclick 10 -9\nkey x\n");
    EXPECT_EQ(OpenPopups(), 0);
    bool typed = false;
    for (const Seen& s : gSeen) typed |= s.msg == WM_CHAR && s.wParam == 'x';
    EXPECT_TRUE(typed);
}

TEST_F(MenuBar, ABarThatIsDisabledOrAbsentOpensNothing) {
    MakeOwner(0);
    Play("key alt+f\nkey F10\nkey Enter\n");
    EXPECT_TRUE(Commands().empty());
    RECT outer;
    GetWindowRect(owner, &outer);
    const int inCaption = outer.top + GetSystemMetrics(SM_CYFRAME) + 5;
    EXPECT_EQ(SendMessage(owner, WM_NCHITTEST, 0, MAKELPARAM(outer.left + 50, inCaption)), HTCAPTION);
    DestroyWindow(owner);
    MakeOwner(LoadMenu(0, "SW"));
    POINT client{10, -5};
    ClientToScreen(owner, &client);
    EXPECT_EQ(SendMessage(owner, WM_NCHITTEST, 0, MAKELPARAM(client.x, client.y)), HTMENU);
    EnableWindow(owner, FALSE);
    Play("click 10 -9\nkey alt+f\nkey Enter\n");
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(OpenPopups(), 0);
}

}  // namespace
