// The open and save dialogs: a dialog of the platform's own, the same on
// every backend, whose user is the backend's (the desktop's person, the
// headless user's answers, the event script's clicks and names).
#include "platform/win/controls/commdlg.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/backend.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/system/files.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"

namespace win {
namespace {

DWORD gLastError = 0;

std::string FilterText(const char* filter) {
    std::string out;
    if (!filter) return out;
    // A list ends at an empty string; stop after a bounded number of entries.
    for (int i = 0; i < 64 && *filter; ++i) {
        size_t n = std::strlen(filter);
        out.append(filter, n);
        out += '|';
        filter += n + 1;
    }
    return out;
}

UINT_PTR Notify(OPENFILENAME* ofn, UINT code, HWND dialog) {
    if (!(ofn->Flags & OFN_ENABLEHOOK) || !ofn->lpfnHook) return 0;
    OFNOTIFY note;
    note.hwndFrom = dialog;
    note.code = code;
    note.lpOFN = ofn;
    note.pszFile = ofn->lpstrFile;
    return ofn->lpfnHook(dialog, OFN_NOTIFY_MESSAGE, 0, LPARAM(&note));
}

size_t NameOffset(const std::string& path) {
    size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? 0 : slash + 1;
}

// Puts the chosen path into the record; FALSE when it does not fit.
bool Fill(OPENFILENAME* ofn, std::string path) {
    size_t name = NameOffset(path);
    const char* ext = ofn->lpstrDefExt;
    if (ext && *ext && !std::strpbrk(ext, "*?") && path.find('.', name) == std::string::npos)
        path += std::string(".") + ext;
    if (!ofn->lpstrFile || path.size() + 1 > ofn->nMaxFile || path.size() > 0xFFFF) return false;
    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    size_t dot = path.rfind('.');
    ofn->nFileOffset = WORD(name);
    ofn->nFileExtension = WORD(dot != std::string::npos && dot >= name ? dot + 1 : path.size());
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        size_t n = path.size() - name;
        if (n > ofn->nMaxFileTitle - 1) n = ofn->nMaxFileTitle - 1;
        std::memcpy(ofn->lpstrFileTitle, path.c_str() + name, n);
        ofn->lpstrFileTitle[n] = 0;
    }
    return true;
}

// The dialog's items (resources/DIALOG/SW_FILE_DIALOG.txt).
constexpr char kTemplate[] = "SW_FILE_DIALOG";
constexpr int kFolderText = 1090, kUp = 1100, kEntries = 1120, kFilters = 1136, kName = 1152;
// Ask the backend's user for an answer (posted once the dialog shows), and
// take the headless user's answer.
constexpr UINT kAskUser = WM_USER + 0x100;
constexpr UINT kTakeAnswer = WM_USER + 0x101;

struct Filter {
    std::string description;
    std::vector<std::string> patterns;
};

struct FileDialog {
    OPENFILENAME* ofn = nullptr;
    bool save = false;
    backend::FileDialogInfo shown;
    std::vector<Filter> filters;
    std::vector<std::string> typedPatterns;  // a pattern typed in the name box
    size_t filter = 0;
    std::string folder;  // ends with a backslash
    std::vector<std::string> entries;
    size_t folderCount = 0;  // the first entries are folders
    int attempt = 0;
};

std::vector<std::string> SplitPatterns(const std::string& list) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= list.size()) {
        size_t end = list.find(';', at);
        if (end == std::string::npos) end = list.size();
        std::string one = list.substr(at, end - at);
        while (!one.empty() && one.front() == ' ') one.erase(0, 1);
        if (!one.empty()) out.push_back(one);
        at = end + 1;
    }
    return out;
}

std::vector<Filter> ParseFilters(const char* filter) {
    std::vector<Filter> out;
    for (int i = 0; filter && i < 32 && *filter; ++i) {
        Filter f;
        f.description = filter;
        filter += f.description.size() + 1;
        if (!*filter) break;
        f.patterns = SplitPatterns(filter);
        filter += std::strlen(filter) + 1;
        out.push_back(std::move(f));
    }
    if (out.empty()) out.push_back(Filter{"All Files", {"*"}});
    return out;
}

std::string FullPath(const std::string& path) {
    char full[MAX_PATH];
    const DWORD n = GetFullPathName(path.c_str(), sizeof full, full);
    return n > 0 && n < sizeof full ? std::string(full) : path;
}

// What the dialog looks at is its own business, not the caller's tests of
// a file's existence: it asks the host.
bool HostStat(const std::string& path, struct stat* st) {
    char host[4096];
    return MapToHostPath(FullPath(path).c_str(), host, sizeof host) && stat(host, st) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return HostStat(path, &st) && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
    struct stat st;
    return HostStat(path, &st);
}

std::string WithSlash(std::string folder) {
    if (folder.empty() || (folder.back() != '\\' && folder.back() != '/')) folder += '\\';
    return folder;
}

// The folder the dialog opens on: the caller's, else the one of the name it
// suggests, else the current folder.
std::string StartFolder(const OPENFILENAME& ofn) {
    if (ofn.lpstrInitialDir && *ofn.lpstrInitialDir && IsFolder(ofn.lpstrInitialDir))
        return WithSlash(FullPath(ofn.lpstrInitialDir));
    if (ofn.lpstrFile && ofn.nMaxFile > 0) {
        const std::string file(ofn.lpstrFile, strnlen(ofn.lpstrFile, ofn.nMaxFile));
        const size_t name = NameOffset(file);
        if (name > 0 && IsFolder(file.substr(0, name))) return WithSlash(FullPath(file.substr(0, name)));
    }
    return WithSlash(FullPath("."));
}

std::vector<std::string> Listing(const std::string& pattern, bool folders) {
    std::vector<std::string> names;
    WIN32_FIND_DATA found;
    HANDLE find = FindFirstFile(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (bool(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == folders) names.push_back(name);
    } while (FindNextFile(find, &found));
    FindClose(find);
    return names;
}

INT_PTR FileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Only a dialog of this file's own procedure holds its state: any other
// dialog's user data is its own.
FileDialog* StateOf(HWND dialog) {
    if (GetWindowLongPtr(dialog, DWLP_DLGPROC) != LONG_PTR(&FileDialogProc)) return nullptr;
    return reinterpret_cast<FileDialog*>(GetWindowLongPtr(dialog, GWLP_USERDATA));
}

// Keeps the list box's current line in its window.
void ShowCurrent(HWND list) {
    const LRESULT current = SendMessage(list, LB_GETCURSEL, 0, 0);
    if (current < 0) return;
    RECT r;
    GetClientRect(list, &r);
    const LRESULT height = std::max<LRESULT>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0), 1);
    const LRESULT rows = std::max<LRESULT>((r.bottom - 4) / height, 1);
    const LRESULT top = SendMessage(list, LB_GETTOPINDEX, 0, 0);
    if (current < top) SendMessage(list, LB_SETTOPINDEX, WPARAM(current), 0);
    if (current >= top + rows) SendMessage(list, LB_SETTOPINDEX, WPARAM(current - rows + 1), 0);
}

void Refill(HWND dialog, FileDialog& d) {
    std::vector<std::string> folders = Listing(d.folder + "*", true), files;
    const std::vector<std::string>& patterns = d.typedPatterns.empty() ? d.filters[d.filter].patterns : d.typedPatterns;
    for (const std::string& p : patterns)
        for (std::string& f : Listing(d.folder + p, false)) files.push_back(std::move(f));
    auto byName = [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    files.erase(std::unique(files.begin(), files.end()), files.end());
    d.entries = folders;
    d.folderCount = folders.size();
    d.entries.insert(d.entries.end(), files.begin(), files.end());
    HWND list = GetDlgItem(dialog, kEntries);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < d.entries.size(); ++i) {
        const std::string shown = i < d.folderCount ? "[" + d.entries[i] + "]" : d.entries[i];
        SendMessage(list, LB_ADDSTRING, 0, LPARAM(shown.c_str()));
    }
    SetDlgItemText(dialog, kFolderText, d.folder.c_str());
}

void EnterFolder(HWND dialog, FileDialog& d, const std::string& folder) {
    d.folder = WithSlash(FullPath(folder));
    Refill(dialog, d);
}

// A name the dialog takes: into the record, past the caller's hook.
void Accept(HWND dialog, FileDialog& d, const std::string& path, bool fromBackend) {
    OPENFILENAME* ofn = d.ofn;
    if (!Fill(ofn, path)) {
        gLastError = FNERR_BUFFERTOOSMALL;
        EndDialog(dialog, IDCANCEL);
        return;
    }
    ofn->nFilterIndex = DWORD(d.filter + 1);
    if (Notify(ofn, CDN_FILEOK, dialog) == 0) {
        EndDialog(dialog, IDOK);
        return;
    }
    // Refused: the dialog stays for the next name.
    ++d.attempt;
    if (fromBackend) PostMessage(dialog, kAskUser, 0, 0);
}

void Tell(HWND dialog, const std::string& name, const char* what) {
    const std::string text = name + "\n" + what;
    MessageBox(dialog, text.c_str(), GetWindowTextLength(dialog) ? nullptr : "", MB_OK | MB_ICONEXCLAMATION);
}

// OK as the person pressed it: a folder is entered, a pattern filters, a
// name is checked as the caller's flags ask and taken.
void PersonsOk(HWND dialog, FileDialog& d) {
    char typed[MAX_PATH * 2] = "";
    GetDlgItemText(dialog, kName, typed, sizeof typed);
    std::string name = typed;
    const LRESULT current = SendDlgItemMessage(dialog, kEntries, LB_GETCURSEL, 0, 0);
    if (name.empty()) {
        if (current >= 0 && size_t(current) < d.folderCount) EnterFolder(dialog, d, d.folder + d.entries[current]);
        return;
    }
    if (name.find_first_of("*?") != std::string::npos) {
        d.typedPatterns = SplitPatterns(name);
        Refill(dialog, d);
        return;
    }
    const bool absolute = name.size() >= 2 && (name[1] == ':' || name[0] == '\\' || name[0] == '/');
    const std::string full = FullPath(absolute ? name : d.folder + name);
    if (IsFolder(full)) {
        SetDlgItemText(dialog, kName, "");
        EnterFolder(dialog, d, full);
        return;
    }
    const DWORD flags = d.ofn->Flags;
    const size_t at = NameOffset(full);
    if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && at > 0 && !IsFolder(full.substr(0, at))) {
        Tell(dialog, full, "The folder does not exist. Check the path and try again.");
        return;
    }
    const bool exists = Exists(full);
    if (!d.save && (flags & OFN_FILEMUSTEXIST) && !exists) {
        Tell(dialog, full, "File not found. Check the file name and try again.");
        return;
    }
    if (d.save && (flags & OFN_OVERWRITEPROMPT) && exists) {
        const std::string text = full + " already exists.\nDo you want to replace it?";
        if (MessageBox(dialog, text.c_str(), "", MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
    }
    Accept(dialog, d, full, false);
}

void InitDialog(HWND dialog, FileDialog& d) {
    SetWindowLongPtr(dialog, GWLP_USERDATA, LONG_PTR(&d));
    d.shown.dialog = dialog;
    OPENFILENAME* ofn = d.ofn;
    SetWindowText(dialog, ofn->lpstrTitle && *ofn->lpstrTitle ? ofn->lpstrTitle : d.save ? "Save As" : "Open");
    d.filters = ParseFilters(ofn->lpstrFilter);
    d.filter = ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= d.filters.size() ? ofn->nFilterIndex - 1 : 0;
    HWND filters = GetDlgItem(dialog, kFilters);
    for (const Filter& f : d.filters) SendMessage(filters, LB_ADDSTRING, 0, LPARAM(f.description.c_str()));
    SendMessage(filters, LB_SETCURSEL, WPARAM(d.filter), 0);
    ShowCurrent(filters);
    d.folder = StartFolder(*ofn);
    Refill(dialog, d);
    const std::string suggested = d.shown.initialFile.substr(NameOffset(d.shown.initialFile));
    SetDlgItemText(dialog, kName, suggested.c_str());
    SendDlgItemMessage(dialog, kName, EM_SETSEL, 0, -1);
    SetFocus(GetDlgItem(dialog, kName));
    Notify(ofn, CDN_INITDONE, dialog);
    PostMessage(dialog, kAskUser, 0, 0);
}

INT_PTR FileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        InitDialog(dialog, *reinterpret_cast<FileDialog*>(lParam));
        return FALSE;  // the focus is set
    }
    FileDialog* d = StateOf(dialog);
    if (!d) return FALSE;
    switch (message) {
    case kAskUser: {
        std::string answer;
        if (!backend::Current().fileDialog(d->shown, d->attempt, &answer))
            EndDialog(dialog, IDCANCEL);
        else if (!answer.empty())
            Accept(dialog, *d, answer, true);
        return TRUE;
    }
    case kTakeAnswer: Accept(dialog, *d, reinterpret_cast<const char*>(lParam), false); return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id == IDOK) PersonsOk(dialog, *d);
        if (id == IDCANCEL) EndDialog(dialog, IDCANCEL);
        if (id == kUp) {
            const std::string folder = d->folder.substr(0, d->folder.size() - 1);
            const size_t at = NameOffset(folder);
            if (at > 0) EnterFolder(dialog, *d, folder.substr(0, at));
        }
        if (id == kEntries && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
            HWND list = GetDlgItem(dialog, kEntries);
            ShowCurrent(list);
            const LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
            if (at < 0 || size_t(at) >= d->entries.size()) return TRUE;
            const bool folder = size_t(at) < d->folderCount;
            if (!folder) SetDlgItemText(dialog, kName, d->entries[size_t(at)].c_str());
            if (code == LBN_DBLCLK) {
                if (folder)
                    EnterFolder(dialog, *d, d->folder + d->entries[size_t(at)]);
                else
                    PersonsOk(dialog, *d);
            }
        }
        if (id == kFilters && code == LBN_SELCHANGE) {
            HWND list = GetDlgItem(dialog, kFilters);
            ShowCurrent(list);
            const LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
            if (at >= 0 && size_t(at) < d->filters.size()) {
                d->filter = size_t(at);
                d->typedPatterns.clear();
                Refill(dialog, *d);
            }
        }
        return TRUE;
    }
    default: return FALSE;
    }
}

BOOL Run(OPENFILENAME* ofn, bool save) {
    gLastError = 0;
    if (!ofn) return FALSE;
    FileDialog d;
    d.ofn = ofn;
    d.save = save;
    d.shown.save = save;
    d.shown.owner = ofn->hwndOwner;
    d.shown.title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
    d.shown.initialDir = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
    if (ofn->lpstrFile && ofn->nMaxFile > 0)
        d.shown.initialFile.assign(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    d.shown.filter = FilterText(ofn->lpstrFilter);
    d.shown.filterIndex = ofn->nFilterIndex;
    return DialogBoxParam(ofn->hInstance, kTemplate, ofn->hwndOwner, FileDialogProc, LPARAM(&d)) == IDOK ? TRUE : FALSE;
}

}  // namespace

BOOL GetOpenFileName(OPENFILENAME* ofn) { return Run(ofn, false); }
BOOL GetSaveFileName(OPENFILENAME* ofn) { return Run(ofn, true); }

void AnswerFileDialog(HWND dialog, const std::string& path) {
    if (StateOf(dialog)) SendMessage(dialog, kTakeAnswer, 0, LPARAM(path.c_str()));
}

bool IsFileDialog(HWND dialog) { return IsWindow(dialog) && StateOf(dialog) != nullptr; }
DWORD CommDlgExtendedError() { return gLastError; }
void SetCommDlgExtendedError(DWORD error) { gLastError = error; }

}  // namespace win
