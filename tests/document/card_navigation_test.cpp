// Leaving and arriving at cards, the moves, the Back history, the marked
// card and the JUMP_TO_CARD dialog. The card shown and the transition it is
// shown with are recorded in place of the display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/stack_file.h"
#include "document/stack_open.h"
#include "host/file_slots.h"
#include "host/main_handler.h"
#include "host/player_globals.h"
#include "objects/button_actions.h"
#include "objects/button_record.h"
#include "platform/win/headless/headless.h"
#include "platform/win/system/clock.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "support/demo_stack.h"
#include "support/document_fixture.h"

namespace sb = stack_builder;
namespace br = button_record;

namespace {

std::vector<std::string> gLog;

void Note(const std::string& s) { gLog.push_back(s); }

win::LRESULT PlainProc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) {
    return win::DefWindowProc(w, m, wp, lp);
}

class CardNavigationTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        savedNav_ = gCardNavigationCalls;
        savedActions_ = gButtonActionCalls;
        auto& n = gCardNavigationCalls;
        n.notifyZEBs = [](int m) { Note("modules " + std::to_string(m)); };
        n.disposeAllMovies = [](int) {
            Note("movies");
            return 0;
        };
        n.killSprites = [] { Note("sprites"); };
        n.killFrameAnimations = [] { Note("frames"); };
        n.closeCaptureWindow = [] { Note("capture"); };
        n.endTextEditing = [] { Note("text"); };
        n.showCard = [](Handle card, int16_t e, int16_t s, uint32_t) {
            Note("show " + std::to_string(GetCardID(card)) + " " + std::to_string(e) + " " + std::to_string(s));
        };
        // A named action marks itself by its sound's id and its answer's text.
        gButtonActionCalls.playSoundResource = [](uint16_t id, uint16_t, uint16_t) {
            Note("action " + std::to_string(id));
            return 0;
        };
        gButtonActionCalls.recordAnswer = [](int16_t, const char* text) { Note(std::string("label ") + text); };
        win::WNDCLASS wc;
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "NavigationTestWindow";
        win::RegisterClass(&wc);
        gPlayerWindow =
            win::CreateWindowEx(0, "NavigationTestWindow", "", win::WS_POPUP, 0, 0, 512, 342, 0, 0, 0, nullptr);
        gLog.clear();
        gMarkedCardID = 0;
        gHomeStackKnown = 0;
        gHomeCardID = 0;
    }
    void TearDown() override {
        DisposeCardHistory();
        gCardNavigationCalls = savedNav_;
        gButtonActionCalls = savedActions_;
        gMarkedCardID = 0;
        if (gPlayerWindow) win::DestroyWindow(gPlayerWindow);
        gPlayerWindow = 0;
        DocumentTest::TearDown();
    }
    // Loads the stack from its own file and arrives at its first card.
    std::string Open(const sb::Stack& s) {
        std::string path = WriteTemp(sb::Build(s).bytes);
        SetSlotHostPath(1, path);
        EXPECT_EQ(LoadStack(), 0) << ::testing::PrintToString(Alerts());
        gCurCard = GetCardByIndex(1);
        gCurCardID = GetCardID(gCurCard);
        ArriveAtCard(3, 8, 1);
        gLog.clear();
        ClearAlerts();
        return path;
    }
    // Puts the stack's file into a slot.
    void NameInSlot(int slot, const std::string& path) { SetSlotHostPath(slot, path); }
    static std::vector<std::string> Shown() {
        std::vector<std::string> out;
        for (const std::string& s : gLog)
            if (s.rfind("show ", 0) == 0) out.push_back(s);
        return out;
    }
    static std::string Title() {
        char t[200] = "";
        win::GetWindowText(gPlayerWindow, t, sizeof t);
        return t;
    }

    CardNavigationCalls savedNav_;
    ButtonActionCalls savedActions_;
};

// Cards with the given ids; the 'Actn' resource of id n plays sound n.
sb::Stack Cards(std::vector<uint16_t> ids) {
    sb::Stack s;
    for (uint16_t id : ids) s.AddCard(id).name = "card" + std::to_string(id);
    return s;
}

void AddNamedAction(sb::Stack& s, uint16_t id) {
    sb::Object b = sb::Button(0);
    b.U16(br::kActionFlags, br::kActSoundResource).U16(br::kAnswer, 1);
    b.Add(sb::Action(83).U16(16, id));
    s.resources.push_back({sb::Type("Actn"), id, "", 0, sb::ButtonRecord(b)});
}

TEST_F(CardNavigationTest, LeavingAndArrivingRunInTheirOrder) {
    sb::Stack s = Cards({1, 2});
    s.cards[0].leave = 31;
    s.cards[1].arrive = 32;
    s.arrive = 33;
    for (uint16_t id : {31, 32, 33}) AddNamedAction(s, id);
    Open(s);
    GoNextCard(12, 6);
    std::vector<std::string> want = {"modules 9",
                                     "label Leave card action",
                                     "action 31",
                                     "movies",
                                     "sprites",
                                     "frames",
                                     "capture",
                                     "text",
                                     "show 2 12 6",
                                     "modules 10",
                                     "label Arrive at card action",
                                     "action 32"};
    EXPECT_EQ(gLog, want);
    EXPECT_EQ(gCurCardID, 2);
    // The stack's arrive action runs only when the stack arrives.
    gLog.clear();
    gCurCardID = 2;
    ArriveAtCard(3, 8, 1);
    EXPECT_EQ(gLog, (std::vector<std::string>{"show 2 3 8", "modules 10", "label Arrive at stack action", "action 33",
                                              "label Arrive at card action", "action 32"}));
}

TEST_F(CardNavigationTest, MovesByPositionAndIdWithTheirTransitions) {
    struct Case {
        const char* what;
        std::vector<uint16_t> ids;
        uint16_t from;
        void (*move)();
        uint16_t to;
        std::vector<int> alerts;
        bool shown = true;  // the card is left and one is shown
    } cases[] = {
        {"next", {1, 2, 3}, 1, [] { GoNextCard(5, 2); }, 2, {}},
        {"next from the last card", {1, 2, 3}, 3, [] { GoNextCard(5, 2); }, 1, {}},
        {"previous from the first card", {1, 2, 3}, 1, [] { GoPrevCard(5, 2); }, 3, {}},
        {"previous", {1, 2, 3}, 3, [] { GoPrevCard(5, 2); }, 2, {}},
        {"next on a one-card stack", {7}, 7, [] { GoNextCard(5, 2); }, 7, {}},
        {"previous on a one-card stack", {7}, 7, [] { GoPrevCard(5, 2); }, 7, {}},
        {"first", {4, 5, 6}, 6, [] { GoFirstCard(5, 2); }, 4, {}},
        {"last", {4, 5, 6}, 4, [] { GoLastCard(5, 2); }, 6, {}},
        {"by id", {4, 5, 6}, 4, [] { GoToCardID(6, 5, 2); }, 6, {}},
        // The card that was left is shown again.
        {"an id no card has", {4, 5, 6}, 5, [] { GoToCardID(9, 5, 2); }, 5, {2223}},
        {"by code: next", {1, 2, 3}, 2, [] { GoToCardByCode(br::kGoNext, 5, 2); }, 3, {}},
        {"by code: previous", {1, 2, 3}, 2, [] { GoToCardByCode(br::kGoPrevious, 5, 2); }, 1, {}},
        {"by code: a card id", {1, 2, 3}, 1, [] { GoToCardByCode(3, 5, 2); }, 3, {}},
        {"no marked card yet", {1, 2, 3}, 2, [] { GoMarkedCard(5, 2); }, 2, {2242}, false},
        {"no home stack known", {1, 2, 3}, 2, [] { GoHome(5, 2); }, 2, {}, false},
        {"Back with an empty history", {1, 2, 3}, 2, [] { GoBack(5, 2); }, 2, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sb::Stack s = Cards(c.ids);
        // Every card leaves and arrives, even on a one-card stack.
        for (sb::Card& card : s.cards) card.leave = card.arrive = 40;
        AddNamedAction(s, 40);
        Open(s);
        DisposeCardHistory();
        gCurCardID = c.from;
        gCurCard = GetCardByID(c.from);
        gLog.clear();
        c.move();
        EXPECT_EQ(gCurCardID, c.to);
        if (c.shown) {
            EXPECT_EQ(Shown(), (std::vector<std::string>{"show " + std::to_string(c.to) + " 5 2"}));
            EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "action 40"), 2);
        } else {
            EXPECT_TRUE(gLog.empty());
        }
        EXPECT_EQ(Alerts(), c.alerts);
    }
}

TEST_F(CardNavigationTest, TheHistoryKeepsSixteenEntriesAndNoRepeats) {
    std::vector<uint16_t> ids;
    for (uint16_t i = 1; i <= 20; ++i) ids.push_back(i);
    Open(Cards(ids));
    // From card 5 to card 5: the second leave pushes nothing new.
    GoToCardID(5, 3, 8);
    GoToCardID(5, 3, 8);
    EXPECT_EQ(gHistoryCount, 2);
    DisposeCardHistory();
    gCurCardID = 1;
    gCurCard = GetCardByID(1);
    for (int i = 0; i < 17; ++i) GoNextCard(3, 8);  // leaves 1 .. 17
    EXPECT_EQ(gCurCardID, 18);
    EXPECT_EQ(gHistoryCount, kMaxCardHistory);
    std::vector<uint16_t> back;
    for (int i = 0; i < 17; ++i) {
        GoBack(3, 8);
        back.push_back(gCurCardID);
    }
    // The oldest move's card 1 is gone; the oldest kept entry (2) stays.
    std::vector<uint16_t> want = {17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 2};
    EXPECT_EQ(back, want);
}

TEST_F(CardNavigationTest, BackFromTheOnlyEntryShowsItsCardEveryTime) {
    Open(Cards({1, 2, 3}));
    GoToCardID(3, 3, 8);
    EXPECT_EQ(gHistoryCount, 1);
    GoBack(4, 1);
    EXPECT_EQ(gCurCardID, 1);
    GoToCardIDNoHistory(2, 3, 8);
    GoBack(4, 1);
    EXPECT_EQ(gCurCardID, 1);
    EXPECT_EQ(gHistoryCount, 1);
    EXPECT_EQ(Shown().back(), "show 1 4 1");
}

TEST_F(CardNavigationTest, BackToAnotherStackReopensItThroughSlotSeven) {
    std::string first = Open(Cards({1, 2, 3}));
    GoToCardID(2, 3, 8);
    // Another stack, left from card 2 of the first.
    std::string second = WriteTemp(sb::Build(Cards({50, 51})).bytes);
    NameInSlot(8, second);
    ASSERT_EQ(GoToStack(8, 51, 3, 8, 1, 0), 1);
    EXPECT_EQ(gCurCardID, 51);
    EXPECT_EQ(CountCards(), 2);
    GoBack(6, 3);
    EXPECT_EQ(CountCards(), 3);
    EXPECT_EQ(gCurCardID, 2);
    char path[260];
    ASSERT_TRUE(MapFromHostPath(first.c_str(), path, sizeof path));
    EXPECT_TRUE(SameSlotPath(1, 7));
    EXPECT_STREQ(gFileSlots[1].path, path);
    EXPECT_EQ(Shown().back(), "show 2 6 3");
}

TEST_F(CardNavigationTest, TheMarkedCardIsFoundAgainInItsStack) {
    sb::Stack s = Cards({1, 2, 3});
    s.cards[1].flags = 0x80;
    Open(s);
    GoToCardID(2, 3, 8);
    GoToCardID(3, 3, 8);
    EXPECT_EQ(gMarkedCardID, 2);
    NameInSlot(8, WriteTemp(sb::Build(Cards({60})).bytes));
    ASSERT_EQ(GoToStack(8, 60, 3, 8, 1, 0), 1);
    ASSERT_EQ(CountCards(), 1);
    GoMarkedCard(9, 9);
    EXPECT_EQ(CountCards(), 3);
    EXPECT_EQ(gCurCardID, 2);
    // In the open stack the marked card is a plain move.
    GoToCardID(1, 3, 8);
    GoMarkedCard(9, 9);
    EXPECT_EQ(gCurCardID, 2);
    EXPECT_TRUE(Alerts().empty());
}

// Mended: Back to an entry of a stack that never had a file, while the open
// stack has one, reopened whatever slot 7 had named last.
TEST_F(CardNavigationTest, BackToAStackThatNeverHadAFileDoesNotMove) {
    ASSERT_EQ(NewStack(0), 0);
    ASSERT_EQ(gStackHasFile, 0);
    // Slot 7 still names a stack from an earlier Back.
    NameInSlot(7, WriteTemp(sb::Build(Cards({70, 71, 72, 73})).bytes));
    std::string opened = WriteTemp(sb::Build(Cards({1, 2})).bytes);
    char path[260];
    ASSERT_TRUE(MapFromHostPath(opened.c_str(), path, sizeof path));
    // A stack without a file has no folder to search: the user names it.
    SetSlotPath(8, "C:\\nowhere\\gone.skx");
    PushStackFileDialogAnswer(path);
    ASSERT_EQ(GoToStack(8, 2, 3, 8, 1, 0), 1);
    ASSERT_EQ(gStackHasFile, 1);
    gLog.clear();
    GoBack(3, 8);
    EXPECT_EQ(CountCards(), 2);
    EXPECT_EQ(gCurCardID, 2);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(CardNavigationTest, TheTitleFollowsTheCard) {
    sb::Stack s = Cards({1, 2, 3, 4});
    s.cards[3].bkgndKind = 3;
    s.cards[3].bkgndCardID = 1;
    s.showCardNumber = 1;
    std::string path = Open(s);
    std::string name = path.substr(path.rfind('/') + 1);
    EXPECT_EQ(Title(), name + " - Card 1");
    GoLastCard(3, 8);
    EXPECT_EQ(Title(), name + " * Card 4");
}

TEST_F(CardNavigationTest, JumpToCardTakesANumberOrAName) {
    struct Case {
        const char* entry;
        uint16_t to;
        std::vector<int> alerts;
    } cases[] = {
        {"2", 12, {}},           {"3", 11, {2223}}, {"0", 11, {2223}}, {"SECOND", 12, {}},
        {"nothing", 11, {2223}}, {"   ", 11, {}},   {"", 11, {}},
    };
    sb::Stack s;
    s.AddCard(11).name = "First";
    s.AddCard(12).name = "Second";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        Open(s);
        static std::string entry;
        entry = c.entry;
        win::headless::PushDialogScript("JUMP_TO_CARD", [](win::HWND dialog) {
            win::SetDlgItemText(dialog, 300, entry.c_str());
            win::SendMessage(dialog, win::WM_COMMAND, win::IDOK, 0);
        });
        JumpToCardDialog(gPlayerWindow);
        EXPECT_EQ(gCurCardID, c.to);
        EXPECT_EQ(Alerts(), c.alerts);
        EXPECT_EQ(Shown().size(), c.to == 12 ? 1u : 0u);
    }
}

TEST_F(CardNavigationTest, FindCardByEntryKeepsToItsLengths) {
    sb::Stack s;
    s.AddCard(1).name = "Alpha";
    s.AddCard(2).name = "Beta";
    Open(s);
    EXPECT_EQ(GetCardID(FindCardByEntry("2", 2, 16)), 2);
    EXPECT_EQ(FindCardByEntry("99999999999999999999", 2, 16), 0u);
    EXPECT_EQ(GetCardID(FindCardByEntry("beta", 2, 16)), 2);
    // The entry is read no further than its length.
    EXPECT_EQ(GetCardID(FindCardByEntry("Betamax", 2, 4)), 2);
    EXPECT_EQ(FindCardByEntry("\t \r", 2, 16), 0u);
}

// An 'Actn' resource that goes to a card by its code.
void AddGoAction(sb::Stack& s, uint16_t id, int16_t destination) {
    sb::Object b = sb::Button(0);
    b.U16(br::kActionFlags, br::kActGo).U16(br::kDestination, uint16_t(destination));
    s.resources.push_back({sb::Type("Actn"), id, "", 0, sb::ButtonRecord(b)});
}

// The player's own handler on the test's window, with what it was sent noted.
win::LRESULT PlayerProc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) {
    if (m == win::WM_USER + 7) Note("message");
    if (m == win::WM_TIMER && wp == 77) Note("timer");
    win::LRESULT r = 0;
    if (HandlePlayerMessage(w, m, wp, lp, &r)) return r;
    return win::DefWindowProc(w, m, wp, lp);
}

class MoveLoopTest : public CardNavigationTest {
protected:
    void SetUp() override {
        CardNavigationTest::SetUp();
        win::WNDCLASS wc;
        wc.lpfnWndProc = PlayerProc;
        wc.lpszClassName = "MoveLoopTestWindow";
        win::RegisterClass(&wc);
        win::DestroyWindow(gPlayerWindow);
        gPlayerWindow = win::CreateWindowEx(0, "MoveLoopTestWindow", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 512,
                                            342, 0, 0, 0, nullptr);
    }
    // Opens the stack from its file as the player does, the moves counted.
    void OpenFromFile(const sb::Stack& s) {
        SetSlotHostPath(1, WriteTemp(sb::Build(s).bytes));
        gLog.clear();
        ASSERT_EQ(OpenStack(0), 0);
    }
    static int Moves() { return int(Shown().size()); }
    // The player's loop for ms of its clock.
    static void Run(win::DWORD ms) { win::RunMessageLoop(ms); }
};

TEST_F(MoveLoopTest, APingPongOfArriveActionsIsALoopOfMovesThatEscapeEnds) {
    sb::Stack s = Cards({1, 2});
    s.cards[0].arrive = s.cards[1].arrive = 50;
    AddGoAction(s, 50, br::kGoNext);
    OpenFromFile(s);
    // The open arrived once; the move its card asked for waits for the end
    // of that arrival.
    EXPECT_EQ(Moves(), 1);
    EXPECT_TRUE(MovePending());
    EXPECT_FALSE(MoveInProgress());
    Run(200);
    const int moved = Moves();
    // One move a timer's turn, card 1 and card 2 in turn.
    EXPECT_GE(moved, 10);
    EXPECT_LE(moved, 200 / int(win::USER_TIMER_MINIMUM) + 2);
    EXPECT_EQ(Shown()[1], "show 2 0 0");
    EXPECT_EQ(Shown()[2], "show 1 0 0");
    // The player's messages and timers come between the moves.
    win::SetTimer(gPlayerWindow, 77, 30, nullptr);
    win::PostMessage(gPlayerWindow, win::WM_USER + 7, 0, 0);
    Run(100);
    win::KillTimer(gPlayerWindow, 77);
    const auto message = std::find(gLog.begin(), gLog.end(), "message");
    const auto timer = std::find(gLog.begin(), gLog.end(), "timer");
    ASSERT_NE(message, gLog.end());
    ASSERT_NE(timer, gLog.end());
    EXPECT_NE(std::find(message, gLog.end(), "show 1 0 0"), gLog.end());
    EXPECT_NE(std::find(timer, gLog.end(), "show 1 0 0"), gLog.end());
    EXPECT_GT(Moves(), moved);
    // Escape ends the loop.
    win::SendMessage(gPlayerWindow, win::WM_KEYDOWN, win::VK_ESCAPE, 0);
    const int stopped = Moves();
    Run(200);
    EXPECT_EQ(Moves(), stopped);
    EXPECT_FALSE(MovePending());
    // A click of the user's own starts the stack moving again.
    GoNextCard(3, 8);
    Run(100);
    EXPECT_GT(Moves(), stopped + 2);
}

TEST_F(MoveLoopTest, ACloseEndsALoopOfLeaveActions) {
    sb::Stack s = Cards({1, 2, 3});
    for (sb::Card& c : s.cards) c.leave = 51;
    AddGoAction(s, 51, br::kGoPrevious);
    OpenFromFile(s);
    // Leaving card 1 for card 2 asks to go back a card: that waits too.
    GoNextCard(3, 8);
    EXPECT_EQ(gCurCardID, 2);
    Run(100);
    EXPECT_GE(Moves(), 5);
    win::SendMessage(gPlayerWindow, win::WM_CLOSE, 0, 0);
    const int closed = Moves();
    Run(300);
    EXPECT_EQ(Moves(), closed);
}

TEST_F(MoveLoopTest, AWindowThatGoesTakesItsWaitingMoveAlong) {
    sb::Stack s = Cards({1, 2});
    s.cards[0].arrive = s.cards[1].arrive = 50;
    AddGoAction(s, 50, br::kGoNext);
    OpenFromFile(s);
    ASSERT_TRUE(MovePending());
    // The page goes with its timer; the player plays on in a new one.
    win::DestroyWindow(gPlayerWindow);
    win::MSG quit;
    while (win::PeekMessage(&quit, 0, win::WM_QUIT, win::WM_QUIT, win::PM_REMOVE)) {}
    gPlayerWindow = win::CreateWindowEx(0, "MoveLoopTestWindow", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 512, 342, 0,
                                        0, 0, nullptr);
    Run(100);
    EXPECT_EQ(Moves(), 1);
    GoNextCard(3, 8);
    Run(100);
    EXPECT_GT(Moves(), 4);
}

TEST_F(MoveLoopTest, TheLastMoveAskedDuringAnArrivalWins) {
    sb::Stack s = Cards({1, 2, 3, 4});
    // Arriving at the stack asks for card 4, then its first card for card 3.
    AddGoAction(s, 52, 4);
    AddGoAction(s, 53, 3);
    s.arrive = 52;
    s.cards[0].arrive = 53;
    OpenFromFile(s);
    ASSERT_TRUE(MovePending());
    Run(50);
    EXPECT_EQ(gCurCardID, 3);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"show 1 3 8", "show 3 0 0"}));
}

TEST_F(MoveLoopTest, AStackThatOpensItselfWhileOpeningIsRefused) {
    for (bool cardAction : {false, true}) {
        SCOPED_TRACE(cardAction);
        sb::Stack s = Cards({1, 2});
        sb::Object b = sb::Button(0);
        b.U16(br::kActionFlags, br::kActGo).U16(br::kDestination, uint16_t(br::kGoStackFirst));
        const std::string path = WriteTemp(sb::Build(Cards({9})).bytes);
        const std::string name = path.substr(path.rfind('/') + 1);
        // The reference names the stack's own file (written below).
        b.Add(sb::Action(60).Ref("C::GONE:" + name, name));
        s.resources.push_back({sb::Type("Actn"), 54, "", 0, sb::ButtonRecord(b)});
        (cardAction ? s.cards[0].arrive : s.arrive) = 54;
        {
            std::FILE* f = std::fopen(path.c_str(), "wb");
            const auto bytes = sb::Build(s).bytes;
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        SetSlotHostPath(1, path);
        gLog.clear();
        ASSERT_EQ(OpenStack(0), 0);
        Run(100);
        EXPECT_EQ(Moves(), 1);
        EXPECT_EQ(gCurCardID, 1);
        EXPECT_FALSE(MovePending());
    }
}

TEST_F(CardNavigationTest, TheDemoStackIsClickedThroughAndBack) {
    // The four cards of the walk, without the media pages.
    stack_builder::Stack demo = demo_stack::DemoStack();
    std::erase_if(demo.cards, [](const stack_builder::Card& c) { return c.id > 4; });
    Open(demo);
    struct Step {
        uint16_t button;
        uint16_t card;
        uint16_t transition;
    } steps[] = {
        {11, 2, 3},  {22, 3, 3},  {33, 4, 7},  // Next three times
        {36, 1, 22},                           // First
        {13, 4, 1},  {37, 3, 2},  {32, 2, 3},  // Back the way it came
        {23, 1, 3},  {14, 4, 19}, {38, 3, 8},  // Previous, round the end
        {34, 2, 10},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.button);
        ASSERT_NE(DoButtonById(gPlayerWindow, step.button, 1), -1);
        EXPECT_EQ(gCurCardID, step.card);
        EXPECT_EQ(Shown().back(), "show " + std::to_string(step.card) + " " + std::to_string(step.transition) + " 8");
    }
    EXPECT_TRUE(Alerts().empty());
}

}  // namespace
