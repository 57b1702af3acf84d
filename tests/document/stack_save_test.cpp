// Saving stacks: the writer's round trip through the loader, the safe
// replacement of the file (write failures, no room, permissions), the save
// questions and refusals, the temporary names, the resource housekeeping of
// a save and the workspace resource.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "document/card_list.h"
#include "document/card_record.h"
#include "document/object_record.h"
#include "document/picture_conversion.h"
#include "document/resource_records.h"
#include "document/resource_store.h"
#include "document/stack_file.h"
#include "document/stack_header.h"
#include "document/stack_open.h"
#include "document/stack_resources.h"
#include "document/stack_save.h"
#include "document/stack_writer.h"
#include "host/alerts.h"
#include "document/stack_conversion.h"
#include "document/workspace_resource.h"
#include "display/show_card.h"
#include "host/file_slots.h"
#include "host/player_globals.h"
#include "host/stack_changes.h"
#include "host/window_helpers.h"
#include "objects/action_record.h"
#include "objects/button_record.h"
#include "platform/byte_order.h"
#include "platform/win/system/files.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/memory.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"
#include "support/demo_stack.h"
#include "support/document_fixture.h"
#include "support/picture_builder.h"
#include "support/temp_folder.h"

namespace sb = stack_builder;

namespace {

using Bytes = std::vector<uint8_t>;

// A window procedure that hands each message to DefWindowProc. The tests need gPlayerWindow to
// exist, not to react to anything.
win::LRESULT PlainProc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) {
    return win::DefWindowProc(w, m, wp, lp);
}

// A copy of one resource, taken out of its handle so that it outlives the next LoadStack. The
// defaulted equality takes in name, attributes and data, so a round trip that loses any one of
// them shows up as a difference.
struct Resource {
    uint32_t type;
    uint16_t id;
    std::string name;
    uint32_t attributes;
    Bytes data;
    bool operator==(const Resource&) const = default;
};

// Everything the loader put in memory, in host order.
struct Records {
    Bytes header;
    std::vector<Bytes> cards;
    std::map<std::pair<uint32_t, uint16_t>, Resource> resources;
};

// Copies the bytes while the handle is locked and lets go of the lock on return. When the lock
// gives no memory the answer is an empty vector, so a missing record compares as empty.
Bytes HandleBytes(Handle h) {
    HandleLock l(h);
    return l ? Bytes(l.get(), l.get() + GetHandlSize(h)) : Bytes();
}

// Copies the header, the cards (counted from 1) and the resources into plain vectors, so that the
// state of one load can be compared with that of a later one. Without a resource file record the
// resource map stays empty.
Records Snapshot() {
    Records r;
    r.header = HandleBytes(gStackHeader);
    for (int i = 1; i <= CountCards(); ++i) r.cards.push_back(HandleBytes(GetCardByIndex(i)));
    if (ResFileRec* rec = GetResFileRec(gStackResFile)) {
        // The map is copied first, so the loop does not walk the file's own entries while
        // GetResource runs. Entries marked deleted are passed over, as they are no longer part of
        // the stack.
        std::vector<BlobInfo> entries = rec->map;
        for (const BlobInfo& e : entries) {
            if (e.attributes & kResDeleted) continue;
            Handle h = GetResource(e.type, e.id);
            // The entry's name begins with its length: the text starts at byte 1 and name[0] says
            // how many characters follow. Keyed by type and id, the map visits two snapshots in
            // the same order.
            r.resources[{e.type, e.id}] =
                Resource{e.type, e.id, std::string(reinterpret_cast<const char*>(e.name) + 1, e.name[0]), e.attributes,
                         HandleBytes(h)};
        }
    }
    return r;
}

// The header without the fields a save rewrites for the new file.
Bytes HeaderRecord(Bytes h) {
    // Twelve bytes from the resource area's offset on are blanked and the byte order flag is
    // cleared, because a save sets them for the file it writes. The two sides of a comparison both
    // go through here, so the rest of the header must match exactly.
    std::memset(h.data() + stack_header::kResAreaOffset, 0, 12);
    PutNative16(h.data() + stack_header::kFlags,
                uint16_t(GetNative16(h.data() + stack_header::kFlags) & ~stack_header::kFlagMacOrder));
    return h;
}

std::string ReadFile(const std::string& path) { return swtest::TempFolder::Read(path); }

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The fixture keeps the stack in a folder of its own, so a test can list that folder and see
// whether a save left anything behind. Slot 1 holds the stack's path. LoadStack takes no path, so
// Open and Reopen set the slot before they call it.
class StackSaveTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        StartDisplay(8);
    }
    void TearDown() override {
        // The hook is a global, so a test that sets it would otherwise pass its workspace text on
        // to the next one.
        gWorkspaceTextHook = nullptr;
        DocumentTest::TearDown();
    }
    // Sets the display and gConvertDepth to the same depth; a test that needs them to differ
    // assigns gConvertDepth afterwards. The window is made only while gPlayerWindow is null, so a
    // second call within a test changes just the depths.
    void StartDisplay(int depth) {
        win::SetDisplayDepth(depth);
        SetScreenDepth(0);
        gConvertDepth = int16_t(depth);
        if (!gPlayerWindow) {
            win::WNDCLASS wc;
            wc.lpfnWndProc = PlainProc;
            wc.lpszClassName = "StackSaveTestWindow";
            win::RegisterClass(&wc);
            gPlayerWindow =
                win::CreateWindowEx(0, "StackSaveTestWindow", "", win::WS_POPUP, 0, 0, 512, 342, 0, 0, 0, nullptr);
        }
    }
    // The stack written into the test's folder and opened from there.
    int Open(const sb::Stack& s, const std::string& name = "stack.skx") {
        // The stack is built twice, once for the pointer and once for the size. Both temporaries
        // live until the whole expression ends, so the pointer is still good while the string
        // copies the bytes. The two builds have to be of equal length for this to work.
        path_ = folder_.Write(
            name, std::string(reinterpret_cast<const char*>(sb::Build(s).bytes.data()), sb::Build(s).bytes.size()));
        SetSlotHostPath(1, path_);
        return LoadStack();
    }
    // Loads whatever file path_ names at the moment. A test that saved under another name, or
    // wrote its bytes by hand, sets path_ first and then calls this instead of Open.
    int Reopen() {
        SetSlotHostPath(1, path_);
        return LoadStack();
    }
    // A save of a changed stack with a broken record: refused and reported,
    // the file and its folder as they were, the stack still changed.
    void ExpectBrokenRecordRefused() {
        const std::string before = ReadFile(path_);
        SetStackChanged();
        EXPECT_EQ(SaveStack(1, 1), kBrokenRecord);
        EXPECT_EQ(Alerts(), std::vector<int>{kStrSomeErrorOccurred});
        EXPECT_EQ(ReadFile(path_), before);
        // The one name left proves that the temporary file is gone too. This counts on the stack
        // having been opened under Open's default name.
        EXPECT_EQ(FolderNames(folder_.path()), std::vector<std::string>{"stack.skx"});
        EXPECT_TRUE(IsStackChanged());
    }
    swtest::TempFolder folder_;
    // The file that Reopen loads and that the tests read back for comparison. It does not follow a
    // Save As by itself; the test has to assign it.
    std::string path_;
};

// Every record kind the stored form has.
sb::Stack EveryKindStack() {
    // Starts from SmallStack and adds card 4, with many kinds of action and object, and card 5,
    // with a JPEG picture. Tests look for exact bytes of this stack in the saved file, so a
    // changed path or length here has to be changed there as well.
    sb::Stack s = sb::SmallStack();
    sb::Card& c = s.AddCard(4);
    c.name = "Kinds";
    c.bkgndKind = 1;
    c.picture.format = 1;
    c.picture.colourTable = sb::MacColourTable(2, false);
    // 128 by 48 pixels at one bit each make 768 bytes, which fits the colour table of two entries.
    c.picture.data = sb::StoredLZRW1(Bytes(128 * 48 / 8, 0x5A));
    sb::Object b = sb::Button(40, {1, 2, 30, 40}, "All");
    b.U16(button_record::kActionFlags, 0x0008 | 0x0004 | 0x1000)
        .U16(button_record::kLook, 0x10)
        .U16(button_record::kIconID, 300);
    b.Add(sb::Action(action_record::kModule)
              .U16(2, 7)
              .R(action_record::kRect, {1, 2, 3, 4})
              .U16(action_record::kModuleID, 500)
              .Data({1, 2, 3}));
    b.Add(sb::Action(action_record::kAnimation)
              .R(action_record::kRect, {0, 0, 8, 8})
              .U16(action_record::kFlags, 0x08)
              .Data({'S', 'p', 'r', 't', 0, 1, 2, 3}));
    // A launch with a single reference: the first reference's length is 0 and the program's
    // reference follows at once. The test of launched documents builds the other form, with a
    // document's reference in front of the program's.
    b.Add(sb::Action(action_record::kLaunch)
              .U16(action_record::kLaunchOptions, 1)
              .U32(action_record::kLaunchFirstRef, 0)
              .Ref("C::APPS:ONLY.EXE", "ONLY.EXE"));
    b.Add(sb::Action(action_record::kLogo)
              .U16(2, 3)
              .R(action_record::kRect, {5, 6, 7, 8})
              .Data({'f', 'd', ' ', '5', '0'}));
    b.Add(sb::Action(action_record::kSoundResource)
              .U16(action_record::kSoundID, 129)
              .U16(action_record::kSoundFlags, 0x8000));
    // A laserdisc action longer than the usual 96 bytes.
    b.Add(sb::Action(action_record::kLaserdisc)
              .R(action_record::kRect, {1, 1, 2, 2})
              .U16(18, 1)
              .U16(20, 2)
              .U16(action_record::kFlags, 0)
              .U16(action_record::kLaserFlags, 4)
              .Data(Bytes(100, 0x11)));
    // Two actions given by bare numbers instead of named kinds. Their fields and data must come
    // through a save like those of the named ones.
    b.Add(sb::Action(129).U16(2, 9).R(action_record::kRect, {2, 3, 4, 5}).Data({9, 8, 7, 6}));
    b.Add(sb::Action(201).U16(16, 0x1234).Data({1, 2}));
    c.Add(b);
    sb::Object text = sb::Field(41, {3, 3, 60, 30}, "File");
    // Flag 0x40 goes with content kept in a file of its own: the text here is a stored reference
    // to A.TXT, not the text itself. The picture test further down sets the same flag on a graphic
    // whose body is a reference.
    text.flags = 0x40;
    sb::TextSub t;
    t.cardID = 4;
    t.text = sb::StoredFileRef("C::TEXTS:A.TXT", "A.TXT");
    t.styles = Bytes(12, 0);
    text.texts.push_back(t);
    c.Add(text);
    sb::Object plain = sb::Graphic(42, {0, 0, 8, 4}, "Plain");
    // Nine bytes are an odd length, and the pad is set as well, so the round trip also covers a
    // record that does not come out even by itself.
    plain.body = Bytes(9, 0x33);
    plain.extra = Bytes(6, 0x44);
    plain.pad = true;
    c.Add(plain);
    sb::Object other;
    other.kind = 64;
    other.id = 43;
    other.rect = {1, 1, 5, 5};
    c.Add(other);

    sb::Card& jpeg = s.AddCard(5);
    jpeg.bkgndKind = 1;
    jpeg.picture.format = 3;
    // The data opens with a description of 86 bytes that begins with its own length; the 20 bytes
    // after it are zeros and no real JPEG. That is enough here, since the tests using this stack
    // compare record bytes and not decoded pictures.
    jpeg.picture.data = Bytes(86 + 20, 0);
    PutBE32(jpeg.picture.data.data(), 86);
    for (uint32_t type : {sb::Type("Icon"), sb::Type("Strk"), sb::Type("ZEBs"), sb::Type("WkSp"), sb::Type("FntL"),
                          sb::Type("Sprt"), sb::Type("PICT")}) {
        sb::Resource r;
        r.type = type;
        // The id comes from the type's last letter, which keeps the ids apart: 'Icon' ends in 'n'
        // (110) and gets 410, 'PICT' ends in 'T' (84) and gets 384. The seven data bytes hold the
        // same letter, so swapped resources would be noticed.
        r.id = uint16_t(300 + (type & 0xFF));
        r.name = "R";
        r.attributes = 0x20;
        r.data = Bytes(7, uint8_t(type));
        s.resources.push_back(r);
    }
    s.flags = 0x01;  // unused resources are kept
    return s;
}

// Compares an earlier snapshot with a later one, and the order matters: a resource may be missing
// from b under the rules below, but never from a. Call it while the stack b was taken from is
// still loaded, because IsResourceUnused asks about the current stack. With lengths false the
// cards' length fields are left out.
void ExpectSameRecords(const Records& a, const Records& b, bool lengths) {
    EXPECT_EQ(HeaderRecord(a.header), HeaderRecord(b.header));
    // The loop below indexes both lists, so a differing count has to stop the comparison here.
    // ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(a.cards.size(), b.cards.size());
    for (size_t i = 0; i < a.cards.size(); ++i) {
        Bytes x = a.cards[i], y = b.cards[i];
        // The loader keeps the length the file gave; references that took
        // another length in memory make the written one differ.
        if (!lengths) {
            std::memset(x.data() + card_record::kLength, 0, 4);
            std::memset(y.data() + card_record::kLength, 0, 4);
        }
        EXPECT_EQ(x, y) << "card " << i + 1;
    }
    // A save drops the sounds, icons and module records nothing uses.
    const uint32_t purgeable[] = {kIconType, kSoundType, kStrkType, kZEBsType};
    for (const auto& [key, r] : a.resources) {
        auto it = b.resources.find(key);
        if (it == b.resources.end()) {
            // A resource may be missing only when both hold: its type is one of the four that a
            // save clears out, and the stack really has no use for it. A lost resource of another
            // type, such as 'WkSp', fails here.
            EXPECT_NE(std::find(std::begin(purgeable), std::end(purgeable), key.first), std::end(purgeable));
            EXPECT_EQ(IsResourceUnused(key.first, key.second), 1);
            continue;
        }
        EXPECT_TRUE(r == it->second) << "resource id " << key.second;
    }
    // The other direction: a save must not add a resource that the earlier load did not have.
    for (const auto& [key, r] : b.resources) EXPECT_TRUE(a.resources.count(key)) << "resource id " << key.second;
}

struct RoundTripCase {
    const char* name;
    sb::Stack (*make)();
};

// Takes each stack through two saves. The first load may hold lengths as the builder gave them, so
// the first comparison leaves the length fields out; from the second load on the file is the
// writer's own and the records must match to the byte. The file itself is then walked card by
// card.
TEST_F(StackSaveTest, StacksLoadBackEqualInEveryRecord) {
    const RoundTripCase cases[] = {
        {"small", sb::SmallStack},
        {"every kind", EveryKindStack},
        {"demo", demo_stack::DemoStack},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(c.make()), 0);
        Records first = Snapshot();
        SetStackChanged();
        ASSERT_EQ(SaveStack(1, 1), 0);
        EXPECT_FALSE(IsStackChanged());
        ASSERT_EQ(Reopen(), 0);
        Records second = Snapshot();
        ExpectSameRecords(first, second, false);
        // Written by this system, read back: every byte.
        ASSERT_EQ(SaveStack(1, 1), 0);
        ASSERT_EQ(Reopen(), 0);
        ExpectSameRecords(second, Snapshot(), true);
        // Card records end with the mark, and the resource area follows the
        // cards.
        std::string file = ReadFile(path_);
        // The first card follows the header directly. Each card holds its length as a big-endian
        // long at offset 2, so adding the lengths leads from card to card and, after the last one,
        // to the start of the resource area.
        uint32_t at = stack_header::kSize;
        for (const Bytes& card : second.cards) {
            uint32_t length = GetBE32(reinterpret_cast<const uint8_t*>(file.data()) + at + 2);
            EXPECT_EQ(length, card.size());
            // The string is built with an explicit length of 4, since the mark begins with NUL
            // bytes and would otherwise come out empty.
            EXPECT_EQ(file.substr(at + length - 4, 4), std::string("\0\0\xFA\xCE", 4));
            at += length;
        }
        EXPECT_EQ(GetBE32(reinterpret_cast<const uint8_t*>(file.data()) + stack_header::kResAreaOffset), at);
        EXPECT_TRUE(Alerts().empty());
    }
}

// A damaged record the loader takes is either saved so that it reads back
// as the first load did, save after save, or the save refuses it and the
// file stays as it was.
class DamagedRecordSave : public StackSaveTest {
protected:
    // Opens the stack (with the object on a card of its own); false when the
    // loader refuses it, which leaves nothing to save.
    bool OpenWith(const sb::Object& object) {
        sb::Stack s = sb::SmallStack();
        // The card is added last, so a test can find it again as GetCardByIndex(CountCards()),
        // whatever SmallStack holds.
        s.AddCard(9).Add(object);
        return Open(s) == 0;
    }
    // Saves twice over; each save reads back equal, or is refused leaving
    // the file alone. Answers whether the saves went through.
    bool SavesReadBackOrAreRefused() {
        Records first = Snapshot();
        const std::string before = ReadFile(path_);
        SetStackChanged();
        // A refusal is an accepted outcome here, provided the file is untouched. The caller
        // decides whether it will do: some tests demand true, others only look further into the
        // file when the save went through.
        if (SaveStack(1, 1) != 0) {
            EXPECT_EQ(ReadFile(path_), before) << "a refused save changed the file";
            return false;
        }
        EXPECT_EQ(Reopen(), 0);
        Records second = Snapshot();
        ExpectSameRecords(first, second, false);
        const std::string once = ReadFile(path_);
        SetStackChanged();
        EXPECT_EQ(SaveStack(1, 1), 0);
        // Once written by this writer, a stack that is loaded and saved again must give the same
        // file byte for byte. Without this, a damaged record could drift a little with each save
        // while every single comparison still passed.
        EXPECT_EQ(ReadFile(path_), once) << "a second save wrote another file";
        return true;
    }
};

TEST_F(DamagedRecordSave, ALaunchedDocumentWhosePathBeginsWithANul) {
    // The lengths are spelled out because a plain literal would end at its first NUL. The paths
    // are 13, 8 and 1 bytes long; the 8 takes in the literal's closing NUL, so the second path has
    // a NUL at both ends.
    const std::string paths[] = {std::string("\0::DOCS:A.TXT", 13), std::string("\0DOCS:A", 8), std::string(1, 0)};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path.size());
        const Bytes document = sb::StoredFileRef(path, "A.TXT");
        Bytes both = document;
        const Bytes program = sb::StoredFileRef("C::APPS:EDIT.EXE", "EDIT.EXE");
        // The document's reference comes first and the program's directly after it. The action
        // stores the length of the first one, which is how the start of the second is found even
        // though the document's path begins with a NUL.
        both.insert(both.end(), program.begin(), program.end());
        sb::Object button = sb::Button(50, {1, 1, 20, 20}, "Run");
        button.Add(sb::Action(action_record::kLaunch)
                       .U16(action_record::kLaunchOptions, 1)
                       .U32(action_record::kLaunchFirstRef, uint32_t(document.size()))
                       .Data(both));
        ASSERT_TRUE(OpenWith(button));
        EXPECT_TRUE(SavesReadBackOrAreRefused());
        EXPECT_TRUE(Alerts().empty());
    }
}

// A held record that its stored form would not bring back (a module wrote
// into the reserved bytes of a picture file's reference): the save refuses
// it and leaves the file as it was.
TEST_F(DamagedRecordSave, ARecordThatWouldReadBackOtherwiseIsRefused) {
    sb::Object picture = sb::Graphic(51, {2, 2, 18, 10}, "Dog");
    picture.flags = 0x40;
    picture.body = sb::StoredFileRef("Disk:Art:Dog.bmp", "Dog.bmp");
    ASSERT_TRUE(OpenWith(picture));
    Handle card = GetCardByIndex(CountCards());
    {
        HandleLock l(card);
        // The reference starts 80 bytes into the object. Its path ends with a NUL and is filled up
        // to an even length, and the byte changed is the fourth one after that: a path of 8
        // characters takes 9 bytes, is rounded to 10, and byte 13 is written. The block closes
        // before the save, so the card is unlocked by then.
        uint8_t* ref = l.get() + GetFirstObjOffset(card) + 80;
        const size_t path = std::strlen(reinterpret_cast<const char*>(ref)) + 1;
        ref[path + (path & 1) + 3] = 0x77;
    }
    ExpectBrokenRecordRefused();
}

// A graphic with a mask whose rectangle is upside down: the mask's size,
// taken from the rectangle, is never stored below zero.
TEST_F(DamagedRecordSave, AMaskedGraphicWithAnInvertedRectangle) {
    // The first coordinate, 220, is greater than the third, 20, so a size taken as their plain
    // difference would be -200. The second and fourth, 40 and 70, are in order.
    sb::Object picture = sb::Graphic(52, {220, 40, 20, 70}, "Upside");
    picture.body = Bytes(16, 0x33);
    picture.mask = Bytes(24 + 4 * 8 + 1);
    ASSERT_TRUE(OpenWith(picture));
    if (SavesReadBackOrAreRefused()) {
        const std::string file = ReadFile(path_);
        // The object's name occurs once in this stack, which makes it the landmark from which the
        // mask's place in the file is worked out.
        const size_t at = file.find("Upside");
        ASSERT_NE(at, std::string::npos);
        // The mask block starts 80 - 38 bytes past the name's count and the
        // body; its first words are the width and the height.
        const size_t mask = at - 1 - 38 + 80 + 16;
        // The cast to a signed word is what makes the check work: a width of -200 would be stored
        // as 0xFF38, which read without a sign is a large positive number and would pass.
        EXPECT_GE(int16_t(GetBE16(reinterpret_cast<const uint8_t*>(file.data()) + mask)), 0);
        EXPECT_GE(int16_t(GetBE16(reinterpret_cast<const uint8_t*>(file.data()) + mask + 2)), 0);
    }
}

// Looks at the bytes of the file itself. A round trip alone would also pass if the writer and the
// loader shared the same mistake, so this test searches for the stored forms directly.
TEST_F(StackSaveTest, StoredFormIsTheLoadersInverse) {
    ASSERT_EQ(Open(EveryKindStack()), 0);
    ASSERT_EQ(SaveStack(1, 1), 0);
    std::string file = ReadFile(path_);
    const auto* p = reinterpret_cast<const uint8_t*>(file.data());
    // Card 4's laserdisc action keeps its whole length, its references and
    // the reserved bytes of each are stored as they were written first.
    bool found = false;
    for (size_t i = 0; i + 16 < file.size(); ++i) {
        // Matches the laserdisc action by three big-endian fields: its kind, its length, and the 1
        // that EveryKindStack puts at offset 18. The length of 132 is the 100 data bytes plus 32
        // bytes of fields in front of them.
        if (GetBE16(p + i) == 119 && GetBE32(p + i + 12) == 132 && GetBE16(p + i + 18) == 1) found = true;
    }
    EXPECT_TRUE(found) << "the laserdisc action of 132 bytes";
    // 0x10 is the count byte of the 16 characters of the path. The literal is split after it
    // because 'C' is a hex digit and would be read as part of the escape; the same goes for the
    // 'B' of BELL.WAV below.
    EXPECT_NE(file.find(std::string("\x10"
                                    "C::APPS:ONLY.EXE",
                                    17)),
              std::string::npos);
    EXPECT_EQ(file.find("C:\\"), std::string::npos) << "no reference is stored in its held form";
    // The reserved bytes of a stored reference are zero (the held tag is not
    // written).
    size_t ref =
        file.find(std::string("\x08"
                              "BELL.WAV",
                              9));
    ASSERT_NE(ref, std::string::npos);
    // The six bytes in front of the file name's count byte have to be zero in the file, whatever
    // the record in memory carries there.
    EXPECT_EQ(file.substr(ref - 6, 6), std::string(6, '\0'));
}

// Lets the first write of a save fail, then the second, and so on, until a save needs fewer than n
// writes and succeeds. After each failure the file, the folder, the changed mark, the conversion
// flags and the records must be as they were. The save that succeeds clears the mark and the
// flags.
TEST_F(StackSaveTest, AWriteFailureLeavesTheOldFileAndTheStackChanged) {
    ASSERT_EQ(Open(sb::SmallStack()), 0);
    const std::string before = ReadFile(path_);
    const std::vector<std::string> names = FolderNames(folder_.path());
    Records loaded = Snapshot();
    gStackConverted = 0x01;
    int failures = 0;
    for (int n = 1; n < 200; ++n) {
        SCOPED_TRACE("write " + std::to_string(n));
        SetStackChanged();
        // The failure is set just before the save and taken back right after it, so that nothing
        // the checks do can run into it.
        win::testing::FailWriteAfter(n);
        int rc = SaveStack(1, 1);
        win::testing::FailWriteAfter(0);
        // This is the way out of the loop. If all 199 tries failed, the stack would still be
        // marked as changed and the check after the loop would report it.
        if (rc == 0) break;
        ++failures;
        EXPECT_EQ(ReadFile(path_), before);
        EXPECT_EQ(FolderNames(folder_.path()), names) << "the new file is gone";
        EXPECT_TRUE(IsStackChanged());
        EXPECT_EQ(gStackConverted, 0x01u);
        // The stack still reads its resources from its own file.
        ExpectSameRecords(loaded, Snapshot(), true);
        ClearAlerts();
    }
    // At least two tries must really have failed; otherwise the loop would have shown nothing
    // about failing writes.
    EXPECT_GE(failures, 2);
    EXPECT_FALSE(IsStackChanged());
    EXPECT_EQ(gStackConverted, 0u);
    // No failure went unnoticed: the save that succeeded wrote a whole file.
    ASSERT_EQ(Reopen(), 0);
    ExpectSameRecords(loaded, Snapshot(), false);
}

TEST_F(StackSaveTest, NoRoomForTheNewFileWritesNothing) {
    ASSERT_EQ(Open(sb::SmallStack()), 0);
    const std::string before = ReadFile(path_);
    SetStackChanged();
    // As many free bytes as the old file is long are not enough: the save is expected to want more
    // than that and to give up before it has created anything.
    win::testing::SetFreeSpace(before.size());
    EXPECT_EQ(SaveStack(1, 1), kAlreadyReported);
    EXPECT_EQ(Alerts(), std::vector<int>{kStrNoRoomToSave});
    EXPECT_EQ(ReadFile(path_), before);
    EXPECT_EQ(FolderNames(folder_.path()), std::vector<std::string>{"stack.skx"});
    EXPECT_TRUE(IsStackChanged());
}

// The stack's folder lies on a file system of its own that is full while
// the drive's root has room: its own room is what counts.
TEST_F(StackSaveTest, AFullFileSystemOfTheStacksFolderIsNoRoom) {
    ASSERT_EQ(Open(sb::SmallStack()), 0);
    const std::string before = ReadFile(path_);
    SetStackChanged();
    // Only the stack's folder is limited, to 100 bytes. A check that asked about the drive as a
    // whole would find room and let the save begin.
    win::testing::SetFolderFreeSpace(folder_.path().c_str(), 100);
    EXPECT_EQ(SaveStack(1, 1), kAlreadyReported);
    // Taken back before the checks, so the limit does not reach the tests that come after this
    // one.
    win::testing::SetFolderFreeSpace(nullptr, 0);
    EXPECT_EQ(Alerts(), std::vector<int>{kStrNoRoomToSave});
    EXPECT_EQ(ReadFile(path_), before);
    EXPECT_EQ(FolderNames(folder_.path()), std::vector<std::string>{"stack.skx"});
    EXPECT_TRUE(IsStackChanged());
}

TEST_F(StackSaveTest, TheReplacedFileKeepsItsPermissions) {
    ASSERT_EQ(Open(sb::SmallStack()), 0);
    // The mode is changed after the stack is opened, and 0640 is not what a new file usually gets.
    // The test passes only if the save carries the old file's mode over to the one that takes its
    // place.
    ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
    ASSERT_EQ(SaveStack(1, 1), 0);
    struct stat st;
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(StackSaveTest, ABrokenRecordFailsTheSaveWithNothingReplaced) {
    ASSERT_EQ(Open(sb::SmallStack()), 0);
    Handle card = GetCardByIndex(3);
    {
        // A module made the button's action run past its object.
        HandleLock l(card);
        uint32_t button = GetFirstObjOffset(card);
        // The first action of the card's first button now claims 65536 bytes, far more than the
        // object around it holds. The save has to notice this from the lengths before it replaces
        // the file.
        PutNative32(l.get() + button + button_record::kFirstAction + action_record::kLength, 0x10000);
    }
    ExpectBrokenRecordRefused();
}

TEST_F(StackSaveTest, RefusalsAreReported) {
    ASSERT_EQ(Open(sb::SmallStack()), 0);
    // Read-only target: -2688.
    ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
    EXPECT_EQ(SaveStack(1, 1), kStrFileLocked);
    // The string's number is -2688, and the alert list shows it as an unsigned word: 65536 - 2688
    // = 62848.
    EXPECT_EQ(Alerts(), std::vector<int>{62848});
    // The file is made writable again, so the refusal that follows can only come from the folder.
    ASSERT_EQ(chmod(path_.c_str(), 0644), 0);
    ClearAlerts();
    // A folder that takes no new file: 2689.
    gCreateSaveTempFileHook = [](int, int, int32_t, win::HFILE*) { return 16; };
    // The hook's 16 is also what CreateSaveTempFile answers when no name is free. SaveStack shows
    // the alert itself and returns kAlreadyReported.
    EXPECT_EQ(SaveStack(1, 1), kAlreadyReported);
    EXPECT_EQ(Alerts(), std::vector<int>{kStrDiskLocked});
    // TearDown clears only the workspace hook, so this one has to be taken out here or the next
    // save would fail as well.
    gCreateSaveTempFileHook = nullptr;
}

// The lowest free number wins, gaps included: with 000 and 002 present the answer is 001. The
// search looks in the folder of the file in slot 1, so each case sets the slot to a fresh folder
// before it asks.
TEST_F(StackSaveTest, TemporaryNamesCountUp) {
    SetSlotHostPath(1, folder_ / "stack.skx");
    const struct {
        std::vector<int> present;
        std::string expected;
    } cases[] = {
        {{}, "SWTMP000.TMP"},
        {{0, 1}, "SWTMP002.TMP"},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "SWTMP010.TMP"},
        {{0, 2}, "SWTMP001.TMP"},
    };
    for (const auto& c : cases) {
        swtest::TempFolder folder;
        SetSlotHostPath(1, folder / "stack.skx");
        for (int n : c.present) {
            char name[16];
            std::snprintf(name, sizeof name, "SWTMP%03d.TMP", n);
            folder.Write(name);
        }
        char path[kSlotPathSize];
        ASSERT_EQ(FindSaveTempName(1, path), 0);
        // FindSaveTempName answers with a path that has backslashes, so the name is what follows
        // the last of them.
        EXPECT_EQ(std::string(path).substr(std::string(path).rfind('\\') + 1), c.expected);
    }
    // Past SWTMP999.TMP there is none.
    swtest::TempFolder full;
    // All 1000 names are taken, 000 to 999. The search must then end with the code 16 and not go
    // on to a fourth digit.
    for (int n = 0; n <= 999; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "SWTMP%03d.TMP", n);
        full.Write(name);
    }
    SetSlotHostPath(1, full / "stack.skx");
    char path[kSlotPathSize];
    EXPECT_EQ(FindSaveTempName(1, path), 16);
    win::HFILE file;
    EXPECT_EQ(CreateSaveTempFile(1, 1, 0, &file), 16);
}

// A name is taken by creating it: a link left under the first free-looking
// name is neither followed nor written through, and the next name serves.
TEST_F(StackSaveTest, TheTemporaryFileIsNeverCreatedThroughALink) {
    swtest::TempFolder folder, elsewhere;
    const std::string target = elsewhere / "target";
    // The link points to a file that does not exist. A test for existence that follows links would
    // therefore call SWTMP000.TMP free, and a plain create would make the target in the other
    // folder.
    ASSERT_EQ(symlink(target.c_str(), (folder / "SWTMP000.TMP").c_str()), 0);
    SetSlotHostPath(1, folder / "stack.skx");
    win::HFILE file;
    ASSERT_EQ(CreateSaveTempFile(1, 1, 0, &file), 0);
    win::_lclose(file);
    char path[kSlotPathSize];
    GetSlotPath(0, kSlotPathSize, path);  // the save's temporary slot
    EXPECT_EQ(std::string(path).substr(std::string(path).rfind('\\') + 1), "SWTMP001.TMP");
    struct stat st;
    EXPECT_NE(lstat(target.c_str(), &st), 0) << "the link's target was created";
}

// Answer 2 saves and answer 3 does not. With both bits set (0x03) only the question about the
// version is asked, not a second one about the depth. A save clears the flags; a refusal keeps
// them, so the question comes up again next time.
TEST_F(StackSaveTest, ConvertedStacksAskBeforeTheyAreSavedOver) {
    const struct {
        uint32_t converted;
        int answer;
        int alert;
        bool saved;
    } cases[] = {
        {0x01, 3, kStrSaveConvertedVersion, false}, {0x01, 2, kStrSaveConvertedVersion, true},
        {0x03, 2, kStrSaveConvertedVersion, true},  {0x02, 3, kStrSaveConvertedDepth, false},
        {0x02, 2, kStrSaveConvertedDepth, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.converted) + " answer " + std::to_string(c.answer));
        ASSERT_EQ(Open(sb::SmallStack()), 0);
        const std::string before = ReadFile(path_);
        gStackConverted = c.converted;
        SetStackChanged();
        ClearAlerts();
        // The answer is queued before the call, because DoSave asks its question while it runs.
        PushAlertAnswer(c.answer);
        EXPECT_EQ(DoSave(), c.saved ? 1 : 0);
        EXPECT_EQ(Alerts(), std::vector<int>{c.alert});
        // The writer's file differs from the one the builder made, even with the same contents, so
        // a changed file is the sign that a save took place.
        EXPECT_EQ(ReadFile(path_) != before, c.saved);
        EXPECT_EQ(gStackConverted, c.saved ? 0u : c.converted);
    }
}

TEST_F(StackSaveTest, SaveAsWritesTheChosenFileAndMakesItTheStacks) {
    ASSERT_EQ(Open(sb::SmallStack()), 0);
    const std::string before = ReadFile(path_);
    Records loaded = Snapshot();
    char target[kSlotPathSize];
    // The dialog answers with a path in the form the slots hold, so the host path is translated
    // first. The same string is then expected in slot 1.
    ASSERT_TRUE(win::MapFromHostPath((folder_ / "copy.skx").c_str(), target, sizeof target));
    PushStackFileDialogAnswer(target);
    ASSERT_EQ(DoSaveAs(), 1);
    EXPECT_EQ(ReadFile(path_), before);
    EXPECT_STREQ(gFileSlots[1].path, target);
    EXPECT_STREQ(GetStackName(), "copy.skx");
    // From here on Reopen loads the copy. The original was checked above and is not needed again.
    path_ = folder_ / "copy.skx";
    ASSERT_EQ(Reopen(), 0);
    ExpectSameRecords(loaded, Snapshot(), false);
    // A cancelled dialog keeps everything.
    PushStackFileDialogAnswer("");
    EXPECT_EQ(DoSaveAs(), 0);
    EXPECT_STREQ(gFileSlots[1].path, target);
}

// Answer 1 saves and goes on, 2 stops, and 3 goes on without saving. The result of AskSaveChanges
// says only whether to go on, so answers 1 and 3 both give 1 and just the file tells them apart.
TEST_F(StackSaveTest, ChangedStacksAskToBeSaved) {
    const struct {
        int answer;
        int goOn;
        bool saved;
    } cases[] = {{1, 1, true}, {2, 0, false}, {3, 1, false}};
    for (const auto& c : cases) {
        ASSERT_EQ(Open(sb::SmallStack()), 0);
        const std::string before = ReadFile(path_);
        SetStackChanged();
        ClearAlerts();
        PushAlertAnswer(c.answer);
        EXPECT_EQ(AskSaveChanges(), c.goOn);
        EXPECT_EQ(Alerts(), std::vector<int>{kStrSaveChanges});
        EXPECT_EQ(ReadFile(path_) != before, c.saved);
    }
    // Unchanged: no question.
    ASSERT_EQ(Open(sb::SmallStack()), 0);
    ClearAlerts();
    EXPECT_EQ(AskSaveChanges(), 1);
    EXPECT_TRUE(Alerts().empty());
}

// Makes a new handle with each call, so its bytes can be compared with the stored resource and
// whoever receives it can dispose of it. The literal's closing NUL is left out; the lines end in
// carriage returns.
Handle WorkspaceText() {
    static const char kText[] = "TO SQUARE\rREPEAT 4 [FD 10 RT 90]\rEND\r";
    Handle h = NewHandle(sizeof kText - 1);
    HandleLock l(h);
    std::memcpy(l.get(), kText, sizeof kText - 1);
    return h;
}

Handle NoWorkspaceText() { return 0; }

TEST_F(StackSaveTest, AChangedWorkspaceIsAskedForAndStored) {
    ASSERT_EQ(Open(sb::SmallStack()), 0);
    constexpr uint32_t kWkSp = sb::Type("WkSp");
    // Both empty: nothing changed, nothing asked.
    gWorkspaceTextHook = NoWorkspaceText;
    EXPECT_EQ(AskSaveChanges(), 1);
    EXPECT_TRUE(Alerts().empty());
    // The workspace gained procedures: the stack counts as changed.
    gWorkspaceTextHook = WorkspaceText;
    // SetStackChanged is not called here. The question arises because the workspace text differs
    // from what the stack has stored.
    PushAlertAnswer(1);
    EXPECT_EQ(AskSaveChanges(), 1);
    EXPECT_EQ(Alerts(), std::vector<int>{kStrSaveChanges});
    ASSERT_EQ(Reopen(), 0);
    // The text is kept as resource 128 of type 'WkSp'. It is fetched after a reload, so it must
    // have come from the file.
    Handle stored = GetResource(kWkSp, 128);
    ASSERT_NE(stored, 0u);
    Handle expected = WorkspaceText();
    EXPECT_TRUE(EqualHandles(stored, expected));
    DisposeHandle(expected);
    // The same text again: nothing to ask.
    ClearAlerts();
    // The hook still delivers the same text, which now equals the stored one, so the stack counts
    // as unchanged.
    EXPECT_EQ(AskSaveChanges(), 1);
    EXPECT_TRUE(Alerts().empty());
}

// Packs four characters with the first in the highest byte, so "TEST" gives 0x54455354. Each goes
// through uint8_t first, or a character above 0x7F would spread its sign over the others. Shorter
// names need their blanks, as in "Snd ".
uint32_t Type4(const char* s) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

// One stack is saved with flags 0x00 and with 0x01. What is in use, or kept for its name, must
// survive both times; the rest may survive only under 0x01. The file is loaded again before the
// check, so it is the saved file that is looked at.
TEST_F(StackSaveTest, UnusedResourcesAreLeftOutOfTheSavedFile) {
    auto make = [](uint16_t flags) {
        sb::Stack s = sb::SmallStack();
        s.flags = flags;
        auto add = [&s](const char* type, uint16_t id, const char* name) {
            sb::Resource r;
            r.type = Type4(type);
            r.id = id;
            r.name = name;
            r.data = {1, 2, 3};
            s.resources.push_back(r);
        };
        add("Snd ", 129, "Unused");
        add("Strk", 128, "Unused");
        add("Strk", 130, "Played");
        add("ZEBs", 140, "Lamp");
        add("ZEBs", 145, "Toggler");
        // No action uses this sound by number; it stays because its name is that of the module
        // record "Lamp" followed by '@'. "LAMP" below stays too, as case does not count, while
        // "Lampion" merely begins the same way and is dropped. The record "Lamp" itself is
        // dropped, since no action names it.
        add("Snd ", 141, "Lamp@on");
        add("Icon", 142, "Shown");
        add("Icon", 143, "Lampion");
        add("Icon", 144, "LAMP");
        add("WkSp", 128, "");
        sb::Card& c = s.AddCard(9);
        sb::Object b = sb::Button(90, {1, 1, 9, 9}, "Uses");
        b.U16(button_record::kActionFlags, 0x0004 | 0x0008)
            .U16(button_record::kLook, 0x10)
            .U16(button_record::kIconID, 142);
        b.Add(sb::Action(action_record::kSoundResource)
                  .U16(action_record::kSoundID, 128)
                  .U16(action_record::kSoundFlags, 0));
        // The flag 0x8000 makes the id that of a 'Strk' resource; without it the id is a 'Snd '.
        // So this action keeps 'Strk' 130, and the one before it keeps 'Snd ' 128 but not the
        // 'Strk' with the same number.
        b.Add(sb::Action(action_record::kSoundResource)
                  .U16(action_record::kSoundID, 130)
                  .U16(action_record::kSoundFlags, 0x8000));
        b.Add(sb::Action(action_record::kModule).U16(action_record::kModuleID, 145));
        c.Add(b);
        // A deleted button uses nothing.
        sb::Object gone = sb::Button(91, {1, 1, 9, 9}, "Gone");
        // Flag 0x01 marks the object as deleted. Its action names sound 129, which must still
        // count as unused.
        gone.flags = 0x01;
        gone.U16(button_record::kActionFlags, 0x0004)
            .Add(sb::Action(action_record::kSoundResource).U16(action_record::kSoundID, 129));
        c.Add(gone);
        return s;
    };
    // Sound 128 is not added above; it comes with SmallStack. The workspace text stays although no
    // object refers to it.
    const std::vector<std::pair<const char*, uint16_t>> always = {
        {"Snd ", 128}, {"Strk", 130}, {"ZEBs", 145}, {"Icon", 142}, {"WkSp", 128}, {"Snd ", 141}, {"Icon", 144}};
    const std::vector<std::pair<const char*, uint16_t>> unused = {
        {"Snd ", 129}, {"Strk", 128}, {"ZEBs", 140}, {"Icon", 143}};
    for (uint16_t flags : {0x00, 0x01}) {
        SCOPED_TRACE(flags);
        ASSERT_EQ(Open(make(flags)), 0);
        ASSERT_EQ(SaveStack(1, 1), 0);
        ASSERT_EQ(Reopen(), 0);
        for (auto [type, id] : always) EXPECT_NE(GetStackResIndex(Type4(type), id), 0) << type << id;
        for (auto [type, id] : unused) EXPECT_EQ(GetStackResIndex(Type4(type), id) != 0, flags == 0x01) << type << id;
    }
}

}  // namespace

namespace {

// Every card's own picture unpacked at 8 bits.
std::vector<Bytes> Pictures8() {
    std::vector<Bytes> out;
    for (int i = 1; i <= CountCards(); ++i) {
        Handle card = GetCardByIndex(i);
        // Cards of another kind have no picture of their own to unpack. The pictures are always
        // unpacked at 8 bits, so lists made under different displays can be compared.
        if (GetBkgndKind(card) != 1) continue;
        Handle dib = 0;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that has a result.
        EXPECT_EQ(UnpackCardPictureAt(card, &dib, demo_stack::kWidth, demo_stack::kHeight, 8), 0);
        out.push_back(HandleBytes(dib));
        DisposeHandle(dib);
    }
    return out;
}

TEST_F(StackSaveTest, PicturesShownDeeperAreSavedInTheirOwnColours) {
    ASSERT_EQ(Open(demo_stack::DemoStack()), 0);
    std::vector<Bytes> stored = Pictures8();
    ASSERT_FALSE(stored.empty());
    // Shown at 32 bits, saved at the stack's 8.
    StartDisplay(32);
    // StartDisplay has just set the conversion depth to 32 as well. It goes back to 8 so that only
    // the display is deeper, not the stack.
    gConvertDepth = 8;
    ASSERT_EQ(Reopen(), 0);
    ASSERT_EQ(SaveStack(1, 1), 0);
    StartDisplay(8);
    ASSERT_EQ(Reopen(), 0);
    EXPECT_EQ(GetNative16(HandleBytes(gStackHeader).data() + stack_header::kDepth), 8);
    // The pictures must be equal to the byte: going through a deeper display may not shift a
    // single colour.
    EXPECT_EQ(Pictures8(), stored);
}

}  // namespace

namespace {

// The caller owns the handle. The copy is skipped for an empty vector, whose data pointer may be
// null.
Handle BytesHandle(const Bytes& b) {
    Handle h = NewHandle(uint32_t(b.size()));
    HandleLock l(h);
    if (!b.empty()) std::memcpy(l.get(), b.data(), b.size());
    return h;
}

TEST_F(StackSaveTest, ResourceRecordFlagsDecideWhatIsWritten) {
    constexpr uint32_t kType = 0x54455354u;  // 'TEST'
    // How the cases read: without 0x01 nothing is written. With 0x01 alone, equal data is not
    // stored again and other data is added beside the old, which makes two resources. Adding 0x02
    // replaces the data under the same id, adding 0x04 changes only the name, and adding 0x08 to
    // the replacing form stores a copy and leaves the record's flags alone.
    const struct {
        const char* what;
        uint16_t flags;
        Bytes data;
        int count;  // resources of the type afterwards
        uint16_t flagsAfter;
        Bytes at128;       // the data of id 128 afterwards
        const char* name;  // of id 128 afterwards
    } cases[] = {
        {"no write flag", 0x00, {9}, 1, 0x00, {1, 2, 3}, "Old"},
        {"the same data", 0x01, {1, 2, 3}, 1, 0x00, {1, 2, 3}, "Old"},
        {"other data keeps the old", 0x01, {4, 5}, 2, 0x00, {1, 2, 3}, "Old"},
        {"replaced", 0x03, {4, 5}, 1, 0x00, {4, 5}, "New"},
        {"renamed only", 0x05, {4, 5}, 1, 0x05, {1, 2, 3}, "New"},
        {"a copy, flags kept", 0x0B, {6}, 1, 0x0B, {6}, "New"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Open(sb::SmallStack()), 0);
        ResourceRecord first{};
        first.type = kType;
        first.id = 128;
        first.handle = BytesHandle({1, 2, 3});
        first.flags = 0x01;
        std::memcpy(first.name, "\x03Old", 4);
        // Stores the resource "Old" with id 128 that each case then starts from.
        ASSERT_EQ(SaveResourceRecord(&first), 1);
        ResourceRecord r{};
        r.type = kType;
        r.id = 128;
        r.handle = BytesHandle(c.data);
        r.flags = c.flags;
        std::memcpy(r.name, "\x03New", 4);
        EXPECT_EQ(SaveResourceRecord(&r), 1);
        EXPECT_EQ(CountResources(kType), c.count);
        EXPECT_EQ(r.flags, c.flagsAfter);
        uint8_t name[32];
        GetStackResName(kType, 128, name);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(name) + 1, name[0]), c.name);
        EXPECT_EQ(HandleBytes(GetResource(kType, 128)), c.at128);
        // The test frees the handle only where nothing was to be written (no 0x01) or where a copy
        // was stored (0x08). In the other cases the handle was given to SaveResourceRecord, and
        // freeing it here could pull the data out from under the resource.
        if (c.flags & 0x08 || !(c.flags & 0x01)) DisposeHandle(r.handle);
        // What was written is in the stack's file after a save.
        ASSERT_EQ(SaveStack(1, 1), 0);
        ASSERT_EQ(Reopen(), 0);
        EXPECT_EQ(HandleBytes(GetResource(kType, 128)), c.at128);
        ResourceRecord copy{};
        ASSERT_EQ(GetResourceRecord(&copy, kType, 128), 0);
        EXPECT_EQ(HandleBytes(copy.handle), c.at128);
        // A record that has just been read carries 0x01, whatever flags it was once written with.
        // Its handle is the caller's to dispose of.
        EXPECT_EQ(copy.flags, 0x01);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(copy.name) + 1, copy.name[0]), c.name);
        DisposeHandle(copy.handle);
        EXPECT_EQ(GetIndResID(kType, 1), 128);
        // The name is looked up in another case than it was stored in, "old" for "Old" and "NEW"
        // for "New", and must be found all the same.
        EXPECT_EQ(GetNamedResID(kType, reinterpret_cast<const uint8_t*>(c.name[0] == 'O' ? "\x03old" : "\x03NEW")),
                  128);
    }
}

}  // namespace

namespace {

// PSNR in dB of two pictures of the same size (100 for equal ones).
double Psnr(const Bytes& a, const Bytes& b, size_t from) {
    // Pictures of different sizes, or with nothing after the first `from` bytes, give 0, so a
    // check for a minimum fails on them.
    if (a.size() != b.size() || a.size() <= from) return 0;
    double sum = 0;
    // The bytes are turned into signed numbers before they are subtracted, so a difference may be
    // negative. The result is ten times the logarithm of 255 squared over the mean square: a mean
    // square of 65 gives 65025 / 65, about 1000, and so 30 dB.
    for (size_t i = from; i < a.size(); ++i) sum += double(int(a[i]) - int(b[i])) * (int(a[i]) - int(b[i]));
    if (sum == 0) return 100;
    return 10 * std::log10(255.0 * 255.0 * double(a.size() - from) / sum);
}

TEST_F(StackSaveTest, HighestCompressionSavesDeepPicturesAsJPEG) {
    constexpr int kW = 128, kH = 48;
    sb::Stack s;
    s.depth = 32;
    // This flag asks for the highest compression. Together with the depth of 32 it makes the save
    // store the picture as a JPEG.
    s.flags = 0x04;
    s.cardWidth = kW;
    s.cardHeight = kH;
    sb::Card& c = s.AddCard(1);
    c.depth = 32;
    c.width = kW;
    c.height = kH;
    c.bkgndKind = 1;
    Bytes rows;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            bool left = x < kW / 2;
            // Four bytes a pixel. The slope y * 5 reaches 235 in row 47 and so still fits a byte.
            // The two halves differ sharply at column 64, which gives the compression an edge to
            // deal with as well as a smooth run.
            rows.insert(rows.end(), {0, uint8_t(left ? 220 : 20), uint8_t(y * 5), uint8_t(left ? 30 : 200)});
        }
    c.picture = picture_builder::CardPicture(rows, sb::MacColourTable(256, false));
    StartDisplay(32);
    ASSERT_EQ(Open(s), 0);
    Handle dib = 0;
    ASSERT_EQ(UnpackCardPictureAt(GetCardByIndex(1), &dib, kW, kH, 32), 0);
    Bytes shown = HandleBytes(dib);
    DisposeHandle(dib);
    ASSERT_EQ(SaveStack(1, 1), 0);
    std::string file = ReadFile(path_);
    const auto* block = reinterpret_cast<const uint8_t*>(file.data()) + stack_header::kSize + card_record::kPicture;
    EXPECT_EQ(GetBE16(block + picture_block::kFormat), picture_block::kFormatJPEG);
    // The picture data follows the colour table, whose length is read from the block because it
    // can vary.
    const uint8_t* data = block + picture_block::kCTab + GetBE32(block + picture_block::kCTabLength);
    EXPECT_EQ(GetBE32(data), 86u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data) + 4, 4), "jpeg");
    EXPECT_EQ(GetBE16(data + 86), 0xFFD8);  // the JPEG's start of image
    // The card in memory is shown as before, and the saved one reads back
    // close to it.
    ASSERT_EQ(UnpackCardPictureAt(GetCardByIndex(1), &dib, kW, kH, 32), 0);
    EXPECT_EQ(HandleBytes(dib).size(), shown.size());
    DisposeHandle(dib);
    ASSERT_EQ(Reopen(), 0);
    ASSERT_EQ(UnpackCardPictureAt(GetCardByIndex(1), &dib, kW, kH, 32), 0);
    // JPEG loses detail, so the pictures are only required to be close. The first 40 bytes are the
    // bitmap's header and are left out, as they would make the result look better than it is.
    EXPECT_GT(Psnr(HandleBytes(dib), shown, 40), 30);
    DisposeHandle(dib);
}

}  // namespace

namespace {

TEST_F(StackSaveTest, AStoredPictureTakesTheRoomOfItsRealColourTable) {
    sb::Stack s = sb::SmallStack();
    s.depth = 32;
    for (sb::Card& c : s.cards) c.depth = 32;
    StartDisplay(32);
    gConvertDepth = 32;
    ASSERT_EQ(Open(s), 0);
    Handle card = GetCardByIndex(1);
    Handle plain = GetCardByIndex(3);
    ASSERT_EQ(GetBkgndKind(card), 1);
    // The data is 317 bytes long, an odd number, and the table is 2056 bytes: 8 at its head and
    // 256 entries of 8.
    Handle data = BytesHandle(Bytes(16 + 301, 0x42));
    Handle table = BytesHandle(Bytes(8 + 256 * 8, 0));
    // Room for the picture and its table, far from the 8 << depth bytes
    // that a 32-bit stack would count.
    win::testing::SetGlobalMemoryLimit(win::testing::GlobalBytesInUse() + (1u << 20));
    EXPECT_EQ(StoreCardPicture(card, data, table), 0);
    EXPECT_EQ(StoreCardPicture(plain, data, table), 0);
    // The limit is lifted before the checks, which copy the cards and would otherwise draw on the
    // same room.
    win::testing::SetGlobalMemoryLimit(0);
    for (Handle c : {card, plain}) {
        EXPECT_EQ(GetBkgndKind(c), 1);
        // The picture's length is 24 bytes of fields, 2056 of table, 317 of data and 1 to make the
        // total even: 2398.
        EXPECT_EQ(Native32(c, card_record::kPicLength), 24u + 2056 + 317 + 1);
        EXPECT_EQ(Native16(c, card_record::kPicFlags), 0x0200);
        EXPECT_EQ(Native32(c, card_record::kPicCTabLength), 2056u);
    }
    // A group's card keeps showing its owner's picture.
    Handle member = GetCardByIndex(2);
    Bytes before = HandleBytes(member);
    // The call succeeds without touching the card. The handles stay the caller's through all three
    // calls, which is why they are freed only at the end.
    EXPECT_EQ(StoreCardPicture(member, data, table), 0);
    EXPECT_EQ(HandleBytes(member), before);
    // The stored cards are written and read back whole.
    ASSERT_EQ(SaveStack(1, 1), 0);
    DisposeHandle(data);
    DisposeHandle(table);
}

}  // namespace

namespace {

// The stack's resource area with each blob's `next` changed by extra[i]:
// filler bytes inserted after its data, or its last bytes cut off.
Bytes WithBlobFiller(const sb::Stack& s, const std::vector<int>& extra) {
    sb::Built built = sb::Build(s);
    Bytes b = built.bytes;
    // Runs from the last blob to the first, because inserting or cutting bytes shifts what lies
    // behind; the offsets still to be visited lie in front and stay right.
    for (size_t i = built.blobOffsets.size(); i-- > 0;) {
        if (i >= extra.size() || extra[i] == 0) continue;
        size_t at = built.blobOffsets[i];
        uint32_t next = GetBE32(b.data() + at + 48);
        // `next` sits 48 bytes into a blob and its data starts at 68. For a blob with 5 data
        // bytes, an extra of 16 makes `next` 21 and puts 16 filler bytes after the data; an extra
        // of -4 makes it 1 and cuts the last four bytes.
        PutBE32(b.data() + at + 48, uint32_t(int(next) + extra[i]));
        if (extra[i] > 0)
            b.insert(b.begin() + long(at + 68 + next), size_t(extra[i]), 0xEE);
        else
            b.erase(b.begin() + long(at + 68 + next) + extra[i], b.begin() + long(at + 68 + next));
    }
    return b;
}

TEST_F(StackSaveTest, BlobsAreSavedAtTheirDataLengthWhateverTheirNextSays) {
    sb::Stack s = sb::SmallStack();
    s.flags = 0x01;  // unused resources are kept
    for (uint16_t id : {300, 301, 302}) {
        sb::Resource r;
        r.type = sb::Type("DATA");
        r.id = id;
        r.name = "R";
        // Resource 301 has no data at all, so the filler put after it follows an empty blob.
        r.data = Bytes(id == 301 ? 0 : 5, uint8_t(id));
        s.resources.push_back(r);
    }
    size_t first = s.resources.size() - 3;
    auto write = [&](const std::vector<int>& extra) {
        Bytes b = WithBlobFiller(s, extra);
        // The bytes were changed after the build, so they are written here by hand, and path_ is
        // set for Reopen.
        path_ = folder_.Write("filler.skx", std::string(b.begin(), b.end()));
    };
    std::vector<int> extra(s.resources.size(), 0);
    extra[first] = 16;
    extra[first + 1] = 8;
    write(extra);
    ASSERT_EQ(Reopen(), 0);
    Records before = Snapshot();
    // 302 comes after both fillers. Finding it shows that the loader went from blob to blob by
    // `next` and not by the data's length.
    ASSERT_EQ(before.resources.count({sb::Type("DATA"), 302}), 1u);
    SetStackChanged();
    ASSERT_EQ(SaveStack(1, 1), 0);
    ASSERT_EQ(Reopen(), 0);
    Records after = Snapshot();
    EXPECT_TRUE(before.resources == after.resources);
    EXPECT_TRUE(Alerts().empty());
    // Blobs the stack cannot read: data that runs into the next blob, and a
    // last blob whose next runs past the file. The save refuses, the file
    // stays.
    for (int damaged : {0, 1}) {
        SCOPED_TRACE(damaged);
        extra.assign(s.resources.size(), 0);
        // Blob 300 still states 5 bytes of data but leaves room for 1, so its data overlaps the
        // blob behind it.
        if (damaged == 0) extra[first] = -4;
        write(extra);
        if (damaged == 1) {
            Bytes b = sb::Build(s).bytes;
            // Nothing is inserted or cut here; only the last blob's `next` is set to 1000, which
            // points beyond the end of the file.
            PutBE32(b.data() + sb::Build(s).blobOffsets.back() + 48, 1000);
            path_ = folder_.Write("filler.skx", std::string(b.begin(), b.end()));
        }
        // The loader takes both damaged files, so it falls to the save to notice the damage and
        // keep the old file.
        ASSERT_EQ(Reopen(), 0);
        const std::string old = ReadFile(path_);
        SetStackChanged();
        EXPECT_NE(SaveStack(1, 1), 0);
        EXPECT_EQ(ReadFile(path_), old);
        EXPECT_TRUE(IsStackChanged());
    }
}

}  // namespace
