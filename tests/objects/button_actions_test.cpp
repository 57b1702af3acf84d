// A button's actions: the fixed order against recorders in place of the
// media, module and StackLogo code, the wait before a move, the moves, and
// damaged action lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/palette.h"
#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/object_lookup.h"
#include "document/resource_store.h"
#include "document/stack_header.h"
#include "host/file_slots.h"
#include "modules/host_callbacks.h"
#include "objects/action_record.h"
#include "objects/button_actions.h"
#include "objects/button_record.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/messages.h"
#include "string_ids.h"
#include "support/document_fixture.h"
#include "support/shown_cards.h"

namespace sb = stack_builder;
namespace br = button_record;

namespace {

// The recorders below append to this one log, so comparing it with a list checks both which calls
// were made and their order. Each SetUp clears it, and tests that press more than once clear it
// between runs.
std::vector<std::string> gLog;
// Turns of the wait before the movie, the animation and the sprite are done.
int gMovieTurns = 0, gFrameTurns = 0, gSpriteTurns = 0;
// gMovieTakes makes the movie recorder claim every message offered to it while it is above zero,
// and gOffers counts the offers. Neither is used up by an offer, so a message that stayed queued
// would show as a higher count.
int gMovieTakes = 0, gOffers = 0;
// Runs inside the module recorder when set, which lets a test start a second action list while a
// button's own list is still under way. It is a plain function pointer, so what it points to can
// use globals only.
void (*gDuringModule)() = nullptr;

// Lambdas without captures can call this because the log is a global; the same holds for the
// counters above.
void Note(const std::string& s) { gLog.push_back(s); }

// Builds the table that stands in for the real media and module code. Each entry logs its
// arguments or answers from a counter, and none of them plays, opens or launches anything, so what
// a test sees comes from the button code alone.
ButtonActionCalls Recorders() {
    // The empty braces leave an entry that is not assigned below null instead of indeterminate.
    ButtonActionCalls c{};
    c.recordAnswer = [](int16_t a, const char* t) { Note("answer " + std::to_string(a) + " " + t); };
    c.playSoundResource = [](uint16_t id, uint16_t f, uint16_t v) {
        Note("sound resource " + std::to_string(id) + " " + std::to_string(f) + " " + std::to_string(v));
        return 0;
    };
    // The file is not passed as an argument: the name is read from slot 2, so the button code must
    // have filled that slot before it makes this call. The movie and launch recorders check their
    // slots in the same way.
    c.playSoundFile = [](uint16_t, uint16_t) {
        Note(std::string("sound file ") + gFileSlots[2].name);
        return 0;
    };
    c.openObjectMovie = [](const uint8_t*, uint16_t, int, uint32_t) {
        Note(std::string("open movie ") + gFileSlots[14].name);
        return 0;
    };
    // Only looks at the data and leaves the handle to the caller. The size is checked before the
    // compare, so a handle of fewer than four bytes counts as no sprite instead of being read past
    // its end.
    c.isSpriteData = [](Handle h) {
        HandleLock l(h);
        return int(l && GetHandlSize(h) >= 4 && std::memcmp(l.get(), "Sprt", 4) == 0);
    };
    // Starting a sprite or a frame animation takes over the handle, so both recorders dispose of
    // it. The caller must not touch the handle after either call.
    c.playSpriteAction = [](Handle h, uint16_t) {
        Note("sprite");
        DisposeHandle(h);
        return 1;
    };
    // Logs the left edge and the lowest bit of byte 13. The animation in the first test is stored
    // as forty zero bytes, yet its expected line reads flag 1, so the bit is set before the handle
    // arrives here.
    c.startFrameAnimation = [](Handle h, const win::RECT* r, uint16_t) {
        HandleLock l(h);
        Note("frames " + std::to_string(r->left) + " flag " + std::to_string(l.get()[13] & 1));
        DisposeHandle(h);
        return 0;
    };
    c.playLaserSequence = [](win::HWND, const uint8_t*, uint32_t) {
        Note("laser");
        return 0;
    };
    c.playMovie = [](uint16_t) {
        Note("play movie");
        return 0;
    };
    c.startButtonStepping = [](Handle) { Note("stepping"); };
    // The data size does not come as an argument but through the shared callback block, so it has
    // to be read during the call. A module entry with the data 1, 2, 3 logs size 3.
    c.sendZEBMessage = [](uint16_t id, int m, int) {
        Note("module " + std::to_string(id) + " " + std::to_string(m) + " size " +
             std::to_string(GetNative32(gCallBackBlock + callback_block::kParam2)));
        // Called after the note, so the lines of a nested run follow the line of the module that
        // started it.
        if (gDuringModule) gDuringModule();
        return 0;
    };
    // Takes the text by the address of its handle and does not dispose of it. The length comes
    // from the handle's size, as the text needs no closing zero.
    c.runLogoAction = [](win::HWND, Handle* text, int, const win::RECT*) {
        HandleLock l(*text);
        Note("logo " + std::string(reinterpret_cast<const char*>(l.get()), GetHandlSize(*text)));
        return 0;
    };
    c.stopLaserPlayer = [] {
        Note("stop laser");
        return 0;
    };
    // Slot 15 holds the document and slot 9 the program, so the log line shows the options, then
    // the document's name, then the program's.
    c.launchApplication = [](uint16_t o) {
        Note("launch " + std::to_string(o) + " " + gFileSlots[15].name + " " + gFileSlots[9].name);
    };
    // Stands for one turn of the wait: each line of this kind is counted by Turns() and left out
    // by Steps().
    c.soundIdle = [] { Note("wait"); };
    c.stepFrameAnimations = [](win::HWND, win::HRGN) { return 0; };
    c.animTimerProc = [](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {};
    c.spriteIdle = [] {};
    // Counts down to the end of the sprite: with 2 it answers running, running, stopped. Below
    // zero it goes on answering stopped.
    c.isSpriteRunning = [](uint16_t) { return int(gSpriteTurns-- > 0); };
    // Answers whether the movie took the message but leaves the queue alone, so removing a taken
    // message is up to the wait itself.
    c.moviesEvent = [](win::HWND, win::UINT, win::WPARAM, win::LPARAM, uint32_t) {
        ++gOffers;
        return int(gMovieTakes > 0);
    };
    c.queryZEBsBusy = [] { return 0; };
    // Answers not done as many times as the counter says, then done from there on: with 3 the
    // fourth question is the first to get a yes. The animation's counter works alike.
    c.movieDone = [](uint16_t) { return int(gMovieTurns-- <= 0); };
    c.frameAnimationDone = [](uint16_t) { return int(gFrameTurns-- <= 0); };
    c.killFrameAnimations = [] { Note("kill frames"); };
    c.killSprites = [] { Note("kill sprites"); };
    c.disposeAllMovies = [](int) {
        Note("dispose movies");
        return 0;
    };
    return c;
}

// Puts the recorders in place of both call tables, the one for actions and the one for moving
// between cards, on top of the document fixture. A test builds a stack, opens it, presses a button
// by id and compares the log.
class ButtonActionsTest : public DocumentTest {
protected:
    // The base class sets up first, and the tables are replaced after it. Counters and the module
    // hook are reset here because they are globals that would carry over from one test to the
    // next.
    void SetUp() override {
        DocumentTest::SetUp();
        gButtonActionCalls = Recorders();
        RecordShownCards([](const std::string& line) { Note("show " + line); });
        gCardNavigationCalls.notifyZEBs = [](int) {};
        // Leaving a card stops the media through a table of its own. The prefix keeps these lines
        // apart from the stops the button code makes before it moves.
        gCardNavigationCalls.disposeAllMovies = [](int) {
            Note("leave: movies");
            return 0;
        };
        gCardNavigationCalls.killSprites = [] { Note("leave: sprites"); };
        gCardNavigationCalls.killFrameAnimations = [] { Note("leave: frames"); };
        gLog.clear();
        gMovieTurns = gFrameTurns = gSpriteTurns = gMovieTakes = gOffers = 0;
        gDuringModule = nullptr;
    }
    void TearDown() override {
        DisposeCardHistory();
        // Messages a test posted and nobody took are drained, so that they cannot end a wait or be
        // counted in the next test.
        win::MSG m;
        while (win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE)) {}
        DocumentTest::TearDown();
    }
    // Loads the stack and makes its first card current.
    void Open(const sb::Stack& s) {
        ASSERT_EQ(Load(s), 0) << ::testing::PrintToString(Alerts());
        gCurCard = GetCardByIndex(1);
        gCurCardID = GetCardID(gCurCard);
    }
    // Runs the button of that id as a release on it does.
    void Press(uint16_t id) { DoButtonById(0, id, 1); }
    // The log without the wait's turns.
    static std::vector<std::string> Steps() {
        std::vector<std::string> out;
        for (const std::string& s : gLog)
            if (s != "wait") out.push_back(s);
        return out;
    }
    // A result of 0 means the wait was never entered, which is what a button that started no
    // medium should give.
    static int Turns() { return int(std::count(gLog.begin(), gLog.end(), "wait")); }
};

// A stack of three cards; card 1 holds the button 5 given.
sb::Stack ThreeCards(const sb::Object& button) {
    sb::Stack s;
    s.AddCard(1).Add(button);
    s.AddCard(2);
    s.AddCard(3);
    return s;
}

// Builds a button that moves. The destination is signed but stored in an unsigned field, hence the
// cast: a plain card id such as 2 and the special destinations share it. Transition 7 and speed 5
// are what the expected show lines end in, as in "show 2 7 5".
sb::Object GoButton(uint16_t id, int16_t destination, uint16_t flags = br::kActGo) {
    sb::Object b = sb::Button(id, {10, 20, 110, 60}, "Go");
    b.U16(br::kDestination, uint16_t(destination))
        .U16(br::kTransition, 7)
        .U16(br::kActionFlags, flags)
        .U16(br::kSpeed, 5);
    return b;
}

// Sets nearly every kind of action on one button and compares the whole log. The movie is opened
// before the animation and the laserdisc start but played after them, so it leaves two lines with
// others in between.
TEST_F(ButtonActionsTest, EveryKindRunsInTheFixedOrderThenTheWaitThenTheMove) {
    sb::Object b = sb::Button(5, {10, 20, 110, 60}, "Quiz");
    b.U16(br::kDestination, uint16_t(br::kGoNext)).U16(br::kTransition, 9).U16(br::kSpeed, 4);
    b.U16(br::kAnswer, 1);
    b.U16(br::kActionFlags, br::kActSoundFile | br::kActSoundResource | br::kActModule | br::kActGo |
                                br::kActAnimation | br::kActMovie | br::kActLogo | br::kActLaserdisc);
    // Stored in an order of their own: the flags' order is what counts.
    b.Add(sb::Action(action_record::kLogo).R(action_record::kRect, {1, 2, 3, 4}).Data({'f', 'd', ' ', '1', '0'}));
    b.Add(sb::Action(action_record::kModule).U16(action_record::kModuleID, 77).Data({1, 2, 3}));
    b.Add(sb::Action(action_record::kLaserdisc).R(action_record::kRect, {1, 2, 3, 4}).Data({0, 0}));
    b.Add(sb::Action(action_record::kAnimation)
              .R(action_record::kRect, {30, 40, 50, 60})
              .Data(std::vector<uint8_t>(40, 0)));
    b.Add(sb::Action(action_record::kMovie).R(action_record::kRect, {1, 2, 3, 4}).Ref("C::MOVIES:A.AVI", "A.AVI"));
    b.Add(sb::Action(action_record::kSoundFile)
              .U16(action_record::kVolume, 100)
              .U16(action_record::kSoundFlags, 1)
              .Ref("C::SOUNDS:BELL.WAV", "BELL.WAV"));
    b.Add(sb::Action(action_record::kSoundResource)
              .U16(action_record::kVolume, 200)
              .U16(action_record::kSoundID, 12)
              .U16(action_record::kSoundFlags, 3));
    Open(ThreeCards(b));
    Press(5);
    // The answer comes first although it has no flag of its own in the list above. The last line
    // shows card 2 with the transition 9 and speed 4 set on this button.
    std::vector<std::string> want = {
        "answer 1 Quiz", "sound resource 12 3 200", "sound file BELL.WAV", "open movie A.AVI", "frames 30 flag 1",
        "laser", "play movie", "module 77 4 size 3", "logo fd 10", "kill frames", "kill sprites", "dispose movies",
        // Leaving card 1: every medium stops again.
        "leave: movies", "leave: sprites", "leave: frames", "show 2 9 4"};
    EXPECT_EQ(Steps(), want);
    EXPECT_EQ(Turns(), 1);
    EXPECT_EQ(gCurCardID, 2);
    // The name is kept with its length in the first byte and the text after it, so the string is
    // built from byte 1 with the count from byte 0.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(CurrentButtonName + 1), CurrentButtonName[0]), "Quiz");
    // The middle of the rectangle 10, 20, 110, 60: (10 + 110) / 2 is 60 across and (20 + 60) / 2
    // is 40 down.
    EXPECT_EQ(gButtonCenter[0], 60);
    EXPECT_EQ(gButtonCenter[1], 40);
    // Back to zero after the run; ButtonStillExists() checks nothing at all while this is zero.
    EXPECT_EQ(gRunningButton, 0u);
}

// Presses the same button with different counters and counts the turns. The second medium is asked
// only once the movie is done: movie 1 and animation 5 give one turn for the movie, five for the
// animation and a last one that finds both done, 7 in all. Asking both on each turn would give 6.
TEST_F(ButtonActionsTest, TheWaitLastsUntilTheMediaAreDoneOrInputWaits) {
    struct Case {
        const char* what;
        int movieTurns, frameTurns, spriteTurns;
        bool click;
        int turns;
    } cases[] = {
        {"all done at once", 0, 0, 0, false, 1},
        {"the movie plays on for three turns", 3, 0, 0, false, 4},
        {"the animation outlasts the movie", 1, 5, 0, false, 7},
        {"a sprite runs", 0, 0, 2, false, 3},
        {"a waiting click ends the wait", 50, 50, 0, true, 1},
    };
    sb::Object b = GoButton(5, 3, br::kActGo | br::kActMovie);
    b.Add(sb::Action(action_record::kMovie).R(action_record::kRect, {1, 2, 3, 4}).Ref("C::MOVIES:A.AVI", "A.AVI"));
    Open(ThreeCards(b));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gLog.clear();
        gMovieTurns = c.movieTurns;
        gFrameTurns = c.frameTurns;
        gSpriteTurns = c.spriteTurns;
        // No movie takes messages in this test, so the click stays queued and ends the wait on its
        // first turn although both counters stand at 50.
        if (c.click) win::PostMessage(0, win::WM_LBUTTONDOWN, 0, 0);
        // The press before moved to card 3, so card 1 has to be made current again for its button
        // to be the one that runs.
        gCurCard = GetCardByIndex(1);
        gCurCardID = 1;
        Press(5);
        EXPECT_EQ(Turns(), c.turns);
        // Everything stops before the move.
        std::vector<std::string> steps = Steps();
        ASSERT_GE(steps.size(), 4u);
        // The log ends in seven fixed lines: three stops by the button, three by leaving the card,
        // and the card shown. Counting from the end skips the movie's own lines before them.
        EXPECT_EQ(std::vector<std::string>(steps.end() - 7, steps.end() - 4),
                  (std::vector<std::string>{"kill frames", "kill sprites", "dispose movies"}));
        EXPECT_EQ(steps.back(), "show 3 7 5");
        win::MSG m;
        // The click of the last case is still in the queue, as ending the wait does not remove it.
        while (win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE)) {}
    }
}

// The Part's edge cases of what a button does.
TEST_F(ButtonActionsTest, EdgeCases) {
    struct Case {
        const char* what;
        sb::Object button;
        std::vector<std::string> want;
        uint16_t cardAfter;
        std::vector<int> alerts;
    };
    // Has both flags and a complete launch entry, so the launch is missing from the expected log
    // because of the move and not for want of data.
    sb::Object launchAndGo = GoButton(5, 2, br::kActGo | br::kActLaunch);
    launchAndGo.Add(sb::Action(action_record::kLaunch)
                        .U16(action_record::kLaunchOptions, 0)
                        .U32(action_record::kLaunchFirstRef, 0)
                        .Ref("C::APPS:EDIT.EXE", "EDIT.EXE"));
    // From card 1 the previous card is card 3, so this also covers the wrap from the first card to
    // the last.
    sb::Object goesOnly = GoButton(5, br::kGoPrevious);
    // The stack has the cards 1 to 3 only. The media stop and the card is left before the search
    // fails, so card 1 is shown again after the alert.
    sb::Object missingCard = GoButton(5, 99);
    sb::Object firstWithoutStack = GoButton(5, br::kGoStackFirst);
    sb::Object flagsWithoutEntries = GoButton(5, 2, br::kActGo | br::kActSoundFile | br::kActLogo | br::kActModule);
    Case cases[] = {
        {"go and launch: the move wins",
         launchAndGo,
         {"kill frames", "kill sprites", "dispose movies", "leave: movies", "leave: sprites", "leave: frames",
          "show 2 7 5"},
         2,
         {}},
        {"a move that started nothing still stops every medium",
         goesOnly,
         {"kill frames", "kill sprites", "dispose movies", "leave: movies", "leave: sprites", "leave: frames",
          "show 3 7 5"},
         3,
         {}},
        {"no card of that id",
         missingCard,
         {"kill frames", "kill sprites", "dispose movies", "leave: movies", "leave: sprites", "leave: frames",
          "show 1 7 5"},
         1,
         {kStrCardNotFound}},
        {"the other stack's first card without another stack",
         firstWithoutStack,
         {"kill frames", "kill sprites", "dispose movies", "leave: movies", "leave: sprites", "leave: frames",
          "show 1 7 5"},
         1,
         {kStrCardNotFound}},
        {"flags whose entries are missing do nothing",
         flagsWithoutEntries,
         {"kill frames", "kill sprites", "dispose movies", "leave: movies", "leave: sprites", "leave: frames",
          "show 2 7 5"},
         2,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case loads a fresh stack, so the card a former case moved to has no effect. The
        // log and the alerts are cleared after loading so that only the press is compared.
        Open(ThreeCards(c.button));
        gLog.clear();
        ClearAlerts();
        Press(5);
        EXPECT_EQ(Steps(), c.want);
        EXPECT_EQ(gCurCardID, c.cardAfter);
        EXPECT_EQ(Alerts(), c.alerts);
        // None of these buttons starts a medium, so the stops run without a single turn of
        // waiting.
        EXPECT_EQ(Turns(), 0);
    }
}

// The cards 40 and 41 share no id with the three cards of the first stack, so the current id and
// the count of 2 show together that the other stack was opened.
TEST_F(ButtonActionsTest, TheFirstCardOfAnotherStackOpensThatStack) {
    sb::Stack other;
    other.AddCard(40);
    other.AddCard(41);
    std::string otherPath = WriteTemp(sb::Build(other).bytes);
    // Only the part after the last slash is kept, since the reference stores the name beside a
    // full path.
    std::string otherName = otherPath.substr(otherPath.rfind('/') + 1);
    sb::Object b = GoButton(5, br::kGoStackFirst);
    // The reference's folder is gone: the stack is found beside this one.
    b.Add(sb::Action(action_record::kGoStack).Ref("C::GONE:" + otherName, otherName));
    Open(ThreeCards(b));
    Press(5);
    EXPECT_EQ(gCurCardID, 40);
    EXPECT_EQ(CountCards(), 2);
    EXPECT_EQ(gLog.back(), "show 40 7 5");
    EXPECT_TRUE(Alerts().empty());
}

// The click and the key arrive while the sound starts, that is during the run. With the flag set
// only the click is gone afterwards; the key press stays in both cases.
TEST_F(ButtonActionsTest, ExtraClicksAreDroppedOnlyWhenTheStackSaysSo) {
    for (uint16_t flags : {uint16_t(0), stack_header::kFlagIgnoreClicks}) {
        SCOPED_TRACE(flags);
        sb::Object b = sb::Button(5);
        b.U16(br::kActionFlags, br::kActSoundResource);
        b.Add(sb::Action(action_record::kSoundResource).U16(action_record::kSoundID, 1));
        sb::Stack s = ThreeCards(b);
        s.flags = flags;
        Open(s);
        // Replaces the recorder for the rest of this test; the next SetUp puts the usual one back.
        gButtonActionCalls.playSoundResource = [](uint16_t, uint16_t, uint16_t) {
            win::PostMessage(0, win::WM_LBUTTONDOWN, 0, 0);
            win::PostMessage(0, win::WM_KEYDOWN, 0, 0);
            return 0;
        };
        Press(5);
        win::MSG m;
        // Removes the message as it looks for it, so the second round starts with an empty queue.
        EXPECT_EQ(win::PeekMessage(&m, 0, win::WM_LBUTTONDOWN, win::WM_LBUTTONDOWN, win::PM_REMOVE) != 0, flags == 0);
        EXPECT_TRUE(win::PeekMessage(&m, 0, win::WM_KEYDOWN, win::WM_KEYDOWN, win::PM_REMOVE));
    }
}

// Mended: the launch posted WM_CLOSE itself, even when nothing started; the
// launcher posts it once, after a start.
TEST_F(ButtonActionsTest, ALaunchLeavesClosingThePlayerToTheLauncher) {
    sb::Object b = sb::Button(5);
    b.U16(br::kActionFlags, br::kActLaunch);
    // A launch entry can hold two references in a row, the document and then the program. The size
    // of the first is stored in the entry, as it marks where the second begins.
    std::vector<uint8_t> doc = sb::StoredFileRef("C::DOCS:READ.TXT", "READ.TXT");
    b.Add(sb::Action(action_record::kLaunch)
              .U16(action_record::kLaunchOptions, action_record::kLaunchClosePlayer)
              .U32(action_record::kLaunchFirstRef, uint32_t(doc.size()))
              .Data(doc)
              .Ref("C::APPS:EDIT.EXE", "EDIT.EXE"));
    Open(ThreeCards(b));
    Press(5);
    // The media and the laserdisc player are stopped before the launch. The options go on
    // unchanged: 16384 is the value of the one option set above.
    EXPECT_EQ(Steps(), (std::vector<std::string>{"kill frames", "kill sprites", "dispose movies", "stop laser",
                                                 "launch 16384 READ.TXT EDIT.EXE"}));
    win::MSG m;
    EXPECT_FALSE(win::PeekMessage(&m, 0, win::WM_CLOSE, win::WM_CLOSE, win::PM_NOREMOVE));
}

// Mended: a message a movie took stayed queued and was offered again on
// every turn of the wait.
TEST_F(ButtonActionsTest, AMessageAMovieTakesIsOfferedOnceAndRemoved) {
    sb::Object b = GoButton(5, 2, br::kActGo | br::kActMovie);
    b.Add(sb::Action(action_record::kMovie).R(action_record::kRect, {1, 2, 3, 4}).Ref("C::MOVIES:A.AVI", "A.AVI"));
    Open(ThreeCards(b));
    // Four turns that are not done and a fifth that is give the 5 turns expected below. The taken
    // click must not end the wait, which would give fewer.
    gMovieTurns = 4;
    gMovieTakes = 1;
    win::PostMessage(0, win::WM_LBUTTONDOWN, 0, 0);
    Press(5);
    EXPECT_EQ(gOffers, 1);
    EXPECT_EQ(Turns(), 5);
    win::MSG m;
    EXPECT_FALSE(win::PeekMessage(&m, 0, win::WM_LBUTTONDOWN, win::WM_LBUTTONDOWN, win::PM_NOREMOVE));
}

// Mended: while a button ran, any card's button of the id counted, and its
// offset replaced the record's, even for an 'Actn' run inside the button's.
TEST_F(ButtonActionsTest, TheButtonStillExistsOnlyOnTheRecordsOwnCard) {
    sb::Stack s;
    s.AddCard(1).Add(sb::Button(5));
    // Button 6 comes first so that button 5 lies at a different offset on card 2 than on card 1.
    // With equal offsets a mix-up of the cards would go unseen.
    s.AddCard(2).Add(sb::Button(6)).Add(sb::Button(5));
    sb::Object actn = sb::Button(9);
    s.resources.push_back({sb::Type("Actn"), 9, "", 0, sb::ButtonRecord(actn)});
    Open(s);
    Handle card1 = GetCardByIndex(1), card2 = GetCardByIndex(2);
    uint32_t at1 = 0, at2 = 0;
    ASSERT_TRUE(FindObjectOnCard(48, 5, card1, &at1));
    ASSERT_TRUE(FindObjectOnCard(48, 5, card2, &at2));
    ASSERT_NE(at1, at2);
    // The cards are searched only while a button runs, so the test has to say that one does.
    gRunningButton = 1;
    uint32_t offset = at1;
    EXPECT_EQ(ButtonStillExists(card1, 5, &offset), 1);
    EXPECT_EQ(offset, at1);
    offset = 0;
    EXPECT_EQ(ButtonStillExists(card2, 5, &offset), 1);
    EXPECT_EQ(offset, at2);
    EXPECT_EQ(ButtonStillExists(card1, 6, &offset), 0);
    Handle resource = GetResource(sb::Type("Actn"), 9);
    ASSERT_NE(resource, 0u);
    offset = 0;
    // A record in a resource lies on no card, so it counts as existing whatever the id, and the
    // offset stays as given.
    EXPECT_EQ(ButtonStillExists(resource, 5, &offset), 1);
    EXPECT_EQ(offset, 0u);
    gRunningButton = 0;
    // With no button running, even the id 6 that card 1 lacks passes.
    EXPECT_EQ(ButtonStillExists(card1, 6, &offset), 1);
}

// The same fault seen from a run: a button's module runs the 'Actn' of the
// id of a button on another card; the action's StackLogo step still runs.
TEST_F(ButtonActionsTest, AnActionResourceRunInsideAButtonKeepsItsOwnRecord) {
    sb::Stack s;
    sb::Object outer = sb::Button(5);
    outer.U16(br::kActionFlags, br::kActModule);
    outer.Add(sb::Action(action_record::kModule).U16(action_record::kModuleID, 1).Data({1, 2}));
    s.AddCard(1).Add(outer);
    s.AddCard(2).Add(sb::Button(6)).Add(sb::Button(7)).Add(sb::Button(21));
    sb::Object inner = sb::Button(21);
    inner.U16(br::kActionFlags, br::kActModule | br::kActLogo);
    inner.Add(sb::Action(action_record::kModule).U16(action_record::kModuleID, 2).Data({3, 4}));
    inner.Add(sb::Action(action_record::kLogo).R(action_record::kRect, {0, 0, 9, 9}).Data({'p', 'r'}));
    s.resources.push_back({sb::Type("Actn"), 21, "", 0, sb::ButtonRecord(inner)});
    Open(s);
    gDuringModule = [] {
        // Cleared before the nested run, as the inner list has a module step too and would
        // otherwise call this again without end.
        gDuringModule = nullptr;
        RunActionResource(21, 0, 0, "");
    };
    Press(5);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"module 1 4 size 2", "module 2 4 size 2", "logo pr"}));
}

// A hot link's record runs where it lies in its resource, also inside a
// button's run, whatever button shares its id.
TEST_F(ButtonActionsTest, AHotLinksRecordRunsInPlace) {
    sb::Object held = sb::Button(0);
    held.U16(br::kActionFlags, br::kActSoundResource | br::kActModule | br::kActLogo);
    held.Add(sb::Action(action_record::kModule).U16(action_record::kModuleID, 3).Data({1, 2}));
    held.Add(sb::Action(action_record::kSoundResource).U16(action_record::kSoundID, 44));
    held.Add(sb::Action(action_record::kLogo).R(action_record::kRect, {0, 0, 5, 5}).Data({'x', 'y'}));
    sb::Stack s = ThreeCards(sb::Button(5));
    // Index 1 is card 2. Its button 8 shares the id of the link but holds no actions, so running
    // it by mistake would leave the log empty.
    s.cards[1].Add(sb::Button(6)).Add(sb::Button(8));
    s.resources.push_back({sb::Type("Hlnk"), 8, "", 0, sb::HotLinkData(8, 0, "dog", "barks", &held)});
    Open(s);
    Handle link = GetResource(sb::Type("Hlnk"), 8);
    ASSERT_NE(link, 0u);
    for (uint32_t running : {0u, 1u}) {
        SCOPED_TRACE(running);
        gLog.clear();
        gRunningButton = running;
        // The record starts after 24 bytes of head and the two strings, 3 for "dog" and 5 for
        // "barks", so at byte 32 of the resource.
        DoButtonActions(0, link, 24 + 3 + 5, 8, 0, 0, "");
        EXPECT_EQ(Steps(), (std::vector<std::string>{"sound resource 44 0 0", "module 3 4 size 2", "logo xy"}));
    }
    gRunningButton = 0;
}

// Looks up the same kind of action on a card, in an action resource and in a hot link. The length
// stored in an entry counts its head of 32 bytes, so data of 40, 60 and 80 bytes gives 72, 92 and
// 112, and each length tells which holder was found.
TEST_F(ButtonActionsTest, FindActionByIdGivesTheActionsPlaceInItsHandle) {
    // Each holder's animation has a data length of its own.
    sb::Object button = sb::Button(5);
    button.Add(sb::Action(action_record::kSoundResource).U16(action_record::kSoundID, 1))
        .Add(sb::Action(action_record::kAnimation).Data(std::vector<uint8_t>(40, 0)));
    sb::Stack s = ThreeCards(button);
    sb::Object held = sb::Button(0);
    held.Add(sb::Action(action_record::kSoundResource))
        .Add(sb::Action(action_record::kAnimation).Data(std::vector<uint8_t>(60, 0)));
    s.resources.push_back({sb::Type("Actn"), 7, "", 0, sb::ButtonRecord(held)});
    // Changed after the action resource has been built, so that one keeps its 60 bytes and only
    // the hot link gets 80.
    held.actions.back().data.resize(80);
    s.resources.push_back({sb::Type("Hlnk"), 8, "", 0, sb::HotLinkData(8, 0, "word", "second", &held)});
    Open(s);
    struct Case {
        uint16_t id;
        uint32_t length;
    } cases[] = {{5, 72}, {7, 92}, {8, 112}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Handle h = 0;
        uint32_t offset = 0;
        ASSERT_EQ(FindActionById(c.id, 56, &h, &offset), 1);
        HandleLock l(h);
        EXPECT_EQ(GetNative16(l.get() + offset), 56);
        EXPECT_EQ(GetNative32(l.get() + offset + 12), c.length);
    }
    Handle h = 0;
    uint32_t offset = 0;
    // A known id without such an action and an unknown id both give 0.
    EXPECT_EQ(FindActionById(5, 89, &h, &offset), 0);
    EXPECT_EQ(FindActionById(99, 56, &h, &offset), 0);
}

// A record in host order: the head, then entries of (kind, stored length,
// bytes of data).
struct Entry {
    uint16_t kind;
    uint32_t length;
};
// Makes a record whose stored lengths may be false while its memory stays sound: each entry takes
// between 32 and 64 bytes whatever length it claims. The record's own length is the smaller of the
// real size and the sum of the claims, moved by recordLengthAdjust.
Handle HeldRecord(const std::vector<Entry>& entries, int32_t recordLengthAdjust = 0, uint32_t extra = 0) {
    uint32_t total = br::kHeadSize;
    for (const Entry& e : entries) total += std::max<uint32_t>(e.length, 0);
    uint32_t size = br::kHeadSize;
    for (const Entry& e : entries) size += std::min<uint32_t>(std::max<uint32_t>(e.length, 32), 64);
    size += extra;
    Handle h = NewHandle(size);
    HandleLock l(h);
    uint8_t* p = l.get();
    PutNative16(p, 48);
    PutNative32(p + 12, uint32_t(int32_t(std::min(size, total)) + recordLengthAdjust));
    uint32_t at = br::kHeadSize;
    for (const Entry& e : entries) {
        if (at + 32 > size) break;
        PutNative16(p + at, e.kind);
        PutNative32(p + at + 12, e.length);
        // Moves on by the room the entry really has and not by its claim, so an entry of length 0
        // is still followed by a complete one 32 bytes on.
        at += std::min<uint32_t>(std::max<uint32_t>(e.length, 32), 64);
    }
    return h;
}

// Searches for kind 83 and then runs the same record, so the search and the run must agree on
// where a list ends. For lengths 40 and 33 less 1 the record ends 72 bytes after its head, but the
// second entry would end at 73 and is refused. A record that claims 100 bytes too many is held to
// its handle and still works.
TEST_F(ButtonActionsTest, DamagedActionListsEndTheWalk) {
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        int32_t recordAdjust;
        bool found;
    } cases[] = {
        {"a good list", {{82, 40}, {83, 32}}, 0, true},
        {"an entry of length 0 before it", {{82, 0}, {83, 32}}, 0, false},
        {"an entry shorter than its head", {{82, 31}, {83, 32}}, 0, false},
        {"an entry running past the record", {{82, 40}, {83, 33}}, -1, false},
        {"a record longer than its handle", {{82, 40}, {83, 32}}, 100, true},
        {"a record shorter than its head", {{83, 32}}, -100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Handle h = HeldRecord(c.entries, c.recordAdjust);
        uint32_t offset = 0;
        EXPECT_EQ(FindActionInHandle(h, 0, 83, &offset) == 1, c.found);
        // A start beyond the end of the handle finds nothing, even in the good list.
        EXPECT_EQ(FindActionInHandle(h, GetHandlSize(h) + 8, 83, &offset), 0);
        gLog.clear();
        {
            // The inner block ends the lock before the record is run and later disposed of.
            HandleLock l(h);
            PutNative16(l.get() + br::kActionFlags, br::kActSoundResource);
        }
        DoButtonActions(0, h, 0, 1, 0, 0, "");
        EXPECT_EQ(gLog.size(), c.found ? 1u : 0u);
        DisposeHandle(h);
    }
}

// A refused launch leaves the log empty, so the entry is checked before the media and the
// laserdisc player are stopped.
TEST_F(ButtonActionsTest, ALaunchEntryWhoseFirstReferenceOverrunsItLaunchesNothing) {
    sb::Object b = sb::Button(5);
    b.U16(br::kActionFlags, br::kActLaunch);
    b.Add(sb::Action(action_record::kLaunch).Ref("C::APPS:EDIT.EXE", "EDIT.EXE"));
    Open(ThreeCards(b));
    Handle card = 0;
    uint32_t offset = 0;
    ASSERT_TRUE(FindActionById(5, 59, &card, &offset));
    {
        HandleLock l(card);
        // Copies the length of the whole entry into the length of the first reference. As the
        // former counts the head of 32 bytes, the reference now claims 32 bytes more than the data
        // has.
        PutNative32(l.get() + offset + 18, GetNative32(l.get() + offset + 12));
    }
    Press(5);
    EXPECT_TRUE(gLog.empty());
}

TEST_F(ButtonActionsTest, AStackReferenceWithoutItsEndIsNoMove) {
    sb::Object b = GoButton(5, br::kGoStackFirst);
    b.Add(sb::Action(action_record::kGoStack).Ref("C::STACKS:OTHER.SKX", "OTHER.SKX"));
    Open(ThreeCards(b));
    // Gives the slot a known path, so the check at the end can tell that the damaged reference did
    // not replace it.
    SetSlotPath(8, "C:\\EARLIER.SKX");
    Handle card = 0;
    uint32_t offset = 0;
    ASSERT_TRUE(FindActionById(5, 60, &card, &offset));
    {
        HandleLock l(card);
        uint32_t length = GetNative32(l.get() + offset + 12);
        // Fills everything after the head, leaving no zero byte that could end a string inside the
        // entry.
        std::memset(l.get() + offset + 32, 'x', length - 32);
    }
    Press(5);
    // Not even the stops before a move were made, unlike a button with no stack entry at all,
    // which leaves its card and raises an alert.
    EXPECT_TRUE(gLog.empty());
    EXPECT_EQ(gCurCardID, 1);
    EXPECT_STREQ(gFileSlots[8].path, "C:\\EARLIER.SKX");
}

TEST_F(ButtonActionsTest, AHotLinkWhoseStringsOverrunItHasNoActions) {
    sb::Object held = sb::Button(0);
    held.Add(sb::Action(action_record::kAnimation).Data(std::vector<uint8_t>(40, 0)));
    sb::Stack s = ThreeCards(sb::Button(5));
    s.resources.push_back({sb::Type("Hlnk"), 8, "", 0, sb::HotLinkData(8, 0, "word", "second", &held)});
    Open(s);
    Handle link = GetResource(sb::Type("Hlnk"), 8);
    ASSERT_NE(link, 0u);
    Handle h = 0;
    uint32_t offset = 0;
    // Must succeed first, so that the 0 at the end is due to the damage and not to a link that was
    // never found.
    ASSERT_EQ(FindActionById(8, 56, &h, &offset), 1);
    {
        HandleLock l(link);
        // Makes one string as long as the whole resource, so the record behind the strings would
        // begin past its end.
        PutNative16(l.get() + 4, uint16_t(GetHandlSize(link)));
    }
    EXPECT_EQ(FindActionById(8, 56, &h, &offset), 0);
}

// The stored colour counts from 1: 1 gives the first entry and 4 the last of the four. 0, 5 and
// negative values lie outside and give black.
TEST_F(ButtonActionsTest, TheButtonColourComesFromTheMainPaletteAndIsBlackOutsideIt) {
    win::PALETTEENTRY entries[4] = {{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}, {1, 2, 3, 0}};
    struct {
        int fill;
        win::COLORREF want;
    } cases[] = {{1, win::RGB(10, 20, 30)}, {3, win::RGB(70, 80, 90)}, {4, win::RGB(1, 2, 3)},
                 {5, win::RGB(0, 0, 0)},    {0, win::RGB(0, 0, 0)},    {-3, win::RGB(0, 0, 0)}};
    // The palette is a global that other code draws with, so it is kept here and put back at the
    // end.
    win::HPALETTE saved = MainPalette;
    win::LOGPALETTE lp;
    lp.palNumEntries = 4;
    std::memcpy(lp.palPalEntry, entries, sizeof entries);
    MainPalette = win::CreatePalette(&lp);
    for (auto c : cases) {
        SCOPED_TRACE(c.fill);
        Handle h = HeldRecord({});
        {
            HandleLock l(h);
            PutNative16(l.get() + br::kFillColour, uint16_t(int16_t(c.fill)));
        }
        // Neither black nor one of the palette's colours, so a colour that was merely left alone
        // would fail the check.
        gButtonColor = 0x123456;
        DoButtonActions(0, h, 0, 1, 0, 0, "");
        EXPECT_EQ(gButtonColor, c.want);
        DisposeHandle(h);
    }
    win::DeleteObject(MainPalette);
    MainPalette = saved;
}

}  // namespace
