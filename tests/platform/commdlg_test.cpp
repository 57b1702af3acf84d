#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/controls/commdlg.h"
#include "platform/win/headless/headless_files.h"
#include "platform/win/windows/window.h"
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
    EXPECT_EQ(gPageEnabled, (std::vector<bool>{false, false}));  // at its start and at OK
    EXPECT_TRUE(win::IsWindowEnabled(gPage));
    EXPECT_TRUE(win::IsWindowEnabled(plugin));
    // An owner that was off already stays off.
    win::EnableWindow(gPage, win::FALSE);
    EXPECT_FALSE(win::GetOpenFileName(&d.ofn));
    EXPECT_FALSE(win::IsWindowEnabled(gPage));
}

}  // namespace
