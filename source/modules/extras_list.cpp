/*
 * Manages Extras, libraries with a ZEBMain entry that the user runs from a submenu. The list is a
 * global block with a count and the handle of a second block of fixed-size records. LoadExtrasList
 * takes the files from the preferences, BuildExtrasMenu asks each Extra for its name,
 * DoExtrasCommand runs the chosen one and SaveExtrasList writes the files back. Messages to an
 * Extra pass through CallExtra, and the list may change while one runs, so records are reached by
 * index and looked up again afterwards. Deleted records stay in place as kDeleted, which keeps
 * indexes and command IDs valid.
 */
#include "modules/extras_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/address_tokens.h"
#include "host/alerts.h"
#include "host/file_slots.h"
#include "host/mac_helpers.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "host/window_helpers.h"
#include "modules/callback_block.h"
#include "modules/module_cache.h"
#include "modules/module_paths.h"
#include "platform/byte_order.h"
#include "platform/elf/elf_symbols.h"
#include "platform/win/controls/commdlg.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/menus.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/system/codepage.h"
#include "platform/win/system/files.h"
#include "platform/win/system/library.h"
#include "platform/win/system/memory.h"
#include "platform/win/system/resources.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

namespace {

using namespace extras;

constexpr int kExtrasSlot = 17;
// These must match the control IDs in the EXTRA_MNGR dialog resource.
constexpr int kListBox = 100, kAddButton = 101, kDeleteButton = 102;
constexpr const char* kExtrasMenuText = "E&xtras";
constexpr const char* kManagerItemText = "Extra &Manager...";
// Larger files are not read for their symbols (nor taken as Extras).
constexpr uint32_t kLargestExtra = 64u << 20;
constexpr size_t kShownName = 60;

// The modules of the Extras whose call is running, innermost last.
std::vector<win::HMODULE> gInCall;

// Keeps a global block locked for the length of a scope. p is null when the block is 0 or cannot
// be locked, so users must test it. A copy would unlock the block twice, which is why copying is
// deleted.
struct Locked {
    win::HGLOBAL block;
    uint8_t* p;
    explicit Locked(win::HGLOBAL b) : block(b), p(b ? static_cast<uint8_t*>(win::GlobalLock(b)) : nullptr) {}
    ~Locked() {
        if (p) win::GlobalUnlock(block);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

// ---- The list and its records ----

int ListCount(win::HGLOBAL list) {
    Locked l(list);
    // A block too small for the list's fields is not read and counts as an empty list.
    if (!l.p || win::GlobalSize(list) < kListSize) return 0;
    // The count is stored in 16 bits and read as signed, so 0xFFFF is -1 and gives 0 records.
    return std::max(0, int(int16_t(GetNative16(l.p + kListCount))));
}

win::HGLOBAL ListRecords(win::HGLOBAL list) {
    Locked l(list);
    return l.p && win::GlobalSize(list) >= kListSize ? win::HGLOBAL(GetNative32(l.p + kListRecords)) : 0;
}

// Count and handle are written together, so that the count does not go with another block than the
// one it describes.
void SetList(win::HGLOBAL list, int count, win::HGLOBAL records) {
    Locked l(list);
    if (!l.p) return;
    PutNative16(l.p + kListCount, uint16_t(count));
    PutNative32(l.p + kListRecords, records);
}

// The records the block has room for.
int RecordRoom(win::HGLOBAL records) { return records ? int(win::GlobalSize(records) / kRecordSize) : 0; }

// The record's bytes while it is locked; null for an index out of the block.
struct Record : Locked {
    uint8_t* r = nullptr;
    Record(win::HGLOBAL records, int index) : Locked(records) {
        // The limit comes from the block's real size and not from the list's count, so an index
        // that is out of date gives null instead of memory past the end.
        if (p && index >= 0 && index < RecordRoom(records)) r = p + size_t(index) * kRecordSize;
    }
};

// Returns a copy, which stays good after the block is unlocked or moved. The length is bounded by
// the field, so a path without a terminator does not run into the next field.
std::string RecordPath(win::HGLOBAL records, int index) {
    Record rec(records, index);
    return rec.r ? std::string(reinterpret_cast<const char*>(rec.r),
                               strnlen(reinterpret_cast<const char*>(rec.r), kPathSize - 1))
                 : std::string();
}

std::string RecordName(win::HGLOBAL records, int index) {
    Record rec(records, index);
    const char* name = rec.r ? reinterpret_cast<const char*>(rec.r + kRecordName) : "";
    return std::string(name, rec.r ? strnlen(name, kNameOffered) : 0);
}

win::HMODULE RecordModule(win::HGLOBAL records, int index) {
    Record rec(records, index);
    return rec.r ? GetNative32(rec.r + kRecordModule) : 0;
}

uint16_t RecordMenuID(win::HGLOBAL records, int index) {
    Record rec(records, index);
    // An index outside the block reads as deleted, so a caller that skips kDeleted records skips
    // these too.
    return rec.r ? GetNative16(rec.r + kRecordMenuID) : kDeleted;
}

void SetRecordPath(win::HGLOBAL records, int index, const char* path) {
    Record rec(records, index);
    if (!rec.r) return;
    // Clearing the whole field removes the rest of a longer old path and supplies the terminator,
    // since at most kPathSize - 1 bytes are copied.
    std::memset(rec.r + kRecordPath, 0, kPathSize);
    std::memcpy(rec.r + kRecordPath, path, strnlen(path, kPathSize - 1));
}

void SetRecordName(win::HGLOBAL records, int index, const char* name) {
    Record rec(records, index);
    if (!rec.r) return;
    std::memset(rec.r + kRecordName, 0, kNameSize);
    std::memcpy(rec.r + kRecordName, name, strnlen(name, kNameOffered));
}

void SetRecordModule(win::HGLOBAL records, int index, win::HMODULE module) {
    Record rec(records, index);
    if (rec.r) PutNative32(rec.r + kRecordModule, module);
}

void SetRecordMenuID(win::HGLOBAL records, int index, uint16_t id) {
    Record rec(records, index);
    if (rec.r) PutNative16(rec.r + kRecordMenuID, id);
}

// The list's memory given back, its Extras neither told nor unloaded.
void ReleaseExtrasList() {
    if (const win::HGLOBAL list = gExtrasList) {
        // The records go first, because their handle is stored in the list block.
        if (const win::HGLOBAL records = ListRecords(list)) win::GlobalFree(records);
        win::GlobalFree(list);
    }
    gExtrasList = 0;
}

// The list lives as long as the process when nothing shuts the player
// down (the plug-in); it is given back when no player code can run any
// more.
struct ListRelease {
    ~ListRelease() { ReleaseExtrasList(); }
};

// ---- Files ----

// The Extras folder's path up to its last backslash.
std::string ExtrasFolder() {
    if (!gFileSlots) return std::string();
    char path[kSlotPathSize];
    GetSlotPath(kExtrasSlot, sizeof path, path);
    std::string folder = path;
    size_t cut = folder.rfind('\\');
    // The backslash is kept, so that a file name can be appended directly. An empty answer means
    // that there is no folder, and callers test for it.
    return cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
}

std::string FileNameOf(const std::string& path) {
    size_t cut = path.rfind('\\');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Case is folded by code page 1252 and not by the C locale, so accented letters in file names
// match as well.
std::string Lowered(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = char(win::cp1252::ToLower(uint8_t(c)));
    return out;
}

// A file name as an alert shows it: no marks of the alert form, no control
// characters, both ends of a long one.
std::string Shown(const std::string& name) {
    // A name longer than 60 is cut to exactly 60: the first 28 characters, three dots and the last
    // 29. The end is kept because it shows the file's extension.
    std::string s = name.size() > kShownName
                        ? name.substr(0, kShownName / 2 - 2) + "..." + name.substr(name.size() - (kShownName / 2 - 1))
                        : name;
    for (char& c : s)
        if (c == '~' || c == '^')
            c = '-';
        else if (uint8_t(c) < 0x20 || c == 0x7F)
            c = '?';
    return s;
}

// The string resource serves as the printf format, so it has to take the name as its single string
// argument. The text is cut to 255 characters before it is shown.
void Tell(int stringId, const std::string& name) {
    char format[256], text[400];
    LoadModuleString(gInstance, unsigned(stringId), format, sizeof format);
    std::snprintf(text, sizeof text, format, Shown(name).c_str());
    text[255] = 0;
    AlertByText(text);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
    win::HFILE file = win::_lopen(path.c_str(), win::OF_READ);
    if (file == win::HFILE_ERROR) return false;
    const win::DWORD size = win::GetFileSize(file, nullptr);
    // GetFileSize answers 0xFFFFFFFF on failure, and this limit refuses that as well.
    bool ok = size <= kLargestExtra;
    if (ok) {
        bytes->resize(size);
        // A short read counts as a failure, so on success bytes holds the whole file. After a
        // failure its contents mean nothing.
        ok = win::_lread(file, bytes->data(), win::UINT(size)) == win::UINT(size);
    }
    win::_lclose(file);
    return ok;
}

bool ExportsZEBMain(const std::vector<uint8_t>& bytes) {
    return elf::FindDynamicFunction(bytes.data(), bytes.size(), "ZEBMain") == elf::Exports::kFunction;
}

// The library of an Extra's file, read for ZEBMain before dlopen runs
// anything of it; 0 when it is not an Extra or cannot be loaded.
win::HMODULE LoadExtraModule(const std::string& path) {
    char host[4096];
    std::vector<uint8_t> bytes;
    if (!MapToHostPath(path.c_str(), host, sizeof host) || !ReadWholeFile(path, &bytes) || !ExportsZEBMain(bytes))
        return 0;
    win::HMODULE module = LoadZEBLibraryAt(host);
    // Finding the symbol in the file does not prove that the loaded library yields it. Without an
    // entry the reference just taken is given back.
    if (module && !ZEBEntryOf(module)) {
        win::FreeLibrary(module);
        return 0;
    }
    return module;
}

// One more reference to a record's loaded module, so that a call holds the
// code it runs whatever happens to the record meanwhile; 0 when none can be
// had.
win::HMODULE HoldModule(win::HMODULE kept, const std::string& path) {
    char host[4096];
    if (!MapToHostPath(path.c_str(), host, sizeof host)) return 0;
    win::HMODULE again = win::LoadLibrary(host);
    // Loading a library that is already in memory answers the same module and adds a reference. A
    // different answer, as can happen after the file was replaced, is not the code the record
    // runs, so that reference is returned.
    if (again == kept) return again;
    if (again) win::FreeLibrary(again);
    return 0;
}

// Nested calls can put the same module into gInCall more than once.
bool InCall(win::HMODULE module) { return std::find(gInCall.begin(), gInCall.end(), module) != gInCall.end(); }

// A message to a record's Extra on a cleared block: its loaded module, or
// one loaded for the call. PARAM lends name (33 bytes). With keep, an
// answer of 0 leaves the module loaded in the record and any other answer
// unloads it.
int32_t CallExtra(win::HGLOBAL records, int index, int message, win::HWND window, char* name, bool keep) {
    // Path and module are copied out before the call, because the Extra may move or free the
    // records while it runs.
    const std::string path = RecordPath(records, index);
    const win::HMODULE kept = RecordModule(records, index);
    // Tells whether this call has a reference of its own, which it must either release at the end
    // or hand over to the record.
    bool own = true;
    win::HMODULE module = kept ? HoldModule(kept, path) : LoadExtraModule(path);
    if (kept && !module) {
        // No further reference could be had, so the call runs on the record's one and must not
        // release it as its own.
        module = kept;
        own = false;
    }
    if (!module) return kNoExtra;
    // Windows puts up no boxes of its own about a missing disk or file while the Extra runs. The
    // old mode is restored afterwards, since it applies to the whole process.
    const win::UINT mode = win::SetErrorMode(win::SEM_FAILCRITICALERRORS | win::SEM_NOOPENFILEERRORBOX);
    ClearCallBackBlock();
    // EndLending goes back to this depth after the call, because name is the caller's buffer and
    // is lent for the call alone.
    const int depth = BeginLending();
    if (message == kZEBParam && name) {
        SetParam(1, kNameOffered);
        SetParam(2, LendAddress(name, kNameOffered, kTokenReadWrite));
    }
    gInCall.push_back(module);
    const int32_t answer = CallZEBMain(module, message, 0, window);
    // This takes out the first entry of the module. Entries of one module are alike, so after
    // nested calls there is still one for each call that is running.
    gInCall.erase(std::find(gInCall.begin(), gInCall.end(), module));
    EndLending(depth);
    win::SetErrorMode(mode);
    // The Extra was offered kNameOffered bytes and may have filled them all. The byte after them
    // belongs to the buffer and ends the string.
    if (name) name[kNameOffered] = 0;
    // The call may have deleted the record, closed the Extras or moved the
    // records; what the record holds now decides.
    const bool live = index < RecordRoom(records) && RecordMenuID(records, index) != kDeleted;
    const win::HMODULE now = live ? RecordModule(records, index) : 0;
    // The Extra wants to stay loaded and the record holds no module, so the call's reference
    // passes to the record and is not released. If a nested run has already stored one there, the
    // call's own reference is released below instead.
    if (keep && live && answer == 0 && now == 0 && own) {
        SetRecordModule(records, index, module);
        return answer;
    }
    // The Extra has finished: the record's reference is released here and the call's own one
    // below, which takes a kept module from two references to none. A module loaded for this call
    // alone is not in the record, so only the second release applies.
    if (keep && live && answer != 0 && now == module) {
        SetRecordModule(records, index, 0);
        win::FreeLibrary(module);
    }
    if (own) win::FreeLibrary(module);
    return answer;
}

void FreeRecordModule(win::HGLOBAL records, int index) {
    if (win::HMODULE m = RecordModule(records, index)) {
        // The record is cleared first, because unloading may run the library's own exit code,
        // which must not find the module still listed.
        SetRecordModule(records, index, 0);
        win::FreeLibrary(m);
    }
}

// ---- The menu ----

win::HMENU ExtrasPopupOf(win::HMENU bar, int* position = nullptr) {
    for (int i = 0, n = win::GetMenuItemCount(bar); i < n; ++i) {
        win::HMENU sub = win::GetSubMenu(bar, i);
        // The submenu is recognised by its first item, the manager's command, and not by title or
        // position. That item must therefore stay first.
        if (sub && win::GetMenuItemID(sub, 0) == win::UINT(kManagerCommand)) {
            if (position) *position = i;
            return sub;
        }
    }
    return 0;
}

// The windows whose menus may carry the Extras submenu.
std::vector<win::HWND> MenuWindows() {
    std::vector<win::HWND> out;
    // Two of these globals may hold the same window. It is listed once, so that its menu is not
    // changed twice.
    for (win::HWND w : {gFrameWindow, gStandaloneTwinWindow, gPlayerWindow})
        if (w && win::GetMenu(w) && std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
    return out;
}

// No separator left at the submenu's end.
void TidyPopup(win::HMENU popup) {
    const int n = win::GetMenuItemCount(popup);
    // When the last Extra's item has gone, the manager's item and the line remain. Removing the
    // line brings the count back to 1, the value at which AddExtraMenuItem adds a line again.
    if (n > 1 && (win::GetMenuState(popup, win::UINT(n - 1), win::MF_BYPOSITION) & win::MF_SEPARATOR))
        win::DeleteMenu(popup, win::UINT(n - 1), win::MF_BYPOSITION);
}

// ---- Adding ----

bool HasXtrName(const std::string& name) {
    char pattern[32];
    LoadModuleString(gInstance, kStrExtrasPattern, pattern, sizeof pattern);
    // The pattern's first character is dropped: "*.ABC" leaves ".ABC" to compare with. An empty
    // pattern leaves nothing, and then no name passes.
    const std::string end = std::string(pattern).substr(std::min<size_t>(1, std::strlen(pattern)));
    // The name has to be longer than the ending, so a file called just ".ABC" is refused.
    return !end.empty() && name.size() > end.size() &&
           win::cp1252::EqualIgnoringCase(name.c_str() + name.size() - end.size(), end.c_str());
}

bool IsListed(win::HGLOBAL records, int count, const std::string& name) {
    // File names are enough to compare, since listed files all lie in one folder. Deleted records
    // are passed over, so an Extra can be added again after it was deleted.
    for (int i = 0; i < count; ++i)
        if (RecordMenuID(records, i) != kDeleted &&
            win::cp1252::EqualIgnoringCase(FileNameOf(RecordPath(records, i)).c_str(), name.c_str()))
            return true;
    return false;
}

std::string FolderOf(const std::string& path) {
    size_t cut = path.rfind('\\');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool SameFolder(const std::string& a, const std::string& b) {
    char fa[kSlotPathSize], fb[kSlotPathSize];
    const win::DWORD na = win::GetFullPathName(a.c_str(), sizeof fa, fa);
    const win::DWORD nb = win::GetFullPathName(b.c_str(), sizeof fb, fb);
    // GetFullPathName answers 0 on failure and the size it needs when the buffer is too small.
    // Either counts as a different folder, and AddExtraFile then goes on to copy the file.
    if (na == 0 || na >= sizeof fa || nb == 0 || nb >= sizeof fb) return false;
    return win::cp1252::EqualIgnoringCase(FolderOf(fa).c_str(), FolderOf(fb).c_str());
}

// The bytes written beside the target and put in its place in one step, so
// that nothing mapped from the old file changes under it.
bool WriteInPlaceOf(const std::string& target, const std::vector<uint8_t>& bytes) {
    const std::string temporary = target + ".new";
    win::HFILE file = win::_lcreat(temporary.c_str(), 0);
    if (file == win::HFILE_ERROR) return false;
    // The data is flushed to disk before the swap, so that the target's name is not given to a
    // file that is only partly written.
    bool ok = win::_lwrite(file, bytes.data(), win::UINT(bytes.size())) == win::UINT(bytes.size()) &&
              win::FlushFileBuffers(file);
    win::_lclose(file);
    ok = ok && win::ReplaceFile(target.c_str(), temporary.c_str());
    // A failed write, flush or swap must not leave the temporary file in the Extras folder.
    if (!ok) win::DeleteFile(temporary.c_str());
    return ok;
}

// ---- The manager dialog ----

void AddToListBox(win::HWND listBox, const std::string& name, int index) {
    const win::LRESULT at = win::SendMessage(listBox, win::LB_ADDSTRING, 0, win::LPARAM(name.c_str()));
    // The line carries its record's index as item data. Positions in the box differ from record
    // indexes as soon as a record is left out or a line is deleted.
    if (at >= 0) win::SendMessage(listBox, win::LB_SETITEMDATA, win::WPARAM(at), win::LPARAM(index));
}

win::INT_PTR ManagerProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) {
    switch (message) {
    case win::WM_INITDIALOG: {
        win::HWND box = win::GetDlgItem(dialog, kListBox);
        const win::HGLOBAL records = ListRecords(gExtrasList);
        for (int i = 0, n = ListCount(gExtrasList); i < n; ++i) {
            const uint16_t id = RecordMenuID(records, i);
            // An Extra that gave no name is not shown here, but SaveExtrasList still writes it, so
            // it gets another chance at the next start.
            if (id != kNotInMenu && id != kDeleted) AddToListBox(box, RecordName(records, i), i);
        }
        CenterWindowOnScreen(dialog);
        win::SetFocus(box);
        win::SendMessage(box, win::LB_SETCURSEL, 0, 0);
        // FALSE tells the dialog manager that the focus has been set here; with TRUE it would move
        // the focus to its own choice.
        return win::FALSE;
    }
    case win::WM_COMMAND:
        switch (win::LOWORD(wParam)) {
        case win::IDOK:
        case win::IDCANCEL:
            // Cancel saves as well: adding and deleting take effect at once, so there is nothing
            // left to take back when the dialog closes.
            SaveExtrasList(dialog, gExtrasList);
            win::EndDialog(dialog, win::LOWORD(wParam));
            return win::TRUE;
        case kAddButton: AddExtraDialog(dialog); return win::TRUE;
        case kDeleteButton:
            DeleteSelectedExtra(dialog, win::GetDlgItem(dialog, kListBox), gExtrasList);
            return win::TRUE;
        }
        break;
    }
    return win::FALSE;
}

}  // namespace

// Reads the numbered keys of the preferences twice: the first pass counts the usable entries and
// reports bad names, the second fills a block of that size without reporting again. Both passes
// skip unusable entries and stop at the first key without a value, so with keys 1, 2 and 4 the
// last is not reached. The caller receives the list and has to store it.
win::HGLOBAL LoadExtrasList(win::HINSTANCE module) {
    static ListRelease release;
    char section[64];
    LoadModuleString(module, kStrExtrasSection, section, sizeof section);
    win::HGLOBAL list = win::GlobalAlloc(win::GHND, kListSize);
    if (!list) return 0;
    const std::string folder = ExtrasFolder();
    // The path a key names, "" when none: only plain names of files in the
    // folder, so that the list stays the folder's.
    auto listed = [&](int key, bool report, bool* end) {
        char number[16], value[kPathSize];
        std::snprintf(number, sizeof number, "%d", key);
        GetPrefText(section, number, "", value, sizeof value);
        *end = value[0] == 0;
        if (*end || folder.empty()) return std::string();
        if (!IsBareModuleName(value, sizeof value)) {
            if (report) Tell(kStrExtraOutsideFolder, value);
            return std::string();
        }
        const std::string path = folder + value;
        // The length must stay below kPathSize, because the record's field also holds the
        // terminator.
        return path.size() < kPathSize && FileExists(path.c_str()) ? path : std::string();
    };
    int count = 0;
    bool end = false;
    for (int key = 1; count < kMostExtras; ++key)
        if (std::string path = listed(key, true, &end); !path.empty())
            ++count;
        else if (end)
            break;
    // An empty list still gets a block with room for one record, since AddExtraFile refuses a list
    // without records.
    win::HGLOBAL records = win::GlobalAlloc(win::GHND, size_t(std::max(count, 1)) * kRecordSize);
    if (!records) {
        win::GlobalFree(list);
        return 0;
    }
    int filled = 0;
    for (int key = 1; filled < count; ++key)
        if (std::string path = listed(key, false, &end); !path.empty())
            SetRecordPath(records, filled++, path.c_str());
        else if (end)
            break;
    // A file may vanish between the two passes, so the count stored is the number filled in and
    // not the number first counted.
    SetList(list, filled, records);
    return list;
}

// Replaces an existing Extras submenu, so it can be called again without doubling it. With a list
// of 0 it only removes the submenu.
void BuildExtrasMenu(win::HGLOBAL list, win::HWND window) {
    win::HMENU bar = win::GetMenu(window);
    if (!bar) return;
    int position = 0;
    if (ExtrasPopupOf(bar, &position)) win::DeleteMenu(bar, win::UINT(position), win::MF_BYPOSITION);
    if (list) {
        win::HMENU popup = win::CreatePopupMenu();
        win::AppendMenu(popup, win::MF_ENABLED, kManagerCommand, kManagerItemText);
        if (!win::AppendMenu(bar, win::MF_POPUP, popup, kExtrasMenuText)) {
            // A popup that was not attached to the bar is not destroyed along with it, so it has
            // to be destroyed here.
            win::DestroyMenu(popup);
        } else {
            const win::HGLOBAL records = ListRecords(list);
            // Each Extra is loaded and asked for its name here. One that gives none stays in the
            // list without an item.
            for (int i = 0, n = ListCount(list); i < n; ++i) AddExtraMenuItem(i, records, popup, nullptr);
        }
    }
    win::DrawMenuBar(window);
}

// Asks the Extra for its name and, when it gives one, assigns a command ID. The item itself is
// added only when there is a menu, so a record can be named and numbered without one.
int32_t AddExtraMenuItem(int index, win::HGLOBAL records, win::HMENU menu, const char* newPath) {
    if (index < 0 || index >= std::min(RecordRoom(records), kMostExtras)) return kNoExtra;
    if (RecordMenuID(records, index) == kDeleted) return kNoExtra;
    if (newPath) SetRecordPath(records, index, newPath);
    // The record counts as outside the menu until a name has arrived, so each failure below leaves
    // it in that state.
    SetRecordMenuID(records, index, kNotInMenu);
    char name[kNameSize] = {};
    const int32_t answer = CallExtra(records, index, kZEBParam, gPlayerWindow, name, false);
    // An answer of 0 with an empty name is also a failure and is turned into kNoExtra, since the
    // item would have no text.
    if (answer != 0 || !name[0]) return answer ? answer : kNoExtra;
    SetRecordName(records, index, name);
    // The ID follows from the index, so record 3 gets kFirstCommand + 3. This holds only as long
    // as records do not change places.
    const uint16_t id = uint16_t(kFirstCommand + index);
    SetRecordMenuID(records, index, id);
    if (menu) {
        // The first Extra's item comes after a line under the manager's.
        if (win::GetMenuItemCount(menu) == 1) win::AppendMenu(menu, win::MF_SEPARATOR, 0, nullptr);
        win::AppendMenu(menu, win::MF_ENABLED, id, name);
    }
    return answer;
}

int DoExtrasCommand(win::HWND window, int commandId, win::HGLOBAL list) {
    // 1 tells the caller that the command is not an Extras command and is still to be handled; 0
    // means that it was dealt with here.
    if (commandId < kManagerCommand || commandId > kLastCommand) return 1;
    if (commandId == kManagerCommand) {
        ExtrasManagerDialog(window);
        return 0;
    }
    // A run may change the list: its count is read each time.
    for (int i = 0; i < ListCount(list); ++i) {
        // The handle is fetched anew at each step, because an Extra's run can enlarge the records
        // and so change their block.
        const win::HGLOBAL records = ListRecords(list);
        if (RecordMenuID(records, i) == commandId) RunExtra(records, i, window);
    }
    return 0;
}

int32_t RunExtra(win::HGLOBAL records, int index, win::HWND window) {
    if (index < 0 || index >= RecordRoom(records)) return kNoExtra;
    // With keep set, an Extra that answers 0 stays loaded in its record, and its next run finds it
    // as it left itself.
    return CallExtra(records, index, kZEBRun, window, nullptr, true);
}

void CloseExtras(win::HGLOBAL records, int count) {
    for (int i = 0; i < std::min(count, RecordRoom(records)); ++i) {
        const win::HMODULE m = RecordModule(records, i);
        // An Extra that is not loaded has nothing to close. One whose call is still running is
        // neither told nor unloaded here.
        if (!m || InCall(m)) continue;
        CallExtra(records, i, kZEBClose, gPlayerWindow, nullptr, false);
        // The Extra may have changed its record during the call, so the module is released only if
        // the record still names it.
        if (RecordModule(records, i) == m) FreeRecordModule(records, i);
    }
}

void CloseLoadedExtras() {
    if (gExtrasList) CloseExtras(ListRecords(gExtrasList), ListCount(gExtrasList));
}

void DisposeExtrasList(int flag) {
    // A flag of 0 leaves the list and its Extras as they are.
    if (!flag || !gExtrasList) return;
    const win::HGLOBAL list = gExtrasList, records = ListRecords(list);
    const int count = ListCount(list);
    // The order matters: the Extras are told while their records exist, then the modules are
    // released, and the memory goes last.
    CloseExtras(records, count);
    // A call still running holds its own module.
    for (int i = 0; i < std::min(count, RecordRoom(records)); ++i) FreeRecordModule(records, i);
    // The global is cleared before the blocks are freed, so that nothing can reach freed memory
    // through it.
    gExtrasList = 0;
    if (records) win::GlobalFree(records);
    win::GlobalFree(list);
}

void ExtrasManagerDialog(win::HWND window) {
    // Without a list there is nothing to show, and nothing to write back
    // over the preferences.
    if (gExtrasList) DoDialog(window, ManagerProc, "EXTRA_MNGR");
}

void SaveExtrasList(win::HWND, win::HGLOBAL list) {
    if (!list) return;
    char section[64];
    LoadModuleString(gInstance, kStrExtrasSection, section, sizeof section);
    // A null key removes the whole section. Otherwise the higher numbers of a longer earlier list
    // would stay and be loaded again.
    SetPrefString(section, nullptr, nullptr);
    const win::HGLOBAL records = ListRecords(list);
    int written = 0;
    for (int i = 0, n = ListCount(list); i < n; ++i) {
        if (RecordMenuID(records, i) == kDeleted) continue;
        char key[16];
        // Keys are numbered without gaps, because LoadExtrasList stops at the first missing one.
        // With record 1 deleted, records 0 and 2 become keys 1 and 2.
        std::snprintf(key, sizeof key, "%d", ++written);
        // The file name alone is written, as loading accepts bare names only and puts the folder
        // in front again.
        SetPrefString(section, key, FileNameOf(RecordPath(records, i)).c_str());
    }
}

void AddExtraDialog(win::HWND dialog) {
    if (!gExtrasList) return;
    // "Description pattern" becomes the dialog's pair of strings.
    char filter[80] = {};
    // Two bytes are held back, so that the zeroed buffer still ends with the two zeros that close
    // a filter list.
    LoadModuleString(gInstance, kStrExtrasFilter, filter, sizeof filter - 2);
    // The split is made at the first blank, so the description has to be a single word.
    if (char* blank = std::strchr(filter, ' ')) *blank = 0;
    char title[64];
    LoadModuleString(gInstance, kStrExtraUtilityLabel, title, sizeof title);
    // The string also serves as a label, whose closing colon does not belong in a title.
    if (size_t n = std::strlen(title); n && title[n - 1] == ':') title[n - 1] = 0;
    std::string folder = ExtrasFolder();
    if (!folder.empty()) folder.pop_back();
    char file[kSlotPathSize] = "";
    win::OPENFILENAME ofn;
    ofn.hwndOwner = dialog ? dialog : gPlayerWindow;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = folder.c_str();
    ofn.lpstrTitle = title;
    ofn.Flags = win::OFN_FILEMUSTEXIST | win::OFN_HIDEREADONLY;
    if (!win::GetOpenFileName(&ofn)) return;
    int index = 0;
    if (AddExtraFile(gExtrasList, file, &index) != 0 || !dialog) return;
    win::HWND box = win::GetDlgItem(dialog, kListBox);
    AddToListBox(box, RecordName(ListRecords(gExtrasList), index), index);
    const win::LRESULT n = win::SendMessage(box, win::LB_GETCOUNT, 0, 0);
    // The selection is put on the last line of the box.
    if (n > 0) win::SendMessage(box, win::LB_SETCURSEL, win::WPARAM(n - 1), 0);
}

void DeleteSelectedExtra(win::HWND, win::HWND listBox, win::HGLOBAL list) {
    const win::LRESULT at = win::SendMessage(listBox, win::LB_GETCURSEL, 0, 0);
    if (at < 0) return;
    const int answer = AlertById(kStrDeleteExtra);
    // The list keeps the focus the question took.
    win::SetFocus(listBox);
    if (answer != 1) return;
    // The item says which record it shows: names need not differ.
    const int index = int(win::SendMessage(listBox, win::LB_GETITEMDATA, win::WPARAM(at), 0));
    // The item data has been read by now, because it goes away with the line.
    win::SendMessage(listBox, win::LB_DELETESTRING, win::WPARAM(at), 0);
    const win::LRESULT left = win::SendMessage(listBox, win::LB_GETCOUNT, 0, 0);
    if (left > 0) win::SendMessage(listBox, win::LB_SETCURSEL, win::WPARAM(std::min<win::LRESULT>(at, left - 1)), 0);
    const win::HGLOBAL records = ListRecords(list);
    if (index < 0 || index >= ListCount(list)) return;
    const uint16_t id = RecordMenuID(records, index);
    if (id == kDeleted) return;
    if (id != kNotInMenu)
        for (win::HWND w : MenuWindows()) {
            win::HMENU bar = win::GetMenu(w);
            // With MF_BYCOMMAND the submenus are searched too, so the bar is enough to find the
            // item. The call fails where a window's menu has no such item, and that menu is left
            // alone.
            if (win::DeleteMenu(bar, id, win::MF_BYCOMMAND)) {
                TidyPopup(ExtrasPopupOf(bar));
                win::DrawMenuBar(w);
            }
        }
    // The record is marked and not removed, since the records behind it would shift and no longer
    // fit their command IDs and list lines.
    SetRecordMenuID(records, index, kDeleted);
    // A call that holds its own reference keeps the code in memory until it returns.
    FreeRecordModule(records, index);
}

// Answers 0 and the record's index on success, -1 when the list cannot take an Extra, and
// kAlreadyReported after the user has been told or asked. The tests come first, then the copy into
// the folder, and only then is a record changed, so a refused file leaves the list as it was.
int AddExtraFile(win::HGLOBAL list, const char* windowsPath, int* index) {
    const std::string chosen = windowsPath ? windowsPath : "", name = FileNameOf(chosen);
    const std::string folder = ExtrasFolder();
    win::HGLOBAL records = ListRecords(list);
    const int count = ListCount(list);
    if (!list || !records || folder.empty() || name.empty()) return -1;
    if (!HasXtrName(name)) {
        Tell(kStrExtraNotXtr, name);
        return kAlreadyReported;
    }
    std::vector<uint8_t> bytes;
    // The bytes tested here are the ones written to the folder below, so a change to the chosen
    // file in between has no effect.
    if (!ReadWholeFile(chosen, &bytes) || !ExportsZEBMain(bytes)) {
        Tell(kStrExtraNoEntry, name);
        return kAlreadyReported;
    }
    if (IsListed(records, count, name)) {
        Tell(kStrExtraListed, name);
        return kAlreadyReported;
    }
    const std::string path = folder + name;
    if (path.size() >= kPathSize) {
        Tell(kStrExtraNotCopied, name);
        return kAlreadyReported;
    }
    // Which record takes it: a deleted one of the same file, a new one, or
    // when the menu is full a deleted one of another.
    int at = -1;
    for (int i = 0; i < count && at < 0; ++i)
        if (RecordMenuID(records, i) == kDeleted && Lowered(RecordPath(records, i)) == Lowered(path)) at = i;
    // A new record is taken only when no deleted one belongs to this file. With count at
    // kMostExtras this is false, and the next loop may take over any deleted record.
    const bool grows = at < 0 && count < kMostExtras;
    for (int i = 0; i < count && at < 0 && !grows; ++i)
        if (RecordMenuID(records, i) == kDeleted) at = i;
    if (at < 0 && !grows) {
        AlertById(kStrExtrasFull);
        return kAlreadyReported;
    }
    // A file chosen from the Extras folder itself is listed where it is, with no copy and no
    // question about replacing it.
    if (!SameFolder(chosen, path)) {
        if (FileExists(path.c_str()) && AlertById(kStrReplaceExistingFile) != 1) return kAlreadyReported;
        // A player installed without the folder gets it with its first Extra.
        win::CreateDirectory(folder.substr(0, folder.size() - 1).c_str(), nullptr);
        // The result of creating the folder is not looked at: it may exist already, and if it
        // could not be made, this write fails and is reported.
        if (!WriteInPlaceOf(path, bytes)) {
            Tell(kStrExtraNotCopied, name);
            return kAlreadyReported;
        }
    }
    if (grows) {
        at = count;
        // There may be room already: an empty list is allocated with space for one record.
        if (RecordRoom(records) < count + 1) {
            win::HGLOBAL grown = win::GlobalReAlloc(records, size_t(count + 1) * kRecordSize, win::GHND);
            // When enlarging fails the old block remains valid and the list still names it, so
            // nothing has to be undone.
            if (!grown) return -1;
            records = grown;
        }
        // The list must learn the new handle before anything else uses it, as the old one may no
        // longer be valid after the block was enlarged.
        SetList(list, count + 1, records);
        Record rec(records, at);
        if (rec.r) std::memset(rec.r, 0, kRecordSize);
    } else {
        // The module has to be released before the record is cleared, or its handle would be lost.
        // Clearing also removes the kDeleted mark, with which AddExtraMenuItem would refuse the
        // record.
        FreeRecordModule(records, at);
        Record rec(records, at);
        if (rec.r) std::memset(rec.r, 0, kRecordSize);
    }
    win::HMENU bar = gFrameWindow ? win::GetMenu(gFrameWindow) : 0;
    // Without a frame window the bar is 0 and no submenu is found. The Extra then gets its name
    // and command ID, but no menu item.
    win::HMENU popup = ExtrasPopupOf(bar);
    AddExtraMenuItem(at, records, popup, path.c_str());
    if (popup) win::DrawMenuBar(gFrameWindow);
    // Success is read from the record: an ID still at kNotInMenu means that the Extra gave no
    // usable name. The record is then marked as deleted and can be used again, while the copied
    // file stays in the folder.
    const uint16_t id = RecordMenuID(records, at);
    if (id == kNotInMenu || id == kDeleted) {
        SetRecordMenuID(records, at, kDeleted);
        Tell(kStrExtraNoName, name);
        return kAlreadyReported;
    }
    if (index) *index = at;
    return 0;
}

void ReloadPlayerMenu(win::HWND window, int noExtras) {
    win::HMENU old = win::GetMenu(window);
    // A window without a menu is left without one, and if the resource cannot be loaded the old
    // menu stays in use.
    if (!old) return;
    win::HMENU fresh = win::LoadMenu(gInstance, "SW");
    if (!fresh) return;
    win::EnableMenuItem(fresh, 100, win::MF_BYCOMMAND | win::MF_GRAYED);
    // SetMenu can send messages to the window before it returns, so the flag is up for exactly
    // that time.
    gMenuChanging = 1;
    win::SetMenu(window, fresh);
    gMenuChanging = 0;
    win::DrawMenuBar(window);
    // SetMenu does not destroy the menu it replaces. The old one goes after the window has let go
    // of it, and takes its Extras submenu along.
    win::DestroyMenu(old);
    // The new menu comes from the resource without Extras, so the submenu is built again, and each
    // Extra is asked for its name once more.
    if (!noExtras) BuildExtrasMenu(gExtrasList, window);
}

void ResetExtrasState() {
    gInCall.clear();
    // A fresh player finds no list of the last one; no Extra is told.
    const win::HGLOBAL records = ListRecords(gExtrasList);
    // The modules are released while the records can still be read; ReleaseExtrasList frees memory
    // alone and would lose their handles.
    for (int i = 0, n = std::min(ListCount(gExtrasList), RecordRoom(records)); i < n; ++i) FreeRecordModule(records, i);
    ReleaseExtrasList();
}
