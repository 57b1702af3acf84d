// The menu commands reach the player's operations by their numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/stack_conversion.h"
#include "document/stack_open.h"
#include "host/file_slots.h"
#include "host/menu_commands.h"
#include "host/player_globals.h"
#include "host/stack_changes.h"
#include "host/window_helpers.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/headless_files.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "support/document_fixture.h"
#include "support/temp_folder.h"

namespace sb = stack_builder;

namespace {

win::LRESULT PlainProc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) {
    return win::DefWindowProc(w, m, wp, lp);
}

// Ids of the cards shown, oldest first, noted by the fixture's replacement for showCard.
std::vector<uint16_t> gShown;

class MenuCommandsTest : public DocumentTest {
protected:
    // Puts a small stack into a real file and loads it from there, because the save commands need
    // a path to write back to. Card 1 is then made current by hand, index and id together, as the
    // start of every test.
    void SetUp() override {
        DocumentTest::SetUp();
        // Notes the id instead of drawing, so a test can check that a move showed its card as well
        // as made it current.
        gCardNavigationCalls.showCard = [](Handle card, int16_t, int16_t, uint32_t) {
            gShown.push_back(GetCardID(card));
        };
        win::WNDCLASS wc;
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "MenuCommandsTestWindow";
        win::RegisterClass(&wc);
        gPlayerWindow =
            win::CreateWindowEx(0, "MenuCommandsTestWindow", "", win::WS_POPUP, 0, 0, 128, 48, 0, 0, 0, nullptr);
        win::SetDisplayDepth(8);
        SetScreenDepth(0);
        gConvertDepth = 8;
        // The stack is built twice, once for its bytes and once for its size. Both results live
        // until the whole expression ends, so the pointer is still good when the string copies
        // from it.
        path_ = folder_.Write("menu.skx",
                              std::string(reinterpret_cast<const char*>(sb::Build(sb::SmallStack()).bytes.data()),
                                          sb::Build(sb::SmallStack()).bytes.size()));
        SetSlotHostPath(1, path_);
        ASSERT_EQ(LoadStack(), 0);
        gCurCard = GetCardByIndex(1);
        gCurCardID = GetCardID(gCurCard);
        // Whatever loading showed is forgotten, so only the cards shown by commands count.
        gShown.clear();
    }
    void TearDown() override {
        // The moves of a test leave a card history, which is let go before the document is torn
        // down.
        DisposeCardHistory();
        win::DestroyWindow(gPlayerWindow);
        DocumentTest::TearDown();
    }
    swtest::TempFolder folder_;
    std::string path_;
};

TEST_F(MenuCommandsTest, MoveCommandsGoToTheirCards) {
    const struct {
        int command;
        uint16_t card;
    } steps[] = {{205, 3}, {202, 1}, {204, 2}, {204, 3}, {203, 2}, {200, 3}};
    // Each command starts from the card the one before reached: from 1 to the last card 3, to the
    // first card 1, onward to 2 and 3, back one to 2, and with 200 to 3, the card left just
    // before.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.command);
        DoMenuCommand(gPlayerWindow, s.command, 0);
        EXPECT_EQ(gCurCardID, s.card);
        ASSERT_FALSE(gShown.empty());
        EXPECT_EQ(gShown.back(), s.card);
    }
}

TEST_F(MenuCommandsTest, SaveCommandsSaveTheStack) {
    const std::string before = swtest::TempFolder::Read(path_);
    // Marks the stack as changed, so that the cleared flag afterwards shows the save went through.
    SetStackChanged();
    DoMenuCommand(gPlayerWindow, 102, 1);
    EXPECT_FALSE(IsStackChanged());
    EXPECT_NE(swtest::TempFolder::Read(path_), before);
    EXPECT_TRUE(Alerts().empty());
    // Save As asks for a name; cancelled, nothing changes.
    win::headless::ClearFileDialogScript();
    PushStackFileDialogAnswer("");
    DoMenuCommand(gPlayerWindow, 103, 0);
    // One dialog, of the save kind, shows that 103 asked for a name instead of writing to the
    // known path.
    ASSERT_EQ(win::headless::FileDialogLog().size(), 1u);
    EXPECT_TRUE(win::headless::FileDialogLog()[0].save);
}

TEST_F(MenuCommandsTest, ExitClosesTheWindowAndOtherNumbersDoNothingHere) {
    DoMenuCommand(gPlayerWindow, 100, 0);
    DoMenuCommand(gPlayerWindow, 104, 0);
    EXPECT_EQ(gCurCardID, 1);
    EXPECT_TRUE(gShown.empty());
    EXPECT_TRUE(Alerts().empty());
    win::MSG m;
    // No close is waiting yet, so the one found after 110 is that command's own. It is posted and
    // not sent, which is why it can be found in the queue.
    EXPECT_FALSE(win::PeekMessage(&m, gPlayerWindow, win::WM_CLOSE, win::WM_CLOSE, win::PM_REMOVE));
    DoMenuCommand(gPlayerWindow, 110, 0);
    ASSERT_TRUE(win::PeekMessage(&m, gPlayerWindow, win::WM_CLOSE, win::WM_CLOSE, win::PM_REMOVE));
    EXPECT_EQ(m.message, win::WM_CLOSE);
}

TEST_F(MenuCommandsTest, OnlySomeCommandsKeepTextEditing) {
    const struct {
        int command;
        int ends;
    } cases[] = {{101, 1}, {102, 1}, {104, 0}, {105, 0}, {108, 0}, {150, 0}, {153, 0}, {204, 1}, {310, 0}, {650, 1}};
    // An answer of 1 ends the text editing and 0 keeps it.
    for (const auto& c : cases) EXPECT_EQ(EndEditingForCommand(c.command), c.ends) << c.command;
}

}  // namespace
