// The module services' edge cases, called through the host entry as a
// module or StackLogo calls them, with the arguments a caller may get wrong.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "display/screen_bitmap.h"
#include "platform/win/system/memory.h"
#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/object_record.h"
#include "host/address_tokens.h"
#include "host/file_slots.h"
#include "host/player_globals.h"
#include "modules/callback_block.h"
#include "modules/module_fixture.h"
#include "modules/services.h"
#include "objects/button_record.h"
#include "objects/field_text.h"
#include "objects/test_answers.h"
#include "objects/tool_state.h"
#include "document/card_record.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/headless_files.h"
#include "platform/textengine/text_engine.h"
#include "support/shown_cards.h"

namespace sb = stack_builder;
using namespace module_test;

namespace {

std::vector<std::string> gShown;

class ServicesTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        gShown.clear();
        RecordShownCards([](const std::string& line) { gShown.push_back(line); });
        gCardNavigationCalls.notifyZEBs = [](int) {};
        sb::Stack s = TwoCards({});
        s.cards[0].objects[0].U16(78, 9);
        Open(s);
    }
    // Runs a service with its parameters; the block's p1-p5 answer.
    static int32_t Call(int16_t cmd, std::vector<uint32_t> p) {
        p.resize(5, 0);
        for (int i = 0; i < 5; ++i) SetParam(i + 1, p[size_t(i)]);
        BlockPut16(callback_block::kCmd, uint16_t(cmd));
        return HostCallBack();
    }
    uint32_t Lend(std::vector<uint8_t> bytes, uint32_t access = kTokenRead) {
        held_.push_back(std::move(bytes));
        return RegisterRange(held_.back().data(), uint32_t(held_.back().size()), access);
    }
    uint32_t Name(const std::string& s) {
        std::vector<uint8_t> b(s.begin(), s.end());
        b.insert(b.begin(), uint8_t(s.size()));
        return Lend(b);
    }
    static uint16_t Flags(Handle card, uint32_t offset) {
        return GetNative16(DerefHandle(card) + offset + object_record::kFlags);
    }

    std::vector<std::vector<uint8_t>> held_;
};

TEST_F(ServicesTest, GoingToACardTakesOnlyKnownTransitionsAndSpeeds) {
    struct Case {
        uint32_t p2;
        const char* shown;
    };
    const Case cases[] = {
        {30, "5 3 8"}, {4 | (8u << 16), "5 4 8"}, {4 | (5u << 16), "5 3 8"}, {14 | (16u << 16), "5 14 16"}};
    for (const Case& c : cases) {
        gShown.clear();
        gCurCard = GetCardByIndex(1);
        gCurCardID = 1;
        Call(5, {5, c.p2});
        ASSERT_FALSE(gShown.empty()) << c.p2;
        EXPECT_EQ(gShown.back(), c.shown) << c.p2;
    }
    // By name; an unknown name goes nowhere.
    gShown.clear();
    gCurCard = GetCardByIndex(1);
    gCurCardID = 1;
    Call(5, {0, 3, Name("Second")});
    EXPECT_EQ(gShown.size(), 1u);
    Call(5, {0, 3, Name("Nowhere")});
    EXPECT_EQ(gShown.size(), 1u);
}

TEST_F(ServicesTest, WalkingTheCardsAndTheirObjectRecords) {
    Handle first = GetCardByIndex(1), second = GetCardByIndex(2);
    Call(19, {});
    EXPECT_EQ(Param(1), first);
    Call(21, {first});
    EXPECT_EQ(Param(1), second);
    Call(21, {second});
    EXPECT_EQ(Param(1), 0u);
    Call(21, {gStackHeader});  // not a card
    EXPECT_EQ(Param(1), 0u);
    // Nor are its records walked or described.
    Call(22, {gStackHeader});
    EXPECT_EQ(Param(1), 0u);
    Call(23, {GetFirstObjOffset(gStackHeader), gStackHeader});
    EXPECT_EQ(Param(1), 0u);
    Call(35, {gStackHeader, GetFirstObjOffset(gStackHeader), 0, 0, 0});
    EXPECT_EQ(Param(1) | Param(5), 0u);
    Call(117, {5});
    EXPECT_EQ(Param(1), second);
    Call(118, {3});
    EXPECT_EQ(Param(1), 0u);
    Call(14, {});
    EXPECT_EQ(Param(1), 2u);
    // The card's two buttons, its end mark, then nothing.
    Call(22, {first});
    uint32_t a = Param(1);
    Call(23, {a, first});
    uint32_t b = Param(1);
    Call(23, {b, first});
    uint32_t end = Param(1);
    EXPECT_EQ(GetNative16(DerefHandle(first) + end), 0);
    Call(23, {end, first});
    EXPECT_EQ(Param(1), 0u);
    // Offsets that are no record's start answer 0.
    Call(23, {a + 2, first});
    EXPECT_EQ(Param(1), 0u);
    Call(23, {0xFFFFFFF0u, first});
    EXPECT_EQ(Param(1), 0u);
    // Describe: id, position, name offset, length, flags.
    Call(35, {first, b});
    EXPECT_EQ(Param(1), 3u);
    EXPECT_EQ(Param(2), 2u);
    EXPECT_EQ(Param(3), b + button_record::kName);
    Call(35, {first, b + 1});
    EXPECT_EQ(Param(1), 0u);
}

TEST_F(ServicesTest, SwappingMarkingAndHome) {
    Handle first = GetCardByIndex(1), second = GetCardByIndex(2);
    Call(62, {1, 2});
    EXPECT_EQ(GetCardByIndex(1), second);
    Call(62, {0, 0, Name("Second"), Name("Nowhere")});  // one card unknown: nothing
    EXPECT_EQ(GetCardByIndex(1), second);
    Call(62, {2, 9});
    EXPECT_EQ(GetCardByIndex(2), first);
    // Only a card with the marked bit is noted.
    gMarkedCardID = 0;
    Call(91, {0x00050000u});
    EXPECT_EQ(gMarkedCardID, 0);
    PutNative16(DerefHandle(second) + 10, 0x80);
    Call(91, {0x00050000u});
    EXPECT_EQ(gMarkedCardID, 5);
    EXPECT_STREQ(gFileSlots[10].path, gFileSlots[1].path);
    Call(131, {});
    EXPECT_EQ(gHomeCardID, gCurCardID);
    EXPECT_STREQ(gFileSlots[13].path, gFileSlots[1].path);
    Call(13, {});
    EXPECT_STREQ(static_cast<const char*>(ResolveRange(Param(2), 0, kSlotPathSize, kTokenRead)), gFileSlots[1].path);
}

TEST_F(ServicesTest, MemoryServicesTouchOnlyWhatTheCallerMayTouch) {
    Call(15, {0x7FFFFFFF});
    EXPECT_EQ(Param(1), 0u);  // above the cap: out of memory
    Call(15, {16});
    Handle mine = Param(1);
    ASSERT_NE(mine, 0u);
    Call(110, {mine, 32});
    EXPECT_EQ(Param(1), 0u);
    Call(111, {mine});
    EXPECT_EQ(Param(1), 32u);
    Call(110, {gStackHeader, 4});
    EXPECT_EQ(Param(1), uint32_t(-1));
    EXPECT_GT(GetHandlSize(gStackHeader), 4u);
    // Locking the caller's own gives a writable range, the player's a
    // readable one; unlocking ends the range.
    Call(16, {mine});
    uint32_t writable = Param(1);
    EXPECT_NE(ResolveRange(writable, 0, 32, kTokenWrite), nullptr);
    EXPECT_EQ(ResolveRange(writable, 0, 33, kTokenRead), nullptr);
    Call(16, {gStackHeader});
    uint32_t readable = Param(1);
    EXPECT_NE(ResolveRange(readable, 0, 4, kTokenRead), nullptr);
    EXPECT_EQ(ResolveRange(readable, 0, 4, kTokenWrite), nullptr);
    Call(17, {gStackHeader});
    EXPECT_EQ(ResolveRange(readable, 0, 4, kTokenRead), nullptr);
    Call(17, {gCardList});  // never locked by a module: nothing
    EXPECT_NE(DerefHandle(gCardList), nullptr);
    Call(107, {gStackHeader});
    EXPECT_TRUE(IsHandleValid(gStackHeader));
    Call(107, {mine});
    EXPECT_FALSE(IsHandleValid(mine));
    EXPECT_EQ(ResolveRange(writable, 0, 1, kTokenRead), nullptr);
    Call(16, {0xFFFF});
    EXPECT_EQ(Param(1), 0u);
}

// Text the host takes from a caller ends the ranges 16 gave of it, so that
// none names the handle that gets its number next.
TEST_F(ServicesTest, AFieldTextTheHostTakesLeavesNoRangeBehind) {
    Call(15, {8});
    Handle h = Param(1);
    Call(16, {h});
    uint32_t range = Param(1);
    ASSERT_NE(ResolveRange(range, 0, 8, kTokenWrite), nullptr);
    Call(59, {1, h, Name("Nowhere")});
    ASSERT_FALSE(IsHandleValid(h));
    Handle again = NewHandleNumbered(h);
    ASSERT_EQ(again, h);
    EXPECT_EQ(ResolveRange(range, 0, 1, kTokenRead), nullptr);
    DisposeHandle(again);
}

TEST_F(ServicesTest, TheHostsTablesAreReadOnly) {
    Call(61, {});
    EXPECT_NE(ResolveRange(Param(1), 0, sizeof(FileSlot) * kFileSlotCount, kTokenRead), nullptr);
    EXPECT_EQ(ResolveRange(Param(1), 0, 1, kTokenWrite), nullptr);
    Call(7, {});
    EXPECT_STREQ(static_cast<const char*>(ResolveRange(Param(1), 0, 1, kTokenRead)), GetStackName());
    EXPECT_EQ(ResolveRange(Param(1), 0, 1, kTokenWrite), nullptr);
    Call(71, {});
    EXPECT_NE(ResolveRange(Param(1), 0, 32, kTokenRead), nullptr);
    EXPECT_EQ(ResolveRange(Param(3), 0, 32, kTokenWrite), nullptr);
    // The changed flags are the module's to set.
    Call(72, {});
    int* changed = static_cast<int*>(ResolveRange(Param(2), 0, sizeof(int), kTokenWrite));
    ASSERT_NE(changed, nullptr);
    Call(146, {0, 5});
    EXPECT_EQ(Param(1), 18u);
    EXPECT_EQ(Param(2), 0u);
    Call(12, {});
    EXPECT_EQ(Param(1), 5u);
}

// Service 146 sets a tool and answers the new and the old one; a number
// that names no tool changes nothing and is answered with the tool as it is.
TEST_F(ServicesTest, TheToolServiceSetsOnlyTools) {
    EXPECT_EQ(Call(146, {1, 20}), 0);
    EXPECT_EQ(Param(1), 20u);
    EXPECT_EQ(Param(2), 18u);
    EXPECT_EQ(GetCurrentTool(), 20u);
    EXPECT_EQ(Call(146, {1, 22}), 0);  // no palette cell, a tool all the same
    EXPECT_EQ(GetCurrentTool(), 22u);
    for (uint32_t wrong : {0u, 24u, 146u, 0xFFFFFFFFu}) {
        EXPECT_EQ(Call(146, {1, wrong}), -1) << wrong;
        EXPECT_EQ(Param(1), 22u);
        EXPECT_EQ(Param(2), 22u);
        EXPECT_EQ(GetCurrentTool(), 22u);
    }
    Call(146, {1, 18});
    EXPECT_EQ(GetCurrentTool(), 18u);
}

TEST_F(ServicesTest, ObjectChangesAndTheirRedraws) {
    Handle second = GetCardByIndex(2);
    // The lamp on the other card: its record changes, nothing is shown.
    Call(26, {0x00050000u | 1, 2, 0, 0x4444, 0x5555});
    uint32_t lamp = GetFirstObjOffset(second);
    // The redraw's own lookup answers; the module's p4 and p5 survive.
    EXPECT_EQ(Param(1), lamp);
    EXPECT_EQ(Param(4), 0x4444u);
    EXPECT_EQ(Param(5), 0x5555u);
    EXPECT_EQ(Flags(second, lamp) & object_record::kFlagHidden, object_record::kFlagHidden);
    Call(27, {0x00050000u | 1, 2});
    EXPECT_EQ(Flags(second, lamp) & object_record::kFlagHidden, 0);
    Call(28, {0x00050000u | 1, 2});
    EXPECT_EQ(Flags(second, lamp) & 0x08, 0x08);
    EXPECT_EQ(Param(2), second);
    // A rectangle lent by the caller, narrowed to 16 bits.
    int32_t rect[4] = {5, 6, 70000, 80};
    std::vector<uint8_t> bytes(16);
    std::memcpy(bytes.data(), rect, 16);
    Call(32, {0x00050000u | 1, 2, 0, 0, Lend(bytes)});
    const uint8_t* r = DerefHandle(second) + lamp + object_record::kRect;
    EXPECT_EQ(int16_t(GetNative16(r)), 5);
    EXPECT_EQ(int16_t(GetNative16(r + 4)), int16_t(70000));
    Call(31, {0x00050000u | 1, 2});
    const auto* shown = static_cast<const int32_t*>(ResolveRange(Param(1), 0, 16, kTokenRead));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown[1], 6);
    EXPECT_EQ(ResolveRange(Param(1), 0, 16, kTokenWrite), nullptr);
    // A rectangle the caller cannot lend whole changes nothing.
    Call(32, {0x00050000u | 1, 2, 0, 0, Lend({1, 2, 3})});
    EXPECT_EQ(int16_t(GetNative16(r)), 5);
    // The icon of a button: look bits and id.
    Call(34, {1, 2, 0, 0, 44});
    Handle first = GetCardByIndex(1);
    uint32_t go = GetFirstObjOffset(first);
    EXPECT_EQ(GetNative16(DerefHandle(first) + go + button_record::kLook) & 0x12, 0x12);
    Call(33, {1});
    EXPECT_EQ(Param(1), 44u);
    // Redraw mode 2 holds for one redraw, found or not; other modes are 1.
    Call(152, {2});
    EXPECT_EQ(gRedrawMode, 2);
    Call(38, {1, 0, 0, 14, 8});
    EXPECT_EQ(gRedrawMode, 1);
    Call(152, {2});
    Call(38, {99, 0, 0, 14, 8});
    EXPECT_EQ(gRedrawMode, 1);
    for (uint32_t mode : {0u, 3u, 0xFFFFFFFFu}) {
        Call(152, {mode});
        EXPECT_EQ(gRedrawMode, 1) << mode;
    }
    Call(152, {7});
    EXPECT_EQ(Param(1), 7u);
}

TEST_F(ServicesTest, TheScreenContextIsKeptUntilReleased) {
    Call(86, {});
    win::HDC kept = Param(1);
    Call(86, {});
    EXPECT_EQ(Param(1), kept);
    Call(161, {kept + 1});  // not the kept one: nothing
    Call(86, {});
    EXPECT_EQ(Param(1), kept);
    Call(85, {});
    Call(85, {});  // none kept: nothing
    Call(122, {1, 0, 0, 0, 1});
    EXPECT_EQ(Param(1), 0u);
    Call(122, {1, 0, 0, 0, 2});
    EXPECT_NE(Param(1), 0u);
    win::DeleteObject(Param(1));
    Call(122, {1, 0, 0, 0, 9});
    Call(106, {12345});  // a box 73 did not make: nothing
}

// Without a stored mask an object's mask is its whole rectangle, placed
// at the rectangle's corner.
TEST_F(ServicesTest, APlainButtonsMaskIsItsWholeRectangle) {
    Call(122, {1, 0, 0, 0, 0});
    win::HBITMAP mask = Param(1);
    ASSERT_NE(mask, 0u);
    EXPECT_EQ(Param(2), (20u << 16) | 10u);
    win::BITMAP info{};
    ASSERT_NE(win::GetObject(mask, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 100);
    EXPECT_EQ(info.bmHeight, 40);
    EXPECT_EQ(info.bmBitsPixel, 1);
    std::vector<uint8_t> bits(size_t(info.bmWidthBytes) * 40);
    ASSERT_EQ(win::GetBitmapBits(mask, long(bits.size()), bits.data()), long(bits.size()));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_TRUE(bits[size_t(y * info.bmWidthBytes + x / 8)] & (0x80 >> (x % 8))) << x << "," << y;
    win::DeleteObject(mask);
    // Not found: nothing made.
    Call(122, {99, 0, 0, 0, 0});
    EXPECT_EQ(Param(1), 0u);
}

// A menu command by the texts of its menu and item, compared without
// blanks, "&", the item's dots and its key; New Stack is never run.
TEST_F(ServicesTest, MenuCommandsByTheirTexts) {
    struct Case {
        const char* title;
        const char* item;
        size_t dialogs;  // the Open Stack dialog is shown when its command runs
    };
    const Case cases[] = {{"file", "open stack...", 1}, {"  File ", "Open Stack", 1},
                          {"FILE", "open stack.", 1},   {"File", "New Stack", 0},
                          {"Fil", "Open Stack", 0},     {"File", "Open", 0},
                          {"Edit", "Open Stack", 0},    {"", "", 0}};
    for (const Case& c : cases) {
        win::headless::ClearFileDialogScript();
        PushStackFileDialogAnswer("");
        Call(10, {0, 0, Name(c.title), Name(c.item)});
        EXPECT_EQ(win::headless::FileDialogLog().size(), c.dialogs) << c.title << "/" << c.item;
        EXPECT_EQ(CountCards(), 2) << c.title << "/" << c.item;
    }
    // A text the caller cannot lend whole runs nothing.
    win::headless::ClearFileDialogScript();
    Call(10, {0, 0, Name("File"), Lend({20, 'O', 'p'})});
    EXPECT_TRUE(win::headless::FileDialogLog().empty());
}

// The card's picture, a packed DIB of the card's size, goes into the
// variable the caller lends at p2.
TEST_F(ServicesTest, RenderingACardWritesOnlyIntoTheCallersVariable) {
    Handle first = GetCardByIndex(1);
    uint8_t dib[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    Call(115, {first, RegisterRange(dib, 4, kTokenReadWrite)});
    EXPECT_EQ(Param(1), 1u);
    const win::HGLOBAL made = GetNative32(dib);
    ASSERT_NE(made, 0u);
    const auto* packed = static_cast<const uint8_t*>(win::GlobalLock(made));
    ASSERT_NE(packed, nullptr);
    int width = 0, height = 0, depth = 0;
    GetScreenSize(&width, &height, &depth);
    EXPECT_EQ(int32_t(GetLE32(packed + 4)), width);
    EXPECT_EQ(int32_t(GetLE32(packed + 8)), height);
    win::GlobalUnlock(made);
    win::GlobalFree(made);
    // A read-only or short variable, or no open card: none, nothing written.
    struct Case {
        uint32_t card, access, size;
    };
    const Case cases[] = {{first, kTokenRead, 4}, {first, kTokenReadWrite, 3}, {gStackHeader, kTokenReadWrite, 4}};
    for (const Case& c : cases) {
        std::memset(dib, 0xFF, 4);
        Call(115, {c.card, RegisterRange(dib, c.size, c.access), 7});
        EXPECT_EQ(Param(1), 0u) << c.access << " " << c.size;
        EXPECT_EQ(GetNative32(dib), 0xFFFFFFFFu) << c.access << " " << c.size;
        EXPECT_EQ(Param(3), 7u);
    }
}

// A text box of the module's own: made, filled within what the caller
// lends, scrolled, and disposed of only as the box 73 made.
TEST_F(ServicesTest, TextBoxesOfTheModulesOwn) {
    InitTextEngine();
    int32_t rect[4] = {10, 10, 210, 70};
    std::vector<uint8_t> bytes(16);
    std::memcpy(bytes.data(), rect, 16);
    Call(73, {Lend(bytes), gPlayerWindow});
    pg_ref box = Param(1);
    ASSERT_NE(box, 0u);
    std::string text;
    for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\r";
    Call(25, {box, Lend(std::vector<uint8_t>(text.begin(), text.end())), uint32_t(text.size())});
    EXPECT_EQ(pgTextSize(box), int32_t(text.size()));
    Call(25, {box, Lend({1, 2}), 3});  // longer than lent: nothing
    EXPECT_EQ(pgTextSize(box), int32_t(text.size()));
    // Scrolled, the answer says whether the end is in view.
    Call(44, {0, box, 0, 0, 0x40000000u | 20});
    int16_t h = 0, v = 0, mh = 0, mv = 0;
    pgGetScrollValues(box, &h, &v, &mh, &mv);
    EXPECT_EQ(Param(1), v == mv ? 1u : 0u);
    Call(44, {0, box + 1, 0, 0, 20});
    EXPECT_EQ(Param(1), 1u);  // no such box
    Call(106, {box});
    EXPECT_FALSE(pgIsDocument(box));
    ShutdownTextEngine();
}

// A box's rectangle at the ends of the 32-bit range is inset without
// running past them.
TEST_F(ServicesTest, ATextBoxAtTheEndsOfTheRangeIsStillMade) {
    InitTextEngine();
    const int32_t ends[][4] = {{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
                               {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
                               {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}};
    for (const auto& rect : ends) {
        std::vector<uint8_t> bytes(16);
        std::memcpy(bytes.data(), rect, 16);
        Call(73, {Lend(bytes), gPlayerWindow});
        pg_ref box = Param(1);
        ASSERT_NE(box, 0u) << rect[0] << " " << rect[2];
        Call(106, {box});
        EXPECT_FALSE(pgIsDocument(box));
    }
    ShutdownTextEngine();
}

// The user picks the text file; the module owns the handle it is read
// into, and a text it gives is written where the user says.
TEST_F(ServicesTest, TextFilesGoThroughTheUsersDialogs) {
    std::string in = WriteTemp({'h', 'i', '\r'});
    char path[kSlotPathSize];
    ASSERT_TRUE(MapFromHostPath(in.c_str(), path, sizeof path));
    PushStackFileDialogAnswer(path);
    Call(100, {});
    Handle text = Param(1);
    ASSERT_EQ(GetHandlSize(text), 3u);
    EXPECT_TRUE(IsCallerHandle(text));
    PushStackFileDialogAnswer("");
    Call(100, {7});
    EXPECT_EQ(Param(1), 0u);
    std::string out = in + ".out.txt";
    temps_.push_back(out);
    ASSERT_TRUE(MapFromHostPath(out.c_str(), path, sizeof path));
    PushStackFileDialogAnswer(path);
    Call(101, {text});
    FILE* f = std::fopen(out.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char back[8] = {};
    EXPECT_EQ(std::fread(back, 1, sizeof back, f), 3u);
    std::fclose(f);
    EXPECT_STREQ(back, "hi\r");
}

// The cards answered, the right ones among them and the user's name, as
// the host's counted copy.
TEST_F(ServicesTest, TheScoreCountsTheCardsAnswers) {
    std::vector<Handle> answers;
    for (uint32_t right : {1u, 0u}) {
        Handle answer = NewHandle(260);
        PutNative32(DerefHandle(answer), right);
        PutNative32(DerefHandle(GetCardByIndex(int(answers.size()) + 1)) + card_record::kAnswer, answer);
        answers.push_back(answer);
    }
    std::strcpy(gUserName, "Ann");
    Call(49, {});
    EXPECT_EQ(Param(1), 2u);
    EXPECT_EQ(Param(2), 1u);
    const auto* name = static_cast<const uint8_t*>(ResolveRange(Param(3), 0, 4, kTokenRead));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::memcmp(name,
                          "\x03"
                          "Ann",
                          4),
              0);
    EXPECT_EQ(ResolveRange(Param(3), 0, 1, kTokenWrite), nullptr);
    // A name of the dialog's 32 characters is kept whole.
    std::memset(gUserName, 'n', 32);
    Call(49, {});
    name = static_cast<const uint8_t*>(ResolveRange(Param(3), 0, 33, kTokenRead));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name[0], 32);
    EXPECT_EQ(name[32], 'n');
    gUserName[0] = 0;
    for (size_t i = 0; i < answers.size(); ++i) {
        PutNative32(DerefHandle(GetCardByIndex(int(i) + 1)) + card_record::kAnswer, 0);
        DisposeHandle(answers[i]);
    }
}

TEST_F(ServicesTest, AlertsMediaAndFiles) {
    PushAlertAnswer(1);
    Call(68, {Name("04Saved\\^OK")});
    EXPECT_EQ(Param(1), 1u);
    ASSERT_EQ(Alerts().size(), 1u);
    Call(68, {Name("Saved")});  // no size and icon digits: no alert
    EXPECT_EQ(Param(1), 0u);
    EXPECT_EQ(Alerts().size(), 1u);
    Call(89, {7, 7, 7});
    EXPECT_EQ(Param(1) | Param(2) | Param(3), 0u);
    Call(162, {0, 0, 5});
    EXPECT_EQ(Param(3), 0u);
    Call(49, {});
    EXPECT_EQ(Param(1), 0u);
    EXPECT_EQ(static_cast<const uint8_t*>(ResolveRange(Param(3), 0, 1, kTokenRead))[0], 0);
    // A file slot naming a path outside the stack's folders is refused.
    FileSlot outside{};
    std::strcpy(outside.path, "C:\\etc\\passwd");
    std::vector<uint8_t> record(sizeof outside);
    std::memcpy(record.data(), &outside, sizeof outside);
    uint8_t out[4] = {};
    Call(81, {Lend(record), RegisterRange(out, 4, kTokenWrite)});
    EXPECT_EQ(GetNative32(out), 0u);
    Call(54, {Lend(record), 100});
    EXPECT_STRNE(gFileSlots[2].path, "C:\\etc\\passwd");
    // A handle for the written field text is taken whatever else happens.
    Call(15, {4});
    Handle text = Param(1);
    Call(59, {1, text});
    EXPECT_FALSE(IsHandleValid(text));
}

}  // namespace
