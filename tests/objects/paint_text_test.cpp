// The paint text tool on a striped card: typed glyphs go into the card
// picture and onto the window, Backspace puts back exactly what a glyph
// covered, Return goes back to the start a line lower, a redraw types it
// all again in the colour now current, pasted text is typed, the buffers
// refuse what does not fit; the click and the keys reach it through the
// player's message handler, and the caret follows the pen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/screen_bitmap.h"
#include "display/show_card.h"
#include "display/zoom_view.h"
#include "document/card_list.h"
#include "host/main_handler.h"
#include "host/mac_helpers.h"
#include "host/player_globals.h"
#include "objects/field_editing.h"
#include "objects/paint_text.h"
#include "objects/text_styles.h"
#include "objects/tool_state.h"
#include "platform/win/backend.h"
#include "platform/win/controls/clipboard.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/headless.h"
#include "platform/win/windows/caret.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "display/display_fixture.h"
#include "support/picture_builder.h"

namespace pb = picture_builder;
namespace sb = stack_builder;

namespace {

// Every pixel of this area is read back and compared in the tests, so Pixels holds 240 * 120 =
// 28800 entries.
constexpr int kW = 240, kH = 120;
constexpr int kX = 20, kBaseline = 40;  // the click
constexpr uint32_t kBlackRgb = 0x000000, kRedRgb = 0xFF0000;
// Palette indices. The card is drawn with kWhite and kStripe alone, so a black or red pixel found
// later can only come from typed text.
enum : uint8_t { kWhite = 0, kBlack = 1, kRed = 2, kStripe = 3 };

// The background varies on purpose: columns 0 to 2 are white, 3 to 5 striped, 6 to 8 white again.
// A Backspace that filled the glyph's box with one colour, instead of putting back the saved
// pixels, would show up in a comparison.
sb::Stack StripedCard() {
    // All 256 entries start as mid grey, so an index other than the four named ones gives a colour
    // that no test expects.
    std::vector<pb::Colour> palette(256, {128, 128, 128});
    palette[kWhite] = {255, 255, 255};
    palette[kBlack] = {0, 0, 0};
    palette[kRed] = {255, 0, 0};
    palette[kStripe] = {200, 220, 120};
    sb::Stack s;
    s.cardWidth = kW;
    s.cardHeight = kH;
    sb::Card& c = s.AddCard(1);
    c.bkgndKind = 1;
    c.picture = pb::CardPicture(pb::Rows8(kW, kH, [](int x, int) { return (x / 3) % 2 ? kStripe : kWhite; }),
                                pb::ColourTable(palette));
    return s;
}

using Pixels = std::vector<uint32_t>;

// Keeps two views apart: Screen() reads the card picture, Window() what the player window shows.
// The tool has to change both, so a glyph missing from either one is noticed.
class PaintTextTest : public DisplayTest {
protected:
    // The order matters. The display must exist before the stack is loaded and shown, and tool 3
    // must be current before a test calls StartTextTool, which returns 0 under tool 18. The
    // snapshot comes last, when the card is shown and nothing is typed.
    void SetUp() override {
        DisplayTest::SetUp();
        StartDisplay(32, kW, kH);
        LoadStack(StripedCard());
        gCurCard = GetCardByIndex(1);
        ShowCard(gCurCard, 3, 8, 1);
        // Drops the pending repaint, so that what the window shows later comes from the tool's own
        // drawing.
        win::ValidateRect(window_, nullptr);
        SetTextColorIndex(kBlack);
        SetCurrentTool(3);
        before_ = Screen();
    }
    Pixels Screen() const {
        return Grab([this](int x, int y) { return ScreenColour(x, y); });
    }
    Pixels Window() const {
        return Grab([this](int x, int y) { return WindowColour(x, y); });
    }
    // Reads row by row, so the pixel (x, y) lies at index y * kW + x. Tests that index into Pixels
    // rely on this order.
    template <class F>
    static Pixels Grab(F colour) {
        Pixels p;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) p.push_back(colour(x, y));
        return p;
    }
    // Counts exact matches only; a blended shade at a glyph's edge would not be counted.
    static int Count(const Pixels& p, uint32_t colour) { return int(std::count(p.begin(), p.end(), colour)); }
    // The window shows the card picture where no caret stands.
    void ExpectWindowShowsScreen() {
        // The caret is painted on the window but is no part of the card picture, so it would make
        // the two differ. Hiding nests, so the ShowCaret below must match this call.
        win::HideCaret(window_);
        EXPECT_EQ(Window(), Screen());
        win::ShowCaret(window_);
    }
    // Sends one key at a time, as the keyboard would. The cast keeps characters above 127 from
    // becoming negative key codes.
    void Type(const std::string& keys) {
        for (char c : keys) TextToolKey(window_, uint8_t(c));
    }
    // The length comes from the tool's count, not from a terminating zero. A handle that cannot be
    // locked reads as an empty string.
    static std::string Typed() {
        uint32_t count = 0;
        Handle h = GetTextToolChars(&count);
        HandleLock l(h);
        return l ? std::string(reinterpret_cast<const char*>(l.get()), count) : "";
    }
    static win::POINT Caret() { return win::testing::GetCaretState().at; }
    // Measures the system font, which the expected caret positions and heights are worked out
    // from. The old font goes back into the DC before the DC is released.
    static win::TEXTMETRIC Metrics() {
        win::TEXTMETRIC tm{};
        win::HDC dc = GetScreenDC(0);
        win::HGDIOBJ old = win::SelectObject(dc, win::GetStockObject(win::SYSTEM_FONT));
        win::GetTextMetrics(dc, &tm);
        win::SelectObject(dc, old);
        ReleaseScreenDC(dc);
        return tm;
    }
    // The advance of the whole string in the same font, used to work out where the pen should
    // stand after typing it.
    static int Width(const char* text) {
        win::SIZE size{};
        win::HDC dc = GetScreenDC(0);
        win::HGDIOBJ old = win::SelectObject(dc, win::GetStockObject(win::SYSTEM_FONT));
        win::GetTextExtentPoint32(dc, text, int(std::strlen(text)), &size);
        win::SelectObject(dc, old);
        ReleaseScreenDC(dc);
        return int(size.cx);
    }
    // The card picture before any typing, which Backspace must be able to restore in full.
    Pixels before_;
};

TEST_F(PaintTextTest, AThenBThenBackspaceLeaveThePixelsUnderBAsTheyWere) {
    ASSERT_EQ(StartTextTool(window_, kX, kBaseline), 1);
    // The click gives the baseline, while the caret is placed by its top edge, so the top lies one
    // ascent above the click.
    const int top = kBaseline - int(Metrics().tmAscent);
    EXPECT_EQ(Caret().x, kX);
    EXPECT_EQ(Caret().y, top);
    Type("A");
    const Pixels afterA = Screen();
    EXPECT_GT(Count(afterA, kBlackRgb), 10);
    ExpectWindowShowsScreen();
    const int penAfterA = Caret().x;
    EXPECT_EQ(penAfterA, kX + Width("A"));
    Type("B");
    const Pixels afterB = Screen();
    EXPECT_GT(Count(afterB, kBlackRgb), Count(afterA, kBlackRgb));
    EXPECT_GT(Caret().x, penAfterA);
    Type("\b");
    // Compares the whole picture, not only B's box, so that damage to A or to the stripes beside
    // it fails too.
    EXPECT_EQ(Screen(), afterA);
    ExpectWindowShowsScreen();
    EXPECT_EQ(Caret().x, penAfterA);
    EXPECT_EQ(Typed(), "A");
    EXPECT_TRUE(IsCardChanged());
    // Back to the card as it was, and a Backspace with nothing typed is
    // harmless.
    Type("\b\b");
    EXPECT_EQ(Screen(), before_);
    EXPECT_EQ(Caret().x, kX);
}

TEST_F(PaintTextTest, ReturnGoesBackToTheStartOneLineLower) {
    ASSERT_EQ(StartTextTool(window_, kX, kBaseline), 1);
    const win::TEXTMETRIC tm = Metrics();
    const int top = kBaseline - int(tm.tmAscent);
    Type("AB\r");
    EXPECT_EQ(Caret().x, kX);
    EXPECT_EQ(Caret().y, top + int(tm.tmHeight));
    const Pixels firstLine = Screen();
    Type("C");
    // C stands below A, nothing of it on the first line.
    const Pixels both = Screen();
    // All rows above the second line must be exactly as they were before C was typed. The
    // assertion stops at the first difference instead of reporting thousands.
    for (int y = 0; y < top + int(tm.tmHeight); ++y)
        for (int x = 0; x < kW; ++x)
            ASSERT_EQ(both[size_t(y * kW + x)], firstLine[size_t(y * kW + x)]) << x << "," << y;
    EXPECT_NE(both, firstLine);
    EXPECT_EQ(Typed(), "AB\rC");
    // Backspace over the Return takes the character before it too.
    Type("\b\b");
    // Traced: "AB\rC" loses C and becomes "AB\r", then the Return and B go together and leave "A".
    // The caret is back on the first line.
    EXPECT_EQ(Typed(), "A");
    EXPECT_EQ(Caret().y, top);
}

TEST_F(PaintTextTest, ARedrawTypesItAllAgainInTheColourNowCurrent) {
    ASSERT_EQ(StartTextTool(window_, kX, kBaseline), 1);
    Type("Hi\rthere");
    const Pixels black = Screen();
    const int inked = Count(black, kBlackRgb);
    ASSERT_GT(inked, 20);
    SetTextColorIndex(kRed);
    RedrawTextTool();
    const Pixels red = Screen();
    EXPECT_EQ(Count(red, kBlackRgb), 0);
    // An equal count alone could hide a shifted glyph. Together with the loop below, which finds
    // red at each formerly black place, it proves that the same pixels were inked.
    EXPECT_EQ(Count(red, kRedRgb), inked);
    for (size_t i = 0; i < red.size(); ++i)
        if (black[i] == kBlackRgb) { ASSERT_EQ(red[i], kRedRgb) << i; }
    ExpectWindowShowsScreen();
    EXPECT_EQ(Typed(), "Hi\rthere");
}

// Backspace after Returns that follow nothing printable, or several in a
// row: what is typed still draws what the picture shows.
TEST_F(PaintTextTest, BackspaceOverReturnsLeavesNothingThatARedrawBringsBack) {
    ASSERT_EQ(StartTextTool(window_, kX, kBaseline), 1);
    const int top = kBaseline - int(Metrics().tmAscent);
    Type("A\r\r\b");
    // One Backspace takes the whole run: both Returns and the A before them.
    EXPECT_EQ(Typed(), "");
    EXPECT_EQ(Screen(), before_);
    // A redraw draws from the stored characters, so an A erased from the picture but still stored
    // would reappear here.
    RedrawTextTool();
    EXPECT_EQ(Screen(), before_);
    // With no printable character before the Returns, one Backspace still removes both and brings
    // the caret back to the first line.
    Type("\r\r\b");
    EXPECT_EQ(Typed(), "");
    EXPECT_EQ(Caret().x, kX);
    EXPECT_EQ(Caret().y, top);
}

TEST_F(PaintTextTest, TheBuffersRefuseWhatDoesNotFit) {
    ASSERT_EQ(StartTextTool(window_, kX, kBaseline), 1);
    // 999 letters and one Return make 1000 characters, which is exactly kTextToolCapacity. The
    // Return counts towards the limit like a letter.
    Type(std::string(999, 'i') + "\r");
    EXPECT_EQ(Typed().size(), kTextToolCapacity);
    const Pixels full = Screen();
    Type("x\rx");
    EXPECT_EQ(Typed().size(), kTextToolCapacity);
    EXPECT_EQ(Screen(), full);
    // Backspace makes room again.
    Type("\bx");
    // The Backspace took the Return and the last i together, leaving 998, and the x makes 999.
    EXPECT_EQ(Typed(), std::string(998, 'i') + "x");
    // A thousand glyphs and no Return: the glyphs are full.
    MoveTextToolCaret(kX, kBaseline);
    Type(std::string(1000, '.'));
    Type("y\r");
    EXPECT_EQ(Typed(), std::string(1000, '.'));
    // Far past the card's edge, and not a word of complaint.
    EXPECT_TRUE(win::headless::MessageBoxLog().empty());
    EXPECT_TRUE(win::headless::DialogLog().empty());
}

TEST_F(PaintTextTest, PastedTextIsTypedAndItsLineFeedsLeftOut) {
    ASSERT_EQ(StartTextTool(window_, kX, kBaseline), 1);
    win::OpenClipboard(0);
    win::EmptyClipboard();
    win::CloseClipboard();
    // With nothing on the clipboard the paste reports 0.
    EXPECT_EQ(PasteTextIntoTool(window_), 0);
    // Another program's text on the clipboard.
    ASSERT_TRUE(win::backend::Current().emptyClipboard());
    // Written straight to the backend, past the clipboard calls used above, so that the text
    // arrives from outside the program. Its "\r\n" must be typed as a single Return, or the text
    // would move down twice.
    ASSERT_TRUE(win::backend::Current().putClipboard(win::CF_TEXT, "Hi\r\nyou"));
    // Paste with the tool's caret goes to the tool, not to a field.
    EXPECT_EQ(FieldPaste(window_), 1);
    EXPECT_EQ(Typed(), "Hi\ryou");
    EXPECT_NE(Screen(), before_);
}

TEST_F(PaintTextTest, OnlyItsToolStartsItAndAnotherToolEndsItKeepingThePicture) {
    SetCurrentTool(18);
    EXPECT_EQ(StartTextTool(window_, kX, kBaseline), 0);
    EXPECT_EQ(IsTextToolActive(), 0);
    SetCurrentTool(3);
    ASSERT_EQ(StartTextTool(window_, kX, kBaseline), 1);
    win::testing::CaretState caret = win::testing::GetCaretState();
    EXPECT_EQ(caret.owner, window_);
    EXPECT_TRUE(caret.shown);
    EXPECT_EQ(caret.width, 1);
    // A caret made by starting the tool is one ascent high; the one made when the focus returns is
    // a full tmHeight.
    EXPECT_EQ(caret.height, int(Metrics().tmAscent));
    Type("Ok");
    const Pixels typed = Screen();
    SetCurrentTool(18);
    EXPECT_EQ(IsTextToolActive(), 0);
    EXPECT_FALSE(win::testing::GetCaretState().shown);
    EXPECT_EQ(Screen(), typed);
    // Once the tool has ended, a key must leave the picture alone.
    TextToolKey(window_, 'x');
    EXPECT_EQ(Screen(), typed);
}

TEST_F(PaintTextTest, TheSampleTextIsItsString) {
    InitSampleText();
    EXPECT_STREQ(GetSampleText(), "Stackwright Sample Text");
}

TEST_F(PaintTextTest, TheFocusTakesTheCaretAndGivesItBackAtThePen) {
    ASSERT_EQ(StartTextTool(window_, kX, kBaseline), 1);
    Type("W");
    const win::POINT pen = Caret();
    TextToolKillFocus();
    // Losing the focus destroys the caret rather than hiding it, so no window owns it. The pen
    // position has to outlive it for TextToolSetFocus to put a new caret there.
    EXPECT_EQ(win::testing::GetCaretState().owner, 0u);
    TextToolSetFocus();
    const win::testing::CaretState caret = win::testing::GetCaretState();
    EXPECT_EQ(caret.owner, window_);
    EXPECT_TRUE(caret.shown);
    EXPECT_EQ(caret.height, int(Metrics().tmHeight));
    EXPECT_EQ(caret.at.x, pen.x);
    EXPECT_EQ(caret.at.y, pen.y);
}

TEST_F(PaintTextTest, TheClickAndTheKeysReachItThroughThePlayersHandler) {
    win::LRESULT result = 0;
    HandlePlayerMessage(window_, win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(kX, kBaseline), &result);
    HandlePlayerMessage(window_, win::WM_LBUTTONUP, 0, win::MAKELPARAM(kX, kBaseline), &result);
    ASSERT_EQ(IsTextToolActive(), 1);
    EXPECT_EQ(Caret().x, kX);
    // The last parameter of WM_CHAR carries the repeat count, here 1. The Return in the string
    // travels the same way as the letters.
    for (char c : std::string("Go\r!")) HandlePlayerMessage(window_, win::WM_CHAR, win::WPARAM(uint8_t(c)), 1, &result);
    EXPECT_EQ(Typed(), "Go\r!");
    // A click elsewhere starts afresh there; what was typed stays painted.
    const Pixels typed = Screen();
    HandlePlayerMessage(window_, win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(150, 90), &result);
    EXPECT_EQ(Typed(), "");
    EXPECT_EQ(Caret().x, 150);
    EXPECT_EQ(Screen(), typed);
}

TEST_F(PaintTextTest, ZoomedTheGlyphShowsMagnifiedFromTheCardPicture) {
    ZoomInAt(kX, kBaseline);
    ASSERT_EQ(GetZoomFactor(), 2);
    int originX = 0, originY = 0;
    GetZoomOrigin(&originX, &originY);
    ASSERT_EQ(StartTextTool(window_, kX, kBaseline), 1);
    // Window position = (card position - origin) * 2. A card pixel 5 to the right of the origin
    // covers window columns 10 and 11.
    EXPECT_EQ(Caret().x, (kX - originX) * 2);
    EXPECT_EQ(win::testing::GetCaretState().height, 2 * int(Metrics().tmAscent));
    Type("M");
    // A caret standing over the magnified glyph would spoil the colours read below.
    win::HideCaret(window_);
    int inked = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (ScreenColour(x, y) == kBlackRgb) {
                ++inked;
                const int wx = (x - originX) * 2, wy = (y - originY) * 2;
                // Skips card pixels whose 2 by 2 block is not wholly inside the window; the zoomed
                // view shows only part of the card.
                if (wx >= 0 && wy >= 0 && wx + 1 < kW && wy + 1 < kH) {
                    ASSERT_EQ(WindowColour(wx, wy), kBlackRgb) << x << "," << y;
                    // The first and last pixel of the block are checked, so a glyph drawn at
                    // single size on the window fails.
                    ASSERT_EQ(WindowColour(wx + 1, wy + 1), kBlackRgb) << x << "," << y;
                }
            }
    // Without this the loop would pass even if no glyph had been drawn at all.
    EXPECT_GT(inked, 10);
}

}  // namespace
