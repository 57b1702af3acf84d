// The mouse on a field: held scroll arrows and page areas repeating on the
// timer tick, the thumb dragged as an outline, drag selections that leave
// the field and scroll, locked fields, and clicks on the links of locked
// fields, one-letter words and first letters among them.
#include <gtest/gtest.h>

#include <string>

#include "objects/field_draw.h"
#include "objects/field_editing.h"
#include "objects/field_fixture.h"
#include "objects/field_record.h"
#include "objects/hot_links.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"

using namespace field_fixture;

namespace {

// A framed field with a scroll bar at (20, 20)-(120, 100): the bar from x
// 104, the up arrow to y 36, the down arrow from y 84.
constexpr stack_builder::Rect kBox{20, 20, 120, 100};
constexpr int kBarX = 112, kUpY = 28, kDownY = 92;

std::string Lines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "line " + std::to_string(i) + "\r";
    return s;
}

class FieldMouseTest : public FieldTest {
protected:
    void ShowLong(uint16_t flags = field_record::kFieldFrame | field_record::kFieldScrollBar) {
        stack_builder::Stack s = WhiteCard();
        s.cards[0].Add(TextField(7, kBox, Lines(40), {}, flags));
        Show(s);
    }
    int16_t Scrolled() {
        int16_t h = 0, v = 0, mh = 0, mv = 0;
        pgGetScrollValues(Doc(7), &h, &v, &mh, &mv);
        return v;
    }
    int16_t MaxScroll() {
        int16_t h = 0, v = 0, mh = 0, mv = 0;
        pgGetScrollValues(Doc(7), &h, &v, &mh, &mv);
        return mv;
    }
    int32_t Thumb() {
        DataBaseNode* n = LockNode(Node(7));
        int32_t t = n ? n->field.scroll : -1;
        UnlockNode(Node(7));
        return t;
    }
    void Pointer(int x, int y) { win::SetCursorPos(x, y); }
    void Down(int x, int y, uint16_t keys = 0) {
        Pointer(x, y);
        FieldMouseDown(Node(7), x, y, win::WM_LBUTTONDOWN, keys);
    }
    void Move(int x, int y) {
        Pointer(x, y);
        FieldMouseMove(x, y);
    }
    void Up(int x, int y) {
        Pointer(x, y);
        EndFieldTracking(x, y, 0);
    }
};

TEST_F(FieldMouseTest, AHeldArrowScrollsOnEveryTickOnlyWhileThePointerIsOnIt) {
    ShowLong();
    Down(kBarX, kDownY);
    EXPECT_EQ(GetFieldTrackPart(), kPartDown);
    const int16_t one = Scrolled();
    EXPECT_GT(one, 0);
    FieldScrollTick();
    const int16_t two = Scrolled();
    EXPECT_GT(two, one);
    Move(60, 60);  // off the arrow
    FieldScrollTick();
    EXPECT_EQ(Scrolled(), two);
    Move(kBarX, kDownY);  // back on it
    FieldScrollTick();
    EXPECT_GT(Scrolled(), two);
    Up(kBarX, kDownY);
    const int16_t end = Scrolled();
    FieldScrollTick();
    EXPECT_EQ(Scrolled(), end);
    EXPECT_GT(Thumb(), 0);
    // The up arrow takes it back a line at a time.
    Down(kBarX, kUpY);
    EXPECT_LT(Scrolled(), end);
    Up(kBarX, kUpY);
}

TEST_F(FieldMouseTest, APageAreaScrollsAPageWhileThePointerStaysBetweenThumbAndArrow) {
    ShowLong();
    Down(kBarX, 70);
    EXPECT_EQ(GetFieldTrackPart(), kPartPageDown);
    const int16_t page = Scrolled();
    EXPECT_GT(page, 20);
    Up(kBarX, 70);
}

TEST_F(FieldMouseTest, TheThumbMovesAsAnOutlineAndTheTextScrollsOnceAtTheRelease) {
    ShowLong();
    Down(kBarX, 40);
    EXPECT_EQ(GetFieldTrackPart(), kPartThumb);
    Move(kBarX, 48);
    Move(kBarX, 56);
    EXPECT_EQ(Scrolled(), 0);
    Up(kBarX, 56);
    // The thumb's top went from 36 to 52: half of the 32 pixels it can move.
    EXPECT_EQ(Thumb(), 16);
    EXPECT_EQ(Scrolled(), int16_t(MaxScroll() / 2));
}

TEST_F(FieldMouseTest, ADragLeavingTheFieldKeepsScrollingOnEveryTickUntilThePointerReturns) {
    ShowLong();
    Down(40, 30);
    EXPECT_EQ(GetFieldTrackPart(), kPartText);
    Move(40, 130);  // below the field
    const int16_t first = Scrolled();
    FieldScrollTick();
    FieldScrollTick();
    const int16_t later = Scrolled();
    EXPECT_GT(later, first);
    Move(40, 60);
    FieldScrollTick();
    FieldScrollTick();
    EXPECT_EQ(Scrolled(), later);
    Up(40, 60);
    int32_t b = 0, e = 0;
    pgGetSelection(Doc(7), &b, &e);
    EXPECT_LT(b, e);
}

TEST_F(FieldMouseTest, ALockedFieldTakesNoSelectionAndOnlyBecomesActive) {
    ShowLong(field_record::kFieldFrame | field_record::kFieldLocked);
    Down(40, 30);
    EXPECT_EQ(GetActiveField(), Node(7));
    EXPECT_EQ(GetFieldTrackPart(), kPartNone);
    Move(60, 60);
    int32_t b = 0, e = 0;
    pgGetSelection(Doc(7), &b, &e);
    EXPECT_EQ(b, e);
}

TEST_F(FieldMouseTest, ShiftExtendsTheSelectionFromTheCaret) {
    ShowLong();
    Down(30, 30);
    Up(30, 30);
    int32_t caret = 0, b = 0, e = 0;
    pgGetSelection(Doc(7), &caret, &e);
    Down(60, 60, win::MK_SHIFT);
    Up(60, 60);
    pgGetSelection(Doc(7), &b, &e);
    EXPECT_EQ(b, caret);
    EXPECT_GT(e, caret + 8);
}

// Clicks on a locked field: a point over each character of its first line.
class LockedLinkTest : public FieldTest {
protected:
    void ShowLocked(const std::string& text, const std::string& word) {
        stack_builder::Stack s = WhiteCard();
        s.cards[0].Add(TextField(7, {10, 10, 190, 60}, text, {}, field_record::kFieldLocked));
        stack_builder::Object button = stack_builder::Button(0, {0, 0, 0, 0});
        stack_builder::Resource r;
        r.type = stack_builder::Type("Hlnk");
        r.id = 30;
        r.data = stack_builder::HotLinkData(30, 7, word, "", &button);
        s.resources.push_back(r);
        Show(s);
    }
    // A point over the character at offset, found by the engine's hit test.
    bool PointOver(int32_t offset, win::POINT* p) {
        for (int y = 14; y < 40; ++y)
            for (int x = 12; x < 188; ++x) {
                win::POINT q{x, y};
                if (PointToTextOffset(Doc(7), &q) == offset) {
                    *p = q;
                    return true;
                }
            }
        return false;
    }
    int LinkAt(int32_t offset) {
        win::POINT p{};
        if (!PointOver(offset, &p)) return -1;
        int32_t s = 0, e = 0;
        DataBaseNode* n = LockNode(Node(7));
        int id = n ? FindHotLink(n, 1, 7, &p, &s, &e) : 0;
        UnlockNode(Node(7));
        return id;
    }
};

TEST_F(LockedLinkTest, AClickOnAnyLetterOfTheWordRunsItsLinkFromTheFirst) {
    ShowLocked("go home now", "home");
    struct Case {
        int32_t offset;
        int id;
    } cases[] = {{2, 0}, {3, 30}, {4, 30}, {6, 30}, {7, 0}, {0, 0}};
    for (const Case& c : cases) EXPECT_EQ(LinkAt(c.offset), c.id) << c.offset;
}

TEST_F(LockedLinkTest, AOneLetterLinkRuns) {
    ShowLocked("I am", "i");
    EXPECT_EQ(LinkAt(0), 30);
    EXPECT_EQ(LinkAt(1), 0);
    EXPECT_EQ(LinkAt(2), 0);
}

TEST_F(LockedLinkTest, AClickPastTheTextOrBesideItRunsNothing) {
    ShowLocked("home", "home");
    win::POINT beside{150, 20}, below{40, 55};
    EXPECT_EQ(PointToTextOffset(Doc(7), &beside), -1);
    EXPECT_EQ(PointToTextOffset(Doc(7), &below), -1);
}

}  // namespace
