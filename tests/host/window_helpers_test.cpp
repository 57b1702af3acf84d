/*
 * Checks the small window, dialog, palette, font and bitmap helpers against the headless window
 * system, whose display depth, system version and module path the tests set themselves. The
 * fixture resets the player around its tests and registers a plain window class, so a test creates
 * just the windows it needs. Pixels, live object counts and handles are then read back to see what
 * a helper drew, left behind or gave away. The two tests at the end do without the fixture.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/file_slots.h"
#include "host/player_globals.h"
#include "host/window_helpers.h"
#include "platform/win/system/files.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/memory_dc.h"
#include "platform/win/headless/headless.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/system/library.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "support/temp_folder.h"
#include "support/reset.h"

using namespace win;

namespace {

class WindowHelpers : public ::testing::Test {
protected:
    // Make creates its windows from this class, so the registration has to come before a test's
    // first window.
    void SetUp() override {
        ResetPlayer();
        WNDCLASS wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "HelperTest";
        RegisterClass(&wc);
    }
    void TearDown() override { ResetPlayer(); }
    HWND Make(DWORD style, int x, int y, int w, int h, HWND parent = 0) {
        return CreateWindowEx(0, "HelperTest", "", style, x, y, w, h, parent, 0, 0, nullptr);
    }
};

TEST_F(WindowHelpers, CentringKeepsTheSize) {
    // The odd starting corner shows that the window really moves: it ends at 412, 334.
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
    // Half the spare room is added to the owner's corner: (400 - 100) / 2 = 150 across and (300 -
    // 50) / 2 = 125 down.
    EXPECT_EQ(r.left, 100 + 150);
    EXPECT_EQ(r.top, 100 + 125);
    // GetWindowRect answers in screen coordinates, so a child moved to 150 inside its parent reads
    // 250. Moving it to 250, as for the popup, would read 350.
    HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 100, 50, owner);
    CenterWindowOnParent(child);
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 100 + 150);  // the child's own coordinates are its parent's client
    CenterWindowOnParent(0);       // nothing
}

TEST_F(WindowHelpers, TheModuleFolderHasNoLastBackslash) {
    // The path goes in as a host path and the folder comes out in Windows form under C:, without
    // the file name and the backslash before it.
    win::testing::SetModulePath("/srv/player/NPSWW.DLL");
    char buf[260];
    GetModuleFolder(buf);
    EXPECT_STREQ(buf, "C:\\srv\\player");
    // This path is 411 characters long. The buffer still holds the first answer, so the empty
    // string shows that a failure clears it.
    std::string longPath = "/" + std::string(400, 'a') + "/NPSWW.DLL";
    win::testing::SetModulePath(longPath.c_str());
    GetModuleFolder(buf);  // does not fit in 260 bytes: empty
    EXPECT_STREQ(buf, "");
}

TEST_F(WindowHelpers, TempFilePathsAreNewFilesInTheTemporaryFolder) {
    swtest::TempFolder tmp;
    const char* saved = std::getenv("TMPDIR");
    // The text is copied because setenv may invalidate the pointer getenv gave. After that, saved
    // only tells whether the variable was set at all.
    std::string had = saved ? saved : "";
    setenv("TMPDIR", tmp.path().c_str(), 1);
    char a[260], b[260];
    ASSERT_EQ(GetTempFilePath("SWT", a), 1);
    ASSERT_EQ(GetTempFilePath("SWT", b), 1);
    EXPECT_STRNE(a, b);
    EXPECT_EQ(std::string(a).rfind("C:\\", 0), 0u) << a;  // Windows form, as slots hold it
    char host[4096];
    ASSERT_TRUE(MapToHostPath(a, host, sizeof host));
    // The call creates the file as well as naming it, which is how a second call with the same
    // prefix can avoid the first name.
    EXPECT_TRUE(swtest::TempFolder::Exists(host));
    EXPECT_EQ(std::string(host).rfind(tmp.path() + "SWT", 0), 0u) << host;
    // With no such folder the call answers 0 and empties the buffer, which held the first path
    // until then.
    setenv("TMPDIR", (tmp.path() + "missing/").c_str(), 1);
    EXPECT_EQ(GetTempFilePath("SWT", a), 0);
    EXPECT_STREQ(a, "");
    if (saved)
        setenv("TMPDIR", had.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST_F(WindowHelpers, TheMiniCaptionIsAThirdOfACaptionPlusFour) {
    // Integer division: 19 / 3 is 6, and 4 more makes 10.
    EXPECT_EQ(GetMiniCaptionHeight(), 19 / 3 + 4);
    HWND w = Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
    const int h = GetMiniCaptionHeight();
    // Points are relative to the window and get its corner, 100, added, since the hit test takes
    // screen coordinates. The strip covers rows 0 to h - 1 over the full width. With closeOnly set
    // only the close box counts, h * 3 / 2 = 15 wide, so x 14 hits and x 15 misses.
    struct Case {
        int x, y, closeOnly, hit;
    } cases[] = {
        {0, 0, 0, 1},         {199, h - 1, 0, 1}, {50, h, 0, 0},   {h * 3 / 2 - 1, 2, 1, 1},
        {h * 3 / 2, 2, 1, 0}, {-1, 2, 0, 0},      {100, -1, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HitMiniCaption(w, MAKELPARAM(WORD(100 + c.x), WORD(100 + c.y)), c.closeOnly), c.hit)
            << c.x << "," << c.y;
    EXPECT_EQ(HitMiniCaption(0, 0, 0), 0);
}

TEST_F(WindowHelpers, CommonDialogMessagesAreRegisteredOnce) {
    RegisterFileNameOKMsg();
    RegisterLBSelChangedMsg();
    // Registered window messages are numbered from 0xC000 up. The same string gives the same
    // number each time, so asking again below shows which string each helper registered.
    EXPECT_GE(GetFileNameOKMsg(), 0xC000u);
    EXPECT_NE(GetFileNameOKMsg(), GetLBSelChangedMsg());
    EXPECT_EQ(GetFileNameOKMsg(), RegisterWindowMessage("commdlg_FileNameOK"));
    EXPECT_EQ(GetLBSelChangedMsg(), RegisterWindowMessage("commdlg_LBSelChangedNotify"));
}

TEST_F(WindowHelpers, NumberedFileFilterKeepsNamesWithADigitBeforeTheDot) {
    HWND parent = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND lb = CreateWindowEx(0, "LISTBOX", "", WS_CHILD, 0, 0, 50, 50, parent, HMENU(1), 0, nullptr);
    // The digit must stand right before the dot: x.y2.txt stays for the 2 before its last dot,
    // while .5 has nothing before its dot and noext has no dot.
    const char* names[] = {"card1.bmp", "card.bmp", "x.y2.txt", "noext", "7.a", ".5"};
    for (const char* n : names) SendMessage(lb, LB_ADDSTRING, 0, LPARAM(n));
    FilterNumberedFiles(lb);  // mode 0: nothing removed
    EXPECT_EQ(SendMessage(lb, LB_GETCOUNT, 0, 0), 6);
    gFileListFilterMode = 1;
    FilterNumberedFiles(lb);
    // The list box is not a sorted one, so the names left keep the order they were added in.
    const char* kept[] = {"card1.bmp", "x.y2.txt", "7.a"};
    ASSERT_EQ(SendMessage(lb, LB_GETCOUNT, 0, 0), 3);
    for (int i = 0; i < 3; ++i) {
        char buf[32];
        SendMessage(lb, LB_GETTEXT, i, LPARAM(buf));
        EXPECT_STREQ(buf, kept[i]);
    }

    // From here additions pass through the filtering procedure. A name without the digit is
    // refused with LB_ERR, and page3.txt gets index 3, behind the three names kept.
    SetWindowLongPtr(lb, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NumberedListBoxProc));
    EXPECT_EQ(SendMessage(lb, LB_ADDSTRING, 0, LPARAM("plain.txt")), LB_ERR);
    EXPECT_EQ(SendMessage(lb, LB_ADDSTRING, 0, LPARAM("page3.txt")), 3);
    EXPECT_EQ(SendMessage(lb, LB_GETCOUNT, 0, 0), 4);
}

TEST_F(WindowHelpers, ScreenDepthIsAskedOnceAndCachedUntilSet) {
    // Zero empties the cache, so the next GetScreenDepth asks the display. The 16 found then
    // outlives the display's change to 8.
    SetScreenDepth(0);
    SetDisplayDepth(16);
    EXPECT_EQ(GetScreenDepth(), 16);
    SetDisplayDepth(8);
    EXPECT_EQ(GetScreenDepth(), 16);  // not asked again
    SetScreenDepth(8);
    EXPECT_EQ(GetScreenDepth(), 8);
    SetScreenDepth(0);
    EXPECT_EQ(GetScreenDepth(), 8);
}

// LOGPALETTE itself has room for one entry, so a single colour needs no larger block. The caller
// deletes the palette.
HPALETTE MakeRedPalette() {
    LOGPALETTE lp;
    lp.palNumEntries = 1;
    lp.palPalEntry[0].peRed = 200;
    lp.palPalEntry[0].peGreen = 10;
    lp.palPalEntry[0].peBlue = 30;
    return CreatePalette(&lp);
}

TEST_F(WindowHelpers, PalettesAreSelectedAndRealizedOnlyOnEightBitDisplays) {
    HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    struct Case {
        int depth;
        bool realized;
    } cases[] = {{8, true}, {16, false}, {32, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        SetDisplayDepth(c.depth);
        // Drops the depth cached in the round before, so the helper sees the one just set.
        SetScreenDepth(0);
        HPALETTE pal = MakeRedPalette();
        HDC dc = GetDC(w);
        const HGDIOBJ before = GetCurrentObject(dc, OBJ_PAL);
        const int changes = win::testing::SystemPaletteChanges();
        // On an 8-bit display the answer is the palette selected before, for the caller to put
        // back. At other depths the context is left alone and the answer is the very palette
        // passed in.
        HPALETTE answer = SelectRealizePalette(dc, pal, FALSE);
        if (c.realized) {
            EXPECT_EQ(answer, before);
            EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), pal);
            EXPECT_GT(win::testing::SystemPaletteChanges(), changes);
            // The old palette goes back first, because a palette should not be deleted while a
            // context still has it selected.
            SelectPalette(dc, answer, FALSE);
        } else {
            EXPECT_EQ(answer, pal);
            EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), before);
            EXPECT_EQ(win::testing::SystemPaletteChanges(), changes);
        }
        ReleaseDC(w, dc);
        DeleteObject(pal);
    }
}

TEST_F(WindowHelpers, TheSystemFontIsTheContextsOwnAndNothingIsLeftBehind) {
    // Runs once with a player window and once with none, where GetDC(0) gives the screen's
    // context.
    for (HWND player : {Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50), HWND(0)}) {
        gPlayerWindow = player;
        const size_t live = win::testing::LiveObjectCount();
        InitSystemFont();
        EXPECT_EQ(win::testing::LiveObjectCount(), live);
        HDC dc = GetDC(player);
        // The handle is the font a fresh context already has selected. Nothing was created, so
        // there is nothing to delete.
        EXPECT_EQ(GetSystemFontHandle(), GetCurrentObject(dc, OBJ_FONT));
        ReleaseDC(player, dc);
        EXPECT_NE(GetSystemFontHandle(), 0u);
    }
    // Unlike the system font, this one is created for the caller, who must delete it.
    HFONT menu = CreateMenuFont();
    ASSERT_NE(menu, 0u);
    EXPECT_EQ(GetObjectType(menu), OBJ_FONT);
    EXPECT_TRUE(DeleteObject(menu));
}

TEST_F(WindowHelpers, CopyBitmapCopiesTheWholePicture) {
    EXPECT_EQ(CopyBitmap(0), 0u);
    for (int bpp : {1, 32}) {
        SCOPED_TRACE(bpp);
        HBITMAP original = CreateBitmap(7, 5, 1, bpp, nullptr);
        {
            MemoryDC dc(0, original);
            PatBlt(dc.get(), 0, 0, 7, 5, WHITENESS);
            // The one black pixel is in the last column and row, so a copy that stopped short
            // would lose it.
            SetPixelV(dc.get(), 6, 4, RGB(0, 0, 0));
        }
        HBITMAP copy = CopyBitmap(original);
        ASSERT_NE(copy, 0u);
        ASSERT_NE(copy, original);
        BITMAP bm;
        GetObject(copy, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, 7);
        EXPECT_EQ(bm.bmHeight, 5);
        EXPECT_EQ(bm.bmBitsPixel, bpp);
        EXPECT_EQ(win::testing::SurfaceColor(copy, 6, 4), RGB(0, 0, 0));
        EXPECT_EQ(win::testing::SurfaceColor(copy, 0, 0), RGB(255, 255, 255));
        DeleteObject(copy);
        DeleteObject(original);
    }
}

TEST_F(WindowHelpers, TheMiniCaptionStrip) {
    HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 60);
    const int h = GetMiniCaptionHeight();
    ASSERT_EQ(h, 10);  // the points below are for a 10-pixel strip, close box 15 wide
    const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0), light = RGB(192, 192, 192),
                   grey = RGB(128, 128, 128), navy = RGB(0, 0, 128);
    for (bool focused : {false, true}) {
        SCOPED_TRACE(focused);
        // The focus picks the caption colour: navy when the window has it, grey when not.
        SetFocus(focused ? w : 0);
        DrawMiniCaption(w);
        const COLORREF caption = focused ? navy : grey;
        HDC dc = GetDC(w);
        // The close box takes columns 0 to 14, its separating line column 15, and the caption
        // starts at 16. The bar's frame spans columns 4 to 10 and rows 3 to 5; its shadow is the
        // same shape moved one pixel right and down, so it shows at column 11 and row 6.
        struct Point {
            int x, y;
            COLORREF color;
        } points[] = {
            {16, 0, caption}, {99, 9, caption}, {50, 5, caption},  // the strip
            {0, 10, black},   {99, 10, black},                     // the line under it
            {50, 11, white},  {0, 11, white},                      // below: untouched
            {0, 0, light},    {14, 9, light},   {2, 5, light},     // the close box
            {15, 0, black},   {15, 9, black},                      // its separating line
            {4, 3, black},    {10, 3, black},   {4, 5, black},    {10, 5, black},
            {7, 3, black},    {7, 5, black},    {4, 4, black},    {10, 4, black},  // the bar's frame
            {5, 4, white},    {9, 4, white},                                       // inside it
            {11, 4, grey},    {11, 6, grey},    {5, 6, grey},                      // its shadow
            {3, 3, light},    {4, 6, light},    {12, 4, light},   {11, 3, light},  // around it
        };
        for (const auto& p : points) EXPECT_EQ(win::testing::SurfaceColor(dc, p.x, p.y), p.color) << p.x << "," << p.y;
        ReleaseDC(w, dc);
    }
    DrawMiniCaption(0);  // nothing
}

TEST_F(WindowHelpers, WindowsKindComesFromTheSystemVersion) {
    // The family flag matters for versions 4.0 and 3.95, where it decides between 1 and 2. Version
    // 3.10 gives 0 even with the flag set.
    struct Case {
        int major, minor;
        bool family95;
        int kind;
    } cases[] = {
        {5, 0, false, 0},  {4, 0, true, 1},  {4, 0, false, 2}, {3, 95, true, 1},
        {3, 95, false, 2}, {3, 10, true, 0}, {6, 1, false, 0},
    };
    for (const auto& c : cases) {
        win::testing::SetSystemVersion(c.major, c.minor, c.family95);
        EXPECT_EQ(GetWindowsKind(), c.kind) << c.major << "." << c.minor;
    }
}

// Ends the dialog while it is being set up, so no input is needed. A zero parameter gives 7, which
// shows that DoDialog passes 0; another value comes back as the result.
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
    // A name with no dialog template behind it gives -1.
    EXPECT_EQ(DoDialog(0, EndWith7, "NOT A DIALOG"), -1);
}

}  // namespace

namespace {

TEST(Platform, SafeReleasesAcceptNothing) {
    // A null handle counts as released, so callers need not test for one first.
    EXPECT_TRUE(SafeDeleteObject(0));
    EXPECT_TRUE(SafeDestroyCursor(0));
    EXPECT_TRUE(SafeDestroyIcon(0));
    const size_t live = win::testing::LiveObjectCount();
    win::HBRUSH brush = win::CreateSolidBrush(win::RGB(1, 2, 3));
    EXPECT_TRUE(SafeDeleteObject(brush));
    EXPECT_EQ(win::testing::LiveObjectCount(), live);
    // These are the system's shared cursor and icon, not created by the caller, and the helpers
    // still report success.
    EXPECT_TRUE(SafeDestroyCursor(win::LoadCursor(0, win::IDC_ARROW)));
    EXPECT_TRUE(SafeDestroyIcon(win::LoadIcon(0, win::IDI_HAND)));
}

TEST(Platform, ScreenRectToClientMovesBothCorners) {
    win::testing::ResetWindowSystem();
    win::WNDCLASS wc;
    wc.lpfnWndProc = win::DefWindowProc;
    wc.lpszClassName = "RectTest";
    win::RegisterClass(&wc);
    win::HWND w =
        win::CreateWindowEx(0, "RectTest", "", win::WS_POPUP | win::WS_VISIBLE, 100, 50, 200, 100, 0, 0, 0, nullptr);
    // A bare popup has no frame, so its client area starts at 100, 50. Both corners move by that
    // much: 300 becomes 200 and 140 becomes 90.
    win::RECT r{110, 70, 300, 140};
    ScreenRectToClient(w, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 200);
    EXPECT_EQ(r.bottom, 90);
    ScreenRectToClient(w, nullptr);
    // There is no fixture to clean up here, so the test removes its own window and class.
    win::testing::ResetWindowSystem();
}

}  // namespace
