// Pictures through the clipboard: Paste of every DIB form another program
// may put there, at every display depth; the colours of an 8-bit stack on
// a deep display; where a picture lands; the tool only once a picture was
// had; every fault of a damaged DIB refused with its alert; the DIB before
// the bitmap; text without a field; Copy of a picture as both forms.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "display/show_card.h"
#include "document/card_list.h"
#include "document/stack_conversion.h"
#include "host/player_globals.h"
#include "objects/button_fixture.h"
#include "objects/clipboard.h"
#include "objects/selection.h"
#include "objects/tool_state.h"
#include "platform/byte_order.h"
#include "platform/win/backend.h"
#include "platform/win/controls/clipboard.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/headless.h"
#include "platform/win/system/memory.h"

using button_fixture::kH;
using button_fixture::kW;

namespace {

// The tests build device-independent bitmaps byte by byte, put them on the clipboard as another
// program would, and call DoPaste. The outcome is read from the floating selection, the current
// tool and the logged alerts. MakeDIB writes a well-formed block for a Form, and the damage tests
// then alter single fields of it. A picture that was pasted floats until Enter or CommitSelection
// puts it down, which the tests do before pasting the next. The colours here are RGB values,
// unlike the stored numbers of the same names in the button fixture.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

// The test picture: red in the top-left quarter, blue elsewhere.
uint32_t Pattern(int x, int y, int w, int h) { return x < w / 2 && y < h / 2 ? kRed : kBlue; }

// One way of laying out a bitmap block. The masks are written just when bitfields is set.
struct Form {
    const char* name;
    int bpp;
    uint32_t headerSize;
    bool bitfields;
    bool topDown;
    uint32_t masks[3];
};

// Tests pick entries by position: 4 is plain 24-bit, 7 is 16-bit with masks and 8 is 32-bit with
// masks. New forms belong at the end.
const Form kForms[] = {
    {"1-bit", 1, 40, false, false, {}},
    {"4-bit", 4, 40, false, false, {}},
    {"8-bit", 8, 40, false, false, {}},
    {"16-bit 5-5-5", 16, 40, false, false, {}},
    {"24-bit", 24, 40, false, false, {}},
    {"24-bit top-down", 24, 40, false, true, {}},
    {"32-bit", 32, 40, false, false, {}},
    {"16-bit 5-6-5 masks", 16, 40, true, false, {0xF800, 0x07E0, 0x001F}},
    {"32-bit masks", 32, 40, true, false, {0xFF0000, 0xFF00, 0xFF}},
    {"32-bit masks, V5 header", 32, 124, true, false, {0xFF0000, 0xFF00, 0xFF}},
    {"24-bit, V4 header", 24, 108, false, false, {}},
};

// Writes the low byte first. The string must already reach past the last byte written, as nothing
// is extended here.
void PutLE(std::string& s, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s[at + size_t(i)] = char(v >> (8 * i));
}

// A packed DIB of the form with pixel colours from colour(x, y), y from the
// top; indexed forms get a table of red and blue.
std::string MakeDIB(const Form& f, int w, int h, const std::function<uint32_t(int, int)>& colour) {
    const uint32_t colours = f.bpp <= 8 ? 1u << f.bpp : 0;
    // A 40-byte header is followed by its three masks, 12 bytes. The longer headers hold the masks
    // within themselves, so they add nothing to the size.
    const uint32_t masks = f.bitfields && f.headerSize == 40 ? 12 : 0;
    // Rows are padded to a multiple of four bytes. Ten pixels at 24 bits are 240 bits, and (240 +
    // 31) / 32 * 4 gives 32 bytes.
    const uint32_t row = uint32_t((f.bpp * w + 31) / 32 * 4);
    const size_t bitsAt = f.headerSize + masks + colours * 4;
    std::string d(bitsAt + size_t(row) * size_t(h), '\0');
    PutLE(d, 0, f.headerSize, 4);
    PutLE(d, 4, uint32_t(w), 4);
    // A negative height marks rows stored from the top down.
    PutLE(d, 8, uint32_t(f.topDown ? -h : h), 4);
    PutLE(d, 12, 1, 2);
    PutLE(d, 14, uint32_t(f.bpp), 2);
    // 3 is BI_BITFIELDS and 0 is BI_RGB, plain uncompressed pixels.
    PutLE(d, 16, f.bitfields ? 3 : 0, 4);
    // Offset 40 serves all header sizes: it is just after a short header and is also where the
    // longer ones keep their masks.
    if (f.bitfields)
        for (int i = 0; i < 3; ++i) PutLE(d, 40 + 4 * size_t(i), f.masks[i], 4);
    if (colours) {
        // Table entries are stored blue, green, red, reserved, which is this value with its low
        // byte first. Entries past the second stay zero.
        PutLE(d, f.headerSize + masks, 0x00FF0000, 4);      // 0: red
        PutLE(d, f.headerSize + masks + 4, 0x000000FF, 4);  // 1: blue
    }
    for (int y = 0; y < h; ++y) {
        // In the usual bottom-up order the top row comes last: with a height of 6, y = 0 is
        // written as row 5.
        const size_t at = bitsAt + size_t(row) * size_t(f.topDown ? y : h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const uint32_t c = colour(x, y);
            const uint32_t r = c >> 16, g = (c >> 8) & 255, b = c & 255;
            switch (f.bpp) {
            case 1:
                // The leftmost pixel is the highest bit, so x = 9 sets 0x40 in the second byte.
                // Red is index 0 and needs no write, as the block starts zeroed.
                if (c == kBlue) d[at + size_t(x / 8)] = char(uint8_t(d[at + size_t(x / 8)]) | (0x80 >> (x % 8)));
                break;
            case 4:
                // The even pixel of a pair takes the high half of the byte, the odd one the low
                // half.
                if (c == kBlue) d[at + size_t(x / 2)] = char(uint8_t(d[at + size_t(x / 2)]) | (x % 2 ? 1 : 0x10));
                break;
            case 8: d[at + size_t(x)] = c == kBlue ? 1 : 0; break;
            case 16:
                // Full red becomes 0xF800 as 5-6-5 and 0x7C00 as 5-5-5. The packing does not look
                // at the form's masks, so a test that changes a mask changes just the header data.
                PutLE(d, at + 2 * size_t(x),
                      f.bitfields ? (r >> 3) << 11 | (g >> 2) << 5 | b >> 3 : (r >> 3) << 10 | (g >> 3) << 5 | b >> 3,
                      2);
                break;
            case 24: PutLE(d, at + 3 * size_t(x), c, 3); break;
            default: PutLE(d, at + 4 * size_t(x), c, 4); break;
            }
        }
    }
    return d;
}

std::string PatternDIB(const Form& f, int w, int h) {
    return MakeDIB(f, w, h, [=](int x, int y) { return Pattern(x, y, w, h); });
}

// Another program's clipboard: it holds only what is given here.
void OthersPut(std::initializer_list<std::pair<win::UINT, std::string>> items) {
    // Emptying first keeps formats from an earlier step out of the next paste. A failed ASSERT
    // returns from this helper alone, not from the calling test.
    const auto& b = win::backend::Current();
    ASSERT_TRUE(b.emptyClipboard());
    for (const auto& [format, data] : items) ASSERT_TRUE(b.putClipboard(format, data));
}

class ClipboardTest : public DisplayTest {
protected:
    void Show(int depth) {
        StartDisplay(depth, kW, kH);
        LoadStack(button_fixture::GreenCard());
        gCurCard = GetCardByIndex(1);
        ShowCard(gCurCard, 3, 8, 1);
    }
    // Reads the floating picture itself and not the screen, so a paste must have succeeded first.
    static uint32_t FloatingColour(int x, int y) { return Rgb(win::testing::SurfaceColor(gFloating.picture, x, y)); }
    // Dialogs and message boxes are counted together, so an alert is noticed whichever way it is
    // shown.
    static size_t Alerts() { return win::headless::DialogLog().size() + win::headless::MessageBoxLog().size(); }
};

class PasteDepths : public ClipboardTest, public ::testing::WithParamInterface<int> {};

TEST_P(PasteDepths, EveryFormOfDIBFloatsCentredWithItsColours) {
    Show(GetParam());
    // On the 160 by 100 card this size lands at 75, 47 to 85, 53, and the red quarter is 5 by 3
    // pixels.
    constexpr int w = 10, h = 6;
    for (const Form& f : kForms) {
        SCOPED_TRACE(f.name);
        OthersPut({{win::CF_DIB, PatternDIB(f, w, h)}});
        // All forms share one display, so each turn must start with the browse tool back, or the
        // previous picture was not put down properly.
        ASSERT_EQ(GetCurrentTool(), 18u);
        DoPaste(window_);
        ASSERT_NE(gFloating.picture, 0u);
        EXPECT_EQ(GetCurrentTool(), 13u);
        EXPECT_EQ(gFloating.active, 1u);
        EXPECT_EQ(gFloating.selRect.left, (kW - w) / 2);
        EXPECT_EQ(gFloating.selRect.top, (kH - h) / 2);
        EXPECT_EQ(gFloating.selRect.right, (kW - w) / 2 + w);
        EXPECT_EQ(gFloating.selRect.bottom, (kH - h) / 2 + h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(FloatingColour(x, y), Pattern(x, y, w, h)) << x << "," << y;
        // Enter puts it down and the browse tool comes back.
        ASSERT_EQ(SelectionEnterKey(window_), 1);
        EXPECT_EQ(gFloating.picture, 0u);
        EXPECT_EQ(GetCurrentTool(), 18u);
        EXPECT_EQ(ScreenColour((kW - w) / 2, (kH - h) / 2), kRed);
        EXPECT_EQ(ScreenColour((kW - w) / 2 + w - 1, (kH - h) / 2 + h - 1), kBlue);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, PasteDepths, ::testing::Values(8, 16, 24, 32));

TEST_F(ClipboardTest, APhotographOnADeepDisplayTakesOnlyTheEightBitCardsColours) {
    Show(32);
    gConvertDepth = 8;
    const Form& f = kForms[4];
    // The factors keep each channel within a byte: red reaches 39 * 6 = 234 and green 29 * 8 =
    // 232.
    OthersPut({{win::CF_DIB, MakeDIB(f, 40, 30, [](int x, int y) {
                    return uint32_t(x * 6) << 16 | uint32_t(y * 8) << 8 | uint32_t(255 - x * 6);
                })}});
    DoPaste(window_);
    ASSERT_NE(gFloating.picture, 0u);
    // The card's palette: its four set colours, and black for the remaining entries.
    const std::set<uint32_t> table{0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x000000};
    std::set<uint32_t> seen;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) seen.insert(FloatingColour(x, y));
    for (uint32_t c : seen) EXPECT_TRUE(table.count(c)) << std::hex << c;
    // A picture flattened to one palette colour would pass the loop above, so more than one must
    // appear.
    EXPECT_GT(seen.size(), 1u);
    // A stack kept at 32 bits keeps the photograph's colours.
    CommitSelection(window_);
    gConvertDepth = 32;
    DoPaste(window_);
    ASSERT_NE(gFloating.picture, 0u);
    // At (10, 10) the gradient gives 60, 80 and 255 - 60 = 195. The clipboard was not refilled, so
    // the 8-bit paste must have left the DIB there unchanged.
    EXPECT_EQ(FloatingColour(10, 10), uint32_t(60) << 16 | uint32_t(80) << 8 | 195);
}

TEST_F(ClipboardTest, APictureLargerThanTheCardLandsAtNegativeCoordinates) {
    Show(32);
    OthersPut({{win::CF_DIB, PatternDIB(kForms[4], kW + 41, kH + 50)}});
    DoPaste(window_);
    ASSERT_NE(gFloating.picture, 0u);
    EXPECT_EQ(gFloating.selRect.left, -20);  // (160 - 201) / 2, toward zero
    EXPECT_EQ(gFloating.selRect.top, -25);
    // The picture keeps its full width of 201; it is not cut to the card.
    EXPECT_EQ(gFloating.pictureWidth, kW + 41);
}

TEST_F(ClipboardTest, TheDIBIsPreferredToTheBitmap) {
    Show(32);
    const std::string red = MakeDIB(kForms[4], 4, 4, [](int, int) { return kRed; });
    const std::string blue = MakeDIB(kForms[4], 4, 4, [](int, int) { return kBlue; });
    // The bitmap is put first, so a paste that simply took the first format would come out blue.
    OthersPut({{win::CF_BITMAP, blue}, {win::CF_DIB, red}});
    DoPaste(window_);
    ASSERT_NE(gFloating.picture, 0u);
    EXPECT_EQ(FloatingColour(1, 1), kRed);
    // With the bitmap alone, the bitmap.
    CommitSelection(window_);
    OthersPut({{win::CF_BITMAP, blue}});
    DoPaste(window_);
    ASSERT_NE(gFloating.picture, 0u);
    EXPECT_EQ(FloatingColour(1, 1), kBlue);
}

TEST_F(ClipboardTest, ADamagedDIBPastesNothingAndSaysSo) {
    Show(32);
    const Form& f24 = kForms[4];
    // The sound block is 40 bytes of header and 6 rows of 32, 232 in all. A height of 7 would need
    // 264, and a table of 300 entries alone takes 1200.
    const std::string good = PatternDIB(f24, 10, 6);
    struct Case {
        const char* what;
        std::function<void(std::string&)> spoil;
    };
    // The offsets altered are width at 4, height at 8, planes at 12, bits per pixel at 14,
    // compression at 16 and colours used at 32.
    const Case cases[] = {
        {"empty", [](std::string& d) { d.clear(); }},
        {"cut inside the header", [](std::string& d) { d.resize(30); }},
        {"header size 39", [](std::string& d) { PutLE(d, 0, 39, 4); }},
        {"header size past the block", [](std::string& d) { PutLE(d, 0, 124, 4); }},
        {"width 0", [](std::string& d) { PutLE(d, 4, 0, 4); }},
        {"negative width", [](std::string& d) { PutLE(d, 4, uint32_t(-10), 4); }},
        {"width past the image library's limit", [](std::string& d) { PutLE(d, 4, 40000, 4); }},
        {"too many pixels in all", [](std::string& d) { PutLE(d, 4, 30000, 4), PutLE(d, 8, 30000, 4); }},
        {"height 0", [](std::string& d) { PutLE(d, 8, 0, 4); }},
        {"two planes", [](std::string& d) { PutLE(d, 12, 2, 2); }},
        {"3 bits a pixel", [](std::string& d) { PutLE(d, 14, 3, 2); }},
        {"run-length compressed", [](std::string& d) { PutLE(d, 16, 1, 4); }},
        {"masks at 24 bits", [](std::string& d) { PutLE(d, 16, 3, 4); }},
        {"a colour table of 300", [](std::string& d) { PutLE(d, 32, 300, 4); }},
        {"rows one byte short", [](std::string& d) { d.pop_back(); }},
        {"rows of a taller picture", [](std::string& d) { PutLE(d, 8, 7, 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = good;
        c.spoil(bad);
        OthersPut({{win::CF_DIB, bad}});
        const size_t before = Alerts();
        DoPaste(window_);
        EXPECT_EQ(gFloating.picture, 0u);
        EXPECT_EQ(GetCurrentTool(), 18u);
        // Exactly one more alert: a refusal must neither pass in silence nor be reported twice.
        EXPECT_EQ(Alerts(), before + 1);
    }
    // Masks must be runs of bits inside the pixel.
    const struct {
        int form;
        uint32_t red;
    } masks[] = {{8, 0}, {8, 0x00FF00FF}, {7, 0xF8000000}};
    // The three masks are an empty one, one with a gap between its bits, and one lying above the
    // 16 bits of its pixel.
    for (const auto& m : masks) {
        Form f = kForms[m.form];
        f.masks[0] = m.red;
        OthersPut({{win::CF_DIB, PatternDIB(f, 4, 4)}});
        DoPaste(window_);
        EXPECT_EQ(gFloating.picture, 0u) << std::hex << m.red;
    }
}

TEST_F(ClipboardTest, TextWithoutAnActiveFieldPastesNothing) {
    Show(32);
    OthersPut({{win::CF_TEXT, "words"}});
    DoPaste(window_);
    EXPECT_EQ(gFloating.picture, 0u);
    EXPECT_EQ(GetCurrentTool(), 18u);
    // The buffer starts with text so that the empty string afterwards proves CanPaste wrote to it.
    char noun[32] = "x";
    EXPECT_EQ(CanPaste(noun), 0);
    EXPECT_STREQ(noun, "");
    OthersPut({{win::CF_DIB, PatternDIB(kForms[4], 4, 4)}});
    EXPECT_EQ(CanPaste(noun), 1);
}

TEST_F(ClipboardTest, CopyPutsTheDIBAndTheBitmapAndKeepsItsOwnRecord) {
    Show(32);
    OthersPut({{win::CF_DIB, PatternDIB(kForms[4], 10, 6)}});
    DoPaste(window_);
    // Command 152 is the Copy, done here while the pasted picture still floats.
    ASSERT_EQ(SelectionEditCommand(window_, 152), 1);
    std::vector<win::UINT> formats;
    ASSERT_TRUE(win::backend::Current().clipboardFormats(&formats));
    EXPECT_EQ(formats, (std::vector<win::UINT>{win::CF_DIB, win::CF_BITMAP}));
    std::string dib;
    ASSERT_TRUE(win::backend::Current().getClipboard(win::CF_DIB, &dib));
    ClipboardDIB d;
    // A result of 0 means the block was accepted, so Copy's own output passes the check a foreign
    // DIB has to pass.
    ASSERT_EQ(CheckClipboardDIB(reinterpret_cast<const uint8_t*>(dib.data()), dib.size(), &d), 0);
    EXPECT_EQ(d.width, 10);
    EXPECT_EQ(d.height, 6);
    EXPECT_EQ(gPlayerClipboard.kind, kClipPicture);
    EXPECT_EQ(gPlayerClipboard.tool, 13u);
    EXPECT_EQ(gPlayerClipboard.positionX, (kW - 10) / 2);
    EXPECT_NE(gPlayerClipboard.dib, 0u);
    // Pasted again it is the same picture.
    CommitSelection(window_);
    DoPaste(window_);
    ASSERT_NE(gFloating.picture, 0u);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(FloatingColour(x, y), Pattern(x, y, 10, 6));
    // Clearing forgets the record and empties the clipboard.
    ClearPlayerClipboard();
    EXPECT_EQ(gPlayerClipboard.kind, kClipNothing);
    EXPECT_EQ(gPlayerClipboard.dib, 0u);
    // The system clipboard must be empty too, or a later paste could still find the copied
    // picture.
    EXPECT_FALSE(win::IsClipboardFormatAvailable(win::CF_DIB));
}

}  // namespace
