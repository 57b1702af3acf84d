// The masked selection: its diagonal red and white ants along the outline,
// which come back to the first stripes after eight draws; where the ants
// stand by tool; the composite through the mask on a repaint; scaling,
// with 0 percent refused; the undo codes it records.
#include <gtest/gtest.h>

#include <vector>

#include "display/dib_gdi.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "document/undo.h"
#include "host/player_globals.h"
#include "objects/button_fixture.h"
#include "objects/masked_selection.h"
#include "objects/tool_state.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "support/picture_bits.h"

using button_fixture::kH;
using button_fixture::kW;

namespace {

constexpr uint32_t kRed = 0xFF0000, kWhite = 0xFFFFFF, kGreen = 0x00FF00, kBlue = 0x0000FF;

// A one-bit bitmap of a filled w x h rectangle at (1, 1) inside (w + 2) x (h + 2).
win::HBITMAP BlockMask(int w, int h) {
    win::HBITMAP mask = win::CreateBitmap(w + 2, h + 2, 1, 1, nullptr);
    win::HDC dc = win::CreateCompatibleDC(0);
    win::HGDIOBJ old = win::SelectObject(dc, mask);
    const win::RECT all{0, 0, w + 2, h + 2}, inside{1, 1, w + 1, h + 1};
    win::FillRect(dc, &all, win::HBRUSH(win::GetStockObject(win::BLACK_BRUSH)));
    win::FillRect(dc, &inside, win::HBRUSH(win::GetStockObject(win::WHITE_BRUSH)));
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    return mask;
}

class MaskedSelectionTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        StartDisplay(32, kW, kH);
        LoadStack(button_fixture::GreenCard());
        gCurCard = GetCardByIndex(1);
        ShowCard(gCurCard, 3, 8, 1);
        InitUndo();
    }
    // A blue 30 x 20 block at (40, 30).
    void Select() {
        win::HBITMAP mask = BlockMask(28, 18);
        win::HBITMAP source = picture_bits::Bitmap(30, 20, [](int, int) { return kBlue; });
        SetMaskedSelection(source, mask, CreateOutlineMask(mask, 1), 40, 30);
        win::DeleteObject(source);
    }
    std::vector<uint32_t> Shown(int x, int y, int w, int h) const {
        std::vector<uint32_t> v;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) v.push_back(WindowColour(x + i, y + j));
        return v;
    }
};

TEST_F(MaskedSelectionTest, EightAntsStepsReturnToTheFirstPattern) {
    Select();
    ASSERT_EQ(HasMaskedSelection(), 1);
    std::vector<std::vector<uint32_t>> draws;
    for (int i = 0; i < 9; ++i) {
        DrawMaskedSelection(window_, gMasked.outline, 40, 30, 0);
        draws.push_back(Shown(40, 30, 30, 20));
    }
    EXPECT_EQ(gMasked.antsPhase, 1u);
    EXPECT_EQ(draws[8], draws[0]);
    for (int i = 1; i < 8; ++i) EXPECT_NE(draws[i], draws[0]) << i;
    // Only red and white on the outline, the card elsewhere.
    for (uint32_t c : draws[0]) EXPECT_TRUE(c == kRed || c == kWhite || c == kGreen) << std::hex << c;
    EXPECT_EQ(WindowColour(40, 30), kGreen);  // the mask's clear corner
    EXPECT_EQ(WindowColour(50, 40), kGreen);  // inside the region, off the outline
}

TEST_F(MaskedSelectionTest, TheAntsStandAtTheRegionOnlyForTheOvalTool) {
    Select();
    SetCurrentTool(16);
    gMasked.antsPhase = 0;
    DrawMaskedSelectionAnts(window_);
    const auto oval = Shown(38, 28, 34, 24);
    ShowCard(gCurCard, 3, 8, 1);  // a clean window
    Select();
    SetCurrentTool(12);
    gMasked.antsPhase = 0;
    DrawMaskedSelectionAnts(window_);
    const auto lasso = Shown(37, 27, 34, 24);
    EXPECT_EQ(oval, lasso);
    gMasked.hideAnts = 1;
    const uint32_t phase = gMasked.antsPhase;
    DrawMaskedSelectionAnts(window_);
    EXPECT_EQ(gMasked.antsPhase, phase);
}

TEST_F(MaskedSelectionTest, ARepaintShowsTheCompositeThroughItsMask) {
    Select();
    const win::RECT all{0, 0, kW, kH};
    win::HDC dc = win::GetDC(window_);
    PaintMaskedSelectionOver(dc, &all);
    win::ReleaseDC(window_, dc);
    EXPECT_EQ(WindowColour(50, 40), kBlue);
    EXPECT_EQ(WindowColour(40, 30), kGreen);
    EXPECT_EQ(WindowColour(39, 40), kGreen);
}

TEST_F(MaskedSelectionTest, ScalingHalvesEveryPartAndZeroPercentChangesNothing) {
    Select();
    const win::HBITMAP mask = gMasked.mask;
    ScaleMaskedSelection(0);
    EXPECT_EQ(gMasked.mask, mask);
    ScaleMaskedSelection(50);
    win::RECT r;
    GetMaskedSelectionRect(&r);
    EXPECT_EQ(r.right - r.left, 15);
    EXPECT_EQ(r.bottom - r.top, 10);
    HandleLock l(gUndo);
    EXPECT_EQ(GetNative16(l.get() + undo_record::kKind), 19);  // 's'
}

TEST_F(MaskedSelectionTest, UndoCodesOutsideTheListRecordNothing) {
    Select();
    SaveUndoPaint();
    SaveMaskedSelectionUndo('q');
    {
        HandleLock l(gUndo);
        EXPECT_EQ(GetNative16(l.get() + undo_record::kKind), 0);
    }
    RemakeMaskedComposite('k', 0);
    HandleLock l(gUndo);
    EXPECT_EQ(GetNative16(l.get() + undo_record::kKind), 18);
    EXPECT_NE(gMasked.composite, 0u);
}

}  // namespace
