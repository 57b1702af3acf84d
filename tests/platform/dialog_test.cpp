/*
 * Opens dialogs, controls and message boxes with no person present and checks what they answer and
 * whom they notify. Most dialog tests queue a script for a template and then call DialogBoxParam;
 * the script presses a control, posts a command or hands over a key, and the id that the dialog
 * procedure gives EndDialog comes back as the call's result. The ending rule lives in a global
 * that outlasts a test, so it has to be set before the dialog opens. The control tests work on a
 * logged parent window instead, clearing or draining its log so that their counts cover one step.
 */
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/backend.h"
#include "platform/win/controls/controls.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/system_look.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "platform/win/system/clock.h"
#include "window_fixture.h"

using namespace win;
using wintest::CountOf;
using wintest::Log;

namespace {

// Adds nothing to the window fixture; it gives these tests a suite name of their own and a base
// for FindControls.
class Dialogs : public wintest::WindowTest {};

// A dialog procedure whose ending rule the test chooses.
enum class Ends { OnAnyButton, OnCancelOnly, OnDefaultOnly, Never };
// Read at each WM_COMMAND and not reset between tests, so whoever opens a dialog with TestDlgProc
// sets it first.
Ends gRule = Ends::OnAnyButton;
// Holds the last argument of DialogBoxParam or CreateDialogParam as WM_INITDIALOG delivered it.
LPARAM gInitParam = 0;
// Counts WM_INITDIALOG, which lets a script prove that the set-up came before it.
int gInits = 0;

// Reports WM_COMMAND as handled even when the rule refuses the id, so a refused press leaves the
// dialog up. Under OnAnyButton, Cancel and ids 52 to 54 end it with their own id as the result;
// under Never no command does.
INT_PTR TestDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        ++gInits;
        gInitParam = lp;
        SetDlgItemText(dlg, 51, "initial text");
        // TRUE leaves the first focus to the dialog manager.
        return TRUE;
    }
    if (msg == WM_COMMAND) {
        // The high word, the notification code, is not looked at: the id alone decides.
        int id = LOWORD(wp);
        bool end = (gRule == Ends::OnAnyButton && (id == IDCANCEL || (id >= 52 && id <= 54))) ||
                   (gRule == Ends::OnCancelOnly && id == IDCANCEL) || (gRule == Ends::OnDefaultOnly && id == 52);
        if (end) EndDialog(dlg, id);
        return TRUE;
    }
    return FALSE;
}

TEST_F(Dialogs, ScriptRunsAfterInitAndItsPressEndsTheDialog) {
    gRule = Ends::OnAnyButton;
    gInits = 0;
    std::string seen;
    // Queued in lower case and opened in upper case below, so the lookup must ignore case, while
    // the log keeps the spelling that opened the dialog. Capturing by reference is sound because
    // DialogBoxParam returns before these locals go away.
    headless::PushDialogScript("dogiehelp", [&](HWND dlg) {
        EXPECT_EQ(gInits, 1);
        char buf[64];
        GetDlgItemText(dlg, 51, buf, sizeof buf);
        seen = buf;
        EXPECT_TRUE(IsWindowVisible(dlg));
        // The click makes button 53 send WM_COMMAND to TestDlgProc, whose EndDialog makes 53 the
        // result.
        SendDlgItemMessage(dlg, 53, BM_CLICK, 0, 0);
    });
    EXPECT_EQ(DialogBoxParam(0, "DOGIEHELP", 0, TestDlgProc, 1234), 53);
    EXPECT_EQ(gInitParam, 1234);
    EXPECT_EQ(seen, "initial text");
    // Asserted, since the next check reads entry 0.
    ASSERT_EQ(headless::DialogLog().size(), 1u);
    EXPECT_EQ(headless::DialogLog()[0], "DOGIEHELP");
}

TEST_F(Dialogs, WithoutAScriptTheHeadlessUserPressesEscapeThenEnterThenGivesUp) {
    struct Case {
        Ends rule;
        INT_PTR expect;
    } cases[] = {
        {Ends::OnAnyButton, IDCANCEL},
        {Ends::OnCancelOnly, IDCANCEL},
        {Ends::OnDefaultOnly, 52},  // the template's default button
        {Ends::Never, IDCANCEL},
    };
    // Escape brings IDCANCEL, which the first two rules accept. OnDefaultOnly refuses it and ends
    // on Enter's 52. Never refuses both and still returns IDCANCEL, so a dialog nobody can answer
    // does not hang the run.
    for (const auto& c : cases) {
        gRule = c.rule;
        EXPECT_EQ(DialogBoxParam(0, "DOGIEHELP", 0, TestDlgProc, 0), c.expect);
    }
    // A template that does not exist gives -1, which no button here has as its id.
    EXPECT_EQ(DialogBoxParam(0, "NO SUCH DIALOG", 0, TestDlgProc, 0), -1);
}

TEST_F(Dialogs, TheModalLoopKeepsDispatchingTimersToOtherWindows) {
    HWND player = MakeWindow();
    SetTimer(player, 1, 55, nullptr);
    // Whatever the window's creation left in the queue is handled before the log is cleared, so
    // the count at the end covers the dialog's time alone.
    Pump();
    Log().clear();
    gRule = Ends::OnAnyButton;
    bool ownerDisabled = false;
    headless::PushDialogScript("DOGIEHELP", [&](HWND dlg) {
        // Read inside the script, because the owner is disabled just while the modal dialog is up.
        ownerDisabled = !IsWindowEnabled(player);
        win::testing::AdvanceClock(165);  // three ticks while the box is up
        // Posted rather than sent: the command waits in the queue, and the dialog ends from its
        // own loop after the script has returned.
        PostMessage(dlg, WM_COMMAND, 52, 0);
    });
    EXPECT_EQ(DialogBoxParam(0, "DOGIEHELP", player, TestDlgProc, 0), 52);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(player));
    // 165 ms at one tick per 55 ms makes 3. They reach the owner although it is disabled, as
    // disabling a window stops its input and not its timers.
    EXPECT_EQ(CountOf(WM_TIMER, player), 3);
}

TEST_F(Dialogs, DialogItemsAreChildWindowsWithTheirIds) {
    gRule = Ends::OnAnyButton;
    headless::PushDialogScript("DOGIEHELP", [](HWND dlg) {
        for (int id : {50, 51, 52, 53, 54}) {
            HWND c = GetDlgItem(dlg, id);
            // A failed ASSERT returns from this lambda and not from the test, so the dialog would
            // go on without the script's answer.
            ASSERT_NE(c, 0u) << id;
            EXPECT_EQ(GetParent(c), dlg);
            EXPECT_EQ(GetDlgCtrlID(c), id);
        }
        EXPECT_EQ(GetDlgItem(dlg, 99), 0u);
        char cls[16];
        GetClassName(GetDlgItem(dlg, 52), cls, sizeof cls);
        EXPECT_STREQ(cls, "BUTTON");
        // The low word carries the default button's id; the high word is a flag that says there is
        // one.
        EXPECT_EQ(LOWORD(SendMessage(dlg, DM_GETDEFID, 0, 0)), 52);
        // 50 x 14 dialog units at base units 8 x 16
        RECT r;
        GetWindowRect(GetDlgItem(dlg, 52), &r);
        // A horizontal unit is a quarter of the base width and a vertical one an eighth of the
        // base height: 50 * 8 / 4 = 100 and 14 * 16 / 8 = 28.
        EXPECT_EQ(r.right - r.left, 100);
        EXPECT_EQ(r.bottom - r.top, 28);
        // The value travels as unsigned; the last argument, TRUE, has it written and read back as
        // signed, so -42 survives the trip through text.
        SetDlgItemInt(dlg, 51, UINT(-42), TRUE);
        // Starts FALSE so that TRUE afterwards can come from the call alone.
        BOOL ok = FALSE;
        EXPECT_EQ(int(GetDlgItemInt(dlg, 51, &ok, TRUE)), -42);
        EXPECT_TRUE(ok);
        // Both buttons are checked after the move: 54 must gain the default look and 52 must lose
        // it, or two buttons would claim Enter.
        SendMessage(dlg, DM_SETDEFID, 54, 0);
        EXPECT_EQ(SendDlgItemMessage(dlg, 54, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON, DLGC_DEFPUSHBUTTON);
        EXPECT_EQ(SendDlgItemMessage(dlg, 52, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON, 0);
        // Enter presses the default button.
        MSG m;
        m.hwnd = dlg;
        m.message = WM_KEYDOWN;
        m.wParam = VK_RETURN;
        m.lParam = 0;
        // With the focus on no button, Enter has to fall to the dialog's default, by now 54 and no
        // longer the template's 52.
        SetFocus(0);
        IsDialogMessage(dlg, &m);
    });
    EXPECT_EQ(DialogBoxParam(0, "DOGIEHELP", 0, TestDlgProc, 0), 54);
}

TEST_F(Dialogs, ModelessDialogsStayUpUntilEndedOrDestroyed) {
    gRule = Ends::OnAnyButton;
    // Returns at once without a loop of its own, so the test hands the keys to IsDialogMessage
    // itself.
    HWND dlg = CreateDialogParam(0, "DOGIEHELP", 0, TestDlgProc, 5);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(gInitParam, 5);
    MSG m;
    // Addressed to a child control: the dialog takes messages for its controls as well as for
    // itself.
    m.hwnd = GetDlgItem(dlg, 52);
    m.message = WM_KEYDOWN;
    m.wParam = VK_ESCAPE;
    EXPECT_TRUE(IsDialogMessage(dlg, &m));
    EXPECT_TRUE(IsWindow(dlg));  // ended: hidden, not destroyed
    EXPECT_FALSE(IsWindowVisible(dlg));
    HWND other = MakeWindow();
    // The same Escape for a window outside the dialog is refused, which leaves a caller's loop to
    // dispatch it.
    m.hwnd = other;
    EXPECT_FALSE(IsDialogMessage(dlg, &m));
    // Ending a modeless dialog keeps its handle alive, so destroying it is a separate step.
    EXPECT_TRUE(DestroyWindow(dlg));
}

TEST_F(Dialogs, ButtonsNotifyTheirParentWhenPressedUnlessDisabled) {
    // A popup at the origin has no frame, so screen and client points agree: the button covers 10
    // to 59 across and 10 to 29 down, with (20, 20) inside and (150, 150) outside.
    HWND parent = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    HWND b = CreateWindowEx(0, "button", "Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 50, 20, parent, HMENU(77),
                            0, nullptr);
    ASSERT_NE(b, 0u);
    Log().clear();
    SendMessage(b, BM_CLICK, 0, 0);
    // A real press: down and up inside.
    input::Mouse(WM_LBUTTONDOWN, 20, 20);
    input::Mouse(WM_LBUTTONUP, 20, 20);
    // Down inside, up outside: no press.
    input::Mouse(WM_LBUTTONDOWN, 20, 20);
    input::Mouse(WM_LBUTTONUP, 150, 150);
    Pump();
    int clicks = 0;
    for (auto& r : Log())
        if (r.msg == WM_COMMAND && r.hwnd == parent) {
            EXPECT_EQ(LOWORD(r.wParam), 77);
            EXPECT_EQ(HIWORD(r.wParam), BN_CLICKED);
            EXPECT_EQ(HWND(r.lParam), b);
            ++clicks;
        }
    // One from BM_CLICK and one from the press released inside; the press released outside adds
    // none.
    EXPECT_EQ(clicks, 2);
    EnableWindow(b, FALSE);
    Log().clear();
    // A disabled button ignores a click sent by code too.
    SendMessage(b, BM_CLICK, 0, 0);
    EXPECT_EQ(CountOf(WM_COMMAND, parent), 0);
}

TEST_F(Dialogs, CheckBoxesToggleAndKeepTheirState) {
    HWND parent = MakeWindow();
    HWND c = CreateWindowEx(0, "BUTTON", "x", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 10, 10, parent, HMENU(5), 0, nullptr);
    // BS_AUTOCHECKBOX flips its own mark at each click, without the parent's help: 0 to 1, then
    // back to 0.
    SendMessage(c, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), 1);
    SendMessage(c, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), 0);
    SendMessage(c, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), 1);
}

TEST_F(Dialogs, ListBoxesSortFindAndNotify) {
    HWND parent = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 300, 300);
    HWND lb = CreateWindowEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_SORT | LBS_NOTIFY, 0, 0, 100, 160, parent,
                             HMENU(9), 0, nullptr);
    // LBS_SORT places each string as it is added, so the indexes used from here on follow the
    // sorted order: fig is 2 and pear is 3.
    for (const char* s : {"pear", "Apple", "fig", "banana"}) SendMessage(lb, LB_ADDSTRING, 0, LPARAM(s));
    EXPECT_EQ(SendMessage(lb, LB_GETCOUNT, 0, 0), 4);
    const char* order[] = {"Apple", "banana", "fig", "pear"};
    for (int i = 0; i < 4; ++i) {
        char buf[16];
        // LB_GETTEXT is given no buffer size, so the length is asserted before the copy; the
        // longest, banana, needs 7 bytes of the 16.
        ASSERT_EQ(SendMessage(lb, LB_GETTEXTLEN, i, 0), LRESULT(strlen(order[i])));
        SendMessage(lb, LB_GETTEXT, i, LPARAM(buf));
        EXPECT_STREQ(buf, order[i]);
    }
    // -1 starts the search at the top. LB_FINDSTRING takes a beginning in either case, so BAN
    // finds banana at 1, while the exact search turns down fi because it is just the start of fig.
    EXPECT_EQ(SendMessage(lb, LB_FINDSTRING, WPARAM(-1), LPARAM("BAN")), 1);
    EXPECT_EQ(SendMessage(lb, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("fi")), LB_ERR);
    // Four items have indexes 0 to 3, so 4 is the first one out of range.
    EXPECT_EQ(SendMessage(lb, LB_GETTEXT, 4, 0), LB_ERR);
    EXPECT_EQ(SendMessage(lb, LB_SETCURSEL, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessage(lb, LB_SETCURSEL, 2, 0), 2);
    EXPECT_EQ(CountOf(WM_COMMAND, parent), 0);  // set by code: no notification
    // Rows are 16 pixels high, so y = 50 is two pixels into row 3, pear.
    input::Mouse(WM_LBUTTONDOWN, 5, 16 * 3 + 2);
    input::Mouse(WM_LBUTTONUP, 5, 16 * 3 + 2);
    Pump();
    EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 3);
    ASSERT_EQ(CountOf(WM_COMMAND, parent), 1);
    // The result is the number of strings left. Pear was the selected one, so the selection goes
    // with it, and index 3 is then past the end.
    EXPECT_EQ(SendMessage(lb, LB_DELETESTRING, 3, 0), 3);
    EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), -1);
    EXPECT_EQ(SendMessage(lb, LB_DELETESTRING, 3, 0), LB_ERR);
}

TEST_F(Dialogs, EditsTakeCharactersWithinTheirLimit) {
    HWND parent = MakeWindow();
    HWND e = CreateWindowEx(0, "EDIT", "ab", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent, HMENU(3), 0, nullptr);
    // Puts the caret after the b so that typed characters are appended.
    SendMessage(e, EM_SETSEL, 2, 2);
    SendMessage(e, EM_LIMITTEXT, 4, 0);
    // The limit of 4 leaves room for two more after ab: c and d go in, e and f are dropped.
    for (char c : std::string("cdef")) SendMessage(e, WM_CHAR, WPARAM(c), 0);
    char buf[16];
    GetWindowText(e, buf, sizeof buf);
    EXPECT_STREQ(buf, "abcd");
    SendMessage(e, WM_CHAR, VK_BACK, 0);
    GetWindowText(e, buf, sizeof buf);
    EXPECT_STREQ(buf, "abc");
    // 0 to -1 selects the whole text, so the next character replaces it instead of being added.
    SendMessage(e, EM_SETSEL, 0, -1);
    SendMessage(e, WM_CHAR, 'Z', 0);
    GetWindowText(e, buf, sizeof buf);
    EXPECT_STREQ(buf, "Z");
    // Four edits took effect: c, d, the backspace and Z. A lower bound leaves open how many
    // notices each one sends.
    EXPECT_GE(CountOf(WM_COMMAND, parent), 3);
}

TEST_F(Dialogs, MessageBoxesAreLoggedAndAnsweredFromTheScript) {
    HWND owner = MakeWindow();
    struct Case {
        UINT type;
        int pushed;  // 0: none
        int expect;
    } cases[] = {
        {MB_OK, 0, IDOK},
        {MB_YESNO, 0, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, 0, IDNO},
        {MB_OKCANCEL | MB_DEFBUTTON3, 0, IDCANCEL},  // no third button: the last one
        {MB_YESNOCANCEL | MB_DEFBUTTON3, 0, IDCANCEL},
        {MB_YESNO, IDNO, IDNO},
    };
    for (const auto& c : cases) {
        // Queued right before its own box, so a case without an answer falls to its default button
        // and not to a leftover.
        if (c.pushed) headless::PushMessageBoxAnswer(c.pushed);
        EXPECT_EQ(MessageBox(owner, "text", "caption", c.type), c.expect) << c.type;
    }
    const auto& log = headless::MessageBoxLog();
    // One entry per case above, in order; log[2] is the MB_DEFBUTTON2 row, its type kept with the
    // flags.
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0].owner, owner);
    EXPECT_EQ(log[0].text, "text");
    EXPECT_EQ(log[0].caption, "caption");
    EXPECT_EQ(log[2].type, MB_YESNO | MB_DEFBUTTON2);
    EXPECT_TRUE(IsWindowEnabled(owner));
    // A null caption is logged as Error, the title Win32 gives such a box.
    MessageBox(0, nullptr, nullptr, MB_OK);
    EXPECT_EQ(headless::MessageBoxLog().back().caption, "Error");
    headless::ClearScript();
    EXPECT_TRUE(headless::MessageBoxLog().empty());
}

// Whether a person answered: a press is someone's; the defaults the
// headless user takes when no input can come, and a dialog that ends while
// it is set up, are nobody's.
INT_PTR EndsAtOnce(HWND dlg, UINT msg, WPARAM, LPARAM) {
    // Ends during the set-up, before any press could arrive, yet returns 54 as a press would.
    if (msg == WM_INITDIALOG) EndDialog(dlg, 54);
    return FALSE;
}

// Answered and unanswered dialogs alternate, so each check shows that the latest dialog rewrote
// the flag.
TEST_F(Dialogs, AnAnswerWithoutAUserIsTold) {
    gRule = Ends::OnAnyButton;
    headless::PushDialogScript("DOGIEHELP", [](HWND dlg) { SendDlgItemMessage(dlg, 53, BM_CLICK, 0, 0); });
    EXPECT_EQ(DialogBoxParam(0, "DOGIEHELP", 0, TestDlgProc, 0), 53);
    EXPECT_FALSE(LastDialogUnattended());
    EXPECT_EQ(DialogBoxParam(0, "DOGIEHELP", 0, TestDlgProc, 0), IDCANCEL);
    EXPECT_TRUE(LastDialogUnattended());
    headless::PushDialogScript("DOGIEHELP", [](HWND dlg) { SendDlgItemMessage(dlg, 52, BM_CLICK, 0, 0); });
    EXPECT_EQ(DialogBoxParam(0, "DOGIEHELP", 0, TestDlgProc, 0), 52);
    EXPECT_FALSE(LastDialogUnattended());
    EXPECT_EQ(DialogBoxParam(0, "DOGIEHELP", 0, EndsAtOnce, 0), 54);
    EXPECT_TRUE(LastDialogUnattended());
    // A pressed dialog comes first to turn the flag off; the TRUE at the end is then due to the
    // failed opening.
    headless::PushDialogScript("DOGIEHELP", [](HWND dlg) { SendDlgItemMessage(dlg, 52, BM_CLICK, 0, 0); });
    EXPECT_EQ(DialogBoxParam(0, "DOGIEHELP", 0, TestDlgProc, 0), 52);
    EXPECT_EQ(DialogBoxParam(0, "NO SUCH TEMPLATE", 0, TestDlgProc, 0), -1);
    EXPECT_TRUE(LastDialogUnattended());
}

}  // namespace

namespace {

// The Find dialog's controls as a person meets them with the keyboard and
// the eye: one tab stop for the three choices, landing on the checked one;
// the arrows move and check within them; Space presses a check box; the
// group box is a titled frame behind its choices, not a check box over them.
class FindControls : public Dialogs {
protected:
    // The middle choice, 211, starts out checked, so a Tab that lands on it cannot be mistaken for
    // one that goes to the group's first.
    static INT_PTR Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
        if (msg == WM_INITDIALOG) {
            CheckDlgButton(dlg, 211, BST_CHECKED);
            SetFocus(GetDlgItem(dlg, 200));
            // FALSE tells the dialog manager that the focus is already placed; TRUE would let it
            // choose the control itself.
            return FALSE;
        }
        if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) EndDialog(dlg, LOWORD(wp));
        return FALSE;
    }
    // A key pressed and let go, through the dialog manager as a loop does.
    static void Press(HWND dlg, int vk) {
        for (UINT msg : {WM_KEYDOWN, WM_KEYUP}) {
            MSG m{};
            // Asked anew for each half, because the key going down may have moved the focus.
            m.hwnd = GetFocus();
            m.message = msg;
            m.wParam = WPARAM(vk);
            IsDialogMessage(dlg, &m);
        }
    }
    // Lists the choices before the check boxes whatever was pressed first, so expected lists
    // follow that order, as in {212, 201}.
    static std::vector<int> Checked(HWND dlg) {
        std::vector<int> on;
        for (int id : {210, 211, 212, 201, 202})
            if (IsDlgButtonChecked(dlg, id)) on.push_back(id);
        return on;
    }
};

TEST_F(FindControls, TabComesToTheCheckedChoiceAndTheArrowsMoveWithinTheGroup) {
    HWND dlg = CreateDialogParam(0, "FIND_TEXT", 0, Proc, 0);
    ASSERT_NE(dlg, 0u);
    ShowWindow(dlg, SW_SHOW);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 200);
    Press(dlg, VK_TAB);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 211);  // the checked one, not the group's first
    Press(dlg, VK_DOWN);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 212);
    EXPECT_EQ(Checked(dlg), (std::vector<int>{212}));
    Press(dlg, VK_DOWN);  // round to the group's start
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 210);
    EXPECT_EQ(Checked(dlg), (std::vector<int>{210}));
    // Up from the group's first goes round to its last, the reverse of the step before.
    Press(dlg, VK_UP);
    EXPECT_EQ(Checked(dlg), (std::vector<int>{212}));
    // On to the check boxes; Space presses the one with the focus.
    Press(dlg, VK_TAB);
    // One Tab leaves the whole group, since its choices share a single tab stop.
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 201);
    Press(dlg, VK_SPACE);
    EXPECT_EQ(Checked(dlg), (std::vector<int>{212, 201}));
    Press(dlg, VK_SPACE);
    EXPECT_EQ(Checked(dlg), (std::vector<int>{212}));
    Press(dlg, VK_TAB);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 202);
    Press(dlg, VK_TAB);
    Press(dlg, VK_TAB);
    Press(dlg, VK_TAB);  // OK, Cancel, and round to the search string
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 200);
    // A click checks a choice and clears the others.
    SendDlgItemMessage(dlg, 210, BM_CLICK, 0, 0);
    EXPECT_EQ(Checked(dlg), (std::vector<int>{210}));
    DestroyWindow(dlg);
}

TEST_F(FindControls, TheGroupBoxIsAFrameBehindItsChoices) {
    HWND dlg = CreateDialogParam(0, "FIND_TEXT", 0, Proc, 0);
    ASSERT_NE(dlg, 0u);
    ShowWindow(dlg, SW_SHOW);
    // The painting has to be finished before the picture is written and pixels are read.
    UpdateWindow(dlg);
    Pump();
    const std::string png = std::string(::testing::TempDir()) + "find_controls.png";
    ASSERT_TRUE(WriteWindowPng(dlg, png.c_str()));
    // The choices lie over the group box, so they are drawn over it.
    HWND box = 0;
    // The walk starts at the topmost child and goes down, so a control with no next sibling lies
    // behind all the others. The mask strips the other style bits before the button type is
    // compared.
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if ((GetWindowLongPtr(c, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX) box = c;
    ASSERT_NE(box, 0u);
    EXPECT_EQ(GetWindow(box, GW_HWNDNEXT), 0u) << "the group box is not behind the other controls";
    // Its frame runs down its left side; its choices' marks show inside.
    HDC dc = GetDC(box);
    RECT r;
    GetClientRect(box, &r);
    // Halfway down keeps clear of the title and the corners; client coordinates start at 0, so the
    // last column is right - 1.
    EXPECT_EQ(GetPixel(dc, 0, r.bottom / 2), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetPixel(dc, r.right - 1, r.bottom / 2), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetPixel(dc, 6, r.bottom - 1), GetSysColor(COLOR_BTNSHADOW));
    ReleaseDC(box, dc);
    HWND radio = GetDlgItem(dlg, 211);
    dc = GetDC(radio);
    GetClientRect(radio, &r);
    // The checked choice's dot at the centre of its round mark.
    EXPECT_EQ(GetPixel(dc, 6, r.bottom / 2), GetSysColor(COLOR_WINDOWTEXT));
    ReleaseDC(radio, dc);
    // The search string's field has its line all round.
    HWND edit = GetDlgItem(dlg, 200);
    dc = GetDC(edit);
    GetClientRect(edit, &r);
    // The middles of the top, bottom, left and right edges, in that order.
    for (POINT p : {POINT{r.right / 2, 0}, POINT{r.right / 2, r.bottom - 1}, POINT{0, r.bottom / 2},
                    POINT{r.right - 1, r.bottom / 2}})
        EXPECT_EQ(GetPixel(dc, p.x, p.y), GetSysColor(COLOR_BTNSHADOW)) << p.x << "," << p.y;
    ReleaseDC(edit, dc);
    DestroyWindow(dlg);
}

// Escape and the close box answer Cancel; an alert without a Cancel
// button answers its button labelled Cancel, else its default.
TEST_F(Dialogs, EscapeAndTheCloseBoxAnswerTheCancelThereIs) {
    gRule = Ends::OnAnyButton;
    // The labels go to buttons 52, 53 and 54, and an empty one hides its button. Save, Cancel,
    // Don't Save gives 53 by the label although 52 is the default; OK alone gives its default, 52;
    // Yes and No with the default on 53 gives No.
    struct Case {
        const char* labels[3];
        int defaultId;
        int expected;
    } cases[] = {
        {{"Save", "Cancel", "Don't Save"}, 52, 53},
        {{"OK", "", ""}, 52, 52},
        {{"Yes", "No", ""}, 53, 53},
    };
    for (const Case& c : cases)
        for (bool closeBox : {false, true}) {
            headless::PushDialogScript("DOGIEHELP", [&](HWND dlg) {
                for (int i = 0; i < 3; ++i) {
                    SetDlgItemText(dlg, 52 + i, c.labels[i]);
                    ShowWindow(GetDlgItem(dlg, 52 + i), c.labels[i][0] ? SW_SHOW : SW_HIDE);
                }
                SendMessage(dlg, DM_SETDEFID, WPARAM(c.defaultId), 0);
                if (closeBox) {
                    SendMessage(dlg, WM_SYSCOMMAND, SC_CLOSE, 0);
                } else {
                    MSG m{};
                    m.hwnd = dlg;
                    m.message = WM_KEYDOWN;
                    m.wParam = VK_ESCAPE;
                    IsDialogMessage(dlg, &m);
                }
            });
            // TestDlgProc would also end on a bare IDCANCEL, so a match here proves that the key
            // or the close box was turned into the button's own id.
            EXPECT_EQ(DialogBoxParam(0, "DOGIEHELP", 0, TestDlgProc, 0), c.expected) << c.labels[0] << closeBox;
        }
}

}  // namespace
