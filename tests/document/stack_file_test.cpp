// Conversion of the stored stack format to the form held in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/card_list.h"
#include "document/file_ref.h"
#include "document/stack_file.h"
#include "document/stack_resources.h"
#include "host/file_slots.h"
#include "objects/action_record.h"
#include "objects/field_record.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "support/document_fixture.h"

namespace sb = stack_builder;

namespace {

// The held form of a reference: path, NUL, pad to even, the stack tag, a
// zero long, name, NUL, and a pad byte when asked and the total is odd.
std::vector<uint8_t> HeldRef(const std::string& path, const std::string& name, bool pad) {
    // For the path Z:\A and the name A this gives 5 bytes padded to 6, then 6 for tag and zero
    // long, then 2 for the name: 14 in all.
    std::vector<uint8_t> out(path.begin(), path.end());
    out.push_back(0);
    if (out.size() & 1) out.push_back(0);
    // Six zero bytes go in at once; the tag then overwrites the first two and the other four stay
    // as the zero long.
    size_t at = out.size();
    out.insert(out.end(), 6, 0);
    PutNative16(&out[at], kStackPathTag);
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    if (pad && (out.size() & 1)) out.push_back(0);
    return out;
}

// Most tests build a stack in stored form, load it and read the card handle at fixed offsets. An
// object's head comes first, its actions or texts after it, so the offsets are added up from the
// lengths held in the card itself.
class StackFileTest : public DocumentTest {
protected:
    // A one-card stack whose button holds the given actions; the loaded
    // card and the offset of its first action.
    Handle LoadButton(const std::vector<sb::Action>& actions, uint32_t* firstAction) {
        // The button is the card's only object and its head is 136 bytes long, which puts the
        // first action right behind that head.
        sb::Stack s;
        sb::Card& c = s.AddCard(1);
        sb::Object b = sb::Button(5, {1, 2, 3, 4}, "B");
        for (const sb::Action& a : actions) b.Add(a);
        c.Add(b);
        EXPECT_EQ(Load(s), 0);
        Handle card = GetCardByIndex(1);
        *firstAction = GetFirstObjOffset(card) + 136;
        return card;
    }
    // The drive part of the open stack's own path, such as Z:\, which takes the place of a volume
    // name in converted references.
    std::string StackDrive() { return std::string(gFileSlots[1].path, 3); }
};

// One expected value at an offset from the action's start. The form says how to read it; form b is
// for values that must still be in stored, big-endian order after the load.
struct Field {
    uint32_t offset;
    char form;  // 'w' u16, 'l' u32, 'r' rectangle (left, top, right, bottom), 'b' stored u16
    int32_t a, b = 0, c = 0, d = 0;
};

// The action is given in stored form, and held lists what the card must contain after loading.
struct ActionCase {
    const char* name;
    sb::Action action;
    std::vector<Field> held;
};

// Which fields are converted depends on the kind. For the unknown kind only the kind and the
// length are, so its other words are expected in stored order.
std::vector<ActionCase> ActionCases() {
    sb::Rect r{11, 22, 33, 44};
    // Data that begins with Sprt marks the other sort of animation: its bytes are left alone, so
    // the word behind the mark still reads 0x1234 in stored order.
    std::vector<uint8_t> sprite = {'S', 'p', 'r', 't', 0x12, 0x34};
    // Lengths include the 32-byte head: 32 for a sound without data, 32 + 64 = 96 for the
    // laserdisc, and 34 for the unknown kind, whose single data byte is padded to an even total.
    // The icon picture's two mask positions are stored as 99 and 98 but held as 0.
    return {
        {"module",
         sb::Action(action_record::kModule)
             .U16(2, 0x0102)
             .R(action_record::kRect, r)
             .U16(action_record::kModuleID, 3145)
             .U16(action_record::kFlags, 0x0010),
         {{2, 'w', 0x0102}, {4, 'r', 11, 22, 33, 44}, {16, 'w', 3145}, {22, 'w', 0x0010}}},
        {"sprite animation",
         sb::Action(action_record::kAnimation)
             .R(action_record::kRect, r)
             .U16(action_record::kFlags, 0x0008)
             .U16(16, 0x0506)
             .Data(sprite),
         {{4, 'r', 11, 22, 33, 44}, {22, 'w', 0x0008}, {16, 'b', 0x0506}, {36, 'b', 0x1234}}},
        {"logo",
         sb::Action(action_record::kLogo)
             .U16(2, 7)
             .R(action_record::kRect, r)
             .U16(action_record::kFlags, 0x0001)
             .U16(16, 0xABCD)
             .Data({'f', 'd'}),
         {{2, 'w', 7}, {4, 'r', 11, 22, 33, 44}, {22, 'w', 0x0001}, {16, 'b', 0xABCD}}},
        {"sound resource",
         sb::Action(action_record::kSoundResource)
             .U16(action_record::kVolume, 200)
             .U16(action_record::kSoundID, 128)
             .U16(action_record::kFlags, 0x0004)
             .U16(action_record::kSoundFlags, 0x8001),
         {{4, 'w', 200}, {16, 'w', 128}, {22, 'w', 0x0004}, {24, 'w', 0x8001}, {12, 'l', 32}}},
        {"laserdisc",
         sb::Action(action_record::kLaserdisc)
             .U16(2, 9)
             .R(action_record::kRect, r)
             .U16(18, 1)
             .U16(20, 2)
             .U16(action_record::kFlags, 3)
             .U16(action_record::kLaserFlags, 4)
             .Data(std::vector<uint8_t>(64, 0x77)),
         {{2, 'w', 9},
          {4, 'r', 11, 22, 33, 44},
          {18, 'w', 1},
          {20, 'w', 2},
          {22, 'w', 3},
          {24, 'w', 4},
          {12, 'l', 96}}},
        {"plain",
         sb::Action(129).U16(2, 3).R(action_record::kRect, r).U16(action_record::kFlags, 0x0040).Data({1, 2}),
         {{2, 'w', 3}, {4, 'r', 11, 22, 33, 44}, {22, 'w', 0x0040}}},
        {"icon picture",
         sb::Action(action_record::kButtonMask)
             .U16(action_record::kFlags, 0)
             .U16(32, 5)
             .U16(34, 6)
             .U16(action_record::kButtonMaskX, 99)
             .U16(action_record::kButtonMaskY, 98)
             .Data(std::vector<uint8_t>(8)),
         {{22, 'w', 0}, {32, 'w', 5}, {34, 'w', 6}, {36, 'w', 0}, {38, 'w', 0}}},
        {"unknown kind",
         sb::Action(80).U16(2, 0x0102).U16(16, 0x1234).U16(action_record::kFlags, 0x0200).Data({9}),
         {{0, 'w', 80}, {12, 'l', 34}, {2, 'b', 0x0102}, {16, 'b', 0x1234}, {22, 'b', 0x0200}}},
    };
}

TEST_F(StackFileTest, ActionFieldsConvertPerKind) {
    for (const ActionCase& tc : ActionCases()) {
        SCOPED_TRACE(tc.name);
        uint32_t a = 0;
        Handle card = LoadButton({tc.action}, &a);
        ASSERT_NE(card, 0u);
        EXPECT_EQ(Native16(card, a), tc.action.kind);
        std::vector<uint8_t> bytes = HandleBytes(card);
        for (const Field& f : tc.held) {
            // The offset is added to the trace because one case checks several fields with the
            // same expectation.
            SCOPED_TRACE(f.offset);
            switch (f.form) {
            case 'w': EXPECT_EQ(Native16(card, a + f.offset), uint16_t(f.a)); break;
            case 'l': EXPECT_EQ(Native32(card, a + f.offset), uint32_t(f.a)); break;
            // Read as big-endian from a copy of the card, since the field should not have been
            // converted.
            case 'b': EXPECT_EQ(GetBE16(&bytes[a + f.offset]), uint16_t(f.a)); break;
            case 'r':
                EXPECT_EQ(int16_t(Native16(card, a + f.offset)), f.a);
                EXPECT_EQ(int16_t(Native16(card, a + f.offset + 2)), f.b);
                EXPECT_EQ(int16_t(Native16(card, a + f.offset + 4)), f.c);
                EXPECT_EQ(int16_t(Native16(card, a + f.offset + 6)), f.d);
                break;
            }
        }
        DiscardStack();
    }
}

TEST_F(StackFileTest, FrameAnimationHeadAndItemsConvert) {
    // The frame head is 18 bytes long and has the number of items at offset 8. Two items of 16
    // bytes follow, each with its own length at offset 8.
    std::vector<uint8_t> data(18);
    PutBE16(&data[0], 0x0A0B);
    PutBE16(&data[8], 2);
    PutBE16(&data[12], 0x0C0D);
    for (uint16_t i = 0; i < 2; ++i) {
        std::vector<uint8_t> item(16, 0xEE);
        PutBE16(&item[0], uint16_t(0x100 + i));
        PutBE32(&item[8], 16);
        data.insert(data.end(), item.begin(), item.end());
    }
    uint32_t a = 0;
    Handle card =
        LoadButton({sb::Action(action_record::kAnimation).R(action_record::kRect, {1, 2, 3, 4}).Data(data)}, &a);
    ASSERT_NE(card, 0u);
    // The data starts behind the action's 32-byte head. The first item is at 18 and its length of
    // 16 leads to the second at 34, so a wrong length would leave the second unconverted.
    uint32_t d = a + 32;
    EXPECT_EQ(Native16(card, d), 0x0A0B);
    EXPECT_EQ(Native16(card, d + 8), 2);
    EXPECT_EQ(Native16(card, d + 12), 0x0C0D);
    EXPECT_EQ(Native16(card, d + 18), 0x100);
    EXPECT_EQ(Native32(card, d + 18 + 8), 16u);
    EXPECT_EQ(Native16(card, d + 34), 0x101);
    EXPECT_EQ(Native32(card, d + 34 + 8), 16u);
    EXPECT_EQ(HandleBytes(card)[d + 18 + 12], 0xEE);  // item bodies as stored
}

TEST_F(StackFileTest, FileReferenceActionsTakeTheHeldForm) {
    struct Case {
        uint16_t kind;
        const char* stored;
        const char* name;
        std::string held;  // "" = the stack's drive is prepended to rest
    };
    uint32_t a = 0;
    // Two colons after a drive letter give a path on that drive, while a volume name gives way to
    // the stack's drive. A name without colons, as in Movie.avi, stays as it is.
    for (const Case& c : std::vector<Case>{
             {82, "C::SOUNDS:BELL.WAV", "BELL.WAV", "C:\\SOUNDS\\BELL.WAV"},
             {60, "Disk:Sounds:Bell", "Bell", "*Sounds\\Bell"},
             {89, "Movie.avi", "Movie.avi", "Movie.avi"},
             {60, "Disk:", "x", "*"},
             {82, "C::A", "A", "C:\\A"},
             {82, "C::AB", "AB", "C:\\AB"},
         }) {
        SCOPED_TRACE(c.stored);
        Handle card = LoadButton({sb::Action(c.kind).U16(4, 100).Ref(c.stored, c.name)}, &a);
        ASSERT_NE(card, 0u);
        std::string path = c.held;
        // The star stands for the stack's drive, which is known only once the stack has been
        // loaded.
        if (path[0] == '*') path = StackDrive() + path.substr(1);
        std::vector<uint8_t> want = HeldRef(path, c.name, true);
        std::vector<uint8_t> bytes = HandleBytes(card);
        uint32_t length = Native32(card, a + 12);
        ASSERT_EQ(length, 32 + want.size());
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + a + 32, bytes.begin() + a + length), want);
        // The pad flag says whether the held reference ends with a pad byte.
        bool padded = (path.size() + 1 + ((path.size() + 1) & 1) + 6 + std::strlen(c.name) + 1) & 1;
        // C:\A with the name A takes 6 + 6 + 2 = 14 bytes, which is even and needs no pad. C:\AB
        // with AB takes 6 + 6 + 3 = 15, so a pad byte is added and bit 0x0200 is set.
        EXPECT_EQ((Native16(card, a + 22) & 0x0200) != 0, padded);
        EXPECT_TRUE(IsStackFileRef(&bytes[a + 32], uint32_t(want.size())));
        // The button's length follows the change.
        uint32_t button = GetFirstObjOffset(card);
        // The reference changes size on conversion, so the lengths of both the action and the
        // button around it must be corrected, or a walk would land in the wrong place.
        EXPECT_EQ(Native32(card, button + 12), 136 + length);
        EXPECT_EQ(Native16(card, button + length + 136), 0);  // the list still ends there
        DiscardStack();
    }
}

TEST_F(StackFileTest, LaunchActionJoinsItsTwoReferences) {
    std::vector<uint8_t> doc = sb::StoredFileRef("C::DOCS:READ.TXT", "READ.TXT");
    sb::Action launch(action_record::kLaunch);
    launch.U16(action_record::kLaunchOptions, 0x4000)
        .U32(action_record::kLaunchFirstRef, uint32_t(doc.size()))
        .Data(doc)
        .Ref("Vol:Apps:Edit", "Edit");
    uint32_t a = 0;
    Handle card = LoadButton({launch, sb::Action(action_record::kSoundResource).U16(action_record::kSoundID, 1)}, &a);
    ASSERT_NE(card, 0u);
    // Neither reference is padded by itself; one pad byte follows the pair if their total is odd.
    // The first takes 18 + 6 + 9 = 33 bytes and the second 14 + 6 + 5 = 25, so here the total of
    // 58 needs none.
    std::vector<uint8_t> first = HeldRef("C:\\DOCS\\READ.TXT", "READ.TXT", false);
    std::vector<uint8_t> second = HeldRef(StackDrive() + "Apps\\Edit", "Edit", false);
    std::vector<uint8_t> want = first;
    want.insert(want.end(), second.begin(), second.end());
    bool padded = want.size() & 1;
    if (padded) want.push_back(0);
    EXPECT_EQ(Native16(card, a + 16), 0x4000);
    // The stored size of the first reference is replaced by its held size, which is where the
    // second one begins.
    EXPECT_EQ(Native32(card, a + 18), first.size());
    ASSERT_EQ(Native32(card, a + 12), 32 + want.size());
    EXPECT_EQ((Native16(card, a + 22) & 0x0200) != 0, padded);
    std::vector<uint8_t> bytes = HandleBytes(card);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + a + 32, bytes.begin() + a + 32 + want.size()), want);
    // The next action is found by the corrected length.
    uint32_t next = a + 32 + uint32_t(want.size());
    EXPECT_EQ(Native16(card, next), 83);
    EXPECT_EQ(Native16(card, next + 16), 1);
}

TEST_F(StackFileTest, MacPathToDosStaysWithinTheStoredReference) {
    // No stack is loaded here; the path is set by hand because the conversion takes the drive from
    // it.
    std::strcpy(gFileSlots[1].path, "Z:\\stacks\\a.skx");
    std::vector<uint8_t> ref = sb::StoredFileRef("Disk:A", "A");
    int odd = 0;
    // Every length short of the full reference must be refused with 0, so no cut-off reference is
    // read beyond its end.
    for (uint32_t n = 0; n < ref.size(); ++n) EXPECT_EQ(MacPathToDos(ref.data(), n, &odd, 1), 0u) << n;
    Handle h = MacPathToDos(ref.data(), uint32_t(ref.size()), &odd, 0);
    ASSERT_NE(h, 0u);
    // "Z:\A" NUL (5) + pad + 6 + "A" NUL = 14: even, so no pad and odd = 0.
    EXPECT_EQ(GetHandlSize(h), 14u);
    EXPECT_EQ(odd, 0);
    DisposeHandle(h);
    std::vector<uint8_t> oddRef = sb::StoredFileRef("C::AB", "AB");
    h = MacPathToDos(oddRef.data(), uint32_t(oddRef.size()), &odd, 0);
    EXPECT_EQ(GetHandlSize(h), 15u);  // "C:\AB" NUL (6) + 6 + "AB" NUL
    EXPECT_EQ(odd, 1);
    DisposeHandle(h);
    // The last argument asks for the pad byte. Without it the odd length of 15 is only reported
    // through odd; with it the handle grows to 16.
    h = MacPathToDos(oddRef.data(), uint32_t(oddRef.size()), &odd, 1);
    EXPECT_EQ(GetHandlSize(h), 16u);
    DisposeHandle(h);
}

TEST_F(StackFileTest, GraphicMaskAndFileReference) {
    sb::Stack s;
    sb::Card& c = s.AddCard(1);
    // The object is 42 - 10 = 32 wide and 36 - 20 = 16 high, and these are the sizes its mask is
    // expected to take.
    sb::Object g = sb::Graphic(7, {10, 20, 42, 36}, "Dog");
    g.flags = 0x40;
    g.body = sb::StoredFileRef("Disk:Art:Dog.bmp", "Dog.bmp");
    // A 24-byte head, then 16 rows of 4 bytes for 32 pixels at one bit each, and one byte more: 89
    // in all.
    g.mask = std::vector<uint8_t>(24 + 4 * 16 + 1, 0);
    PutBE16(&g.mask[0], 3);  // width and height both set: replaced by the object's size
    PutBE16(&g.mask[2], 4);
    PutBE16(&g.mask[4], 9);
    PutBE16(&g.mask[6], 9);
    g.mask[24] = 0xF0;
    g.pad = true;
    c.Add(g);
    sb::Object kept = sb::Graphic(8, {0, 0, 32, 16});
    kept.mask = std::vector<uint8_t>(24 + 4 + 1, 0);
    PutBE16(&kept.mask[0], 5);  // non-zero width with zero height: kept
    kept.body = {1, 2, 3, 4};
    c.Add(kept);
    ASSERT_EQ(Load(s), 0);
    Handle card = GetCardByIndex(1);
    uint32_t o = GetFirstObjOffset(card);
    uint32_t length = Native32(card, o + 12);
    uint32_t maskLength = Native32(card, o + 60);
    ASSERT_EQ(maskLength, g.mask.size());
    std::vector<uint8_t> want = HeldRef(StackDrive() + "Art\\Dog.bmp", "Dog.bmp", true);
    // The parts add up to 80 + 30 + 89 + 1 = 200: head, converted reference, mask and the pad byte
    // at the end.
    EXPECT_EQ(length, 80 + want.size() + maskLength + 1);
    std::vector<uint8_t> bytes = HandleBytes(card);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + o + 80, bytes.begin() + o + 80 + want.size()), want);
    // The mask is found from the object's end, because the reference before it has changed its
    // length. The pad byte comes last and is stepped over.
    uint32_t m = o + length - 1 - maskLength;
    EXPECT_EQ(Native16(card, m), 32);
    EXPECT_EQ(Native16(card, m + 2), 16);
    EXPECT_EQ(Native16(card, m + 4), 0);
    EXPECT_EQ(Native16(card, m + 6), 0);
    EXPECT_EQ(bytes[m + 24], 0xF0);
    // The bounds start at 0, 0 whatever the object's place on the card, so the right edge is the
    // width of 32 and not 42.
    EXPECT_EQ(int16_t(Native16(card, o + 30)), 0);  // picture bounds left, top, right, bottom
    EXPECT_EQ(int16_t(Native16(card, o + 34)), 32);
    uint32_t o2 = o + length;
    // This graphic has no pad byte, so its mask reaches right to the object's end.
    uint32_t m2 = o2 + Native32(card, o2 + 12) - Native32(card, o2 + 60);
    EXPECT_EQ(Native16(card, m2), 5);
    EXPECT_EQ(Native16(card, m2 + 2), 0);
}

TEST_F(StackFileTest, HeldHostPathsAreLeftAsTheyAre) {
    sb::Stack s;
    sb::Card& c = s.AddCard(1);
    sb::Object g = sb::Graphic(7);
    g.flags = 0x40;
    std::string held = "C:\\ART\\DOG.BMP";
    g.body.assign(held.begin(), held.end());
    // The 14 characters are filled up with zeros to 24 bytes, and the object keeps this length
    // since nothing is converted, although its flag says that the body names a file.
    g.body.resize(24, 0);
    c.Add(g);
    ASSERT_EQ(Load(s), 0);
    Handle card = GetCardByIndex(1);
    uint32_t o = GetFirstObjOffset(card);
    EXPECT_EQ(Native32(card, o + 12), 80u + 24u);
    std::vector<uint8_t> bytes = HandleBytes(card);
    EXPECT_EQ(std::string(bytes.begin() + o + 80, bytes.begin() + o + 80 + held.size()), held);
}

TEST_F(StackFileTest, FileTextFieldKeepsItsOtherSubRecords) {
    sb::Stack s;
    sb::Card& c = s.AddCard(1);
    sb::Object f = sb::Field(3);
    // The flag makes the first text a file reference. The second text is plain and must come
    // through unchanged.
    f.flags = 0x40;
    f.U16(field_record::kFillColour, 0x0102).U32(40, 0x01020304);
    sb::TextSub ref;
    ref.cardID = 1;
    ref.text = sb::StoredFileRef("C::TEXT:A.TXT", "A.TXT");
    ref.styles = {0xAA, 0xBB};
    sb::TextSub other;
    other.cardID = 2;
    other.flags = 7;
    other.text = {'h', 'i'};
    f.texts = {ref, other};
    c.Add(f);
    c.Add(sb::Button(4));
    ASSERT_EQ(Load(s), 0);
    Handle card = GetCardByIndex(1);
    uint32_t o = GetFirstObjOffset(card);
    std::vector<uint8_t> want = HeldRef("C:\\TEXT\\A.TXT", "A.TXT", true);
    EXPECT_EQ(Native16(card, o + 30), 0x0102);
    EXPECT_EQ(Native32(card, o + 40), 0x01020304u);
    EXPECT_EQ(Native16(card, o + 128), 99);
    // A text's own head is 16 bytes long: its text length is at 8, its whole length at 12, and the
    // text begins at 16, which is 144 from the object.
    EXPECT_EQ(Native32(card, o + 136), want.size());
    uint32_t sub = Native32(card, o + 140);
    // The held reference takes 14 + 6 + 6 = 26 bytes, so with the head and two style bytes this
    // sub-record is 16 + 26 + 2 = 44 long.
    EXPECT_EQ(sub, 16 + want.size() + 2);
    std::vector<uint8_t> bytes = HandleBytes(card);
    EXPECT_EQ(bytes[o + 144 + want.size()], 0xAA);  // style runs follow the new text
    uint32_t second = o + 128 + sub;
    EXPECT_EQ(Native16(card, second), 99);
    EXPECT_EQ(Native16(card, second + 2), 2);
    EXPECT_EQ(Native32(card, second + 4), 7u);
    EXPECT_EQ(Native32(card, second + 8), 2u);
    uint32_t length = Native32(card, o + 12);
    // The second text adds 16 + 2 = 18 bytes, which makes 128 + 44 + 18 = 190 for the whole field.
    EXPECT_EQ(length, 128 + sub + 18);
    EXPECT_EQ(Native16(card, o + length), 48);  // the next object is where it should be
}

TEST_F(StackFileTest, HeaderAndCardHeadConvert) {
    sb::Stack s = sb::SmallStack();
    s.nextObjectID = 777;
    s.flags = 0x04;
    s.arrive = 3;
    s.click = 9;
    s.presentValue = 255;
    // At the stack's own depth the open leaves the pictures as stored.
    win::SetDisplayDepth(8);
    ASSERT_EQ(Load(s), 0);
    // The display goes back to 32 bits once the stack is open; only the load needed the lower
    // depth.
    win::SetDisplayDepth(32);
    HandleLock l(gStackHeader);
    const uint8_t* h = l.get();
    EXPECT_EQ(GetNative16(h + 4), 3);
    EXPECT_EQ(GetNative16(h + 8), 5);
    EXPECT_EQ(GetNative16(h + 12), 777);
    EXPECT_EQ(GetNative16(h + 14), 0x04);
    EXPECT_EQ(GetNative16(h + 50), 256);  // raised on open
    EXPECT_EQ(GetNative16(h + 56), 128);
    EXPECT_EQ(GetNative16(h + 58), 48);
    // Building the same stack again gives the same layout, so the offset can be taken from a
    // second build.
    EXPECT_EQ(GetNative32(h + 60), sb::Build(s).resAreaOffset);
    EXPECT_EQ(GetNative32(h + 64), 3u);
    EXPECT_EQ(GetNative16(h + 72), 3);
    EXPECT_EQ(GetNative16(h + 78), 9);
    Handle c2 = GetCardByIndex(2);
    EXPECT_EQ(Native16(c2, 0), 2);
    EXPECT_EQ(Native16(c2, 6), 3);
    EXPECT_EQ(Native16(c2, 8), 1);
    EXPECT_EQ(Native16(c2, 20), 128);
    EXPECT_EQ(HandleBytes(c2)[32], 6);  // "Second"
    Handle c1 = GetCardByIndex(1);
    EXPECT_EQ(Native16(c1, 96), 8);
    EXPECT_EQ(Native16(c1, 98), 2);
    uint32_t ctab = Native32(c1, 112);
    // Four colours of 8 bytes each follow an 8-byte head, 40 bytes in all.
    EXPECT_EQ(ctab, 8u + 4 * 8);
    // The colour table stays as stored; the prefix's two counts convert.
    std::vector<uint8_t> bytes = HandleBytes(c1);
    // The table's count is the last index, 3 for four colours, as in a Macintosh colour table. The
    // picture's prefix starts right behind the table, at 120 + 40 = 160.
    EXPECT_EQ(GetBE16(&bytes[120 + 6]), 3);
    EXPECT_EQ(GetNative32(&bytes[120 + ctab + 4]), 5632u);
    EXPECT_EQ(GetNative32(&bytes[120 + ctab + 12]), 200u);
    EXPECT_EQ(GetBE32(&bytes[120 + ctab]), 0x01010101u);
}

TEST_F(StackFileTest, FirstColourTableDecidesMacintoshOrigin) {
    // Both answers are tried, with the third card always saying the opposite of the second. A load
    // that let the last table decide would fail in both rounds.
    for (bool white : {true, false}) {
        sb::Stack s;
        sb::Card& plain = s.AddCard(1);
        plain.bkgndKind = 1;  // a picture without a colour table decides nothing
        plain.picture.data = sb::StoredLZRW1({1, 2, 3, 4});
        sb::Card& c = s.AddCard(2);
        c.bkgndKind = 1;
        c.picture.colourTable = sb::MacColourTable(2, white);
        c.picture.data = sb::StoredLZRW1({1, 2, 3, 4});
        sb::Card& later = s.AddCard(3);
        later.bkgndKind = 1;
        later.picture.colourTable = sb::MacColourTable(2, !white);
        later.picture.data = sb::StoredLZRW1({1, 2});
        ASSERT_EQ(Load(s), 0);
        EXPECT_EQ(GetMacStackFlag(), white ? 1 : 0);
        EXPECT_EQ(IsMacStack(), white ? 1 : 0);
        // The answer holds only for a stack that has a file: with this cleared, the flag reads 0
        // even after a white-first table.
        gStackHasFile = 0;
        EXPECT_EQ(GetMacStackFlag(), 0);
        DiscardStack();
        CloseStackResources(0);
    }
}

// The same functions can serve for loading and for saving only if a second call undoes the first,
// including those that also move fields, such as FlipRect.
TEST_F(StackFileTest, HeadConvertersAreTheirOwnInverse) {
    std::vector<uint8_t> bytes(256);
    // Stepping by 7, which is odd, gives 256 different byte values, so a byte that ends up in the
    // wrong place is always noticed.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 1);
    using Conv = void (*)(uint8_t*);
    for (Conv f : {Conv(SwapStackHeader), Conv(SwapCardHeader), Conv(SwapPictureBlockHeader), Conv(FlipRect),
                   Conv(FlipObjectHead), Conv(SwapButtonHead), Conv(SwapGraphicHead), Conv(SwapTextHead),
                   Conv(SwapTextSubHead), Conv(SwapFrameAnimHead)}) {
        std::vector<uint8_t> copy = bytes;
        f(copy.data());
        f(copy.data());
        EXPECT_EQ(copy, bytes);
    }
    // The rectangle: stored top, left, bottom, right; held left, top, right, bottom.
    uint8_t r[8];
    PutBE16(r, 1);
    PutBE16(r + 2, 2);
    PutBE16(r + 4, 3);
    PutBE16(r + 6, 4);
    FlipRect(r);
    EXPECT_EQ(GetNative16(r), 2);
    EXPECT_EQ(GetNative16(r + 2), 1);
    EXPECT_EQ(GetNative16(r + 4), 4);
    EXPECT_EQ(GetNative16(r + 6), 3);
}

}  // namespace
