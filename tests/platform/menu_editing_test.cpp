// Menus made and changed in code: new menus and submenus, items appended
// and inserted by position and by command, deleted with their submenus and
// removed without them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/controls/menus.h"
#include "window_fixture.h"

using namespace win;

namespace {

// Counts the live menus before and after each test, so a menu that a test forgets to destroy, or
// that a failed call leaves behind, fails the test in TearDown.
class MenuEditing : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        live_ = win::testing::LiveMenuCount();
    }
    void TearDown() override {
        EXPECT_EQ(win::testing::LiveMenuCount(), live_) << "menus left behind";
        WindowTest::TearDown();
    }
    // "id text" for each item, "-" for a separator, "> text" for a submenu.
    static std::vector<std::string> Items(HMENU m) {
        // Flattens one level only: a submenu shows as its title, and its own items need a second
        // call with its handle.
        std::vector<std::string> out;
        for (int i = 0, n = GetMenuItemCount(m); i < n; ++i) {
            char text[64] = {};
            GetMenuString(m, UINT(i), text, sizeof text, MF_BYPOSITION);
            const UINT state = GetMenuState(m, UINT(i), MF_BYPOSITION);
            if (state & MF_SEPARATOR)
                out.push_back("-");
            else if (state & MF_POPUP)
                out.push_back(std::string("> ") + text);
            else
                out.push_back(std::to_string(GetMenuItemID(m, i)) + " " + text);
        }
        return out;
    }
    size_t live_ = 0;
};

using Strings = std::vector<std::string>;

TEST_F(MenuEditing, AppendedItemsAndSubmenusAreFoundAsLoadedOnesAre) {
    HMENU bar = CreateMenu(), popup = CreatePopupMenu();
    ASSERT_TRUE(IsMenu(bar));
    EXPECT_EQ(GetMenuItemCount(popup), 0);
    EXPECT_TRUE(AppendMenu(popup, MF_ENABLED, 450, "Extra &Manager..."));
    EXPECT_TRUE(AppendMenu(popup, MF_SEPARATOR, 0, nullptr));
    EXPECT_TRUE(AppendMenu(popup, MF_GRAYED | MF_CHECKED, 451, "Two"));
    // With MF_POPUP the id argument carries the submenu's handle. From here the bar owns the
    // popup, so destroying the bar below ends both.
    EXPECT_TRUE(AppendMenu(bar, MF_POPUP, popup, "E&xtras"));
    EXPECT_EQ(Items(bar), Strings{"> E&xtras"});
    EXPECT_EQ(GetSubMenu(bar, 0), popup);
    EXPECT_EQ(Items(popup), (Strings{"450 Extra &Manager...", "-", "451 Two"}));
    // A lookup by command searches submenus too, so the bar finds 451 inside the popup.
    EXPECT_EQ(GetMenuState(bar, 451, MF_BYCOMMAND), MF_GRAYED | MF_CHECKED);
    // A submenu's state holds its flags in the low byte and its item count above them: three
    // items, the separator included, give 3 << 8.
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), MF_POPUP | (3u << 8));
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(popup));
}

TEST_F(MenuEditing, InsertGoesBeforeItsPlaceAndPastTheEndAppends) {
    HMENU bar = CreateMenu(), popup = CreatePopupMenu();
    AppendMenu(popup, MF_ENABLED, 10, "Ten");
    AppendMenu(popup, MF_ENABLED, 30, "Thirty");
    AppendMenu(bar, MF_POPUP, popup, "Numbers");
    AppendMenu(bar, MF_ENABLED, 99, "Last");
    EXPECT_TRUE(InsertMenu(bar, 30, MF_BYCOMMAND, 20, "Twenty"));  // into the submenu that holds 30
    EXPECT_TRUE(InsertMenu(popup, 0, MF_BYPOSITION, 5, "Five"));
    // The position 0xFFFFFFFF means the end, and so does one past the last item, such as 77 below.
    // The popup grows from 10, 30 to 10, 20, 30, then 5 goes in front, and the separator and 40
    // follow at the end.
    EXPECT_TRUE(InsertMenu(popup, 0xFFFFFFFF, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr));
    EXPECT_TRUE(InsertMenu(popup, 77, MF_BYPOSITION, 40, "Forty"));
    // A command that no item has gives no place to insert at, so the call fails and both menus
    // stay as they were.
    EXPECT_FALSE(InsertMenu(bar, 1234, MF_BYCOMMAND, 1, "Nowhere"));
    EXPECT_EQ(Items(popup), (Strings{"5 Five", "10 Ten", "20 Twenty", "30 Thirty", "-", "40 Forty"}));
    EXPECT_EQ(Items(bar), (Strings{"> Numbers", "99 Last"}));
    DestroyMenu(bar);
}

TEST_F(MenuEditing, DeleteDestroysASubmenuAndRemoveLeavesIt) {
    HMENU bar = CreateMenu(), a = CreatePopupMenu(), b = CreatePopupMenu();
    AppendMenu(a, MF_ENABLED, 1, "One");
    AppendMenu(a, MF_ENABLED, 2, "Two");
    AppendMenu(b, MF_ENABLED, 3, "Three");
    AppendMenu(bar, MF_POPUP, a, "A");
    AppendMenu(bar, MF_POPUP, b, "B");
    EXPECT_TRUE(DeleteMenu(bar, 2, MF_BYCOMMAND));  // found in a submenu
    EXPECT_FALSE(DeleteMenu(bar, 2, MF_BYCOMMAND));
    EXPECT_EQ(Items(a), Strings{"1 One"});
    // Position 1 is B. RemoveMenu only detaches it, so b is the test's to destroy at the end; a
    // goes with DeleteMenu below.
    EXPECT_TRUE(RemoveMenu(bar, 1, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(b));
    EXPECT_EQ(Items(bar), Strings{"> A"});
    EXPECT_TRUE(DeleteMenu(bar, 0, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(a));
    EXPECT_EQ(GetMenuItemCount(bar), 0);
    EXPECT_FALSE(RemoveMenu(bar, 0, MF_BYPOSITION));
    DestroyMenu(bar);
    DestroyMenu(b);
}

TEST_F(MenuEditing, ASubmenuThatWouldOpenIntoItselfIsRefused) {
    HMENU bar = CreateMenu(), popup = CreatePopupMenu(), inner = CreatePopupMenu();
    AppendMenu(popup, MF_POPUP, inner, "Inner");
    AppendMenu(bar, MF_POPUP, popup, "Popup");
    // A menu may not contain itself, directly or through a submenu: here the popup in itself, then
    // the bar two levels down, then the parent in its child.
    EXPECT_FALSE(AppendMenu(popup, MF_POPUP, popup, "Itself"));
    EXPECT_FALSE(AppendMenu(inner, MF_POPUP, bar, "Its bar"));
    EXPECT_FALSE(InsertMenu(inner, 0, MF_BYPOSITION | MF_POPUP, popup, "Its parent"));
    EXPECT_FALSE(AppendMenu(bar, MF_POPUP, 0x7FFFFFF0, "No such menu"));
    EXPECT_FALSE(AppendMenu(0x7FFFFFF0, MF_ENABLED, 1, "To no menu"));
    // 0x10000 is 65536, one more than 16 bits can hold.
    EXPECT_FALSE(AppendMenu(bar, MF_ENABLED, 0x10000, "An id of more than 16 bits"));
    EXPECT_EQ(GetMenuItemCount(inner), 0);
    EXPECT_EQ(Items(bar), Strings{"> Popup"});
    // The refused calls left a plain chain of bar, popup and inner, so this one call must free all
    // three for TearDown's count to match.
    DestroyMenu(bar);
}

}  // namespace
