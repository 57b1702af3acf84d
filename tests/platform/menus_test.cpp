/*
 * Checks menus loaded from text resources: their items, states, lookups and lifetime, and the
 * place a menu bar takes in a window. Some tests load the "SW" menu and compare it with a table or
 * change it; others feed their own text through LoadText to try the parser. Lookups go by position
 * within one menu or by command through its submenus. The fixture counts live menus around each
 * test, so a test has to destroy each bar it loads, which takes the submenus with it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win/system/resources.h"
#include "platform/win/controls/menus.h"
#include "platform/win/windows/window.h"
#include "window_fixture.h"

using namespace win;

namespace {

class Menus : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        live_ = win::testing::LiveMenuCount();
    }
    void TearDown() override {
        EXPECT_EQ(win::testing::LiveMenuCount(), live_) << "menus left behind";
        WindowTest::TearDown();
    }
    // Puts the text in place of the MENU resource "TEST" and loads it by name, so the text passes
    // through the same LoadMenu as a real resource. Answers 0 when the text is malformed;
    // otherwise the caller must destroy the menu.
    HMENU LoadText(const std::string& text) {
        win::testing::OverrideResource("MENU", "TEST", reinterpret_cast<const uint8_t*>(text.data()), text.size());
        return LoadMenu(0, "TEST");
    }
    // The buffer is not cleared first, so the empty string expected for a destroyed menu relies on
    // GetMenuString ending the buffer even when it finds nothing.
    static std::string Text(HMENU m, UINT item, UINT flags) {
        char buf[128];
        GetMenuString(m, item, buf, sizeof buf, flags);
        return buf;
    }
    size_t live_ = 0;
};

// The player's menu, entry by entry; "-" is a separator.
struct Entry {
    // Unused for a separator, whose row has 0 here.
    UINT id;
    const char* text;
};
// Rows stand in menu order and their index is the item's position, separators counted. The ids
// need not rise: 108 comes before 107 in File.
const std::vector<std::pair<const char*, std::vector<Entry>>> kPlayerMenu = {
    {"&File",
     {{100, "&New Stack"},
      {101, "&Open Stack...\tCtrl+O"},
      {102, "&Save Stack\tCtrl+S"},
      {103, "Save Stack &As..."},
      {0, "-"},
      {105, "&Export Screen...\tCtrl+E"},
      {0, "-"},
      {108, "&Print...\tCtrl+P"},
      {107, "Pa&ge Setup..."},
      {109, "Print to &Video..."},
      {0, "-"},
      {110, "E&xit"}}},
    {"&Edit",
     {{150, "&Undo\tCtrl+Z"},
      {0, "-"},
      {151, "Cu&t\tCtrl+X"},
      {152, "&Copy\tCtrl+C"},
      {153, "&Paste\tCtrl+V"},
      {154, "C&lear"},
      {0, "-"},
      {651, "Pre&ferences\tCtrl+;"}}},
    {"&Move",
     {{200, "&Back\tCtrl+~"},
      {201, "&Home\tCtrl+H"},
      {0, "-"},
      {202, "&First Card\tCtrl+1"},
      {203, "&Previous Card\tCtrl+<"},
      {204, "&Next Card\tCtrl+>"},
      {205, "&Last Card\tCtrl+9"},
      {206, "&Jump To Card...\tCtrl+J"},
      {0, "-"},
      {207, "Find &Text...\tCtrl+F"}}},
    {"&Help", {{650, "&About Stackwright Player..."}}},
};

TEST_F(Menus, ThePlayersMenuHasEveryCommandInOrder) {
    HMENU bar = LoadMenu(0, "SW");
    ASSERT_NE(bar, 0u);
    ASSERT_EQ(GetMenuItemCount(bar), int(kPlayerMenu.size()));
    for (size_t p = 0; p < kPlayerMenu.size(); ++p) {
        const auto& [title, entries] = kPlayerMenu[p];
        SCOPED_TRACE(title);
        EXPECT_EQ(Text(bar, UINT(p), MF_BYPOSITION), title);
        // A title that opens a submenu has no command id and answers 0xFFFFFFFF.
        EXPECT_EQ(GetMenuItemID(bar, int(p)), 0xFFFFFFFFu);
        HMENU sub = GetSubMenu(bar, int(p));
        ASSERT_NE(sub, 0u);
        // File has 12 entries with its separators, so its state is MF_POPUP | 12 << 8.
        EXPECT_EQ(GetMenuState(bar, UINT(p), MF_BYPOSITION), MF_POPUP | (UINT(entries.size()) << 8));
        ASSERT_EQ(GetMenuItemCount(sub), int(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(entries[i].text);
            if (std::strcmp(entries[i].text, "-") == 0) {
                // Exact equality: a separator carries no other flag. Its id and text are not
                // compared.
                EXPECT_EQ(GetMenuState(sub, UINT(i), MF_BYPOSITION), MF_SEPARATOR);
                continue;
            }
            EXPECT_EQ(GetMenuItemID(sub, int(i)), entries[i].id);
            EXPECT_EQ(Text(sub, UINT(i), MF_BYPOSITION), entries[i].text);
            // Found from the bar by command too.
            EXPECT_EQ(Text(bar, entries[i].id, MF_BYCOMMAND), entries[i].text);
            // Only New Stack, 100, starts out greyed.
            EXPECT_EQ(GetMenuState(bar, entries[i].id, MF_BYCOMMAND), entries[i].id == 100 ? MF_GRAYED : 0u);
        }
    }
    EXPECT_TRUE(DestroyMenu(bar));
}

TEST_F(Menus, DestroyingTheBarDestroysItsSubmenus) {
    HMENU bar = LoadMenu(0, "sw");  // names ignore case
    ASSERT_NE(bar, 0u);
    // Fetched while the bar is alive, since the handle is needed afterwards to show that the
    // submenu died too.
    HMENU file = GetSubMenu(bar, 0);
    EXPECT_TRUE(IsMenu(file));
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(bar));
    EXPECT_FALSE(IsMenu(file));
    EXPECT_FALSE(DestroyMenu(bar));
    EXPECT_EQ(GetMenuItemCount(bar), -1);
    EXPECT_EQ(Text(bar, 101, MF_BYCOMMAND), "");
}

TEST_F(Menus, EnablingAnItemAnswersItsOldState) {
    HMENU bar = LoadMenu(0, "SW");
    // The answer is the state before the call. Flags without MF_BYPOSITION mean a lookup by
    // command, so the bar reaches items inside File.
    EXPECT_EQ(EnableMenuItem(bar, 100, MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(GetMenuState(bar, 100, MF_BYCOMMAND), 0u);
    EXPECT_EQ(EnableMenuItem(bar, 101, MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(GetMenuState(bar, 101, MF_BYCOMMAND), MF_GRAYED);
    // Position 1 of File is item 101, greyed just above, hence the old state MF_GRAYED.
    EXPECT_EQ(EnableMenuItem(GetSubMenu(bar, 0), 1, MF_BYPOSITION | MF_ENABLED), MF_GRAYED);
    // An unknown command answers 0xFFFFFFFF, which cannot be confused with MF_ENABLED, as that is
    // 0.
    EXPECT_EQ(EnableMenuItem(bar, 9999, MF_GRAYED), 0xFFFFFFFFu);
    EXPECT_EQ(GetMenuState(bar, 9999, MF_BYCOMMAND), 0xFFFFFFFFu);
    DestroyMenu(bar);
}

TEST_F(Menus, AShortBufferGetsTheStartOfTheText) {
    HMENU bar = LoadMenu(0, "SW");
    char buf[6];
    // Six bytes hold five characters and the terminator, and the answer counts the characters
    // without it.
    EXPECT_EQ(GetMenuString(bar, 101, buf, sizeof buf, MF_BYCOMMAND), 5);
    EXPECT_STREQ(buf, "&Open");
    // With no buffer the answer is the full length, 21 here, so a caller can measure before
    // allocating.
    EXPECT_EQ(GetMenuString(bar, 101, nullptr, 0, MF_BYCOMMAND), int(std::strlen("&Open Stack...\tCtrl+O")));
    DestroyMenu(bar);
}

TEST_F(Menus, TheTextForm) {
    HMENU m = LoadText(
        "# a comment\r\n"
        "POPUP \"A \\\"quoted\\\" \\\\ one\", GRAYED\r\n"
        "  MENUITEM \"X\\tY\", 65535, CHECKED | GRAYED\n"
        "  POPUP \"Inner\"\n"
        "    MENUITEM SEPARATOR\n"
        "  END\n"
        "END\n"
        "MENUITEM \"Top\", 7");  // no last line end
    ASSERT_NE(m, 0u);
    EXPECT_EQ(GetMenuItemCount(m), 2);
    EXPECT_EQ(Text(m, 0, MF_BYPOSITION), "A \"quoted\" \\ one");
    // The count covers direct children only: the item X and the submenu Inner make 2, while
    // Inner's separator is not added.
    EXPECT_EQ(GetMenuState(m, 0, MF_BYPOSITION), MF_POPUP | MF_GRAYED | (2u << 8));
    // 65535 is the largest id the text may give; 65536 is refused in the malformed cases below.
    EXPECT_EQ(Text(m, 65535, MF_BYCOMMAND), "X\tY");
    EXPECT_EQ(GetMenuState(m, 65535, MF_BYCOMMAND), MF_CHECKED | MF_GRAYED);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(GetSubMenu(m, 0), 1)), 1);
    EXPECT_EQ(GetMenuItemID(m, 1), 7u);
    DestroyMenu(m);
}

TEST_F(Menus, MalformedTextLoadsNothingAndLeavesNothing) {
    const char* cases[] = {
        "POPUP \"Open\"\n",              // never ended
        "END\n",                         // nothing to end
        "MENUITEM \"A\"\n",              // no id
        "MENUITEM \"A\", 65536\n",       // id too large
        "MENUITEM \"A\", x\n",           // id not a number
        "MENUITEM \"A\", 1, BOLD\n",     // unknown option
        "MENUITEM \"A, 1\n",             // unterminated text
        "MENUITEM \"A\\q\", 1\n",        // unknown escape
        "MENUITEM A, 1\n",               // text not quoted
        "MENUITEM \"A\", 1 trailing\n",  // left over
        "POPUP \"P\", CHECKED\nEND\n",   // popups are not checked
        "MENUITEMS \"A\", 1\n",          // not a statement
        "BUTTON \"A\", 1\n",
        ("POPUP \"1\"\nPOPUP \"2\"\nPOPUP \"3\"\nPOPUP \"4\"\nPOPUP \"5\"\nPOPUP \"6\"\nPOPUP \"7\"\n"
         "POPUP \"8\"\nPOPUP \"9\"\nEND\nEND\nEND\nEND\nEND\nEND\nEND\nEND\nEND\n"),  // too deep
    };
    // Some cases fail after a popup or item has been read, so TearDown's count also checks that
    // the half-built menu was freed. The deep case has an END for every POPUP, which leaves its
    // depth as the only reason to refuse it.
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(LoadText(text), 0u);
    }
    EXPECT_EQ(LoadMenu(0, "NO SUCH MENU"), 0u);
    EXPECT_EQ(LoadMenu(0, nullptr), 0u);
    // An empty resource is an empty menu bar.
    HMENU empty = LoadText("");
    // A count of 0 also shows that the load succeeded, since a handle that names no menu would
    // answer -1.
    EXPECT_EQ(GetMenuItemCount(empty), 0);
    DestroyMenu(empty);
}

TEST_F(Menus, AMenuBarTakesItsHeightFromTheClientArea) {
    HWND w = MakeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 20, 300, 200);
    RECT before, after;
    GetClientRect(w, &before);
    HMENU bar = LoadMenu(0, "SW");
    EXPECT_TRUE(SetMenu(w, bar));
    EXPECT_EQ(GetMenu(w), bar);
    GetClientRect(w, &after);
    // The window keeps its outer size, so the client area shrinks by exactly the height of the
    // bar.
    EXPECT_EQ(before.bottom - after.bottom, GetSystemMetrics(SM_CYMENU));
    // Detached first, so the window does not keep the handle of a destroyed menu.
    SetMenu(w, 0);
    DestroyMenu(bar);
}

TEST_F(Menus, CheckingAnItemAnswersItsOldCheck) {
    HMENU bar = LoadText("POPUP \"&View\"\nMENUITEM \"1x\", 355, CHECKED\nMENUITEM \"2x\", 356\nEND\n");
    ASSERT_NE(bar, 0u);
    EXPECT_EQ(CheckMenuItem(bar, 355, MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(CheckMenuItem(bar, 356, MF_CHECKED), MF_UNCHECKED);
    // Masked because only the check is of interest here.
    EXPECT_EQ(GetMenuState(bar, 355, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(GetMenuState(bar, 356, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    // Position 0 of View is item 355, which the first call unchecked, so its old check is
    // MF_UNCHECKED.
    EXPECT_EQ(CheckMenuItem(GetSubMenu(bar, 0), 0, MF_BYPOSITION | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(bar, 999, MF_CHECKED), 0xFFFFFFFFu);
    DestroyMenu(bar);
}

// The items of a menu bar lie side by side above the client area, each its
// text's width (without "&") and twice the menu font's widest character.
TEST_F(Menus, MenuBarItemsLieSideBySideAboveTheClientArea) {
    HWND w = MakeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 20, 300, 200);
    HMENU bar = LoadMenu(0, "SW");
    SetMenu(w, bar);
    // The item rectangles are in screen coordinates, so the client origin is converted before they
    // are compared.
    POINT client{0, 0};
    ClientToScreen(w, &client);
    RECT first, second, last;
    ASSERT_TRUE(GetMenuItemRect(w, bar, 0, &first));
    ASSERT_TRUE(GetMenuItemRect(w, bar, 1, &second));
    ASSERT_TRUE(GetMenuItemRect(w, bar, 3, &last));
    EXPECT_EQ(first.left, client.x);
    EXPECT_EQ(first.bottom, client.y);
    EXPECT_EQ(first.bottom - first.top, GetSystemMetrics(SM_CYMENU));
    EXPECT_EQ(second.left, first.right);
    // Strictly greater, because Move lies between Edit at 1 and Help at 3.
    EXPECT_GT(last.left, second.right);
    EXPECT_GT(first.right - first.left, 0);
    RECT none;
    // Four titles take positions 0 to 3, so 4 is past the end.
    EXPECT_FALSE(GetMenuItemRect(w, bar, 4, &none));
    EXPECT_FALSE(GetMenuItemRect(w, 0, 0, &none));
    SetMenu(w, 0);
    // The bar still exists but is no longer this window's menu, so it has no place on the screen
    // to report.
    EXPECT_FALSE(GetMenuItemRect(w, bar, 0, &none));
    DestroyMenu(bar);
}

}  // namespace
