// The undo record: what each recorder keeps, what clearing frees and
// removes, and the menu text.
#include <gtest/gtest.h>

#include <string>

#include "display/display_list.h"
#include "document/card_list.h"
#include "document/card_record.h"
#include "document/stack_file.h"
#include "document/undo.h"
#include "platform/byte_order.h"
#include "support/document_fixture.h"

namespace sb = stack_builder;

namespace {

// Runs the undo recorders against the global record gUndo and reads the outcome back through its
// field offsets, the menu text and gUndoCount. The fixture brings up the document before InitUndo,
// so a test begins with an empty record. An accepted recording replaces the held one and frees the
// handle that one owned, which the tests watch through IsHandleValid.
class UndoTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        InitUndo();
    }
    // The number passed out through held is 1 while an edit is held and 0 otherwise; a nonzero
    // withKey adds a tab and the shortcut.
    static std::string MenuText(int withKey, int* held = nullptr) {
        char buffer[64];
        int h = GetUndoMenuText(buffer, sizeof buffer, withKey);
        if (held) *held = h;
        return buffer;
    }
    static uint16_t Kind() { return Native16(gUndo, undo_record::kKind); }
};

TEST_F(UndoTest, MenuTextNamesTheHeldEditAndFiltersGoWithoutAName) {
    int held = 1;
    EXPECT_EQ(MenuText(0, &held), "Undo");
    EXPECT_EQ(held, 0);
    struct Case {
        void (*record)();
        uint16_t kind;
        const char* text;
    } cases[] = {
        {[] { SaveUndoMove('M', 1, 2, 3, 4, 0); }, 5, "Undo Graphic move"},
        {[] { SaveUndoMove('S', 1, 2, 3, 4, 0); }, 6, "Undo Stretching"},
        {[] { SaveUndoFlip('U'); }, 9, "Undo Flip Upside Down"},
        {[] { SaveUndoFlip('x'); }, 10, "Undo Flip Sideways"},
        {[] { SaveUndoDelete(48, 7); }, 11, "Undo Deletion"},
        {[] { SaveUndoGraphicMove(1, 2); }, 3, "Undo Graphic move"},
        {[] { SaveUndoSelection('s', 0, 0, 0, 0, 1, 2); }, 19, "Undo Scale"},
        {[] { SaveUndoFloatSel('K', 0, 0, 0, 0, 9, 9); }, 17, "Undo Cookie cutter"},
        {[] { SaveUndoFloatSel('F', 0, 0, 0, 0, 9, 9); }, 25, "Undo "},
    };
    // Nothing is cleared between cases, so each recording has to replace the last. Kinds 5 and 3
    // share one text, which is why the kind is checked too.
    for (const Case& c : cases) {
        c.record();
        EXPECT_EQ(Kind(), c.kind) << c.text;
        EXPECT_EQ(MenuText(0, &held), c.text);
        EXPECT_EQ(held, 1);
    }
    // Kind 25 from the last case is still held and has no name, so the space after Undo stays in
    // front of the tab.
    EXPECT_EQ(MenuText(1), "Undo \tCtrl+Z");
    ClearUndo();
    EXPECT_EQ(MenuText(1), "Undo\tCtrl+Z");
}

TEST_F(UndoTest, ACodeOutsideARecordersListKeepsThePreviousUndo) {
    SaveUndoMove('M', 10, 20, 30, 40, 0);
    SaveUndoSelection('z', 0, 0, 0, 0, 0, 0);
    SaveUndoFloatSel('z', 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(Kind(), 5);
    EXPECT_EQ(gUndoCount, 1);
    // The coordinates take 32 bits each, so offset 8 holds the third one, 30.
    EXPECT_EQ(Native32(gUndo, undo_record::kRect + 8), 30u);
}

TEST_F(UndoTest, ClearingFreesTheEditsDataOnce) {
    Handle data = NewHandle(16), other = NewHandle(16);
    SaveUndoSelection('c', data, 0, 0, 0, 0, 0);
    EXPECT_TRUE(IsHandleValid(data));
    // A new recording clears the last one first.
    SaveUndoFloatSel('D', other, 0, 0, 0, 1, 1);
    EXPECT_FALSE(IsHandleValid(data));
    EXPECT_EQ(Kind(), 7);
    ClearUndo();
    EXPECT_FALSE(IsHandleValid(other));
    EXPECT_EQ(gUndoCount, 0);
    // The record is already empty here, so this second clearing must not free the handle again.
    ClearUndo();
    DisposeUndo();
    EXPECT_EQ(gUndo, 0u);
}

TEST_F(UndoTest, ClearingRemovesEveryCardMarkedDeletedButTheShownOne) {
    ASSERT_EQ(Load(sb::SmallStack()), 0);
    ASSERT_EQ(CountCards(), 3);
    for (int i : {2, 3}) {
        Handle c = GetCardByIndex(i);
        HandleLock l(c);
        PutNative16(l.get() + card_record::kFlags, card_record::kFlagDeleted);
    }
    gCurCard = GetCardByIndex(1);
    ClearUndo();
    // Cards 2 and 3 carry the mark, so 3 - 2 = 1 is left, and the list and gCardCount must agree.
    EXPECT_EQ(CountCards(), 1);
    EXPECT_EQ(gCardCount, 1);
}

TEST_F(UndoTest, AnObjectEditKeepsACopyOfTheRecord) {
    sb::Stack s = sb::SmallStack();
    ASSERT_EQ(Load(s), 0);
    gCurCard = GetCardByIndex(3);
    // The card's objects have to be in the database before object 30 can be looked up.
    AddCardObjects(gCurCard);
    DataBaseHandle node = FindDataBaseObject(48, 30);
    ASSERT_NE(node, 0u);
    SaveUndoObjectEdit(node);
    EXPECT_EQ(Kind(), 14);
    EXPECT_EQ(Native16(gUndo, undo_record::kObjectID), 30);
    Handle copy = Native32(gUndo, undo_record::kRecordCopy);
    ASSERT_TRUE(IsHandleValid(copy));
    EXPECT_EQ(Native16(copy, 2), 30);
    // Recording the move clears the edit first, which frees its copy; the move keeps the node
    // itself in kSpec.
    SaveUndoObjectMove(node);
    EXPECT_FALSE(IsHandleValid(copy));
    EXPECT_EQ(Kind(), 12);
    EXPECT_EQ(Native32(gUndo, undo_record::kSpec), node);
    ClearDataBase();
}

}  // namespace
