// Accelerator tables and their translation.
#include "platform/win/windows/accelerators.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/win/controls/menus.h"
#include "platform/win/system/resources.h"
#include "platform/win/windows/window.h"

namespace win {

namespace {

constexpr HACCEL kFirstTable = 0x000A0001;
constexpr BYTE kLastEntry = 0x80;
constexpr size_t kEntryBytes = 8;
constexpr int kMaxEntries = 4096;

struct Tables {
    std::map<HACCEL, std::vector<ACCEL>> tables;
    HACCEL next = kFirstTable;
};

Tables& T() {
    static auto* t = new Tables;
    return *t;
}

HACCEL Add(std::vector<ACCEL> entries) {
    Tables& t = T();
    while (t.tables.count(t.next) || t.next == 0) ++t.next;
    const HACCEL id = t.next++;
    t.tables[id] = std::move(entries);
    return id;
}

WORD Word(const uint8_t* p) { return WORD(p[0] | (p[1] << 8)); }

bool Held(int vk) { return GetKeyState(vk) < 0; }

// The command that an item of a greyed menu entry does not give.
bool Greyed(HWND hwnd, WORD cmd) {
    HMENU menu = GetMenu(hwnd);
    if (!menu) return false;
    const UINT state = GetMenuState(menu, cmd, MF_BYCOMMAND);
    // GetMenuState gives all bits set when the menu has no such item; without the first test that
    // value would pass for a greyed one and the command would be lost.
    return state != 0xFFFFFFFFu && (state & (MF_GRAYED | MF_DISABLED));
}

}  // namespace

HACCEL LoadAccelerators(HINSTANCE, const char* name) {
    if (!name) return 0;
    size_t size = 0;
    const uint8_t* data = FindResourceData("ACCELERATORS", name, &size);
    // With the size a multiple of 8, the reads at offsets 0 to 5 of an entry stay inside the data.
    if (!data || size == 0 || size % kEntryBytes) return 0;
    std::vector<ACCEL> entries;
    for (size_t at = 0; at < size && entries.size() < size_t(kMaxEntries); at += kEntryBytes) {
        const WORD flags = Word(data + at);
        // The mask keeps the FVIRTKEY to FALT bits and drops the end mark: flags 0x89 are stored
        // as 0x09, a virtual key with Ctrl.
        entries.push_back(ACCEL{BYTE(flags & 0x1F), Word(data + at + 2), Word(data + at + 4)});
        if (flags & kLastEntry) {
            // The last entry ends the table: nothing may follow it.
            if (at + kEntryBytes != size) return 0;
            return Add(std::move(entries));
        }
    }
    // No end mark among the entries read, so the whole table is refused.
    return 0;
}

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
    if (!entries || count <= 0 || count > kMaxEntries) return 0;
    return Add(std::vector<ACCEL>(entries, entries + count));
}

BOOL DestroyAcceleratorTable(HACCEL table) { return T().tables.erase(table) ? TRUE : FALSE; }

int CopyAcceleratorTable(HACCEL table, ACCEL* out, int count) {
    auto it = T().tables.find(table);
    if (it == T().tables.end()) return 0;
    const int n = int(it->second.size());
    if (!out) return n;
    // A negative count copies nothing, and one above the table's size is cut to it.
    const int copied = std::min(n, std::max(count, 0));
    for (int i = 0; i < copied; ++i) out[i] = it->second[size_t(i)];
    return copied;
}

int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg) {
    auto it = T().tables.find(table);
    if (!msg || !IsWindow(hwnd) || it == T().tables.end()) return 0;
    const UINT m = msg->message;
    const bool key = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
    const bool character = m == WM_CHAR || m == WM_SYSCHAR;
    if (!key && !character) return 0;
    const BYTE mods =
        BYTE((Held(VK_SHIFT) ? FSHIFT : 0) | (Held(VK_CONTROL) ? FCONTROL : 0) | (Held(VK_MENU) ? FALT : 0));
    for (const ACCEL& a : it->second) {
        const bool virt = (a.fVirt & FVIRTKEY) != 0;
        if (key) {
            if (!virt || a.key != WORD(msg->wParam & 0xFFFF)) continue;
            // The held keys must match exactly: an entry with FVIRTKEY and FCONTROL gives 0x08
            // here, which Ctrl alone matches, while Ctrl with Shift gives 0x0C and does not.
            // FNOINVERT takes no part.
            if ((a.fVirt & (FSHIFT | FCONTROL | FALT)) != mods) continue;
        } else {
            if (virt || a.key != WORD(msg->wParam & 0xFF)) continue;
            // A character entry with Alt is a system character, and only that.
            if (((a.fVirt & FALT) != 0) != (m == WM_SYSCHAR)) continue;
        }
        // A greyed command sends nothing but still counts as translated. The return must follow
        // the send directly, since the handler may destroy the table this loop runs over.
        if (!Greyed(hwnd, a.cmd)) SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

namespace detail {
void ResetAccelerators() { T() = Tables{}; }
}  // namespace detail

}  // namespace win
