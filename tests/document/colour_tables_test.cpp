#include <gtest/gtest.h>

#include <vector>

#include "display/dib.h"
#include "document/colour_tables.h"
#include "host/byte_order.h"
#include "platform/win/gdi.h"
#include "support/document_fixture.h"
#include "support/stack_builder.h"

namespace {

class ColourTablesTest : public DocumentTest {};

TEST_F(ColourTablesTest, CountIsCutToTheTablesLength) {
    std::vector<uint8_t> t = stack_builder::MacColourTable(4, false);
    EXPECT_EQ(CTabEntryCount(t.data(), uint32_t(t.size())), 4);
    PutBE16(&t[6], 999);  // claims 1000 entries
    EXPECT_EQ(CTabEntryCount(t.data(), uint32_t(t.size())), 4);
    EXPECT_EQ(CTabEntryCount(t.data(), 8 + 8 * 2 + 7), 2);
    EXPECT_EQ(CTabEntryCount(t.data(), 7), 0);
    EXPECT_EQ(CTabToPalette(t.data(), 7), 0u);
}

TEST_F(ColourTablesTest, PaletteTakesTheFirstByteOfEachComponent) {
    std::vector<uint8_t> t = stack_builder::MacColourTable(12, true);
    win::HPALETTE pal = CTabToPalette(t.data(), uint32_t(t.size()));
    ASSERT_NE(pal, 0u);
    win::PALETTEENTRY e[12];
    ASSERT_EQ(win::GetPaletteEntries(pal, 0, 12, e), 12u);
    EXPECT_EQ(e[0].peRed, 0xFF);
    EXPECT_EQ(e[0].peBlue, 0xFF);
    EXPECT_EQ(e[3].peRed, 3 * 7);
    EXPECT_EQ(e[3].peGreen, 3 * 13);
    EXPECT_EQ(e[3].peBlue, 3 * 29);
    EXPECT_EQ(e[9].peFlags, 0);
    EXPECT_EQ(e[10].peFlags, win::PC_NOCOLLAPSE);
    win::DeleteObject(pal);
}

TEST_F(ColourTablesTest, DIBColoursAsManyAsBothHold) {
    win::RECT r{0, 0, 4, 4};
    DIBHandle dib = NewDIB(&r, 1);  // two colour entries
    ASSERT_NE(dib, 0u);
    std::vector<uint8_t> t = stack_builder::MacColourTable(8, false);
    HandleLock l(dib);
    EXPECT_EQ(CTabToDIBColors(t.data(), uint32_t(t.size()), l.get()), 2);
    EXPECT_EQ(l.get()[40 + 4 + 0], 29);  // entry 1: blue, green, red
    EXPECT_EQ(l.get()[40 + 4 + 1], 13);
    EXPECT_EQ(l.get()[40 + 4 + 2], 7);
}

}  // namespace
