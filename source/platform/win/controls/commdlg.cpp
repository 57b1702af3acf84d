/*
 * Runs the open and save dialogs over the caller's record. Both entry points go to Run, which
 * copies the record's inputs into a backend request, disables the owner's top-level window and
 * asks the backend for names until the hook accepts one. Fill writes each answer back into the
 * record before the hook sees it. A file-wide error code, reset by each run, tells a failure from
 * a cancel.
 */
#include "platform/win/controls/commdlg.h"

#include <cstring>
#include <string>

#include "platform/win/backend.h"
#include "platform/win/windows/window.h"

namespace win {
namespace {

DWORD gLastError = 0;

// Flattens the zero-separated list, so "Text", "*.txt" and the closing empty string become
// "Text|*.txt|".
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

// Answers 0 when no hook is enabled, which Run takes as acceptance.
UINT_PTR Notify(OPENFILENAME* ofn, UINT code) {
    if (!(ofn->Flags & OFN_ENABLEHOOK) || !ofn->lpfnHook) return 0;
    OFNOTIFY note;
    note.code = code;
    note.lpOFN = ofn;
    note.pszFile = ofn->lpstrFile;
    return ofn->lpfnHook(0, OFN_NOTIFY_MESSAGE, 0, LPARAM(&note));
}

size_t NameOffset(const std::string& path) {
    size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? 0 : slash + 1;
}

// Puts the chosen path into the record; FALSE when it does not fit.
bool Fill(OPENFILENAME* ofn, std::string path) {
    // The search for a dot starts at the name, so a dotted folder does not count: in C:\a.b\file
    // the name starts at 7 and the default extension is still added.
    size_t name = NameOffset(path);
    const char* ext = ofn->lpstrDefExt;
    if (ext && *ext && !std::strpbrk(ext, "*?") && path.find('.', name) == std::string::npos)
        path += std::string(".") + ext;
    // One byte more is needed for the terminator, and the offsets below are WORDs, hence the
    // 0xFFFF bound.
    if (!ofn->lpstrFile || path.size() + 1 > ofn->nMaxFile || path.size() > 0xFFFF) return false;
    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    size_t dot = path.rfind('.');
    ofn->nFileOffset = WORD(name);
    ofn->nFileExtension = WORD(dot != std::string::npos && dot >= name ? dot + 1 : path.size());
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        size_t n = path.size() - name;
        // A long title is cut to fit, while a long path fails the whole call.
        if (n > ofn->nMaxFileTitle - 1) n = ofn->nMaxFileTitle - 1;
        std::memcpy(ofn->lpstrFileTitle, path.c_str() + name, n);
        ofn->lpstrFileTitle[n] = 0;
    }
    return true;
}

BOOL Run(OPENFILENAME* ofn, bool save) {
    gLastError = 0;
    if (!ofn) return FALSE;
    backend::FileDialogInfo shown;
    shown.save = save;
    shown.owner = ofn->hwndOwner;
    shown.title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
    shown.initialDir = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
    if (ofn->lpstrFile && ofn->nMaxFile > 0)
        shown.initialFile.assign(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    shown.filter = FilterText(ofn->lpstrFilter);
    shown.filterIndex = ofn->nFilterIndex;

    // Modal: the owner's top-level window takes no input while it is up.
    HWND top = IsWindow(ofn->hwndOwner) ? ofn->hwndOwner : 0;
    while (top && (GetWindowLongPtr(top, GWL_STYLE) & WS_CHILD)) top = GetParent(top);
    // Enables the owner again on every way out of Run, but only if this run disabled it.
    struct OwnerOff {
        HWND w;
        ~OwnerOff() {
            if (w && IsWindow(w)) EnableWindow(w, TRUE);
        }
    } off{top && IsWindowEnabled(top) ? top : 0};
    if (off.w) EnableWindow(off.w, FALSE);

    Notify(ofn, CDN_INITDONE);
    std::string answer;
    // A name the hook refuses keeps the dialog up for the next one.
    for (int attempt = 0; attempt < 1000 && backend::Current().fileDialog(shown, attempt, &answer); ++attempt) {
        if (!Fill(ofn, answer)) {
            gLastError = FNERR_BUFFERTOOSMALL;
            return FALSE;
        }
        if (Notify(ofn, CDN_FILEOK) == 0) return TRUE;
    }
    return FALSE;
}

}  // namespace

BOOL GetOpenFileName(OPENFILENAME* ofn) { return Run(ofn, false); }
BOOL GetSaveFileName(OPENFILENAME* ofn) { return Run(ofn, true); }
DWORD CommDlgExtendedError() { return gLastError; }

}  // namespace win
