// Opening and loading stacks, and what a damaged stack does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/card_list.h"
#include "document/object_lookup.h"
#include "document/resource_store.h"
#include "document/stack_open.h"
#include "document/stack_resources.h"
#include "host/file_slots.h"
#include "platform/byte_order.h"
#include "string_ids.h"
#include "support/document_fixture.h"

namespace sb = stack_builder;

namespace {

// Runs LoadStack on file slot 1 with good and damaged bytes. The damage sweeps follow one order:
// settle the handle count, then for each variant call LoadAgain and ExpectSoundOutcome, whose
// closing Reset keeps one load's stack, resource file and alerts from reaching the next.
class StackOpenTest : public DocumentTest {
protected:
    // Loads bytes from one reused file; the load's result.
    int LoadAgain(const sb::Bytes& bytes) {
        // Empty until the first load. After that the file is rewritten in place, so slot 1 keeps
        // pointing at it and a sweep of many loads does not leave many files behind.
        if (path_.empty()) {
            path_ = WriteTemp(bytes);
            SetSlotHostPath(1, path_);
        } else {
            // Without O_TRUNC a shorter input would keep the tail of the longer one before it, and
            // a truncated stack would look whole.
            int fd = open(path_.c_str(), O_WRONLY | O_TRUNC);
            EXPECT_GE(fd, 0);
            EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
            close(fd);
        }
        return LoadStack();
    }
    // The handles left once the process-wide ones (the alerts' once-only
    // list) exist: a refused load first makes them.
    uint32_t SettledHandleCount() {
        LoadAgain({});
        Reset();
        return HandleCount();
    }
    // Needed after a refusal as well as after a good load. The alerts are cleared last, so
    // anything reported while the stack and its resource file are let go is dropped too.
    void Reset() {
        DiscardStack();
        CloseStackResources(0);
        ClearAlerts();
    }
    // Either a good load with no alert, or a refusal reported once that
    // leaves no stack; nothing left behind either way.
    void ExpectSoundOutcome(int rc, uint32_t handlesBefore, bool mustFail) {
        // Copied before the walks below, because reading a damaged resource there can add alerts
        // of its own that say nothing about the load.
        std::vector<int> alerts = Alerts();
        // With mustFail false either outcome is accepted, and the return code picks which set of
        // checks applies.
        if (mustFail) { EXPECT_NE(rc, 0); }
        // A card below the minimum size asks first; the answer is Yes.
        if (!alerts.empty() && alerts[0] == kStrConvertToMinimumSize) alerts.erase(alerts.begin());
        if (rc == 0) {
            // Only a damaged 'Actn' or 'Hlnk' resource, read by the open's
            // scan for module records, is reported, as a failed read.
            for (int id : alerts) EXPECT_EQ(id, kStrIoError);
            EXPECT_GT(CountCards(), 0);
            // Every object of every card can be walked.
            for (int i = 1; i <= CountCards(); ++i) {
                ObjectScan scan;
                BeginObjectScan(&scan, GetCardByIndex(i), 1);
                uint8_t* r;
                // The empty loop is itself the check: on a card built from damaged lengths the
                // walk has to come to an end without running off the record.
                while (NextObject(&scan, &r, 1)) {}
                EndObjectScan(&scan, GetCardByIndex(i));
            }
            // The results are ignored, since a damaged resource may give a null handle. What
            // matters is that reading returns, and that the handle count below still balances
            // after Reset.
            for (uint32_t type : {sb::Type("Actn"), sb::Type("Hlnk"), sb::Type("Snd ")})
                for (int i = 1; i <= CountResources(type); ++i) GetIndResource(type, i);
        } else {
            EXPECT_EQ(rc, -12);
            EXPECT_FALSE(alerts.empty());
            EXPECT_LE(alerts.size(), 2u);
            // A count of 1 for each id in the list means that no alert was given twice for the
            // same refusal.
            for (int id : alerts) EXPECT_EQ(std::count(alerts.begin(), alerts.end(), id), 1);
            EXPECT_EQ(gStackHeader, 0u);
            EXPECT_EQ(CountCards(), 0);
            EXPECT_EQ(gStackResFile, 0);
        }
        Reset();
        EXPECT_EQ(HandleCount(), handlesBefore);
    }
    // The resource a damaged blob header describes cannot be read: the read
    // fails with the I/O alert, and fails again the next time.
    void ExpectBlobRefused(const sb::Bytes& bytes, size_t blob) {
        // Type and id come from the header bytes themselves, big-endian at offsets 0 and 4, so the
        // helper works for whichever blob the caller damaged.
        uint32_t type = GetBE32(&bytes[blob]);
        uint16_t id = GetBE16(&bytes[blob + 4]);
        ClearAlerts();
        EXPECT_EQ(GetResource(type, id), 0u);
        // The second read shows that the first failure left no entry behind that would pass for a
        // loaded resource. The two alerts expected below confirm that the file was tried twice.
        EXPECT_EQ(GetResource(type, id), 0u);
        EXPECT_EQ(Alerts(), (std::vector<int>{kStrIoError, kStrIoError}));
        ClearAlerts();
    }
    std::string path_;
};

TEST_F(StackOpenTest, SmallStackLoadsWhole) {
    ASSERT_EQ(Load(sb::SmallStack()), 0);
    EXPECT_TRUE(Alerts().empty());
    EXPECT_EQ(CountCards(), 3);
    EXPECT_NE(gStackResFile, 0);
    EXPECT_EQ(CountResources(sb::Type("Snd ")), 1);
    EXPECT_EQ(HandleBytes(GetResource(sb::Type("Snd "), 128)), sb::Bytes(5, 0x55));
    uint32_t offset = 0;
    Handle card = 0;
    // The search covers the whole stack and hands back the card holding the object, here the one
    // with id 3, although no card has been made current.
    EXPECT_EQ(FindObject(48, 30, &card, &offset), 1);
    EXPECT_EQ(card, GetCardByID(3));
}

// Each case changes one 16-bit word of an otherwise good file, so the alert can be put down to
// that word. Several cases sit on both sides of a limit: at offset 6, 255 loads and 256 is
// refused; version 4 loads, 3 is too old and 6 too new. The words are read as signed: 0xFFF0 is
// version -16, hence too old, and depth 0xFFFF is -1, which loads.
TEST_F(StackOpenTest, ImplausibleHeadersAreRefused) {
    struct Case {
        const char* what;
        uint32_t offset;
        uint16_t value;
        int alert;  // 0: loads
    };
    for (const Case& c : std::vector<Case>{{"card count 0", 4, 0, kStrNotAStack},
                                           {"width 0", 56, 0, kStrNotAStack},
                                           {"height 0", 58, 0, kStrNotAStack},
                                           {"version 0", 8, 0, kStrNotAStack},
                                           {"version 256", 8, 256, kStrNotAStack},
                                           {"word at 6 above 255", 6, 256, kStrNotAStack},
                                           {"word at 6 at 255", 6, 255, 0},
                                           {"depth 33", 16, 33, kStrNotAStack},
                                           {"negative depth", 16, 0xFFFF, 0},
                                           {"negative version", 8, 0xFFF0, kStrStackTooOld},
                                           {"depth 1", 16, 1, kStrBlackAndWhiteStack},
                                           {"version 6", 8, 6, kStrStackTooNew},
                                           {"version 3", 8, 3, kStrStackTooOld},
                                           {"version 4", 8, 4, 0}}) {
        SCOPED_TRACE(c.what);
        sb::Bytes bytes = sb::Build(sb::SmallStack()).bytes;
        PutBE16(&bytes[c.offset], c.value);
        int rc = LoadAgain(bytes);
        if (c.alert == 0) {
            EXPECT_EQ(rc, 0);
            EXPECT_TRUE(Alerts().empty());
        } else {
            EXPECT_EQ(rc, -12);
            EXPECT_EQ(Alerts(), std::vector<int>{c.alert});
            EXPECT_EQ(gStackHeader, 0u);
        }
        Reset();
    }
    sb::Bytes bytes = sb::Build(sb::SmallStack()).bytes;
    // A 32-bit field, so it cannot go in the table of 16-bit words. 65537 is 0x10001, whose low
    // half is 1: a check made after narrowing to 16 bits would let it through.
    PutBE32(&bytes[64], 65537);
    EXPECT_EQ(LoadAgain(bytes), -12);
    EXPECT_EQ(Alerts(), std::vector<int>{kStrNotAStack});
}

TEST_F(StackOpenTest, SmallCardsAskToBeEnlarged) {
    sb::Stack s = sb::SmallStack();
    // 30 x 30 is larger than the 20 x 20 minimum window set below and still asks, so a small
    // window minimum is not the limit that counts.
    s.cardWidth = 30;
    s.cardHeight = 30;
    SetMinWindowSize(20, 20);
    // Answers are queued before the load that asks for them; here the refusal of the enlargement
    // becomes a refusal of the stack.
    PushAlertAnswer(2);  // No
    EXPECT_EQ(Load(s), -12);
    EXPECT_EQ(Alerts(), std::vector<int>{kStrConvertToMinimumSize});
    Reset();
    PushAlertAnswer(1);  // Yes
    EXPECT_EQ(Load(s), 0);
    EXPECT_EQ(Alerts(), std::vector<int>{kStrConvertToMinimumSize});
    Reset();
    // A minimum window above 40 is the minimum itself.
    SetMinWindowSize(112, 27);
    // A width of 100 would pass a limit of 40 but is under 112, while the height of 40 clears 27,
    // so the width is what brings up the question.
    s.cardWidth = 100;
    s.cardHeight = 40;
    PushAlertAnswer(2);
    EXPECT_EQ(Load(s), -12);
    EXPECT_EQ(Alerts(), std::vector<int>{kStrConvertToMinimumSize});
}

TEST_F(StackOpenTest, CardsMarkedDeletedArePurgedBeforeAnyIsShown) {
    sb::Stack s = sb::SmallStack();
    s.cards[0].flags = 0x01;
    s.cards[2].objects[0].flags |= 0x01;
    // A second, unmarked object on the same card shows that the purge takes out the marked object
    // alone and that the remaining one can still be found.
    s.cards[2].Add(sb::Button(31));
    ASSERT_EQ(Load(s), 0);
    EXPECT_EQ(CountCards(), 2);
    EXPECT_EQ(gCardCount, 2);
    EXPECT_EQ(GetCardByID(1), 0u);
    // LoadStack leaves no current card. Arriving at one is left to OpenStack, which is why the
    // purge can finish before a card is shown.
    EXPECT_EQ(gCurCard, 0u);
    uint32_t offset;
    EXPECT_EQ(FindObjectOnCard(48, 30, GetCardByID(3), &offset), 0);
    EXPECT_EQ(FindObjectOnCard(48, 31, GetCardByID(3), &offset), 1);
    Reset();
    // The header still promises three cards, so this passes the header checks and is refused
    // later, when the purge has left nothing. A header count of 0 gives kStrNotAStack instead.
    for (sb::Card& c : s.cards) c.flags = 0x01;
    EXPECT_EQ(Load(s), -12);
    EXPECT_EQ(Alerts(), std::vector<int>{kStrNoCardsRead});
}

TEST_F(StackOpenTest, OpenStackArrivesOrMakesAnEmptyStackOnce) {
    std::string good = WriteTemp(sb::Build(sb::SmallStack()).bytes);
    SetSlotHostPath(1, good);
    // With 0 the path already in slot 1 is opened; with 1, as below, the file dialog is asked
    // first.
    EXPECT_EQ(OpenStack(0), 0);
    EXPECT_EQ(GetCardID(gCurCard), 1);
    EXPECT_EQ(gCurCardID, 1);
    // A damaged stack: its alerts once each, then an empty stack.
    sb::Bytes bad = sb::Build(sb::SmallStack()).bytes;
    bad.resize(900);
    std::string damaged = WriteTemp(bad);
    char windowsPath[260];
    ASSERT_TRUE(MapFromHostPath(damaged.c_str(), windowsPath, sizeof windowsPath));
    PushStackFileDialogAnswer(windowsPath);
    EXPECT_EQ(OpenStack(1), -12);
    EXPECT_EQ(Alerts(), (std::vector<int>{kStrSomeErrorOccurred, kStrNoCardsRead}));
    // The return code reports the failed load, not the state afterwards: in spite of -12 there is
    // a usable stack of one card.
    EXPECT_EQ(CountCards(), 1);
    EXPECT_EQ(GetFirstObjOffset(GetCardByIndex(1)), GetHandlSize(GetCardByIndex(1)) - 4);  // no objects
    EXPECT_STREQ(gFileSlots[1].path, windowsPath);
    // A cancelled dialog changes nothing.
    ClearAlerts();
    Handle before = gCurCard;
    PushStackFileDialogAnswer("");
    EXPECT_EQ(OpenStack(1), 0);
    EXPECT_EQ(gCurCard, before);
    EXPECT_STREQ(gFileSlots[1].path, windowsPath);
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(StackOpenTest, MissingFileIsReportedOnce) {
    SetSlotHostPath(1, "/nonexistent/folder/stack.skx");
    // A file that cannot be opened gives -1, apart from the -12 of a file that was read and
    // refused, yet it too ends with a one-card stack.
    EXPECT_EQ(OpenStack(0), -1);
    EXPECT_EQ(Alerts(), std::vector<int>{kStrSomeErrorOccurred});
    EXPECT_EQ(CountCards(), 1);
}

TEST_F(StackOpenTest, EveryTruncationGetsAnAlert) {
    sb::Built built = sb::Build(sb::SmallStack());
    const sb::Bytes& whole = built.bytes;
    // Proves that the undamaged bytes open, so that the refusals below come from the cut. It also
    // creates the file that later loads rewrite.
    ASSERT_EQ(LoadAgain(whole), 0);
    Reset();
    uint32_t handles = SettledHandleCount();
    // A file cut inside its last resource's data still has every header.
    size_t lastBlob = built.blobOffsets.back();
    for (size_t n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        int rc = LoadAgain(sb::Bytes(whole.begin(), whole.begin() + long(n)));
        // The last blob's header takes 68 bytes. A cut at or after its end leaves the stack
        // loadable and breaks just the read of that resource's data; a cut before it must be
        // refused.
        bool opens = n >= lastBlob + 68;
        if (opens) {
            EXPECT_EQ(rc, 0);
            EXPECT_TRUE(Alerts().empty());
            if (rc == 0) ExpectBlobRefused(whole, lastBlob);
        }
        ExpectSoundOutcome(rc, handles, !opens);
        // Stops at the first bad length, since its neighbours would mostly repeat the same
        // failure.
        if (HasFailure()) break;
    }
}

TEST_F(StackOpenTest, EveryLengthFieldDamaged) {
    sb::Built built = sb::Build(sb::SmallStack());
    ASSERT_EQ(LoadAgain(built.bytes), 0);
    Reset();
    uint32_t handles = SettledHandleCount();
    for (const sb::LengthField& f : built.lengths) {
        uint32_t big = f.width == 1 ? 0xFF : 0xFFFF;
        // Three kinds of damage: nothing at all, a large value (0xFF in a one-byte field,
        // otherwise 0xFFFF), and the builder's own value that overruns what holds the field.
        for (uint32_t value : {0u, big, f.pastContainer}) {
            SCOPED_TRACE(f.what + " at " + std::to_string(f.offset) + " = " + std::to_string(value));
            sb::Bytes bytes = built.bytes;
            if (f.width == 1)
                bytes[f.offset] = uint8_t(value);
            else if (f.width == 2)
                PutBE16(&bytes[f.offset], uint16_t(value));
            else
                PutBE32(&bytes[f.offset], value);
            // Lengths inside resources only show when the resource is read,
            // and so do a blob's own size and next while its header stays
            // where the walk finds it.
            bool link = f.what.find("hot link") == 0, actn = f.what.find("'Actn'") == 0;
            bool size = f.what == "resource size", next = f.what == "resource next";
            int rc = LoadAgain(bytes);
            if (size) { EXPECT_EQ(rc, 0); }
            if ((size || next) && rc == 0) {
                // The size field lies 44 bytes into the blob header and the next field 48, so
                // subtracting gives the header's start. A blob whose size is now 0 has no data to
                // run short of, and its refusal is not asserted.
                size_t blob = f.offset - (size ? 44 : 48);
                if (GetBE32(&bytes[blob + 44]) != 0) ExpectBlobRefused(bytes, blob);
            }
            if (link || actn) {
                EXPECT_EQ(rc, 0);
                if (value != 0) {
                    EXPECT_EQ(link ? GetResource(sb::Type("Hlnk"), 2) : GetResource(sb::Type("Actn"), 1), 0u);
                }
            }
            // A nonzero wrong length in the remaining fields has to be refused. A zero may go
            // either way, as long as the outcome is sound.
            ExpectSoundOutcome(rc, handles, value != 0 && !link && !actn && !size && !next);
        }
    }
}

TEST_F(StackOpenTest, RandomByteDamageNeverEscapes) {
    sb::Bytes whole = sb::Build(sb::SmallStack()).bytes;
    uint32_t seed = 12345;
    ASSERT_EQ(LoadAgain(whole), 0);
    Reset();
    uint32_t handles = SettledHandleCount();
    for (int round = 0; round < 300; ++round) {
        sb::Bytes bytes = whole;
        for (int k = 0; k < 4; ++k) {
            // A fixed seed and unsigned arithmetic, which wraps by definition, make a failing
            // round come back the same on each run. The position and the value are taken from the
            // upper bits because the low bits of such a generator repeat quickly.
            seed = seed * 1103515245u + 12345u;
            bytes[(seed >> 8) % bytes.size()] = uint8_t(seed >> 24);
        }
        ExpectSoundOutcome(LoadAgain(bytes), handles, false);
    }
}

}  // namespace
