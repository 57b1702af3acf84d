// The resource store: the map of a resource area, lazy reads, additions,
// removal, unique ids, compaction and several open files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "document/card_list.h"
#include "document/resource_store.h"
#include "document/stack_resources.h"
#include "host/file_slots.h"
#include "objects/action_record.h"
#include "platform/byte_order.h"
#include "platform/win/headless/headless.h"
#include "platform/win/system/memory.h"
#include "string_ids.h"
#include "support/document_fixture.h"
#include "support/temp_folder.h"

namespace sb = stack_builder;

namespace {

constexpr uint32_t kSnd = sb::Type("Snd ");
constexpr uint32_t kIcon = sb::Type("Icon");

// Tests work either on the resources of a loaded stack, through LoadWith, or on a scratch file
// that they open themselves. Both kinds use the store's global state, so a test that loads twice
// discards the stack and closes its resources in between.
class ResourceStoreTest : public DocumentTest {
protected:
    void TearDown() override {
        if (buffer_) win::GlobalFree(buffer_);
        DocumentTest::TearDown();
    }
    // The data counts up from the id, so id 5 with three bytes holds 5, 6, 7. A test gets the
    // expected bytes of a resource by calling this again with the same id and size.
    static sb::Resource Res(uint32_t type, uint16_t id, size_t size, const char* name = "") {
        sb::Resource r;
        r.type = type;
        r.id = id;
        r.name = name;
        r.data.resize(size);
        for (size_t i = 0; i < size; ++i) r.data[i] = uint8_t(id + i);
        return r;
    }
    // A stack with the given resources, loaded; its built form.
    sb::Built LoadWith(const std::vector<sb::Resource>& resources, uint32_t lastResID = 0) {
        sb::Stack s;
        s.AddCard(1);
        s.resources = resources;
        s.lastResID = lastResID << 16;  // the store reads the first two bytes
        sb::Built b = sb::Build(s);
        EXPECT_EQ(Load(b.bytes), 0);
        return b;
    }
    static Handle Data(const std::vector<uint8_t>& bytes) {
        Handle h = NewHandle(uint32_t(bytes.size()));
        HandleLock l(h);
        // An empty vector may give a null data pointer, which memcpy must not be handed even for
        // zero bytes.
        if (!bytes.empty()) std::memcpy(l.get(), bytes.data(), bytes.size());
        return h;
    }
    // Asks the host's file system for the length, so it shows what was really written and not what
    // the store's record believes. It gives -1 when the path does not map or the file is not
    // there.
    static long HostFileLength(const FileSlot& slot) {
        char host[1024];
        struct stat st;
        if (!MapToHostPath(slot.path, host, sizeof host) || stat(host, &st) != 0) return -1;
        return long(st.st_size);
    }
    // The block begins with its capacity as a native 32-bit number. The fixture remembers only one
    // block for TearDown, so a test that needs a second one must free the first and clear buffer_
    // itself.
    win::HGLOBAL Buffer(uint32_t capacity) {
        buffer_ = win::GlobalAlloc(win::GHND, capacity + 8);
        auto* p = static_cast<uint8_t*>(win::GlobalLock(buffer_));
        PutNative32(p, capacity);
        win::GlobalUnlock(buffer_);
        return buffer_;
    }
    static std::vector<uint8_t> Bytes(Handle h) { return HandleBytes(h); }

    win::HGLOBAL buffer_ = 0;
    swtest::ScopedTmpdir tmp_;  // scratch resource files
};

// Both sizes come to 76 bytes: five data bytes are padded to eight, and 68 more go before them as
// the blob's header. The reads below must still give the unpadded five bytes.
TEST_F(ResourceStoreTest, AFiveByteResourceTakesSeventySixBytes) {
    sb::Built b = LoadWith({Res(kSnd, 1, 5), Res(kSnd, 2, 8)});
    ASSERT_EQ(b.blobOffsets.size(), 2u);
    EXPECT_EQ(b.blobOffsets[1] - b.blobOffsets[0], 76u);
    EXPECT_EQ(GetResFileDataSize(gStackResFile), 76u + 76u);
    Handle h = GetResource(kSnd, 2);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(Bytes(h), Res(kSnd, 2, 8).data);
    EXPECT_EQ(Bytes(GetResource(kSnd, 1)), Res(kSnd, 1, 5).data);
    // Added to a scratch file, the same resource grows the file by 76.
    int scratch = OpenScratchResFile();
    ASSERT_NE(scratch, 0);
    ResFileRec* r = GetResFileRec(scratch);
    long before = HostFileLength(r->slot);
    uint16_t id = 0;
    ASSERT_EQ(AddResource(Data({1, 2, 3, 4, 5}), 0, kSnd, &id, PStr("Five").data()), 0);
    EXPECT_EQ(HostFileLength(r->slot) - before, 76);
    EXPECT_EQ(id, 0);  // callers learn the id from GetResInfo
}

// A damaged blob is found when it is read, not when the file is opened. The open raises no alert
// and the map still counts the resource; its read gives 0 and one alert, while the other resource
// reads normally.
TEST_F(ResourceStoreTest, ADamagedBlobHeaderCostsOnlyItsOwnRead) {
    struct Case {
        const char* what;
        uint32_t field;  // in the first blob's header
        uint32_t value;
    };
    // Field 44 holds the data size and 48 the offset of the next blob. The first blob has room for
    // eight data bytes, so a size of 9 reaches one byte into its neighbour.
    for (const Case& c : std::vector<Case>{{"size past next", 44, 9}, {"next past the file", 48, 0x10000}}) {
        SCOPED_TRACE(c.what);
        sb::Stack s;
        s.AddCard(1);
        // A next past the file is only a read's matter for the last blob:
        // no header follows it.
        bool last = c.field == 48;
        s.resources = {Res(kSnd, 1, 8), Res(kIcon, 2, 4)};
        // The sound is the resource read as damaged in both cases, so it changes places with the
        // icon when the last blob is the one to spoil.
        if (last) std::swap(s.resources[0], s.resources[1]);
        sb::Built b = sb::Build(s);
        size_t damaged = b.blobOffsets[last ? 1 : 0];
        PutBE32(&b.bytes[damaged + c.field], c.value);
        ASSERT_EQ(Load(b.bytes), 0);
        EXPECT_TRUE(Alerts().empty());
        EXPECT_EQ(CountResources(kSnd), 1);
        EXPECT_EQ(GetResource(kSnd, 1), 0u);
        EXPECT_EQ(Alerts(), std::vector<int>{kStrIoError});
        EXPECT_EQ(Bytes(GetResource(kIcon, 2)), Res(kIcon, 2, 4).data);
        DiscardStack();
        CloseStackResources(0);
        // The next case starts by expecting no alerts, so this case's alert must go.
        ClearAlerts();
    }
}

TEST_F(ResourceStoreTest, LookupsByIdIndexAndName) {
    LoadWith({Res(kSnd, 5, 3, "Bell"), Res(kIcon, 6, 4), Res(kSnd, 7, 2, "Horn")});
    EXPECT_EQ(CountResources(kSnd), 2);
    EXPECT_EQ(CountResources(kIcon), 1);
    // Indexes start at 1 and count within one type: the second sound is id 7, though an icon
    // stands between the two. Index 0 and an index past the count give 0.
    EXPECT_EQ(Bytes(GetIndResource(kSnd, 2)), Res(kSnd, 7, 2).data);
    EXPECT_EQ(GetIndResource(kSnd, 3), 0u);
    EXPECT_EQ(GetIndResource(kSnd, 0), 0u);
    // Names match without regard to case, but only within the type asked for, so the icon lookup
    // below finds no Bell.
    EXPECT_EQ(Bytes(GetNamedResource(kSnd, PStr("bELL").data())), Res(kSnd, 5, 3).data);
    EXPECT_EQ(GetNamedResource(kIcon, PStr("Bell").data()), 0u);
    EXPECT_EQ(GetResIndex(gStackResFile, kSnd, 7), 2);
    EXPECT_EQ(GetResSize(gStackResFile, kIcon, 6), 4u);
    EXPECT_EQ(GetResource(kIcon, 5), 0u);
    // The same handle is returned while it is loaded.
    EXPECT_EQ(GetResource(kSnd, 5), GetResource(kSnd, 5));
}

TEST_F(ResourceStoreTest, LoadFlagOffGivesEmptyHandlesWithInfo) {
    LoadWith({Res(kSnd, 5, 3, "Bell")});
    // The load flag is shared by later reads, so it is set back right after the one lookup that
    // needs it off.
    SetResLoad(0);
    Handle h = GetResource(kSnd, 5);
    SetResLoad(1);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(GetHandlSize(h), 0u);
    // The attributes start at 1 so that the 0 expected below proves they were written.
    uint32_t type = 0, attributes = 1;
    uint16_t id = 0;
    uint8_t name[256] = {};
    ASSERT_EQ(GetResInfo(h, &type, &id, name, &attributes), 0);
    EXPECT_EQ(type, kSnd);
    EXPECT_EQ(id, 5);
    // The name comes back with a length byte in front, which makes five bytes for Bell.
    EXPECT_EQ(std::vector<uint8_t>(name, name + 5), PStr("Bell"));
    EXPECT_EQ(attributes, 0u);
    // With the flag on again the data is read in place of the empty handle.
    EXPECT_EQ(Bytes(GetResource(kSnd, 5)), Res(kSnd, 5, 3).data);
    EXPECT_EQ(GetResInfo(12345, &type, &id, name, &attributes), 16);
}

// An id is taken when a resource of whatever type has it. From a last id of 0 the search passes 1,
// a sound, and 2, an icon, and gives 3; the next starts behind 3, passes 4 and gives 5.
TEST_F(ResourceStoreTest, UniqueIdSkipsTakenIdsAndWraps) {
    LoadWith({Res(kSnd, 1, 1), Res(kIcon, 2, 1), Res(kSnd, 4, 1)});
    ResFileRec* r = GetResFileRec(gStackResFile);
    EXPECT_EQ(r->lastID, 0);
    EXPECT_EQ(UniqueID(r), 3);
    EXPECT_EQ(UniqueID(r), 5);
    DiscardStack();
    CloseStackResources(0);
    LoadWith({Res(kSnd, 65535, 1), Res(kIcon, 1, 1)}, 65534);
    r = GetResFileRec(gStackResFile);
    // The search goes on from 65534: 65535 is taken, 0 is not given out, 1 is taken, and so the
    // answer is 2.
    EXPECT_EQ(UniqueID(r), 2);
}

TEST_F(ResourceStoreTest, UniqueIdWritesTheLastIdAndAnswersZeroWhenFull) {
    LoadWith({Res(kSnd, 1, 1)});
    ResFileRec* r = GetResFileRec(gStackResFile);
    EXPECT_EQ(UniqueID(r), 2);
    // A second open of the same file reads the last id from disk, which shows that UniqueID wrote
    // it and did not only change the record.
    int reopened = OpenStackResFile(&gFileSlots[1], r->base);
    ASSERT_NE(reopened, 0);
    EXPECT_EQ(GetResFileRec(reopened)->lastID, 2);
    CloseResFile(reopened);
    // Every id in use: nothing to give, and the loop ends.
    r = GetResFileRec(gStackResFile);
    // The made-up entries take ids 2 to 65535 beside the real id 1, so none is left. The counter
    // is 32 bits wide because a 16-bit one would wrap and never end the loop.
    for (uint32_t id = 2; id <= 65535; ++id) {
        BlobInfo e{};
        e.type = kIcon;
        e.id = uint16_t(id);
        r->map.push_back(e);
    }
    EXPECT_EQ(UniqueID(r), 0);
    // The made-up entries have no blobs behind them, so they leave the map before the file is
    // closed.
    r->map.resize(1);
}

TEST_F(ResourceStoreTest, RemoveThenCompact) {
    int ref = OpenScratchResFile();
    ASSERT_NE(ref, 0);
    ResFileRec* r = GetResFileRec(ref);
    // Resource n holds 10 * n bytes of value n, so both its length and its content tell which one
    // was read. The id is passed as the loop's own counter, which works because the store leaves
    // it unchanged.
    for (uint16_t id = 1; id <= 3; ++id) {
        ASSERT_EQ(AddResource(Data(std::vector<uint8_t>(10 * id, uint8_t(id))), 0, kSnd, &id, nullptr), 0);
    }
    long full = HostFileLength(r->slot);
    RemoveResource(kSnd, 2);
    EXPECT_EQ(CountResources(kSnd), 2);
    // Removing hides the entry from counts and lookups at once, but the record's count still
    // includes it until the file is compacted.
    EXPECT_EQ(r->count, 3u);
    EXPECT_EQ(Bytes(GetIndResource(kSnd, 2)), std::vector<uint8_t>(30, 3));
    EXPECT_EQ(GetResource(kSnd, 2), 0u);
    ASSERT_EQ(CompactResFile(ref, r->base, Buffer(16)), 0);
    EXPECT_EQ(r->count, 2u);
    // The file loses just the removed blob: its 68-byte header and 20 data bytes, which need no
    // padding.
    EXPECT_EQ(HostFileLength(r->slot), full - 68 - 20);
    // Read back from the file at their new places.
    ReleaseResource(GetResource(kSnd, 1));
    ReleaseResource(GetResource(kSnd, 3));
    EXPECT_EQ(Bytes(GetResource(kSnd, 1)), std::vector<uint8_t>(10, 1));
    EXPECT_EQ(Bytes(GetResource(kSnd, 3)), std::vector<uint8_t>(30, 3));
    // And a reopened map agrees.
    FileSlot slot = r->slot;
    int again = OpenResFile(&slot, r->base, 64, 68);
    ASSERT_NE(again, 0);
    EXPECT_EQ(GetResFileRec(again)->count, 2u);
    EXPECT_EQ(Bytes(GetResource(kSnd, 3)), std::vector<uint8_t>(30, 3));
    CloseResFile(again);
}

TEST_F(ResourceStoreTest, CompactTowardsTheEndKeepsEveryBlob) {
    // The small buffer is shorter than one 68-byte header and the large one is longer than all
    // four blobs together.
    for (uint32_t capacity : {16u, 4096u}) {
        SCOPED_TRACE(capacity);
        int ref = OpenScratchResFile();
        ASSERT_NE(ref, 0);
        ResFileRec* r = GetResFileRec(ref);
        for (uint16_t id = 1; id <= 4; ++id)
            ASSERT_EQ(AddResource(Data(std::vector<uint8_t>(7 * id, uint8_t(0x10 + id))), 0, kSnd, &id, nullptr), 0);
        RemoveResource(kSnd, 1);
        // The removed first blob took 68 + 8 = 76 bytes, so the first one kept moves from 76 to
        // 100 bytes past the old base. Moving towards the end, a copy made front to back could
        // overwrite bytes not yet moved.
        uint32_t newBase = r->base + 100;
        ASSERT_EQ(CompactResFile(ref, newBase, Buffer(capacity)), 0);
        win::GlobalFree(buffer_);
        // Cleared after the free so that TearDown does not free the same block again.
        buffer_ = 0;
        EXPECT_EQ(r->count, 3u);
        EXPECT_EQ(r->map.front().offset, newBase);
        for (uint16_t id = 2; id <= 4; ++id) {
            ReleaseResource(GetResource(kSnd, id));
            EXPECT_EQ(Bytes(GetResource(kSnd, id)), std::vector<uint8_t>(7 * id, uint8_t(0x10 + id)));
        }
        CloseResFile(ref);
    }
}

TEST_F(ResourceStoreTest, TwoOpenFilesAndTheCurrentOne) {
    LoadWith({Res(kSnd, 5, 3)});
    int stack = gStackResFile;
    int scratch = OpenScratchResFile();
    ASSERT_NE(scratch, 0);
    // Opening a file makes it the current one; closing it below makes the stack's file current
    // again.
    EXPECT_EQ(CurResFile(), scratch);
    EXPECT_EQ(GetResource(kSnd, 5), 0u);  // lookups act on the current file only
    uint16_t id = 9;
    ASSERT_EQ(AddResource(Data({1}), 0, kSnd, &id, nullptr), 0);
    EXPECT_EQ(GetResSize(scratch, kSnd, 9), 1u);
    EXPECT_EQ(GetResSize(stack, kSnd, 9), 0u);
    // The path is copied first, since the record belongs to the open file.
    std::string scratchPath = GetResFileRec(scratch)->slot.path;
    CloseResFile(scratch);
    EXPECT_EQ(CurResFile(), stack);
    EXPECT_FALSE(FileExists(scratchPath.c_str()));  // temporary files go when closed
    EXPECT_EQ(Bytes(GetResource(kSnd, 5)), Res(kSnd, 5, 3).data);
}

TEST_F(ResourceStoreTest, ReleaseDetachAndRename) {
    LoadWith({Res(kSnd, 5, 3, "Bell")});
    Handle h = GetResource(kSnd, 5);
    DetachResource(h);
    Handle again = GetResource(kSnd, 5);
    EXPECT_NE(again, h);  // the detached handle is the caller's
    DisposeHandle(h);
    SetResName(kSnd, 5, PStr("Gong").data());
    EXPECT_NE(GetNamedResource(kSnd, PStr("gong").data()), 0u);
    // A name of 32 characters is refused as a whole, not cut short, and the resource keeps the
    // name Gong.
    std::string tooLong(32, 'x');
    SetResName(kSnd, 5, PStr(tooLong.c_str()).data());
    EXPECT_NE(GetNamedResource(kSnd, PStr("Gong").data()), 0u);
}

// A handle the map already holds is not added again: the two entries would
// each dispose it. Once detached it is the caller's and can be added.
TEST_F(ResourceStoreTest, HandleOfTheMapIsNotAddedTwice) {
    LoadWith({Res(kSnd, 5, 3)});
    win::headless::ClearScript();
    Handle h = GetResource(kSnd, 5);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(AddResource(h, 0, kIcon, nullptr, PStr("Twin").data()), 16);
    EXPECT_EQ(CountResources(kIcon), 0);
    ASSERT_EQ(win::headless::MessageBoxLog().size(), 1u);
    // A search that may only match at position 0 tests the start of the text, so the rest of the
    // message can vary.
    EXPECT_EQ(win::headless::MessageBoxLog()[0].text.rfind("Expression: owners == 0\nFile: resource_store.cpp", 0), 0u);
    DetachResource(h);
    EXPECT_EQ(AddResource(h, 0, kIcon, nullptr, PStr("Twin").data()), 0);
    EXPECT_EQ(CountResources(kIcon), 1);
    // The store takes the handle itself and makes no copy, so from here on it belongs to the map
    // again.
    EXPECT_EQ(GetNamedResource(kIcon, PStr("Twin").data()), h);
}

TEST_F(ResourceStoreTest, ActionAndHotLinkResourcesConvertOnLoad) {
    sb::Stack s = sb::SmallStack();
    ASSERT_EQ(Load(s), 0);
    Handle actn = GetResource(sb::Type("Actn"), 1);
    ASSERT_NE(actn, 0u);
    EXPECT_EQ(Native16(actn, 0), 48);
    EXPECT_EQ(Native32(actn, 12), GetHandlSize(actn));
    // A button's head is 136 bytes long, so its first action starts there; the action's own fields
    // count from that point.
    EXPECT_EQ(Native16(actn, 136), 83);
    EXPECT_EQ(Native16(actn, 136 + 16), 128);
    Handle link = GetResource(sb::Type("Hlnk"), 2);
    ASSERT_NE(link, 0u);
    EXPECT_EQ(Native16(link, 0), 3);
    EXPECT_EQ(Native16(link, 2), 4);
    EXPECT_EQ(Native16(link, 4), 5);
    EXPECT_EQ(Native16(link, 6), 3);
    std::vector<uint8_t> bytes = Bytes(link);
    EXPECT_EQ(std::string(bytes.begin() + 24, bytes.begin() + 27), "dog");
    EXPECT_EQ(std::string(bytes.begin() + 27, bytes.begin() + 32), "barks");
    // The two texts lie behind the 24-byte head without terminators, and the button follows them
    // at 24 + 3 + 5 = 32.
    uint32_t button = 24 + 3 + 5;
    EXPECT_EQ(Native16(link, button), 48);
    EXPECT_EQ(Native16(link, button + 136), 64);
    EXPECT_EQ(int16_t(Native16(link, button + 136 + 8)), 1);  // rectangle right, held order
}

// Each case spoils one length or count, or cuts the record short. The stack itself must still
// load; only the request for the resource fails, and it must not leave a handle behind.
TEST_F(ResourceStoreTest, DamagedRecordsInResourcesAreNotHandedOut) {
    struct Case {
        const char* what;
        sb::Bytes data;
        uint32_t type;
    };
    sb::Object b = sb::Button(0);
    b.Add(sb::Action(action_record::kSoundResource));
    sb::Bytes shortButton = sb::ButtonRecord(b);
    PutBE32(&shortButton[12], uint32_t(shortButton.size() + 1));
    sb::Bytes badAction = sb::ButtonRecord(b);
    // A length of 0 would keep a walk over the actions on the same spot for ever.
    PutBE32(&badAction[136 + 12], 0);
    sb::Bytes longWord = sb::HotLinkData(1, 2, "dog", "x", nullptr);
    PutBE16(&longWord[6], 200);
    sb::Bytes longSecond = sb::HotLinkData(1, 2, "dog", "x", nullptr);
    PutBE16(&longSecond[4], 0xFFFF);
    sb::Bytes noButton = sb::HotLinkData(1, 2, "dog", "x", nullptr);
    noButton[9] = 1;  // announces a button that is not there
    for (const Case& c : std::vector<Case>{{"button length", shortButton, sb::Type("Actn")},
                                           {"action length", badAction, sb::Type("Actn")},
                                           {"tiny", {0, 48}, sb::Type("Actn")},
                                           {"word length", longWord, sb::Type("Hlnk")},
                                           {"second length", longSecond, sb::Type("Hlnk")},
                                           {"missing button", noButton, sb::Type("Hlnk")},
                                           {"tiny link", {0, 1, 0}, sb::Type("Hlnk")}}) {
        SCOPED_TRACE(c.what);
        sb::Resource r;
        r.type = c.type;
        r.id = 3;
        r.data = c.data;
        // The first round lets whatever is allocated once come into being, so the count taken
        // after it compares fairly with the count after the second round.
        LoadWith({r});
        DiscardStack();
        CloseStackResources(0);
        uint32_t before = HandleCount();
        LoadWith({r});
        EXPECT_EQ(GetResource(c.type, 3), 0u);
        DiscardStack();
        CloseStackResources(0);
        EXPECT_EQ(HandleCount(), before);
    }
}

}  // namespace
