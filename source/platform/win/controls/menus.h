// Menus: loaded from the library's "MENU" resources, queried and changed,
// and a window's menu bar.
#pragma once

#include <string>
#include <vector>

#include "platform/win/win_types.h"

namespace win {

// ---- Menus (menus.cpp) ----
// Menus come from the library's "MENU" resources in a text form (see
// menus.cpp). An item is named by its command id (MF_BYCOMMAND, searched
// through the submenus too) or by its position (MF_BYPOSITION).
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SEPARATOR = 0x0800;
// The menu bar of a resource with its submenus; 0 when missing or malformed.
HMENU LoadMenu(HINSTANCE inst, const char* name);
// Destroys the menu and its submenus.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
int GetMenuItemCount(HMENU menu);  // -1 for no menu
HMENU GetSubMenu(HMENU menu, int position);
UINT GetMenuItemID(HMENU menu, int position);  // 0xFFFFFFFF for a submenu or none
// The item's text ("&" and the tab with its shortcut included); the
// characters copied, 0 when there is no such item.
int GetMenuString(HMENU menu, UINT item, char* out, int size, UINT flags);
// MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_SEPARATOR of the item (a
// submenu also has its item count in bits 8-15); 0xFFFFFFFF when none.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// MF_ENABLED, MF_GRAYED or MF_DISABLED (with MF_BYCOMMAND or MF_BYPOSITION);
// answers the previous state, 0xFFFFFFFF when there is no such item.
UINT EnableMenuItem(HMENU menu, UINT item, UINT enable);
// MF_CHECKED or MF_UNCHECKED (with MF_BYCOMMAND or MF_BYPOSITION); answers
// the previous check state, 0xFFFFFFFF when there is no such item.
UINT CheckMenuItem(HMENU menu, UINT item, UINT check);

HMENU GetMenu(HWND hwnd);
BOOL SetMenu(HWND hwnd, HMENU menu);  // the menu bar changes the client height
BOOL DrawMenuBar(HWND hwnd);
// Draws the menu bar of a top-level window into strip (in dc's coordinates),
// its open title highlighted. The bar is used in menu_bar.cpp: a press on it
// or Alt with a title's letter opens a popup, Alt alone or F10 the bar; a
// pick posts the item's WM_COMMAND once the menu has closed.
void DrawMenuBarStrip(HWND hwnd, HDC dc, const RECT& strip);
// The screen rectangle of the item at position in the window's menu bar
// (menu must be the window's menu): the items lie side by side from the
// bar's left, each its text's width (menu font, without "&" and the
// shortcut) and twice the font's widest character. FALSE for no such item.
BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT position, RECT* out);

namespace detail {
// An item that ReplaceMenuTail puts in; an empty text is a separator.
struct MenuTailEntry {
    std::string text;
    UINT id = 0;
    bool checked = false;
};
// The items of menu from position `from` on give way to entries (the MDI
// client's list of its windows); false for no such menu or place.
bool ReplaceMenuTail(HMENU menu, int from, const std::vector<MenuTailEntry>& entries);
}  // namespace detail
// ---- Changing menus (menus.cpp) ----
// A new empty menu bar, or a new empty submenu.
HMENU CreateMenu();
HMENU CreatePopupMenu();
// Appends an item: a string with its command id (idOrPopup), a separator
// (MF_SEPARATOR), or with MF_POPUP a string that opens the submenu
// idOrPopup, which the menu then owns. MF_GRAYED, MF_DISABLED and
// MF_CHECKED go with it. FALSE for no menu, a submenu that is not a live
// menu, or one that holds the menu itself.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, const char* text);
// As AppendMenu, before the item named by item and flags: by its command
// id, in whichever submenu holds it, or by its position (0xFFFFFFFF or a
// position past the end appends). FALSE when no item has that id.
BOOL InsertMenu(HMENU menu, UINT item, UINT flags, UINT_PTR idOrPopup, const char* text);
// Takes an item out, by command id (searched through the submenus) or by
// position. DeleteMenu destroys the submenu an item opens; RemoveMenu
// leaves it to the caller. FALSE when there is no such item.
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags);

namespace testing {
// Menus made and not yet destroyed (submenus included).
size_t LiveMenuCount();
// An item of the innermost popup open now, on the screen; false while no
// popup is open or it has no such item.
bool OpenItemRect(int position, RECT* screen);
}  // namespace testing

}  // namespace win
