// Automatic timers on the simulated clock: when timers of each mode and
// length fire, what a card's table holds and in which order, the timers
// switch, countdowns at most once a second, and a timer firing while an
// alert is up.
#include <gtest/gtest.h>

#include <vector>

#include "display/graphic_record.h"
#include "document/card_list.h"
#include "host/alerts.h"
#include "host/player_globals.h"
#include "objects/auto_timers.h"
#include "objects/button_record.h"
#include "objects/field_record.h"
#include "platform/win/system/clock.h"
#include "platform/win/headless/headless.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"
#include "support/document_fixture.h"
#include "support/stack_builder.h"

namespace sb = stack_builder;

namespace {

constexpr uint32_t kActn = sb::Type("Actn");
// Ticks are milliseconds / 17; a countdown needs more than 60 of them.
constexpr win::DWORD kPassMs = 61 * 17;

sb::Object TimedButton(uint16_t id, uint16_t mode, int16_t seconds) {
    return sb::Button(id, sb::Rect{0, 0, 10, 10})
        .U16(button_record::kTimerSeconds, uint16_t(seconds))
        .U16(button_record::kTimerMode, mode);
}

sb::Resource TimedActn(uint16_t resourceId, uint16_t recordId, uint16_t mode, int16_t seconds) {
    return {kActn, resourceId, "", 0, sb::ButtonRecord(TimedButton(recordId, mode, seconds))};
}

class TimerTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        win::testing::SetClock(0);
        gLastTimerPass = 0;
        ClearTimers();
    }
    void TearDown() override {
        ClearTimers();
        DocumentTest::TearDown();
    }
    void Open(const sb::Stack& s, int card = 1) {
        ASSERT_EQ(Load(s), 0);
        gCurCard = GetCardByIndex(card);
        CollectTimers();
    }
    // One countdown pass a little over a second after the last.
    void Pass() {
        win::testing::AdvanceClock(kPassMs);
        TimerTick(0);
    }
    std::vector<uint32_t> Ids() const {
        std::vector<uint32_t> ids;
        for (const TimerEntry& e : TimerTable)
            if (e.id) ids.push_back(e.id);
        return ids;
    }
};

// Whether the pass that turned before into after ran the entry.
bool Fired(const TimerEntry& before, const TimerEntry& after) {
    if (!before.id || before.secondsLeft < 0) return false;
    if (!after.id) return true;
    return before.secondsLeft <= 1 && after.secondsLeft == after.reload;
}

struct FireCase {
    const char* name;
    uint16_t mode;
    int16_t seconds;
    std::vector<int> passes;  // the passes (from 1) that run it, of the first 7
};

TEST_F(TimerTest, EachModeFiresOnItsPasses) {
    const FireCase cases[] = {
        {"once after 3 seconds", 1, 3, {3}},   {"every 3 seconds", 2, 3, {3, 6}},
        {"once at once", 1, 0, {1}},           {"every second", 2, 1, {1, 2, 3, 4, 5, 6, 7}},
        {"negative seconds never", 1, -2, {}}, {"negative seconds repeating never", 2, -1, {}},
    };
    for (const FireCase& c : cases) {
        SCOPED_TRACE(c.name);
        sb::Stack s;
        s.AddCard(1).Add(TimedButton(7, c.mode, c.seconds));
        Open(s);
        ASSERT_EQ(Ids(), std::vector<uint32_t>{7});
        std::vector<int> fired;
        for (int pass = 1; pass <= 7; ++pass) {
            TimerEntry before = TimerTable[0];
            Pass();
            if (Fired(before, TimerTable[0])) fired.push_back(pass);
        }
        EXPECT_EQ(fired, c.passes);
        ClearTimers();
    }
}

TEST_F(TimerTest, ButtonsWithoutATimerModeAreNotCollected) {
    sb::Stack s;
    s.AddCard(1).Add(TimedButton(7, 0, 3)).Add(TimedButton(8, 1, 3));
    Open(s);
    EXPECT_EQ(Ids(), std::vector<uint32_t>{8});
    EXPECT_EQ(TimerTable[0].isAction, 0u);
    EXPECT_EQ(TimerTable[0].reload, 3);
    EXPECT_EQ(TimerTable[0].repeat, 0u);
}

TEST_F(TimerTest, TableTakesCardThenStackThenObjectsUpToTwenty) {
    sb::Stack s;
    s.click = 41;
    s.resources = {TimedActn(40, 400, 1, 5), TimedActn(41, 410, 2, 5), TimedActn(42, 420, 1, 5),
                   TimedActn(43, 430, 1, 5)};
    // Card 1 owns the background; its background button times too.
    sb::Card& owner = s.AddCard(1);
    owner.bkgndKind = 1;
    sb::Object shared = TimedButton(90, 1, 5);
    shared.flags = 0x10;
    owner.Add(shared);
    sb::Card& card = s.AddCard(2);
    card.bkgndKind = 3;
    card.bkgndCardID = 1;
    card.click = 40;
    card.Add(sb::Graphic(50).U16(graphic_record::kActionID, 42));
    sb::Object hidden = TimedButton(51, 1, 5);
    hidden.flags = 0x20;
    card.Add(hidden);
    card.Add(sb::Field(52).U16(field_record::kActionID, 43));
    for (uint16_t id = 60; id < 80; ++id) card.Add(TimedButton(id, 2, 5));
    Open(s, 2);
    std::vector<uint32_t> expect = {400, 410, 420, 51, 430};
    for (uint32_t id = 60; expect.size() < 20; ++id) expect.push_back(id);
    EXPECT_EQ(Ids(), expect);
    EXPECT_EQ(TimerTable[0].isAction, 1u);
    EXPECT_EQ(TimerTable[1].repeat, 1u);
    EXPECT_EQ(TimerTable[3].isAction, 0u);
    // With room, the background card's button comes after the card's own.
    sb::Stack few = s;
    few.cards[1].objects.resize(3);
    Open(few, 2);
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{400, 410, 420, 51, 430, 90}));
}

TEST_F(TimerTest, CountdownsComeOnlyAfterMoreThanSixtyTicks) {
    sb::Stack s;
    s.AddCard(1).Add(TimedButton(7, 1, 30));
    Open(s);
    const struct {
        win::DWORD tick;
        int32_t left;
    } steps[] = {{60, 30}, {61, 29}, {100, 29}, {121, 29}, {122, 28}, {182, 28}, {183, 27}};
    for (const auto& step : steps) {
        win::testing::SetClock(step.tick * 17);
        TimerTick(0);
        EXPECT_EQ(TimerTable[0].secondsLeft, step.left) << step.tick;
    }
}

TEST_F(TimerTest, SwitchedOffTimersHoldTheirCountUntilOnAgain) {
    sb::Stack s;
    s.AddCard(1).Add(TimedButton(7, 1, 3));
    Open(s);
    Pass();
    gTimersOn = 0;
    for (int i = 0; i < 5; ++i) Pass();
    EXPECT_EQ(TimerTable[0].secondsLeft, 2);
    FireTimers(0);
    EXPECT_EQ(TimerTable[0].id, 7u);
    gTimersOn = 1;
    Pass();
    Pass();
    EXPECT_EQ(TimerTable[0].id, 0u);
    // Clearing (as leaving the browse tool does) empties the table.
    Open(s);
    ASSERT_EQ(Ids().size(), 1u);
    ClearTimers();
    EXPECT_TRUE(Ids().empty());
    EXPECT_EQ(gTimerIndex, 0);
}

TEST_F(TimerTest, AFiringPassEndsWhereItBegan) {
    sb::Stack s;
    s.AddCard(1).Add(TimedButton(7, 1, 0)).Add(TimedButton(8, 2, 0));
    Open(s);
    gTimerIndex = 7;
    FireTimers(0);
    EXPECT_EQ(gTimerIndex, 7);
    EXPECT_EQ(Ids(), std::vector<uint32_t>{8});
}

TEST_F(TimerTest, ATimerFiresWhileAnAlertIsUp) {
    sb::Stack s;
    // Due at the first countdown, which comes only once the alert is up.
    s.AddCard(1).Add(TimedButton(7, 1, 0));
    Open(s);
    win::WNDCLASS wc;
    wc.lpfnWndProc = [](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
        if (m == win::WM_TIMER) TimerTick(h);
        return win::DefWindowProc(h, m, w, l);
    };
    wc.lpszClassName = "TimerTestPlayer";
    win::RegisterClass(&wc);
    gPlayerWindow = win::CreateWindowEx(0, "TimerTestPlayer", "", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 0, 0, 512,
                                        342, 0, 0, 0, nullptr);
    win::SetTimer(gPlayerWindow, 1, 55, nullptr);
    win::headless::ClearScript();
    // The box stays up for a few seconds of the clock; only its modal loop
    // hands the player window its timer messages.
    win::headless::PushDialogScript("DOGIEHELP", [](win::HWND dlg) {
        win::testing::AdvanceClock(3 * kPassMs);
        win::PostMessage(dlg, win::WM_COMMAND, kAlertButton1, 0);
    });
    ASSERT_EQ(TimerTable[0].id, 7u);
    AlertById(kStrSomeErrorOccurred);
    EXPECT_EQ(TimerTable[0].id, 0u);
    win::KillTimer(gPlayerWindow, 1);
    win::DestroyWindow(gPlayerWindow);
    gPlayerWindow = 0;
}

}  // namespace
