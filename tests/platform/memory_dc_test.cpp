/*
 * Checks who owns what around a MemoryDC by asking GDI about plain handles after the wrapper has
 * left its scope. Each test selects objects in an inner block, looks at the context while it
 * lives, then uses GetObjectType, which answers 0 for a deleted handle, to see what outlived it.
 * Objects passed to Take die with the wrapper; those passed to the constructor or to Select stay
 * the caller's.
 */
#include <gtest/gtest.h>

#include <utility>

#include "gdi_fixture.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/memory_dc.h"

namespace {

using namespace win;

class MemoryDCTest : public gdi_test::GdiTest {
protected:
    static HPALETTE TwoColours() {
        LOGPALETTE lp;
        lp.palNumEntries = 2;
        lp.palPalEntry[1] = PALETTEENTRY{255, 255, 255, 0};
        return CreatePalette(&lp);
    }
};

TEST_F(MemoryDCTest, HoldsItsBitmapAndPaletteForTheScopeAndGivesThemBack) {
    HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
    HPALETTE palette = TwoColours();
    HDC held = 0;
    {
        MemoryDC memory(0, bitmap, palette);
        held = memory.get();
        ASSERT_TRUE(memory);
        EXPECT_EQ(GetObjectType(held), OBJ_MEMDC);
        EXPECT_EQ(GetCurrentObject(held, OBJ_BITMAP), bitmap);
        EXPECT_EQ(GetCurrentObject(held, OBJ_PAL), palette);
        // A bitmap is in one DC at a time.
        HDC other = CreateCompatibleDC(0);
        EXPECT_EQ(SelectObject(other, bitmap), 0u);
        DeleteDC(other);
    }
    EXPECT_EQ(GetObjectType(held), 0u);
    HDC other = CreateCompatibleDC(0);
    // Selecting answers the bitmap it replaced, so a nonzero result shows that the closing scope
    // had taken ours out of its context.
    EXPECT_NE(SelectObject(other, bitmap), 0u);
    DeleteDC(other);
    EXPECT_EQ(GetObjectType(bitmap), OBJ_BITMAP);
    EXPECT_EQ(GetObjectType(palette), OBJ_PAL);
}

TEST_F(MemoryDCTest, DeletesWhatItTookAndKeepsWhatItWasLent) {
    LOGFONT lf{};
    lf.lfHeight = -12;
    HFONT font = CreateFontIndirect(&lf);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    {
        MemoryDC memory(0);
        memory.Take(font);
        memory.Select(pen);
        EXPECT_EQ(GetCurrentObject(memory.get(), OBJ_FONT), font);
        EXPECT_EQ(GetCurrentObject(memory.get(), OBJ_PEN), pen);
    }
    EXPECT_EQ(GetObjectType(font), 0u);
    EXPECT_EQ(GetObjectType(pen), OBJ_PEN);
    DeleteObject(pen);
}

TEST_F(MemoryDCTest, WithoutAContextItStillDeletesWhatItTook) {
    HFONT font = 0;
    {
        MemoryDC memory(0);
        // The move takes the context away but leaves memory usable as an owner: Take still
        // succeeds and the font dies with it.
        MemoryDC moved(std::move(memory));
        EXPECT_FALSE(memory);
        LOGFONT lf{};
        font = CreateFontIndirect(&lf);
        EXPECT_TRUE(memory.Take(font));
        EXPECT_EQ(GetObjectType(moved.get()), OBJ_MEMDC);
    }
    EXPECT_EQ(GetObjectType(font), 0u);
}

TEST_F(MemoryDCTest, RefusesAFifthSelectionRatherThanLoseItsPredecessor) {
    HPEN pens[5];
    for (HPEN& pen : pens) pen = CreatePen(PS_SOLID, 1, RGB(9, 9, 9));
    {
        MemoryDC memory(0);
        // Four selections are the limit, even when all are pens replacing one another.
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(memory.Select(pens[i])) << i;
        EXPECT_FALSE(memory.Select(pens[4]));
        // A refused Take leaves ownership with the caller, so pens[4] must still exist after the
        // block.
        EXPECT_FALSE(memory.Take(pens[4]));
        EXPECT_EQ(GetCurrentObject(memory.get(), OBJ_PEN), pens[3]);
    }
    for (HPEN pen : pens) EXPECT_EQ(GetObjectType(pen), OBJ_PEN);
    for (HPEN pen : pens) DeleteObject(pen);
}

}  // namespace
