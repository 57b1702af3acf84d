// The plug-in library as the browser sees it: loaded with dlopen, driven
// only through the exported entry points and the function table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/plugin_entry.h"
#include "platform/npapi/npapi.h"
#include "platform/win/system/clock.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "plugin/plugin_library.h"
#include "support/temp_folder.h"
#include "support/reset.h"

namespace {

using plugintest::Browser;
using plugintest::Library;

// --- What the browser reads before it loads the library for a page --------

TEST(VersionData, NamesBothMimeTypesWithTheirExtensionAndFileOpenName) {
    // The bars part parallel lists: the second type, application/swck, goes with the second skx
    // and the second open name.
    const PluginVersionData& v = kPluginVersionData;
    EXPECT_STREQ(v.mimeType, "Stackwright|application/swck");
    EXPECT_STREQ(v.fileExtents, "skx|skx");
    EXPECT_STREQ(v.fileOpenName, "Stackwright (*.skx)|Stackwright (*.skx)");
    EXPECT_STREQ(v.fileDescription, "Stackwright Plugin");
    EXPECT_STREQ(v.internalName, "NPSWW");
    EXPECT_STREQ(v.originalFileName, "NPSWW.DLL");
    EXPECT_STREQ(v.fileVersion, "3.1.3");
    EXPECT_STREQ(v.productVersion, "3.1.3");
    // Compared as vectors, so a wrong number of parts fails as well as a wrong part.
    EXPECT_EQ(std::vector<uint16_t>(std::begin(v.fixedVersion), std::end(v.fixedVersion)),
              (std::vector<uint16_t>{3, 1, 3, 7}));
}

TEST(VersionData, TheLibraryAnswersItThroughItsExports) {
    ASSERT_NE(Library().getMIMEDescription, nullptr);
    ASSERT_NE(Library().getValue, nullptr);
    // Each entry reads type:extension:description and a semicolon parts the entries, so this one
    // string must agree with the three lists in the version data.
    EXPECT_STREQ(Library().getMIMEDescription(),
                 "Stackwright:skx:Stackwright (*.skx);application/swck:skx:Stackwright (*.skx)");
    const char* text = nullptr;
    ASSERT_EQ(Library().getValue(nullptr, NPPVpluginNameString, &text), NPERR_NO_ERROR);
    EXPECT_STREQ(text, "Stackwright Plugin");
    ASSERT_EQ(Library().getValue(nullptr, NPPVpluginDescriptionString, &text), NPERR_NO_ERROR);
    EXPECT_STREQ(text, "Stackwright Plugin 3.1.3");
    // A null place for the answer and an unknown variable are both refused with the same error,
    // and neither may crash the library.
    EXPECT_EQ(Library().getValue(nullptr, NPPVpluginNameString, nullptr), NPERR_INVALID_PARAM);
    EXPECT_EQ(Library().getValue(nullptr, NPPVariable(99), &text), NPERR_INVALID_PARAM);
}

// --- The entry points' table checks ---------------------------------------

struct EntryPointsCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    size_t size;
    NPError expected;
};

void PrintTo(const EntryPointsCase& c, std::ostream* os) { *os << c.name; }

class EntryPointsTable : public ::testing::TestWithParam<EntryPointsCase> {};

// Fills the table with a known pattern first, so that what the library wrote can be told from what
// it left alone. The size field is the caller's statement of how much table there is, and the
// library must read it without changing it.
TEST_P(EntryPointsTable, FillsOnlyATableThatReachesTheEventSlot) {
    const auto& c = GetParam();
    NPPluginFuncs funcs;
    std::memset(&funcs, 0xAB, sizeof funcs);
    funcs.size = uint16_t(c.size);
    EXPECT_EQ(Library().getEntryPoints(&funcs), c.expected);
    EXPECT_EQ(funcs.size, uint16_t(c.size));  // never written
    if (c.expected != NPERR_NO_ERROR) {
        // Two untouched 0xAB bytes read as 0xABAB: a refused table is not partly filled.
        EXPECT_EQ(funcs.version, 0xABAB);
        return;
    }
    EXPECT_EQ(funcs.version, 6);
    void* slots[] = {reinterpret_cast<void*>(funcs.newp),          reinterpret_cast<void*>(funcs.destroy),
                     reinterpret_cast<void*>(funcs.setwindow),     reinterpret_cast<void*>(funcs.newstream),
                     reinterpret_cast<void*>(funcs.destroystream), reinterpret_cast<void*>(funcs.asfile),
                     reinterpret_cast<void*>(funcs.writeready),    reinterpret_cast<void*>(funcs.write),
                     reinterpret_cast<void*>(funcs.print)};
    for (void* slot : slots) EXPECT_NE(slot, nullptr);
    // The pattern would have left a non-null pointer here, so null means that the library cleared
    // the slot itself.
    EXPECT_EQ(funcs.event, nullptr);
}

// The limit is inclusive: kMinPluginFuncsSize passes and one byte less fails. A larger size is
// accepted too, so a browser with a longer table can still load the plug-in.
INSTANTIATE_TEST_SUITE_P(
    Sizes, EntryPointsTable,
    ::testing::Values(EntryPointsCase{"OneByteShort", kMinPluginFuncsSize - 1, NPERR_INVALID_FUNCTABLE_ERROR},
                      EntryPointsCase{"Zero", 0, NPERR_INVALID_FUNCTABLE_ERROR},
                      EntryPointsCase{"ExactlyToTheEventSlot", kMinPluginFuncsSize, NPERR_NO_ERROR},
                      EntryPointsCase{"Larger", kMinPluginFuncsSize + 64, NPERR_NO_ERROR}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EntryPoints, NullTables) {
    EXPECT_EQ(Library().getEntryPoints(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);
    EXPECT_EQ(Library().initialize(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);
}

struct InitializeCase {
    const char* name;
    uint16_t version;
    size_t size;
    NPError expected;
};

void PrintTo(const InitializeCase& c, std::ostream* os) { *os << c.name; }

// The shutdown in TearDown runs after refused tables too, so it must be harmless when initialize
// has failed. The temporary folder is a member because a successful initialize sweeps the system's
// temporary folder: it is in place before the test body and goes only after the shutdown.
class InitializeTable : public ::testing::TestWithParam<InitializeCase> {
protected:
    void TearDown() override { Library().shutdown(); }
    plugintest::ScopedTempFolder tmp_;
};

// The order shows in the case where both are wrong: version 0x0100 with a size of 8 must answer
// the version error. The high byte is the major version, so 0x0100 is major 1 and refused, while
// 0x00FF is major 0 with a high minor and accepted.
TEST_P(InitializeTable, ChecksTheVersionThenTheSize) {
    const auto& c = GetParam();
    NPNetscapeFuncs table = Browser::Table();
    table.version = c.version;
    table.size = uint16_t(c.size);
    EXPECT_EQ(Library().initialize(&table), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, InitializeTable,
    ::testing::Values(
        InitializeCase{"MajorVersionOne", 0x0100, sizeof(NPNetscapeFuncs), NPERR_INCOMPATIBLE_VERSION_ERROR},
        InitializeCase{"MajorBeforeSize", 0x0100, 8, NPERR_INCOMPATIBLE_VERSION_ERROR},
        InitializeCase{"OneByteShortOfTheReloadSlot", 0x0009, kMinNetscapeFuncsSize - 1, NPERR_INVALID_FUNCTABLE_ERROR},
        InitializeCase{"ExactlyToTheReloadSlot", 0x0009, kMinNetscapeFuncsSize, NPERR_NO_ERROR},
        InitializeCase{"MinorVersionsAreAccepted", 0x00FF, sizeof(NPNetscapeFuncs), NPERR_NO_ERROR}),
    [](const auto& info) { return std::string(info.param.name); });

// Another process that holds a stream file, as a live player does: the
// child locks the file and keeps it until told to go.
class LockingProcess {
public:
    // Returns only once the child has reported over the ready pipe, so locked() is settled and a
    // test may go on at once. If a pipe or the fork fails, locked() stays false.
    explicit LockingProcess(const std::string& path) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(release_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // Opened anew in the child: flock belongs to the open file, so a descriptor inherited
            // through fork would share the parent's lock instead of competing with it.
            int fd = open(path.c_str(), O_RDONLY);
            // LOCK_NB makes a lock held elsewhere answer 'n' at once instead of waiting. A file
            // that cannot be opened answers 'n' too.
            char c = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
            if (write(ready[1], &c, 1) != 1) _exit(1);
            // Blocks here with the file open, which keeps the lock until the destructor sends its
            // byte.
            ssize_t got = read(release_[0], &c, 1);
            // _exit, not exit, so the child runs none of the test program's exit handlers and
            // flushes none of its copied output buffers.
            _exit(got == 1 ? 0 : 1);
        }
        char c = 0;
        locked_ = pid_ > 0 && read(ready[0], &c, 1) == 1 && c == 'y';
        close(ready[0]);
        close(ready[1]);
    }
    ~LockingProcess() {
        char c = 'x';
        if (pid_ > 0) {
            // The child holds its own copy of the pipe's write end, so closing ours would not wake
            // it. It takes this byte, or the signal when the byte cannot be sent; without one of
            // them the wait below would not return.
            if (write(release_[1], &c, 1) != 1) kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(release_[0]);
        close(release_[1]);
    }
    bool locked() const { return locked_; }

private:
    // Stays -1 when a pipe fails, which tells the destructor that there is no child to release.
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    bool locked_ = false;
};

// --- Instances ----------------------------------------------------------------

win::LRESULT PageProc(win::HWND hwnd, win::UINT msg, win::WPARAM w, win::LPARAM l) {
    return win::DefWindowProc(hwnd, msg, w, l);
}

// Drives the library as one browser session per test: getEntryPoints, initialize, the test's own
// calls, shutdown. Instances and windows made through the helpers are remembered and cleaned up in
// TearDown, and the memory counts must then balance, so a leaked or doubly freed instance record
// fails the test that caused it.
class Plugin : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPlayer();
        // Cleared before initialize, so the balance in TearDown covers the whole session. Table()
        // does not clear them.
        Browser::allocations = Browser::frees = 0;
        Browser::refuseAllocation = false;
        browser_ = Browser::Table();
        funcs_ = NPPluginFuncs{};
        funcs_.size = uint16_t(sizeof funcs_);
        ASSERT_EQ(Library().getEntryPoints(&funcs_), NPERR_NO_ERROR);
        ASSERT_EQ(Library().initialize(&browser_), NPERR_NO_ERROR);
        // The window class belongs to the process and outlives a test, so it is registered just
        // once.
        static bool registered = false;
        if (!registered) {
            win::WNDCLASS wc{};
            wc.lpfnWndProc = PageProc;
            wc.lpszClassName = "PluginTestPage";
            win::RegisterClass(&wc);
            registered = true;
        }
    }
    void TearDown() override {
        // The order matters: instances go while the library is still initialized and their windows
        // still exist, then the library shuts down, and only then do the windows go. A successful
        // destroy clears pdata, so instances that the test destroyed itself are passed over.
        for (auto& inst : live_)
            if (inst.pdata) funcs_.destroy(&inst, nullptr);
        Library().shutdown();
        for (win::HWND w : windows_)
            if (win::IsWindow(w)) win::DestroyWindow(w);
        // Checked after the shutdown, when nothing of the plug-in's may still hold browser memory.
        EXPECT_EQ(Browser::allocations, Browser::frees);
        ResetPlayer();
    }

    win::HWND NewWindow() {
        win::HWND w =
            win::CreateWindowEx(0, "PluginTestPage", "", win::WS_OVERLAPPEDWINDOW, 0, 0, 540, 400, 0, 0, 0, nullptr);
        windows_.push_back(w);
        return w;
    }

    // Gives the instance no window: a test that needs the player on a page must call SetWindow as
    // well.
    NPP NewInstance(uint16_t mode = NP_EMBED) {
        live_.push_back(NPP_t{});
        NPP inst = &live_.back();
        // A writable array, because newp takes the type as a plain char pointer and a string
        // literal will not convert to one.
        char mime[] = "application/swck";
        EXPECT_EQ(funcs_.newp(mime, inst, mode, 0, nullptr, nullptr, nullptr), NPERR_NO_ERROR);
        return inst;
    }

    NPError SetWindow(NPP inst, win::HWND hwnd) {
        NPWindow w{};
        w.window = NPHandleField(hwnd);
        w.width = 512;
        w.height = 342;
        w.type = NPWindowTypeWindow;
        return funcs_.setwindow(inst, &w);
    }

    // Streams bytes in blocks; answers the last write's result.
    // A stream's end whose answer the test does not look at.
    static constexpr NPError kAnyEnd = -1;
    // Plays the browser's whole sequence: newstream, then writeready and write for each block,
    // then destroystream with the given reason. With 10000 bytes in blocks of 333 there are 30
    // full writes and a last one of 10, so the result is 10. Empty input makes no write and
    // answers 0. The block must not be zero, or the loop would not advance.
    int32_t Stream(NPP inst, const std::string& bytes, size_t block, NPReason reason = NPRES_DONE,
                   NPError ends = NPERR_NO_ERROR) {
        NPStream stream{};
        uint16_t stype = NP_NORMAL;
        char mime[] = "application/swck";
        EXPECT_EQ(funcs_.newstream(inst, mime, &stream, 0, &stype), NPERR_NO_ERROR);
        EXPECT_EQ(stype, NP_NORMAL);
        int32_t last = 0;
        for (size_t off = 0; off < bytes.size(); off += block) {
            // The last block is cut to what is left, so no read runs past the end of the bytes.
            size_t n = std::min(block, bytes.size() - off);
            EXPECT_EQ(funcs_.writeready(inst, &stream), 0x0FFFFFFF);
            last = funcs_.write(inst, &stream, int32_t(off), int32_t(n), const_cast<char*>(bytes.data() + off));
        }
        const NPError ended = funcs_.destroystream(inst, &stream, reason);
        if (ends != kAnyEnd) { EXPECT_EQ(ended, ends); }
        return last;
    }

    // Stream files sit one to a private "skx" folder.
    std::vector<std::string> StreamFiles() const {
        // Looks one level into each "skx" folder and lists full paths. A folder that is left but
        // empty adds nothing here, so a test that means the folder is gone must check the folder
        // itself.
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(tmp_.path())) {
            if (e.path().filename().string().rfind("skx", 0) != 0) continue;
            EXPECT_TRUE(e.is_directory()) << e.path();
            for (auto& f : std::filesystem::directory_iterator(e.path())) names.push_back(f.path().string());
        }
        return names;
    }

    // Built before SetUp and removed after TearDown, so the sweep in initialize and the deletions
    // in destroy both work inside this folder and not in the machine's real one.
    plugintest::ScopedTempFolder tmp_;
    NPNetscapeFuncs browser_{};
    NPPluginFuncs funcs_{};
    // A deque, because push_back leaves earlier elements where they are. The NPP handed out by
    // NewInstance points into it, and a vector could move the records when a second instance is
    // added.
    std::deque<NPP_t> live_;
    std::vector<win::HWND> windows_;
};

// A null instance must be turned away by each call before it looks at its other arguments.
TEST_F(Plugin, EveryCallWithoutAnInstanceAnswersInvalidInstance) {
    char mime[] = "application/swck";
    NPWindow w{};
    NPStream s{};
    uint16_t stype = NP_NORMAL;
    EXPECT_EQ(funcs_.newp(mime, nullptr, NP_EMBED, 0, nullptr, nullptr, nullptr), NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(funcs_.destroy(nullptr, nullptr), NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(funcs_.setwindow(nullptr, &w), NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(funcs_.newstream(nullptr, mime, &s, 0, &stype), NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(funcs_.destroystream(nullptr, &s, NPRES_DONE), NPERR_INVALID_INSTANCE_ERROR);
    // This call answers a byte count and not an error code, so without an instance it gives the
    // same count as with one.
    EXPECT_EQ(funcs_.writeready(nullptr, &s), 0x0FFFFFFF);
    // These two return nothing; the test is that they come back at all.
    funcs_.print(nullptr, nullptr);
    funcs_.asfile(nullptr, &s, "x");
}

// The record is a four-byte window followed by a two-byte mode with no padding: an ordinary struct
// of those two would round up to 8 bytes, not 6. The test reads the fields by offset to hold that
// layout.
TEST_F(Plugin, TheInstanceRecordIsSixBytesOfTheBrowsersMemory) {
    NPP inst = NewInstance(NP_FULL);
    EXPECT_EQ(Browser::allocations, 1);
    EXPECT_EQ(Browser::lastSize, 6u);
    ASSERT_NE(inst->pdata, nullptr);
    const auto* record = static_cast<const uint8_t*>(inst->pdata);
    uint32_t window;
    uint16_t mode;
    std::memcpy(&window, record, 4);
    std::memcpy(&mode, record + 4, 2);
    // No setwindow has run yet, so the window is still zero while the mode is already stored.
    EXPECT_EQ(window, 0u);
    EXPECT_EQ(mode, NP_FULL);
    EXPECT_EQ(funcs_.destroy(inst, nullptr), NPERR_NO_ERROR);
    // Clearing pdata also keeps TearDown from destroying the instance a second time.
    EXPECT_EQ(inst->pdata, nullptr);
    EXPECT_EQ(Browser::frees, 1);
}

// The refusal starts after SetUp, so it meets only newp. The instance is a local and not in live_,
// since there is nothing for TearDown to destroy.
TEST_F(Plugin, ARefusedAllocationAnswersOutOfMemory) {
    Browser::refuseAllocation = true;
    NPP_t inst{};
    char mime[] = "application/swck";
    EXPECT_EQ(funcs_.newp(mime, &inst, NP_EMBED, 0, nullptr, nullptr, nullptr), NPERR_OUT_OF_MEMORY_ERROR);
    EXPECT_EQ(inst.pdata, nullptr);
    NPWindow w{};
    // An instance without a record is a different case from no instance at all, and it gets a
    // different error.
    EXPECT_EQ(funcs_.setwindow(&inst, &w), NPERR_GENERIC_ERROR);  // no record
}

// A failed initialize in the middle of a session must not cost the library its memory services:
// newp still succeeds and the allocation is counted.
TEST_F(Plugin, TheTableIsKeptEvenWhenItsVersionIsRefused) {
    NPNetscapeFuncs later = Browser::Table();
    later.version = 0x0100;
    EXPECT_EQ(Library().initialize(&later), NPERR_INCOMPATIBLE_VERSION_ERROR);
    NPP inst = NewInstance();  // allocates through the kept table
    EXPECT_EQ(Browser::allocations, 1);
    funcs_.destroy(inst, nullptr);
}

TEST_F(Plugin, AShortTableIsKeptButItsMissingSlotsAreNeverCalled) {
    NPNetscapeFuncs shortTable = Browser::Table();
    // The stated size ends exactly where the memalloc slot begins. The slot still holds a working
    // function in memory, so if the library ignored the size, the allocation would succeed and be
    // counted below.
    shortTable.size = uint16_t(offsetof(NPNetscapeFuncs, memalloc));
    EXPECT_EQ(Library().initialize(&shortTable), NPERR_INVALID_FUNCTABLE_ERROR);
    NPP_t inst{};
    char mime[] = "application/swck";
    EXPECT_EQ(funcs_.newp(mime, &inst, NP_EMBED, 0, nullptr, nullptr, nullptr), NPERR_OUT_OF_MEMORY_ERROR);
    EXPECT_EQ(Browser::allocations, 0);
}

// Tells three inputs apart: a null record is an error, a record with a zero handle succeeds
// without attaching, and a real handle after it still attaches. The zero handle must therefore not
// use up the instance's one start.
TEST_F(Plugin, SetWindowWithoutAWindowRecord) {
    NPP inst = NewInstance();
    EXPECT_EQ(funcs_.setwindow(inst, nullptr), NPERR_GENERIC_ERROR);
    win::HWND page = NewWindow();
    auto browserProc = win::GetWindowLongPtr(page, win::GWLP_WNDPROC);
    EXPECT_EQ(SetWindow(inst, 0), NPERR_NO_ERROR);  // a zero handle starts nothing
    EXPECT_EQ(SetWindow(inst, page), NPERR_NO_ERROR);
    // The player attaches by replacing the window's procedure, so a changed procedure is the sign
    // that it has started.
    EXPECT_NE(win::GetWindowLongPtr(page, win::GWLP_WNDPROC), browserProc);
}

// The second call reports success but changes nothing: the other window keeps the browser's
// procedure and the first keeps the player's. Browsers call setwindow again on resizing, so a
// repeat must not restart the player.
TEST_F(Plugin, ASecondSetWindowOfTheSameInstanceIsIgnored) {
    NPP inst = NewInstance();
    win::HWND first = NewWindow();
    win::HWND second = NewWindow();
    auto browserProc = win::GetWindowLongPtr(second, win::GWLP_WNDPROC);
    ASSERT_EQ(SetWindow(inst, first), NPERR_NO_ERROR);
    auto playerProc = win::GetWindowLongPtr(first, win::GWLP_WNDPROC);
    EXPECT_EQ(SetWindow(inst, second), NPERR_NO_ERROR);
    EXPECT_EQ(win::GetWindowLongPtr(second, win::GWLP_WNDPROC), browserProc);
    EXPECT_EQ(win::GetWindowLongPtr(first, win::GWLP_WNDPROC), playerProc);
}

// The window belongs to the browser and outlives the instance. A procedure left behind would send
// its later messages into a player that is gone.
TEST_F(Plugin, DestroyGivesTheBrowserItsProcedureBack) {
    NPP inst = NewInstance();
    win::HWND page = NewWindow();
    auto browserProc = win::GetWindowLongPtr(page, win::GWLP_WNDPROC);
    SetWindow(inst, page);
    funcs_.destroy(inst, nullptr);
    EXPECT_EQ(win::GetWindowLongPtr(page, win::GWLP_WNDPROC), browserProc);
}

// Timer messages waiting for a window, taken from the queue.
int TakeTimerMessages(win::HWND hwnd, win::UINT_PTR id) {
    int n = 0;
    win::MSG msg;
    // Messages with another timer id are taken off the queue as well but not counted. Calling this
    // and dropping the result empties the queue before a measurement.
    while (win::PeekMessage(&msg, hwnd, win::WM_TIMER, win::WM_TIMER, win::PM_REMOVE))
        if (msg.wParam == id) ++n;
    return n;
}

TEST_F(Plugin, TheWindowTicksEvery55Milliseconds) {
    NPP inst = NewInstance();
    win::HWND page = NewWindow();
    SetWindow(inst, page);
    // Drops ticks left from the start, so the loop counts only those that the clock steps below
    // cause.
    TakeTimerMessages(page, 1);
    for (int i = 0; i < 4; ++i) {
        win::testing::AdvanceClock(55);
        EXPECT_EQ(TakeTimerMessages(page, 1), 1);
    }
    // One millisecond short of the interval since the last tick, so no message may be due.
    win::testing::AdvanceClock(54);
    EXPECT_EQ(TakeTimerMessages(page, 1), 0);
}

// There is one player in the process, and the last instance given a window owns it. The test
// follows that handover: the first window gets its procedure back and loses its timer, and the
// later end of the first instance must not disturb the second.
TEST_F(Plugin, ALaterInstanceTakesThePlayerCleanly) {
    NPP a = NewInstance();
    NPP b = NewInstance();
    win::HWND pageA = NewWindow();
    win::HWND pageB = NewWindow();
    auto browserProcA = win::GetWindowLongPtr(pageA, win::GWLP_WNDPROC);
    auto browserProcB = win::GetWindowLongPtr(pageB, win::GWLP_WNDPROC);
    SetWindow(a, pageA);
    SetWindow(b, pageB);
    // The first window is the browser's again, without the player's timer.
    EXPECT_EQ(win::GetWindowLongPtr(pageA, win::GWLP_WNDPROC), browserProcA);
    EXPECT_NE(win::GetWindowLongPtr(pageB, win::GWLP_WNDPROC), browserProcB);
    TakeTimerMessages(pageA, 1);
    TakeTimerMessages(pageB, 1);
    // One interval for both windows: only the present owner's may tick.
    win::testing::AdvanceClock(55);
    EXPECT_EQ(TakeTimerMessages(pageA, 1), 0);
    EXPECT_EQ(TakeTimerMessages(pageB, 1), 1);
    // Destroying the first instance leaves the second's window alone.
    auto playerProc = win::GetWindowLongPtr(pageB, win::GWLP_WNDPROC);
    // This instance no longer owns the player, so its end may free its own record but must not
    // detach the player from the other window.
    funcs_.destroy(a, nullptr);
    EXPECT_EQ(win::GetWindowLongPtr(pageB, win::GWLP_WNDPROC), playerProc);
    funcs_.destroy(b, nullptr);
    EXPECT_EQ(win::GetWindowLongPtr(pageB, win::GWLP_WNDPROC), browserProcB);
}

TEST_F(Plugin, TheStreamGoesIntoATemporaryFileDeletedWithItsInstance) {
    NPP inst = NewInstance();
    SetWindow(inst, NewWindow());
    std::string bytes(10000, '\0');
    // The pattern makes blocks differ, so one written at a wrong offset would show: the second
    // block starts with 333 * 7 = 2331, which is 27 in eight bits, where the first starts with 0.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
    // Those bytes are no stack: the stream's end says so.
    EXPECT_EQ(Stream(inst, bytes, 333, NPRES_DONE, NPERR_GENERIC_ERROR), int32_t(10000 % 333));
    auto files = StreamFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(swtest::TempFolder::Read(files[0]), bytes);
    EXPECT_EQ(std::filesystem::path(files[0]).extension(), ".TMP");
    // The stack's folder, which its paths are confined to, holds only it.
    auto folder = std::filesystem::path(files[0]).parent_path();
    // tmp_.path() ends in a slash, so its parent_path() only drops the slash and gives the
    // temporary folder itself. The file must sit below that, in a folder of its own.
    EXPECT_NE(folder, std::filesystem::path(tmp_.path()).parent_path());
    // The distance between a fresh iterator and the end iterator is the number of entries.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    funcs_.destroy(inst, nullptr);
    EXPECT_TRUE(StreamFiles().empty());
    // Checked apart from the file list, which would be empty for an empty folder too.
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(Plugin, TheStreamsFolderAndFileAreTheUsersAloneWhateverTheUmask) {
    // With no umask the modes seen below are the ones the plug-in asked for; a usual mask could
    // hide a mode that is too wide.
    const mode_t saved = umask(0);
    NPP inst = NewInstance();
    Stream(inst, "a stack", 3, NPRES_DONE, kAnyEnd);
    // Put back before the first assertion that can leave the test, since the umask belongs to the
    // whole process.
    umask(saved);
    auto files = StreamFiles();
    ASSERT_EQ(files.size(), 1u);
    struct stat file, folder;
    ASSERT_EQ(stat(files[0].c_str(), &file), 0);
    ASSERT_EQ(stat(std::filesystem::path(files[0]).parent_path().c_str(), &folder), 0);
    // The mask drops the file type bits but keeps set-id and sticky bits, so these must be clear
    // as well.
    EXPECT_EQ(file.st_mode & 07777, 0600u);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
}

TEST_F(Plugin, WhatTheStackWroteBesideItGoesWithItsInstance) {
    // Stands for the user's files outside the stack's folder. The links below lead here, and the
    // cleanup must remove the links without touching what they point to.
    swtest::TempFolder elsewhere;
    elsewhere.Write("keep.txt", "keep");
    NPP inst = NewInstance();
    Stream(inst, "a stack", 3, NPRES_DONE, kAnyEnd);
    auto files = StreamFiles();
    ASSERT_EQ(files.size(), 1u);
    // What a program allowed to write left in the stack's folder, and links
    // that lead out of it.
    const std::string folder = std::filesystem::path(files[0]).parent_path().string();
    std::ofstream(folder + "/NOTES.TXT") << "written";
    std::filesystem::create_directory(folder + "/sub");
    std::ofstream(folder + "/sub/more.txt") << "written";
    ASSERT_EQ(symlink((elsewhere / "keep.txt").c_str(), (folder + "/vlink").c_str()), 0);
    // Placed one level down, so that a recursive delete which follows folder links would reach the
    // outside file.
    ASSERT_EQ(symlink(elsewhere.path().c_str(), (folder + "/sub/dirlink").c_str()), 0);
    funcs_.destroy(inst, nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(swtest::TempFolder::Read(elsewhere / "keep.txt"), "keep");
}

// The quiz results the player itself wrote there are the person's: they
// stay, alone in the folder, when the page goes.
TEST_F(Plugin, TheQuizResultsOutliveTheInstanceAloneInItsFolder) {
    NPP inst = NewInstance();
    Stream(inst, "a stack", 3, NPRES_DONE, kAnyEnd);
    auto files = StreamFiles();
    ASSERT_EQ(files.size(), 1u);
    const std::string folder = std::filesystem::path(files[0]).parent_path().string();
    // Of what is made here only this name may stay. The stream file, the other file and the folder
    // with a similar name must go, so the rule is the exact file and not its stem.
    std::ofstream(folder + "/SWTest.txt") << "results";
    std::ofstream(folder + "/NOTES.TXT") << "written";
    std::filesystem::create_directory(folder + "/SWTest.dir");
    // Since the results stay, their folder must stay too, unlike in the tests where the whole
    // folder goes.
    funcs_.destroy(inst, nullptr);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(folder)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"SWTest.txt"});
    EXPECT_EQ(swtest::TempFolder::Read(folder + "/SWTest.txt"), "results");
}

// Both files exist side by side, and the end of one instance must delete its own and leave the
// other's contents as they were.
TEST_F(Plugin, EachInstanceKeepsItsOwnFile) {
    NPP a = NewInstance();
    NPP b = NewInstance();
    // Neither is a stack; whether one is opened at all depends on whether
    // a player runs in this process yet, which is not the point here.
    Stream(a, "first stack", 4, NPRES_DONE, kAnyEnd);
    Stream(b, "second stack", 4, NPRES_DONE, kAnyEnd);
    ASSERT_EQ(StreamFiles().size(), 2u);
    funcs_.destroy(a, nullptr);
    auto left = StreamFiles();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(swtest::TempFolder::Read(left[0]), "second stack");
    funcs_.destroy(b, nullptr);
    EXPECT_TRUE(StreamFiles().empty());
}

TEST_F(Plugin, AStreamFileStaysLockedWhileItsInstanceHoldsIt) {
    NPP inst = NewInstance();
    Stream(inst, "a stack", 3, NPRES_DONE, kAnyEnd);
    auto files = StreamFiles();
    ASSERT_EQ(files.size(), 1u);
    {
        // The child tries for the lock without waiting, so a lock held by the instance answers
        // false at once. That lock is what tells another player's start-up sweep that this stream
        // is in use. The block ends the child before the instance goes.
        LockingProcess other(files[0]);
        EXPECT_FALSE(other.locked());
    }
    funcs_.destroy(inst, nullptr);
    EXPECT_TRUE(StreamFiles().empty());
}

// The same instance takes both streams in turn, so a failed one must leave it ready for the next.
// The end itself answers no error: the plug-in has done its part by deleting the partial file.
TEST_F(Plugin, AStreamThatEndsWithAnErrorIsDeletedAndNotOpened) {
    NPP inst = NewInstance();
    for (NPReason reason : {NPRES_NETWORK_ERR, NPRES_USER_BREAK}) {
        Stream(inst, "partial", 3, reason);
        EXPECT_TRUE(StreamFiles().empty());
    }
}

TEST_F(Plugin, WritesWithoutAStreamFileFail) {
    NPP inst = NewInstance();
    NPStream s{};
    char data[] = "abc";
    // Minus one is the stream interface's sign of a failed write; a zero would only mean that no
    // bytes were taken.
    EXPECT_EQ(funcs_.write(inst, &s, 0, 3, data), -1);
    EXPECT_EQ(funcs_.write(nullptr, &s, 0, 3, data), -1);
    EXPECT_EQ(funcs_.destroystream(inst, &s, NPRES_DONE), NPERR_NO_ERROR);  // nothing open
}

TEST_F(Plugin, NoTemporaryFolderRefusesTheStream) {
    // Changed after initialize has run, so only the creation of the stream file meets the folder
    // that does not exist.
    setenv("TMPDIR", (tmp_.path() + "missing/").c_str(), 1);
    NPP inst = NewInstance();
    NPStream s{};
    uint16_t stype = NP_NORMAL;
    char mime[] = "application/swck";
    EXPECT_EQ(funcs_.newstream(inst, mime, &s, 0, &stype), NPERR_GENERIC_ERROR);
    char data[] = "abc";
    // After a refused newstream the instance holds no file: writes fail, and ending the stream is
    // still harmless.
    EXPECT_EQ(funcs_.write(inst, &s, 0, 3, data), -1);
    EXPECT_EQ(funcs_.destroystream(inst, &s, NPRES_DONE), NPERR_NO_ERROR);
}

TEST_F(Plugin, FullPagePrintingIsLeftToTheBrowser) {
    NPP inst = NewInstance(NP_FULL);
    NPPrint print{};
    print.mode = NP_FULL;
    // Set to 1 first, so that the 0 expected below must have been written by the plug-in. It tells
    // the browser to print the page itself.
    print.print.fullPrint.pluginPrinted = 1;
    funcs_.print(inst, &print);
    EXPECT_EQ(print.print.fullPrint.pluginPrinted, 0);
}

TEST_F(Plugin, EmbeddedPrintingDrawsOneLine) {
    NPP inst = NewInstance(NP_EMBED);
    win::HDC dc = win::CreateCompatibleDC(0);
    win::HBITMAP bitmap = win::CreateCompatibleBitmap(dc, 600, 600);
    win::HGDIOBJ old = win::SelectObject(dc, bitmap);
    // A new bitmap's contents are not defined, so it is painted white before single pixels are
    // compared.
    win::PatBlt(dc, 0, 0, 600, 600, win::WHITENESS);
    NPPrint print{};
    print.mode = NP_EMBED;
    // For embedded printing the plug-in takes the device context to draw on from the window field.
    print.print.embedPrint.window.window = NPHandleField(dc);
    funcs_.print(inst, &print);
    // The three points bound the line: it crosses (250, 250), is too thin to reach (250, 260), and
    // does not run as far as (550, 550).
    EXPECT_EQ(win::testing::SurfaceColor(dc, 250, 250), win::RGB(0, 0, 0));
    EXPECT_EQ(win::testing::SurfaceColor(dc, 250, 260), win::RGB(255, 255, 255));
    EXPECT_EQ(win::testing::SurfaceColor(dc, 550, 550), win::RGB(255, 255, 255));
    // A bitmap cannot be deleted properly while it is selected into a device context, so the old
    // one goes back first.
    win::SelectObject(dc, old);
    win::DeleteObject(bitmap);
    win::DeleteDC(dc);
}

// The sweep runs inside initialize, so the folder is laid out first and the library started by
// hand instead of through the fixture. An entry is removed only if it is a stream file inside an
// "skx" folder and nobody holds its lock.
TEST(PluginStartUp, OnlyStreamFoldersOfGoneOwnersAreSwept) {
    plugintest::ScopedTempFolder tmp;
    // Loose files that match the prefix are someone else's.
    std::ofstream(tmp.path() + "skx1A2B.TMP") << "not ours";
    std::ofstream(tmp.path() + "SKX0001.TMP") << "not ours";
    std::ofstream(tmp.path() + "other.TMP") << "keep";
    // A leftover: its owner is gone.
    std::filesystem::create_directory(tmp.path() + "skx0F00.TMP");
    std::ofstream(tmp.path() + "skx0F00.TMP/skx0001.TMP") << "old";
    // A live stream of another process.
    std::filesystem::create_directory(tmp.path() + "skx0F01.TMP");
    std::ofstream(tmp.path() + "skx0F01.TMP/skx0002.TMP") << "playing";
    // A gone owner's folder that also holds a file the player never makes.
    std::filesystem::create_directory(tmp.path() + "skx0F02.TMP");
    std::ofstream(tmp.path() + "skx0F02.TMP/skx0003.TMP") << "old";
    std::ofstream(tmp.path() + "skx0F02.TMP/notes.txt") << "keep";
    // Holds the lock from a second process, as a player in another browser would. It lives to the
    // end of the test, so the lock still stands during the sweep.
    LockingProcess other(tmp.path() + "skx0F01.TMP/skx0002.TMP");
    ASSERT_TRUE(other.locked());

    NPNetscapeFuncs table = Browser::Table();
    ASSERT_EQ(Library().initialize(&table), NPERR_NO_ERROR);
    using swtest::TempFolder;
    EXPECT_FALSE(TempFolder::Exists(tmp.path() + "skx0F00.TMP"));
    EXPECT_EQ(TempFolder::Read(tmp.path() + "skx0F01.TMP/skx0002.TMP"), "playing");
    // The stale stream file goes, but the foreign file beside it stays and so keeps the folder.
    EXPECT_FALSE(TempFolder::Exists(tmp.path() + "skx0F02.TMP/skx0003.TMP"));
    EXPECT_EQ(TempFolder::Read(tmp.path() + "skx0F02.TMP/notes.txt"), "keep");
    EXPECT_EQ(TempFolder::Read(tmp.path() + "skx1A2B.TMP"), "not ours");
    EXPECT_EQ(TempFolder::Read(tmp.path() + "SKX0001.TMP"), "not ours");
    EXPECT_EQ(TempFolder::Read(tmp.path() + "other.TMP"), "keep");
    Library().shutdown();
}

TEST(PluginStartUp, TheSweepFollowsNoLinkAndWaitsOnNoPipe) {
    plugintest::ScopedTempFolder tmp;
    swtest::TempFolder elsewhere;
    // Has a stream file's name on purpose: a sweep that went through the folder link would take it
    // for a leftover and delete it.
    elsewhere.Write("skx0009.TMP", "someone's");
    elsewhere.Write("keep.txt", "keep");
    // A link named like a stream folder, to a folder of matching files.
    ASSERT_EQ(symlink(elsewhere.path().c_str(), (tmp.path() + "skx0F03.TMP").c_str()), 0);
    // A real leftover holding a pipe and a link named like stream files.
    std::filesystem::create_directory(tmp.path() + "skx0F04.TMP");
    // Opening a pipe for reading normally blocks until a writer appears, and none will. The sweep
    // must find out that this is no regular file without waiting on it.
    ASSERT_EQ(mkfifo((tmp.path() + "skx0F04.TMP/skx0005.TMP").c_str(), 0600), 0);
    // Testing or locking the target through this link would treat the outside file as a stream
    // file.
    ASSERT_EQ(symlink((elsewhere / "keep.txt").c_str(), (tmp.path() + "skx0F04.TMP/skx0006.TMP").c_str()), 0);
    std::ofstream(tmp.path() + "skx0F04.TMP/skx0007.TMP") << "old";

    // A start that waits on the pipe ends the suite here.
    alarm(30);
    NPNetscapeFuncs table = Browser::Table();
    ASSERT_EQ(Library().initialize(&table), NPERR_NO_ERROR);
    // Cancels the alarm, which would otherwise end the process during a later test.
    alarm(0);
    using swtest::TempFolder;
    EXPECT_EQ(TempFolder::Read(elsewhere / "skx0009.TMP"), "someone's");
    EXPECT_EQ(TempFolder::Read(elsewhere / "keep.txt"), "keep");
    // The link itself is left in place too, not only the folder behind it.
    EXPECT_TRUE(std::filesystem::is_symlink(tmp.path() + "skx0F03.TMP"));
    // Only the regular stream file went; the rest is not the player's.
    EXPECT_FALSE(TempFolder::Exists(tmp.path() + "skx0F04.TMP/skx0007.TMP"));
    EXPECT_TRUE(std::filesystem::is_fifo(tmp.path() + "skx0F04.TMP/skx0005.TMP"));
    EXPECT_TRUE(std::filesystem::is_symlink(tmp.path() + "skx0F04.TMP/skx0006.TMP"));
    Library().shutdown();
}

}  // namespace
