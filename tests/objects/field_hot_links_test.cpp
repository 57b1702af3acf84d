// Hot links in fields: which link a selection or a click matches, the flash,
// and what runs. The clicks on locked fields are in the layout suite.
#include <gtest/gtest.h>

#include <cstring>

#include "objects/field_editing.h"
#include "objects/field_fixture.h"
#include "objects/field_record.h"
#include "objects/hot_links.h"
#include "platform/win/system/clock.h"

using namespace field_fixture;

namespace {

// Each test puts link resources beside field 7, which reads "the Dog runs", and varies the
// selection or the links. Select asks FindHotLink which link matches and runs nothing, while
// CheckHotLink and FieldMouseUp go on to run it. CurrentLinkWord, a counted string, then shows
// whether a link ran. WaitMilliseconds is timed separately against the tick count.
stack_builder::Resource Link(uint16_t id, uint16_t field, const std::string& word, uint16_t runs = 1) {
    stack_builder::Object button = stack_builder::Button(0, {0, 0, 0, 0});
    stack_builder::Resource r;
    r.type = stack_builder::Type("Hlnk");
    r.id = id;
    r.data = stack_builder::HotLinkData(id, field, word, "second", &button);
    r.data[8] = 0;
    r.data[9] = uint8_t(runs);
    return r;
}

class HotLinkTest : public FieldTest {
protected:
    void ShowWith(const std::vector<stack_builder::Resource>& links, const std::string& text = "the Dog runs") {
        stack_builder::Stack s = WhiteCard();
        s.cards[0].Add(TextField(7, {10, 10, 150, 60}, text));
        for (const auto& l : links) s.resources.push_back(l);
        Show(s);
    }
    int Select(int32_t begin, int32_t end) {
        pgSetSelection(Doc(7), begin, end, 0, 0);
        int32_t s = 0, e = 0;
        DataBaseNode* n = LockNode(Node(7));
        // The node stays locked while it is searched. The bounds are kept in start_ and end_
        // because the return value carries the link's number.
        int id = n ? FindHotLink(n, 0, 7, nullptr, &s, &e) : 0;
        UnlockNode(Node(7));
        start_ = s;
        end_ = e;
        return id;
    }
    int32_t start_ = 0, end_ = 0;
};

TEST_F(HotLinkTest, ASelectionInsideTheWordMatchesInAnyCase) {
    ShowWith({Link(20, 7, "dog")});
    // "Dog" runs from 4 to 7 and both edges belong to it, so a caret at 4 or 7 matches. Selections
    // 3-5 and 6-8 each reach one character outside and fail.
    struct Case {
        int32_t begin, end;
        int id;
    } cases[] = {{4, 7, 20}, {5, 6, 20}, {4, 4, 20}, {7, 7, 20}, {3, 5, 0}, {6, 8, 0}, {0, 0, 0}, {10, 10, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(Select(c.begin, c.end), c.id) << c.begin << "-" << c.end;
        if (c.id) {
            EXPECT_EQ(start_, 4);
            EXPECT_EQ(end_, 7);
        }
    }
}

TEST_F(HotLinkTest, TheFieldsOwnLinkWinsOverALinkForAnyField) {
    // The link for any field, number 0, is stored first, so 20 cannot win merely by its order.
    ShowWith({Link(21, 0, "dog"), Link(20, 7, "dog")});
    EXPECT_EQ(Select(5, 5), 20);
}

TEST_F(HotLinkTest, LinksWithBadLengthsOrNoActionsNeverMatch) {
    stack_builder::Resource negative = Link(22, 7, "dog");
    negative.data[6] = 0xFF;  // word length -1 once read
    negative.data[7] = 0xFF;
    stack_builder::Resource zero = Link(23, 7, "");
    // This word has 21 characters and the field's text 12.
    stack_builder::Resource longer = Link(24, 7, "the Dog runs and more");
    stack_builder::Resource idle = Link(25, 7, "dog", 0);
    ShowWith({negative, zero, longer, idle});
    EXPECT_EQ(Select(5, 5), 0);
    EXPECT_EQ(Select(0, 12), 0);
}

TEST_F(HotLinkTest, ADragEndingInTheWordFlashesItAndRunsTheLink) {
    ShowWith({Link(20, 7, "dog")});
    SetActiveField(Node(7));
    pgSetSelection(Doc(7), 1, 1, 0, 0);
    // The later selection replaces the caret at 1, and it lies inside the word.
    pgSetSelection(Doc(7), 5, 6, 0, 0);
    win::DWORD before = win::GetTickCount();
    win::POINT p{20, 20};
    EXPECT_EQ(CheckHotLink(Node(7), &p), 1);
    // The flash takes time on the clock, at least 900 ms, before the call returns.
    EXPECT_GE(win::GetTickCount() - before, 900u);
    EXPECT_EQ(CurrentLinkWord[0], 3);
    // The word is kept in the link's spelling, "dog", although the field shows "Dog".
    EXPECT_EQ(std::memcmp(CurrentLinkWord + 1, "dog", 3), 0);
    // The editable field gets its selection back.
    int32_t b = 0, e = 0;
    pgGetSelection(Doc(7), &b, &e);
    EXPECT_EQ(b, 5);
    EXPECT_EQ(e, 6);
}

TEST_F(HotLinkTest, NothingRunsWithCtrlHeldOrTheTimersOff) {
    ShowWith({Link(20, 7, "dog")});
    pgSetSelection(Doc(7), 5, 5, 0, 0);
    int tracking = 0;
    EXPECT_EQ(FieldMouseUp(20, 20, 1, &tracking), 0);
    EXPECT_EQ(CurrentLinkWord[0], 0);
    gTimersOn = 0;
    FieldMouseUp(20, 20, 0, &tracking);
    EXPECT_EQ(CurrentLinkWord[0], 0);
    // The same click now runs the link, which shows that the timers alone held it back. It also
    // restores the global.
    gTimersOn = 1;
    FieldMouseUp(20, 20, 0, &tracking);
    EXPECT_EQ(CurrentLinkWord[0], 3);
}

TEST(HotLinkWait, WaitMillisecondsLetsTheClockRunAndHandlesNoMessages) {
    win::DWORD before = win::GetTickCount();
    WaitMilliseconds(300);
    EXPECT_GE(win::GetTickCount() - before, 300u);
    // Both limits matter: the wait may not end early, nor overrun by 10 ms or more.
    EXPECT_LT(win::GetTickCount() - before, 310u);
}

}  // namespace
