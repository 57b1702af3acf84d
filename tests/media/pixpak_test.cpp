// Packed pictures and offscreen pictures: PixPaks of every depth and both
// compressions decoded pixel by pixel, their damaged forms refused, saving
// and loading again, delta frames, masked copies and mirrors.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "host/handles.h"
#include "host/window_helpers.h"
#include "media/film.h"
#include "media/offscreen.h"
#include "media/path_layer.h"
#include "media/pixpak.h"
#include "media/sprite.h"
#include "media/sprite_fixture.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "support/picture_builder.h"

namespace sb = sprite_builder;
using namespace sprite_test;

namespace {

// Colours exact in every stored form (5-5-5 included).
constexpr uint32_t kScene[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x000000, 0xFFFFFF};
// The palette index of the scene's colour at a pixel; its order must match kScene. A step right
// moves one colour on and a step down two, so rows and columns taken for each other show up: (1,
// 0) is green, (0, 1) is blue.
uint8_t SceneIndex(int x, int y) {
    static constexpr uint8_t kIndex[] = {kRed, kGreen, kBlue, kYellow, kBlack, kWhite};
    return kIndex[(x + 2 * y) % 6];
}
uint32_t SceneColour(int x, int y) { return kScene[(x + 2 * y) % 6]; }

// A 5 x 3 picture (odd width, not a whole 16-pixel group) at the depth.
sb::Bytes ScenePixPak(int depth, uint16_t type, int w = 5, int h = 3) {
    // 8-bit rows hold indices into the card's colour table, the deeper ones the colours
    // themselves, so a table goes along at 8 bits alone.
    sb::Bytes rows = sb::Rows(
        w, h, depth, [&](int x, int y) { return depth == 8 ? uint32_t(SceneIndex(x, y)) : SceneColour(x, y); });
    return sb::PixPak(w, h, depth, rows, type, depth == 8 ? CardColourTable() : sb::Bytes{});
}

// SurfaceColor answers a COLORREF, with red in the low byte; Rgb turns it into the 0xRRGGBB form
// that the expected values are written in.
uint32_t Pixel(const Offscreen* r, int x, int y) { return Rgb(win::testing::SurfaceColor(r->bitmap, x, y)); }

// The base of the PixPak suites. Load takes its bytes by value, so a test can load the same ones
// twice although each load changes what it is given.
class PixPakTest : public SpriteTest {
protected:
    // Loads the bytes (a copy: the load swaps the header in place).
    int Load(sb::Bytes bytes, Handle* record, uint32_t length = 0) {
        // A length of 0 stands for all the bytes; another value claims fewer than there are, as
        // the test of the pad byte does.
        return LoadPixPak(bytes.data(), length ? length : uint32_t(bytes.size()), record);
    }
};

// One stored form: bits a pixel and the PixPak's compression number, 4 or 6.
struct DecodeCase {
    int depth;
    uint16_t type;
};

// Here GetParam() is the display's depth; the depth of the stored picture is chosen inside each
// test.
class PixPakDecode : public PixPakTest {};

TEST_P(PixPakDecode, EveryDepthAndCompressionGivesTheStoredColours) {
    StartCard(GetParam());
    // The modelled system is of kind 0: stored 16- and 32-bit pixels are
    // converted to the display's order all the same.
    EXPECT_EQ(GetWindowsKind(), 0);
    for (DecodeCase c : {DecodeCase{8, 4}, {8, 6}, {16, 4}, {16, 6}, {32, 4}, {32, 6}}) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " type " << c.type);
        Handle record = 0;
        ASSERT_EQ(Load(ScenePixPak(c.depth, c.type), &record), 0);
        Offscreen* r = LockOffscreen(record);
        ASSERT_NE(r, nullptr);
        // The record keeps the depth it was stored at, even where the display's is another: a
        // 16-bit picture stays 16-bit on an 8-bit display.
        EXPECT_EQ(GetOffscreenDepth(r), c.depth);
        win::RECT size;
        GetOffscreenRect(r, &size);
        EXPECT_EQ(size.right, 5);
        EXPECT_EQ(size.bottom, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(Pixel(r, x, y), SceneColour(x, y)) << x << "," << y;
        // The pointer from LockOffscreen is done with before the unlock, and the record is
        // unlocked before it is disposed of.
        UnlockOffscreen(record);
        DisposeOffscreenHandle(record);
    }
}

// The table given would make 0 white and 1 red. The test wants 0 black and 1 white, so a loader
// that used the table would fail on both values.
TEST_P(PixPakDecode, OneBitIsBlackAndWhiteWhateverItsTable) {
    StartCard(GetParam());
    sb::Bytes table = CardColourTable();  // entries 0 and 1: white and red
    // Nine pixels at one bit each spill into a second byte, so the step from one byte to the next
    // is covered too.
    sb::Bytes rows = sb::Rows(9, 2, 1, [](int x, int y) { return uint32_t((x + y) & 1); });
    Handle record = 0;
    ASSERT_EQ(Load(sb::PixPak(9, 2, 1, rows, 4, table), &record), 0);
    Offscreen* r = LockOffscreen(record);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(Pixel(r, x, y), (x + y) & 1 ? 0xFFFFFFu : 0u) << x << "," << y;
    UnlockOffscreen(record);
    DisposeOffscreenHandle(record);
}

TEST_P(PixPakDecode, SavedAndLoadedAgainKeepsEveryPixel) {
    StartCard(GetParam());
    for (int depth : {8, 16, 32}) {
        SCOPED_TRACE(depth);
        Handle record = 0;
        ASSERT_EQ(Load(ScenePixPak(depth, 6), &record), 0);
        Handle saved = 0;
        uint32_t length = 0;
        // Type 6 is asked for, yet the header checked below says type 4: the argument does not
        // decide the compression written.
        ASSERT_EQ(SavePixPak(LockOffscreen(record), 6, &saved, &length), 0);
        UnlockOffscreen(record);
        DisposeOffscreenHandle(record);
        ASSERT_EQ(length, GetHandlSize(saved));
        EXPECT_EQ(length % 2, 0u);
        // The bytes are copied out before the handle is disposed of. They are in stored,
        // big-endian order, as the GetBE checks show, so they can go straight back into Load.
        sb::Bytes bytes(HLock(saved), HLock(saved) + length);
        DisposeHandle(saved);
        EXPECT_EQ(GetBE32(bytes.data()), pixpak::kPPak);
        EXPECT_EQ(GetBE16(bytes.data() + pixpak::kCompression), pixpak::kTypeRows);  // always type 4
        EXPECT_EQ(GetBE32(bytes.data() + pixpak::kColorTableLength) != 0, depth == 8);
        // The first picture is already gone, so the pixels compared below can come from the saved
        // bytes alone.
        ASSERT_EQ(Load(bytes, &record), 0);
        Offscreen* r = LockOffscreen(record);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(Pixel(r, x, y), SceneColour(x, y)) << x << "," << y;
        UnlockOffscreen(record);
        DisposeOffscreenHandle(record);
    }
}

// gtest applies this to all the suite's TEST_P bodies, the ones further down the file included, so
// each runs once on an 8-bit and once on a 32-bit display.
INSTANTIATE_TEST_SUITE_P(Depths, PixPakDecode, ::testing::Values(8, 32));

// An 8-bit PixPak whose colour table is unlike the card's shows its own
// colours at every display depth.
class PixPakOwnTable : public PixPakTest {};

// Follows a picture's own colour table through loading, duplicating, saving and loading again. The
// duplicate and the saved bytes are both taken while the first record lives and looked at after it
// is disposed of, so neither can lean on its palette.
TEST_P(PixPakOwnTable, ShowsItsOwnColoursAtEveryDepth) {
    StartCard(GetParam());
    // Colours exact at every depth, none at its index in the card's table.
    const std::vector<picture_builder::Colour> own = {{0, 0, 255},   {255, 255, 0}, {0, 255, 255},
                                                      {255, 0, 255}, {0, 0, 0},     {255, 0, 0}};
    // The 250 entries not in use are dark grey, which is none of the six colours, so an index gone
    // astray is seen.
    std::vector<picture_builder::Colour> table(256, picture_builder::Colour{64, 64, 64});
    std::copy(own.begin(), own.end(), table.begin());
    auto index = [](int x, int y) { return uint32_t((x + 2 * y) % 6); };
    sb::Bytes rows = sb::Rows(7, 3, 8, index);
    for (uint16_t type : {4, 6}) {
        SCOPED_TRACE(type);
        Handle record = 0;
        ASSERT_EQ(Load(sb::PixPak(7, 3, 8, rows, type, picture_builder::ColourTable(table)), &record), 0);
        Offscreen* r = LockOffscreen(record);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x) {
                const picture_builder::Colour& c = own[index(x, y)];
                EXPECT_EQ(Pixel(r, x, y), uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b) << x << "," << y;
            }
        // A copy keeps the colours when the picture it came from is gone.
        Offscreen copy;
        ASSERT_EQ(DuplicateOffscreen(r, &copy), 0);
        // Saved again, the PixPak carries its own table.
        Handle saved = 0;
        uint32_t length = 0;
        ASSERT_EQ(SavePixPak(r, 4, &saved, &length), 0);
        UnlockOffscreen(record);
        DisposeOffscreenHandle(record);
        sb::Bytes bytes(HLock(saved), HLock(saved) + length);
        DisposeHandle(saved);
        win::PALETTEENTRY entries[6] = {};
        // The copy's palette is read after its source was disposed of; one shared with the source
        // would not be sure to outlive it.
        ASSERT_EQ(win::GetPaletteEntries(copy.palette, 0, 6, entries), 6u);
        for (size_t i = 0; i < own.size(); ++i)
            EXPECT_EQ(win::RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue),
                      win::RGB(own[i].r, own[i].g, own[i].b));
        DisposeOffscreen(&copy);
        ASSERT_EQ(Load(bytes, &record), 0);
        r = LockOffscreen(record);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x) {
                const picture_builder::Colour& c = own[index(x, y)];
                EXPECT_EQ(Pixel(r, x, y), uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b) << "again " << x << "," << y;
            }
        UnlockOffscreen(record);
        DisposeOffscreenHandle(record);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, PixPakOwnTable, ::testing::Values(8, 16, 24, 32));

// The total at offset 4 counts the pad byte, so leaving that byte out makes the picture one short
// and the load must refuse it.
TEST_F(PixPakTest, OddLengthCarriesAPadByteThatItsTotalCounts) {
    StartCard(32);
    // PackBits of a row of 16 different bytes: one count byte and 16 literals.
    sb::Bytes rows = sb::Rows(16, 1, 8, [](int x, int) { return uint32_t(x * 7); });
    sb::Bytes p = sb::PixPak(16, 1, 8, rows, 6);
    // The pixel length is at offset 30, and 58 is the size of all that is stored besides the
    // pixels, as no colour table was passed.
    uint32_t unpadded = 58 + GetBE32(p.data() + 30);
    ASSERT_EQ(unpadded % 2, 1u);  // the fixture shows the case
    EXPECT_EQ(p.size(), unpadded + 1);
    EXPECT_EQ(GetBE32(p.data() + 4), p.size());
    Handle record = 0;
    // Data cut short answers 1, where the damaged headers of the next test answer -1. The full
    // load below works on the same p, which this call left as it was.
    EXPECT_EQ(Load(p, &record, uint32_t(p.size() - 1)), 1);
    EXPECT_EQ(record, 0u);
    EXPECT_EQ(Load(p, &record), 0);
    DisposeOffscreenHandle(record);
}

// Each case spoils one thing in a sound 5 x 3 picture of 16 bits. The load must answer -1, leave
// the record at 0 and free the handles it made on the way.
TEST_F(PixPakTest, DamagedPixPaksAreRefusedAndLeaveNothing) {
    StartCard(32);
    struct Damage {
        const char* what;
        std::function<void(sb::Bytes&)> apply;
    };
    // Both write big-endian, the order of the stored header. The offsets used below are 10 for the
    // width, 12 for the height, 14 for the depth, 20 for the row bytes, 24 for the compression, 26
    // for the colour table's length and 30 for the pixels' length.
    auto put16 = [](sb::Bytes& b, size_t at, uint16_t v) { b[at] = uint8_t(v >> 8), b[at + 1] = uint8_t(v); };
    auto put32 = [](sb::Bytes& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    };
    // Some values stand just past a bound: 4097 for a side, and one byte more than 4096 pixels of
    // 4 bytes for a row. The last two keep the fields plausible but leave too little data: 6 bytes
    // of pixels, or 40 rows claimed where 3 are stored.
    const Damage cases[] = {
        {"tag", [](sb::Bytes& b) { b[0] = 'X'; }},
        {"width 0", [&](sb::Bytes& b) { put16(b, 10, 0); }},
        {"width 4097", [&](sb::Bytes& b) { put16(b, 10, 4097); }},
        {"height 4097", [&](sb::Bytes& b) { put16(b, 12, 4097); }},
        {"depth 4", [&](sb::Bytes& b) { put16(b, 14, 4); }},
        {"row bytes", [&](sb::Bytes& b) { put32(b, 20, 4 * 4096 + 1); }},
        {"compression 5", [&](sb::Bytes& b) { put16(b, 24, 5); }},
        {"colour table past the end", [&](sb::Bytes& b) { put32(b, 26, uint32_t(b.size())); }},
        {"pixels past the end", [&](sb::Bytes& b) { put32(b, 30, uint32_t(b.size())); }},
        {"pixels cut short", [&](sb::Bytes& b) { put32(b, 30, 6); }},
        {"bigger than its rows", [&](sb::Bytes& b) { put16(b, 12, 40); }},
    };
    // Counted once before the loop, so a handle leaked by one case also fails the cases after it.
    uint32_t handles = HandleCount();
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        // A fresh picture each time, so the damages do not add up.
        sb::Bytes p = ScenePixPak(16, 4);
        d.apply(p);
        Handle record = 0;
        EXPECT_EQ(Load(p, &record), -1);
        EXPECT_EQ(record, 0u);
        EXPECT_EQ(HandleCount(), handles);
    }
    // Twenty bytes end before the compression field at offset 24, so not even the header is whole.
    sb::Bytes shortOne(20, 0);
    Handle record = 0;
    EXPECT_EQ(Load(shortOne, &record), -1);
}

// A 16-bit picture of w x h, white, as a record.
Handle WhitePicture(int depth, int w, int h) {
    // White is an index at 8 bits and a colour at the other depths, as in ScenePixPak.
    sb::Bytes rows = sb::Rows(w, h, depth, [&](int, int) { return depth == 8 ? uint32_t(kWhite) : 0xFFFFFFu; });
    sb::Bytes p = sb::PixPak(w, h, depth, rows, 4, depth == 8 ? CardColourTable() : sb::Bytes{});
    Handle record = 0;
    EXPECT_EQ(LoadPixPak(p.data(), uint32_t(p.size()), &record), 0);
    // The caller disposes of the record.
    return record;
}

// Offsets in a delta count along the stored rows, which are padded to 16 pixels, and must be
// turned into places in the display's shorter rows. Pixel (2, 1) is at 32 + 4 = 36; taken as a
// display offset, 36 would already lie past the three rows of 12.
TEST_P(PixPakDecode, DeltasWriteStoredValuesAtMacintoshRowOffsets) {
    StartCard(GetParam());
    // 16 bits, 5 wide: Macintosh rows of 32 bytes, display rows of 12.
    Handle record = WhitePicture(16, 5, 3);
    Offscreen* r = LockOffscreen(record);
    constexpr uint16_t kRed555 = 0x7C00, kBlue555 = 0x001F;
    sb::Bytes delta = sb::Delta({{1 * 32 + 2 * 2, kRed555}, {2 * 32 + 4 * 2, kBlue555}});
    EXPECT_EQ(ApplyFrameDelta(r, delta.data(), uint32_t(delta.size())), 0);
    EXPECT_EQ(Pixel(r, 2, 1), 0xFF0000u);
    EXPECT_EQ(Pixel(r, 4, 2), 0x0000FFu);
    // The neighbours to the left and above stay white: one pair changes one 16-bit pixel.
    EXPECT_EQ(Pixel(r, 1, 1), 0xFFFFFFu);
    EXPECT_EQ(Pixel(r, 2, 0), 0xFFFFFFu);
    // Marker pairs alone change nothing.
    sb::Bytes markers = {0x80, 0x01, 0x12, 0x34, 0x80, 0x01, 0x56, 0x78};
    EXPECT_EQ(ApplyFrameDelta(r, markers.data(), uint32_t(markers.size())), 0);
    // A pair outside the picture refuses the whole frame: nothing written.
    sb::Bytes bad = sb::Delta({{0, kBlue555}, {3 * 32, kBlue555}});
    EXPECT_EQ(ApplyFrameDelta(r, bad.data(), uint32_t(bad.size())), -1);
    EXPECT_EQ(Pixel(r, 0, 0), 0xFFFFFFu);
    // So does a marker run that carries the base past it.
    sb::Bytes far = {0x80, 0x01, 0, 0, 0x00, 0x00, 0x00, 0x1F};
    EXPECT_EQ(ApplyFrameDelta(r, far.data(), uint32_t(far.size())), -1);
    EXPECT_EQ(Pixel(r, 0, 0), 0xFFFFFFu);
    UnlockOffscreen(record);
    DisposeOffscreenHandle(record);
}

// 200 pixels are padded to 208, and 208 * 4 = 832. Row 40 is then at 33280, past the 32767 that a
// signed 16-bit offset can hold.
TEST_P(PixPakDecode, DeltasPastTheFirst32KUseTheMarker) {
    StartCard(GetParam());
    // 32 bits, 200 wide: Macintosh rows of 832 bytes; row 40 starts at 33280.
    Handle record = WhitePicture(32, 200, 50);
    Offscreen* r = LockOffscreen(record);
    // 0, red, green, blue: the two words of a red pixel.
    sb::Bytes delta = sb::Delta({{40 * 832 + 8, 0x00FF}, {40 * 832 + 10, 0x0000}});
    // Three pairs of 4 bytes: one marker and the two words.
    ASSERT_EQ(delta.size(), 12u);
    EXPECT_EQ(ApplyFrameDelta(r, delta.data(), uint32_t(delta.size())), 0);
    EXPECT_EQ(Pixel(r, 2, 40), 0xFF0000u);
    EXPECT_EQ(Pixel(r, 2, 39), 0xFFFFFFu);
    UnlockOffscreen(record);
    DisposeOffscreenHandle(record);
}

// A w x h record filled with one colour.
void Fill(Offscreen* r, uint32_t rgb) {
    SetOffscreen(r);
    // The colour comes as 0xRRGGBB and is taken apart for RGB, which puts red in the low byte.
    win::HBRUSH brush = win::CreateSolidBrush(win::RGB(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)));
    win::RECT all;
    GetOffscreenRect(r, &all);
    win::FillRect(r->dc, &all, brush);
    win::DeleteObject(brush);
}

// All white and all black show which way the mask works; the checker shows that it lines up pixel
// for pixel. There (0, 0) turns red and (1, 0) stays yellow.
TEST_P(PixPakDecode, MaskedCopyShowsTheSourceWhereTheMaskIsWhite) {
    StartCard(GetParam());
    struct MaskCase {
        const char* what;
        std::function<bool(int, int)> white;
    };
    const MaskCase cases[] = {
        {"white", [](int, int) { return true; }},
        {"black", [](int, int) { return false; }},
        {"checker", [](int x, int y) { return ((x + y) & 1) == 0; }},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.what);
        win::RECT size{0, 0, 6, 4};
        Offscreen source, destination, mask;
        ASSERT_EQ(NewOffscreen(&source, &size, 32, 1), 0);
        ASSERT_EQ(NewOffscreen(&destination, &size, 32, 1), 0);
        ASSERT_EQ(NewOffscreen(&mask, &size, 1, 1), 0);
        Fill(&source, 0xFF0000);
        Fill(&destination, 0xFFFF00);
        SetOffscreen(&mask);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) win::SetPixel(mask.dc, x, y, c.white(x, y) ? win::RGB(255, 255, 255) : 0);
        win::HBITMAP bits = 0;
        // The copy takes the mask as a bare bitmap. Once detached it is this test's own to delete,
        // apart from the mask record.
        DetachOffscreenBitmap(&mask, 0, &bits, 0);
        CopyOffscreenBits(&source, &destination, &size, &size, bits, 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(Pixel(&destination, x, y), c.white(x, y) ? 0xFF0000u : 0xFFFF00u) << x << "," << y;
        win::DeleteObject(bits);
        DisposeOffscreen(&source);
        DisposeOffscreen(&destination);
        DisposeOffscreen(&mask);
    }
}

// With 4 pixels 0 and 3 change places, and 1 and 2; with 5 the middle one, 2, stays where it is.
TEST_P(PixPakDecode, MirrorsSwapPairsAndKeepAnOddMiddle) {
    StartCard(GetParam());
    for (int w : {4, 5}) {
        for (int horizontal : {1, 0}) {
            SCOPED_TRACE(testing::Message() << w << (horizontal ? " across" : " down"));
            // The side being mirrored is w long and the other 3, so the line read below, 1, has a
            // neighbour on both sides.
            int pw = horizontal ? w : 3, ph = horizontal ? 3 : w;
            // The colour changes along the mirrored side alone, and its first five are all
            // different, so a pixel in the wrong place cannot pass.
            sb::Bytes rows = sb::Rows(pw, ph, 32, [&](int x, int y) { return SceneColour(horizontal ? x : y, 0); });
            Handle record = 0;
            sb::Bytes p = sb::PixPak(pw, ph, 32, rows);
            ASSERT_EQ(LoadPixPak(p.data(), uint32_t(p.size()), &record), 0);
            Offscreen* r = LockOffscreen(record);
            win::RECT all;
            GetOffscreenRect(r, &all);
            FlipOffscreen(r, &all, horizontal);
            for (int i = 0; i < w; ++i) {
                uint32_t got = horizontal ? Pixel(r, i, 1) : Pixel(r, 1, i);
                EXPECT_EQ(got, SceneColour(w - 1 - i, 0)) << i;
            }
            UnlockOffscreen(record);
            DisposeOffscreenHandle(record);
        }
    }
}

TEST(StoredSwaps, EverySwapTwiceIsTheIdentity) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(16);
    sb::Bytes bytes(4096);
    for (auto& b : bytes) b = uint8_t(random());
    sb::Bytes before = bytes;
    // The buffer is swapped in place and carried on to the next pair of swaps, so the comparison
    // after each pair also proves the next one's starting point.
    for (int twice = 0; twice < 2; ++twice) SwapPixPakHeader(bytes.data());
    EXPECT_EQ(bytes, before);
    for (int twice = 0; twice < 2; ++twice) SwapFilm(bytes.data(), 3);
    EXPECT_EQ(bytes, before);
    for (int twice = 0; twice < 2; ++twice) SwapPath(bytes.data(), 7);
    EXPECT_EQ(bytes, before);
    for (int twice = 0; twice < 2; ++twice) SwapSpriteRecord(bytes.data());
    EXPECT_EQ(bytes, before);
    // Each swap turns a stored count into the held one once.
    sb::Bytes path = sb::BuildPath({{1, 2}, {3, 4}});
    // A swap that did nothing would pass the checks above, so here one is made once and its values
    // are read in native order.
    SwapPath(path.data(), 2);
    EXPECT_EQ(GetNative32(path.data() + 106), 2u);
    // The points start at 110 and take 28 bytes each, so 138 is the second point, whose first
    // number is 3.
    EXPECT_EQ(int16_t(GetNative16(path.data() + 110 + 28)), 3);
}

}  // namespace
