// Menus. A "MENU" resource is text, one statement a line ('#' starts a
// comment line):
//     POPUP "text" [, GRAYED]          a submenu, up to its END
//     MENUITEM "text", id [, GRAYED | CHECKED | DISABLED]
//     MENUITEM SEPARATOR
//     END
// Texts take "&" before the mnemonic and "\t" before the shortcut text; the
// escapes are \t, \\ and \". The top-level statements make the menu bar.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/system/resources.h"
#include "platform/win/controls/menus.h"

namespace win {

namespace {

// Keeps every menu in one process-wide map from handle to item list, so a submenu is just another
// entry whose handle is stored in its parent's item. LoadMenu finds the resource text and has
// Parse build the tree, while AppendMenu and InsertMenu build it item by item through MakeItem.
// Queries and state changes go through Locate, which yields the item itself. Insertions by id and
// removals go through LocatePlace, which yields the owning menu and index. The map has no lock
// here, so callers must not use it from several threads at once.
constexpr HMENU kFirstMenu = 0x00070001;
// Counts the levels below the starting menu: the walks begin at depth 0 and still visit depth 8,
// which matches the eight nested POPUPs Parse accepts.
constexpr int kMaxDepth = 8;
constexpr UINT kNone = 0xFFFFFFFFu;

struct Item {
    std::string text;
    UINT id = 0;
    UINT flags = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_SEPARATOR
    // Handle of the submenu, or 0 for a plain item or separator. The item holds no pointer, so its
    // menu must be looked up with Find.
    HMENU popup = 0;
};

struct Menu {
    std::vector<Item> items;
};

struct MenuState {
    std::map<HMENU, Menu> menus;
    HMENU next = kFirstMenu;
};

MenuState& M() {
    static MenuState s;
    return s;
}

// The pointer stays good while other menus are added or erased, since map nodes do not move, but
// it dies with its own entry.
Menu* Find(HMENU menu) {
    auto it = M().menus.find(menu);
    return it == M().menus.end() ? nullptr : &it->second;
}

HMENU NewMenu() {
    MenuState& s = M();
    while (s.menus.count(s.next) || s.next == 0) ++s.next;
    // The loop above has stepped past 0, which means "no menu", and past handles still in use,
    // which matters once the counter wraps. The next line creates the empty entry.
    HMENU id = s.next++;
    s.menus[id];
    return id;
}

void Destroy(HMENU menu, int depth) {
    Menu* m = Find(menu);
    if (!m) return;
    // The submenu handles are copied out first because the erase below frees the item list they
    // come from. Erasing before descending also means a menu reached a second time is simply not
    // found.
    std::vector<HMENU> popups;
    for (const Item& i : m->items)
        if (i.popup) popups.push_back(i.popup);
    M().menus.erase(menu);
    if (depth < kMaxDepth)
        for (HMENU p : popups) Destroy(p, depth + 1);
}

// The returned pointer is good only until the owning menu's item list changes, as a vector may
// move its items.
Item* Locate(HMENU menu, UINT item, UINT flags, int depth = 0) {
    Menu* m = Find(menu);
    if (!m || depth > kMaxDepth) return nullptr;
    // A position counts within this menu only and can name a submenu or a separator. An id, in
    // contrast, is searched for depth first through the submenus.
    if (flags & MF_BYPOSITION) return item < m->items.size() ? &m->items[item] : nullptr;
    for (Item& i : m->items) {
        // An item that opens a submenu is never matched by id itself; only its contents are
        // searched. Separators are passed over too, or their default id 0 would answer a search
        // for 0.
        if (i.popup) {
            if (Item* in = Locate(i.popup, item, flags, depth + 1)) return in;
        } else if (!(i.flags & MF_SEPARATOR) && i.id == item) {
            return &i;
        }
    }
    return nullptr;
}

// ---- The text form ----

struct Line {
    std::string_view rest;
    // Quoted, Number and Options clear this on bad input and parsing carries on; End reports it,
    // so a statement must finish with End.
    bool ok = true;

    void Blanks() {
        while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front()))) rest.remove_prefix(1);
    }
    bool Word(std::string_view w) {
        Blanks();
        if (rest.size() < w.size() || rest.substr(0, w.size()) != w) return false;
        // Requires the word to stop here, so "ENDING" is not taken for END. On a mismatch only
        // leading blanks have been consumed, and the caller can try another word.
        if (rest.size() > w.size() && std::isalnum(static_cast<unsigned char>(rest[w.size()]))) return false;
        rest.remove_prefix(w.size());
        return true;
    }
    bool Comma() {
        Blanks();
        if (rest.empty() || rest.front() != ',') return false;
        rest.remove_prefix(1);
        return true;
    }
    std::string Quoted() {
        Blanks();
        std::string out;
        if (rest.empty() || rest.front() != '"') {
            ok = false;
            return out;
        }
        size_t i = 1;
        for (; i < rest.size() && rest[i] != '"'; ++i) {
            char c = rest[i];
            // Stepping over the escaped character here keeps \" from ending the text. An unknown
            // escape clears ok, and a lone backslash at the end of the line falls through to the
            // missing-quote case.
            if (c == '\\' && i + 1 < rest.size()) {
                char n = rest[++i];
                c = n == 't' ? '\t' : n;
                if (n != 't' && n != '\\' && n != '"') ok = false;
            }
            out += c;
        }
        if (i >= rest.size())
            ok = false;
        else
            rest.remove_prefix(i + 1);
        return out;
    }
    UINT Number() {
        Blanks();
        size_t i = 0;
        UINT v = 0;
        // Stops after five digits, enough for 65535 and too few to overflow. With "123456" the 6
        // stays in rest, and the following Comma or End check rejects the line.
        while (i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i])) && i < 5)
            v = v * 10 + UINT(rest[i++] - '0');
        if (i == 0 || v > 0xFFFF) ok = false;
        rest.remove_prefix(i);
        return v;
    }
    UINT Options(UINT allowed) {
        UINT flags = 0;
        // No comma means no options. Anything else left on the line is then caught by End.
        if (!Comma()) return flags;
        do {
            if (Word("GRAYED"))
                flags |= MF_GRAYED;
            else if (Word("DISABLED"))
                flags |= MF_DISABLED;
            else if (Word("CHECKED"))
                flags |= MF_CHECKED;
            else
                ok = false;
            Blanks();
            // Another word must follow each bar: "GRAYED | CHECKED" yields both flags, while
            // "GRAYED |" goes round once more, matches nothing and clears ok.
            if (!rest.empty() && rest.front() == '|')
                rest.remove_prefix(1);
            else
                break;
        } while (ok);
        if (flags & ~allowed) ok = false;
        return flags;
    }
    bool End() {
        Blanks();
        return ok && rest.empty();
    }
};

bool Parse(std::string_view text, HMENU bar) {
    // The stack of menus being filled, with the bar at the bottom and the innermost open POPUP at
    // the back, which receives new items.
    std::vector<HMENU> open{bar};
    while (!text.empty()) {
        size_t nl = text.find('\n');
        Line line{text.substr(0, nl)};
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (!line.rest.empty() && line.rest.back() == '\r') line.rest.remove_suffix(1);
        line.Blanks();
        if (line.rest.empty() || line.rest.front() == '#') continue;
        Item item;
        if (line.Word("POPUP")) {
            item.text = line.Quoted();
            item.flags = MF_POPUP | line.Options(MF_GRAYED | MF_DISABLED);
            // Checked before NewMenu, so a rejected line creates no menu. The stack includes the
            // bar, so the limit allows eight nested submenus.
            if (!line.End() || open.size() > kMaxDepth) return false;
            item.popup = NewMenu();
            // The submenu is attached to its parent before its own items are read. If a later line
            // fails, LoadMenu can therefore reach and free everything by destroying the bar.
            Find(open.back())->items.push_back(item);
            open.push_back(item.popup);
        } else if (line.Word("MENUITEM")) {
            if (line.Word("SEPARATOR")) {
                item.flags = MF_SEPARATOR;
            } else {
                item.text = line.Quoted();
                if (!line.Comma()) return false;
                item.id = line.Number();
                item.flags = line.Options(MF_GRAYED | MF_DISABLED | MF_CHECKED);
            }
            if (!line.End()) return false;
            Find(open.back())->items.push_back(item);
        } else if (line.Word("END")) {
            // A size below 2 means only the bar is open, and an END has nothing to close.
            if (!line.End() || open.size() < 2) return false;
            open.pop_back();
        } else {
            return false;
        }
    }
    // More than one open menu at the end of the text means a POPUP lacks its END.
    return open.size() == 1;
}

}  // namespace

HMENU LoadMenu(HINSTANCE, const char* name) {
    if (!name) return 0;
    size_t size = 0;
    const uint8_t* data = FindResourceData("MENU", name, &size);
    if (!data) return 0;
    HMENU bar = NewMenu();
    // An empty resource parses successfully and gives a bar without items.
    if (!Parse(std::string_view(reinterpret_cast<const char*>(data), size), bar)) {
        Destroy(bar, 0);
        return 0;
    }
    return bar;
}

BOOL DestroyMenu(HMENU menu) {
    if (!Find(menu)) return FALSE;
    Destroy(menu, 0);
    return TRUE;
}

BOOL IsMenu(HMENU menu) { return Find(menu) != nullptr; }

int GetMenuItemCount(HMENU menu) {
    const Menu* m = Find(menu);
    return m ? int(m->items.size()) : -1;
}

HMENU GetSubMenu(HMENU menu, int position) {
    Item* i = position < 0 ? nullptr : Locate(menu, UINT(position), MF_BYPOSITION);
    return i ? i->popup : 0;
}

// Gives kNone for a submenu as well as for a bad position.
UINT GetMenuItemID(HMENU menu, int position) {
    Item* i = position < 0 ? nullptr : Locate(menu, UINT(position), MF_BYPOSITION);
    return i && !i->popup ? i->id : kNone;
}

int GetMenuString(HMENU menu, UINT item, char* out, int size, UINT flags) {
    if (out && size > 0) out[0] = 0;
    Item* i = Locate(menu, item, flags);
    if (!i) return 0;
    // Without a buffer the result is the full text length, not counting the terminator.
    if (!out || size <= 0) return int(i->text.size());
    // One byte is kept for the terminator: "Open" with size 3 copies "Op" and returns 2.
    size_t n = std::min(i->text.size(), size_t(size - 1));
    std::memcpy(out, i->text.data(), n);
    out[n] = 0;
    return int(n);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    Item* i = Locate(menu, item, flags);
    if (!i) return kNone;
    UINT state = i->flags;
    // The item count goes above the flag byte, so a submenu with 3 items adds 0x300.
    if (i->popup) state |= UINT(std::min(GetMenuItemCount(i->popup), 255)) << 8;
    return state;
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT enable) {
    Item* i = Locate(menu, item, enable & MF_BYPOSITION);
    if (!i) return kNone;
    UINT old = i->flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are replaced together, so passing neither flag enables the item again. The result
    // is the earlier pair of bits, or kNone if no item was found.
    i->flags = (i->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return old;
}

UINT CheckMenuItem(HMENU menu, UINT item, UINT check) {
    Item* i = Locate(menu, item, check & MF_BYPOSITION);
    if (!i) return kNone;
    UINT old = i->flags & MF_CHECKED;
    i->flags = (i->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

namespace detail {
bool ReplaceMenuTail(HMENU menu, int from, const std::vector<MenuTailEntry>& entries) {
    Menu* m = Find(menu);
    // A from equal to the item count is allowed and only appends.
    if (!m || from < 0 || size_t(from) > m->items.size()) return false;
    // Submenus in the tail are destroyed before the resize drops the items that hold their
    // handles.
    for (size_t i = size_t(from); i < m->items.size(); ++i)
        if (m->items[i].popup) Destroy(m->items[i].popup, 1);
    // Find(menu) may move: a destroyed submenu leaves the map.
    m = Find(menu);
    m->items.resize(size_t(from));
    for (const MenuTailEntry& e : entries) {
        Item item;
        item.text = e.text;
        item.id = e.id;
        // An empty text stands for a separator, and checked is then ignored.
        item.flags = e.text.empty() ? MF_SEPARATOR : (e.checked ? MF_CHECKED : 0);
        m->items.push_back(item);
    }
    return true;
}
}  // namespace detail
// ---- Changing menus ----

namespace {

// The menu that holds an item and the item's place in it.
struct Place {
    HMENU menu = 0;
    size_t index = 0;
};

// Searches in the same order as Locate, but names the owning menu and index, which inserting or
// erasing in the vector needs. A menu of 0 means not found.
Place LocatePlace(HMENU menu, UINT item, UINT flags, int depth = 0) {
    Menu* m = Find(menu);
    if (!m || depth > kMaxDepth) return {};
    if (flags & MF_BYPOSITION) return item < m->items.size() ? Place{menu, item} : Place{};
    for (size_t i = 0; i < m->items.size(); ++i) {
        const Item& it = m->items[i];
        if (it.popup) {
            if (Place in = LocatePlace(it.popup, item, flags, depth + 1); in.menu) return in;
        } else if (!(it.flags & MF_SEPARATOR) && it.id == item) {
            return {menu, i};
        }
    }
    return {};
}

// Whether inner is outer or opens somewhere below it.
bool Holds(HMENU outer, HMENU inner, int depth = 0) {
    // Equal handles count, so MakeItem also refuses to put a menu directly into itself.
    if (outer == inner) return true;
    const Menu* m = Find(outer);
    if (!m || depth > kMaxDepth) return false;
    for (const Item& i : m->items)
        if (i.popup && Holds(i.popup, inner, depth + 1)) return true;
    return false;
}

// The item AppendMenu and InsertMenu put into menu; false when it cannot go there.
bool MakeItem(HMENU menu, UINT flags, UINT_PTR idOrPopup, const char* text, Item* out) {
    Item item;
    // MF_SEPARATOR wins over the other flags, and the id and text are then ignored.
    if (flags & MF_SEPARATOR) {
        item.flags = MF_SEPARATOR;
    } else if (flags & MF_POPUP) {
        if (idOrPopup > 0xFFFFFFFFu) return false;
        item.popup = HMENU(idOrPopup);
        // A submenu that holds the menu would open into itself.
        if (!Find(item.popup) || Holds(item.popup, menu)) return false;
        item.flags = MF_POPUP | (flags & (MF_GRAYED | MF_DISABLED));
        item.text = text ? text : "";
    } else {
        if (idOrPopup > 0xFFFFu) return false;
        item.id = UINT(idOrPopup);
        item.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
        item.text = text ? text : "";
    }
    *out = std::move(item);
    return true;
}

BOOL TakeOut(HMENU menu, UINT item, UINT flags, bool destroy) {
    Place at = LocatePlace(menu, item, flags);
    Menu* m = at.menu ? Find(at.menu) : nullptr;
    if (!m) return FALSE;
    // The handle is read before the erase, which destroys the item holding it.
    HMENU popup = m->items[at.index].popup;
    m->items.erase(m->items.begin() + std::ptrdiff_t(at.index));
    if (destroy && popup) Destroy(popup, 0);
    return TRUE;
}

}  // namespace

HMENU CreateMenu() { return NewMenu(); }
HMENU CreatePopupMenu() { return NewMenu(); }

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, const char* text) {
    Item item;
    Menu* m = Find(menu);
    if (!m || !MakeItem(menu, flags, idOrPopup, text, &item)) return FALSE;
    m->items.push_back(std::move(item));
    return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT item, UINT flags, UINT_PTR idOrPopup, const char* text) {
    Place at;
    if (flags & MF_BYPOSITION) {
        const Menu* m = Find(menu);
        if (!m) return FALSE;
        // A position past the end is clamped and so appends: 10 in a menu of 3 items becomes index
        // 3.
        at = Place{menu, std::min<size_t>(item, m->items.size())};
    } else {
        // By id the place may lie in a submenu, so from here on at.menu, not menu, is what
        // MakeItem checks and what receives the item.
        at = LocatePlace(menu, item, flags);
    }
    Item made;
    if (!at.menu || !MakeItem(at.menu, flags, idOrPopup, text, &made)) return FALSE;
    Menu* m = Find(at.menu);
    m->items.insert(m->items.begin() + std::ptrdiff_t(at.index), std::move(made));
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) { return TakeOut(menu, item, flags, true); }
// A removed submenu stays alive under its handle, so it can be attached again or must be freed
// with DestroyMenu.
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) { return TakeOut(menu, item, flags, false); }

namespace testing {
// Submenus count as well, each being its own map entry.
size_t LiveMenuCount() { return M().menus.size(); }
}  // namespace testing

}  // namespace win
