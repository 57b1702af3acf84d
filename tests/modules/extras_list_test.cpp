// The Extras: the list read from the preferences, the Extras menu, runs
// that keep an Extra loaded, stack closes, the manager's Delete and Add and
// the checks a chosen file passes before it is ever loaded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "document/card_list.h"
#include "document/resource_store.h"
#include "document/stack_resources.h"
#include "host/file_slots.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "modules/extras_list.h"
#include "platform/byte_order.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/menus.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/headless/headless.h"
#include "platform/win/headless/headless_files.h"
#include "platform/win/system/codepage.h"
#include "platform/win/system/memory.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "support/document_fixture.h"
#include "support/module_folder.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
namespace sb = stack_builder;
using namespace extras;

std::string SampleExtra() { return BuildExtrasFolder() + "/Stepper.xtr"; }

win::LRESULT PlainProc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) {
    return win::DefWindowProc(w, m, wp, lp);
}

// Gives each test a player folder of its own with an Extras folder inside, a window that can take
// the player's menu, and a record of the alerts shown. The test Extras are steered through
// environment variables and report through a log file.
class Extras : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        ASSERT_TRUE(fs::exists(BuildTestExtra("xtrprobe.xtr"))) << "the test Extras are not built";
        extras_ = folder_.MakeFolder("Extras");
        // The program slot points into the test's folder, where WritePrefs puts SWPREFS.INI and
        // where the Extras folder lies.
        SetSlotHostPath(kProgramSlot, folder_ / "NPSWW.DLL");
        ASSERT_TRUE(MapFromHostPath((folder_ / "Extras").c_str(), gFileSlots[17].path, sizeof gFileSlots[17].path));
        // The slot holds a folder path that ends in a backslash, so that a file name can follow it
        // directly.
        std::strcat(gFileSlots[17].path, "\\");
        setenv("SW_XTR_LOG", (folder_ / "log").c_str(), 1);
        setenv("SW_XTR_MARKER", (folder_ / "marker").c_str(), 1);
        // Variables left over from elsewhere would change the probe's name, its answer or the menu
        // item it picks.
        for (const char* v : {"SW_XTR_NAME", "SW_XTR_ANSWER", "SW_XTR_MENU"}) unsetenv(v);
        WatchAlerts();
        win::WNDCLASS wc;
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "ExtrasTestWindow";
        win::RegisterClass(&wc);
        gFrameWindow = gPlayerWindow =
            win::CreateWindowEx(0, "ExtrasTestWindow", "", win::WS_POPUP, 0, 0, 512, 342, 0, 0, 0, nullptr);
    }
    void TearDown() override {
        // The Extras go first, while the stack, the window and the log they may still use exist.
        DisposeExtrasList(1);
        DiscardStack();
        CloseStackResources(1);
        for (const char* v : {"SW_XTR_LOG", "SW_XTR_MARKER", "SW_XTR_NAME", "SW_XTR_ANSWER", "SW_XTR_MENU"})
            unsetenv(v);
        win::DestroyWindow(gFrameWindow);
        gFrameWindow = gPlayerWindow = 0;
        DocumentTest::TearDown();
    }

    // Every alert box shown is read and answered: with the next pushed
    // button, else its first.
    void WatchAlerts() {
        win::headless::ClearScript();
        // One script answers one box, so a test can see up to 64 alerts before they run out.
        for (int i = 0; i < 64; ++i)
            win::headless::PushDialogScript("DOGIEHELP", [this](win::HWND dlg) {
                char text[1000] = {};
                win::GetDlgItemText(dlg, 51, text, sizeof text);
                alerts_.push_back(text);
                // Button 1 is control 52 and button 2 is control 53, as 51 is the text. Without a
                // pushed answer the first button is pressed, so an unexpected alert is recorded
                // and does not block the test.
                int button = 1;
                if (!answers_.empty()) {
                    button = answers_.front();
                    answers_.pop_front();
                }
                win::SendMessage(dlg, win::WM_COMMAND, win::WPARAM(51 + button), 0);
            });
    }

    // A copy of a built Extra in the Extras folder (or relative to the
    // test's folder).
    std::string Install(const std::string& built, const std::string& as) {
        const std::string to = folder_ / as;
        fs::create_directories(fs::path(to).parent_path());
        fs::copy_file(built, to, fs::copy_options::overwrite_existing);
        return to;
    }
    void WritePrefs(const std::string& section) { folder_.Write("SWPREFS.INI", "[ExtraIDs]\r\n" + section); }
    std::string Prefs() const { return swtest::TempFolder::Read(folder_ / "SWPREFS.INI"); }
    std::string Log() const {
        return swtest::TempFolder::Exists(folder_ / "log") ? swtest::TempFolder::Read(folder_ / "log") : "";
    }
    // Shows whether a test Extra was loaded at all, which the log of its calls alone would not
    // tell.
    bool MarkerWritten() const { return swtest::TempFolder::Exists(folder_ / "marker"); }
    // An empty result means that the path could not be mapped or did not fit a slot.
    static std::string Windows(const std::string& host) {
        char w[kSlotPathSize];
        return MapFromHostPath(host.c_str(), w, sizeof w) ? w : "";
    }

    // The list loaded and the window given the player's menu with it.
    void Start() {
        // The list has to exist before the menu is put up, because the Extras submenu is built
        // from gExtrasList.
        gExtrasList = LoadExtrasList(gInstance);
        ASSERT_NE(gExtrasList, 0u);
        ToggleMenuBar(gFrameWindow);
        ASSERT_NE(win::GetMenu(gFrameWindow), 0u);
    }
    // Counts records, deleted ones included, so this can exceed the number of menu items. -1 means
    // that the list could not be locked.
    static int Count() {
        auto* p = static_cast<uint8_t*>(win::GlobalLock(gExtrasList));
        int n = p ? int16_t(GetNative16(p + kListCount)) : -1;
        win::GlobalUnlock(gExtrasList);
        return n;
    }
    static win::HGLOBAL Records() {
        auto* p = static_cast<uint8_t*>(win::GlobalLock(gExtrasList));
        win::HGLOBAL r = p ? GetNative32(p + kListRecords) : 0;
        win::GlobalUnlock(gExtrasList);
        return r;
    }
    struct Rec {
        std::string path, name;
        uint32_t module;
        uint16_t menuID;
    };
    static Rec Record(int i) {
        win::HGLOBAL records = Records();
        auto* p = static_cast<uint8_t*>(win::GlobalLock(records));
        Rec r{};
        // The bound is the size of the block, not the count. An index past it gives an empty
        // record with module and id 0.
        if (p && size_t(i + 1) * kRecordSize <= win::GlobalSize(records)) {
            const uint8_t* at = p + size_t(i) * kRecordSize;
            r.path = reinterpret_cast<const char*>(at + kRecordPath);
            // A name that fills its field may have no terminator, so the length is limited to the
            // field.
            r.name = std::string(reinterpret_cast<const char*>(at + kRecordName),
                                 strnlen(reinterpret_cast<const char*>(at + kRecordName), kNameSize));
            r.module = GetNative32(at + kRecordModule);
            r.menuID = GetNative16(at + kRecordMenuID);
        }
        win::GlobalUnlock(records);
        return r;
    }
    // The Extras submenu's items: "-" for a separator, else "id text".
    static std::vector<std::string> ExtrasItems() {
        std::vector<std::string> out;
        win::HMENU bar = win::GetMenu(gFrameWindow);
        const int n = win::GetMenuItemCount(bar);
        char text[128];
        if (n < 1 || !win::GetMenuString(bar, win::UINT(n - 1), text, sizeof text, win::MF_BYPOSITION) ||
            std::string(text) != "E&xtras")
            return out;
        win::HMENU popup = win::GetSubMenu(bar, n - 1);
        for (int i = 0, m = win::GetMenuItemCount(popup); i < m; ++i) {
            if (win::GetMenuState(popup, win::UINT(i), win::MF_BYPOSITION) & win::MF_SEPARATOR) {
                out.push_back("-");
                continue;
            }
            win::GetMenuString(popup, win::UINT(i), text, sizeof text, win::MF_BYPOSITION);
            out.push_back(std::to_string(win::GetMenuItemID(popup, i)) + " " + text);
        }
        return out;
    }
    // The 0 checked here says that the command was taken; the Extra's own answer comes from
    // RunExtra.
    void Run(int command) { EXPECT_EQ(DoExtrasCommand(gFrameWindow, command, gExtrasList), 0); }

    swtest::TempFolder folder_;
    std::string extras_;
    std::vector<std::string> alerts_;
    std::deque<int> answers_;
};

TEST_F(Extras, TheListIsReadUpToTheFirstKeyWithoutAValue) {
    for (const char* n : {"a.xtr", "b.xtr", "d.xtr"})
        Install(BuildTestExtra("xtrprobe.xtr"), std::string("Extras/") + n);
    // Key 3 is missing, so reading stops there and d.xtr is not listed although it is installed.
    WritePrefs("1=a.xtr\r\n2=b.xtr\r\n4=d.xtr\r\n");
    Start();
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(Record(0).path, Windows(folder_ / "Extras/a.xtr"));
    EXPECT_EQ(Record(1).path, Windows(folder_ / "Extras/b.xtr"));
    EXPECT_EQ(ExtrasItems(),
              (std::vector<std::string>{"450 Extra &Manager...", "-", "451 Probe Extra", "452 Probe Extra"}));
}

TEST_F(Extras, NamesAreReadWholeAndFilesThatAreMissingOrTooLongAreSkipped) {
    const std::string longName = std::string(200, 'n') + ".xtr";
    Install(SampleExtra(), "Extras/" + longName);
    Install(SampleExtra(), "Extras/" + std::string(240, 'm') + ".xtr");  // its path does not fit a record
    // A file that is missing or whose path is too long is passed over without an alert and uses up
    // no record; unlike a missing key it does not end the reading. The 204-character name still
    // fits and becomes record 0.
    WritePrefs("1=gone.xtr\r\n2=" + longName + "\r\n3=" + std::string(240, 'm') + ".xtr\r\n");
    Start();
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(Record(0).path, Windows(folder_ / ("Extras/" + longName)));
    EXPECT_EQ(Record(0).name, "Card Stepper");
    EXPECT_TRUE(alerts_.empty());
}

TEST_F(Extras, NamesThatLeadOutOfTheFolderAreRefusedWithAMessageAndNeverLoaded) {
    Install(BuildTestExtra("xtrprobe.xtr"), "outside.xtr");
    Install(SampleExtra(), "Extras/Stepper.xtr");
    // One entry climbs out with .. and the other gives a full path. Both lead to a file that
    // exists, so they are refused for where it lies and not for being absent.
    WritePrefs("1=..\\outside.xtr\r\n2=" + Windows(folder_ / "outside.xtr") + "\r\n3=Stepper.xtr\r\n");
    Start();
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(Record(0).name, "Card Stepper");
    ASSERT_EQ(alerts_.size(), 2u);
    EXPECT_NE(alerts_[0].find("..\\outside.xtr"), std::string::npos) << alerts_[0];
    EXPECT_NE(alerts_[0].find("is not a file of the Extras folder"), std::string::npos) << alerts_[0];
    EXPECT_FALSE(MarkerWritten());
}

TEST_F(Extras, AtMost49ExtrasAreListedForTheCommandIds) {
    std::string section;
    for (int i = 1; i <= 60; ++i) {
        const std::string name = "x" + std::to_string(i) + ".xtr";
        Install(SampleExtra(), "Extras/" + name);
        section += std::to_string(i) + "=" + name + "\r\n";
    }
    WritePrefs(section);
    Start();
    ASSERT_EQ(Count(), kMostExtras);
    const auto items = ExtrasItems();
    ASSERT_EQ(items.size(), size_t(2 + kMostExtras));
    // The ids start at 451, so the 49th Extra has 450 + 49 = 499, the last one before the range
    // ends. The item count above adds the manager and the separator.
    EXPECT_EQ(items.back(), "499 Card Stepper");
}

TEST_F(Extras, TheMenuIsBuiltOnceWheneverItIsLoadedAndGoesWithoutAList) {
    Install(SampleExtra(), "Extras/Stepper.xtr");
    WritePrefs("1=Stepper.xtr\r\n");
    // Taken before the menu exists, to show at the end that submenus which were replaced or
    // removed were destroyed too.
    const size_t menus = win::testing::LiveMenuCount();
    Start();
    // Four menus of the player's own, and Extras as the fifth.
    EXPECT_EQ(win::GetMenuItemCount(win::GetMenu(gFrameWindow)), 5);
    BuildExtrasMenu(gExtrasList, gFrameWindow);  // again: still one submenu
    // The first toggle takes the menu away and the second loads it afresh, with the submenu on it
    // again.
    ToggleMenuBar(gFrameWindow);
    ToggleMenuBar(gFrameWindow);
    EXPECT_EQ(win::GetMenuItemCount(win::GetMenu(gFrameWindow)), 5);
    EXPECT_EQ(ExtrasItems(), (std::vector<std::string>{"450 Extra &Manager...", "-", "451 Card Stepper"}));
    // Without a list the submenu is taken off and nothing is put in its place.
    BuildExtrasMenu(0, gFrameWindow);
    EXPECT_EQ(win::GetMenuItemCount(win::GetMenu(gFrameWindow)), 4);
    EXPECT_TRUE(ExtrasItems().empty());
    ToggleMenuBar(gFrameWindow);
    EXPECT_EQ(win::testing::LiveMenuCount(), menus);
}

TEST_F(Extras, AnEmptyListStillOffersTheManager) {
    Start();
    // No preferences were written, yet the list is valid with no records. The separator is left
    // out too, as nothing would follow it.
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(ExtrasItems(), std::vector<std::string>{"450 Extra &Manager..."});
}

TEST_F(Extras, ReloadingThePlayerMenuPutsTheExtrasOnTheFreshMenu) {
    Install(SampleExtra(), "Extras/Stepper.xtr");
    WritePrefs("1=Stepper.xtr\r\n");
    Start();
    const win::HMENU before = win::GetMenu(gFrameWindow);
    ReloadPlayerMenu(gFrameWindow, 0);
    // The old menu must be destroyed and not merely replaced on the window.
    EXPECT_FALSE(win::IsMenu(before));
    EXPECT_EQ(ExtrasItems(), (std::vector<std::string>{"450 Extra &Manager...", "-", "451 Card Stepper"}));
    EXPECT_EQ(win::GetMenuState(win::GetMenu(gFrameWindow), 100, win::MF_BYCOMMAND) & win::MF_GRAYED, win::MF_GRAYED);
    ReloadPlayerMenu(gFrameWindow, 1);
    // With 1 as its last argument, the reload gives a menu without the Extras.
    EXPECT_TRUE(ExtrasItems().empty());
    ToggleMenuBar(gFrameWindow);
    ReloadPlayerMenu(gFrameWindow, 0);  // a window without a menu keeps none
    EXPECT_EQ(win::GetMenu(gFrameWindow), 0u);
}

TEST_F(Extras, OnlyTheExtrasCommandsAreTaken) {
    Start();
    // 1 means that the command was not taken. 449 and 500 lie just outside the range of 450 to
    // 499.
    for (int id : {0, 100, 449, 500, 651}) EXPECT_EQ(DoExtrasCommand(gFrameWindow, id, gExtrasList), 1) << id;
    EXPECT_EQ(DoExtrasCommand(gFrameWindow, 451, gExtrasList), 0);  // no Extra of that id: nothing
}

TEST_F(Extras, ARunThatAnswers0KeepsTheExtraLoadedAndAnyOtherAnswerUnloadsIt) {
    Install(BuildTestExtra("xtrprobe.xtr"), "Extras/p.xtr");
    WritePrefs("1=p.xtr\r\n");
    Start();
    Run(451);
    Run(451);
    EXPECT_NE(Record(0).module, 0u);
    // PARAM stands once because the probe is asked for its name when the list is read and not at a
    // run. The run number climbs to 2 because the library, and its counter with it, stayed loaded
    // between the runs.
    EXPECT_EQ(Log(), "PARAM\nRUN 1\nRUN 2\n");
    setenv("SW_XTR_ANSWER", "5", 1);
    EXPECT_EQ(RunExtra(Records(), 0, gFrameWindow), 5);
    // The answer of 5 unloaded the library, so the next run loads it anew and its counter starts
    // again at 1.
    EXPECT_EQ(Record(0).module, 0u);
    EXPECT_EQ(RunExtra(Records(), 0, gFrameWindow), 5);
    EXPECT_EQ(Log(), "PARAM\nRUN 1\nRUN 2\nRUN 3\nRUN 1\n");
}

TEST_F(Extras, AFileThatIsGoneAnswers16) {
    Install(BuildTestExtra("xtrprobe.xtr"), "Extras/p.xtr");
    WritePrefs("1=p.xtr\r\n");
    Start();
    // Removed after the list was read, so the record still names it and the run is the first to
    // notice.
    fs::remove(folder_ / "Extras/p.xtr");
    EXPECT_EQ(RunExtra(Records(), 0, gFrameWindow), kNoExtra);
}

TEST_F(Extras, AStackCloseClosesTheLoadedExtrasAndKeepsTheListAndTheMenu) {
    Install(BuildTestExtra("xtrprobe.xtr"), "Extras/p.xtr");
    WritePrefs("1=p.xtr\r\n");
    Start();
    ASSERT_EQ(Load(sb::SmallStack()), 0);
    Run(451);
    const win::HGLOBAL list = gExtrasList;
    ASSERT_EQ(Load(sb::SmallStack()), 0);  // the first stack closes
    // Closing a stack unloads the Extras but must not rebuild the list: the handle, the record and
    // the menu item stay the same.
    EXPECT_EQ(gExtrasList, list);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Record(0).module, 0u);
    EXPECT_EQ(ExtrasItems().back(), "451 Probe Extra");
    CloseStackResources(0);  // a second close: nothing more to tell or free
    // One CLOSE for two closes: the module is already 0 at the second, so there is nothing to
    // tell.
    EXPECT_EQ(Log(), "PARAM\nRUN 1\nCLOSE 1\n");
    Run(451);
    DisposeExtrasList(1);  // shut-down
    EXPECT_EQ(gExtrasList, 0u);
    // RUN 1 again shows a fresh load after the stack close, and the shut-down tells that loaded
    // Extra to close as well.
    EXPECT_EQ(Log(), "PARAM\nRUN 1\nCLOSE 1\nRUN 1\nCLOSE 1\n");
}

TEST_F(Extras, AnExtraWhoseRunOpensAStackIsNotClosedOrFreedInsideItsCall) {
    Install(BuildTestExtra("xtrprobe.xtr"), "Extras/p.xtr");
    WritePrefs("1=p.xtr\r\n");
    Start();
    ASSERT_EQ(Load(sb::SmallStack()), 0);
    Run(451);
    const std::string next = folder_.Write("next.skx", [] {
        const auto bytes = sb::Build(sb::SmallStack()).bytes;
        return std::string(bytes.begin(), bytes.end());
    }());
    // The answer to the file dialog is queued before the run, because the dialog opens while the
    // Extra's call is still going on.
    PushStackFileDialogAnswer(Windows(next).c_str());
    // Makes the probe pick this menu item from inside its run, so the open stack is closed with
    // the Extra's own code on the call stack. Unloading it then would leave the call nowhere to
    // return to.
    setenv("SW_XTR_MENU", "File|Open Stack...", 1);
    Run(451);
    EXPECT_TRUE(win::cp1252::EqualIgnoringCase(gFileSlots[1].path, Windows(next).c_str())) << gFileSlots[1].path;
    EXPECT_NE(Record(0).module, 0u);
    unsetenv("SW_XTR_MENU");
    Run(451);
    // No CLOSE line appears and the count goes on to 3: the same loaded library served all three
    // runs.
    EXPECT_EQ(Log(), "PARAM\nRUN 1\nRUN 2\nRUN 3\n");
}

TEST_F(Extras, DeleteTakesTheRecordOfTheChosenItemEvenWhenNamesAreTheSame) {
    for (const char* n : {"a.xtr", "b.xtr", "c.xtr"})
        Install(BuildTestExtra("xtrprobe.xtr"), std::string("Extras/") + n);
    WritePrefs("1=a.xtr\r\n2=b.xtr\r\n3=c.xtr\r\n");
    Start();
    // Loads the second Extra, so that deleting it also has to unload it.
    Run(452);
    const uint32_t loaded = Record(1).module;
    ASSERT_NE(loaded, 0u);
    answers_ = {2, 1};  // Cancel, then OK
    int seen = -1;
    win::headless::PushDialogScript("EXTRA_MNGR", [&](win::HWND dialog) {
        win::HWND box = win::GetDlgItem(dialog, 100);
        seen = int(win::SendMessage(box, win::LB_GETCOUNT, 0, 0));
        // The three items read the same, so a search by text would find the first; the position
        // has to decide.
        win::SendMessage(box, win::LB_SETCURSEL, 1, 0);
        win::SendMessage(dialog, win::WM_COMMAND, 102, 0);  // Cancel: still three
        win::SendMessage(dialog, win::WM_COMMAND, 102, 0);
        win::SendMessage(dialog, win::WM_COMMAND, win::IDOK, 0);
    });
    Run(kManagerCommand);
    EXPECT_EQ(seen, 3);
    ASSERT_EQ(alerts_.size(), 2u);
    EXPECT_EQ(alerts_[0].substr(0, 43), "Are you sure you want to delete this Extra?");
    EXPECT_EQ(Record(0).menuID, 451);
    // The deleted record stays in its place with a mark, so the records after it keep their index
    // and their command id.
    EXPECT_EQ(Record(1).menuID, kDeleted);
    EXPECT_EQ(Record(1).module, 0u);
    EXPECT_EQ(Record(2).menuID, 453);
    EXPECT_EQ(ExtrasItems(),
              (std::vector<std::string>{"450 Extra &Manager...", "-", "451 Probe Extra", "453 Probe Extra"}));
    // The keys are numbered anew without a gap. Leaving out key 2 would make the next start stop
    // reading there and lose c.xtr.
    EXPECT_NE(Prefs().find("[ExtraIDs]\r\n1=a.xtr\r\n2=c.xtr\r\n"), std::string::npos) << Prefs();
}

TEST_F(Extras, TheManagerWritesTheListBackWhateverEndsIt) {
    Install(SampleExtra(), "Extras/a.xtr");
    Install(SampleExtra(), "Extras/b.xtr");
    // gone.xtr has no file, and 7 lies behind the missing key 4, so two Extras are listed.
    WritePrefs("1=a.xtr\r\n2=gone.xtr\r\n3=b.xtr\r\n7=b.xtr\r\n");
    Start();
    Run(kManagerCommand);  // nobody answers: Escape, which is Cancel
    EXPECT_EQ(win::headless::DialogLog().back(), "EXTRA_MNGR");
    // The whole section is replaced: the missing file is dropped, b.xtr moves up to 2 and the
    // stale key 7 is gone.
    EXPECT_EQ(Prefs(), "[ExtraIDs]\r\n1=a.xtr\r\n2=b.xtr\r\n");
}

TEST_F(Extras, AddRefusesAFileBeforeItIsEverLoaded) {
    Install(BuildTestExtra("xtrprobe.xtr"), "Extras/listed.xtr");
    WritePrefs("1=listed.xtr\r\n");
    Start();
    // Reading the list may load listed.xtr for its name. Its marker is removed, so that one found
    // later comes from a refused file.
    std::remove((folder_ / "marker").c_str());
    const struct {
        std::string file, message;
    } cases[] = {
        {Install(BuildTestExtra("xtrmarker.xtr"), "Extras/marker.xtr"), "it has no ZEBMain entry"},
        {Install(BuildTestExtra("xtrmarker.xtr"), "elsewhere/marker.xtr"), "it has no ZEBMain entry"},
        {folder_.Write("Extras/notes.xtr", "just some text"), "it has no ZEBMain entry"},
        {Install(BuildTestExtra("xtrprobe.xtr"), "Extras/probe.so"), "the names of Extras end in .xtr"},
        {Install(BuildTestExtra("xtrprobe.xtr"), "elsewhere/LISTED.XTR"), "is already in the Extras menu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        alerts_.clear();
        int index = -1;
        // -12 is the answer to a refusal that the user has been told about; each refusal shows one
        // alert, and that names the file.
        EXPECT_EQ(AddExtraFile(gExtrasList, Windows(c.file).c_str(), &index), -12);
        ASSERT_EQ(alerts_.size(), 1u);
        EXPECT_NE(alerts_[0].find(c.message), std::string::npos) << alerts_[0];
        EXPECT_NE(alerts_[0].find(fs::path(c.file).filename().string()), std::string::npos) << alerts_[0];
    }
    EXPECT_FALSE(MarkerWritten());
    EXPECT_EQ(Count(), 1);
    // The clash has to be found before the file is copied into the folder.
    EXPECT_FALSE(fs::exists(folder_ / "Extras/LISTED.XTR"));
    EXPECT_EQ(ExtrasItems().size(), 3u);
}

TEST_F(Extras, AnExtraAddedFromElsewhereIsCopiedIntoTheFolderAndListedAtTheNextStart) {
    Start();
    const std::string far = Install(BuildTestExtra("xtrprobe.xtr"), "elsewhere/far.xtr");
    setenv("SW_XTR_NAME", "Far Extra", 1);
    win::headless::PushFileDialogAnswer(Windows(far).c_str());
    std::string listed;
    win::headless::PushDialogScript("EXTRA_MNGR", [&](win::HWND dialog) {
        // The send returns after the file dialog was answered and the Extra added, so the new item
        // can be read from the list box straight away.
        win::SendMessage(dialog, win::WM_COMMAND, 101, 0);
        char text[64] = {};
        win::SendDlgItemMessage(dialog, 100, win::LB_GETTEXT, 0, win::LPARAM(text));
        listed = text;
        win::SendMessage(dialog, win::WM_COMMAND, win::IDOK, 0);
    });
    Run(kManagerCommand);
    EXPECT_TRUE(alerts_.empty()) << alerts_[0];
    EXPECT_EQ(listed, "Far Extra");
    const auto& shown = win::headless::FileDialogLog().back();
    EXPECT_EQ(shown.filter, "Extras|*.*|");
    EXPECT_EQ(shown.initialDir + "\\", std::string(gFileSlots[17].path));
    EXPECT_EQ(swtest::TempFolder::Read(folder_ / "Extras/far.xtr"), swtest::TempFolder::Read(far));
    EXPECT_EQ(Record(0).path, Windows(folder_ / "Extras/far.xtr"));
    EXPECT_EQ(ExtrasItems().back(), "451 Far Extra");
    EXPECT_EQ(Prefs(), "[ExtraIDs]\r\n1=far.xtr\r\n");

    // With the original gone, the reload can succeed only from the copy in the Extras folder.
    fs::remove(far);
    DisposeExtrasList(1);
    gExtrasList = LoadExtrasList(gInstance);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(Record(0).path, Windows(folder_ / "Extras/far.xtr"));
}

TEST_F(Extras, AddMakesTheExtrasFolderWhenThePlayerHasNone) {
    Start();
    // This removes an empty folder only, which holds here because nothing was installed in it.
    fs::remove(folder_ / "Extras");
    const std::string far = Install(BuildTestExtra("xtrprobe.xtr"), "elsewhere/far.xtr");
    int index = -1;
    ASSERT_EQ(AddExtraFile(gExtrasList, Windows(far).c_str(), &index), 0);
    EXPECT_TRUE(fs::exists(folder_ / "Extras/far.xtr"));
    EXPECT_EQ(ExtrasItems().back(), "451 Probe Extra");
}

TEST_F(Extras, AddingADeletedExtraAgainRevivesItsRecord) {
    Install(SampleExtra(), "Extras/a.xtr");
    Install(SampleExtra(), "Extras/b.xtr");
    WritePrefs("1=a.xtr\r\n2=b.xtr\r\n");
    Start();
    answers_ = {1};
    win::headless::PushDialogScript("EXTRA_MNGR", [](win::HWND dialog) {
        win::SendMessage(dialog, win::WM_COMMAND, 102, 0);  // the first
    });
    Run(kManagerCommand);
    ASSERT_EQ(Record(0).menuID, kDeleted);
    int index = -1;
    ASSERT_EQ(AddExtraFile(gExtrasList, Windows(folder_ / "Extras/a.xtr").c_str(), &index), 0);
    // The old record is used again, so the count stays at 2 and the Extra gets its id 451 back.
    // Its menu item is appended, which is why 452 stands before 451.
    EXPECT_EQ(index, 0);
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(ExtrasItems(),
              (std::vector<std::string>{"450 Extra &Manager...", "-", "452 Card Stepper", "451 Card Stepper"}));
}

TEST_F(Extras, TheMenuHoldsAtMost49ExtrasAndAFullOneTakesTheRoomOfADeletedOne) {
    std::string section;
    for (int i = 1; i <= kMostExtras; ++i) {
        const std::string name = "x" + std::to_string(i) + ".xtr";
        Install(SampleExtra(), "Extras/" + name);
        section += std::to_string(i) + "=" + name + "\r\n";
    }
    WritePrefs(section);
    Start();
    const std::string more = Install(SampleExtra(), "Extras/more.xtr");
    int index = -1;
    // Deleted records are what makes room, and there are none yet, so the 50th Extra is refused.
    EXPECT_EQ(AddExtraFile(gExtrasList, Windows(more).c_str(), &index), -12);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_NE(alerts_[0].find("at most 49 Extras"), std::string::npos);
    answers_ = {1};
    win::headless::PushDialogScript("EXTRA_MNGR", [](win::HWND dialog) {
        win::SendDlgItemMessage(dialog, 100, win::LB_SETCURSEL, 9, 0);
        win::SendMessage(dialog, win::WM_COMMAND, 102, 0);
    });
    Run(kManagerCommand);
    ASSERT_EQ(AddExtraFile(gExtrasList, Windows(more).c_str(), &index), 0);
    EXPECT_EQ(index, 9);
    EXPECT_EQ(Count(), kMostExtras);
    EXPECT_EQ(Record(9).path, Windows(more));
    // The record at index 9 is taken over together with its id, 451 + 9 = 460, so the ids stay
    // within the range.
    EXPECT_EQ(Record(9).menuID, 460);
}

TEST_F(Extras, AnExtraThatGivesNoNameIsNotAdded) {
    Start();
    setenv("SW_XTR_NAME", "", 1);
    const std::string silent = Install(BuildTestExtra("xtrprobe.xtr"), "Extras/silent.xtr");
    int index = -1;
    EXPECT_EQ(AddExtraFile(gExtrasList, Windows(silent).c_str(), &index), -12);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_NE(alerts_[0].find("did not give a name"), std::string::npos);
    // The name is asked for after a record was made. The refusal marks that record as deleted and
    // does not take it away, so the count is 1 with nothing in use.
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Record(0).menuID, kDeleted);
    SaveExtrasList(0, gExtrasList);
    // Passes when no preferences were written at all, and otherwise when they do not mention the
    // refused file.
    EXPECT_FALSE(fs::exists(folder_ / "SWPREFS.INI") && Prefs().find("silent") != std::string::npos) << Prefs();
}

}  // namespace
