// Converting a stack to another card size: the memory estimate, the window
// and screen bitmap, both passes with their progress, and the enlargement
// of small stacks at open.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/dib.h"
#include "display/dib_card.h"
#include "display/screen_bitmap.h"
#include "document/card_list.h"
#include "document/card_record.h"
#include "document/object_lookup.h"
#include "document/stack_conversion.h"
#include "document/stack_header.h"
#include "host/player_globals.h"
#include "host/player_startup.h"
#include "host/stack_changes.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/memory.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"
#include "support/document_fixture.h"
#include "support/picture_builder.h"

namespace sb = stack_builder;
namespace pb = picture_builder;

namespace {

// Each test loads a stack made by Cards, builds a header of another size and converts to it, or
// lets the open itself do the enlarging. Objects are cleared from the cards, which leaves sizes
// and one picture to check.
class StackConversionTest : public DocumentTest {
protected:
    // A stack of three w x h cards, the first owning a picture of one colour.
    static sb::Stack Cards(int w, int h) {
        sb::Stack s = sb::SmallStack();
        s.cardWidth = uint16_t(w);
        s.cardHeight = uint16_t(h);
        for (sb::Card& c : s.cards) {
            c.width = uint16_t(w);
            c.height = uint16_t(h);
            c.bkgndKind = 0;
            c.objects.clear();
        }
        // White and a red on the left and right, the rest of the table grey.
        std::vector<pb::Colour> colours(256, pb::Colour{128, 128, 128});
        // Index 0 fills the left half of the picture and index 3 the right, so scaling can be
        // checked by looking at either side of the middle.
        colours[0] = {255, 255, 255};
        colours[3] = {200, 40, 10};
        s.cards[0].bkgndKind = 1;
        s.cards[0].picture = pb::CardPicture(pb::Rows8(w, h, [w](int x, int) { return uint8_t(x < w / 2 ? 0 : 3); }),
                                             pb::ColourTable(colours));
        return s;
    }
    // Copies the loaded stack's header and changes only the two sizes, so a stack must be open
    // first. The copy belongs to the caller, who disposes it after the conversion.
    static Handle HeaderOfSize(int w, int h) {
        Handle copy = NewHandle(stack_header::kSize);
        HandleLock c(copy), l(gStackHeader);
        std::memcpy(c.get(), l.get(), stack_header::kSize);
        PutNative16(c.get() + stack_header::kCardWidth, uint16_t(w));
        PutNative16(c.get() + stack_header::kCardHeight, uint16_t(h));
        return copy;
    }
    static std::vector<uint8_t> Bytes(Handle h) {
        HandleLock l(h);
        return std::vector<uint8_t>(l.get(), l.get() + GetHandlSize(h));
    }
};

TEST_F(StackConversionTest, WithoutMemoryForTheEstimateNothingChanges) {
    SetMinWindowSize(20, 20);
    ASSERT_EQ(Load(Cards(60, 60)), 0);
    std::vector<uint8_t> header = Bytes(gStackHeader), card = Bytes(GetCardByIndex(1));
    Handle bigger = HeaderOfSize(600, 600);
    ClearAlerts();
    ClearStackChanged();
    // (360000 / 3600 - 1) x the card bytes cannot be had; the alert can.
    StackStats stats;
    GetStackStats(&stats);
    // Going from 60 x 60 to 600 x 600 asks for 100 - 1 = 99 times the card bytes. Only 50 times
    // that is left, too little for the estimate.
    win::testing::SetGlobalMemoryLimit(win::testing::GlobalBytesInUse() + 50 * size_t(stats.cardBytes));
    // The result is 0 here just as after a conversion that worked, so the alert and the unchanged
    // bytes are what show the refusal.
    EXPECT_EQ(ConvertStack(gPlayerWindow, gStackHeader, bigger), 0);
    // The limit is lifted before the checks below, which copy handles and need memory themselves.
    win::testing::SetGlobalMemoryLimit(0);
    EXPECT_EQ(Alerts(), std::vector<int>{kStrNoMemoryToConvert});
    EXPECT_EQ(Bytes(gStackHeader), header);
    EXPECT_EQ(Bytes(GetCardByIndex(1)), card);
    DisposeHandle(bigger);
}

TEST_F(StackConversionTest, BothPassesStepTheProgressAndTheCardsTakeTheNewSize) {
    SetMinWindowSize(20, 20);
    ASSERT_EQ(Load(Cards(60, 60)), 0);
    Handle bigger = HeaderOfSize(120, 90);
    ClearAlerts();
    EXPECT_EQ(ConvertStack(gPlayerWindow, gStackHeader, bigger), 0);
    EXPECT_TRUE(Alerts().empty());
    int done = 0;
    // Two passes over three cards make six steps, and the box must have reached the last of them.
    EXPECT_EQ(ProgressBoxSteps(&done), 6);
    EXPECT_EQ(done, 6);
    EXPECT_EQ(Native16(gStackHeader, stack_header::kCardWidth), 120);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(Native16(GetCardByIndex(i), card_record::kWidth), 120);
        EXPECT_EQ(Native16(GetCardByIndex(i), card_record::kHeight), 90);
    }
    int w = 0, h = 0, depth = 0;
    GetScreenSize(&w, &h, &depth);
    // The screen bitmap must follow the cards to the new size, not just the stored sizes.
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 90);
    EXPECT_TRUE(IsStackChanged());
    DisposeHandle(bigger);
}

TEST_F(StackConversionTest, ASmallStackIsEnlargedAtOpenAfterItsPicturesReachTheDisplaysDepth) {
    SetMinWindowSize(20, 20);
    // The answer is queued before the load because the question comes up while the stack is being
    // opened.
    PushAlertAnswer(1);
    ASSERT_EQ(Load(Cards(30, 30)), 0);
    EXPECT_EQ(gCurCard, 0u);
    EXPECT_EQ(Native16(gStackHeader, stack_header::kCardWidth), 40);
    EXPECT_EQ(Native16(gStackHeader, stack_header::kCardHeight), 40);
    EXPECT_TRUE(IsStackChanged());
    Handle card = GetCardByIndex(1);
    EXPECT_EQ(Native16(card, card_record::kWidth), 40);
    // The picture keeps its colours over the whole new card.
    DIBHandle dib = 0;
    // The picture is unpacked at 32 bits, so its colours can be read directly from the pixels
    // without a colour table.
    ASSERT_EQ(UnpackCardPicture(card, &dib, 32, 0, 1), 0);
    ASSERT_NE(dib, 0u);
    {
        HandleLock l(dib);
        ASSERT_EQ(DIBWidth(l.get()), 40);
        const uint8_t* bits = DIBBits(l.get());
        int32_t row = DIBRowBytes(32, 40);
        // The first, middle and last rows are sampled to show that the picture fills the new
        // height as well as the width.
        for (int y : {0, 20, 39}) {
            const uint8_t* white = bits + y * row + 4 * 2;
            EXPECT_EQ(white[0] + white[1] + white[2], 3 * 255) << y;
            // The edge between the colours moves from 15 of 30 to 20 of 40, so column 24 is safely
            // inside the red half and 39 is its last column. Bytes lie in the order blue, green,
            // red, hence 200 at index 2 and 40 at index 1.
            for (int x : {24, 39}) {
                const uint8_t* p = bits + y * row + 4 * x;
                EXPECT_EQ(p[2], 200) << x << "," << y;
                EXPECT_EQ(p[1], 40) << x << "," << y;
            }
        }
    }
    DisposeHandle(dib);
}

// Each open that enlarges a stack shows the progress box and takes it down
// again: nothing of it stays, however many opens there are.
TEST_F(StackConversionTest, EnlargingAtOpenKeepsNothingOfTheProgressBox) {
    SetMinWindowSize(20, 20);
    size_t objects = 0, surfaces = 0;
    for (int open = 0; open < 3; ++open) {
        PushAlertAnswer(1);
        ASSERT_EQ(Load(Cards(30, 30)), 0);
        EXPECT_EQ(Native16(gStackHeader, stack_header::kCardWidth), 40);
        // The first open may create things that are kept on purpose, so its counts are the
        // baseline and only the later opens are compared with them.
        if (open == 0) {
            objects = win::testing::LiveObjectCount();
            surfaces = win::testing::WindowSurfaceCount();
        } else {
            EXPECT_EQ(win::testing::LiveObjectCount(), objects) << "open " << open;
            EXPECT_EQ(win::testing::WindowSurfaceCount(), surfaces) << "open " << open;
        }
    }
}

TEST_F(StackConversionTest, ACaptionedWindowGainsItsFrameAndIsCentred) {
    win::HWND window =
        win::CreateWindowEx(0, "STATIC", "", win::WS_OVERLAPPED | win::WS_CAPTION, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_NE(window, 0u);
    gCardWidth = 50;
    gCardHeight = 50;
    ASSERT_EQ(ChangeCardSize(window, 32, 200, 100), 0);
    win::RECT r;
    win::GetWindowRect(window, &r);
    // The size asked for is that of the card area. The window adds a border on each side, and in
    // height a caption too, before it is centred by its full size.
    const int w = 200 + 2 * win::GetSystemMetrics(win::SM_CXBORDER);
    const int h = 100 + win::GetSystemMetrics(win::SM_CYCAPTION) + 2 * win::GetSystemMetrics(win::SM_CYBORDER);
    EXPECT_EQ(r.right - r.left, w);
    EXPECT_EQ(r.bottom - r.top, h);
    EXPECT_EQ(r.left, (win::GetSystemMetrics(win::SM_CXSCREEN) - w) / 2);
    EXPECT_EQ(r.top, (win::GetSystemMetrics(win::SM_CYSCREEN) - h) / 2);
    EXPECT_EQ(gCardRect.right, 200);
    win::DestroyWindow(window);
}

TEST_F(StackConversionTest, TheConversionDepthIsNeverDeeperThanTheScreen) {
    win::SetDisplayDepth(16);
    EXPECT_EQ(InitConvertDepth(), 16);
    // Asking for 32 bits on a 16-bit display gives 16, while 8 is below the limit and is taken as
    // it is.
    SetConvertDepth(32);
    EXPECT_EQ(GetConvertDepth(), 16);
    SetConvertDepth(8);
    EXPECT_EQ(GetConvertDepth(), 8);
}

}  // namespace
