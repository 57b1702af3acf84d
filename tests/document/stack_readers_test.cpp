// The readers beside LoadStack: one card without opening the stack, the
// home stack search, the standalone start, and the other resource files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/resource_store.h"
#include "document/stack_file.h"
#include "document/stack_open.h"
#include "document/stack_resources.h"
#include "host/file_slots.h"
#include "host/player_globals.h"
#include "platform/byte_order.h"
#include "platform/win/controls/cursors.h"
#include "string_ids.h"
#include "support/document_fixture.h"

namespace sb = stack_builder;

namespace {

// Gives each test a folder of its own. The home stack search and the samples file are looked for
// beside the file in a slot, so a shared folder could let stray files decide the result.
class StackReadersTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        // mkdtemp writes the chosen name over the six X's, so this has to be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/swreaders.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder_ = tmpl;
    }
    void TearDown() override {
        DocumentTest::TearDown();
        // rmdir removes just an empty folder, so a file made there without going through Put,
        // which lists it in files_, would keep the folder on disk.
        for (const std::string& f : files_) unlink(f.c_str());
        rmdir(folder_.c_str());
    }
    // Writes bytes as a file of that name in the test's folder; its path.
    std::string Put(const std::string& name, const sb::Bytes& bytes) {
        std::string path = folder_ + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        // The data pointer of an empty vector may be null, so nothing is passed to fwrite; the
        // file still exists with length 0.
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        files_.push_back(path);
        return path;
    }
    std::string WindowsPath(const std::string& hostPath) {
        char out[260] = {};
        EXPECT_TRUE(MapFromHostPath(hostPath.c_str(), out, sizeof out));
        return out;
    }
    std::string folder_;
    std::vector<std::string> files_;
};

TEST_F(StackReadersTest, ReadCardFromFileFindsByIdOrPosition) {
    sb::Built b = sb::Build(sb::SmallStack());
    SetSlotHostPath(4, Put("other.skx", b.bytes));
    int16_t depth = 0, version = 0;
    uint32_t resArea = 0;
    Handle card = 0;
    // The second argument is a card id and the third a position. Here the id is given and the
    // position is 0; further down the id is 0 and position 2 is read.
    ASSERT_EQ(ReadCardFromFile(4, 3, 0, &depth, &version, &resArea, &card), 0);
    EXPECT_EQ(GetCardID(card), 3);
    EXPECT_EQ(depth, 8);
    EXPECT_EQ(version, 5);
    EXPECT_EQ(resArea, b.resAreaOffset);
    // A card read this way belongs to the caller and is not part of the open stack's list.
    DisposeCard(card);
    ASSERT_EQ(ReadCardFromFile(4, 0, 2, &depth, &version, &resArea, &card), 0);
    EXPECT_EQ(GetCardID(card), 2);
    // Converted as the loader converts it: the same bytes as a loaded card.
    std::vector<uint8_t> read = HandleBytes(card);
    DisposeCard(card);
    SetSlotHostPath(1, files_.back());
    ASSERT_EQ(LoadStack(), 0);
    EXPECT_EQ(read, HandleBytes(GetCardByID(2)));
    // Reading from another file leaves the open stack as it was.
    ASSERT_EQ(ReadCardFromFile(4, 1, 0, &depth, &version, &resArea, &card), 0);
    DisposeCard(card);
    EXPECT_EQ(CountCards(), 3);
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(StackReadersTest, ReadCardFromFileRefusals) {
    int16_t depth = 0, version = 0;
    uint32_t resArea = 0;
    // Starts as a value that is not null, so the check for 0 below shows that a failed call clears
    // the output and does not merely leave it alone.
    Handle card = 1;
    sb::Stack s = sb::SmallStack();
    // No such card.
    SetSlotHostPath(4, Put("a.skx", sb::Build(s).bytes));
    EXPECT_EQ(ReadCardFromFile(4, 99, 9, &depth, &version, &resArea, &card), 16);
    EXPECT_EQ(card, 0u);
    // A version other than 4 or 5: told, with the header's fields.
    s.version = 6;
    s.depth = 16;
    SetSlotHostPath(4, Put("b.skx", sb::Build(s).bytes));
    // The same code, 16, as for a card that is not there. No alert is given, and the caller can
    // tell the cases apart by the version handed back.
    EXPECT_EQ(ReadCardFromFile(4, 1, 0, &depth, &version, &resArea, &card), 16);
    EXPECT_EQ(version, 6);
    EXPECT_EQ(depth, 16);
    EXPECT_TRUE(Alerts().empty());
    // Not a stack: alert 2268.
    s.cardWidth = 0;
    // The version is still 6 here, yet the result is -12 with an alert: an implausible header is
    // refused before its version is considered.
    SetSlotHostPath(4, Put("c.skx", sb::Build(s).bytes));
    EXPECT_EQ(ReadCardFromFile(4, 1, 0, &depth, &version, &resArea, &card), -12);
    EXPECT_EQ(Alerts(), std::vector<int>{kStrNotAStack});
    // Missing file, bad slot.
    SetSlotHostPath(4, folder_ + "/none.skx");
    EXPECT_EQ(ReadCardFromFile(4, 1, 0, &depth, &version, &resArea, &card), -1);
    EXPECT_EQ(ReadCardFromFile(kFileSlotCount, 1, 0, &depth, &version, &resArea, &card), -1);
}

TEST_F(StackReadersTest, ReadCardFromFileChecksEveryLengthItSkips) {
    sb::Built b = sb::Build(sb::SmallStack());
    int16_t depth = 0, version = 0;
    uint32_t resArea = 0;
    Handle card = 0;
    // The first card's length too long, too short, and past the file: the
    // third card cannot be reached and nothing is read outside the file.
    for (uint32_t bad : {uint32_t(b.bytes.size()), 99u, 0xFFFFFFFFu, 0u}) {
        sb::Bytes bytes = b.bytes;
        PutBE32(&bytes[b.cardOffsets[0] + 2], bad);
        SetSlotHostPath(4, Put("d" + std::to_string(bad) + ".skx", bytes));
        EXPECT_EQ(ReadCardFromFile(4, 3, 0, &depth, &version, &resArea, &card), -1) << bad;
        EXPECT_EQ(card, 0u);
    }
    // Cut inside the last card.
    sb::Bytes cut(b.bytes.begin(), b.bytes.begin() + long(b.cardOffsets[2] + 50));
    SetSlotHostPath(4, Put("cut.skx", cut));
    EXPECT_EQ(ReadCardFromFile(4, 3, 0, &depth, &version, &resArea, &card), -1);
    // Damage counts once the search reaches it: card 2 lies wholly before the cut, so it still
    // reads from the same file.
    ASSERT_EQ(ReadCardFromFile(4, 2, 0, &depth, &version, &resArea, &card), 0);
    DisposeCard(card);
}

TEST_F(StackReadersTest, HomeStackNamesRunToTheStar) {
    std::vector<std::string> names;
    char name[kHomeStackNameSize];
    // Each call returns the index for the next one and 0 past the end: entry 24 returns 25, and 25
    // returns 0 with no name to keep.
    for (int i = 1; (i = GetHomeStackName(i, name)) != 0;) names.push_back(name);
    ASSERT_EQ(names.size(), 24u);
    EXPECT_EQ(names.front(), "Home.skx");
    // The literal is split because a hex escape takes in as many hex digits as follow, and the c
    // after ED is one of them.
    EXPECT_EQ(names[13],
              "In\xED"
              "cio2.skx");
    EXPECT_EQ(names.back(), "PilaBase.skx");
    EXPECT_EQ(GetHomeStackName(0, name), 0);
    EXPECT_EQ(GetHomeStackName(25, name), 0);
    // The failed call empties the buffer, so the last good name cannot be taken for a result.
    EXPECT_STREQ(name, "");
}

TEST_F(StackReadersTest, FindHomeStackLooksBesideSlotOne) {
    // This file is not created. The search needs just the folder part of slot 1's path.
    SetSlotHostPath(1, folder_ + "/current.skx");
    EXPECT_EQ(FindHomeStack(), 0);
    EXPECT_EQ(gHomeStackKnown, 0);
    // The first name of the list that exists wins, its case ignored.
    Put("pila base", sb::Build(sb::SmallStack()).bytes);
    // Written second but found first, since the order of the list decides and not the order of the
    // files.
    Put("HOME STACK", sb::Build(sb::SmallStack()).bytes);
    // A card id left from an earlier home stack; finding a home stack must clear it.
    gHomeCardID = 7;
    EXPECT_EQ(FindHomeStack(), 1);
    EXPECT_EQ(gHomeCardID, 0);
    EXPECT_EQ(gHomeStackKnown, 1);
    // Slot 13 takes the list's spelling of the name, not the capitals used on disk.
    EXPECT_STREQ(gFileSlots[13].name, "Home Stack");
    EXPECT_EQ(std::string(gFileSlots[13].path), WindowsPath(folder_) + "\\Home Stack");
}

TEST_F(StackReadersTest, OpenStackAtPathTakesThePathThenTheHomeStackThenAsks) {
    std::string stack = Put("given.skx", sb::Build(sb::SmallStack()).bytes);
    OpenStackAtPath(WindowsPath(stack).c_str());
    EXPECT_EQ(CountCards(), 3);
    EXPECT_EQ(gCurCardID, 1);
    EXPECT_STREQ(gFileSlots[1].name, "given.skx");
    // A missing path: the home stack beside slot 1's file.
    sb::Stack home = sb::SmallStack();
    // One card fewer than the first stack, so that a count of 2 shows which file was opened.
    home.cards.pop_back();
    Put("Home.skx", sb::Build(home).bytes);
    // Slot 1 still names given.skx from the first open, and so this folder is the one searched.
    // Falling back to the home stack is not reported as an error.
    OpenStackAtPath(WindowsPath(folder_ + "/missing.skx").c_str());
    EXPECT_EQ(CountCards(), 2);
    EXPECT_STREQ(gFileSlots[1].name, "Home.skx");
    EXPECT_EQ(gHomeStackKnown, 1);
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(StackReadersTest, OpenStackAtPathWithoutAnyStackAsksTheUser) {
    SetSlotHostPath(1, folder_ + "/current.skx");
    std::string chosen = Put("chosen.skx", sb::Build(sb::SmallStack()).bytes);
    PushStackFileDialogAnswer(WindowsPath(chosen).c_str());
    OpenStackAtPath("");
    EXPECT_EQ(CountCards(), 3);
    EXPECT_STREQ(gFileSlots[1].name, "chosen.skx");
    // Cancelled: a new empty stack.
    DiscardStack();
    CloseStackResources(0);
    // The first open moved slot 1 to the chosen file, so the slot is set up again. A null path,
    // like the empty one before, goes on to the search and then to the dialog.
    SetSlotHostPath(1, folder_ + "/current.skx");
    PushStackFileDialogAnswer("");
    OpenStackAtPath(nullptr);
    EXPECT_EQ(CountCards(), 1);
    EXPECT_EQ(GetFirstObjOffset(GetCardByIndex(1)), GetHandlSize(GetCardByIndex(1)) - 4);  // no objects
}

TEST_F(StackReadersTest, LoadingOverTheHomeStackNotesItsCard) {
    std::string home = Put("Home.skx", sb::Build(sb::SmallStack()).bytes);
    std::string other = Put("other.skx", sb::Build(sb::SmallStack()).bytes);
    SetSlotHostPath(1, home);
    ASSERT_EQ(LoadStack(), 0);
    // LoadStack is called directly here, so the test itself sets the stack name and current card
    // that the next load looks at when it notes the card being left.
    SetStackNameFromSlot();
    gCurCard = GetCardByID(2);
    gCurCardID = 2;
    SetSlotHostPath(1, other);
    ASSERT_EQ(LoadStack(), 0);
    EXPECT_EQ(gHomeCardID, 2);
    // Leaving a stack that is not the home stack changes nothing.
    SetStackNameFromSlot();
    gCurCardID = 3;
    SetSlotHostPath(1, home);
    ASSERT_EQ(LoadStack(), 0);
    // The card left was 3, in a stack with another name. Had the load noted it regardless, this
    // would be 3.
    EXPECT_EQ(gHomeCardID, 2);
}

TEST_F(StackReadersTest, LoadStackClearsThePasteNoteAndRestoresTheCursor) {
    win::HCURSOR arrow = win::LoadCursor(0, win::IDC_ARROW);
    win::SetCursor(arrow);
    gObjectPasted = 1;
    ASSERT_EQ(Load(sb::SmallStack()), 0);
    EXPECT_EQ(gObjectPasted, 0);
    EXPECT_EQ(win::GetCursor(), arrow);
    // A refused file restores it as well.
    sb::Stack s = sb::SmallStack();
    // A refusal leaves the load early, so the cursor has to be put back on that way out too.
    s.version = 3;
    EXPECT_EQ(Load(s), -12);
    EXPECT_EQ(win::GetCursor(), arrow);
}

// Some settings are carried into a new header and others start afresh. The experienced user mark,
// the extra clicks setting (flag 0x02), the present mode and the present flags carry over. The
// lock and autosave go back to 0 in both the header and the globals, and timers are switched on
// again.
TEST_F(StackReadersTest, NewHeadersTakeThePlayersSettings) {
    gAdvancedUser = 1;
    gIgnoreExtraClicks = 1;
    gStackLocked = 1;
    gAutoSave = 1;
    gTimersOn = 0;
    gPresentMode = 2;
    gPresentFlags = 0x04;
    gPresentValue = 9;
    Handle h = NewStackHeader();
    ASSERT_NE(h, 0u);
    EXPECT_EQ(Native16(h, stack_header::kExperiencedUser), 1);
    EXPECT_EQ(Native16(h, stack_header::kFlags), 0x02);
    EXPECT_EQ(Native16(h, stack_header::kPresentMode), 2);
    EXPECT_EQ(Native16(h, stack_header::kPresentFlags), 0x04);
    EXPECT_EQ(Native16(h, stack_header::kPresentValue), 0);
    EXPECT_EQ(Native16(h, stack_header::kLocked), 0);
    EXPECT_EQ(Native16(h, stack_header::kAutoSave), 0);
    EXPECT_EQ(gStackLocked, 0);
    EXPECT_EQ(gAutoSave, 0);
    EXPECT_EQ(gTimersOn, 1);
    DisposeHandle(h);
    gAdvancedUser = 0;
    gIgnoreExtraClicks = 0;
    h = NewStackHeader();
    EXPECT_EQ(Native16(h, stack_header::kExperiencedUser), 0);
    EXPECT_EQ(Native16(h, stack_header::kFlags), 0);
    DisposeHandle(h);
    // A new stack takes the colour of mode 2 and marks the caption frame.
    gObjectPasted = 1;
    ASSERT_EQ(NewStack(0), 0);
    // 0x04 from the settings with 0x01 added gives 0x05. NewStackHeader alone had left the flags
    // at 0x04 and the value at 0.
    EXPECT_EQ(Native16(gStackHeader, stack_header::kPresentFlags), 0x05);
    EXPECT_EQ(Native16(gStackHeader, stack_header::kPresentValue), 9);
    EXPECT_EQ(gObjectPasted, 0);
    gPresentMode = 3;
    ASSERT_EQ(NewStack(0), 0);
    // The value of 9 is still set in the global, but mode 3 does not take it.
    EXPECT_EQ(Native16(gStackHeader, stack_header::kPresentValue), 0);
    // Globals outlast a test in the same process, so the present settings are put back for
    // whichever test runs next.
    gPresentMode = 0;
    gPresentFlags = 0;
    gPresentValue = 0;
}

TEST_F(StackReadersTest, ReadResAreaOffsetOfASlot) {
    sb::Built b = sb::Build(sb::SmallStack());
    SetSlotHostPath(3, Put("x.skx", b.bytes));
    EXPECT_EQ(ReadResAreaOffset(3), b.resAreaOffset);
    Put("short.skx", sb::Bytes(63, 0));
    SetSlotHostPath(3, files_.back());
    EXPECT_EQ(ReadResAreaOffset(3), 0u);
    SetSlotHostPath(3, folder_ + "/none.skx");
    EXPECT_EQ(ReadResAreaOffset(3), 0u);
    // Slot numbers just outside both ends of the range give 0 and do not index the slot table.
    EXPECT_EQ(ReadResAreaOffset(-1), 0u);
    EXPECT_EQ(ReadResAreaOffset(kFileSlotCount), 0u);
}

TEST_F(StackReadersTest, OpenSlotResFileOpensOtherStacksOnly) {
    sb::Built b = sb::Build(sb::SmallStack());
    std::string other = Put("other.skx", b.bytes);
    SetSlotHostPath(3, other);
    int ref = OpenSlotResFile(3);
    ASSERT_NE(ref, 0);
    EXPECT_EQ(CurResFile(), ref);
    // Offsets inside the resource area count from its start within the stack file, so the record's
    // base has to match where the builder placed it.
    EXPECT_EQ(GetResFileRec(ref)->base, b.resAreaOffset);
    EXPECT_EQ(HandleBytes(GetResource(sb::Type("Snd "), 128)), sb::Bytes(5, 0x55));
    CloseResFile(ref);
    // The open stack's own file, or a file that is not a stack: an empty
    // record for the file, current.
    SetSlotHostPath(1, other);
    // Slots 1 and 3 now name the same file. The result is still a valid reference that the caller
    // must close, not 0.
    int empty = OpenSlotResFile(3);
    ASSERT_NE(empty, 0);
    EXPECT_EQ(CurResFile(), empty);
    EXPECT_EQ(GetResFileRec(empty)->count, 0u);
    EXPECT_EQ(CountResources(sb::Type("Snd ")), 0);
    CloseResFile(empty);
    // These are the bytes of a good stack under another extension, so the empty record comes from
    // the file's name and not from its contents.
    SetSlotHostPath(3, Put("sound.wav", b.bytes));
    empty = OpenSlotResFile(3);
    ASSERT_NE(empty, 0);
    EXPECT_EQ(GetResFileRec(empty)->count, 0u);
    CloseResFile(empty);
    EXPECT_EQ(OpenSlotResFile(kFileSlotCount), 0);
}

TEST_F(StackReadersTest, SamplesFileBesideTheProgram) {
    // The program file need not exist; the samples are looked for in the folder of its path.
    SetSlotHostPath(kProgramSlot, folder_ + "/player.dll");
    EXPECT_EQ(OpenSamplesFile(), 0);
    EXPECT_EQ(Alerts(), std::vector<int>{kStrSamplesNotFound});
    ClearAlerts();
    Put("Samples.skx", sb::Build(sb::SmallStack()).bytes);
    int ref = OpenSamplesFile();
    ASSERT_NE(ref, 0);
    EXPECT_EQ(CountResources(sb::Type("Snd ")), 1);
    EXPECT_TRUE(Alerts().empty());
    CloseResFile(ref);
}

}  // namespace
