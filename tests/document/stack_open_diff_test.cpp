// The quick open (one read of the card area, the fix-ups led by what the
// load noted) against the plain one (a read per card, every fix-up walking
// every card): the same answer, alerts, cards, header and module lookups on
// random and damaged stacks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/card_list.h"
#include "document/picture_conversion.h"
#include "document/stack_file.h"
#include "document/stack_open.h"
#include "document/stack_resources.h"
#include "host/file_slots.h"
#include "host/preferences_file.h"
#include "objects/action_record.h"
#include "objects/button_record.h"
#include "oracles/plain_stack_load.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "random_stacks.h"
#include "support/document_fixture.h"
#include "support/temp_folder.h"

namespace sb = stack_builder;

namespace {

using namespace random_stacks;

struct Outcome {
    int rc = 0;
    std::vector<int> alerts;
    std::vector<sb::Bytes> cards;
    sb::Bytes header;
    std::string lookedFor;
    uint32_t converted = 0;
    int mac = 0;
};

class StackOpenDiffTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        // Modules are looked for beside a program in a folder of this test's
        // own: its preferences file must not meet another test's.
        SetSlotHostPath(6, programFolder_.Write("player", std::string(1, '\0')));
        for (const char* id : {"7", "8", "9"}) SetPrefString("ZEBIDs", id, (std::string("M") + id + ".zeb").c_str());
    }

    Outcome Open(const std::string& path, bool plain) {
        if (plain) gStackOpenCalls.readCardArea = PlainReadCardArea;
        ClearAlerts();
        gFileSlots[12] = FileSlot{};
        SetSlotHostPath(1, path);
        Outcome o;
        o.rc = LoadStack();
        o.alerts = Alerts();
        for (int i = 1; i <= CountCards(); ++i) o.cards.push_back(HandleBytes(GetCardByIndex(i)));
        if (gStackHeader) o.header = HandleBytes(gStackHeader);
        o.lookedFor = gFileSlots[12].name;
        o.converted = gStackConverted;
        o.mac = GetMacStackFlag();
        DiscardStack();
        CloseStackResources(0);
        ResetStackOpenCalls();
        return o;
    }

    // Opens the file both ways; whether it opened.
    bool ExpectSame(const sb::Bytes& file) {
        std::string path = WriteTemp(file);
        Outcome quick = Open(path, false), plain = Open(path, true);
        EXPECT_EQ(quick.rc, plain.rc);
        EXPECT_EQ(quick.alerts, plain.alerts);
        EXPECT_EQ(quick.cards, plain.cards);
        EXPECT_EQ(quick.header, plain.header);
        EXPECT_EQ(quick.lookedFor, plain.lookedFor);
        EXPECT_EQ(quick.converted, plain.converted);
        EXPECT_EQ(quick.mac, plain.mac);
        return quick.rc == 0;
    }

    swtest::TempFolder programFolder_;
};

const Mix kEverything{true, true, true, true};

// A record for module 8, or an 'Actn' resource whose button names module 9.
sb::Stack WithModuleResource(sb::Stack s, bool record) {
    sb::Resource r;
    if (record) {
        r.type = sb::Type("ZEBs");
        r.id = 8;
        r.data = {1, 2, 3, 4};
    } else {
        r.type = sb::Type("Actn");
        r.id = 1;
        sb::Object button = sb::Button(0);
        button.U16(button_record::kActionFlags, 0x0008)
            .Add(sb::Action(action_record::kModule).U16(action_record::kModuleID, 9));
        r.data = sb::ButtonRecord(button);
    }
    s.resources.push_back(r);
    return s;
}

TEST_F(StackOpenDiffTest, RandomStacksOpenAlikeAtEveryDisplayDepth) {
    Rng rng(1901);
    struct Case {
        int display;
        Mix mix;
    };
    const Mix kNoDeletions{false, true, true, true};
    for (const Case& c : {Case{32, kEverything}, Case{32, kNoDeletions}, Case{8, kNoDeletions}, Case{16, kEverything},
                          Case{24, kNoDeletions}}) {
        SCOPED_TRACE(c.display);
        win::SetDisplayDepth(c.display);
        for (int n = 0; n < 12; ++n) {
            sb::Stack s = RandomStack(rng, 1 + Pick(rng, 12), c.mix);
            if (int k = Pick(rng, 3)) s = WithModuleResource(s, k == 1);
            EXPECT_TRUE(ExpectSame(sb::Build(s).bytes));
        }
    }
}

TEST_F(StackOpenDiffTest, DamagedStacksOpenOrFailAlike) {
    Rng rng(1902);
    win::SetDisplayDepth(32);
    int opened = 0, refused = 0;
    for (int n = 0; n < 40; ++n) {
        sb::Built built = sb::Build(RandomStack(rng, 1 + Pick(rng, 8), kEverything));
        for (int variant = 0; variant < 5; ++variant) {
            sb::Bytes file = built.bytes;
            const size_t cards = built.cardOffsets.empty() ? 128 : built.cardOffsets[0];
            switch (variant) {
            case 0:  // a few bytes of the card area
                for (int k = 1 + Pick(rng, 4); k > 0; --k)
                    file[cards + size_t(Pick(rng, int(built.resAreaOffset - cards)))] = uint8_t(rng());
                break;
            case 1:  // cut short anywhere past the header
                file.resize(128 + size_t(Pick(rng, int(file.size()) - 128)));
                break;
            case 2: {  // a length, count or offset field one past what holds it, or anything
                const sb::LengthField& f = built.lengths[size_t(Pick(rng, int(built.lengths.size())))];
                uint32_t v = Pick(rng, 2) ? f.pastContainer : uint32_t(rng());
                if (f.width == 4)
                    PutBE32(&file[f.offset], v);
                else if (f.width == 2)
                    PutBE16(&file[f.offset], uint16_t(v));
                else
                    file[f.offset] = uint8_t(v);
                break;
            }
            case 3:  // a resource area offset that names no resource area
                PutBE32(&file[60], Pick(rng, 2) ? uint32_t(rng()) : uint32_t(128 + Pick(rng, 200)));
                break;
            default:  // more cards than the file holds
                PutBE16(&file[4], uint16_t(GetBE16(&file[4]) + 1 + Pick(rng, 3)));
            }
            (ExpectSame(file) ? opened : refused)++;
        }
    }
    // Both outcomes were exercised.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}

// A card area larger than one read of the reader's chunks, behind a header
// whose resource area offset says nothing useful.
TEST_F(StackOpenDiffTest, ACardAreaReadInChunksOpensAlike) {
    Rng rng(1903);
    win::SetDisplayDepth(32);
    sb::Stack s = RandomStack(rng, 40, kEverything);
    for (sb::Card& card : s.cards) {
        sb::Object f = sb::Field(uint16_t(card.id * 10 + 8), {0, 0, 10, 10}, "Long");
        sb::TextSub t;
        t.cardID = card.id;
        t.text = RandomBytes(rng, 20000);
        f.texts.push_back(t);
        card.Add(f);
    }
    sb::Bytes file = sb::Build(s).bytes;
    for (uint32_t offset : {0u, 129u, 0x7FFFFFFFu}) {
        SCOPED_TRACE(offset);
        sb::Bytes damaged = file;
        PutBE32(&damaged[60], offset);
        ExpectSame(damaged);
    }
}

}  // namespace
