/*
 * Checks that a button template survives a round trip through its setter and copy getter, that a
 * null one is refused, and which code each move index yields.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/button_template.h"

namespace {

TEST(Leftovers, ButtonTemplateAndMoveCodes) {
    std::vector<uint8_t> t(kButtonTemplateSize, 7), back(kButtonTemplateSize);
    EXPECT_EQ(SetButtonTemplate(nullptr), 0);
    EXPECT_EQ(SetButtonTemplate(t.data()), 1);
    EXPECT_EQ(GetButtonTemplateCopy(back.data()), 1);
    EXPECT_EQ(back, t);
    EXPECT_EQ(GetButtonTemplate()[185], 7);
    const int codes[] = {-1, -2, -4, -3, -5, -6};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(MoveCodeForIndex(i), codes[i]);
    // Indexes outside 0 to 5 give the same -1 as index 0.
    EXPECT_EQ(MoveCodeForIndex(6), -1);
    EXPECT_EQ(MoveCodeForIndex(-1), -1);
    EXPECT_EQ(GetButtonToolCount(), 2);
    EXPECT_EQ(HasButtonWindow(), 0);
}

}  // namespace
