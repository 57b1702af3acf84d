// A whole stack through the browser's road: streamed to the plug-in in
// pieces, opened when the stream ends, then asked for its cards, objects and
// resources in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "display/display_list.h"
#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/object_lookup.h"
#include "document/resource_store.h"
#include "document/stack_resources.h"
#include "host/file_slots.h"
#include "host/plugin_entry.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/headless.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "plugin/plugin_library.h"
#include "support/document_fixture.h"
#include "support/demo_stack.h"
#include "support/stack_builder.h"
#include "support/reset.h"

namespace sb = stack_builder;

namespace {

win::LRESULT PageProc(win::HWND hwnd, win::UINT msg, win::WPARAM w, win::LPARAM l) {
    return win::DefWindowProc(hwnd, msg, w, l);
}

class StackStream : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPlayer();
        static bool registered = false;
        if (!registered) {
            win::WNDCLASS wc{};
            wc.lpfnWndProc = PageProc;
            wc.lpszClassName = "StackStreamPage";
            win::RegisterClass(&wc);
            registered = true;
        }
        browser_ = plugintest::Browser::Table();
        ASSERT_EQ(NP_Initialize(&browser_), NPERR_NO_ERROR);
        char mime[] = "application/swck";
        ASSERT_EQ(NPP_New(mime, &instance_, NP_EMBED, 0, nullptr, nullptr, nullptr), NPERR_NO_ERROR);
        page_ =
            win::CreateWindowEx(0, "StackStreamPage", "", win::WS_OVERLAPPEDWINDOW, 0, 0, 540, 400, 0, 0, 0, nullptr);
        NPWindow w{};
        w.window = NPHandleField(page_);
        ASSERT_EQ(NPP_SetWindow(&instance_, &w), NPERR_NO_ERROR);
    }
    void TearDown() override {
        NPP_Destroy(&instance_, nullptr);
        NP_Shutdown();
        win::DestroyWindow(page_);
        // The player's shutdown takes down neither the shown card's display
        // list nor the stack; the reset does.
        ResetPlayer();
    }
    // Streams the bytes in pieces of the given size and ends the stream.
    void Stream(const sb::Bytes& bytes, size_t piece, NPError ends = NPERR_NO_ERROR) {
        NPStream s{};
        uint16_t stype = NP_NORMAL;
        ASSERT_EQ(NPP_NewStream(&instance_, nullptr, &s, 0, &stype), NPERR_NO_ERROR);
        for (size_t at = 0; at < bytes.size(); at += piece) {
            int32_t n = int32_t(std::min(piece, bytes.size() - at));
            std::string chunk(bytes.begin() + long(at), bytes.begin() + long(at) + n);
            ASSERT_EQ(NPP_Write(&instance_, &s, int32_t(at), n, chunk.data()), n);
        }
        ASSERT_EQ(NPP_DestroyStream(&instance_, &s, NPRES_DONE), ends);
    }

    plugintest::ScopedTempFolder tmp_;
    NPNetscapeFuncs browser_{};
    NPP_t instance_{};
    win::HWND page_ = 0;
};

TEST_F(StackStream, AStreamedStackIsInMemoryWhole) {
    Stream(sb::Build(sb::SmallStack()).bytes, 333);
    ASSERT_NE(gStackHeader, 0u);
    EXPECT_EQ(CountCards(), 3);
    EXPECT_EQ(GetCardID(gCurCard), 1);
    Handle second = GetCardByName(PStr("SECOND").data());
    ASSERT_NE(second, 0u);
    EXPECT_EQ(GetCardID(second), 2);
    EXPECT_EQ(GetCardIndex(second), 2);
    Handle card = 0;
    uint32_t offset = 0;
    ASSERT_EQ(FindObject(48, 30, &card, &offset), 1);
    EXPECT_EQ(card, GetCardByID(3));
    EXPECT_NE(GetObjectPtr(48, 20), nullptr);
    ASSERT_NE(gStackResFile, 0);
    EXPECT_EQ(CurResFile(), gStackResFile);
    EXPECT_EQ(HandleBytes(GetResource(sb::Type("Snd "), 128)), sb::Bytes(5, 0x55));
}

// A stack whose cards go to the next one on arrival plays its loop on the
// page until the page's instance goes, and not a move after.
TEST_F(StackStream, ALoopOfArriveActionsEndsWithItsInstance) {
    sb::Stack s;
    s.AddCard(1).arrive = 50;
    s.AddCard(2).arrive = 50;
    sb::Object go = sb::Button(0);
    go.U16(20, 0x20).U16(16, uint16_t(-1));  // go to the next card
    s.resources.push_back({sb::Type("Actn"), 50, "", 0, sb::ButtonRecord(go)});
    Stream(sb::Build(s).bytes, 4096);
    EXPECT_TRUE(MovePending());
    win::RunMessageLoop(100);
    EXPECT_TRUE(MovePending());
    NPP_Destroy(&instance_, nullptr);
    EXPECT_FALSE(MovePending());
    const uint16_t shown = gCurCardID;
    win::RunMessageLoop(200);
    EXPECT_EQ(gCurCardID, shown);
}

// The stream's first card reaches the plug-in's window: the demo stack's
// landscape, grass below and white above, with its sun.
TEST_F(StackStream, AStreamedStackShowsItsFirstCard) {
    Stream(sb::Build(demo_stack::DemoStack()).bytes, 4096);
    win::HDC dc = win::GetDC(page_);
    EXPECT_EQ(win::testing::SurfaceColor(dc, 200, 330), win::RGB(60, 150, 40));
    EXPECT_EQ(win::testing::SurfaceColor(dc, 200, 10), win::RGB(255, 255, 255));
    win::COLORREF sun = win::testing::SurfaceColor(dc, 432, 72);
    EXPECT_TRUE(sun == win::RGB(250, 220, 40) || sun == win::RGB(250, 140, 20));
    win::ReleaseDC(page_, dc);
}

TEST_F(StackStream, AStreamThatIsNotAStackLeavesAnEmptyStack) {
    sb::Stack s = sb::SmallStack();
    s.version = 9;
    // The stream's end says the stack could not be opened.
    Stream(sb::Build(s).bytes, 4096, NPERR_GENERIC_ERROR);
    EXPECT_EQ(CountCards(), 1);
    EXPECT_EQ(GetFirstObjOffset(GetCardByIndex(1)), GetHandlSize(GetCardByIndex(1)) - 4);  // no objects
    EXPECT_EQ(gStackResFile, 0);
}

// A temporary folder the system cannot name is reported, not dropped in
// silence.
TEST_F(StackStream, ATemporaryFolderWithoutAWindowsNameEndsWithTheFileErrorAlert) {
    std::string odd = tmp_.path() + "back\\slash/";
    std::filesystem::create_directory(odd);
    setenv("TMPDIR", odd.c_str(), 1);
    size_t shown = win::headless::DialogLog().size();
    NPStream s{};
    uint16_t stype = NP_NORMAL;
    EXPECT_EQ(NPP_NewStream(&instance_, nullptr, &s, 0, &stype), NPERR_GENERIC_ERROR);
    ASSERT_EQ(win::headless::DialogLog().size(), shown + 1);
    EXPECT_EQ(win::headless::DialogLog().back(), "DOGIEHELP");
    EXPECT_EQ(InstanceStreamFileCount(&instance_), 0);
    EXPECT_TRUE(std::filesystem::is_empty(odd));
}

}  // namespace
