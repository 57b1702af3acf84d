// Scripting the user of the common file dialogs on the headless backend.
#pragma once

#include <string>
#include <vector>

#include "platform/win/win_types.h"

namespace win::headless {

// The next name the user picks or types in a file dialog (a Windows-form
// path); an empty string cancels. A dialog with nothing pending is
// cancelled. A name the dialog's hook refuses uses up its answer and the
// dialog takes the next one.
void PushFileDialogAnswer(const char* windowsPath);

struct FileDialogShown {
    bool save = false;
    HWND owner = 0;
    HWND dialog = 0;  // the dialog's window
    std::string title;
    std::string initialDir;
    std::string initialFile;
    std::string filter;  // the filter list with its zeros shown as '|'
    DWORD filterIndex = 0;
};
// Dialogs shown so far, oldest first.
const std::vector<FileDialogShown>& FileDialogLog();
// Drops pending answers and the log.
void ClearFileDialogScript();

}  // namespace win::headless
