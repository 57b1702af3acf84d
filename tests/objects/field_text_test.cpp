// The field's stored text: the Macintosh character set both ways, the text
// units, loading a record into its engine document and storing the edited
// text back (runs, padding, a background field's new sub-record, file-text
// fields), and records whose lengths and runs lie.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "document/card_record.h"
#include "document/font_map.h"
#include "document/stack_open.h"
#include "document/object_record.h"
#include "objects/field_editing.h"
#include "objects/field_fixture.h"
#include "objects/field_record.h"
#include "objects/field_text.h"
#include "objects/text_styles.h"
#include "objects/text_units.h"
#include "support/reset.h"

using namespace field_fixture;
using stack_builder::Rect;

namespace {

// Follows field text from the stored record into the engine document and back. Most field tests
// build a stack, show a card, edit the document, mark the field dirty, call SaveCardFieldText and
// then read the record's bytes again. Record has to be called after the save, because the new text
// reaches the record there. Sub-records start at byte 128, each a 16 byte head followed by its
// text and then its style runs. The character set, unit and record walk tests work on plain values
// and need no stack.
constexpr uint16_t kMacOrder = 0x10;

TEST(MacCharacterSet, TheTableReadsAsItsFirstEntriesSay) {
    struct Case {
        uint8_t mac, windows;
    } cases[] = {{0x80, 0xC4}, {0x81, 0xC5}, {0x8E, 0xE9}, {0xA1, 0xB0}, {0xA5, 0x95}, {0xD2, 0x93}, {0xE0, 0x87}};
    // One byte is converted in place and then back, so each pair checks both directions of the
    // table.
    for (const Case& c : cases) {
        uint8_t b = c.mac;
        MacToAnsi(&b, 1);
        EXPECT_EQ(b, c.windows) << std::hex << int(c.mac);
        AnsiToMac(&b, 1);
        EXPECT_EQ(b, c.mac) << std::hex << int(c.mac);
    }
}

TEST(MacCharacterSet, EveryStoredCodeComesBackAsItWas) {
    uint8_t all[256];
    for (int i = 0; i < 256; ++i) all[i] = uint8_t(i);
    uint8_t b[256];
    std::memcpy(b, all, sizeof b);
    // For all 256 codes to survive, no two Mac codes may become the same Windows byte. If two did,
    // the way back could restore just one of them.
    MacToAnsi(b, sizeof b);
    AnsiToMac(b, sizeof b);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(b[i], all[i]) << "Mac code " << std::hex << i;
}

TEST(MacCharacterSet, EveryWindowsCodeTheSetHoldsComesBackAndTheOthersAreRefused) {
    int refused = 0;
    for (int w = 0; w < 256; ++w) {
        // A refused code is counted and skipped, which leaves 256 - 17 = 239 codes that must
        // survive the trip through the Mac set.
        if (!MacCanHold(uint8_t(w))) {
            ++refused;
            continue;
        }
        uint8_t b = uint8_t(w);
        AnsiToMac(&b, 1);
        MacToAnsi(&b, 1);
        EXPECT_EQ(b, w) << "Windows code " << std::hex << w;
    }
    // The codes that no table entry names.
    EXPECT_EQ(refused, 17);
    for (uint8_t w : {0x80, 0x8A, 0xA0, 0xBE, 0xD0, 0xFE}) EXPECT_FALSE(MacCanHold(w)) << std::hex << int(w);
}

// Points are pixels * 72 / 96, rounded to the nearest: 13 pixels are 9.75 and read as 10. A
// negative size counts by its magnitude, so -16 gives 12.
TEST(TextUnits, PointsAndPixelsAtNinetySixDots) {
    struct Case {
        int16_t pixels, points;
    } cases[] = {{12, 9}, {16, 12}, {-16, 12}, {0, 0}, {1, 1}, {13, 10}, {32, 24}};
    for (const Case& c : cases) EXPECT_EQ(PixelsToPoints(c.pixels), c.points) << c.pixels;
    struct Back {
        int16_t points, stored;
    } backs[] = {{9, 12}, {12, 16}, {10, 13}, {24, 32}, {1, 1}};
    // Rounding must not make a size drift when it is stored and read again: 10 points are 13.33
    // pixels, stored as 13, and 13 reads back as 10.
    for (const Back& b : backs) {
        EXPECT_EQ(StoredPixelSize(b.points), b.stored) << b.points;
        EXPECT_EQ(PixelsToPoints(StoredPixelSize(b.points)), b.points) << b.points;
    }
    EXPECT_EQ(PointsToPixels(9), 12);
}

class FieldTextTest : public FieldTest {
protected:
    // Inserts at the end of the engine document without going through the key handling, so it has
    // to mark the field dirty itself before a save.
    void Append(uint16_t id, const std::string& more) {
        pg_ref pg = Doc(id);
        pgInsert(pg, reinterpret_cast<const uint8_t*>(more.data()), int32_t(more.size()), pgTextSize(pg), 2, 0, 0);
        MarkDirty(id);
    }
    // The sub-records of a record: card id, flags, text.
    struct Sub {
        uint16_t card;
        uint32_t flags;
        std::string text;
        // The stored length of the whole sub-record: head, text, runs and pad.
        uint32_t length;
    };
    // Walks the sub-records in stored order. The head holds the type at 0, card at 2, flags at 4,
    // text length at 8 and whole length at 12.
    static std::vector<Sub> Subs(const Bytes& r) {
        std::vector<Sub> out;
        uint32_t p = 128;
        // The walk ends where a full 16 byte head no longer fits or the type is not 99.
        while (p + 16 <= r.size() && GetNative16(r.data() + p) == 99) {
            const uint8_t* s = r.data() + p;
            uint32_t length = GetNative32(s + 12);
            uint32_t textLength = GetNative32(s + 8);
            out.push_back({GetNative16(s + 2), GetNative32(s + 4),
                           std::string(reinterpret_cast<const char*>(s + 16), textLength), length});
            // A length below the head's own size ends the walk; a zero would otherwise keep it on
            // the same sub-record for ever. The entry itself has already been added.
            if (length < 16) break;
            p += length;
        }
        return out;
    }
};

TEST_F(FieldTextTest, AFieldShowsItsStoredText) {
    stack_builder::Stack s = WhiteCard();
    s.cards[0].Add(TextField(7, {10, 10, 150, 60}, "Hello\rworld"));
    Show(s);
    ASSERT_NE(Doc(7), 0u);
    EXPECT_EQ(EngineText(Doc(7)), "Hello\rworld");
}

// Stored text is text: a lone control character is not taken as a key
// (a back space, an arrow or an ignored code would leave the field empty).
TEST_F(FieldTextTest, AStoredTextOfOneControlCharacterLoadsAsThatCharacter) {
    stack_builder::Stack s = WhiteCard();
    // Thirty-two fields, 6 pixels wide, stand side by side from x 2 to 194. The string is built
    // from a count and a character, so code 0 is a real one-byte text and not an empty one.
    for (int16_t c = 0; c < 32; ++c)
        s.cards[0].Add(
            TextField(uint16_t(100 + c), {int16_t(2 + 6 * c), 10, int16_t(8 + 6 * c), 40}, std::string(1, char(c))));
    Show(s);
    for (int c = 0; c < 32; ++c) {
        SCOPED_TRACE(c);
        ASSERT_NE(Doc(uint16_t(100 + c)), 0u);
        EXPECT_EQ(EngineText(Doc(uint16_t(100 + c))), std::string(1, char(c)));
    }
}

TEST_F(FieldTextTest, EditedTextIsStoredWithItsRunsAndPaddedToAnEvenLength) {
    stack_builder::Stack s = WhiteCard();
    // One run from offset 0: font id 0, bold, 16 pixels, red.
    s.cards[0].Add(TextField(7, {10, 10, 150, 60}, "abcd", Runs({{0, 0, 1, 16, 255, 0, 0}})));
    Show(s);
    Append(7, "e");
    SaveCardFieldText(gCurCard);
    Bytes r = Record(7);
    std::vector<Sub> subs = Subs(r);
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_EQ(subs[0].text, "abcde");
    EXPECT_EQ(subs[0].flags & 0x200, 0x200u);
    // 16 + 5 + runs of one (22) + the pad.
    EXPECT_EQ(subs[0].length, 16u + 5 + 22 + 1);
    // The record's own length at byte 12 has to grow with the sub-record: 128 + 44 = 172.
    EXPECT_EQ(GetNative32(r.data() + 12), r.size());
    EXPECT_EQ(r.size(), 128u + subs[0].length);
    // The pad comes after the runs and not after the text, so the run count stands at the odd
    // offset 128 + 16 + 5 = 149. A two byte count comes first, then the 20 byte run.
    const uint8_t* run = r.data() + 128 + 16 + 5;
    EXPECT_EQ(GetBE16(run), 1);
    EXPECT_EQ(run[2 + 10], 1);             // bold
    EXPECT_EQ(GetBE16(run + 2 + 12), 16);  // 12 points at 96 dpi
    EXPECT_EQ(run[2 + 14], 255);           // red's high byte
    // The run's face went into the font map at its own width.
    FontEntry face{};
    ASSERT_EQ(FindFontEntryByID(GetBE16(run + 2 + 8), &face), 1);
    // The face name is a Pascal string, with its length in the first byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(face.face + 1), face.face[0]), "Arial");
    EXPECT_EQ(face.width, 0);
    // The dirty flag is cleared and the stored text reads back.
    DataBaseNode* n = LockNode(Node(7));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->field.textChanged, 0u);
    UnlockNode(Node(7));
    // Rebuilding the card's objects loads the field from its record again, so the comparison is
    // with stored text and not with the document that was edited.
    ClearDataBase();
    AddCardObjects(gCurCard);
    EXPECT_EQ(EngineText(Doc(7)), "abcde");
}

TEST_F(FieldTextTest, AStoredSizeOfTwelvePixelsReadsAsNinePoints) {
    stack_builder::Stack s = WhiteCard();
    // Sizes in the runs are pixels: 12 * 72 / 96 = 9 points.
    s.cards[0].Add(TextField(7, {10, 10, 150, 60}, "abc", Runs({{0, 0, 0, 12}})));
    Show(s);
    int16_t points = 0;
    pgSetSelection(Doc(7), 0, 3, 0, 0);
    ASSERT_TRUE(GetPgTextSize(Doc(7), &points));
    EXPECT_EQ(points, 9);
}

TEST_F(FieldTextTest, AnEmptyRecordStoresItsFirstTextIntoItsOneSubRecord) {
    stack_builder::Stack s = WhiteCard();
    stack_builder::Object f = stack_builder::Field(7, {10, 10, 150, 60}, "empty");
    f.texts.push_back({1, 0, {}, {}});
    s.cards[0].Add(f);
    Show(s);
    // A 128 byte record and one bare 16 byte head. The save must fill that sub-record and not add
    // a second one for the same card.
    ASSERT_EQ(Record(7).size(), 144u);
    Append(7, "new");
    SaveCardFieldText(gCurCard);
    std::vector<Sub> subs = Subs(Record(7));
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_EQ(subs[0].text, "new");
    EXPECT_EQ(subs[0].card, 1);
}

TEST_F(FieldTextTest, EveryMacCodeIsStoredBackAfterAnEditElsewhere) {
    stack_builder::Stack s = WhiteCard();
    // With this flag the stored text is in the Macintosh set and is converted on loading and on
    // saving.
    s.flags = kMacOrder;
    std::string all;
    for (int c = 0x80; c < 0x100; ++c) all.push_back(char(c));
    s.cards[0].Add(TextField(7, {10, 10, 190, 140}, all));
    Show(s);
    // The engine holds the Windows set: Mac 0x80 is an A with diaeresis.
    EXPECT_EQ(uint8_t(EngineText(Doc(7))[0]), 0xC4);
    // The save writes the whole text again, so all 128 high codes pass through both conversions
    // although the edit touched none of them.
    Append(7, "!");
    SaveCardFieldText(gCurCard);
    std::vector<Sub> subs = Subs(Record(7));
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_EQ(subs[0].text, all + "!");
}

TEST_F(FieldTextTest, TypingInAMacStackStoresMacCodesAndRefusesWhatTheSetCannotHold) {
    stack_builder::Stack s = WhiteCard();
    s.flags = kMacOrder;
    s.cards[0].Add(TextField(7, {10, 10, 190, 140}, ""));
    Show(s);
    SetActiveField(Node(7));
    pgSetSelection(Doc(7), 0, 0, 0, 0);
    // Keys arrive in the Windows set: 0xE9 is accepted and stored as Mac 0x8E.
    EXPECT_EQ(FieldKeyChar(0xE9), 1);  // e acute
    // A refused key returns 0 and inserts nothing, which is why a single byte is stored below.
    EXPECT_EQ(FieldKeyChar(0x80), 0);  // the euro sign has no Mac code
    SaveCardFieldText(gCurCard);
    std::vector<Sub> subs = Subs(Record(7));
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_EQ(subs[0].text, "\x8E");
}

TEST_F(FieldTextTest, ABackgroundFieldShowsTheFirstTextAndStoresANewSubRecordForThisCard) {
    stack_builder::Stack s = WhiteCard();
    stack_builder::Object f = TextField(7, {10, 10, 150, 60}, "first card");
    // A background field's record stays with card 1, and each card's text is a sub-record marked
    // with that card's id.
    f.flags = object_record::kFlagBackground;
    s.cards[0].Add(f);
    stack_builder::Card& c2 = s.AddCard(2);
    c2.bkgndKind = 3;
    c2.bkgndCardID = 1;
    Show(s, 2);
    // Card 2 has no sub-record yet, so the first one in the record is shown.
    EXPECT_EQ(EngineText(Doc(7)), "first card");
    Append(7, "!");
    SaveCardFieldText(gCurCard);
    // The record is looked up in card 1, its owner, although card 2 is the one shown and edited.
    Handle owner = GetCardByIndex(1);
    std::vector<Sub> subs = Subs(Record(7, owner));
    ASSERT_EQ(subs.size(), 2u);
    // The new sub-record goes in front of the old one, and card 1's text must stay as it was.
    EXPECT_EQ(subs[0].card, 2);
    EXPECT_EQ(subs[0].text, "first card!");
    EXPECT_EQ(subs[1].card, 1);
    EXPECT_EQ(subs[1].text, "first card");
    // The card record's length follows its objects.
    HandleLock l(owner);
    EXPECT_EQ(GetNative32(l.get() + card_record::kLength), GetHandlSize(owner));
}

TEST_F(FieldTextTest, ABackgroundFieldOnANewCardShowsTheTextOfTheCardItWasMadeFrom) {
    stack_builder::Stack s = WhiteCard();
    stack_builder::Object f = TextField(7, {10, 10, 150, 60}, "first card");
    f.flags = object_record::kFlagBackground;
    f.texts.push_back({3, 0, Text("third card"), {}});
    s.cards[0].Add(f);
    for (uint16_t id : {2, 3}) {
        stack_builder::Card& c = s.AddCard(id);
        c.bkgndKind = 3;
        c.bkgndCardID = 1;
    }
    // Set before Show, because the text is chosen while the field loads. Card 2 has no text of its
    // own, so card 3's is taken in place of the first.
    gNewCardSourceID = 3;
    Show(s, 2);
    EXPECT_EQ(EngineText(Doc(7)), "third card");
}

TEST_F(FieldTextTest, LockedAndFileTextFieldsTakeNoTextChangeButCopy) {
    stack_builder::Stack s = WhiteCard();
    s.cards[0].Add(TextField(7, {10, 10, 150, 60}, "locked", {}, field_record::kFieldLocked));
    Show(s);
    SetActiveField(Node(7));
    // Three selected characters give cut and clear something to remove, so an unchanged text shows
    // that they were refused.
    pgSetSelection(Doc(7), 0, 3, 0, 0);
    EXPECT_EQ(FieldKeyChar('x'), 0);
    FieldEditCommand(kEditCut);
    FieldEditCommand(kEditClear);
    EXPECT_EQ(FieldPaste(window_), 0);
    EXPECT_EQ(EngineText(Doc(7)), "locked");
    FieldEditCommand(kEditCopy);
    DataBaseNode* n = LockNode(Node(7));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->field.textChanged, 0u);
    UnlockNode(Node(7));
}

TEST_F(FieldTextTest, ADirtyFileTextFieldKeepsItsReferenceAndStoresOnlyItsStyle) {
    stack_builder::Stack s = WhiteCard();
    stack_builder::Object f = stack_builder::Field(7, {10, 10, 150, 60}, "file");
    f.flags = object_record::kFlagFileRef;
    // For a file-text field the sub-record's text bytes hold the file reference, not the words
    // shown.
    Bytes ref = stack_builder::StoredFileRef("Missing:", "NOTES.TXT");
    // The 12 byte style header has the face in byte 2 and the size in bytes 4 and 5, high byte
    // first.
    Bytes header(12, 0);
    PutBE16(header.data(), 0);
    header[2] = 0;
    PutBE16(header.data() + 4, 16);
    f.texts.push_back({1, 0, ref, header});
    s.cards[0].Add(f);
    // The answer is queued before Show, since the file is looked for while the field loads.
    PushStackFileDialogAnswer("");
    Show(s);
    Bytes before = Record(7);
    ASSERT_GT(before.size(), 144u);
    SetPgStyle(Doc(7), kFaceBold, kFaceBold, nullptr, 0);
    MarkDirty(7);
    SaveCardFieldText(gCurCard);
    Bytes after = Record(7);
    // Neither the reference nor the header may change size: the new face overwrites a byte in
    // place.
    ASSERT_EQ(after.size(), before.size());
    std::vector<Sub> was = Subs(before), now = Subs(after);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].text, was[0].text);
    // The style header follows the reference directly, so its place depends on the reference's
    // length.
    const uint8_t* style = after.data() + 128 + 16 + now[0].text.size();
    EXPECT_EQ(style[2], kFaceBold);
}

TEST_F(FieldTextTest, AFileTextFieldShowsTheFileFoundBesideTheStackInItsHeadersStyle) {
    // The file is named by a reference whose folder is gone; the search
    // finds it beside the stack.
    std::string stackPath = WriteTemp({});
    std::string folder = stackPath.substr(0, stackPath.rfind('/') + 1);
    // The process id keeps parallel runs apart. Cut to five digits, it gives at most a name like
    // F12345.TXT, which fits the 8.3 form.
    std::string name = "F" + std::to_string(::getpid() % 100000) + ".TXT";
    std::string filePath = folder + name;
    temps_.push_back(filePath);
    {
        FILE* f = std::fopen(filePath.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("from the file", f);
        std::fclose(f);
    }
    stack_builder::Stack s = WhiteCard();
    stack_builder::Object f = stack_builder::Field(7, {10, 10, 150, 60}, "file");
    f.flags = object_record::kFlagFileRef;
    Bytes header(12, 0);
    header[2] = kFaceItalic;
    PutBE16(header.data() + 4, 16);
    f.texts.push_back({1, 0, stack_builder::StoredFileRef("Gone:" + name, name), header});
    s.cards[0].Add(f);
    SetSlotHostPath(1, stackPath);
    Bytes bytes = stack_builder::Build(s).bytes;
    {
        FILE* out = std::fopen(stackPath.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    // The steps of showing a card are written out because the stack has to be loaded from the path
    // beside the text file. The card list exists after LoadStack, so the current card is looked up
    // after it.
    StartDisplay(32, kW, kH);
    ASSERT_EQ(::LoadStack(), 0);
    InitTextEngine();
    gCurCard = GetCardByIndex(1);
    gCurCardID = 1;
    ShowCard(gCurCard, 3, 8, 1);
    EXPECT_EQ(EngineText(Doc(7)), "from the file");
    int16_t face = 0, uniform = 0;
    // The range 0 to 13 is the whole of "from the file", so the header's face has to cover all of
    // it.
    pgSetSelection(Doc(7), 0, 13, 0, 0);
    GetPgStyle(Doc(7), &face, &uniform);
    EXPECT_EQ(face, kFaceItalic);
}

TEST_F(FieldTextTest, PerCardTextsAreRemovedOneAtATime) {
    struct Case {
        // With 1 the current card's text is the one that stays; with 0 it is the one removed, and
        // cards 2 and 3 keep theirs.
        int keepThisCard;
        std::vector<uint16_t> left;
    } cases[] = {{1, {1}}, {0, {2, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keepThisCard);
        // Both cases run in one test body, so each starts from a reset player; otherwise the
        // second would meet the record the first had cut down.
        ResetPlayer();
        DocumentTest::SetUp();
        stack_builder::Stack s = WhiteCard();
        stack_builder::Object f = TextField(7, {10, 10, 150, 60}, "one");
        f.flags = object_record::kFlagBackground;
        f.texts.push_back({2, 0, Text("two"), {}});
        f.texts.push_back({3, 0, Text("three"), {}});
        s.cards[0].Add(f);
        Show(s);
        DeleteFieldCardText(7, gCurCard, c.keepThisCard);
        Bytes r = Record(7);
        std::vector<uint16_t> left;
        for (const Sub& sub : Subs(r)) left.push_back(sub.card);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(GetNative32(r.data() + 12), r.size());
    }
}

TEST_F(FieldTextTest, ANewRecordTakesTheNodesLookAndTheFirstRunsStyle) {
    stack_builder::Stack s = WhiteCard();
    s.cards[0].Add(TextField(7, {10, 10, 150, 60}, "abc", Runs({{0, 0, 1, 16, 255, 0, 0}}), 0x09, kBlue));
    Show(s);
    DataBaseNode* n = LockNode(Node(7));
    ASSERT_NE(n, nullptr);
    // The node is copied while it is locked, and the copy is changed after the unlock, so field 7
    // keeps its id and look.
    DataBaseNode copy = *n;
    UnlockNode(Node(7));
    copy.id = 9;
    const uint8_t name[] = {3, 'N', 'e', 'w'};
    ASSERT_EQ(NewFieldRecord(&copy, name), 0);
    Bytes r = Record(9);
    // 128 bytes and one empty 16 byte sub-record: the new field takes the look and style of field
    // 7 but not its text "abc".
    ASSERT_EQ(r.size(), 144u);
    EXPECT_EQ(GetNative16(r.data() + field_record::kFieldFlags), 0x09);
    EXPECT_EQ(GetNative16(r.data() + field_record::kFillColour), kBlue);
    EXPECT_EQ(r[field_record::kName], 3);
    // Bytes 8 to 19 of the runs: ascent, font id, face, size, red, green.
    EXPECT_EQ(r[field_record::kNewStyle + 4], 1);
    EXPECT_EQ(GetBE16(r.data() + field_record::kNewStyle + 6), 16);
    EXPECT_EQ(r[field_record::kNewStyle + 8], 255);
    std::vector<Sub> subs = Subs(r);
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_EQ(subs[0].length, 16u);
    // The first style of the stored field, for the module services.
    Handle first = GetFieldFirstStyle(Record(7).data(), 1);
    ASSERT_NE(first, 0u);
    HandleLock l(first);
    // The handle has the layout of stored runs: a count of one, then the run with its face at byte
    // 10.
    EXPECT_EQ(GetBE16(l.get()), 1);
    EXPECT_EQ(l.get()[2 + 10], 1);
}

// Records whose own lengths, counts and starts lie are shown and stored
// without reading or writing outside them.
TEST_F(FieldTextTest, DamagedSubRecordsAndRunsAreWalkedSafely) {
    // The cases break the runs and leave the text whole: 400 runs claimed where one is stored, a
    // start of 9000 in six characters, or a count of one with two bytes behind it.
    struct Case {
        const char* what;
        Bytes runs;
    } cases[] = {
        {"a count beyond the runs", Runs({{0, 0, 1, 16}}, 400)},
        {"starts past the text", Runs({{0, 0, 0, 16}, {9000, 0, 1, 16}})},
        {"starts out of order", Runs({{0, 0, 0, 16}, {3, 0, 1, 16}, {1, 0, 2, 16}})},
        {"an unknown font id", Runs({{0, 4321, 0, 16}})},
        {"a size of zero", Runs({{0, 0, 0, 0}})},
        {"a run cut short", Bytes{0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetPlayer();
        DocumentTest::SetUp();
        stack_builder::Stack s = WhiteCard();
        s.cards[0].Add(TextField(7, {10, 10, 150, 60}, "abcdef", c.runs));
        Show(s);
        EXPECT_EQ(EngineText(Doc(7)), "abcdef");
        // The edit makes the save write runs from what the load made of the damaged ones, so both
        // directions are tried.
        Append(7, "g");
        SaveCardFieldText(gCurCard);
        EXPECT_EQ(Subs(Record(7))[0].text, "abcdefg");
    }
}

TEST(FieldRecordWalk, SubRecordsOfALyingRecordEndTheWalk) {
    struct Case {
        const char* what;
        uint32_t subLength;
        uint16_t type;
        // The offset of the sub-record found, or 0 for none. Sub-records start at 128, so 0 cannot
        // be a real place.
        uint32_t found;
    } cases[] = {
        {"a length below the head", 12, 99, 0},
        {"a length past the record", 400, 99, 0},
        {"another type", 16, 98, 0},
        {"a good one", 16, 99, 128},
    };
    for (const Case& c : cases) {
        // Room for the 128 byte record and one head. A length of 12 is below the 16 byte head, and
        // 128 + 400 passes the end at 144; 16 fits exactly.
        Bytes r(144, 0);
        PutNative16(r.data(), 96);
        PutNative32(r.data() + 12, 144);
        PutNative16(r.data() + 128, c.type);
        PutNative16(r.data() + 130, 1);
        // Byte 140 is the length in the sub-record's head, 128 + 12.
        PutNative32(r.data() + 140, c.subLength);
        EXPECT_EQ(FindFieldCardText(r.data(), 1), c.found) << c.what;
    }
}

}  // namespace
