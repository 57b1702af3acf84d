// The host entry and its table, and the object lookup most services share.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>

#include "document/card_list.h"
#include "document/object_lookup.h"
#include "host/address_tokens.h"
#include "modules/callback_block.h"
#include "modules/module_fixture.h"
#include "platform/byte_order.h"

namespace sb = stack_builder;
using namespace module_test;

namespace {

using CallBackTest = ModuleTest;

// Selectors without a table entry, for which HasCallBackService answers false. 0 is listed
// although it lies below the valid range, since the sum at the end of the test counts 0 to 163.
const std::set<int> kNull = {0,   104, 120, 121, 129, 130, 132, 133, 134, 135, 136, 137, 138, 139,
                             140, 141, 142, 143, 144, 145, 147, 153, 154, 155, 156, 157, 158};
// Selectors that have an entry whose service does nothing: HasCallBackService answers true, yet
// the block must stay unchanged.
const std::set<int> kEmpty = {8,  9,  40, 41,  45,  46,  47,  50,  51,  52,  53,  56,  60,  63,  65,  66,
                              69, 74, 76, 77,  78,  79,  80,  83,  84,  87,  88,  90,  92,  94,  95,  96,
                              97, 98, 99, 102, 103, 105, 113, 116, 119, 123, 124, 125, 126, 127, 128, 151};

// Every selector outside 1-163, every empty one and every one that does
// nothing leaves the block exactly as the caller wrote it.
TEST_F(CallBackTest, SelectorsWithoutAWorkingServiceLeaveTheBlockAsItWas) {
    Open(TwoCards({}));
    // The fixed seed gives the same block contents on each run, so a failure can be repeated.
    std::mt19937 random(17);
    int services = 0;
    for (int cmd = -1; cmd <= 170; ++cmd) {
        bool none = cmd < 1 || cmd > 163 || kNull.count(cmd);
        EXPECT_EQ(HasCallBackService(cmd), !none) << cmd;
        if (!none && !kEmpty.count(cmd)) ++services;
        // Working services are counted but not called, since random parameters would make them act
        // on nonsense.
        if (!none && !kEmpty.count(cmd)) continue;
        uint8_t before[callback_block::kSize];
        for (uint8_t& b : before) b = uint8_t(random());
        std::memcpy(gCallBackBlock, before, sizeof before);
        BlockPut16(callback_block::kCmd, uint16_t(cmd));
        // Copied again because storing the selector changed the block; the comparison is with what
        // the host was really handed. A cmd of -1 goes in as 0xFFFF.
        std::memcpy(before, gCallBackBlock, sizeof before);
        HostCallBack();
        EXPECT_EQ(std::memcmp(before, gCallBackBlock, sizeof before), 0) << cmd;
    }
    EXPECT_EQ(services, 89);
    // 27 + 48 + 89 = 164, the numbers 0 to 163. Together with the count above, this shows that no
    // selector stands in both lists.
    EXPECT_EQ(kNull.size() + kEmpty.size() + 89u, 164u);
}

TEST_F(CallBackTest, ClearingNamesTheHostEntry) {
    // A fill other than zero makes a byte that the clearing misses show up.
    std::memset(gCallBackBlock, 0xAB, callback_block::kSize);
    ClearCallBackBlock();
    uint32_t entry = BlockGet32(callback_block::kHostEntry);
    EXPECT_NE(entry, 0u);
    EXPECT_EQ(entry, GetHostCallBack());
    for (uint32_t i = 0; i < callback_block::kSize; ++i)
        if (i < callback_block::kHostEntry || i >= callback_block::kHostEntry + 4) {
            EXPECT_EQ(gCallBackBlock[i], 0) << i;
        }
}

class LookupTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        sb::Stack s;
        // Button 2 is the card's first, button 9 its second; card 5 holds
        // a button with id 2's neighbour 7 and the field "Notes".
        s.AddCard(1).Add(sb::Button(9, {0, 0, 10, 10}, "Alpha")).Add(sb::Button(2, {0, 20, 10, 30}, "Beta"));
        sb::Card& second = s.AddCard(5);
        second.name = "Second";
        second.Add(sb::Button(7, {0, 0, 10, 10}, std::string(31, 'n')))
            .Add(sb::Field(8, {0, 0, 100, 50}, "Notes"))
            .Add(sb::Graphic(11, {0, 0, 32, 16}, "Lamp"));
        Open(s);
    }
    // Lends a name as a length byte followed by its characters, so "Lamp" becomes 4, L, a, m, p.
    // The token refers to the bytes in names_, which must stay alive until the lookup. They are
    // registered once complete, because inserting may move them; a later growth of the outer
    // vector does not.
    uint32_t Name(const std::string& text) {
        names_.push_back(std::vector<uint8_t>(1, uint8_t(text.size())));
        names_.back().insert(names_.back().end(), text.begin(), text.end());
        return RegisterRange(names_.back().data(), uint32_t(names_.back().size()), kTokenRead);
    }
    // The id of the record the lookup found, 0 when none.
    uint16_t Found() {
        if (!FindObjectForModule()) return 0;
        // A successful lookup leaves the card's handle in parameter 2 and the record's offset
        // within that card in parameter 1. The id lies 2 bytes into the record.
        const uint8_t* c = DerefHandle(Param(2));
        return c ? GetNative16(c + Param(1) + 2) : 0;
    }
    std::vector<std::vector<uint8_t>> names_;
};

TEST_F(LookupTest, ByPositionIdOrName) {
    Handle first = GetCardByIndex(1), second = GetCardByIndex(2);
    struct Case {
        const char* what;
        int16_t card;
        uint16_t which;
        uint32_t kind;
        std::string name, cardName;
        uint16_t found;
        Handle searched;
    };
    // The card is 0 for the current one, -1 for a search through the cards, -2 for a card given by
    // name, and otherwise an id. With card -1 the second number is an object's id, with a definite
    // card it is a position, and 0 means by name. Position 2 on the first card finds id 2, the
    // button added last, while id 7 is found on the second card.
    const Case cases[] = {
        {"position 2 on the current card", 0, 2, 0, "", "", 2, first},
        {"id 2 anywhere", -1, 2, 0, "", "", 2, first},
        {"id 7 on another card", -1, 7, 0, "", "", 7, second},
        {"position on a card by id", 5, 1, 0, "", "", 7, second},
        {"a field by name on a named card", -2, 0, 1, "Notes", "Second", 8, second},
        {"blanks around the name", -2, 0, 1, "  Notes  ", " Second ", 8, second},
        {"a graphic by name anywhere", -1, 0, 2, "Lamp", "", 11, second},
        {"a 31-character name", -1, 0, 0, std::string(31, 'n'), "", 7, second},
        {"a 32-character name", -1, 0, 0, std::string(32, 'n'), "", 0, 0},
        {"31 characters and a blank", -1, 0, 0, std::string(31, 'n') + " ", "", 7, second},
        {"a blank name", 0, 0, 0, "   ", "", 0, 0},
        {"no such position", 0, 3, 0, "", "", 0, 0},
        {"no such card", 99, 1, 0, "", "", 0, 0},
        {"a kind past the card", 0, 1, 4, "", "", 0, 0},
        {"the wrong kind by name", 0, 0, 1, "Alpha", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Card and number share one parameter: card 5 with position 1 is 0x00050001, and card -1
        // with id 2 is 0xFFFF0002. The cast to 16 bits keeps a negative card's sign from spilling.
        SetParam(1, (uint32_t(uint16_t(c.card)) << 16) | c.which);
        SetParam(2, c.kind);
        SetParam(3, c.name.empty() ? 0 : Name(c.name));
        SetParam(4, c.cardName.empty() ? 0 : Name(c.cardName));
        // A mark in a parameter the lookup has no use for, to show that it is left alone.
        SetParam(5, 0x5555);
        uint32_t p4 = Param(4);
        EXPECT_EQ(Found(), c.found);
        if (!c.found) {
            EXPECT_EQ(Param(1), 0u);
            EXPECT_EQ(Param(2), 0u);
        }
        // Parameter 3 carried the name in and comes back as the card where the object was found,
        // or 0 on failure.
        EXPECT_EQ(Param(3), c.searched);
        EXPECT_EQ(Param(4), p4);
        EXPECT_EQ(Param(5), 0x5555u);
    }
}

TEST_F(LookupTest, TheCardKindFindsCards) {
    // The high half is 0xFFFE, which is -2: the card is given by name.
    SetParam(1, 0xFFFE0000u);
    SetParam(2, 3);
    SetParam(4, Name("Second"));
    EXPECT_EQ(FindObjectForModule(), 1);
    EXPECT_EQ(Param(2), GetCardByIndex(2));
    EXPECT_EQ(Param(3), GetCardByIndex(2));
    SetParam(1, 0xFFFE0000u);
    SetParam(4, Name("Third"));
    EXPECT_EQ(FindObjectForModule(), 0);
    // A name the caller cannot lend in full is no name.
    uint8_t cut[] = {10, 'S', 'e'};
    SetParam(1, 0xFFFE0000u);
    SetParam(4, RegisterRange(cut, sizeof cut, kTokenRead));
    EXPECT_EQ(FindObjectForModule(), 0);
}

}  // namespace
