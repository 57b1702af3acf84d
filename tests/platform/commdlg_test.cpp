#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/controls/commdlg.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/headless/event_script.h"
#include "platform/win/headless/headless_files.h"
#include "platform/win/system/clock.h"
#include "platform/win/system/files.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "support/temp_folder.h"
#include "window_fixture.h"

namespace {

std::vector<std::string> gSeen;

win::UINT_PTR RefuseBak(win::HWND, win::UINT msg, win::WPARAM, win::LPARAM lp) {
    auto* note = reinterpret_cast<win::OFNOTIFY*>(lp);
    if (msg != win::OFN_NOTIFY_MESSAGE) return 0;
    gSeen.push_back(note->code == win::CDN_INITDONE ? "init" : std::string("ok:") + note->lpOFN->lpstrFile);
    return note->code == win::CDN_FILEOK && std::string(note->lpOFN->lpstrFile).ends_with(".bak");
}

struct Dialog {
    char file[260] = "suggest.txt";
    char title[64] = {};
    win::OPENFILENAME ofn;
    Dialog() {
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = sizeof title;
        ofn.lpstrFilter = "Text Files\0*.txt\0";
        ofn.lpstrTitle = "Please name this Text file";
        ofn.Flags = win::OFN_EXPLORER | win::OFN_ENABLEHOOK;
        ofn.lpfnHook = RefuseBak;
    }
};

TEST(FileDialogs, HookRefusalKeepsTheDialogOpenForTheNextAnswer) {
    win::headless::ClearFileDialogScript();
    gSeen.clear();
    win::headless::PushFileDialogAnswer("C:\\docs\\a.bak");
    win::headless::PushFileDialogAnswer("C:\\docs\\Notes.txt");
    Dialog d;
    ASSERT_TRUE(win::GetSaveFileName(&d.ofn));
    EXPECT_STREQ(d.file, "C:\\docs\\Notes.txt");
    EXPECT_STREQ(d.title, "Notes.txt");
    EXPECT_EQ(d.ofn.nFileOffset, 8);
    EXPECT_EQ(d.ofn.nFileExtension, 14);
    EXPECT_EQ(gSeen, (std::vector<std::string>{"init", "ok:C:\\docs\\a.bak", "ok:C:\\docs\\Notes.txt"}));
    ASSERT_EQ(win::headless::FileDialogLog().size(), 1u);
    const auto& shown = win::headless::FileDialogLog()[0];
    EXPECT_TRUE(shown.save);
    EXPECT_EQ(shown.initialFile, "suggest.txt");
    EXPECT_EQ(shown.filter, "Text Files|*.txt|");
}

TEST(FileDialogs, CancelAndNothingPending) {
    win::headless::ClearFileDialogScript();
    Dialog d;
    EXPECT_FALSE(win::GetOpenFileName(&d.ofn));  // nothing scripted
    win::headless::PushFileDialogAnswer("");
    EXPECT_FALSE(win::GetOpenFileName(&d.ofn));
    EXPECT_EQ(win::CommDlgExtendedError(), 0u);
    win::headless::PushFileDialogAnswer("C:\\docs\\a.bak");  // refused, then nothing left
    EXPECT_FALSE(win::GetOpenFileName(&d.ofn));
}

TEST(FileDialogs, DefaultExtensionAndBufferTooSmall) {
    win::headless::ClearFileDialogScript();
    Dialog d;
    d.ofn.lpstrDefExt = "skx";
    win::headless::PushFileDialogAnswer("C:\\st\\home");
    ASSERT_TRUE(win::GetOpenFileName(&d.ofn));
    EXPECT_STREQ(d.file, "C:\\st\\home.skx");
    d.ofn.nMaxFile = 8;
    win::headless::PushFileDialogAnswer("C:\\st\\home.skx");
    EXPECT_FALSE(win::GetOpenFileName(&d.ofn));
    EXPECT_EQ(win::CommDlgExtendedError(), win::FNERR_BUFFERTOOSMALL);
}

// The dialog as its user sees it: the folder's sub-folders and the files of
// the filter, a click in the list and typed names, on the event script.
class FileDialogByHand : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        disk.Write("a.txt", "a");
        disk.Write("b.txt", "b");
        disk.Write("picture.bmp", "p");
        disk.Write("sub/c.txt", "c");
        ASSERT_TRUE(win::MapFromHostPath(disk.path().c_str(), folder, sizeof folder));
        // The script's points are the screen's: the player window is at 0, 0.
        player = MakeWindow(win::WS_POPUP | win::WS_VISIBLE, 0, 0, 100, 100);
        win::script::SetPlayerWindow(player);
        win::script::SetPathMapper(nullptr);
    }
    void TearDown() override {
        win::backend::SetBackend(nullptr);
        WindowTest::TearDown();
    }

    static win::UINT_PTR Watch(win::HWND, win::UINT msg, win::WPARAM, win::LPARAM lp) {
        auto* note = reinterpret_cast<win::OFNOTIFY*>(lp);
        if (msg != win::OFN_NOTIFY_MESSAGE || note->code != win::CDN_INITDONE) return 0;
        sShown = note->hwndFrom;
        win::GetWindowRect(win::GetDlgItem(sShown, 1120), &sList);
        sRowHeight = int(win::SendDlgItemMessage(sShown, 1120, win::LB_GETITEMHEIGHT, 0, 0));
        sLines.clear();
        const int count = int(win::SendDlgItemMessage(sShown, 1120, win::LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char line[win::MAX_PATH] = "";
            win::SendDlgItemMessage(sShown, 1120, win::LB_GETTEXT, win::WPARAM(i), win::LPARAM(line));
            sLines.push_back(line);
        }
        return 0;
    }

    // Runs an open dialog on the folder with the script's commands; the
    // chosen path, or "(cancel)".
    std::string Open(const std::string& commands) {
        std::vector<win::script::Command> script;
        std::string error;
        EXPECT_TRUE(win::script::ReadScript(commands, &script, &error)) << error;
        win::script::UseScript(std::move(script));
        char file[260] = "";
        win::OPENFILENAME ofn;
        ofn.hwndOwner = player;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrFilter = "Text Files (*.txt)\0*.txt\0All\0*\0";
        ofn.lpstrInitialDir = folder;
        ofn.Flags = win::OFN_EXPLORER | win::OFN_ENABLEHOOK | win::OFN_FILEMUSTEXIST;
        ofn.lpfnHook = Watch;
        // The script begins with the program's first wait, at its first
        // command (a wait), before the dialog shows.
        win::PlatformWait(win::WaitKind::Input, 0);
        return win::GetOpenFileName(&ofn) ? file : "(cancel)";
    }

    // The centre of line `row` of the dialog's list, on the screen.
    static std::string RowPoint(int row) {
        return std::to_string(sList.left + 30) + " " +
               std::to_string(sList.top + 2 + row * sRowHeight + sRowHeight / 2);
    }

    swtest::TempFolder disk;
    char folder[win::MAX_PATH] = {};
    win::HWND player = 0;
    static inline win::HWND sShown = 0;
    static inline win::RECT sList{};
    static inline int sRowHeight = 0;
    static inline std::vector<std::string> sLines;
};

TEST_F(FileDialogByHand, TheListShowsSubFoldersAndTheFilesOfTheFilter) {
    sShown = 0;
    // Looked at as it shows, then left by Escape.
    EXPECT_EQ(Open("wait 1\nkey Escape\n"), "(cancel)");
    ASSERT_NE(sShown, 0u);
    EXPECT_FALSE(win::IsWindow(sShown));
    EXPECT_EQ(sLines, (std::vector<std::string>{"[sub]", "a.txt", "b.txt"}));
}

TEST_F(FileDialogByHand, AClickInTheListAndEnterChooseAFile) {
    sShown = 0;
    Open("wait 1\nkey Escape\n");  // where the dialog stands
    ASSERT_NE(sShown, 0u);
    // Lines: [sub], a.txt, b.txt.
    EXPECT_EQ(Open("wait 1\nclick " + RowPoint(2) + "\nkey Enter\n"), std::string(folder) + "b.txt");
    EXPECT_EQ(Open("wait 1\ndblclick " + RowPoint(1) + "\n"), std::string(folder) + "a.txt");
}

TEST_F(FileDialogByHand, TypedNamesEnterFoldersAndChooseFiles) {
    EXPECT_EQ(Open("wait 1\ntype sub\nkey Enter\ntype c.txt\nkey Enter\n"), std::string(folder) + "sub\\c.txt");
    // A name that is not there keeps the dialog up (and says so); Escape leaves.
    EXPECT_EQ(Open("wait 1\ntype none.txt\nkey Enter\nanswer OK\nkey Escape\n"), "(cancel)");
    // A path typed whole is taken as it is.
    EXPECT_EQ(Open("wait 1\ntype " + std::string(folder) + "a.txt\nkey Enter\n"), std::string(folder) + "a.txt");
    // A `file` answer still works on the dialog that is up.
    EXPECT_EQ(Open("wait 1\nwait 10\nfile " + disk / "b.txt" + "\n"), disk / "b.txt");
}

// The dialog is modal: the top-level window of its owner is off while it is
// up, so a click on the owner's page runs nothing under it.
class FileDialogOwner : public wintest::WindowTest {};

win::HWND gPage = 0;
std::vector<bool> gPageEnabled;

win::UINT_PTR NotePage(win::HWND, win::UINT msg, win::WPARAM, win::LPARAM) {
    if (msg == win::OFN_NOTIFY_MESSAGE) gPageEnabled.push_back(win::IsWindowEnabled(gPage) != 0);
    return 0;
}

TEST_F(FileDialogOwner, ItsTopLevelWindowIsOffWhileItIsUp) {
    win::headless::ClearFileDialogScript();
    gPage = MakeWindow();
    win::HWND plugin = MakeWindow(win::WS_CHILD | win::WS_VISIBLE, 10, 10, 100, 100, gPage);
    gPageEnabled.clear();
    Dialog d;
    d.ofn.hwndOwner = plugin;
    d.ofn.lpfnHook = NotePage;
    win::headless::PushFileDialogAnswer("C:\\docs\\Notes.txt");
    ASSERT_TRUE(win::GetOpenFileName(&d.ofn));
    // Made first, then modal: from then on, at OK too, the page is off.
    EXPECT_EQ(gPageEnabled, (std::vector<bool>{true, false}));  // as it is made, and at OK
    EXPECT_TRUE(win::IsWindowEnabled(gPage));
    EXPECT_TRUE(win::IsWindowEnabled(plugin));
    // An owner that was off already stays off.
    win::EnableWindow(gPage, win::FALSE);
    EXPECT_FALSE(win::GetOpenFileName(&d.ofn));
    EXPECT_FALSE(win::IsWindowEnabled(gPage));
}

}  // namespace
