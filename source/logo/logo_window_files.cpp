/*
 * Moves text between disk files and StackLogo windows. Opening asks for a path, reads a bounded
 * number of bytes, makes an edit window and fills it with CR LF text; saving takes the control's
 * text, drops the CRs and writes it. The record's path links the two: a window with one is saved
 * straight to it, and a window without one goes through the dialog. The path is stored after a
 * whole file was read or written, so a cut or failed text does not claim a file.
 */
#include "logo_window_files.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "logo_run.h"
#include "logo_windows.h"
#include "host/file_slots.h"
#include "platform/win/controls/commdlg.h"
#include "platform/win/controls/multiline_edit.h"
#include "platform/win/system/files.h"
#include "platform/win/system/resources.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

namespace {

// The filter string's last character separates its parts.
std::string Filter() {
    char text[256] = "";
    const int n = win::LoadString(0, kStrLogoFileFilter, text, sizeof text);
    std::string filter(text, size_t(std::max(n, 0)));
    // A missing string still gives the dialog a valid empty list, which is two zero characters.
    if (filter.empty()) return std::string("\0\0", 2);
    const char separator = filter.back();
    for (char& c : filter)
        if (c == separator) c = '\0';
    // The list must end in two zeros: "Text|*.txt|" becomes Text, zero, *.txt, zero, and this adds
    // the last one.
    filter += '\0';
    return filter;
}

// The current stack's folder; empty for none.
std::string StackFolder() {
    if (!gFileSlots) return {};
    const std::string path = gFileSlots[1].path;
    const size_t slash = path.find_last_of('\\');
    // The backslash stays on, so C:\A\B.stk gives C:\A\.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Asks for a file to open or save; false when the user chose none (message
// 1 when the dialog could not be made).
bool AskForFile(bool save, std::string* path) {
    // Both strings must live until the dialog returns, since the structure only points into them.
    const std::string filter = Filter(), folder = StackFolder();
    char file[win::MAX_PATH] = "";
    win::OPENFILENAME ofn;
    ofn.hwndOwner = LogoEditorFrame();
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrDefExt = "txt";
    ofn.Flags =
        win::OFN_HIDEREADONLY | win::OFN_PATHMUSTEXIST | (save ? win::OFN_OVERWRITEPROMPT : win::OFN_FILEMUSTEXIST);
    const win::BOOL chosen = save ? win::GetSaveFileName(&ofn) : win::GetOpenFileName(&ofn);
    if (!chosen) {
        // The dialog returns zero for a cancel as well as for a failure; the extended error is
        // nonzero for a failure alone.
        if (win::CommDlgExtendedError() != 0) LogoFileAlert(1);
        return false;
    }
    *path = file;
    return true;
}

void KeepPath(LogoWindow* w, const std::string& path) {
    // The record owns its path on the malloc heap. When the allocation fails the path is null, and
    // the next save asks for a name.
    std::free(w->path);
    w->path = static_cast<char*>(std::malloc(path.size() + 1));
    if (w->path) std::memcpy(w->path, path.c_str(), path.size() + 1);
}

// The file's bytes, at most limit + 1 of them (so that a longer file shows);
// false after a failed read.
bool ReadFileText(const std::string& path, uint32_t limit, std::string* out, bool* opened) {
    *opened = false;
    win::HFILE f = win::_lopen(path.c_str(), win::OF_READ);
    if (f == win::HFILE_ERROR) return false;
    *opened = true;
    const win::DWORD size = win::GetFileSize(f, nullptr);
    // An unknown size (0xFFFFFFFF) asks for the most that is allowed, and a shorter read is then
    // accepted; with a known size, a short read is a failure.
    const uint32_t want = size == 0xFFFFFFFFu ? limit + 1 : std::min<uint32_t>(size, limit + 1);
    out->assign(want, '\0');
    const win::UINT got = want ? win::_lread(f, out->data(), want) : 0;
    win::_lclose(f);
    if (got == win::HFILE_ERROR_COUNT || (size != 0xFFFFFFFFu && got != want)) return false;
    out->resize(got);
    return true;
}

// Every line end a CR LF; true when the text had to be cut to fit.
bool FitToWindow(const std::string& file, std::string* shown) {
    shown->clear();
    for (size_t i = 0; i < file.size(); ++i) {
        const char c = file[i];
        const bool lineEnd = c == '\r' || c == '\n';
        // A line end needs room for both characters, so the text is not cut between CR and LF.
        if (shown->size() + (lineEnd ? 2 : 1) > kLogoWindowTextLimit) return true;
        if (lineEnd) {
            *shown += "\r\n";
            // An existing CR LF counts as one line end.
            if (c == '\r' && i + 1 < file.size() && file[i + 1] == '\n') ++i;
        } else if (c != 0) {
            *shown += c;
        }
    }
    return false;
}

}  // namespace

LogoWindow* OpenEditFile() {
    std::string path;
    if (!AskForFile(false, &path)) return nullptr;
    std::string file;
    bool opened = false;
    const bool read = ReadFileText(path, kLogoWindowTextLimit, &file, &opened);
    if (!opened || !read) {
        LogoFileAlert(4);
        return nullptr;
    }
    // The window is made after the read, so a file that cannot be read leaves no empty window
    // behind.
    LogoWindow* w = NewEditWindow();
    if (!w) return nullptr;
    std::string shown;
    const bool cut = file.size() > kLogoWindowTextLimit || FitToWindow(file, &shown);
    if (cut) {
        // Needed for an overlong file too, because the test above then skips its own call and
        // shown is still empty.
        FitToWindow(file.substr(0, kLogoWindowTextLimit), &shown);
        LogoFileAlert(3);
    } else {
        // Only the whole file may be written back over itself.
        KeepPath(w, path);
        win::SetWindowText(w->frame, NameOf(path).c_str());
    }
    win::SetWindowText(w->edit, shown.c_str());
    // Loading is not an edit: without this, closing could ask to save an untouched file.
    win::SendMessage(w->edit, win::EM_SETMODIFY, 0, 0);
    return w;
}

int SaveLogoWindow(LogoWindow* w) {
    if (!w || !w->edit) return 0;
    if (!w->path) return SaveLogoWindowAs(w);
    return WriteLogoWindowFile(w, w->path);
}

int SaveLogoWindowAs(LogoWindow* w) {
    if (!w || !w->edit) return 0;
    std::string path;
    if (!AskForFile(true, &path)) return 0;
    // The old path and title stay in place when the write fails.
    if (!WriteLogoWindowFile(w, path.c_str())) return 0;
    KeepPath(w, path);
    win::SetWindowText(w->frame, path.c_str());
    return 1;
}

int WriteLogoWindowFile(LogoWindow* w, const char* path) {
    if (!w || !w->edit || !path) return 0;
    // One extra character for the terminator that GetWindowText writes.
    std::string text(size_t(win::GetWindowTextLength(w->edit)) + 1, '\0');
    text.resize(size_t(std::max(0, win::GetWindowText(w->edit, text.data(), int(text.size())))));
    std::string lf;
    lf.reserve(text.size());
    for (char c : text)
        if (c != '\r') lf += c;
    // This empties an existing file, so the text has been gathered completely beforehand.
    win::HFILE f = win::_lcreat(path, 0);
    if (f == win::HFILE_ERROR) {
        LogoFileAlert(6);
        return 0;
    }
    const win::UINT written = lf.empty() ? 0 : win::_lwrite(f, lf.data(), win::UINT(lf.size()));
    // A failed close counts as a failed write, and the window stays modified.
    const bool closed = win::_lclose(f) != win::HFILE_ERROR;
    if (written != lf.size() || !closed) {
        LogoFileAlert(5);
        return 0;
    }
    win::SendMessage(w->edit, win::EM_SETMODIFY, 0, 0);
    return 1;
}
