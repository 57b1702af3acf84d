/*
 * Types text straight into the card picture so that it can still be taken back or redrawn. A key
 * first goes into the typed characters, then is drawn at the pen, and a glyph record keeps the
 * pixels it covered. Backspace puts back the newest record's pixels; a redraw unwinds the records
 * and replays the typed characters. All of this shares gTool, where records and typed characters
 * must stay in step. Ending the tool drops the records and leaves the text in the picture.
 */
#include "objects/paint_text.h"

#include <cstring>
#include <string>

#include "display/clip_region.h"
#include "display/palette.h"
#include "display/screen_bitmap.h"
#include "display/zoom_view.h"
#include "document/undo.h"
#include "host/mac_helpers.h"
#include "host/window_helpers.h"
#include "objects/text_styles.h"
#include "objects/tool_state.h"
#include "platform/byte_order.h"
#include "platform/win/controls/clipboard.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/memory.h"
#include "platform/win/windows/caret.h"
#include "string_ids.h"

namespace {

namespace gr = glyph_record;

constexpr uint32_t kPaintTextTool = 3;
constexpr int kReturn = 13, kBackspace = 8;

// Both handles are buffers of kTextToolCapacity entries, kept from one use of the tool to the
// next. A Return is counted in typedCount but has no glyph record, so the two counts can differ.
struct TextToolState {
    Handle glyphs = 0;
    uint32_t glyphCount = 0;
    Handle typed = 0;
    uint32_t typedCount = 0;
    uint32_t active = 0;
    win::HWND window = 0;
    win::POINT pen;    // card point of the next character's top left
    win::POINT start;  // where a Return goes back to
};

TextToolState gTool;
char SampleText[80] = "";

// The paint text font and colour selected into a DC for transparent text,
// put back when done.
class TextDC {
public:
    // A null DC is accepted and makes constructor and destructor do nothing, which the window's DC
    // relies on when GetDC fails.
    explicit TextDC(win::HDC dc) : dc_(dc) {
        if (!dc_) return;
        win::HFONT font = GetTextFontHandle();
        oldFont_ = win::SelectObject(dc_, font ? font : win::GetStockObject(win::SYSTEM_FONT));
        oldColour_ = win::SetTextColor(dc_, IndexToColorRef(GetTextColorIndex()));
        oldMode_ = win::SetBkMode(dc_, win::TRANSPARENT);
    }
    ~TextDC() {
        if (!dc_) return;
        win::SetBkMode(dc_, oldMode_);
        win::SetTextColor(dc_, oldColour_);
        win::SelectObject(dc_, oldFont_);
    }
    TextDC(const TextDC&) = delete;
    TextDC& operator=(const TextDC&) = delete;
    int Width(const char* text, int count) const {
        win::SIZE size;
        return win::GetTextExtentPoint32(dc_, text, count, &size) ? int(size.cx) : 0;
    }
    win::TEXTMETRIC Metrics() const {
        win::TEXTMETRIC tm{};
        win::GetTextMetrics(dc_, &tm);
        return tm;
    }

private:
    win::HDC dc_;
    win::HGDIOBJ oldFont_ = 0;
    win::COLORREF oldColour_ = 0;
    int oldMode_ = 0;
};

// The font's metrics on the card picture's DC; zero without a picture.
win::TEXTMETRIC FontMetrics() {
    win::TEXTMETRIC tm{};
    if (win::HDC screen = GetScreenDC(0)) {
        // The temporary TextDC ends with this statement, so the old font is selected again before
        // the DC is released.
        tm = TextDC(screen).Metrics();
        ReleaseScreenDC(screen);
    }
    return tm;
}

win::POINT WindowPoint(win::POINT card) {
    CardToZoomPoint(&card);
    return card;
}

uint8_t* GlyphAt(uint8_t* glyphs, uint32_t index) { return glyphs + index * gr::kSize; }

// Coordinates are stored as unsigned 32-bit values; the cast brings back negative ones, such as a
// pen left of the card.
int32_t Field(const uint8_t* g, uint32_t at) { return int32_t(GetNative32(g + at)); }

win::RECT GlyphCover(const uint8_t* g) {
    return win::RECT{Field(g, gr::kCover), Field(g, gr::kCover + 4), Field(g, gr::kCover + 8),
                     Field(g, gr::kCover + 12)};
}

// The window DC for the tool's drawing, clipped to the card background at
// 1x; the zoomed views are refreshed from the card picture instead.
class WindowDC {
public:
    explicit WindowDC(win::HWND window) : window_(window), dc_(win::GetDC(window)) {
        if (!dc_) return;
        if (MainPalette) oldPalette_ = SelectRealizePalette(dc_, MainPalette, win::FALSE);
        if (!Zoomed()) win::SelectClipRgn(dc_, GetClipRegion());
    }
    ~WindowDC() {
        if (!dc_) return;
        win::SelectClipRgn(dc_, 0);
        if (oldPalette_) win::SelectPalette(dc_, oldPalette_, win::FALSE);
        win::ReleaseDC(window_, dc_);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    win::HDC get() const { return dc_; }
    static bool Zoomed() { return GetZoomFactor() != 1; }
    // The card picture's rect shown again on the window or the zoomed views.
    void Refresh(win::HDC screen, const win::RECT& r, win::HBITMAP saved) const {
        // When zoomed, the area is copied from the card picture, so that must be up to date first.
        // At 1x the saved bitmap is drawn from its own origin; without one nothing happens.
        if (!dc_) return;
        if (Zoomed())
            BlitToZoomViews(dc_, screen, r.left, r.top, r.right, r.bottom, r.left, r.top);
        else if (saved)
            ImageRectToDC(dc_, saved, r.left, r.top, r.right, r.bottom, 0, 0);
    }

private:
    win::HWND window_;
    win::HDC dc_;
    win::HPALETTE oldPalette_ = 0;
};

// Draws one character at the pen and records how to undo it. The kerning k is the pair's width
// less the two single widths: with 8 and 9 alone and 15 together, k is -2, so the glyph is drawn 2
// to the left and the pen moves on by 7.
void DrawGlyph(win::HDC screen, const TextDC& text, const WindowDC& shown, uint8_t c) {
    const char ch = char(c);
    const int w = text.Width(&ch, 1);
    HandleLock glyphs(gTool.glyphs);
    if (!glyphs || gTool.glyphCount >= kTextToolCapacity) return;
    int k = 0;
    if (gTool.glyphCount > 0) {
        const uint8_t* last = GlyphAt(glyphs.get(), gTool.glyphCount - 1);
        // Kerning applies only within a line; after a Return the pen's y differs from the last
        // glyph's and k stays 0.
        if (Field(last, gr::kY) == gTool.pen.y) {
            const char pair[2] = {char(last[gr::kChar]), ch};
            k = text.Width(pair, 2) - (text.Width(pair, 1) + w);
        }
    }
    // A margin of one "m" on each side takes in overhanging strokes and the kerning shift. With
    // the pen at 100, w 9 and m 12, the cover runs from 88 to 121.
    const int m = text.Width("m", 1);
    win::RECT cover{gTool.pen.x - m, gTool.pen.y, gTool.pen.x + w + m, gTool.pen.y + text.Metrics().tmHeight};
    ClipRectToScreen(&cover);
    // Past the card's edge a glyph covers nothing that needs keeping.
    const bool covers = cover.right > cover.left && cover.bottom > cover.top;
    if (!covers) cover = win::RECT{};
    uint8_t* g = GlyphAt(glyphs.get(), gTool.glyphCount);
    // Clearing the record leaves its saved bitmap 0 when nothing is covered, which UndoGlyph tests
    // for.
    std::memset(g, 0, gr::kSize);
    PutNative32(g + gr::kCover, uint32_t(cover.left));
    PutNative32(g + gr::kCover + 4, uint32_t(cover.top));
    PutNative32(g + gr::kCover + 8, uint32_t(cover.right));
    PutNative32(g + gr::kCover + 12, uint32_t(cover.bottom));
    g[gr::kChar] = c;
    // The pen is stored without k, so undoing returns to the exact place from which the kerning is
    // worked out again.
    PutNative32(g + gr::kX, uint32_t(gTool.pen.x));
    PutNative32(g + gr::kY, uint32_t(gTool.pen.y));
    // The pixels must be saved before TextOut. Covers of neighbours overlap, so a saved bitmap can
    // hold part of the previous glyph, and records may only be undone newest first.
    if (covers) PutNative32(g + gr::kSaved, SaveImageRect(screen, cover.left, cover.top, cover.right, cover.bottom));
    ++gTool.glyphCount;
    win::TextOut(screen, gTool.pen.x + k, gTool.pen.y, &ch, 1);
    if (!WindowDC::Zoomed() && shown.get())
        win::TextOut(shown.get(), gTool.pen.x + k, gTool.pen.y, &ch, 1);
    else if (WindowDC::Zoomed())
        shown.Refresh(screen, cover, 0);
    gTool.pen.x += w + k;
}

// The newest glyph's picture back in place; the pen goes where it stood.
void UndoGlyph(win::HDC screen, const WindowDC& shown) {
    HandleLock glyphs(gTool.glyphs);
    if (!glyphs || gTool.glyphCount == 0) return;
    uint8_t* g = GlyphAt(glyphs.get(), --gTool.glyphCount);
    const win::RECT cover = GlyphCover(g);
    const win::HBITMAP saved = GetNative32(g + gr::kSaved);
    if (saved) {
        ImageRectToDC(screen, saved, cover.left, cover.top, cover.right, cover.bottom, 0, 0);
        shown.Refresh(screen, cover, saved);
        // The record owns its bitmap, so it is deleted once its pixels are back.
        win::DeleteObject(saved);
    }
    gTool.pen = win::POINT{Field(g, gr::kX), Field(g, gr::kY)};
    std::memset(g, 0, gr::kSize);
}

// The pen is in card coordinates and the caret in window coordinates, so the point goes through
// the zoom first.
void MoveCaretToPen() {
    const win::POINT at = WindowPoint(gTool.pen);
    win::SetCaretPos(at.x, at.y);
}

// Draws or undoes a character without touching the typed ones, which lets RedrawTextTool replay
// them through here.
void DrawTextToolChar(win::HWND window, int c) {
    win::HDC screen = GetScreenDC(0);
    if (!screen) return;
    {
        const TextDC text(screen);
        const WindowDC shown(window);
        // Declared after shown, so it is destroyed first and restores the font before the window
        // DC is released.
        const TextDC shownText(shown.get());
        if (c == kReturn) {
            gTool.pen.x = gTool.start.x;
            gTool.pen.y += text.Metrics().tmHeight;
        } else if (c == kBackspace) {
            // With no glyph left only Returns can have moved the pen, so it goes back to the
            // start.
            if (gTool.glyphCount > 0)
                UndoGlyph(screen, shown);
            else
                gTool.pen = gTool.start;
        } else if (IsPrintableChar(c)) {
            DrawGlyph(screen, text, shown, uint8_t(c));
        }
    }
    ReleaseScreenDC(screen);
    MoveCaretToPen();
}

// Forgets the text without restoring any pixels: it stays in the picture for good. The bitmaps are
// deleted, the two buffers are kept, and the tool is left inactive.
void ResetTextTool() {
    if (HandleLock glyphs{gTool.glyphs}) {
        for (uint32_t i = 0; i < gTool.glyphCount; ++i) {
            uint8_t* g = GlyphAt(glyphs.get(), i);
            if (win::HBITMAP saved = GetNative32(g + gr::kSaved)) win::DeleteObject(saved);
            std::memset(g, 0, gr::kSize);
        }
    }
    if (HandleLock typed{gTool.typed}) std::memset(typed.get(), 0, kTextToolCapacity);
    gTool.glyphCount = gTool.typedCount = 0;
    gTool.active = 0;
}

// Whether the character goes into the typed characters: a full buffer
// refuses it, and a printable one needs room for its glyph too.
bool Append(uint8_t c, bool printable) {
    if (gTool.typedCount >= kTextToolCapacity || (printable && gTool.glyphCount >= kTextToolCapacity)) return false;
    HandleLock typed(gTool.typed);
    if (!typed) return false;
    typed.get()[gTool.typedCount++] = c;
    return true;
}

// Backspace: the Returns at the end and the printable character before
// them go, as its glyph does, so that the typed characters always draw what
// the picture shows.
void TakeBackLast() {
    // For "a", "b", Return, Return the count goes from 4 to 2 and then to 1, leaving "a".
    // UndoGlyph matches this by moving the pen to where "b" stood, on the upper line.
    HandleLock typed(gTool.typed);
    if (!typed) return;
    while (gTool.typedCount > 0 && typed.get()[gTool.typedCount - 1] == kReturn) typed.get()[--gTool.typedCount] = 0;
    if (gTool.typedCount > 0) typed.get()[--gTool.typedCount] = 0;
}

// The height is in card pixels and grows with the zoom: 12 becomes 24 at a factor of 2.
void PlaceCaret(win::HWND window, int height) { win::CreateCaret(window, 0, 1, height * GetZoomFactor()); }

}  // namespace

void InitSampleText() {
    GetIndString(kStrSampleText, SampleText, sizeof SampleText);
    // Ends the text even if the string filled the whole buffer.
    SampleText[sizeof SampleText - 1] = 0;
}

const char* GetSampleText() { return SampleText; }

int StartTextTool(win::HWND window, int x, int y) {
    if (GetCurrentTool() != kPaintTextTool || !HasScreenBitmap()) return 0;
    // The buffers are allocated on first use only; if one allocation fails, the other is kept for
    // the next attempt.
    if (!gTool.glyphs) gTool.glyphs = NewHandle(kTextToolCapacity * gr::kSize);
    if (!gTool.typed) gTool.typed = NewHandle(kTextToolCapacity);
    if (!gTool.glyphs || !gTool.typed) return 0;
    ResetTextTool();
    const int ascent = int(FontMetrics().tmAscent);
    // The click marks the baseline while the pen is the top of the text: a click at y 100 with an
    // ascent of 12 gives 88.
    gTool.pen = gTool.start = win::POINT{x, y - ascent};
    gTool.window = window;
    PlaceCaret(window, ascent);
    MoveCaretToPen();
    win::ShowCaret(window);
    gTool.active = 1;
    // Called before the first character changes the picture.
    SaveUndoPaint();
    return 1;
}

void TextToolKey(win::HWND window, int character) {
    if (!gTool.active) return;
    SetCardChanged();
    const uint8_t c = uint8_t(character);
    // The range is tested on the full value, since the cast to 8 bits would turn 321 into 65, an
    // "A".
    const bool printable = character >= 0 && character <= 255 && IsPrintableChar(c);
    if (printable || c == kReturn) {
        // A refused character is not drawn either, or a later redraw would lose it.
        if (!Append(c, printable)) return;
    } else if (c == kBackspace) {
        TakeBackLast();
    } else {
        return;
    }
    // The caret inverts the pixels beneath it, so it must be off the window while they are drawn
    // over.
    win::HideCaret(window);
    DrawTextToolChar(window, c);
    win::ShowCaret(window);
}

// Starts a new run of text at the given point, taken as the top of the line with no ascent
// subtracted. What was typed before can no longer be taken back.
void MoveTextToolCaret(int x, int y) {
    if (!gTool.active) return;
    ResetTextTool();
    gTool.active = 1;
    gTool.pen = gTool.start = win::POINT{x, y};
    MoveCaretToPen();
}

// Each character is drawn with the font and colour current at that moment, so the whole run takes
// on a changed style.
void RedrawTextTool() {
    if (!gTool.active) return;
    win::HDC screen = GetScreenDC(0);
    if (!screen) return;
    win::HideCaret(gTool.window);
    {
        const WindowDC shown(gTool.window);
        while (gTool.glyphCount > 0) UndoGlyph(screen, shown);
    }
    ReleaseScreenDC(screen);
    // Undoing leaves the pen at the first glyph, which lies below the start if the text began with
    // a Return.
    gTool.pen = gTool.start;
    uint8_t typed[kTextToolCapacity];
    uint32_t count = 0;
    if (HandleLock t{gTool.typed}) {
        count = gTool.typedCount;
        std::memcpy(typed, t.get(), count);
    }
    for (uint32_t i = 0; i < count; ++i) DrawTextToolChar(gTool.window, typed[i]);
    win::ShowCaret(gTool.window);
}

int PasteTextIntoTool(win::HWND window) {
    if (!win::IsClipboardFormatAvailable(win::CF_TEXT) || !win::OpenClipboard(window)) return 0;
    std::string text;
    if (win::HGLOBAL data = win::GetClipboardData(win::CF_TEXT)) {
        if (const char* p = static_cast<const char*>(win::GlobalLock(data))) {
            // The length is bounded by the block's size in case the text has no terminating zero.
            // It is copied because the data may not be used after the clipboard is closed.
            text.assign(p, strnlen(p, win::GlobalSize(data)));
            win::GlobalUnlock(data);
        }
    }
    win::CloseClipboard();
    // The cast keeps characters above 127 from turning negative, which TextToolKey would not take
    // as printable.
    for (char c : text) TextToolKey(window, uint8_t(c));
    return 1;
}

void EndTextTool() {
    if (!gTool.active) return;
    ResetTextTool();
    win::HideCaret(gTool.window);
}

// Windows has one caret per message queue, so it is given up with the focus. The tool stays
// active, and TextToolSetFocus creates the caret again.
void TextToolKillFocus() {
    if (gTool.active) win::DestroyCaret();
}

void TextToolSetFocus() {
    if (!gTool.active) return;
    PlaceCaret(gTool.window, int(FontMetrics().tmHeight));
    if (gTool.pen.x != 0 && gTool.pen.y != 0) MoveCaretToPen();
    // A newly created caret is hidden until it is shown.
    win::ShowCaret(gTool.window);
}

int IsTextToolActive() { return int(gTool.active); }

// The handle stays the tool's own and is 0 before the first start. The characters include Returns,
// and their number comes only from count, as a full buffer has no terminating zero.
Handle GetTextToolChars(uint32_t* count) {
    if (count) *count = gTool.typedCount;
    return gTool.typed;
}

void DisposeTextTool() {
    // Must come before the handles are disposed of, since the saved bitmaps can be reached only
    // through the glyph records.
    ResetTextTool();
    DisposeHandleAndClear(&gTool.glyphs);
    DisposeHandleAndClear(&gTool.typed);
}

void ResetPaintTextState() {
    DisposeTextTool();
    gTool = TextToolState{};
    SampleText[0] = 0;
}
