/*
 * Asks the user for files to open or save and looks for missing ones, leaving each result in the
 * shared table gFileSlots. Opening runs through GetFileDialog; saving runs through PutFileDialog,
 * whose SaveDialogHook judges and completes the name before the dialog's answer is taken.
 * FindMissingFile lets LocateMissingFile search silently first and shows the open dialog only when
 * that fails, with slot 0 as its working slot.
 */
#include "host/file_dialogs.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/file_slots.h"
#include "host/player_globals.h"
#include "host/mac_helpers.h"
#include "platform/win/system/codepage.h"
#include "platform/win/controls/commdlg.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

// Consulted only when a stack is saved; it writes the starting folder to folderOut. While it is
// null, the folder comes from the stack's slot.
void (*gSuggestSaveStackPathHook)(int kind, int slot, const char* defaultName, int nameLength, char* folderOut,
                                  int folderMax) = nullptr;

namespace {

constexpr size_t kFileBufferSize = 260;
constexpr size_t kTitleBufferSize = 512;

// Pictures, text, sounds.
uint8_t gNameCounters[3] = {0, 0, 0};

// What PutFileDialog needs for one kind of file. With a counter the suggested name is baseName's
// string, a number and the extension; without one it is baseName's string or the stack's name, cut
// at the last dot.
struct SaveKindInfo {
    int slot;
    unsigned titleId;
    const char* extension;
    unsigned filterDescription;
    unsigned filterPattern;
    int counter;        // index in gNameCounters, -1 for none
    unsigned baseName;  // default name string, 0 for the stack's own name
};

// Indexed directly by PutFileDialog's kind, so the rows must stay in the order of the kind values.
constexpr SaveKindInfo kSaveKinds[5] = {
    {1, kStrNameThisStack, "SKX", kStrStacksFilter, kStrStacksPattern, -1, 0},
    {4, kStrNameThisScreen, "BMP", kStrPicturesFilter, kStrPicturesPattern, 0, kStrPict},
    {3, kStrNameThisTextFile, "TXT", kStrTextFilesFilter, kStrTextFilesPattern, 1, kStrText},
    {2, kStrNameThisSound, "WAV", kStrSoundFilesFilter, kStrSoundFilesPattern, 2, kStrSound},
    {14, kStrNameThisMovie, "AVI", kStrMovieFilesFilter, kStrMovieFilesPattern, -1, kStrUntitled},
};

// Lives on PutFileDialog's stack and reaches SaveDialogHook through lCustData; this works because
// GetSaveFileName does not return until the dialog is done.
struct SaveHookRecord {
    int kind = 0;
    win::HWND owner = 0;
    std::string title;
    std::string suggestedName;
    std::string extension;
};

// size counts characters; the buffer has one byte more for the closing zero.
std::string IndString(unsigned id, size_t size) {
    std::vector<char> buf(size + 1);
    GetIndString(id, buf.data(), buf.size());
    return buf.data();
}

// A filter list of one description and one pattern.
std::string MakeFilter(const std::string& description, const std::string& pattern) {
    // The dialog reads pairs of zero-ended strings up to an empty one, hence the two zeros at the
    // end. The string object keeps the embedded zeros, so its c_str() can be passed on whole.
    return description + '\0' + pattern + '\0' + '\0';
}

// The three characters after "*." of the first pattern.
std::string DefaultExtension(const char* filter) {
    if (!filter) return "";
    // The pattern starts after the zero that ends the description: with "*.skx" the result is
    // "skx", and "*.html" would be cut to "htm".
    const char* pattern = filter + std::strlen(filter) + 1;
    const char* star = std::strstr(pattern, "*.");
    if (!star) return "";
    std::string ext;
    for (const char* p = star + 2; *p && *p != ';' && ext.size() < 3; ++p) ext += *p;
    return ext;
}

// "tune.aif" gives "aif"; "tune" and "tune." both give an empty string.
std::string ExtensionOf(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

bool EndsWithIgnoringCase(const std::string& s, const std::string& tail) {
    // The length test comes first, since the subtraction would otherwise point before the start of
    // s.
    return s.size() >= tail.size() && win::cp1252::EqualIgnoringCase(s.c_str() + s.size() - tail.size(), tail.c_str());
}

std::string CutAtLastDot(std::string name) {
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

win::HWND PlayerWindow() { return gPlayerWindowHook ? gPlayerWindowHook() : gPlayerWindow; }

// Puts candidate in slot d when the file is there and the stack may name it.
bool TakeCandidate(const std::string& candidate, int d) {
    // The length is checked before anything is stored, so that a path too long for a slot is
    // passed over and the search goes on.
    if (candidate.size() >= kSlotPathSize || !FileExists(candidate.c_str())) return false;
    if (!IsPathAllowedForStack(candidate.c_str())) return false;
    SetSlotPath(d, candidate.c_str());
    char name[kSlotPathSize];
    GetPathFileName(candidate.c_str(), name);
    SetSlotName(d, name);
    return true;
}

// folder + "\" + each tail of path, shortest first.
bool SearchFolder(const char* folder, const char* path, int d) {
    // The drive letter is dropped and the rest is tried from its end. For "C:\A\B\x.wav" and
    // folder "D:\S" the order is "D:\S\x.wav", "D:\S\B\x.wav", "D:\S\A\B\x.wav".
    const char* start = path[0] && path[1] == ':' ? path + 2 : path;
    std::vector<size_t> cuts;
    for (const char* p = start; *p; ++p)
        if (*p == '\\') cuts.push_back(size_t(p - path) + 1);
    std::vector<std::string> tails;
    for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) tails.push_back(path + *it);
    if (start[0] && start[0] != '\\') tails.push_back(start);  // a path without a leading folder
    for (const auto& tail : tails) {
        // A path ending in a backslash yields an empty tail, which would name the folder itself.
        if (tail.empty()) continue;
        if (TakeCandidate(std::string(folder) + "\\" + tail, d)) return true;
    }
    return false;
}

bool IsDriveRoot(const char* folder) { return std::strlen(folder) == 2 && folder[1] == ':'; }

}  // namespace

void ResetSuggestedNameCounters() { std::memset(gNameCounters, 0, sizeof gNameCounters); }

win::UINT_PTR OpenDialogHook(win::HWND dialog, win::UINT message, win::WPARAM, win::LPARAM lParam) {
    if (message != win::OFN_NOTIFY_MESSAGE || !lParam) return 0;
    const auto* note = reinterpret_cast<const win::OFNOTIFY*>(lParam);
    if (note->code != win::CDN_INITDONE || !dialog || !note->lpOFN || !win::IsWindow(note->lpOFN->hwndOwner)) return 0;
    win::RECT box, owner;
    win::GetWindowRect(dialog, &box);
    win::GetWindowRect(note->lpOFN->hwndOwner, &owner);
    const int w = box.right - box.left, h = box.bottom - box.top;
    // Half the free space goes on each side: an owner from 100 to 900 and a width of 400 give x =
    // (1000 - 400) / 2 = 300. The size and the stacking order stay as they are.
    win::SetWindowPos(dialog, 0, (owner.left + owner.right - w) / 2, (owner.top + owner.bottom - h) / 2, 0, 0,
                      win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    return 0;
}

// request->slot supplies the starting folder and the last filter and receives the choice. On
// cancel both the slot and the request are left unchanged.
int GetFileDialog(win::HWND owner, FileDialogRequest* request) {
    if (!request || !gFileSlots || request->slot < 0 || request->slot >= kFileSlotCount) return 0;
    FileSlot* s = &gFileSlots[request->slot];
    char file[kFileBufferSize] = "";
    char title[kTitleBufferSize] = "";
    char folder[kSlotPathSize] = "";
    if (s->path[0]) GetSlotFolder(request->slot, folder);

    std::string prompt = request->promptId ? IndString(unsigned(request->promptId), 255) : "";
    // These prompts end with the name of the file sought. The test relies on the string ids
    // between the two constants being consecutive; strnlen guards against a name that fills its
    // field without a zero.
    if (request->promptId >= kStrFindTheStack && request->promptId <= kStrFindTheApplication) {
        prompt += std::string(s->name, strnlen(s->name, sizeof s->name));
        if (prompt.size() > 255) prompt.resize(255);
    }
    std::string ext = DefaultExtension(request->filter);

    win::OPENFILENAME ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = request->filter;
    ofn.nFilterIndex = s->filterIndex;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.lpstrInitialDir = folder[0] ? folder : nullptr;
    ofn.lpstrTitle = prompt.empty() ? nullptr : prompt.c_str();
    ofn.lpstrDefExt = ext.empty() ? nullptr : ext.c_str();
    ofn.Flags = win::OFN_EXPLORER | win::OFN_ENABLEHOOK | win::OFN_HIDEREADONLY | win::OFN_PATHMUSTEXIST |
                win::OFN_FILEMUSTEXIST;
    ofn.lpfnHook = OpenDialogHook;
    if (!win::GetOpenFileName(&ofn)) return 0;

    SetSlotPath(request->slot, file);
    SetSlotName(request->slot, title);
    request->type = int16_t(GetFileTypeIndex(title));
    // Remembered so that the next dialog on this slot opens with the same filter.
    s->filterIndex = ofn.nFilterIndex;
    return 1;
}

int GetStackFileDialog(win::HWND owner) {
    std::string filter = MakeFilter(IndString(kStrStacksSkx, 79), "*.skx");
    // The request only points into filter, so filter has to outlive the call below.
    FileDialogRequest request;
    request.promptId = kStrSelectAStack;
    request.filter = filter.c_str();
    request.slot = 0;
    request.type = 8;
    return GetFileDialog(owner ? owner : PlayerWindow(), &request);
}

// Returns 1 once a name is accepted and stored in the kind's slot, 0 on cancel or a bad kind.
// Nothing is written to disk here; the caller does the saving.
int PutFileDialog(win::HWND owner, int kind, char* fullPathOut, int size) {
    if (kind < 0 || kind > 4 || !gFileSlots) return 0;
    const SaveKindInfo& info = kSaveKinds[kind];
    FileSlot* s = &gFileSlots[info.slot];

    std::string filter = MakeFilter(IndString(info.filterDescription, 79), IndString(info.filterPattern, 255));
    std::string suggested;
    if (info.counter >= 0) {
        uint8_t& n = gNameCounters[info.counter];
        // Runs from 1 to 99 and then back to 1, so the number always has two digits. It advances
        // each time the dialog is offered, even if the user cancels.
        n = n >= 99 ? 1 : uint8_t(n + 1);
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02d", n);
        suggested = IndString(info.baseName, 16) + digits + "." + info.extension;
    } else {
        suggested = CutAtLastDot(info.baseName ? IndString(info.baseName, 16) : std::string(GetStackName()));
    }

    char folder[kSlotPathSize] = "";
    if (kind == kSaveStack && gSuggestSaveStackPathHook) {
        gSuggestSaveStackPathHook(kind, info.slot, suggested.c_str(), int(suggested.size()), folder,
                                  int(sizeof folder));
        // Ends the folder with a zero whatever the hook wrote.
        folder[sizeof folder - 1] = 0;
    } else {
        GetSlotFolder(info.slot, folder);
    }

    char file[kFileBufferSize] = "";
    char title[kTitleBufferSize] = "";
    // A suggestion that does not fit leaves the name box empty instead of being cut.
    if (suggested.size() < sizeof file) std::strcpy(file, suggested.c_str());

    SaveHookRecord record;
    record.kind = kind;
    record.owner = owner;
    record.title = IndString(info.titleId, 32);
    record.suggestedName = suggested;
    record.extension = info.extension;

    win::OPENFILENAME ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = s->filterIndex;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.lpstrInitialDir = folder[0] ? folder : nullptr;
    ofn.lpstrTitle = record.title.c_str();
    // Neither an overwrite prompt nor a default extension is requested, because SaveDialogHook
    // does both itself and in the order it needs.
    ofn.Flags = win::OFN_EXPLORER | win::OFN_ENABLEHOOK | win::OFN_HIDEREADONLY | win::OFN_PATHMUSTEXIST;
    ofn.lpfnHook = SaveDialogHook;
    ofn.lCustData = win::LPARAM(&record);
    if (!win::GetSaveFileName(&ofn)) return 0;

    // file and title already carry the extension here, as the hook appended it in these same
    // buffers.
    SetSlotPath(info.slot, file);
    SetSlotName(info.slot, title);
    s->filterIndex = ofn.nFilterIndex;
    if (fullPathOut && size > 0) {
        std::memset(fullPathOut, 0, size_t(size));
        // A path that does not fit leaves fullPathOut empty while the result is still 1; the full
        // path is then found only in the slot.
        if (std::strlen(file) < size_t(size)) std::strcpy(fullPathOut, file);
    }
    return 1;
}

// Acts only when the user confirms a name: 1 refuses it, 0 accepts it. The steps run in order:
// judge the typed extension, append the right one, then ask about replacing.
win::UINT_PTR SaveDialogHook(win::HWND, win::UINT message, win::WPARAM, win::LPARAM lParam) {
    if (message != win::OFN_NOTIFY_MESSAGE || !lParam) return 0;
    auto* note = reinterpret_cast<win::OFNOTIFY*>(lParam);
    win::OPENFILENAME* ofn = note->lpOFN;
    if (note->code != win::CDN_FILEOK || !ofn || !ofn->lCustData || !ofn->lpstrFile) return 0;
    const auto* record = reinterpret_cast<const SaveHookRecord*>(ofn->lCustData);

    // The name as the user typed it is judged before anything is appended:
    // "tune.aif" must not pass as "tune.aif.WAV".
    std::string path = ofn->lpstrFile;
    // Only the part after the last backslash is judged, so a dot in a folder's name is not taken
    // for an extension.
    std::string name = path.substr(path.find_last_of('\\') == std::string::npos ? 0 : path.find_last_of('\\') + 1);
    std::string typed = ExtensionOf(name);
    if (record->kind != kSaveStack &&
        win::cp1252::EqualIgnoringCase(typed.c_str(), IndString(kStrStackExtension, 8).c_str())) {
        AlertByIdFromFiles(kStrCannotSaveOverStack);
        return 1;
    }
    if (record->kind == kSaveSound && !typed.empty() && !win::cp1252::EqualIgnoringCase(typed.c_str(), "WAV")) {
        AlertByIdFromFiles(kStrSoundsOnlyAsWav);
        return 1;
    }

    const std::string& ext = record->extension;
    if (!EndsWithIgnoringCase(name, "." + ext)) {
        // For a sound, "tune" and "tune." both become "tune.WAV", while "tune.wav" stays. For a
        // picture, "a.jpg" becomes "a.jpg.BMP".
        std::string add = !name.empty() && name.back() == '.' ? ext : "." + ext;
        std::string title = ofn->lpstrFileTitle ? ofn->lpstrFileTitle : "";
        // A name that would no longer fit its buffers is refused, not cut.
        if (path.size() + add.size() + 1 > ofn->nMaxFile ||
            (ofn->lpstrFileTitle && title.size() + add.size() + 1 > ofn->nMaxFileTitle)) {
            AlertByIdFromFiles(kStrNameNotAllowed);
            return 1;
        }
        path += add;
        std::strcpy(ofn->lpstrFile, path.c_str());
        if (ofn->lpstrFileTitle) std::strcpy(ofn->lpstrFileTitle, (title + add).c_str());
    }

    // Asked after the extension is added, so the question concerns the file that will really be
    // named.
    if (!ConfirmReplace(record->owner, path.c_str())) return 1;
    return 0;
}

// A path where no file exists needs no question; otherwise only the answer 1 allows the
// replacement.
win::BOOL ConfirmReplace(win::HWND, const char* path) {
    if (!FileExists(path)) return win::TRUE;
    return AlertByIdFromFiles(kStrReplaceExistingFile) == 1 ? win::TRUE : win::FALSE;
}

int FindOnOtherDrive(int fromSlot, int toSlot) {
    if (!gFileSlots || fromSlot < 0 || fromSlot >= kFileSlotCount || toSlot < 0 || toSlot >= kFileSlotCount) return 0;
    char path[kSlotPathSize];
    std::memcpy(path, gFileSlots[fromSlot].path, sizeof path);
    path[sizeof path - 1] = 0;
    // Only a path with a drive letter can be moved to another drive; a network path ends the
    // search here.
    if (!path[0] || path[1] != ':') return 0;
    char own = win::cp1252::ToUpper(uint8_t(path[0]));
    // Drives are tried in this order and the first hit wins; the path's own drive is skipped.
    for (char letter : std::string("CDABEFGHI")) {
        if (letter == own) continue;
        path[0] = letter;
        if (!FileExists(path) || !IsPathAllowedForStack(path)) continue;
        // The copy carries over the slot's other fields and must come before SetSlotPath, or it
        // would put the old path back.
        CopyFileSlot(fromSlot, toSlot);
        SetSlotPath(toSlot, path);
        return 1;
    }
    return 0;
}

// Looks for slot r's file without asking and puts it in slot d. With searchNearStack, a file in
// the stack's folder or its parent wins over one still at the old path; other drives come last.
int LocateMissingFile(int r, int d, int searchNearStack) {
    if (!gFileSlots || r < 0 || r >= kFileSlotCount || d < 0 || d >= kFileSlotCount) return 0;
    char wanted[kSlotPathSize];
    std::memcpy(wanted, gFileSlots[r].path, sizeof wanted);
    wanted[sizeof wanted - 1] = 0;

    char stackFolder[kSlotPathSize];
    GetSlotFolder(1, stackFolder);
    if (searchNearStack && stackFolder[0] && wanted[0]) {
        if (SearchFolder(stackFolder, wanted, d)) return 1;
        char parent[kSlotPathSize];
        GetPathFolder(stackFolder, parent);
        // A stack folder that is just a drive has no parent worth searching.
        if (!IsDriveRoot(stackFolder) && parent[0] && SearchFolder(parent, wanted, d)) return 1;
    }

    if (wanted[0] && FileExists(wanted) && IsPathAllowedForStack(wanted)) {
        CopyFileSlot(r, d);
        return 1;
    }
    return FindOnOtherDrive(r, d);
}

int FindMissingFile(FileDialogRequest* request, int d, int searchNearStack) {
    if (!request || !gFileSlots || request->slot < 0 || request->slot >= kFileSlotCount || d < 0 || d >= kFileSlotCount)
        return 0;
    int r = request->slot;
    char wanted[kSlotPathSize];
    std::memcpy(wanted, gFileSlots[r].path, sizeof wanted);
    wanted[sizeof wanted - 1] = 0;
    if (LocateMissingFile(r, d, searchNearStack)) return 1;

    // Ask the user, starting in the stack's folder with the file's name.
    char stackFolder[kSlotPathSize];
    GetSlotFolder(1, stackFolder);
    // Slot 0 takes the dialog's work, so a cancel leaves r and d as they were when neither is slot
    // 0. The copy also brings the name that GetFileDialog may add to its prompt. request->slot is
    // still 0 on return.
    CopyFileSlot(r, 0);
    request->slot = 0;
    char name[kSlotPathSize];
    GetPathFileName(wanted, name);
    std::string start = std::string(stackFolder) + "\\" + name;
    // GetFileDialog takes its starting folder from this path, so the file need not exist. A path
    // too long for the slot becomes empty and the dialog picks the folder itself.
    SetSlotPath(0, start.size() < kSlotPathSize ? start.c_str() : "");
    if (!GetFileDialog(PlayerWindow(), request)) return 0;
    CopyFileSlot(0, d);
    return 1;
}

int ImportTextFile(Handle* out) {
    // Cleared first, so that a caller sees 0 after a cancel.
    if (out) *out = 0;
    std::string filter = MakeFilter(IndString(kStrTextFilesTxt, 79), "*.txt");
    FileDialogRequest request;
    request.promptId = kStrSelectATextFile;
    request.filter = filter.c_str();
    request.slot = 3;
    if (!GetFileDialog(PlayerWindow(), &request)) return 0;
    // The dialog has put the chosen path in slot 3, from which ReadSlotFile now loads the text; it
    // answers 0 on success.
    if (!out || ReadSlotFile(3, out, 0) != 0) {
        AlertByIdFromFiles(kStrNotEnoughMemory);
        return 0;
    }
    return 1;
}
