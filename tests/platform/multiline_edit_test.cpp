// The multi-line edit control by tables: keys and what they leave selected,
// the line messages over wrapped and hard lines, the limit, the clipboard
// and undo; the accelerator tables and the MDI client beside it.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/backend.h"
#include "platform/win/controls/clipboard.h"
#include "platform/win/controls/menus.h"
#include "platform/win/controls/multiline_edit.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/memory.h"
#include "platform/win/windows/accelerators.h"
#include "platform/win/windows/mdi.h"
#include "window_fixture.h"

namespace {

using namespace win;

// Puts a multi-line edit with a vertical scroll bar and the focus inside an overlapped parent. Key
// goes through the input layer, as real keystrokes do, while Type sends characters straight to the
// control; the accelerator and MDI tests use just the parent.
class MultiLineEditTest : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        parent_ = MakeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
        edit_ = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE, 0, 0, 300, 120, parent_,
                             HMENU(7), 0, nullptr);
        ASSERT_NE(edit_, 0u);
        // Key names no window, so its strokes reach the edit only while the edit has the focus.
        SetFocus(edit_);
    }
    // Asks for one byte more than the length, for the terminating zero, then shrinks to the count
    // that was copied. An empty control thus gives an empty string.
    std::string Text() const {
        std::string s(size_t(GetWindowTextLength(edit_)) + 1, '\0');
        s.resize(size_t(GetWindowText(edit_, s.data(), int(s.size()))));
        return s;
    }
    // The modifiers go down before the key and come up after it, in reverse order. One left down
    // would change the meaning of each later key. The pump at the end delivers it all, so callers
    // can look at the result at once.
    void Key(int vk, bool shift = false, bool ctrl = false) {
        if (shift) input::Key(WM_KEYDOWN, VK_SHIFT);
        if (ctrl) input::Key(WM_KEYDOWN, VK_CONTROL);
        input::Key(WM_KEYDOWN, vk);
        input::Key(WM_KEYUP, vk);
        if (ctrl) input::Key(WM_KEYUP, VK_CONTROL);
        if (shift) input::Key(WM_KEYUP, VK_SHIFT);
        Pump();
    }
    void Type(const std::string& s) {
        // The cast keeps a char above 127 from being sign-extended into a huge WPARAM.
        for (char c : s) SendMessage(edit_, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1);
    }
    // Reads both ends through pointers, which give them in full; the message's return value packs
    // them into 16 bits each.
    std::pair<int, int> Sel() const {
        DWORD a = 0, b = 0;
        SendMessage(edit_, EM_GETSEL, WPARAM(&a), LPARAM(&b));
        return {int(a), int(b)};
    }
    HWND parent_ = 0, edit_ = 0;
};

TEST_F(MultiLineEditTest, KeysMoveTheCaretAndShiftSelects) {
    SetWindowText(edit_, "one two\r\nthree\r\nfour five");
    struct Case {
        const char* what;
        int start;  // caret put here first
        int vk;
        bool shift, ctrl;
        int selA, selB;
    } cases[] = {
        {"Right steps over a line end as one", 7, VK_RIGHT, false, false, 9, 9},
        {"Left steps back over it", 9, VK_LEFT, false, false, 7, 7},
        {"Down from a line's start", 0, VK_DOWN, false, false, 9, 9},
        {"Up to a shorter line's end", 25, VK_UP, false, false, 14, 14},
        {"Home goes to the line's start", 12, VK_HOME, false, false, 9, 9},
        {"End goes to the line's end", 10, VK_END, false, false, 14, 14},
        {"Ctrl+End goes to the text's end", 0, VK_END, false, true, 25, 25},
        {"Ctrl+Home to its start", 20, VK_HOME, false, true, 0, 0},
        {"Ctrl+Right to the next word", 0, VK_RIGHT, false, true, 4, 4},
        {"Ctrl+Left to the word's start", 6, VK_LEFT, false, true, 4, 4},
        {"Shift+Right selects a character", 0, VK_RIGHT, true, false, 0, 1},
        {"Shift+End selects to the line's end", 4, VK_END, true, false, 4, 7},
        {"Shift+Down selects a line", 0, VK_DOWN, true, false, 0, 9},
        {"PageDown to the last line", 0, VK_NEXT, false, false, 16, 16},
    };
    for (const Case& c : cases) {
        // Equal ends make a bare caret, so a selection left by the row before cannot leak into
        // this one.
        SendMessage(edit_, EM_SETSEL, WPARAM(c.start), LPARAM(c.start));
        Key(c.vk, c.shift, c.ctrl);
        EXPECT_EQ(Sel(), std::make_pair(c.selA, c.selB)) << c.what;
    }
}

TEST_F(MultiLineEditTest, TypingEditsAtTheCaretAndMarksTheTextModified) {
    struct Case {
        const char* what;
        const char* before;
        int a, b;
        const char* typed;
        const char* after;
        int caret;
    } cases[] = {
        {"a character at the caret", "ac", 1, 1, "b", "abc", 2},
        {"Enter is CR LF", "ab", 1, 1, "\r", "a\r\nb", 3},
        {"Backspace takes a line end whole", "a\r\nb", 3, 3, "\b", "ab", 1},
        {"typing replaces the selection", "hello", 1, 4, "i", "hio", 2},
        {"Backspace clears the selection", "hello", 0, 5, "\b", "", 0},
        {"a tab is kept", "ab", 1, 1, "\t", "a\tb", 2},
        {"control characters are not", "ab", 1, 1, "\x02", "ab", 1},
    };
    for (const Case& c : cases) {
        // Setting the text also clears the modified flag, which the next check relies on in each
        // row after the first.
        SetWindowText(edit_, c.before);
        EXPECT_EQ(SendMessage(edit_, EM_GETMODIFY, 0, 0), FALSE) << c.what;
        SendMessage(edit_, EM_SETSEL, WPARAM(c.a), LPARAM(c.b));
        Type(c.typed);
        EXPECT_EQ(Text(), c.after) << c.what;
        EXPECT_EQ(Sel(), std::make_pair(c.caret, c.caret)) << c.what;
    }
    // Goes on from the last row, which left "ab" with the caret at 1. Typing x gives "axb" with
    // the caret at 2, and there yz goes in.
    SendMessage(edit_, EM_SETMODIFY, FALSE, 0);
    Type("x");
    EXPECT_EQ(SendMessage(edit_, EM_GETMODIFY, 0, 0), TRUE);
    SendMessage(edit_, EM_REPLACESEL, TRUE, LPARAM("yz"));
    EXPECT_EQ(Text(), "axyzb");
}

TEST_F(MultiLineEditTest, DeleteShiftDeleteAndTheClipboard) {
    SetWindowText(edit_, "cut me\r\nhere");
    // Offset 6 is just before the CR LF, and one Delete must take both characters.
    SendMessage(edit_, EM_SETSEL, 6, 6);
    Key(VK_DELETE);
    EXPECT_EQ(Text(), "cut mehere");
    // Selects "cut " with its space, which is why the pasted text ends in one.
    SendMessage(edit_, EM_SETSEL, 0, 4);
    Key(VK_DELETE, true);  // Shift+Delete cuts
    EXPECT_EQ(Text(), "mehere");
    SendMessage(edit_, EM_SETSEL, 6, 6);
    Key(VK_INSERT, true);  // Shift+Insert pastes
    EXPECT_EQ(Text(), "meherecut ");
    SendMessage(edit_, EM_SETSEL, 0, 2);
    SendMessage(edit_, WM_COPY, 0, 0);
    SendMessage(edit_, EM_SETSEL, 0, 0);
    SendMessage(edit_, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(), "memeherecut ");
    SendMessage(edit_, EM_SETSEL, 0, 2);
    SendMessage(edit_, WM_CLEAR, 0, 0);
    EXPECT_EQ(Text(), "meherecut ");
}

TEST_F(MultiLineEditTest, UndoTakesBackWhatWasTypedAndUndoesItself) {
    SetWindowText(edit_, "base");
    // Setting the text from the program is not an edit that can be undone.
    EXPECT_EQ(SendMessage(edit_, EM_CANUNDO, 0, 0), FALSE);
    SendMessage(edit_, EM_SETSEL, 4, 4);
    Type(" words");
    // The six typed characters go back as one step, and a second undo brings them back, so there
    // is a single level that swaps with itself.
    SendMessage(edit_, WM_UNDO, 0, 0);
    EXPECT_EQ(Text(), "base");
    SendMessage(edit_, WM_UNDO, 0, 0);
    EXPECT_EQ(Text(), "base words");
    SendMessage(edit_, EM_SETSEL, 0, 4);
    SendMessage(edit_, WM_CLEAR, 0, 0);
    SendMessage(edit_, EM_UNDO, 0, 0);
    EXPECT_EQ(Text(), "base words");
    // Undoing a deletion also selects the restored text again.
    EXPECT_EQ(Sel(), std::make_pair(0, 4));
}

// Forty words of five characters make a 200-character paragraph between two short ones, too wide
// for the control. Line indexes count the wrapped lines as well as the hard ones.
TEST_F(MultiLineEditTest, LinesAreHardAtLineEndsAndWrapAtWords) {
    std::string words;
    for (int i = 0; i < 40; ++i) words += "word ";
    SetWindowText(edit_, ("first\r\n" + words + "\r\nlast").c_str());
    const int count = int(SendMessage(edit_, EM_GETLINECOUNT, 0, 0));
    EXPECT_GT(count, 4);  // the long paragraph wraps
    EXPECT_EQ(SendMessage(edit_, EM_LINEINDEX, 0, 0), 0);
    // "first" and its CR LF take offsets 0 to 6.
    EXPECT_EQ(SendMessage(edit_, EM_LINEINDEX, 1, 0), 7);
    EXPECT_EQ(SendMessage(edit_, EM_LINEFROMCHAR, 8, 0), 1);
    // Indexes run to count - 1; one past that gives -1 and not the text's length.
    EXPECT_EQ(SendMessage(edit_, EM_LINEINDEX, WPARAM(count), 0), -1);
    EXPECT_EQ(SendMessage(edit_, EM_LINEFROMCHAR, WPARAM(GetWindowTextLength(edit_)), 0), count - 1);
    // Every wrapped line starts at a word.
    for (int line = 2; line < count - 1; ++line) {
        const int at = int(SendMessage(edit_, EM_LINEINDEX, WPARAM(line), 0));
        EXPECT_EQ(Text().substr(size_t(at), 4), "word") << line;
    }
    // A wider control wraps into fewer lines.
    MoveWindow(edit_, 0, 0, 390, 120, TRUE);
    EXPECT_LT(SendMessage(edit_, EM_GETLINECOUNT, 0, 0), count);
    // Takes a character offset and not a line number: 0 stands for the line that holds it,
    // "first".
    EXPECT_EQ(SendMessage(edit_, EM_LINELENGTH, 0, 0), 5);
}

TEST_F(MultiLineEditTest, TheLimitStopsTypingPastingAndTooLongTexts) {
    EXPECT_EQ(SendMessage(edit_, EM_GETLIMITTEXT, 0, 0), kMultiLineEditLimit);
    const std::string full(size_t(kMultiLineEditLimit), 'a');
    // One character over the limit refuses the whole text and does not cut it, so the control
    // stays empty.
    EXPECT_EQ(SendMessage(edit_, WM_SETTEXT, 0, LPARAM((full + "b").c_str())), FALSE);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(SendMessage(edit_, WM_SETTEXT, 0, LPARAM(full.c_str())), TRUE);
    SendMessage(edit_, EM_SETSEL, 5, 5);
    // The text is exactly at the limit, so neither the letter nor the line end that Enter makes
    // may go in.
    Type("z\r");
    EXPECT_EQ(Text(), full);
    SendMessage(edit_, EM_LIMITTEXT, 10, 0);
    SetWindowText(edit_, "12345678");
    SendMessage(edit_, EM_SETSEL, 8, 8);
    // Unlike WM_SETTEXT, an insertion is cut to fit: with eight of ten places taken, only "ab"
    // goes in.
    SendMessage(edit_, EM_REPLACESEL, TRUE, LPARAM("abcd"));
    EXPECT_EQ(Text(), "12345678ab");
    // A line end is never cut in half.
    SetWindowText(edit_, "123456789");
    SendMessage(edit_, EM_SETSEL, 9, 9);
    // One place is free and the pair needs two, so nothing goes in, not even a lone CR.
    SendMessage(edit_, EM_REPLACESEL, TRUE, LPARAM("\r\n"));
    EXPECT_EQ(Text(), "123456789");
}

TEST_F(MultiLineEditTest, TheMouseSelectsAndTheScrollBarScrolls) {
    std::string many;
    for (int i = 0; i < 60; ++i) many += "line " + std::to_string(i) + "\r\n";
    SetWindowText(edit_, many.c_str());
    POINT origin{0, 0};
    // Mouse input is given in screen coordinates, so each point below is the control's client
    // origin plus an offset.
    ClientToScreen(edit_, &origin);
    input::Mouse(WM_LBUTTONDOWN, origin.x + 3, origin.y + 2);
    input::Mouse(WM_MOUSEMOVE, origin.x + 200, origin.y + 40);
    input::Mouse(WM_LBUTTONUP, origin.x + 200, origin.y + 40);
    Pump();
    const auto [a, b] = Sel();
    EXPECT_EQ(a, 0);
    EXPECT_GT(b, 8);
    // The bar's lower arrow, then the track below its thumb.
    RECT client;
    // The scroll bar lies inside this client rectangle: 4 pixels in from the right and bottom is
    // its lower arrow, and 24 up from the bottom is the track.
    GetClientRect(edit_, &client);
    input::Mouse(WM_LBUTTONDOWN, origin.x + client.right - 4, origin.y + client.bottom - 4);
    input::Mouse(WM_LBUTTONUP, origin.x + client.right - 4, origin.y + client.bottom - 4);
    Pump();
    EXPECT_EQ(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
    input::Mouse(WM_LBUTTONDOWN, origin.x + client.right - 4, origin.y + client.bottom - 24);
    input::Mouse(WM_LBUTTONUP, origin.x + client.right - 4, origin.y + client.bottom - 24);
    Pump();
    // The arrow moved one line; a click in the track has to move by more than that.
    EXPECT_GT(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
    // The caret keeps in view: Ctrl+End shows the last line.
    Key(VK_END, false, true);
    const int last = int(SendMessage(edit_, EM_GETLINECOUNT, 0, 0)) - 1;
    EXPECT_LE(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), last);
    EXPECT_GT(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), last - 10);
}

TEST_F(MultiLineEditTest, TheCaretBlinksInvertedWhileFocused) {
    SetWindowText(edit_, "ab");
    RECT caret;
    bool shown = false;
    ASSERT_TRUE(win::testing::MultiLineCaret(edit_, &caret, &shown));
    EXPECT_TRUE(shown);
    // Paints the control now, so that the pixels read below are those of the text and caret and
    // not of an unpainted window.
    UpdateWindow(edit_);
    HDC dc = GetDC(edit_);
    // The caret inverts what is under it: black on the white background while shown, white again
    // once it is hidden.
    EXPECT_EQ(GetPixel(dc, caret.left, caret.top + 2), RGB(0, 0, 0));
    // Runs just past one blink period, long enough for one change and too short for a second.
    RunMessageLoop(kCaretBlinkMs + 10);
    win::testing::MultiLineCaret(edit_, &caret, &shown);
    EXPECT_FALSE(shown);
    EXPECT_EQ(GetPixel(dc, caret.left, caret.top + 2), RGB(255, 255, 255));
    ReleaseDC(edit_, dc);
    SetFocus(parent_);
    win::testing::MultiLineCaret(edit_, &caret, &shown);
    EXPECT_FALSE(shown);
}

// ---- Accelerators ----

TEST_F(MultiLineEditTest, AcceleratorsGiveTheirCommandsForTheirKeysOnly) {
    // Ctrl+S, Shift+Delete and the plain character q. The modifiers must match exactly, so S with
    // both Ctrl and Shift gives nothing, and a character entry tells q from Q.
    const ACCEL entries[] = {{FVIRTKEY | FCONTROL, 'S', 11}, {FVIRTKEY | FSHIFT, VK_DELETE, 12}, {0, 'q', 13}};
    HACCEL table = CreateAcceleratorTable(entries, 3);
    ASSERT_NE(table, 0u);
    // With no buffer the call only reports how many entries there are.
    EXPECT_EQ(CopyAcceleratorTable(table, nullptr, 0), 3);
    struct Case {
        UINT msg;
        int key;
        bool ctrl, shift;
        int command;  // 0: not an accelerator
    } cases[] = {
        {WM_KEYDOWN, 'S', true, false, 11},       {WM_KEYDOWN, 'S', false, false, 0},
        {WM_KEYDOWN, 'S', true, true, 0},         {WM_KEYDOWN, VK_DELETE, false, true, 12},
        {WM_KEYDOWN, VK_DELETE, false, false, 0}, {WM_CHAR, 'q', false, false, 13},
        {WM_CHAR, 'Q', false, false, 0},
    };
    for (const Case& c : cases) {
        // The message carries no modifiers; they are read from the keyboard state, so the keys are
        // really pressed. They are pumped before the log is cleared, so that only the
        // translation's own messages are counted.
        if (c.ctrl) input::Key(WM_KEYDOWN, VK_CONTROL);
        if (c.shift) input::Key(WM_KEYDOWN, VK_SHIFT);
        Pump();
        wintest::Log().clear();
        MSG m{};
        m.hwnd = parent_;
        m.message = c.msg;
        m.wParam = WPARAM(c.key);
        EXPECT_EQ(TranslateAccelerator(parent_, table, &m) != 0, c.command != 0) << c.key;
        const int sent = wintest::CountOf(WM_COMMAND, parent_);
        EXPECT_EQ(sent, c.command ? 1 : 0) << c.key;
        if (c.command && sent) {
            // The low word is the command, and the 1 in the high word tells an accelerator from a
            // menu choice, which has 0.
            for (const auto& r : wintest::Log())
                if (r.msg == WM_COMMAND) { EXPECT_EQ(r.wParam, MAKEWPARAM(WORD(c.command), 1)); }
        }
        // The next row may expect no modifiers, so these must be up again before it runs.
        if (c.ctrl) input::Key(WM_KEYUP, VK_CONTROL);
        if (c.shift) input::Key(WM_KEYUP, VK_SHIFT);
        Pump();
    }
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    EXPECT_EQ(LoadAccelerators(0, "#9999"), 0u);
}

// ---- MDI ----

LRESULT ChildProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefMDIChildProc(h, m, w, l); }

// Follows two children through one frame: made, listed in a menu, activated, maximized, tiled and
// closed. Each step starts from the state the one before left, so the order matters.
TEST_F(MultiLineEditTest, TheMdiClientMakesActivatesMaximizesAndListsItsChildren) {
    WNDCLASS wc;
    wc.lpfnWndProc = ChildProc;
    wc.lpszClassName = "TestDocument";
    RegisterClass(&wc);
    HMENU bar = LoadMenu(0, "#101");
    ASSERT_NE(bar, 0u);
    SetMenu(parent_, bar);
    HMENU windows = GetSubMenu(bar, 2);
    // The menu's items before the client adds its own; the later counts and positions are measured
    // from here.
    const int own = GetMenuItemCount(windows);
    // Names the menu that gets the list and the first child id. The children are numbered from 500
    // as they are made, and the same numbers are the list's commands.
    CLIENTCREATESTRUCT ccs{windows, 500};
    RECT r;
    GetClientRect(parent_, &r);
    HWND client = CreateWindow("MDICLIENT", "", WS_CHILD | WS_VISIBLE, 0, 0, r.right, r.bottom, parent_, 0, 0, &ccs);
    ASSERT_NE(client, 0u);
    HWND a = CreateMDIWindow("TestDocument", "Alpha", 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             client, 0, 0);
    HWND b = CreateMDIWindow("TestDocument", "Beta", 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             client, 0, 0);
    ASSERT_TRUE(a && b);
    // The child made last becomes the active one.
    EXPECT_EQ(HWND(SendMessage(client, WM_MDIGETACTIVE, 0, 0)), b);
    EXPECT_EQ(GetWindowLongPtr(a, GWLP_ID), 500);
    // The list: a separator, then each child, the active one checked.
    ASSERT_EQ(GetMenuItemCount(windows), own + 3);
    char text[64];
    // Position own is the separator, own + 1 is Alpha and own + 2 is Beta.
    GetMenuString(windows, UINT(own + 1), text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&1 Alpha");
    EXPECT_TRUE(GetMenuState(windows, UINT(own + 2), MF_BYPOSITION) & MF_CHECKED);
    // The list's command activates; a maximized child names itself in the frame.
    SetWindowText(parent_, "Frame");
    // 500 is Alpha's id, so the frame's procedure has to pass the command on to the client, which
    // activates her window.
    DefFrameProc(parent_, client, WM_COMMAND, 500, 0);
    EXPECT_EQ(HWND(SendMessage(client, WM_MDIGETACTIVE, 0, 0)), a);
    SendMessage(client, WM_MDIMAXIMIZE, WPARAM(a), 0);
    char title[64];
    GetWindowText(parent_, title, sizeof title);
    EXPECT_STREQ(title, "Frame - [Alpha]");
    RECT ar;
    GetClientRect(a, &ar);
    // A maximized child's client area fills the whole client window, which leaves no room for its
    // own caption and border.
    EXPECT_EQ(ar.right, r.right);
    EXPECT_EQ(ar.bottom, r.bottom);
    // Activating another hands the maximized state on.
    SendMessage(client, WM_MDIACTIVATE, WPARAM(b), 0);
    EXPECT_TRUE(GetWindowLongPtr(b, GWL_STYLE) & WS_MAXIMIZE);
    EXPECT_FALSE(GetWindowLongPtr(a, GWL_STYLE) & WS_MAXIMIZE);
    // WS_CAPTION is made of two bits, one of them WS_BORDER alone, so the whole mask is compared;
    // a plain non-zero test would pass on a border without a caption.
    EXPECT_TRUE((GetWindowLongPtr(a, GWL_STYLE) & WS_CAPTION) == WS_CAPTION);
    // Tiling restores and lays them side by side; closing one activates the other.
    SendMessage(client, WM_MDITILE, MDITILE_VERTICAL, 0);
    GetWindowText(parent_, title, sizeof title);
    EXPECT_STREQ(title, "Frame");
    RECT ra, rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    // Side by side either way: which child gets the left half is left open.
    EXPECT_TRUE(ra.right <= rb.left || rb.right <= ra.left);
    SendMessage(b, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(b));
    EXPECT_EQ(HWND(SendMessage(client, WM_MDIGETACTIVE, 0, 0)), a);
    // The separator and the one child that is left.
    EXPECT_EQ(GetMenuItemCount(windows), own + 2);
}

}  // namespace
