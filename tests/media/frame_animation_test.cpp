// Frame animations on the headless display: plays and delays, finishing and
// repainting, both delta forms, damaged deltas, frames kept in the button's
// action, the first frame on the card and the palette rewrite.
#include <gtest/gtest.h>

#include <cstring>

#include "display/display_fixture.h"
#include "display/dib.h"
#include "display/packbits.h"
#include "display/palette.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "document/object_lookup.h"
#include "media/frame_animation.h"
#include "objects/action_record.h"
#include "objects/button_record.h"
#include "platform/byte_order.h"
#include "platform/win/system/clock.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/window.h"
#include "support/frame_builder.h"
#include "media/media_fixture.h"
#include "support/picture_builder.h"

namespace fb = frame_builder;
namespace pb = picture_builder;
namespace fa = frame_anim;

namespace {

constexpr int kW = 64, kH = 40;  // the least card height
constexpr uint16_t kButton = 7;
const win::RECT kAt{8, 4, 24, 8};  // a 16 x 4 animation

constexpr uint32_t kRgb[] = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x000000};

// 8-bit Macintosh rows of 16 x 4 all of one index.
fb::Bytes Solid(uint8_t index) {
    return pb::Rows8(16, 4, [=](int, int) { return index; });
}

fb::Animation Anim(std::vector<fb::Bytes> frames, uint16_t flags = 0, uint16_t plays = 1) {
    fb::Animation a;
    a.frames = std::move(frames);
    a.flags = flags;
    a.plays = plays;
    return a;
}

Handle ToHandle(const fb::Bytes& b) {
    Handle h = NewHandle(uint32_t(b.size()));
    HandleLock l(h);
    std::memcpy(l.get(), b.data(), b.size());
    return h;
}

class FrameAnimationTest : public DisplayTest, public ::testing::WithParamInterface<int> {
protected:
    // A white card in the colours above, with an animation button when given.
    void Show(const fb::Bytes* storedAnimation = nullptr, int depth = 32) {
        // Cards this small are not enlarged to a window's minimum.
        SetMinWindowSize(20, 20);
        StartDisplay(depth, kW, kH);
        win::testing::SetClock(1700);
        stack_builder::Stack s;
        stack_builder::Card& c = media_fixture::WhiteCard(s, kW, kH);
        if (storedAnimation) {
            stack_builder::Object b = stack_builder::Button(kButton, {40, 20, 56, 28});
            b.U16(button_record::kActionFlags, 0x80);
            b.Add(stack_builder::Action(action_record::kAnimation)
                      .R(action_record::kRect, {8, 4, 24, 8})
                      .Data(*storedAnimation));
            c.Add(b);
        }
        LoadStack(s);
        gCurCard = GetCardByIndex(1);
        ShowCard(gCurCard, 0, 0, 1);
    }
    void Blank() {
        win::HDC dc = win::GetDC(window_);
        win::RECT all{0, 0, kW, kH};
        win::FillRect(dc, &all, win::HBRUSH(win::GetStockObject(win::WHITE_BRUSH)));
        win::ReleaseDC(window_, dc);
    }
    int Step() { return StepFrameAnimations(window_, 0); }
    // As the button runner starts it: the head with 0x100, the frames read
    // from the button's action.
    void StartFromButton(const fb::Animation& a) {
        fb::Bytes host = fb::Build(a, true);
        Handle head = NewHandle(34);
        {
            HandleLock l(head);
            std::memcpy(l.get(), host.data(), 34);
            l.get()[13] |= 0x01;
        }
        StartFrameAnimation(head, &kAt, kButton);
    }
    // Moves on a number of ticks and steps.
    int StepAfter(int ticks) {
        win::testing::AdvanceClock(win::DWORD(ticks * 17));
        return Step();
    }
    uint32_t At(int x, int y) { return WindowColour(kAt.left + x, kAt.top + y); }
};

TEST_F(FrameAnimationTest, OneFrameThreePlaysDrawsThreeTimesOneDelayApartThenEnds) {
    Show();
    fb::Animation a = Anim({fb::FirstFrame(Solid(1))}, 0, 3);
    ASSERT_EQ(StartFrameAnimation(ToHandle(fb::Build(a, true)), &kAt, 3), 0);
    std::vector<bool> drawn;
    for (int turn = 0; turn < 5; ++turn) {
        Blank();
        // Two steps a turn: a new play is due at once after the end of the last.
        Step();
        Step();
        drawn.push_back(At(0, 0) == kRgb[1]);
        win::testing::AdvanceClock(6 * 17);
    }
    EXPECT_EQ(drawn, (std::vector<bool>{true, true, true, false, false}));
    EXPECT_TRUE(AllFrameAnimationsDone());
}

TEST_F(FrameAnimationTest, FramesFollowTheDelayAndTheLastStaysUntilTheEnd) {
    Show();
    fb::Animation a = Anim({fb::FirstFrame(Solid(1)), fb::Delta16({{0, 0x0202}, {2, 0x0202}})}, fa::kDelta16);
    StartFrameAnimation(ToHandle(fb::Build(a, true)), &kAt, 3);
    EXPECT_NE(Step(), 0);
    EXPECT_EQ(At(0, 0), kRgb[1]);
    EXPECT_NE(StepAfter(5), 0);  // a tick early: nothing changes
    EXPECT_EQ(At(0, 0), kRgb[1]);
    EXPECT_NE(StepAfter(1), 0);
    EXPECT_EQ(At(0, 0), kRgb[2]);
    EXPECT_EQ(At(3, 0), kRgb[2]);
    EXPECT_EQ(At(4, 0), kRgb[1]);
    EXPECT_FALSE(FrameAnimationDone(3));
    EXPECT_EQ(StepAfter(6), 0);
    EXPECT_TRUE(FrameAnimationDone(3));
}

TEST_F(FrameAnimationTest, FinishFlagStopsTheObjectsOtherAnimationWithoutAnotherFrame) {
    Show();
    fb::Animation old = Anim({fb::FirstFrame(Solid(1)), fb::FirstFrame(Solid(1))}, 0, 5);
    old.frames[1] = fb::Delta16({{0, 0x0303}});
    StartFrameAnimation(ToHandle(fb::Build(old, true)), &kAt, 3);
    Step();
    win::RECT elsewhere{40, 20, 56, 24};
    fb::Animation other = Anim({fb::FirstFrame(Solid(2))}, fa::kFinishOthers, 9);
    StartFrameAnimation(ToHandle(fb::Build(other, true)), &elsewhere, 3);
    EXPECT_TRUE(FrameAnimationDone(3) == 0);  // the new one runs
    Blank();
    for (int i = 0; i < 3; ++i) StepAfter(6);
    EXPECT_EQ(At(0, 0), 0xFFFFFFu);  // the old one never drew again
    // The old one has left the list: only the new one remains.
    Handle first = FrameAnimationList();
    ASSERT_NE(first, 0u);
    EXPECT_EQ(Native32(first, 36), 0u);
}

TEST_F(FrameAnimationTest, RepaintFlagInvalidatesTheRectangleAtTheEnd) {
    Show();
    win::ShowWindow(window_, win::SW_SHOW);
    for (uint16_t flags : {uint16_t(0), fa::kRepaintAtEnd}) {
        win::ValidateRect(window_, nullptr);
        StartFrameAnimation(ToHandle(fb::Build(Anim({fb::FirstFrame(Solid(1))}, flags), true)), &kAt, 3);
        Step();
        StepAfter(6);
        win::RECT update{};
        EXPECT_EQ(win::GetUpdateRect(window_, &update, win::FALSE) != 0, flags != 0) << flags;
        if (flags) { EXPECT_EQ(update.left, kAt.left); }
    }
}

// Both delta forms write the same pixels; the 16-bit form counts Macintosh
// rows (16 bytes here, as the device-independent rows) and crosses 32768.
TEST_P(FrameAnimationTest, BothDeltaFormsPatchThePicture) {
    // Row 2 pixels 4-5 blue, row 3 pixels 14-15 green.
    fb::Animation a16 =
        Anim({fb::FirstFrame(Solid(1)), fb::Delta16({{2 * 16 + 4, 0x0303}, {3 * 16 + 14, 0x0202}})}, fa::kDelta16);
    fb::Animation a32 =
        Anim({fb::FirstFrame(Solid(1)), fb::Delta32({{2 * 16 + 4, 0x03030101}, {3 * 16 + 12, 0x01010202}})});
    for (const fb::Animation* a : {&a16, &a32}) {
        // In the button, so that an 8-bit display's palette adaptation
        // rewrites the frames with the card.
        fb::Bytes stored = fb::Build(*a, false);
        Show(&stored, GetParam());
        StartFromButton(*a);
        Step();
        StepAfter(6);
        EXPECT_EQ(At(3, 2), kRgb[1]);
        EXPECT_EQ(At(4, 2), kRgb[3]);
        EXPECT_EQ(At(5, 2), kRgb[3]);
        EXPECT_EQ(At(6, 2), kRgb[1]);
        EXPECT_EQ(At(13, 3), kRgb[1]);
        EXPECT_EQ(At(14, 3), kRgb[2]);
        EXPECT_EQ(At(15, 3), kRgb[2]);
    }
}
INSTANTIATE_TEST_SUITE_P(Depths, FrameAnimationTest, ::testing::Values(8, 32));

TEST_F(FrameAnimationTest, SixteenBitDeltaOffsetsPastTheMarkerReachLaterRows) {
    Show();
    fb::Animation a;
    a.width = 256;
    a.height = 200;  // 51200 bytes: past one marker
    a.flags = fa::kDelta16;
    a.frames = {fb::FirstFrame(pb::Rows8(256, 200, [](int, int) { return uint8_t(1); })),
                fb::Delta16({{150 * 256 + 10, 0x0303}})};
    win::RECT r{0, 0, 256, 200};
    StartDisplay(32, 256, 200);
    StartFrameAnimation(ToHandle(fb::Build(a, true)), &r, 3);
    StepFrameAnimations(window_, 0);
    win::testing::AdvanceClock(6 * 17);
    StepFrameAnimations(window_, 0);
    EXPECT_EQ(WindowColour(10, 150), kRgb[3]);
    EXPECT_EQ(WindowColour(9, 150), kRgb[1]);
}

// A delta that would write past the picture (or before it, through a
// negative 16-bit offset) ends its animation and writes nothing.
TEST_F(FrameAnimationTest, DeltaOutsideThePictureEndsItsAnimation) {
    Show();
    struct Case {
        uint16_t flags;
        fb::Bytes delta;
    } cases[] = {
        {fa::kDelta16, fb::Delta16({{0, 0x0303}, {64, 0x0303}})},  // 16 x 4 = 64 bytes: one past
        {fa::kDelta16, fb::Bytes{0xFF, 0xF0, 0x03, 0x03}},         // offset -16
        {fa::kDelta16, fb::Delta16({{32768 + 4, 0x0303}})},        // the marker's base is past it
        {0, fb::Delta32({{62, 0x03030303}})},                      // straddles the end
        {0, fb::Delta32({{0xFFFFFFFC, 0x03030303}})},
    };
    for (const Case& c : cases) {
        KillFrameAnimations();
        StartFrameAnimation(ToHandle(fb::Build(Anim({fb::FirstFrame(Solid(1)), c.delta}, c.flags, 4), true)), &kAt, 3);
        Step();
        StepAfter(6);
        EXPECT_TRUE(AllFrameAnimationsDone());
        EXPECT_EQ(At(0, 0), kRgb[1]);  // frame 1 stays; the bad frame drew nothing
    }
}

TEST_F(FrameAnimationTest, DamagedFramesOrHeadsNeverRun) {
    Show();
    fb::Bytes good = fb::Build(Anim({fb::FirstFrame(Solid(1))}), true);
    fb::Bytes longFrame = good;
    PutNative32(longFrame.data() + fa::kHeadSize + fa::kFrameLength, 9999);
    fb::Bytes wide = good;
    PutNative16(wide.data() + fa::kWidth, 5000);
    fb::Bytes depth = good;
    PutNative16(depth.data() + fa::kDepth, 7);
    fb::Bytes shortHead(good.begin(), good.begin() + 10);
    for (const fb::Bytes* b : {&longFrame, &wide, &depth, &shortHead}) {
        KillFrameAnimations();
        StartFrameAnimation(ToHandle(*b), &kAt, 3);
        Step();
        EXPECT_TRUE(AllFrameAnimationsDone());
    }
}

// The button runner's way: a 34-byte head with 0x100, the frames read from
// the button's action on the card each time.
TEST_F(FrameAnimationTest, FramesComeFromTheButtonsActionWithTheHeadFlag) {
    fb::Animation a = Anim({fb::FirstFrame(Solid(3)), fb::Delta16({{0, 0x0202}})}, fa::kDelta16);
    fb::Bytes stored = fb::Build(a, false);
    Show(&stored);
    StartFromButton(a);
    Step();
    EXPECT_EQ(At(0, 0), kRgb[3]);
    StepAfter(6);
    EXPECT_EQ(At(0, 0), kRgb[2]);
    EXPECT_EQ(At(2, 0), kRgb[3]);
}

TEST_F(FrameAnimationTest, FirstFrameShowsOnTheCardWithItsFlag) {
    fb::Bytes stored = fb::Build(Anim({fb::FirstFrame(Solid(2))}, fa::kShowFirstFrame), false);
    Show(&stored);
    EXPECT_EQ(At(1, 1), kRgb[2]);
    EXPECT_EQ(At(14, 2), kRgb[2]);
    EXPECT_EQ(WindowColour(kAt.right + 1, kAt.top), 0xFFFFFFu);
    fb::Bytes plain = fb::Build(Anim({fb::FirstFrame(Solid(2))}), false);
    Show(&plain);
    EXPECT_EQ(At(1, 1), 0xFFFFFFu);
}

// A delta made between two pictures turns the first into the second.
TEST_F(FrameAnimationTest, MadeDeltaReplaysTheChange) {
    Show();
    win::RECT r{0, 0, 16, 4};
    DIBHandle before = NewDIB(&r, 8), after = NewDIB(&r, 8);
    {
        HandleLock b(before), a(after);
        for (int i = 0; i < 64; ++i) {
            DIBBits(b.get())[i] = 1;
            DIBBits(a.get())[i] = (i % 7 == 0 && i < 48) ? 3 : 1;
        }
    }
    Handle delta = 0;
    {
        HandleLock b(before), a(after);
        ASSERT_EQ(MakeFrameDelta(b.get(), a.get(), &delta), 0);
    }
    fb::Bytes d(GetHandlSize(delta));
    {
        HandleLock l(delta);
        std::memcpy(d.data(), l.get(), d.size());
    }
    EXPECT_EQ(d.size() % 4, 0u);
    StartFrameAnimation(ToHandle(fb::Build(Anim({fb::FirstFrame(Solid(1)), d}, fa::kDelta16), true)), &kAt, 3);
    Step();
    StepAfter(6);
    for (int i = 0; i < 48; ++i) EXPECT_EQ(At(i % 16, i / 16), kRgb[i % 7 == 0 ? 3 : 1]) << i;
    DisposeHandle(before);
    DisposeHandle(after);
    DisposeHandle(delta);
}

// The palette rewrite: frame 1 repacked and every later value mapped into the
// new palette, lengths following the new frame 1.
class FrameAnimationRemapTest : public FrameAnimationTest {};

TEST_F(FrameAnimationRemapTest, RemapAtEightAndFourBits) {
    for (uint16_t depth : {uint16_t(8), uint16_t(4)}) {
        fb::Animation a;
        a.depth = depth;
        a.flags = fa::kDelta16;
        // 16 x 4 pixels: index 1 (red) everywhere, frame 2 makes the first
        // pixels blue (3) and green (2).
        const int rowBytes = pb::MacRowBytes(depth, 16);
        fb::Bytes rows(size_t(rowBytes) * 4, depth == 8 ? 0x01 : 0x11);
        a.frames = {fb::FirstFrame(rows), fb::Delta16({{0, uint16_t(depth == 8 ? 0x0302 : 0x3232)}})};
        fb::Bytes stored = fb::Build(a, false);
        Show(&stored);
        // The new palette: red at 9, green at 5, blue at 12, white at 0.
        std::vector<win::PALETTEENTRY> e(16, win::PALETTEENTRY{90, 90, 90, 0});
        e[0] = {255, 255, 255, 0};
        e[9] = {255, 0, 0, 0};
        e[5] = {0, 255, 0, 0};
        e[12] = {0, 0, 255, 0};
        std::vector<uint8_t> lp(4 + 16 * 4);
        PutNative16(lp.data(), 0x300);
        PutNative16(lp.data() + 2, 16);
        std::memcpy(lp.data() + 4, e.data(), 16 * 4);
        win::HPALETTE palette = win::CreatePalette(reinterpret_cast<const win::LOGPALETTE*>(lp.data()));
        Handle card = GetCardByIndex(1);
        Handle holder = 0;
        uint32_t offset = 0;
        ASSERT_TRUE(FindObject(48, kButton, &holder, &offset));
        const uint32_t before = GetHandlSize(card);
        const uint32_t actionBefore = Native32(card, offset + 136 + action_record::kLength);
        const uint32_t recordBefore = Native32(card, offset + 12);
        RemapFrameAnimation(card, offset, palette);
        win::DeleteObject(palette);
        HandleLock l(card);
        const uint8_t* record = l.get() + offset;
        const uint8_t* action = record + 136;
        ASSERT_EQ(GetNative16(action), 56);
        const uint8_t* data = action + action_record::kData;
        const uint8_t* f1 = data + fa::kHeadSize;
        const uint32_t f1Length = GetNative32(f1 + fa::kFrameLength);
        const int64_t grown = int64_t(GetHandlSize(card)) - int64_t(before);
        EXPECT_EQ(int64_t(f1Length) - int64_t(a.frames[0].size() + 16), grown);
        EXPECT_EQ(int64_t(GetNative32(action + action_record::kLength)) - actionBefore, grown);
        EXPECT_EQ(int64_t(GetNative32(record + 12)) - recordBefore, grown);
        // Frame 2 now writes blue and green in the new indices.
        const uint8_t* f2 = f1 + f1Length;
        EXPECT_EQ(GetNative16(f2 + 0), 2u);
        EXPECT_EQ(GetBE16(f2 + 16 + 2), depth == 8 ? 0x0C05 : 0xC5C5) << depth;
        // Frame 1 unpacks to the new red everywhere.
        DIBHandle dib = 0;
        {
            win::RECT r{0, 0, 16, 4};
            dib = NewDIB(&r, depth);
            HandleLock d(dib);
            ASSERT_EQ(UnpackBitsToDIB(d.get(), f1 + 16, f1Length - 16), 0);
            EXPECT_EQ(DIBBits(d.get())[0], depth == 8 ? 9 : 0x99);
            EXPECT_EQ(DIBBits(d.get())[DIBRowBytes(depth, 16) * 3 + 1], depth == 8 ? 9 : 0x99);
        }
        DisposeHandle(dib);
    }
}

}  // namespace
