// The style operations on a field's text: faces switched on and off over
// ranges, font names and sizes, colours, and the empty text defaults.
#include <gtest/gtest.h>

#include <string>

#include "objects/field_fixture.h"
#include "objects/text_styles.h"

using namespace field_fixture;

namespace {

// Sets faces, fonts, sizes and colours on ranges of a shown field and reads them back from its
// engine document. ShowText must come first, since it builds the card whose field 7 the tests use.
// The setters are given a range, while the face, font, size and colour getters read the current
// selection, so a pgSetSelection has to come before them. pgGetStyleInfo takes its range directly.
class FieldStylesTest : public FieldTest {
protected:
    void ShowText(const std::string& text) {
        stack_builder::Stack s = WhiteCard();
        s.cards[0].Add(TextField(7, {10, 10, 190, 100}, text));
        Show(s);
    }
    // Moves the selection to the range before reading. A bit set in uniform means the face is the
    // same over the whole range.
    int16_t FaceOf(int32_t begin, int32_t end, int16_t* uniform) {
        pgSetSelection(Doc(7), begin, end, 0, 0);
        int16_t face = 0;
        GetPgStyle(Doc(7), &face, uniform);
        return face;
    }
};

TEST_F(FieldStylesTest, BoldOverABoldRangeSwitchesItOffAndOverAPartlyBoldOneSetsItAll) {
    ShowText("abcdef");
    select_pair part{0, 3}, all{0, 6};
    SetPgStyle(Doc(7), kFaceBold, kFaceBold, &part, 0);
    int16_t uniform = 0;
    EXPECT_EQ(FaceOf(0, 3, &uniform) & kFaceBold, kFaceBold);
    // The first three characters are bold and the rest are not, so the bold bit of uniform is
    // clear.
    FaceOf(0, 6, &uniform);
    EXPECT_EQ(uniform & kFaceBold, 0);
    // Bold does not hold throughout, so this call sets it on all six; the same call again finds it
    // throughout and clears it.
    SetPgStyle(Doc(7), kFaceBold, kFaceBold, &all, 0);
    EXPECT_EQ(FaceOf(0, 6, &uniform) & kFaceBold, kFaceBold);
    EXPECT_EQ(uniform & kFaceBold, kFaceBold);
    SetPgStyle(Doc(7), kFaceBold, kFaceBold, &all, 0);
    EXPECT_EQ(FaceOf(0, 6, &uniform) & kFaceBold, 0);
    // Other faces are left as they were.
    SetPgStyle(Doc(7), kFaceItalic, kFaceItalic, &part, 0);
    SetPgStyle(Doc(7), kFaceUnderline, kFaceUnderline, &all, 0);
    EXPECT_EQ(FaceOf(0, 3, &uniform), kFaceItalic | kFaceUnderline);
    EXPECT_EQ(FaceOf(3, 6, &uniform), kFaceUnderline);
}

TEST_F(FieldStylesTest, AFontNameIsCutToSixtyThreeCharacters) {
    ShowText("abc");
    select_pair all{0, 3};
    // The 80 byte buffer below could hold all 70 characters, so a missing cut would show as a
    // mismatch.
    SetPgFontName(Doc(7), std::string(70, 'F').c_str(), &all, 0);
    pgSetSelection(Doc(7), 0, 3, 0, 0);
    char name[80] = {};
    ASSERT_EQ(GetPgFontName(Doc(7), name), 1);
    EXPECT_EQ(std::string(name), std::string(63, 'F'));
}

TEST_F(FieldStylesTest, SizesAndColoursReadBackWhereTheyAreOneThroughout) {
    ShowText("abcdef");
    select_pair part{0, 3};
    SetPgPointSize(Doc(7), 28, &part, 0);
    win::COLORREF red = win::RGB(255, 0, 0);
    SetPgTextColor(Doc(7), &red, &part, 0);
    pgSetSelection(Doc(7), 0, 3, 0, 0);
    int16_t points = 0;
    ASSERT_EQ(GetPgTextSize(Doc(7), &points), 1);
    EXPECT_EQ(points, 28);
    win::COLORREF c = 0;
    ASSERT_EQ(GetPgTextColor(Doc(7), &c), 1);
    EXPECT_EQ(c, red);
    pgSetSelection(Doc(7), 0, 6, 0, 0);
    EXPECT_EQ(GetPgTextSize(Doc(7), &points), 0);
    EXPECT_EQ(GetPgTextColor(Doc(7), &c), 0);
}

TEST_F(FieldStylesTest, APointSizeKeepsMinusItsFourteenthsBesideIt) {
    ShowText("abcdef");
    // The code is minus the whole part of points / 14: 41 gives -2, and 13 gives 0.
    const struct { int16_t points, code; } cases[] = {{28, -2}, {13, 0}, {14, -1}, {41, -2}, {9, 0}, {200, -14}};
    select_pair all{0, 6};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        SetPgPointSize(Doc(7), c.points, &all, 0);
        style_info info, mask;
        pgGetStyleInfo(Doc(7), &all, 0, &info, &mask);
        EXPECT_EQ(info.size_code, c.code);
        EXPECT_NE(mask.size_code, 0);
        // The engine keeps points as 16.16 fixed point, so 28 is stored as 28 * 65536.
        EXPECT_EQ(info.point, int32_t(c.points) << 16);
    }
    // Two sizes with two codes: neither holds throughout, and a run of each
    // keeps its own.
    select_pair part{0, 3}, rest{3, 6};
    // The loop left the whole text at 200 points, so the last three characters keep code -14 while
    // the first three take -2.
    SetPgPointSize(Doc(7), 28, &part, 0);
    style_info info, mask;
    pgGetStyleInfo(Doc(7), &all, 0, &info, &mask);
    EXPECT_EQ(mask.size_code, 0);
    pgGetStyleInfo(Doc(7), &rest, 0, &info, &mask);
    EXPECT_EQ(info.size_code, -14);
}

TEST(TextDefaults, TheInstalledFontTableIsEmpty) {
    EXPECT_EQ(IsInstalledFont("Arial"), 0);
    EXPECT_EQ(IsInstalledFont("Times New Roman"), 0);
    EXPECT_EQ(NearestFontSize(12), -1);
    EXPECT_EQ(GetInstalledFontValue("Arial"), 0u);
    EXPECT_EQ(GetTextSize(), 20);
    EXPECT_EQ(GetTextColorIndex(), 1);
}

}  // namespace
