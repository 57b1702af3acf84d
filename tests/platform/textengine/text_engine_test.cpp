// The styled-text engine's start-up, documents and text model.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/textengine/text_engine.h"
#include "text_fixture.h"

namespace {

// Gives each test one document, and checks after each test that nothing made by the engine is left
// over.
class TextEngine : public text_test::TextEngineTest {
protected:
    void SetUp() override {
        TextEngineTest::SetUp();
        doc_ = NewDoc(pg_rect{{10, 20}, {110, 220}}, 3, 7);
    }
    // The base class cleans up first, so the counts show what survived it. A test that keeps a
    // scrap document or a memory block fails here.
    void TearDown() override {
        TextEngineTest::TearDown();
        EXPECT_EQ(textengine::testing::TextEngineDocumentCount(), 0);
        EXPECT_EQ(textengine::testing::TextEngineMemoryCount(), 0);
        EXPECT_EQ(textengine::testing::TextEngineShapeCount(), 0);
    }

    void Insert(const char* s, int32_t position) { TextEngineTest::Insert(doc_, s, position); }

    // Reads the whole text through a copied block. The bytes have no terminator, so the length
    // comes from GetMemorySize. The block belongs to the caller and must be unlocked and disposed
    // of, or the count in TearDown would not be zero.
    std::string Text() {
        select_pair all{0, pgTextSize(doc_)};
        memory_ref ref = pgCopyText(doc_, &all, 1);
        auto* p = static_cast<const char*>(UseMemory(ref));
        std::string s(p, size_t(GetMemorySize(ref)));
        UnuseMemory(ref);
        DisposeMemory(ref);
        return s;
    }
};

TEST_F(TextEngine, NewDocumentIsEmptyWithACaretAtZero) {
    ASSERT_NE(doc_, 0u);
    EXPECT_EQ(pgTextSize(doc_), 0);
    EXPECT_EQ(pgNumSelections(doc_), 0);
    EXPECT_EQ(pgExamineText(doc_, 0, nullptr), nullptr);
    EXPECT_EQ(pgGetAttributes(doc_), 32);
    pg_hooks hooks;
    pgGetHooks(doc_, &hooks);
    // A new document comes with default hooks already in place.
    EXPECT_NE(hooks.erase_proc, nullptr);
}

TEST_F(TextEngine, NoDocumentWithoutStartedGlobals) {
    // These globals have never been started, and are refused just as a null pointer is.
    pg_globals idle;
    EXPECT_EQ(pgNew(&idle, 7, 0, 0, 0, 32), 0u);
    EXPECT_EQ(pgNew(nullptr, 7, 0, 0, 0, 32), 0u);
}

TEST_F(TextEngine, InsertAtSelectionReplacesItAndMovesTheCaret) {
    Insert("Hello world", 0);
    pgSetSelection(doc_, 6, 11, 0, 0);
    // A position of -1 means the current selection, here "world". The caret ends after the new
    // text, at 6 + 5 = 11.
    Insert("there", -1);
    EXPECT_EQ(Text(), "Hello there");
    int32_t b = -1, e = -1;
    pgGetSelection(doc_, &b, &e);
    EXPECT_EQ(b, 11);
    EXPECT_EQ(e, 11);
}

TEST_F(TextEngine, InsertAtOffsetShiftsTheSelectionAfterIt) {
    Insert("abcdef", 0);
    pgSetSelection(doc_, 4, 5, 0, 0);
    // The insertion at 2 lies before the selection, so both of its ends move by the 2 characters
    // added.
    Insert("XY", 2);
    EXPECT_EQ(Text(), "abXYcdef");
    int32_t b, e;
    pgGetSelection(doc_, &b, &e);
    EXPECT_EQ(b, 6);
    EXPECT_EQ(e, 7);
    Insert("!", 1000);  // past the end: appended
    EXPECT_EQ(Text(), "abXYcdef!");
}

TEST_F(TextEngine, DeleteRangesAndTheSelection) {
    Insert("0123456789", 0);
    // The end is exclusive: 2 to 5 removes "234".
    select_pair r{2, 5};
    pgDelete(doc_, &r, 0);
    EXPECT_EQ(Text(), "0156789");
    pgSetSelection(doc_, 6, 1, 0, 0);  // reversed: ordered
    EXPECT_EQ(pgNumSelections(doc_), 1);
    // A null range means the selection. Ordered, it is 1 to 6, which takes "15678" out of
    // "0156789".
    pgDelete(doc_, nullptr, 0);
    EXPECT_EQ(Text(), "09");
    // Ends outside the text are held to it, so this range covers everything that is left.
    select_pair wild{-5, 99};
    pgDelete(doc_, &wild, 0);
    EXPECT_EQ(pgTextSize(doc_), 0);
}

TEST_F(TextEngine, BadInsertionsChangeNothing) {
    Insert("abc", 0);
    // No text, a negative length and an unknown document each make the insertion answer 0.
    EXPECT_EQ(pgInsert(doc_, nullptr, 4, 0, 2, 0, 0), 0);
    EXPECT_EQ(pgInsert(doc_, reinterpret_cast<const uint8_t*>("x"), -1, 0, 2, 0, 0), 0);
    EXPECT_EQ(pgInsert(doc_ + 1000, reinterpret_cast<const uint8_t*>("x"), 1, 0, 2, 0, 0), 0);
    EXPECT_EQ(Text(), "abc");
}

TEST_F(TextEngine, ExamineTextAnswersTheRestAndNothingAtTheEnd) {
    Insert("piece by piece", 0);
    int32_t len = 0;
    const uint8_t* p = pgExamineText(doc_, 6, &len);
    ASSERT_NE(p, nullptr);
    // The pointer leads into text with no terminator to rely on, so the length must be used with
    // it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), size_t(len)), "by piece");
    // The text has 14 characters, so offset 14 is its end; the length is set to 0 there.
    EXPECT_EQ(pgExamineText(doc_, 14, &len), nullptr);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(pgExamineText(doc_, -1, &len), nullptr);
}

TEST_F(TextEngine, CutCopyPasteThroughScrapDocuments) {
    Insert("one two three", 0);
    // The range takes "two" and the space after it, which is why the scrap holds 4 characters.
    select_pair two{4, 8};
    pg_ref scrap = pgCut(doc_, &two, 0);
    ASSERT_NE(scrap, 0u);
    EXPECT_EQ(Text(), "one three");
    EXPECT_EQ(pgTextSize(scrap), 4);
    pgSetSelection(doc_, 9, 9, 0, 0);
    pgPaste(doc_, scrap, -1, 0, 0);
    EXPECT_EQ(Text(), "one threetwo ");
    // With only a caret, copying the selection still gives a document, an empty one that has to be
    // disposed of like any other.
    pg_ref copy = pgCopy(doc_, nullptr);
    EXPECT_EQ(pgTextSize(copy), 0);
    pgDispose(copy);
    pgDispose(scrap);
}

TEST_F(TextEngine, DisposedDocumentsAndBlocksAreUnknown) {
    Insert("x", 0);
    // After the insertion only a caret is left, so copying the selection gives an empty block.
    memory_ref ref = pgCopyText(doc_, nullptr, 1);
    EXPECT_NE(UseMemory(ref), nullptr);  // an empty block still has an address
    UnuseMemory(ref);
    DisposeMemory(ref);
    EXPECT_EQ(UseMemory(ref), nullptr);
    EXPECT_EQ(GetMemorySize(ref), 0);
    pgDispose(doc_);
    EXPECT_EQ(pgIsDocument(doc_), 0);
    EXPECT_EQ(pgTextSize(doc_), 0);
    pg_ref next = pgNew(&globals_, 7, 0, 0, 0, 32);
    // A number kept from a disposed document therefore stays unknown and cannot reach a newer one.
    EXPECT_NE(next, doc_);  // ids are not reused
}

TEST_F(TextEngine, HiliteStatesAndDocInfo) {
    pgSetHiliteStates(doc_, kPgDeactivate, 0, 0);
    int16_t front = 0, back = 0;
    EXPECT_EQ(pgGetHiliteStates(doc_, &front, &back), kPgDeactivate);
    // The zero passed for the second state left it as it was, activated.
    EXPECT_EQ(back, kPgActivate);
    pg_doc_info info;
    pgGetDocInfo(doc_, &info);
    // The bit is added to the attributes just read, so the 32 given at creation survives.
    info.attributes |= kPgFieldDocBit;
    pgSetDocInfo(doc_, &info, 0);
    EXPECT_EQ(pgGetAttributes(doc_), 32 | kPgFieldDocBit);
}

TEST(TextEngineConversions, FacesAndColoursRoundTrip) {
    style_info s;
    // Covers each combination of the seven style bits. The same record is reused, so a conversion
    // that failed to clear the previous face would show.
    for (int16_t face = 0; face < 128; ++face) {
        QDStyleToPaige(face, &s);
        EXPECT_EQ(PaigeToQDStyle(&s), face);
    }
    pg_color c;
    pgOSToPgColor(win::RGB(0x12, 0xAB, 0xFF), &c);
    // Each 8-bit part is widened by repeating its byte, which maps 0xFF to the full 0xFFFF and
    // lets the way back be exact.
    EXPECT_EQ(c.red, 0x1212);
    EXPECT_EQ(c.green, 0xABAB);
    EXPECT_EQ(c.blue, 0xFFFF);
    EXPECT_EQ(pgColorToOS(&c), win::RGB(0x12, 0xAB, 0xFF));
    // In 16.16 fixed point 0x00018000 is 1.5, which rounds up to 2; the value just below it goes
    // down to 1.
    EXPECT_EQ(pgRoundFixed(0x00018000), 0x00020000);
    EXPECT_EQ(pgRoundFixed(0x00017FFF), 0x00010000);
}

}  // namespace
