// Editing the active field without the mouse: typing, Cut, Copy, Clear and
// Paste with the clipboard and the styled copy, line ends both ways, and the
// cursors' hot-spot offsets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "objects/clipboard.h"
#include "objects/field_editing.h"
#include "objects/field_fixture.h"
#include "objects/field_text.h"
#include "objects/text_styles.h"
#include "platform/win/controls/clipboard.h"
#include "platform/win/system/memory.h"

using namespace field_fixture;

namespace {

// Two helpers go straight to the Windows clipboard, one to read its text and one to replace it, so
// that a test can compare the clipboard with the text in a field's engine document. ShowTwo puts
// fields 7 and 8 on a card, and Activate must come after it because it looks up the node that
// showing the card creates. The tests then send characters, edit commands or pastes to the active
// field and read the result with EngineText. The line-end conversions and the cursor offsets are
// called directly, with no card shown.
std::string ClipboardNow() {
    std::string s;
    if (!win::OpenClipboard(0)) return s;
    if (win::HGLOBAL g = win::GetClipboardData(win::CF_TEXT)) s = static_cast<const char*>(win::GlobalLock(g));
    win::CloseClipboard();
    return s;
}

// Another program puts text on the clipboard.
void OtherProgramCopies(const std::string& text) {
    // One byte more than the text holds the terminating zero that CF_TEXT needs: "kept" takes 5
    // bytes.
    win::HGLOBAL g = win::GlobalAlloc(win::GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(win::GlobalLock(g), text.c_str(), text.size() + 1);
    win::GlobalUnlock(g);
    ASSERT_TRUE(win::OpenClipboard(0));
    win::EmptyClipboard();
    // From here the clipboard owns the memory, so this function must not free it.
    win::SetClipboardData(win::CF_TEXT, g);
    win::CloseClipboard();
}

class FieldEditingTest : public FieldTest {
protected:
    void ShowTwo(const std::string& a, const std::string& b) {
        stack_builder::Stack s = WhiteCard();
        s.cards[0].Add(TextField(7, {10, 10, 150, 60}, a));
        s.cards[0].Add(TextField(8, {10, 80, 150, 130}, b));
        Show(s);
    }
    // Begin and end count places between characters, and equal values make a caret: 1, 1 in "ac"
    // stands between the two letters.
    void Activate(uint16_t id, int32_t begin, int32_t end) {
        SetActiveField(Node(id));
        pgSetSelection(Doc(id), begin, end, 0, 0);
    }
};

TEST_F(FieldEditingTest, TypedCharactersGoIntoTheActiveFieldButCtrlFDoesNot) {
    ShowTwo("ac", "");
    Activate(7, 1, 1);
    EXPECT_EQ(FieldKeyChar('b'), 1);
    // Ctrl+F arrives as character 6, F being the sixth letter. The result 0 says the field did not
    // take it, so the text below is "abc" with nothing added.
    EXPECT_EQ(FieldKeyChar(6), 0);
    EXPECT_EQ(EngineText(Doc(7)), "abc");
    DataBaseNode* n = LockNode(Node(7));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->field.textChanged, 1u);
    UnlockNode(Node(7));
    DeactivateField();
    // With no active field the key is refused, though field 7 still exists.
    EXPECT_EQ(FieldKeyChar('x'), 0);
}

TEST_F(FieldEditingTest, CutWithAnEmptySelectionCutsTheCharacterAfterTheCaret) {
    ShowTwo("abc", "");
    Activate(7, 1, 1);
    FieldEditCommand(kEditCut);
    EXPECT_EQ(EngineText(Doc(7)), "ac");
    EXPECT_EQ(ClipboardNow(), "b");
}

TEST_F(FieldEditingTest, CopyPutsTheTextWithCrLfOnTheClipboardAndPasteTakesItBack) {
    ShowTwo("one\rtwo", "");
    Activate(7, 0, 7);
    FieldEditCommand(kEditCopy);
    // The engine ends a line with a lone return, so its 7 characters become 8 bytes on the
    // clipboard, while the document itself keeps the single return.
    EXPECT_EQ(ClipboardNow(), "one\r\ntwo");
    EXPECT_EQ(EngineText(Doc(7)), "one\rtwo");
    Activate(8, 0, 0);
    EXPECT_EQ(FieldPaste(window_), 1);
    EXPECT_EQ(EngineText(Doc(8)), "one\rtwo");
    // The Edit menu's Paste reaches the active field too.
    Activate(8, 7, 7);
    DoPaste(window_);
    EXPECT_EQ(EngineText(Doc(8)), "one\rtwoone\rtwo");
}

TEST_F(FieldEditingTest, ClearRemovesTheSelectionAndLeavesTheClipboard) {
    ShowTwo("abcdef", "");
    OtherProgramCopies("kept");
    // The selection from 1 to 3 covers "bc", which leaves "adef".
    Activate(7, 1, 3);
    FieldEditCommand(kEditClear);
    EXPECT_EQ(EngineText(Doc(7)), "adef");
    EXPECT_EQ(ClipboardNow(), "kept");
}

TEST_F(FieldEditingTest, NewerClipboardTextFromAnotherProgramWinsOverTheStyledCopy) {
    ShowTwo("styled", "");
    Activate(7, 0, 6);
    FieldEditCommand(kEditCopy);
    // This must follow the Copy: the clipboard then no longer matches the styled copy, and Paste
    // has to take the newer text.
    OtherProgramCopies("plain\r\nnews");
    Activate(8, 0, 0);
    EXPECT_EQ(FieldPaste(window_), 1);
    EXPECT_EQ(EngineText(Doc(8)), "plain\rnews");
}

TEST_F(FieldEditingTest, TheStyledCopyIsPastedWhileTheClipboardStillHoldsIt) {
    ShowTwo("styled", "");
    Activate(7, 0, 6);
    // Bold is set before the Copy so that the styled copy carries it. Plain CF_TEXT has no room
    // for a face, so bold in field 8 proves which copy was pasted.
    SetPgStyle(Doc(7), kFaceBold, kFaceBold, nullptr, 0);
    FieldEditCommand(kEditCopy);
    // The styled copy keeps what the clipboard's plain text cannot.
    Activate(8, 0, 0);
    EXPECT_EQ(GetPasteMenuNoun(nullptr), 1);
    EXPECT_EQ(FieldPaste(window_), 1);
    EXPECT_EQ(EngineText(Doc(8)), "styled");
    pgSetSelection(Doc(8), 0, 6, 0, 0);
    int16_t face = 0, uniform = 0;
    GetPgStyle(Doc(8), &face, &uniform);
    // The mask leaves the other face bits out of the comparison.
    EXPECT_EQ(face & kFaceBold, kFaceBold);
}

// Pasted text is text: one back space, arrow or other control character
// replaces the selection like a letter does, instead of acting as a key.
TEST_F(FieldEditingTest, APastedControlCharacterReplacesTheSelectionAsText) {
    ShowTwo("abc", "");
    for (const std::string one : {"x", "\x08", "\x1C", "\x1F", "\x01"}) {
        SCOPED_TRACE(int(uint8_t(one[0])));
        OtherProgramCopies(one);
        // The previous pass changed the document, so each pass empties it and puts "abc" back
        // before selecting the "b".
        const select_pair all{0, pgTextSize(Doc(7))};
        pgDelete(Doc(7), &all, 0);
        const uint8_t abc[] = {'a', 'b', 'c'};
        pgInsert(Doc(7), abc, 3, 0, 2, 0, 0);
        Activate(7, 1, 2);
        EXPECT_EQ(FieldPaste(window_), 1);
        EXPECT_EQ(EngineText(Doc(7)), "a" + one + "c");
        int32_t begin = 0, end = 0;
        pgGetSelection(Doc(7), &begin, &end);
        // The caret ends behind the one pasted character, at 1 + 1 = 2, with nothing selected.
        EXPECT_EQ(begin, 2);
        EXPECT_EQ(end, 2);
    }
}

using FieldLineEnds = DocumentTest;

TEST_F(FieldLineEnds, ClipboardTextLosesLoneLineFeedsAndReturns) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a\r\nb", "a\rb"}, {"a\nb", "ab"}, {"a\rb", "ab"}, {"\r\n\r\n", "\r\r"}, {"end\r", "end"}, {"", ""},
    };
    for (const Case& c : cases) {
        Handle h = 0;
        // The odd starting length shows that the function writes the length itself, even 0 for
        // empty input.
        uint32_t length = 99;
        ASSERT_EQ(CRLFToCR(reinterpret_cast<const uint8_t*>(c.in.data()), uint32_t(c.in.size()), &h, &length), 1);
        HandleLock l(h);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(l.get()), length), c.out) << c.in;
    }
}

TEST_F(FieldLineEnds, EngineTextGetsCrLfAndAZero) {
    const uint8_t text[] = {'a', 13, 'b', 13};
    // The array has no terminating zero, so its size is passed. The string comparison below relies
    // on the zero that the conversion adds.
    win::HGLOBAL g = CRToCRLF(text, sizeof text);
    ASSERT_NE(g, 0u);
    EXPECT_STREQ(static_cast<const char*>(win::GlobalLock(g)), "a\r\nb\r\n");
    win::GlobalUnlock(g);
    win::GlobalFree(g);
}

TEST(FieldCursors, OnlyTheFieldCursorsHaveHotSpotOffsets) {
    struct Case {
        uint16_t id;
        int found, dx, dy;
    } cases[] = {
        {28016, 1, -1, 8}, {28032, 1, -8, -1}, {28256, 1, 0, 0}, {28320, 1, 3, -8}, {28368, 1, 0, -8},
        {28000, 0, 0, 0},  {28017, 0, 0, 0},   {28384, 0, 0, 0}, {1, 0, 0, 0},      {65535, 0, 0, 0},
    };
    // An offset of 0, 0 does not mean an unknown cursor: 28256 is found with no shift, while its
    // result alone tells it from 28000.
    for (const Case& c : cases) {
        int dx = 0, dy = 0;
        EXPECT_EQ(FieldCursorOffset(c.id, &dx, &dy), c.found) << c.id;
        EXPECT_EQ(dx, c.dx) << c.id;
        EXPECT_EQ(dy, c.dy) << c.id;
    }
}

}  // namespace
