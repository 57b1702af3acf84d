// Alt and a letter in a dialog: the control whose text marks the letter
// with '&' is clicked, or a label's next control takes the focus, its
// text selected.
#include <gtest/gtest.h>

#include "platform/win/backend.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/headless/headless.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "platform/win/windows/window_internal.h"

using namespace win;

namespace {

struct Seen {
    UINT caseChecked = 0, allChecked = 0;
    DWORD selection = 0;
    HWND focus = 0, entry = 0;
} gSeen;

INT_PTR FindProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        gSeen.caseChecked = IsDlgButtonChecked(dialog, 201);
        gSeen.allChecked = IsDlgButtonChecked(dialog, 210);
        gSeen.focus = GetFocus();
        gSeen.entry = GetDlgItem(dialog, 200);
        gSeen.selection = DWORD(SendDlgItemMessage(dialog, 200, EM_GETSEL, 0, 0));
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    return FALSE;
}

void AltKey(int vk) {
    input::Key(WM_KEYDOWN, VK_MENU);
    input::Key(WM_KEYDOWN, vk);
    input::Key(WM_KEYUP, vk);
    input::Key(WM_KEYUP, VK_MENU);
}

TEST(DialogMnemonics, AltAndALetterClicksItsControlOrFocusesTheEntryItLabels) {
    gSeen = Seen{};
    headless::PushDialogScript("FIND_TEXT", [](HWND dialog) {
        SetDlgItemText(dialog, 200, "word");
        SetFocus(GetDlgItem(dialog, 202));
        AltKey('C');  // "&Case Sensitive"
        AltKey('A');  // "&All fields"
        AltKey('S');  // "&Search for:", the entry's label
        PostMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    ASSERT_EQ(DialogBoxParam(0, "FIND_TEXT", 0, FindProc, 0), IDOK);
    EXPECT_EQ(gSeen.caseChecked, BST_CHECKED);
    EXPECT_EQ(gSeen.allChecked, BST_CHECKED);
    EXPECT_EQ(gSeen.focus, gSeen.entry);
    EXPECT_EQ(gSeen.selection, DWORD(MAKELONG(0, 4)));
}

}  // namespace
