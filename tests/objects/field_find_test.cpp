// Find Text over the stack's fields: the byte search, the cards and fields
// searched under each option, repeats, Macintosh text and the dialog.
#include <gtest/gtest.h>

#include <cstring>

#include "document/card_navigation.h"
#include "document/object_record.h"
#include "objects/field_editing.h"
#include "objects/field_fixture.h"
#include "objects/field_record.h"
#include "objects/find_text.h"
#include "support/reset.h"
#include "platform/win/headless/headless.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/windows/messages.h"

using namespace field_fixture;
namespace fk = find_record;

namespace {

// SearchBytes is tried by itself first. The other tests fill a find record by hand: Search writes
// the string and flags, Run searches from the current card, and the card, field and offset found
// are read back from the same record. Because the record keeps that place between runs, a repeat
// needs just one more flag, set by Again. The last test goes through the dialog instead, with
// scripts that play the user.
TEST(FindBytes, SearchBytesFindsTheFirstPlaceAtOrAfterTheOffset) {
    struct Case {
        const char* string;
        const char* text;
        int32_t from;
        int caseSensitive;
        int found;
        int32_t at;
    } cases[] = {
        {"cat", "a cat, a cat", 0, 1, 1, 2},
        {"cat", "a cat, a cat", 3, 1, 1, 9},
        {"CAT", "a cat", 0, 1, 0, 0},
        {"CAT", "a cat", 0, 0, 1, 2},
        {"\xC9t\xC9", "l'\xE9t\xE9", 0, 0, 1, 2},  // accented letters fold too
        {"end", "the end", 0, 1, 1, 4},
        {"ends", "the end", 0, 1, 0, 0},
        {"", "text", 0, 1, 0, 0},
        {"a", "", 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        // The offset goes in as the starting place and comes out as the place found. Starting at 3
        // in "a cat, a cat" passes the match at 2 and gives 9.
        int32_t offset = c.from;
        EXPECT_EQ(SearchBytes(c.string, reinterpret_cast<const uint8_t*>(c.text), &offset, int32_t(std::strlen(c.text)),
                              c.caseSensitive),
                  c.found)
            << c.string << " in " << c.text;
        EXPECT_EQ(offset, c.at) << c.string << " in " << c.text;
    }
}

class FindTest : public FieldTest {
protected:
    // A zeroed record holds no earlier place, so the first search of a test cannot continue from
    // one.
    void SetUp() override {
        FieldTest::SetUp();
        std::memset(rec_, 0, sizeof rec_);
    }
    void Search(const char* string, uint16_t flags) {
        std::strcpy(reinterpret_cast<char*>(rec_ + fk::kString), string);
        // The flags are replaced as a whole, which also drops kAgain and makes the next run a new
        // search.
        PutNative16(rec_ + fk::kFlags, flags);
    }
    // The start is wherever the player stands now, so a match that turned to another card moves
    // the start of the next run too.
    int Run() { return SearchFields(rec_, GetCardIndex(gCurCard), CountCards()); }
    void Again() { PutNative16(rec_ + fk::kFlags, uint16_t(GetNative16(rec_ + fk::kFlags) | fk::kAgain)); }
    uint16_t FoundCard() const { return GetNative16(rec_ + fk::kCardID); }
    uint16_t FoundField() const { return GetNative16(rec_ + fk::kFieldID); }
    int32_t FoundOffset() const { return int32_t(GetNative32(rec_ + fk::kOffset)); }

    // Cards 1 to 3: card 1 field 7 "cat and cat", field 8 (locked) "a cat";
    // card 2 field 9 "no"; card 3 field 10 "cat" and a hidden field 11 "cat".
    static stack_builder::Stack ThreeCards() {
        stack_builder::Stack s = WhiteCard();
        s.cards[0].Add(TextField(7, {10, 10, 150, 40}, "cat and cat"));
        s.cards[0].Add(TextField(8, {10, 50, 150, 80}, "a cat", {}, field_record::kFieldLocked));
        s.AddCard(2).Add(TextField(9, {10, 10, 150, 40}, "no"));
        // TextField stores its text for card 1, so a field on another card needs its text's card
        // number changed to match.
        s.cards[1].objects[0].texts[0].cardID = 2;
        s.AddCard(3).Add(TextField(10, {10, 10, 150, 40}, "cat"));
        s.cards[2].objects[0].texts[0].cardID = 3;
        stack_builder::Object hidden = TextField(11, {10, 50, 150, 80}, "cat");
        hidden.flags = object_record::kFlagHidden;
        hidden.texts[0].cardID = 3;
        s.cards[2].Add(hidden);
        // Card 1 has no background card of its own to name, while cards 2 and 3 name card 1.
        for (auto& c : s.cards) c.bkgndKind = c.id == 1 ? 1 : 3, c.bkgndCardID = c.id == 1 ? 0 : 1;
        return s;
    }

    uint8_t rec_[fk::kSize];
};

TEST_F(FindTest, ARepeatFindsTheNextPlaceThenLaterFieldsAndCards) {
    Show(ThreeCards());
    Search("cat", fk::kStartFlags);
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(FoundField(), 7);
    EXPECT_EQ(FoundOffset(), 0);
    EXPECT_EQ(GetActiveField(), Node(7));
    int32_t begin = 0, end = 0;
    pgGetSelection(Doc(7), &begin, &end);
    // A match is also selected in the field, here the three characters from 0 to 3.
    EXPECT_EQ(begin, 0);
    EXPECT_EQ(end, 3);
    // The repeats go to the second "cat" in field 7 at 8, then to field 8 at 2. Card 2 has no
    // match, and on card 3 the hidden field 11 is passed over, so the search wraps round to the
    // first place again.
    struct Step {
        uint16_t card, field;
        int32_t offset;
    } steps[] = {{1, 7, 8}, {1, 8, 2}, {3, 10, 0}, {1, 7, 0}};
    for (const Step& s : steps) {
        Again();
        ASSERT_EQ(Run(), 1);
        EXPECT_EQ(FoundCard(), s.card);
        EXPECT_EQ(FoundField(), s.field);
        EXPECT_EQ(FoundOffset(), s.offset);
        EXPECT_EQ(gCurCardID, s.card);
    }
}

TEST_F(FindTest, TheOptionsChooseTheFieldsAndTheCards) {
    struct Case {
        const char* what;
        int startCard;
        uint16_t flags;
        int found;
        uint16_t field;
    } cases[] = {
        {"editable fields skip the locked one", 1, fk::kEditable | fk::kWrap, 1, 7},
        {"read-only fields skip the editable ones", 1, fk::kReadOnly | fk::kWrap, 1, 8},
        {"without wrap the search goes to the last card", 2, fk::kAllFields, 1, 10},
        {"case matters when asked", 1, fk::kAllFields | fk::kWrap | fk::kCaseSensitive, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with a fresh player, but rec_ keeps the last case's results. That does
        // no harm because Search writes flags without kAgain.
        ResetPlayer();
        DocumentTest::SetUp();
        Show(ThreeCards(), c.startCard);
        // The fields hold "cat" in small letters, so "CAT" must fail when case counts.
        Search(c.flags & fk::kCaseSensitive ? "CAT" : "cat", c.flags);
        EXPECT_EQ(Run(), c.found);
        if (c.found) { EXPECT_EQ(FoundField(), c.field); }
    }
}

TEST_F(FindTest, FromTheLastCardWithoutWrapOnlyItsVisibleFieldIsFound) {
    Show(ThreeCards(), 3);
    Search("cat", fk::kAllFields);
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(FoundField(), 10);
    // The hidden field after it holds "cat" too, and card 1 is not reached.
    Again();
    EXPECT_EQ(Run(), 0);
}

TEST_F(FindTest, ABackgroundFieldIsSearchedOnlyOnCardsWithTheirOwnText) {
    stack_builder::Stack s = WhiteCard();
    stack_builder::Object f = TextField(7, {10, 10, 150, 40}, "cat on one");
    f.flags = object_record::kFlagBackground;
    // The field now has texts for cards 1 and 3 and none for card 2.
    f.texts.push_back({3, 0, Text("cat on three"), {}});
    s.cards[0].Add(f);
    for (uint16_t id : {2, 3}) {
        stack_builder::Card& c = s.AddCard(id);
        c.bkgndKind = 3;
        c.bkgndCardID = 1;
    }
    // The search starts on card 2, passes it because the field has no text of its own there, and
    // reaches card 3 before it could wrap to card 1.
    Show(s, 2);
    Search("cat", fk::kStartFlags);
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(FoundCard(), 3);
    EXPECT_EQ(EngineText(Doc(7)), "cat on three");
}

TEST_F(FindTest, MacTextIsComparedAsItIsShown) {
    stack_builder::Stack s = WhiteCard();
    s.flags = 0x10;
    s.cards[0].Add(TextField(7, {10, 10, 150, 40}, "caf\x8E"));  // Mac e acute
    Show(s);
    // Two steps make these bytes meet: Mac 0x8E is shown as Windows 0xE9, and 0xC9 folds to 0xE9
    // when case is ignored.
    Search("CAF\xC9", fk::kStartFlags);  // typed: Windows E acute
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(FoundOffset(), 0);
}

TEST_F(FindTest, ARepeatAfterACardChangeStartsAfreshOnTheNewCard) {
    stack_builder::Stack s = ThreeCards();
    // Card 2 needs a match of its own, since its usual text is "no".
    s.cards[1].objects[0].texts[0].text = Text("cat");
    Show(s, 3);
    Search("cat", fk::kAllFields);
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(FoundField(), 10);
    // The user goes to card 2, whose one field comes first.
    GoToCardID(2, 3, 8);
    // The record still names card 3, field 10. Continuing from there without wrap would find
    // nothing, so the match on card 2 shows that the old place was dropped.
    Again();
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(FoundCard(), 2);
    EXPECT_EQ(FoundField(), 9);
    EXPECT_EQ(FoundOffset(), 0);
}

TEST_F(FindTest, TheDialogSetsTheStringAndOptionsAndNoMatchIsSaid) {
    Show(ThreeCards());
    ASSERT_EQ(InitFindText(window_), 0);
    // The script has to be queued before DoFindText, which does not return until its dialog is
    // closed.
    win::headless::PushDialogScript("FIND_TEXT", [](win::HWND d) {
        EXPECT_EQ(win::IsDlgButtonChecked(d, 210), 1u);
        EXPECT_EQ(win::IsDlgButtonChecked(d, 202), 1u);
        win::SetDlgItemText(d, 200, "and");
        win::SendMessage(d, win::WM_COMMAND, win::IDOK, 0);
    });
    EXPECT_EQ(DoFindText(window_, 1, CountCards(), 0), 0);
    EXPECT_EQ(GetActiveField(), Node(7));
    int32_t begin = 0, end = 0;
    pgGetSelection(Doc(7), &begin, &end);
    // In "cat and cat" the word "and" runs from 4 to 7.
    EXPECT_EQ(begin, 4);
    EXPECT_EQ(end, 7);
    // Earlier alerts are cleared so that the one counted below comes from the failed search.
    ClearAlerts();
    win::headless::PushDialogScript("FIND_TEXT", [](win::HWND d) {
        win::SetDlgItemText(d, 200, "dog");
        win::SendMessage(d, win::WM_COMMAND, win::IDOK, 0);
    });
    // The result is 0 with or without a match, so the alert is what reports the failure. Cancel
    // gives -1.
    EXPECT_EQ(DoFindText(window_, 1, CountCards(), 0), 0);
    EXPECT_EQ(Alerts().size(), 1u);
    win::headless::PushDialogScript("FIND_TEXT",
                                    [](win::HWND d) { win::SendMessage(d, win::WM_COMMAND, win::IDCANCEL, 0); });
    EXPECT_EQ(DoFindText(window_, 1, CountCards(), 0), -1);
}

}  // namespace
