// The common open and save dialogs. Paths in the record are the system's
// Windows-form paths, as a user would type them. The dialog is shown on
// every backend; the backend's fileDialog hook may answer it at once
// (headless: win::headless::PushFileDialogAnswer, headless_files.h) or
// leave it to its user.
#pragma once

#include <string>

#include "platform/win/win_types.h"

namespace win {

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;

// Hooks of explorer-style dialogs receive this message (the system's notify
// message) with an OFNOTIFY* in lParam.
constexpr UINT OFN_NOTIFY_MESSAGE = 0x004E;
constexpr UINT CDN_INITDONE = 0u - 601u;
constexpr UINT CDN_FILEOK = 0u - 606u;

constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

struct OPENFILENAME;

struct OFNOTIFY {
    HWND hwndFrom = 0;  // the dialog (0 headless)
    UINT code = 0;
    OPENFILENAME* lpOFN = nullptr;
    const char* pszFile = nullptr;
};

// For CDN_FILEOK a nonzero answer refuses the name and keeps the dialog
// open; the hook may rewrite lpstrFile and lpstrFileTitle before accepting.
using LPOFNHOOKPROC = UINT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

struct OPENFILENAME {
    DWORD lStructSize = sizeof(OPENFILENAME);
    HWND hwndOwner = 0;
    HINSTANCE hInstance = 0;
    const char* lpstrFilter = nullptr;  // pairs of zero-terminated strings, ended by an empty one
    char* lpstrCustomFilter = nullptr;
    DWORD nMaxCustFilter = 0;
    DWORD nFilterIndex = 0;     // 1-based
    char* lpstrFile = nullptr;  // in: initial name; out: the full path
    DWORD nMaxFile = 0;
    char* lpstrFileTitle = nullptr;  // out: the name without its folder
    DWORD nMaxFileTitle = 0;
    const char* lpstrInitialDir = nullptr;
    const char* lpstrTitle = nullptr;
    DWORD Flags = 0;
    WORD nFileOffset = 0;
    WORD nFileExtension = 0;
    const char* lpstrDefExt = nullptr;  // appended to a name typed without one
    LPARAM lCustData = 0;
    LPOFNHOOKPROC lpfnHook = nullptr;
    const char* lpTemplateName = nullptr;
};

// TRUE when the user chose a name; FALSE on cancel or error
// (CommDlgExtendedError tells which: 0 for a cancel).
BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);
DWORD CommDlgExtendedError();
// The other common dialogs (the print dialogs) leave their error here.
void SetCommDlgExtendedError(DWORD error);

// The headless user's answer to the open or save dialog that is up: the
// name given as typed and taken (the caller's hook may still refuse it).
void AnswerFileDialog(HWND dialog, const std::string& path);
bool IsFileDialog(HWND dialog);

}  // namespace win
