#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/player_globals.h"
#include "host/window_helpers.h"
#include "platform/win/files.h"
#include "platform/win/headless.h"
#include "platform/win/window.h"

using namespace win;

namespace {

class WindowHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        win::testing::ResetWindowSystem();
        headless::ClearScript();
        WNDCLASS wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "HelperTest";
        RegisterClass(&wc);
    }
    void TearDown() override {
        win::testing::ResetWindowSystem();
        win::testing::SetModulePath(nullptr);
        gFileListFilterMode = 0;
    }
    HWND Make(DWORD style, int x, int y, int w, int h, HWND parent = 0) {
        return CreateWindowEx(0, "HelperTest", "", style, x, y, w, h, parent, 0, 0, nullptr);
    }
};

TEST_F(WindowHelpers, CentringKeepsTheSize) {
    HWND w = Make(WS_POPUP | WS_VISIBLE, 3, 4, 200, 100);
    CenterWindowOnScreen(w);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, (1024 - 200) / 2);
    EXPECT_EQ(r.top, (768 - 100) / 2);
    EXPECT_EQ(r.right - r.left, 200);

    HWND owner = Make(WS_POPUP | WS_VISIBLE, 100, 100, 400, 300);
    HWND owned = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 50, owner);
    CenterWindowOnParent(owned);
    GetWindowRect(owned, &r);
    EXPECT_EQ(r.left, 100 + 150);
    EXPECT_EQ(r.top, 100 + 125);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 100, 50, owner);
    CenterWindowOnParent(child);
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 100 + 150);  // the child's own coordinates are its parent's client
    CenterWindowOnParent(0);       // nothing
}

TEST_F(WindowHelpers, TheModuleFolderHasNoLastBackslash) {
    win::testing::SetModulePath("/srv/player/NPSWW.DLL");
    char buf[260];
    GetModuleFolder(buf);
    EXPECT_STREQ(buf, "C:\\srv\\player");
    std::string longPath = "/" + std::string(400, 'a') + "/NPSWW.DLL";
    win::testing::SetModulePath(longPath.c_str());
    GetModuleFolder(buf);  // does not fit in 260 bytes: empty
    EXPECT_STREQ(buf, "");
}

TEST_F(WindowHelpers, TheMiniCaptionIsAThirdOfACaptionPlusFour) {
    EXPECT_EQ(GetMiniCaptionHeight(), 19 / 3 + 4);
    HWND w = Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
    const int h = GetMiniCaptionHeight();
    struct Case {
        int x, y, closeOnly, hit;
    } cases[] = {
        {0, 0, 0, 1}, {199, h - 1, 0, 1}, {50, h, 0, 0},  {h * 3 / 2 - 1, 2, 1, 1},
        {h * 3 / 2, 2, 1, 0}, {-1, 2, 0, 0}, {100, -1, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HitMiniCaption(w, MAKELPARAM(WORD(100 + c.x), WORD(100 + c.y)), c.closeOnly), c.hit)
            << c.x << "," << c.y;
    EXPECT_EQ(HitMiniCaption(0, 0, 0), 0);
}

TEST_F(WindowHelpers, CommonDialogMessagesAreRegisteredOnce) {
    RegisterFileNameOKMsg();
    RegisterLBSelChangedMsg();
    EXPECT_GE(GetFileNameOKMsg(), 0xC000u);
    EXPECT_NE(GetFileNameOKMsg(), GetLBSelChangedMsg());
    EXPECT_EQ(GetFileNameOKMsg(), RegisterWindowMessage("commdlg_FileNameOK"));
    EXPECT_EQ(GetLBSelChangedMsg(), RegisterWindowMessage("commdlg_LBSelChangedNotify"));
}

TEST_F(WindowHelpers, NumberedFileFilterKeepsNamesWithADigitBeforeTheDot) {
    HWND parent = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND lb = CreateWindowEx(0, "LISTBOX", "", WS_CHILD, 0, 0, 50, 50, parent, HMENU(1), 0, nullptr);
    const char* names[] = {"card1.bmp", "card.bmp", "x.y2.txt", "noext", "7.a", ".5"};
    for (const char* n : names) SendMessage(lb, LB_ADDSTRING, 0, LPARAM(n));
    FilterNumberedFiles(lb);  // mode 0: nothing removed
    EXPECT_EQ(SendMessage(lb, LB_GETCOUNT, 0, 0), 6);
    gFileListFilterMode = 1;
    FilterNumberedFiles(lb);
    const char* kept[] = {"card1.bmp", "x.y2.txt", "7.a"};
    ASSERT_EQ(SendMessage(lb, LB_GETCOUNT, 0, 0), 3);
    for (int i = 0; i < 3; ++i) {
        char buf[32];
        SendMessage(lb, LB_GETTEXT, i, LPARAM(buf));
        EXPECT_STREQ(buf, kept[i]);
    }

    SetWindowLongPtr(lb, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NumberedListBoxProc));
    EXPECT_EQ(SendMessage(lb, LB_ADDSTRING, 0, LPARAM("plain.txt")), LB_ERR);
    EXPECT_EQ(SendMessage(lb, LB_ADDSTRING, 0, LPARAM("page3.txt")), 3);
    EXPECT_EQ(SendMessage(lb, LB_GETCOUNT, 0, 0), 4);
}

TEST_F(WindowHelpers, ScreenDepthIsCachedUntilSet) {
    SetScreenDepth(0);
    EXPECT_EQ(GetScreenDepth(), 32);
    SetScreenDepth(8);
    EXPECT_EQ(GetScreenDepth(), 8);
    SetScreenDepth(0);
}

TEST_F(WindowHelpers, WindowsKindComesFromTheSystemVersion) {
    struct Case {
        int major, minor;
        bool family95;
        int kind;
    } cases[] = {
        {5, 0, false, 0}, {4, 0, true, 1}, {4, 0, false, 2}, {3, 95, true, 1},
        {3, 95, false, 2}, {3, 10, true, 0}, {6, 1, false, 0},
    };
    for (const auto& c : cases) {
        win::testing::SetSystemVersion(c.major, c.minor, c.family95);
        EXPECT_EQ(GetWindowsKind(), c.kind) << c.major << "." << c.minor;
    }
}

INT_PTR EndWith7(HWND dlg, UINT msg, WPARAM, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        EndDialog(dlg, lp == 0 ? 7 : INT_PTR(lp));
        return TRUE;
    }
    return FALSE;
}

TEST_F(WindowHelpers, DoDialogRunsALibraryDialog) {
    EXPECT_EQ(DoDialog(0, EndWith7, "DOGIEHELP"), 7);
    EXPECT_EQ(DoDialogParam(0, EndWith7, "DOGIEHELP", 9), 9);
    EXPECT_EQ(DoDialog(0, EndWith7, "NOT A DIALOG"), -1);
}

}  // namespace
