/*
 * Tests a mixed set of small helpers, among them overlapping memory moves, length-prefixed
 * strings, file name lookup, rectangles, byte swaps, a tick counter, change flags and cursor
 * masks. The string tests mostly build their input with P and read results back with S. The clock,
 * the change flags, the window system, global memory and the message box log are shared state, so
 * tests that depend on them set or reset them first, and the order of calls inside such a test
 * matters. The cursor mask tests leave this to their fixture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/mac_helpers.h"
#include "host/memory_helpers.h"
#include "platform/byte_order.h"
#include "platform/win/system/clock.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/headless.h"
#include "platform/win/system/memory.h"
#include "platform/win/controls/cursors.h"
#include "platform/win/windows/window.h"
#include "support/reset.h"

namespace {

// The first byte holds the length, so s can have at most 255 characters. The rest is filled with
// 0xEE, so a helper that reads past the length meets bytes that are not zero.
std::vector<uint8_t> P(const std::string& s) {
    std::vector<uint8_t> v(256, 0xEE);
    v[0] = uint8_t(s.size());
    std::memcpy(v.data() + 1, s.data(), s.size());
    return v;
}

std::string S(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

TEST(BlockMove, OverlappingMovesMatchACopyThroughATemporary) {
    // Moving 0 to 3 breaks a plain front-to-back copy, which overwrites source bytes before
    // reading them; 3 to 0 breaks a back-to-front one. The last pair moves a block onto itself.
    for (auto [from, to] : {std::pair{0, 3}, std::pair{3, 0}, std::pair{2, 2}}) {
        uint8_t buf[16], expect[16], tmp[10];
        for (int i = 0; i < 16; ++i) buf[i] = expect[i] = uint8_t(i + 1);
        std::memcpy(tmp, expect + from, 10);
        std::memcpy(expect + to, tmp, 10);
        // The source comes first here, the reverse of memcpy.
        BlockMove(buf + from, buf + to, 10);
        EXPECT_EQ(0, std::memcmp(buf, expect, 16)) << from << "->" << to;
    }
}

TEST(CountedStrings, EqualPString) {
    struct Case {
        const char* a;
        const char* b;
        int equal;
    };
    for (const Case& c : {Case{"Card", "CARD", 1}, Case{"Card", "Cards", 0}, Case{"", "", 0},
                          Case{"caf\xe9", "CAF\xc9", 0},  // only A-Z fold
                          Case{"a1", "A1", 1}}) {
        EXPECT_EQ(EqualPString(P(c.a).data(), P(c.b).data()), c.equal) << c.a << " / " << c.b;
    }
}

TEST(CountedStrings, TrimPString) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Spaces go from both ends of "  ab ", but " a" and a string of nothing but spaces come back
    // unchanged.
    for (const Case& c : {Case{"  ab ", "ab"}, Case{" a", " a"}, Case{"   ", "   "}, Case{"", ""}, Case{"a  ", "a"},
                          Case{"x y", "x y"}}) {
        auto s = P(c.in);
        TrimPString(s.data());
        EXPECT_EQ(S(s.data()), c.out) << "'" << c.in << "'";
    }
}

TEST(CountedStrings, HexPString) {
    struct Case {
        uint16_t v;
        int keep;
        const char* out;
    };
    // A nonzero last field keeps the leading zeros, so 0x00A5 gives "00A5" instead of "A5".
    // Without it, zero has no digits left and gives an empty string.
    for (const Case& c : {Case{0x00A5, 0, "A5"}, Case{0x00A5, 1, "00A5"}, Case{0, 0, ""}, Case{0, 1, "0000"},
                          Case{0xF00F, 0, "F00F"}, Case{0x0100, 0, "100"}}) {
        uint8_t out[8];
        HexPString(c.v, out, c.keep);
        EXPECT_EQ(S(out), c.out);
    }
}

TEST(CountedStrings, ConversionsAndConcatStayInBounds) {
    auto a = P(std::string(200, 'a'));
    auto b = P(std::string(100, 'b'));
    uint8_t out[256];
    PStrConcat(a.data(), b.data(), out);
    // 200 + 100 = 300 characters do not fit a one-byte length, which would wrap to 300 - 256 = 44.
    // The result keeps all 200 of a and the first 55 of b.
    EXPECT_EQ(out[0], 255);  // cut, not wrapped to 44
    EXPECT_EQ(out[255], 'b');
    PStrConcat(P("ab").data(), P("cd").data(), out);
    EXPECT_EQ(S(out), "abcd");

    char c[300] = "hello";
    uint8_t* p = CtoPstr(c);
    EXPECT_EQ(S(p), "hello");
    EXPECT_STREQ(PtoCstr(p), "hello");
    std::string longText(280, 'z');
    std::strcpy(c, longText.c_str());
    // The 280 characters are cut to the 255 that a length byte can count.
    EXPECT_EQ(CtoPstr(c)[0], 255);

    auto src = P("abc");
    auto dst = P("x");
    PStrCopyMax(src.data(), dst.data(), 3);  // not below the limit: untouched
    EXPECT_EQ(S(dst.data()), "x");
    PStrCopyMax(src.data(), dst.data(), 4);
    EXPECT_EQ(S(dst.data()), "abc");

    char menu[] = "&File && &Edit";
    StripAmpersands(menu);
    // Both characters of "&&" go, so no ampersand is left and two spaces meet.
    EXPECT_STREQ(menu, "File  Edit");
    char name[12] = "Pict01";
    // The result needs 10 characters and a terminating zero, 11 bytes of the 12. In the 8-byte
    // buffer below it is refused whole, not cut short.
    AddExtension(name, sizeof name, "BMP");
    EXPECT_STREQ(name, "Pict01.BMP");
    char full[8] = "Pict01";
    AddExtension(full, sizeof full, "BMP");  // would not fit
    EXPECT_STREQ(full, "Pict01");
}

TEST(Text, PrintableCharactersFollowCodePage1252WhateverTheLocale) {
    struct Case {
        int c;
        int printable;
    };
    for (const Case& c : {Case{'a', 1}, Case{' ', 1}, Case{'~', 1}, Case{0x7F, 0}, Case{'\n', 0}, Case{0xE9, 1},
                          Case{0x8A, 1}, Case{0x9F, 1}, Case{0xB2, 1}, Case{0xD7, 0}, Case{0xA9, 0}, Case{0x80, 0},
                          Case{-23, 1}}) {  // -23 is 0xE9 as a signed char
        EXPECT_EQ(IsPrintableChar(c.c), c.printable) << c.c;
    }
}

TEST(FileKinds, GetFileTypeIndex) {
    struct Case {
        const char* name;
        int index;
    };
    // The part after the last dot decides, whatever its case, so the dots in "a.b.wav" and in the
    // folder "x.y" do no harm. A missing, empty or unlisted extension gives -1.
    for (const Case& c : {Case{"DOG.JPG", 2}, Case{"dog", -1}, Case{"dog.", -1}, Case{"a.b.wav", 9},
                          Case{"C:\\x.y\\tune.AIF", 17}, Case{"pic.wmf", 19}, Case{"x.jpeg", -1}, Case{"t.Tw", 15}}) {
        EXPECT_EQ(GetFileTypeIndex(c.name), c.index) << c.name;
    }
    EXPECT_TRUE(IsImageFile("a.tga"));
    EXPECT_FALSE(IsImageFile("a.skx"));
}

TEST(Rectangles, ShortAndLongForms) {
    ShortRect s{-5, 10, 300, 400};
    win::RECT r;
    ShortRectToRect(&s, &r);
    EXPECT_EQ(r.left, -5);
    EXPECT_EQ(r.bottom, 400);
    OffsetShortRect(&s, 10, -10);
    EXPECT_EQ(s.left, 5);
    EXPECT_EQ(s.right, 310);
    EXPECT_EQ(s.top, 0);
    EXPECT_EQ(s.bottom, 390);
    win::RECT big{70000, 0, 1, 2};
    ShortRect t;
    RectToShortRect(&big, &t);
    // Coordinates beyond 16 bits are not clamped: the low half is kept, so 70000 becomes 4464.
    EXPECT_EQ(t.left, int16_t(70000 & 0xFFFF));
    win::RECT n{10, 20, 0, 5};
    // Left and right are swapped when out of order, and so are top and bottom, each pair on its
    // own.
    NormalizeRect(&n);
    EXPECT_EQ(n.left, 0);
    EXPECT_EQ(n.right, 10);
    EXPECT_EQ(n.top, 5);
    EXPECT_EQ(n.bottom, 20);
    win::RECT a{1, 2, 3, 4};
    SwapRectAxes(&a);
    EXPECT_EQ(a.left, 2);
    EXPECT_EQ(a.top, 1);
    EXPECT_EQ(a.right, 4);
    EXPECT_EQ(a.bottom, 3);
    win::RECT box{0, 0, 11, 5}, on{100, 100, 200, 150}, out;
    CenterRectOnRect(&box, &on, &out);
    // Half the box, rounded down, is taken from the centre: 150 - 11 / 2 = 145 and 125 - 5 / 2 =
    // 123. Halving the free space instead would give 144 and 122, so the order of the divisions
    // matters for odd sizes.
    EXPECT_EQ(out.left, 145);
    EXPECT_EQ(out.top, 123);
    EXPECT_EQ(out.right - out.left, 11);
    int16_t h, v;
    GetRectCenter(&on, &h, &v);
    EXPECT_EQ(h, 150);
    EXPECT_EQ(v, 125);
}

TEST(ByteOrder, Swaps) {
    uint8_t b[4] = {1, 2, 3, 4};
    SwapShort(b);
    EXPECT_EQ(b[0], 2);
    // SwapShort turned only the first two bytes, leaving 2 1 3 4; reversing all four gives 4 3 1
    // 2.
    SwapLong(b);
    EXPECT_EQ(b[0], 4);
    EXPECT_EQ(b[3], 2);
}

TEST(Clock, TickCountIsMillisecondsOverSeventeen) {
    win::testing::SetClock(0);
    uint32_t t0 = TickCount();
    win::testing::AdvanceClock(16);
    EXPECT_EQ(TickCount(), t0);
    win::testing::AdvanceClock(1);
    EXPECT_EQ(TickCount(), t0 + 1);
    // 17016 / 17 is a little under 1001, and the fraction is dropped.
    win::testing::SetClock(17 * 1000 + 16);
    EXPECT_EQ(TickCount(), 1000u);
}

TEST(ChangeFlags, CardChangeMarksTheStack) {
    // The flags outlive a test, so both are cleared before anything is expected of them.
    ClearStackChanged();
    ClearCardChanged();
    EXPECT_FALSE(IsStackChanged());
    // A background change marks the card but not the stack, whereas SetCardChanged below marks
    // both. Clearing the card's mark leaves the stack's in place.
    SetBackgroundChanged();
    EXPECT_TRUE(IsCardChanged());
    EXPECT_FALSE(IsStackChanged());
    ClearCardChanged();
    SetCardChanged();
    EXPECT_TRUE(IsStackChanged());
    EXPECT_TRUE(IsCardChanged());
    ClearCardChanged();
    EXPECT_FALSE(IsCardChanged());
    EXPECT_TRUE(IsStackChanged());
}

TEST(JPEGImageDesc, SixteenBitsAreDescribedAsTwentyFour) {
    uint8_t d[kJPEGImageDescSize + 4];
    std::memset(d, 0xAA, sizeof d);
    uint8_t* name = MakeJPEGImageDesc(d, 640, 480, 16);
    EXPECT_EQ(name, d + 50);
    EXPECT_EQ(GetBE32(d), 86u);
    EXPECT_EQ(0, std::memcmp(d + 4, "jpeg", 4));
    EXPECT_EQ(GetBE32(d + 28), 512u);
    EXPECT_EQ(GetBE16(d + 32), 640);
    EXPECT_EQ(GetBE16(d + 34), 480);
    EXPECT_EQ(GetBE32(d + 36), 0x00480000u);
    EXPECT_EQ(GetBE32(d + 44), 614400u);
    EXPECT_EQ(S(d + 50), "Photo - JPEG");
    EXPECT_EQ(GetBE16(d + 82), 24);
    EXPECT_EQ(GetBE16s(d + 84), -1);
    EXPECT_EQ(d[86], 0xAA);          // nothing written past the description
    MakeJPEGImageDesc(d, 10, 3, 8);  // width rounds up to a 16-pixel group
    // Depth 8 means one byte per pixel, so 16 pixels by 3 rows give 48.
    EXPECT_EQ(GetBE32(d + 44), 16u * 3);
    EXPECT_EQ(GetJPEGImageDescSize(), 86);
}

TEST(Leftovers, ButtonTemplateAndMoveCodes) {
    std::vector<uint8_t> t(kButtonTemplateSize, 7), back(kButtonTemplateSize);
    EXPECT_EQ(SetButtonTemplate(nullptr), 0);
    EXPECT_EQ(SetButtonTemplate(t.data()), 1);
    EXPECT_EQ(GetButtonTemplateCopy(back.data()), 1);
    // back started out as zeros, so equality shows that the whole template was copied out.
    EXPECT_EQ(back, t);
    EXPECT_EQ(GetButtonTemplate()[185], 7);
    // The codes do not simply count down: -4 comes before -3. An index outside 0 to 5 gives -1,
    // the same as index 0, so a caller cannot tell the two apart.
    const int codes[] = {-1, -2, -4, -3, -5, -6};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(MoveCodeForIndex(i), codes[i]);
    EXPECT_EQ(MoveCodeForIndex(6), -1);
    EXPECT_EQ(MoveCodeForIndex(-1), -1);
    EXPECT_EQ(GetButtonToolCount(), 2);
    EXPECT_EQ(HasButtonWindow(), 0);
}

TEST(Platform, SafeReleasesAcceptNothing) {
    // A zero handle counts as success, so callers need no test of their own before releasing.
    EXPECT_TRUE(SafeDeleteObject(0));
    EXPECT_TRUE(SafeDestroyCursor(0));
    EXPECT_TRUE(SafeDestroyIcon(0));
    const size_t live = win::testing::LiveObjectCount();
    win::HBRUSH brush = win::CreateSolidBrush(win::RGB(1, 2, 3));
    EXPECT_TRUE(SafeDeleteObject(brush));
    // Back at the earlier count, so the brush was really deleted and not just reported as such.
    EXPECT_EQ(win::testing::LiveObjectCount(), live);
    EXPECT_TRUE(SafeDestroyCursor(win::LoadCursor(0, win::IDC_ARROW)));
    EXPECT_TRUE(SafeDestroyIcon(win::LoadIcon(0, win::IDI_HAND)));
}

TEST(Platform, ScreenRectToClientMovesBothCorners) {
    win::testing::ResetWindowSystem();
    win::WNDCLASS wc;
    wc.lpfnWndProc = win::DefWindowProc;
    wc.lpszClassName = "RectTest";
    win::RegisterClass(&wc);
    // A popup without border or caption has its client area at the window's own corner, 100,50.
    // That makes the expected values plain differences: 110 - 100 = 10 and 140 - 50 = 90.
    win::HWND w =
        win::CreateWindowEx(0, "RectTest", "", win::WS_POPUP | win::WS_VISIBLE, 100, 50, 200, 100, 0, 0, 0, nullptr);
    win::RECT r{110, 70, 300, 140};
    ScreenRectToClient(w, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 200);
    EXPECT_EQ(r.bottom, 90);
    // A null rectangle must be ignored.
    ScreenRectToClient(w, nullptr);
    win::testing::ResetWindowSystem();
}

// Resets on both sides of a test, because the tests here change the cursor metrics and the memory
// limit and do not put them back themselves.
class CursorMasks : public ::testing::Test {
protected:
    void SetUp() override { ResetPlayer(); }
    void TearDown() override { ResetPlayer(); }
};

TEST_F(CursorMasks, TwoBlocksOfTheCursorsSize) {
    win::HGLOBAL a = 0, x = 0;
    ASSERT_TRUE(CreateCursorBitmaps(&a, &x));
    // One bit per pixel: 4 bytes a row times 32 rows, 128 bytes.
    EXPECT_EQ(win::GlobalSize(a), 32u / 8 * 32);
    EXPECT_EQ(win::GlobalSize(x), 32u / 8 * 32);
    auto* bits = static_cast<uint8_t*>(win::GlobalLock(a));
    // The leftmost pixel is the highest bit of its byte. Pixel 9 is therefore 0x40 in byte 1, and
    // pixel 31 of row 31 is 0x01 in byte 31 * 4 + 3 = 127.
    SetCursorMaskBit(bits, 0, 0);
    SetCursorMaskBit(bits, 9, 0);
    SetCursorMaskBit(bits, 31, 31);
    SetCursorMaskBit(bits, 32, 0);  // outside: ignored
    SetCursorMaskBit(bits, -1, 3);
    SetCursorMaskBit(bits, 0, 32);
    SetCursorMaskBit(nullptr, 1, 1);
    EXPECT_EQ(bits[0], 0x80);
    EXPECT_EQ(bits[1], 0x40);
    EXPECT_EQ(bits[127], 0x01);
    for (int i = 2; i < 127; ++i) EXPECT_EQ(bits[i], 0) << i;
    win::GlobalUnlock(a);
    win::GlobalFree(a);
    win::GlobalFree(x);
}

TEST_F(CursorMasks, NoBitLandsOutsideTheBlockWhenTheCursorIsNotSquare) {
    // Rows are laid out by the cursor's height, the block by its width.
    win::testing::SetSystemMetric(win::SM_CXCURSOR, 16);
    win::testing::SetSystemMetric(win::SM_CYCURSOR, 32);
    win::HGLOBAL a = 0, x = 0;
    ASSERT_TRUE(CreateCursorBitmaps(&a, &x));
    ASSERT_EQ(win::GlobalSize(a), 64u);
    // SetCursorMaskBit gets a bare pointer and cannot ask for the block's size. At 4 bytes a row,
    // row 16 would already start at offset 64, so later rows must be dropped; the 16 extra bytes
    // catch any that are not.
    std::vector<uint8_t> guarded(64 + 16, 0);
    for (int y = 0; y < 32; ++y)
        for (int xx = 0; xx < 32; ++xx) SetCursorMaskBit(guarded.data(), xx, y);
    for (size_t i = 64; i < guarded.size(); ++i) EXPECT_EQ(guarded[i], 0) << i;
    win::GlobalFree(a);
    win::GlobalFree(x);
}

TEST_F(CursorMasks, AMissingXorBlockIsReportedAndNothingIsKept) {
    const size_t inUse = win::testing::GlobalBytesInUse();
    win::testing::SetGlobalMemoryLimit(inUse + 128 + 64);  // room for the first only
    // Nonzero starting values show that failure sets both outputs to 0.
    win::HGLOBAL a = 7, x = 7;
    EXPECT_FALSE(CreateCursorBitmaps(&a, &x));
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(x, 0u);
    // The first block had been allocated by then, so it must be freed again when the second fails.
    EXPECT_EQ(win::testing::GlobalBytesInUse(), inUse);
    const auto& log = win::headless::MessageBoxLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().text, "CreateCursorBitmaps: no XOR bitmap room");
    EXPECT_EQ(log.back().caption, "Stackwright Error");

    // Empties the log so that the second failure's message can be counted alone.
    win::headless::ClearScript();
    win::testing::SetGlobalMemoryLimit(inUse + 64);  // not even the first
    EXPECT_FALSE(CreateCursorBitmaps(&a, &x));
    ASSERT_EQ(win::headless::MessageBoxLog().size(), 1u);
    EXPECT_EQ(win::headless::MessageBoxLog()[0].text, "Stackwright has run out of RAM memory");
}

}  // namespace
