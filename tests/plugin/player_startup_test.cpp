// The player's start-up order and the stream's way into file slot 1, run on
// the system linked into this test (not the loaded library).
#include <gtest/gtest.h>

#include <signal.h>
#include <strings.h>
#include <sys/resource.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "host/file_slots.h"
#include "host/player_shell.h"
#include "host/player_startup.h"
#include "host/plugin_entry.h"
#include "platform/byte_order.h"
#include "platform/win/system/files.h"
#include "platform/win/system/memory.h"
#include "platform/win/windows/window.h"
#include "plugin/plugin_library.h"
#include "support/temp_folder.h"
#include "support/reset.h"

namespace {

// The host file a stream file's Windows-form path names.
std::string HostPathOf(const std::string& windows) {
    char host[4096];
    // A path that cannot be mapped comes back as "?", so callers always have a string to compare
    // or print.
    return MapToHostPath(windows.c_str(), host, sizeof host) ? host : "?";
}

std::vector<std::string> gSteps;
void RecordStep(const char* step) { gSteps.push_back(step); }

// Collects start-up steps in gSteps while it lives. The list is emptied on construction but not on
// destruction, so steps can still be read later. Two traces must not overlap: they share the list,
// and the first to end removes the hook for both.
class StartupTrace {
public:
    StartupTrace() {
        gSteps.clear();
        SetStartupTraceHook(RecordStep);
    }
    ~StartupTrace() { SetStartupTraceHook(nullptr); }
};

win::LRESULT PageProc(win::HWND hwnd, win::UINT msg, win::WPARAM w, win::LPARAM l) {
    return win::DefWindowProc(hwnd, msg, w, l);
}

// Makes a hidden top-level window to stand for the browser's page. The class is registered only on
// the first call, because a second registration of the same name fails. The caller destroys the
// window.
win::HWND NewPage() {
    static bool registered = false;
    if (!registered) {
        win::WNDCLASS wc{};
        wc.lpfnWndProc = PageProc;
        wc.lpszClassName = "StartupTestPage";
        win::RegisterClass(&wc);
        registered = true;
    }
    return win::CreateWindowEx(0, "StartupTestPage", "", win::WS_OVERLAPPEDWINDOW, 0, 0, 540, 400, 0, 0, 0, nullptr);
}

TEST(PlayerStartup, SubsystemsStartInTheirOrder) {
    StartupTrace trace;
    win::HWND page = NewPage();
    // A value InitPlayer would not hand out, so the check below can tell that it was really
    // overwritten.
    win::HGLOBAL extras = 0xDEAD;
    InitPlayer(gInstance, page, &extras);
    const std::vector<std::string> expected = {"InitFileSlots",    "InitPlayerGlobals",     "SetCardSize",
                                               "QtwEnterMovies",   "InitFontMap",           "LoadBrowseCursor",
                                               "InitTextEngine",   "InitSystemFont",        "InitUndo",
                                               "InitSampleText",   "InitGraphicObjects",    "FlushZEBCache",
                                               "InitConvertDepth", "InitClipboard",         "LoadExtrasList",
                                               "LoadHandCursors",  "RegisterFileNameOKMsg", "RegisterLBSelChangedMsg",
                                               "InitFindText",     "InitSoundKit"};
    // Compares the whole list, so a step that is missing, repeated or out of place fails the test.
    // A new start-up step has to be added to the expected list in its position.
    EXPECT_EQ(gSteps, expected);
    // The list of Extras, empty without any in the preferences.
    ASSERT_NE(extras, 0xDEADu);
    ASSERT_NE(extras, 0u);
    // The first 16-bit value in the block is the number of entries, in native byte order. The
    // block must stay locked while it is read.
    EXPECT_EQ(GetNative16(static_cast<const uint8_t*>(win::GlobalLock(extras))), 0);
    win::GlobalUnlock(extras);
    gExtrasList = extras;  // given back with the player
    EXPECT_EQ(gCardWidth, 512);
    EXPECT_EQ(gCardHeight, 342);
    EXPECT_EQ(gCardRect.right, 512);
    EXPECT_EQ(gCardRect.bottom, 342);
    win::DestroyWindow(page);
}

TEST(PlayerStartup, AttachingStartsThePlayerOnceThenOnlyMovesIt) {
    win::HWND first = NewPage();
    win::HWND second = NewPage();
    {
        StartupTrace trace;
        // Another test in the same process may have started the player already, so the expected
        // steps depend on the state found here.
        bool wasStarted = IsPlayerStarted();
        AttachPlayerWindow(first);
        // InitPlayer reports its own inner steps to the same trace. Only the four outer ones are
        // kept, which gives InitHandles, InitPlayer, SetTimer, Subclass on a first start and just
        // the last two otherwise.
        std::vector<std::string> outer;
        for (const auto& s : gSteps)
            if (s == "InitHandles" || s == "InitPlayer" || s == "SetTimer" || s == "Subclass") outer.push_back(s);
        std::vector<std::string> expected = {"SetTimer", "Subclass"};
        if (!wasStarted) expected.insert(expected.begin(), {"InitHandles", "InitPlayer"});
        EXPECT_EQ(outer, expected);
    }
    EXPECT_EQ(gPlayerWindow, first);
    {
        StartupTrace trace;
        AttachPlayerWindow(second);
        // No filter this time: the trace must hold these two steps and nothing else, which shows
        // that no subsystem was started again.
        EXPECT_EQ(gSteps, (std::vector<std::string>{"SetTimer", "Subclass"}));
    }
    EXPECT_EQ(gPlayerWindow, second);
    DetachPlayerWindow(second);
    EXPECT_FALSE(IsPlayerAttached());
    win::DestroyWindow(first);
    win::DestroyWindow(second);
}

TEST(PlayerStartup, AttachingToSomethingThatIsNotAWindowDoesNothing) {
    StartupTrace trace;
    // The state is compared with what it was before, not with a fixed value, because earlier tests
    // may have left a window attached.
    int attached = IsPlayerAttached();
    AttachPlayerWindow(0);
    AttachPlayerWindow(0x7FFFFFF0);
    EXPECT_TRUE(gSteps.empty());
    EXPECT_EQ(IsPlayerAttached(), attached);
}

TEST(PlayerStartup, TheAdvancedUserFlagReadsYesInAnyCase) {
    swtest::TempFolder folder;
    // The null entry leaves the key out of the file altogether, and the flag must then be 0.
    for (const char* value : std::vector<const char*>{"Yes", "yES", "No", "", nullptr}) {
        std::string prefs = "[user]\n";
        if (value) prefs += std::string("advancedUser=") + value + "\n";
        folder.Write("SWPREFS.INI", prefs);
        // The preferences are looked for beside the module, so the path has to point into the
        // temporary folder before the two start-up calls run. InitFileSlots goes first, as in the
        // real start-up.
        win::testing::SetModulePath((folder / "NPSWW.DLL").c_str());
        InitFileSlots();
        InitPlayerGlobals(gInstance);
        bool yes = value && strcasecmp(value, "yes") == 0;
        EXPECT_EQ(gAdvancedUser, yes ? 1 : 0) << (value ? value : "(no key)");
    }
}

// --- The stream's way into slot 1 ------------------------------------------

class StreamIntake : public ::testing::Test {
protected:
    // Brings the plug-in to the state of a page that is ready for a stream: library initialized,
    // instance made, window set. The calls must run in this order, and each is asserted because
    // the next one needs it.
    void SetUp() override {
        ResetPlayer();
        browser_ = plugintest::Browser::Table();
        ASSERT_EQ(NP_Initialize(&browser_), NPERR_NO_ERROR);
        char mime[] = "application/swck";
        ASSERT_EQ(NPP_New(mime, &instance_, NP_EMBED, 0, nullptr, nullptr, nullptr), NPERR_NO_ERROR);
        page_ = NewPage();
        NPWindow w{};
        w.window = NPHandleField(page_);
        ASSERT_EQ(NPP_SetWindow(&instance_, &w), NPERR_NO_ERROR);
        // A known path, written after the window is set. Tests that expect no opening check that
        // it is still there; a finished stream must replace it.
        std::strcpy(gFileSlots[1].path, "C:\\STACKS\\BEFORE.SKX");
    }
    void TearDown() override {
        // The instance goes before the library shuts down, and the player is reset last.
        NPP_Destroy(&instance_, nullptr);
        NP_Shutdown();
        ResetPlayer();
    }

    // As a member it exists before SetUp runs and goes only after TearDown, so the folder is there
    // for as long as the instance can hold a stream file.
    plugintest::ScopedTempFolder tmp_;
    NPNetscapeFuncs browser_{};
    NPP_t instance_{};
    win::HWND page_ = 0;
};

TEST_F(StreamIntake, ACompleteStreamIsNamedInSlotOne) {
    NPStream s{};
    uint16_t stype = NP_NORMAL;
    ASSERT_EQ(NPP_NewStream(&instance_, nullptr, &s, 0, &stype), NPERR_NO_ERROR);
    std::string windows = InstanceStreamFilePath(&instance_);
    std::string host = HostPathOf(windows);
    // With start position 0, rfind answers 0 only if the host path begins with the folder and the
    // "skx" prefix.
    EXPECT_EQ(host.rfind(tmp_.path() + "skx", 0), 0u) << host;
    char data[] = "stack bytes";
    EXPECT_EQ(NPP_Write(&instance_, &s, 0, 11, data), 11);
    // Those bytes are no stack, and the stream's end says so.
    EXPECT_EQ(NPP_DestroyStream(&instance_, &s, NPRES_DONE), NPERR_GENERIC_ERROR);
    EXPECT_EQ(gFileSlots[1].path, windows);
    EXPECT_TRUE(swtest::TempFolder::Exists(host));  // the stack reads it lazily
    // The file belongs to the instance, not to the stream: it outlives NPP_DestroyStream and goes
    // with NPP_Destroy. TearDown then calls NPP_Destroy on the same instance once more.
    NPP_Destroy(&instance_, nullptr);
    EXPECT_FALSE(swtest::TempFolder::Exists(host));
}

TEST_F(StreamIntake, AFailedWriteEndsTheStreamWithoutOpeningAnything) {
    // A file-size limit stands for a full disk.
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    // Writing past the limit raises this signal, which would end the process by default. When it
    // is ignored, the write fails with an error instead.
    signal(SIGXFSZ, SIG_IGN);
    NPStream s{};
    uint16_t stype = NP_NORMAL;
    ASSERT_EQ(NPP_NewStream(&instance_, nullptr, &s, 0, &stype), NPERR_NO_ERROR);
    std::string host = InstanceStreamFilePath(&instance_);
    struct rlimit small = saved;
    // A block of 100 bytes cannot fit in 64. Only the soft limit is lowered, so the process may
    // raise it again afterwards.
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    std::string block(100, 'x');
    int32_t first = NPP_Write(&instance_, &s, 0, 100, block.data());
    int32_t second = NPP_Write(&instance_, &s, 100, 10, block.data());
    // The limit and the signal are put back before the checks, so that a test log written to a
    // file is not cut off by them.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_LT(first, 0);
    EXPECT_LT(second, 0);  // nothing more after a failure
    // The browser reports the stream as done, but after the failed write there is nothing to open,
    // so the call answers no error and slot 1 keeps its path.
    EXPECT_EQ(NPP_DestroyStream(&instance_, &s, NPRES_DONE), NPERR_NO_ERROR);
    EXPECT_STREQ(gFileSlots[1].path, "C:\\STACKS\\BEFORE.SKX");
    EXPECT_FALSE(swtest::TempFolder::Exists(host));
    EXPECT_EQ(InstanceStreamFileCount(&instance_), 0);
}

TEST_F(StreamIntake, ANetworkErrorLeavesSlotOneAsItWas) {
    NPStream s{};
    uint16_t stype = NP_NORMAL;
    ASSERT_EQ(NPP_NewStream(&instance_, nullptr, &s, 0, &stype), NPERR_NO_ERROR);
    char data[] = "part";
    EXPECT_EQ(NPP_Write(&instance_, &s, 0, 4, data), 4);
    EXPECT_EQ(NPP_DestroyStream(&instance_, &s, NPRES_NETWORK_ERR), NPERR_NO_ERROR);
    EXPECT_STREQ(gFileSlots[1].path, "C:\\STACKS\\BEFORE.SKX");
    // The partly written file is removed when the stream ends with an error, without waiting for
    // the instance to go.
    EXPECT_EQ(tmp_.StreamFileCount(), 0);
}

TEST_F(StreamIntake, ANewStreamGivesUpAnUnfinishedOne) {
    NPStream s{};
    uint16_t stype = NP_NORMAL;
    ASSERT_EQ(NPP_NewStream(&instance_, nullptr, &s, 0, &stype), NPERR_NO_ERROR);
    char data[] = "unfinished";
    ASSERT_EQ(NPP_Write(&instance_, &s, 0, 10, data), 10);
    // The first stream was never ended. Opening the second one must delete its file, which is why
    // a single file is left, without the ten bytes written before.
    ASSERT_EQ(NPP_NewStream(&instance_, nullptr, &s, 0, &stype), NPERR_NO_ERROR);
    EXPECT_EQ(tmp_.StreamFileCount(), 1);
    EXPECT_EQ(swtest::TempFolder::Read(InstanceStreamFilePath(&instance_)), "");
}

TEST(StreamBeforeWindow, TheStackWaitsForTheWindow) {
    plugintest::ScopedTempFolder tmp;
    NPNetscapeFuncs browser = plugintest::Browser::Table();
    ASSERT_EQ(NP_Initialize(&browser), NPERR_NO_ERROR);
    NPP_t inst{};
    ASSERT_EQ(NPP_New(nullptr, &inst, NP_EMBED, 0, nullptr, nullptr, nullptr), NPERR_NO_ERROR);
    NPStream s{};
    uint16_t stype = NP_NORMAL;
    ASSERT_EQ(NPP_NewStream(&inst, nullptr, &s, 0, &stype), NPERR_NO_ERROR);
    char data[] = "stack";
    ASSERT_EQ(NPP_Write(&inst, &s, 0, 5, data), 5);
    // The instance has no window yet, so the file is only kept and the call succeeds. With a
    // window set, bytes that are no stack make this same call fail, as
    // ACompleteStreamIsNamedInSlotOne shows.
    ASSERT_EQ(NPP_DestroyStream(&inst, &s, NPRES_DONE), NPERR_NO_ERROR);
    std::string windows = InstanceStreamFilePath(&inst);
    std::string host = HostPathOf(windows);
    EXPECT_TRUE(swtest::TempFolder::Exists(host));
    win::HWND page = NewPage();
    NPWindow w{};
    w.window = NPHandleField(page);
    // Setting the window is what takes up the waiting file and puts its path into slot 1.
    ASSERT_EQ(NPP_SetWindow(&inst, &w), NPERR_NO_ERROR);
    EXPECT_EQ(gFileSlots[1].path, windows);
    // The file must last until here, since it is still in use after the window is set.
    NPP_Destroy(&inst, nullptr);
    EXPECT_FALSE(swtest::TempFolder::Exists(host));
    NP_Shutdown();
    win::DestroyWindow(page);
}

}  // namespace
