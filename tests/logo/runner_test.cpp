// The runner in the player: button texts, the workspace, the turtle's text,
// the question box, the polling of the keyboard, runs inside runs, the
// context a run holds, and a streamed stack's file writes.
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include "host/alerts.h"
#include "host/file_slots.h"
#include "host/handles.h"
#include "host/player_shell.h"
#include "logo/logo_host.h"
#include "logo/logo_io.h"
#include "logo/logo_run.h"
#include "logo/logo_turtle.h"
#include "logo/logo_workspace.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/headless.h"
#include "platform/win/system/memory.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "support/temp_folder.h"
#include "turtle_fixture.h"

namespace turtle_test {
namespace {

Handle TextHandle(const std::string& text) {
    Handle h = NewHandle(static_cast<uint32_t>(text.size()));
    if (!text.empty()) std::memcpy(HLock(h), text.data(), text.size());
    HUnlock(h);
    return h;
}

std::string HandleText(Handle h) {
    if (!h) return "<none>";
    std::string s(reinterpret_cast<const char*>(HLock(h)), GetHandlSize(h));
    HUnlock(h);
    return s;
}

using RunnerTest = TurtleTest;

TEST_F(RunnerTest, AnEmptyLineBetweenTwoIsSkipped) {
    EXPECT_EQ(Run("FD 10\n\nRT 90 FD 10"), "");
    EXPECT_EQ(At(256, 162), kBlack);
    EXPECT_EQ(At(265, 161), kBlack);
    EXPECT_EQ(Run("\r\n\r\nLT 90 FD 10\r\n"), "");
    EXPECT_EQ(At(266, 155), kBlack);
}

TEST_F(RunnerTest, AnErrorStopsTheRunAndTheNextPressStartsAgain) {
    EXPECT_EQ(Run("FD 10\nNOSUCH 5\nFD 50"), "I don't know how to NOSUCH\n");
    EXPECT_EQ(At(256, 165), kBlack);
    EXPECT_EQ(At(256, 150), kWhite);
    // The turtle kept its place: the next press goes on from there.
    EXPECT_EQ(Run("FD 10"), "");
    EXPECT_EQ(At(256, 152), kBlack);
    EXPECT_EQ(Say("SHOW YCOR"), "20\n");
}

TEST_F(RunnerTest, ProceduresLastUntilAnotherStackWithAWorkspaceOpens) {
    EXPECT_EQ(Run("TO SQ :N\nREPEAT 4 [FD :N RT 90]\nEND\nSQ 20"), "");
    EXPECT_EQ(At(276, 160), kBlack);
    EXPECT_EQ(Say("SQ 5 SHOW HEADING"), "0\n");
    Handle other = TextHandle("MAKE \"OTHER 1");
    LoadLogoWorkspace(window_, other);
    DisposeHandle(other);
    EXPECT_EQ(Say("SQ 5"), "I don't know how to SQ\n");
    EXPECT_EQ(Say("SHOW :OTHER"), "1\n");
}

TEST_F(RunnerTest, AStackOpeningPutsTheTurtleBackHome) {
    Run("FD 30 RT 90 SETPC 2");
    LoadLogoWorkspace(window_, 0);
    EXPECT_EQ(gPluginTurtle, nullptr);
    EXPECT_EQ(Say("SHOW POS SHOW HEADING SHOW PENCOLOR"), "[0 0]\n0\n0\n");
}

// The standalone player fits its window to the card after the stack's
// workspace is loaded: the turtle's home is the fitted window's centre.
TEST_F(RunnerTest, TheTurtleIsHomeAtTheCentreOfTheWindowFittedAfterTheLoad) {
    win::MoveWindow(window_, 0, 0, 518, 348, win::FALSE);
    Handle workspace = TextHandle("MAKE \"A 1\rSETPC 2");
    LoadLogoWorkspace(window_, workspace);
    DisposeHandle(workspace);
    win::MoveWindow(window_, 0, 0, 512, 342, win::FALSE);
    Fill(kWhite);
    EXPECT_EQ(Run("FD 10"), "");
    EXPECT_EQ(At(kHomeX, kHomeY - 5), kBlack);
    EXPECT_EQ(CountNot(kWhite), 10);
    EXPECT_EQ(Say("SHOW :A SHOW POS"), "1\n[0 10]\n");
}

TEST_F(RunnerTest, PrintedTextIsDrawnAtTheTurtleInTwips) {
    EXPECT_EQ(Run("PR \"HELLO"), "");
    ASSERT_NE(gPluginTurtle, nullptr);
    // At 96 pixels an inch a pixel is 15 twips, and y runs upwards.
    EXPECT_EQ(gPluginTurtle->textTurtleX, kHomeX);
    EXPECT_EQ(gPluginTurtle->textTurtleY, kHomeY);
    EXPECT_EQ(gPluginTurtle->textX, kHomeX * 15);
    EXPECT_LT(gPluginTurtle->textY, -kHomeY * 15);
    EXPECT_EQ((-kHomeY * 15 - gPluginTurtle->textY) % 15, 0);
    int lineHeight = -kHomeY * 15 - gPluginTurtle->textY;
    // Black text pixels lie right of and below the turtle, within the line.
    int inked = 0;
    for (int y = kHomeY; y < kHomeY + lineHeight / 15; y++)
        for (int x = kHomeX; x < kHomeX + 100; x++) inked += At(x, y) == kBlack;
    EXPECT_GT(inked, 10);
    EXPECT_EQ(CountNot(kWhite), inked);
    // Printed twice without a move, the text goes on from where it ended.
    Run("TYPE \"A");
    int32_t afterA = gPluginTurtle->textX;
    EXPECT_GT(afterA, kHomeX * 15);
    Run("TYPE \"A");
    EXPECT_EQ(gPluginTurtle->textX - afterA, afterA - kHomeX * 15);
    Run("FD 50 TYPE \"A");
    EXPECT_EQ(gPluginTurtle->textY, -(kHomeY - 50) * 15);
    EXPECT_EQ(gPluginTurtle->textX, afterA);
}

TEST_F(RunnerTest, TheQuestionBoxLiesAtItsRectangleAndGivesTheTypedText) {
    win::RECT client{};
    std::string prompt;
    win::headless::PushDialogScript("#106", [&](win::HWND dialog) {
        win::GetClientRect(dialog, &client);
        win::POINT at{0, 0};
        win::ClientToScreen(dialog, &at);
        win::OffsetRect(&client, at.x, at.y);
        char text[64] = {};
        win::GetDlgItemText(dialog, 1005, text, sizeof text);
        prompt = text;
        win::SetDlgItemText(dialog, 1004, "FORTY TWO");
        win::PostMessage(dialog, win::WM_COMMAND, win::IDOK, 0);
    });
    EXPECT_EQ(Run("SETRWPROMPT \"NAME? MAKE \"ANSWER READLIST"), "");
    EXPECT_EQ(Say("SHOW :ANSWER"), "[FORTY TWO]\n");
    EXPECT_EQ(client.left, 50);
    EXPECT_EQ(client.top, 50);
    EXPECT_EQ(client.right - client.left, 334);
    EXPECT_EQ(client.bottom - client.top, 131);
    EXPECT_EQ(prompt, "NAME?");
    // Nothing typed, and Escape: the empty word.
    win::headless::PushDialogScript(
        "#106", [](win::HWND dialog) { win::PostMessage(dialog, win::WM_COMMAND, win::IDCANCEL, 0); });
    Run("MAKE \"ANSWER READWORD");
    EXPECT_EQ(Say("SHOW EMPTYP :ANSWER"), "TRUE\n");
}

TEST_F(RunnerTest, SetRwRectPlacesTheNextQuestionOnceInTurtleCoordinates) {
    std::vector<win::RECT> shown;
    for (int i = 0; i < 2; i++)
        win::headless::PushDialogScript("#106", [&](win::HWND dialog) {
            win::RECT r;
            win::GetClientRect(dialog, &r);
            win::POINT at{0, 0};
            win::ClientToScreen(dialog, &at);
            win::OffsetRect(&r, at.x, at.y);
            shown.push_back(r);
            win::PostMessage(dialog, win::WM_COMMAND, win::IDOK, 0);
        });
    EXPECT_EQ(Run("SETRWRECT [-100 50 100 -50] MAKE \"A READWORD MAKE \"B READWORD"), "");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].left, kHomeX - 100);
    EXPECT_EQ(shown[0].top, kHomeY - 50);
    EXPECT_EQ(shown[0].right, kHomeX + 100);
    EXPECT_EQ(shown[0].bottom, kHomeY + 50);
    EXPECT_EQ(shown[1].left, 50);
    EXPECT_EQ(shown[1].top, 50);
}

// The Escape test and READCHAR take keyboard messages only: a paint, a
// timer or the browser's own message stays queued for its owner.
TEST_F(RunnerTest, EscapeStopsALoopAndLeavesOtherMessagesQueued) {
    constexpr win::UINT kBrowserMessage = win::WM_USER + 40;
    win::PostMessage(window_, kBrowserMessage, 7, 0);
    win::PostMessage(window_, win::WM_KEYDOWN, win::VK_ESCAPE, 0);
    EXPECT_EQ(Run("REPEAT 100000 [FD 1 BK 1]\nFD 50"), "");
    EXPECT_EQ(At(256, 150), kWhite);
    win::MSG m;
    ASSERT_TRUE(win::PeekMessage(&m, 0, kBrowserMessage, kBrowserMessage, win::PM_REMOVE));
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_FALSE(win::PeekMessage(&m, 0, win::WM_KEYDOWN, win::WM_KEYDOWN, win::PM_NOREMOVE));
    // Escape taken, the next run goes on.
    EXPECT_EQ(Run("FD 50"), "");
    EXPECT_EQ(At(256, 150), kBlack);
}

TEST_F(RunnerTest, ReadCharTakesKeysOnlyAndKeyPendingRemovesNothing) {
    constexpr win::UINT kBrowserMessage = win::WM_USER + 41;
    win::PostMessage(window_, kBrowserMessage, 1, 0);
    win::PostMessage(window_, win::WM_KEYUP, 'Q', 0);
    win::PostMessage(window_, win::WM_CHAR, 'x', 0);
    EXPECT_EQ(Say("SHOW KEYP SHOW KEYP SHOW READCHAR SHOW KEYP"), "TRUE\nTRUE\nx\nFALSE\n");
    win::MSG m;
    EXPECT_TRUE(win::PeekMessage(&m, 0, kBrowserMessage, kBrowserMessage, win::PM_REMOVE));
    // No key will ever come: the run ends instead of waiting for ever.
    EXPECT_EQ(Say("SHOW READCHAR\nSHOW \"NEVER"), "\n");
}

TEST_F(RunnerTest, TheMouseIsAskedInTurtleCoordinates) {
    win::SetCursorPos(300, 100);
    EXPECT_EQ(Say("SHOW MOUSE SHOW BUTTONP"), "[44 71]\nFALSE\n");
}

// A button run inside a WAIT (its timer, a box) gives the outer run back its
// text, console, turtle and context.
win::LRESULT NestingProc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) {
    if (m == win::WM_USER + 42) {
        Handle inner = TextHandle("FD 10\nPR \"INNER\nNOSUCH");
        RunLogoAction(w, &inner, 0, nullptr);
        DisposeHandle(inner);
        return 0;
    }
    if (m == win::WM_USER + 43) {
        PointTurtleAtOffscreen(static_cast<win::HDC>(wp));
        return 0;
    }
    if (m == win::WM_USER + 44) {
        // A button inside the wait that opens another stack while it runs.
        win::PostMessage(w, win::WM_USER + 45, 0, 0);
        Handle inner = TextHandle("WAIT 2\nFD 5");
        RunLogoAction(w, &inner, 0, nullptr);
        DisposeHandle(inner);
        return 0;
    }
    if (m == win::WM_USER + 45) {
        Handle workspace = TextHandle("MAKE \"OPENED 1");
        LoadLogoWorkspace(w, workspace);
        DisposeHandle(workspace);
        return 0;
    }
    return win::DefWindowProc(w, m, wp, lp);
}

TEST_F(RunnerTest, ARunInsideARunGivesTheOuterOneItsStateBack) {
    win::SetWindowLongPtr(window_, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(NestingProc));
    win::PostMessage(window_, win::WM_USER + 42, 0, 0);
    EXPECT_EQ(Run("WAIT 2\nMAKE \"AFTER \"OUTER\nFD 5"), "I don't know how to NOSUCH\n");
    EXPECT_EQ(Say("SHOW :AFTER SHOW YCOR"), "OUTER\n15\n");
    // The outer run drew after the inner one ended, with its own context.
    EXPECT_EQ(At(256, 157), kBlack);
    ASSERT_NE(gPluginTurtle, nullptr);
    EXPECT_EQ(gPluginTurtle->dc, 0u);
}

// Another stack opened by a run inside a run takes the turtle away: the
// outer runs go on without it, drawing nothing, and hold no context.
TEST_F(RunnerTest, AStackOpenedByARunInsideARunLeavesTheOuterRunsNoTurtle) {
    win::SetWindowLongPtr(window_, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(NestingProc));
    Run("FD 1");
    size_t objects = win::testing::LiveObjectCount();
    win::PostMessage(window_, win::WM_USER + 44, 0, 0);
    EXPECT_EQ(Run("WAIT 2\nFD 20\nMAKE \"AFTER 1"), "");
    EXPECT_EQ(Say("SHOW :OPENED SHOW :AFTER"), "1\n1\n");
    EXPECT_EQ(CountNot(kWhite), 1);
    EXPECT_EQ(win::testing::LiveObjectCount(), objects);
    ASSERT_NE(gPluginTurtle, nullptr);
    EXPECT_EQ(gPluginTurtle->dc, 0u);
}

// A run that drew offscreen ends with the window's context released and the
// offscreen one left to its owner.
TEST_F(RunnerTest, ARunThatDrewOffscreenEndsHoldingNoContext) {
    win::SetWindowLongPtr(window_, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(NestingProc));
    win::HDC screen = win::GetDC(window_);
    win::HDC memory = win::CreateCompatibleDC(screen);
    win::HBITMAP bitmap = win::CreateCompatibleBitmap(screen, 512, 342);
    win::HGDIOBJ old = win::SelectObject(memory, bitmap);
    win::ReleaseDC(window_, screen);
    Run("FD 1");
    size_t objects = win::testing::LiveObjectCount();
    win::PostMessage(window_, win::WM_USER + 43, memory, 0);
    EXPECT_EQ(Run("WAIT 2\nFD 20"), "");
    EXPECT_EQ(win::testing::LiveObjectCount(), objects);
    EXPECT_EQ(win::GetObjectType(memory), win::OBJ_MEMDC);
    EXPECT_EQ(gPluginTurtle->dc, 0u);
    EXPECT_EQ(gDrewOffscreen, 0);
    // The line went into the offscreen picture, not the window.
    EXPECT_EQ(At(256, 165), kWhite);
    EXPECT_EQ(win::testing::SurfaceColor(memory, 256, 165), 0u);
    // The next run draws on the window again.
    Run("FD 10");
    EXPECT_EQ(At(256, 145), kBlack);
    win::SelectObject(memory, old);
    win::DeleteObject(bitmap);
    win::DeleteDC(memory);
}

TEST_F(RunnerTest, TheWorkspaceTextHoldsNamesPropertiesAndProceduresWithCrLineEnds) {
    EXPECT_EQ(Say("MAKE \"X 5\nPPROP \"P \"A 1\nTO SQ :N\nFD :N\nEND"), "");
    Handle h = GetWorkspaceText();
    EXPECT_EQ(HandleText(h), "MAKE \"X 5\r\rSETPLIST \"P [A 1]\r\rTO SQ :N\rFD :N\rEND\r");
    // Taking the text erased the workspace; loading it brings it back.
    EXPECT_EQ(Say("SHOW NAMEP \"X"), "FALSE\n");
    LoadLogoWorkspace(window_, h);
    EXPECT_EQ(Say("SHOW :X SHOW GPROP \"P \"A SQ 7 SHOW YCOR"), "5\n1\n7\n");
    DisposeHandle(h);
}

// No memory for the text's handle: StackLogo's own box says so, and the
// workspace is erased all the same.
TEST_F(RunnerTest, NoMemoryForTheWorkspaceTextIsStackLogosOwnBox) {
    EXPECT_EQ(Say("MAKE \"X 5"), "");
    size_t boxes = win::headless::MessageBoxLog().size();
    win::testing::SetGlobalMemoryLimit(win::testing::GlobalBytesInUse() + 4096);
    Handle h = GetWorkspaceText();
    win::testing::SetGlobalMemoryLimit(0);
    EXPECT_EQ(h, 0u);
    const auto& log = win::headless::MessageBoxLog();
    ASSERT_EQ(log.size(), boxes + 1);
    EXPECT_EQ(log.back().text, "Out of memory");
    EXPECT_EQ(log.back().caption, "StackLogo");
    EXPECT_EQ(log.back().type, win::MB_OK | win::MB_ICONEXCLAMATION | win::MB_TASKMODAL);
    EXPECT_EQ(Say("SHOW NAMEP \"X"), "FALSE\n");
}

TEST_F(RunnerTest, AnEmptyWorkspaceGivesAnEmptyText) {
    Handle h = GetWorkspaceText();
    EXPECT_EQ(HandleText(h), "\r\r");
    DisposeHandle(h);
}

TEST_F(RunnerTest, NothingIsPrintedWhileAWorkspaceLoads) {
    Handle h = TextHandle("PR \"LOUD\rMAKE \"Y 3");
    LoadLogoWorkspace(window_, h);
    DisposeHandle(h);
    EXPECT_EQ(CountNot(kWhite), 0);
    EXPECT_EQ(Say("SHOW :Y"), "3\n");
}

class StreamedWrites : public TurtleTest {
protected:
    void SetUp() override {
        TurtleTest::SetUp();
        InitFileSlots();
        char windowsPath[260];
        ASSERT_TRUE(win::MapFromHostPath((folder_ / "stack.skx").c_str(), windowsPath, sizeof windowsPath));
        SetSlotPath(1, windowsPath);
    }
    // Answers the question before the first write: button 1 is Yes.
    void Answer(int button) {
        win::headless::PushDialogScript("DOGIEHELP", [button](win::HWND dialog) {
            win::PostMessage(dialog, win::WM_COMMAND, kAlertButton1 + button - 1, 0);
        });
    }
    swtest::TempFolder folder_;
};

TEST_F(StreamedWrites, AreRefusedUnlessTheUserSaysYesOncePerStack) {
    EXPECT_EQ(Run("OPEN \"NEW.TXT"), "OPEN doesn't like \"NEW.TXT as input\n");
    EXPECT_FALSE(swtest::TempFolder::Exists(folder_ / "NEW.TXT"));
    // Asked once: the refusal holds for the stack without asking again.
    size_t dialogs = win::headless::DialogLog().size();
    EXPECT_EQ(Run("ERASEFILE \"OLD.TXT"), "ERASEFILE doesn't like \"OLD.TXT as input\n");
    EXPECT_EQ(Run("SAVE \"WS.TXT"), "SAVE doesn't like \"WS.TXT as input\n");
    EXPECT_EQ(win::headless::DialogLog().size(), dialogs);
    // Reading is never asked about.
    folder_.Write("READ.TXT", "HELLO\n");
    EXPECT_EQ(Say("OPEN \"READ.TXT SETREAD \"READ.TXT SHOW READWORD"), "HELLO\n");
    // Another stack asks again.
    LoadLogoWorkspace(window_, 0);
    Answer(1);
    EXPECT_EQ(Run("OPEN \"NEW.TXT SETWRITE \"NEW.TXT PR \"HI CLOSE \"NEW.TXT"), "");
    EXPECT_EQ(swtest::TempFolder::Read(folder_ / "NEW.TXT"), "HI\r");
}

TEST_F(StreamedWrites, AStackFromDiskIsAskedOnceTooAndNeverWritesItsOwnFile) {
    folder_.Write("stack.skx", "STACK");
    ASSERT_EQ(link((folder_ / "stack.skx").c_str(), (folder_ / "same.skx").c_str()), 0);
    // The standalone player opened it from a folder of the user's.
    gFrameWindow = window_;
    LoadLogoWorkspace(window_, 0);
    size_t dialogs = win::headless::DialogLog().size();
    EXPECT_EQ(Run("SAVE \"WS.TXT"), "SAVE doesn't like \"WS.TXT as input\n");
    EXPECT_EQ(Run("OPEN \"NEW.TXT"), "OPEN doesn't like \"NEW.TXT as input\n");
    EXPECT_EQ(win::headless::DialogLog().size(), dialogs + 1);
    EXPECT_FALSE(swtest::TempFolder::Exists(folder_ / "WS.TXT"));
    // Allowed, it still keeps off the stack's file by any name.
    LoadLogoWorkspace(window_, 0);
    Answer(1);
    EXPECT_EQ(Run("OPEN \"stack.skx"), "Can't read from \"stack.skx\n");
    EXPECT_EQ(Run("OPEN \"same.skx"), "Can't read from \"same.skx\n");
    EXPECT_EQ(Run("SAVE \"stack.skx"), "Can't write to \"stack.skx\n");
    EXPECT_EQ(Run("ERASEFILE \"same.skx"), "Disk IO Error\n");
    EXPECT_EQ(Say("SHOW FILEP \"stack.skx"), "TRUE\n");
    EXPECT_EQ(swtest::TempFolder::Read(folder_ / "stack.skx"), "STACK");
    EXPECT_EQ(Run("SAVE \"WS.TXT"), "");
    EXPECT_TRUE(swtest::TempFolder::Exists(folder_ / "WS.TXT"));
    gFrameWindow = 0;
}

}  // namespace
}  // namespace turtle_test
