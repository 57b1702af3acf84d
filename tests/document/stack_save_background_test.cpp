// The painted screen stored into the card at each departure: kept across
// moves and a save, into the owner of a group card, only when painted, and
// reported when it cannot be stored; the packed form's fill runs, the
// screen's spare rows and the 8-bit colour remapping.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "display/compression.h"
#include "display/dib.h"
#include "display/dib_card.h"
#include "display/dib_card_screen.h"
#include "display/lzrw1.h"
#include "display/palette.h"
#include "display/screen_bitmap.h"
#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/card_record.h"
#include "document/stack_conversion.h"
#include "document/stack_open.h"
#include "document/stack_save.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "host/stack_changes.h"
#include "host/window_helpers.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/memory.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"
#include "support/document_fixture.h"
#include "support/picture_builder.h"
#include "support/temp_folder.h"

namespace sb = stack_builder;
namespace pb = picture_builder;

namespace {

using Bytes = std::vector<uint8_t>;
using Colours = std::vector<win::COLORREF>;

// The card's size in pixels. The screen bitmap may hold more rows than this, which is why the
// colour helpers are told how many to compare.
constexpr int kWidth = 128, kHeight = 48;

win::LRESULT PlainProc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) {
    return win::DefWindowProc(w, m, wp, lp);
}

// A handle that cannot be locked gives an empty vector, so two missing cards would compare as
// equal.
Bytes HandleBytes(Handle h) {
    HandleLock l(h);
    return l ? Bytes(l.get(), l.get() + GetHandlSize(h)) : Bytes();
}

// A card's record less the two words every departure notes in it.
Bytes RecordBytes(Handle card) {
    Bytes b = HandleBytes(card);
    // The size is checked first because a missing card gives an empty vector, and writing the two
    // words into that would run outside it.
    if (b.size() >= card_record::kMinSize) {
        PutNative16(b.data() + card_record::kMenuBar, 0);
        PutNative16(b.data() + card_record::kDepth, 0);
    }
    return b;
}

// The colours of a bottom-up DIB's first rows, top row first.
Colours DIBColours(const uint8_t* dib, int rows) {
    Colours out;
    int bpp = DIBBitCount(dib), width = DIBWidth(dib), height = DIBHeight(dib);
    const uint8_t* table = dib + 40;
    const uint8_t* bits = DIBBits(dib);
    int32_t rowBytes = DIBRowBytes(bpp, width);
    for (int y = 0; y < rows && y < height; ++y) {
        // The bottom row is stored first, so top row y is stored row height - 1 - y. In a bitmap
        // of 50 rows read for 48, y runs from stored row 49 down to 2, and the two spare rows at
        // the bottom are left out.
        const uint8_t* row = bits + size_t(height - 1 - y) * size_t(rowBytes);
        for (int x = 0; x < width; ++x) {
            if (bpp == 8) {
                // A colour table entry is four bytes in the order blue, green, red, unused, hence
                // the reversed indexes. Comparing colours and not indexes lets pictures with
                // different tables match.
                const uint8_t* q = table + 4 * row[x];
                out.push_back(win::RGB(q[2], q[1], q[0]));
            } else if (bpp == 32) {
                out.push_back(win::RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]));
            } else {
                // Other depths are taken as raw 16-bit pixels, which can be compared with pixels
                // of the same depth but not with the RGB values above.
                out.push_back(GetLE16(row + 2 * x));
            }
        }
    }
    return out;
}

// The card area of the screen bitmap, as colours.
Colours ScreenColours() {
    DIBHandle dib = CardImageToDIB();
    if (!dib) return {};
    Colours c;
    {
        // The inner block ends the lock before the handle is disposed of.
        HandleLock l(dib);
        c = DIBColours(l.get(), kHeight);
    }
    DisposeHandle(dib);
    return c;
}

// The card's own picture at the display's depth, as colours.
Colours PictureColours(Handle card) {
    DIBHandle dib = 0;
    // Unpacked at the display's depth so that the result can be compared directly with
    // ScreenColours. A failure gives an empty list, which cannot equal a painted screen.
    if (UnpackCardPicture(card, &dib, win::GetDisplayDepth(), 1, 1) != 0 || !dib) return {};
    Colours c;
    {
        HandleLock l(dib);
        c = DIBColours(l.get(), kHeight);
    }
    DisposeHandle(dib);
    return c;
}

// Draws on the screen bitmap without marking the card as changed. Tests call SetCardChanged
// themselves, as that mark and not the drawing decides whether the screen is stored.
void Paint(const win::RECT& r, win::COLORREF colour) {
    win::HDC dc = GetScreenDC(0);
    win::HBRUSH brush = win::CreateSolidBrush(colour);
    win::FillRect(dc, &r, brush);
    win::DeleteObject(brush);
    ReleaseScreenDC(dc);
}

// Three cards and a fourth in the first one's group. At 8 bits the three
// have pictures of their own (stripes of the stack's colours); deeper
// stacks start blank, so that the screen is saved at its own depth.
sb::Stack ThreeCards(int depth) {
    sb::Stack s;
    s.cardWidth = kWidth;
    s.cardHeight = kHeight;
    s.depth = uint16_t(depth);
    std::vector<pb::Colour> colours(256);
    // The red part equals the index, so no two of these entries are alike; blue wraps at 256, so
    // entry 40 is 40, 215, 24. White and black then replace the two ends.
    for (int i = 0; i < 256; ++i) colours[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
    colours[0] = {255, 255, 255};
    colours[255] = {0, 0, 0};
    Bytes table = pb::ColourTable(colours);
    for (uint16_t id = 1; id <= 3; ++id) {
        sb::Card& c = s.AddCard(id);
        if (depth != 8) continue;
        c.bkgndKind = 1;
        // Multiplying by the id gives each card its own stripes from indexes 1 to 7, so a move
        // shows on screen: the pixel at (8, 0) is 2 on card 1 and 3 on card 2.
        c.picture = pb::CardPicture(
            pb::Rows8(kWidth, kHeight, [id](int x, int y) { return uint8_t(((x / 8 + y / 5) * id) % 7 + 1); }), table);
    }
    sb::Card& member = s.AddCard(4);
    // Kind 3 with an owner id makes this a group card: it shows the picture of card 1 and has none
    // of its own.
    member.bkgndKind = 3;
    member.bkgndCardID = 1;
    for (sb::Card& c : s.cards) {
        c.width = kWidth;
        c.height = kHeight;
        c.depth = uint16_t(depth);
    }
    return s;
}

// Runs each test at the display depth given as its parameter, in a real window with a palette and
// screen bitmap, starting on card 1 with no change marked. From there a test paints, marks the
// card, then leaves it or calls SaveBackground, and compares the screen with the stored picture.
class SaveBackgroundTest : public DocumentTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        // Set before the window and the stack are opened, because the screen bitmap and the stack
        // itself have to be made for this depth.
        win::SetDisplayDepth(GetParam());
        SetScreenDepth(0);
        gConvertDepth = int16_t(GetParam());
        win::WNDCLASS wc;
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "SaveBackgroundTestWindow";
        win::RegisterClass(&wc);
        gPlayerWindow = win::CreateWindowEx(0, "SaveBackgroundTestWindow", "", win::WS_POPUP, 0, 0, kWidth, kHeight, 0,
                                            0, 0, nullptr);
        InitPalette(gPlayerWindow);
        // An identity map keeps 8-bit indexes as they are. The remapping test changes it, and
        // setting it here undoes that for the next test.
        for (int i = 0; i < 256; ++i) gIdentityColorMap2[i] = uint8_t(i);
        path_ = folder_.Write("stack.skx",
                              std::string(reinterpret_cast<const char*>(sb::Build(ThreeCards(GetParam())).bytes.data()),
                                          sb::Build(ThreeCards(GetParam())).bytes.size()));
        ASSERT_EQ(Reopen(), 0);
        ASSERT_TRUE(HasScreenBitmap());
        ASSERT_EQ(gCurCardID, 1);
        ClearCardChanged();
    }
    void TearDown() override {
        // A test can leave early on a failed assertion with the limit still on, so it is lifted
        // here; 0 means no limit.
        win::testing::SetGlobalMemoryLimit(0);
        DocumentTest::TearDown();
    }
    int Reopen() {
        SetSlotHostPath(1, path_);
        return OpenStack(0);
    }
    swtest::TempFolder folder_;
    std::string path_;
};

INSTANTIATE_TEST_SUITE_P(Depths, SaveBackgroundTest, ::testing::Values(8, 32),
                         [](const ::testing::TestParamInfo<int>& i) { return "Display" + std::to_string(i.param); });

TEST_P(SaveBackgroundTest, APaintedCardKeepsItsPictureAcrossMovesAndASave) {
    Colours shown = ScreenColours();
    Paint({5, 4, 30, 20}, win::RGB(255, 0, 0));
    // The last three rows of the card touch the screen's spare rows, so a picture shifted or cut
    // by a row would show up in the comparison.
    Paint({0, kHeight - 3, kWidth, kHeight}, win::RGB(0, 0, 255));
    SetCardChanged();
    Colours painted = ScreenColours();
    ASSERT_EQ(painted.size(), size_t(kWidth * kHeight));
    // If the painting had not altered the screen, the equalities below would hold without anything
    // having been stored.
    ASSERT_NE(painted, shown);

    // Leaving the card is what stores the screen; nothing here calls SaveBackground directly.
    GoToCardID(2, 0, 0);
    EXPECT_NE(ScreenColours(), painted);
    GoToCardID(1, 0, 0);
    EXPECT_EQ(ScreenColours(), painted);
    EXPECT_EQ(PictureColours(GetCardByID(1)), painted);
    // A card left unpainted keeps its picture.
    Bytes second = RecordBytes(GetCardByID(2));

    ASSERT_EQ(SaveStack(1, 1), 0);
    // Opening the file again discards the cards in memory, so the picture compared next has been
    // through the saved file.
    ASSERT_EQ(Reopen(), 0);
    EXPECT_EQ(PictureColours(GetCardByID(1)), painted);
    EXPECT_EQ(ScreenColours(), painted);
    EXPECT_EQ(RecordBytes(GetCardByID(2)), second);
    EXPECT_TRUE(Alerts().empty());
}

TEST_P(SaveBackgroundTest, AGroupCardsScreenBecomesItsOwnersPicture) {
    GoToCardID(4, 0, 0);
    Handle member = GetCardByID(4);
    Bytes before = RecordBytes(member);
    Paint({10, 10, 40, 30}, win::RGB(0, 255, 0));
    SetCardChanged();
    Colours painted = ScreenColours();
    SaveBackground();
    EXPECT_FALSE(IsCardChanged());
    // The group card's own record must stay as it was, since the picture belongs to its owner and
    // every card of the group shows it.
    EXPECT_EQ(RecordBytes(member), before);
    EXPECT_EQ(GetBkgndKind(GetCardByID(1)), 1);
    EXPECT_EQ(PictureColours(GetCardByID(1)), painted);
    EXPECT_TRUE(Alerts().empty());
}

TEST_P(SaveBackgroundTest, AnUnpaintedCardIsLeftAsItIs) {
    Bytes before = RecordBytes(gCurCard);
    Paint({0, 0, kWidth, kHeight}, win::RGB(255, 0, 0));  // drawn without marking the card
    SaveBackground();
    EXPECT_EQ(RecordBytes(gCurCard), before);
    // Tried a second time by moving away, because a departure stores the screen too and must
    // respect the same mark.
    GoToCardID(2, 0, 0);
    EXPECT_EQ(RecordBytes(GetCardByID(1)), before);
}

TEST_P(SaveBackgroundTest, AScreenThatCannotBeStoredIsReportedAndTheCardKept) {
    struct Case {
        const char* name;
        bool memoryShort;  // nothing can be allocated: the packing fails
        uint16_t ownerID;  // the group card's owner (a missing one cannot take it)
    };
    // The first case fails while packing. The second has memory enough to pack, but there is no
    // card 99 to take the result. Both must end alike.
    for (const Case& c : {Case{"packing", true, 1}, Case{"storing", false, 99}}) {
        SCOPED_TRACE(c.name);
        GoToCardID(4, 0, 0);
        Handle member = GetCardByID(4);
        {
            HandleLock l(member);
            PutNative16(l.get() + card_record::kBkgndCardID, c.ownerID);
        }
        // Taken after the owner id has been changed, so that this change does not count as a
        // difference.
        Bytes before = RecordBytes(member), owner = RecordBytes(GetCardByID(1));
        Paint({0, 0, 8, 8}, win::RGB(255, 0, 0));
        SetCardChanged();
        ClearAlerts();
        // A limit equal to what is in use makes the next allocation fail. It is lifted straight
        // after the call, because the checks need memory themselves.
        if (c.memoryShort) win::testing::SetGlobalMemoryLimit(win::testing::GlobalBytesInUse());
        SaveBackground();
        win::testing::SetGlobalMemoryLimit(0);
        EXPECT_EQ(Alerts(), std::vector<int>{kStrNoMemoryForBackground});
        // The mark stays, so the painting still counts as unsaved and a later departure can try
        // again.
        EXPECT_TRUE(IsCardChanged());
        EXPECT_EQ(RecordBytes(member), before);
        EXPECT_EQ(RecordBytes(GetCardByID(1)), owner);
        {
            HandleLock l(member);
            PutNative16(l.get() + card_record::kBkgndCardID, 1);
        }
        // Otherwise the move at the start of the next round would try to store this round's
        // painting.
        ClearCardChanged();
    }
}

// An 8-bit DIB of width x rows (bottom-up) whose top-down row y holds row(y).
DIBHandle MakeDIB8(int width, int rows, const std::function<uint8_t(int, int)>& pixel) {
    win::RECT r{0, 0, width, rows};
    DIBHandle dib = NewDIB(&r, 8);
    HandleLock l(dib);
    uint8_t* bits = DIBBits(l.get());
    int32_t rowBytes = DIBRowBytes(8, width);
    // The caller's rows run from the top, so they are written in reverse: with 4 rows, row 0 goes
    // to stored row 3.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x) bits[size_t(rows - 1 - y) * size_t(rowBytes) + size_t(x)] = pixel(x, y);
    return dib;
}

struct Packed {
    uint32_t lead = 0, leadCount = 0, trail = 0, trailCount = 0;
    Bytes pixels;  // lead, middle and trail put back together
};

// Undoes the packing independently of the player's own unpacker. The 16-byte head holds a fill
// pattern and a byte count for the start, then the same for the end; the compressed middle
// follows. A failed decompression leaves pixels empty.
Packed Unpack(Handle packed) {
    Packed p;
    HandleLock l(packed);
    uint32_t size = GetHandlSize(packed);
    if (!l || size < 16) return p;
    const uint8_t* d = l.get();
    p.lead = GetNative32(d);
    p.leadCount = GetNative32(d + 4);
    p.trail = GetNative32(d + 8);
    p.trailCount = GetNative32(d + 12);
    Bytes middle(1 << 16);
    // Goes in as the room available and comes back as the number of bytes written.
    uint32_t produced = uint32_t(middle.size());
    if (LZRW1Decompress(d + 16, size - 16, middle.data(), &produced) != 0) return p;
    for (uint32_t i = 0; i < p.leadCount; ++i) p.pixels.push_back(d[i & 3]);
    p.pixels.insert(p.pixels.end(), middle.begin(), middle.begin() + produced);
    // The trailing pattern is lined up with the end, so the last byte is the pattern's fourth.
    // With a count of 6 the first index is -6 & 3 = 2, and the run goes 2, 3, 0, 1, 2, 3.
    for (uint32_t i = 0; i < p.trailCount; ++i) p.pixels.push_back(d[8 + ((i + (0u - p.trailCount)) & 3)]);
    return p;
}

TEST_P(SaveBackgroundTest, PackedPicturesRunFromBothEnds) {
    struct Case {
        const char* name;
        std::function<uint8_t(int, int)> pixel;
        // Counts are in bytes. A single colour is taken whole by the lead, leaving 0 for the
        // trail. Rows of 3s and 9s at the ends give 16 each. With no repeats the counts are still
        // 4, since the pattern is the first or last four bytes themselves: 1 to 4 and 61 to 64.
        uint32_t leadCount, trailCount;
    };
    // 16 x 4: rows of 16 bytes, 64 in all.
    const Case cases[] = {
        {"one colour", [](int, int) { return uint8_t(7); }, 64, 0},
        {"only the ends equal", [](int x, int y) { return y == 0   ? 3
                                                          : y == 3 ? 9
                                                                   : uint8_t(x * 13 + y); }, 16, 16},
        {"nothing equal", [](int x, int y) { return uint8_t(y * 16 + x + 1); }, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DIBHandle dib = MakeDIB8(16, 4, c.pixel);
        Handle packed;
        {
            HandleLock l(dib);
            packed = PackCardPicture(l.get(), 0);
        }
        DisposeHandle(dib);
        ASSERT_NE(packed, 0u);
        Packed p = Unpack(packed);
        EXPECT_EQ(p.leadCount, c.leadCount);
        EXPECT_EQ(p.trailCount, c.trailCount);
        Bytes expected;
        // The packed form runs from the top row down, unlike the bottom-up bitmap it was made
        // from.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x) expected.push_back(c.pixel(x, y));
        EXPECT_EQ(p.pixels, expected);
        DisposeHandle(packed);
    }
}

TEST_P(SaveBackgroundTest, TheScreensSpareRowsAreLeftOutAndAnEightBitScreenIsRemapped) {
    // Two card rows of 5s, then the two spare rows of 6s.
    auto pixel = [](int, int y) { return uint8_t(y < 2 ? 5 : 6); };
    // A reversed map makes the remapping visible: 5 becomes 250 and 6 becomes 249.
    for (int i = 0; i < 256; ++i) gIdentityColorMap2[i] = uint8_t(255 - i);
    for (int fromScreen : {0, 1}) {
        SCOPED_TRACE(fromScreen);
        DIBHandle dib = MakeDIB8(16, 4, pixel);
        Handle packed;
        {
            HandleLock l(dib);
            packed = PackCardPicture(l.get(), fromScreen);
        }
        DisposeHandle(dib);
        ASSERT_NE(packed, 0u);
        Packed p = Unpack(packed);
        // The colour map applies on an 8-bit screen only.
        uint8_t five = GetParam() == 8 ? 250 : 5, six = GetParam() == 8 ? 249 : 6;
        // Two rows of 16 bytes. When the bitmap is not the screen its last two rows are ordinary
        // picture and follow as another 32 bytes, while the colour map applies in both cases.
        Bytes expected(32, five);
        if (!fromScreen) expected.insert(expected.end(), 32, six);
        EXPECT_EQ(p.pixels, expected);
        DisposeHandle(packed);
    }
}

}  // namespace
