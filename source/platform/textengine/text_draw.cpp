// Drawing of documents. The visible part of the view is drawn into an
// offscreen 32-bit bitmap of its own (page colour, or the erase hook's
// picture), text over it, the selection inverted or the caret, then copied
// to the device in one piece, so nothing flickers and nothing falls outside
// the view.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/textengine/text_engine.h"
#include "platform/textengine/text_engine_internal.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/memory_dc.h"
#include "platform/win/win_types.h"

namespace textengine {
namespace {

// Takes the high byte of each colour part and packs them as 0x00RRGGBB, the layout of the 32-bit
// bitmaps here; a red of 0x1234 gives 0x12.
uint32_t PixelOf(const pg_color& c) {
    return (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8);
}

// Compares only what a pixel can show, so parts of 0xFF00 and 0xFFFF count as equal.
bool SameRgb(const pg_color& a, const pg_color& b) { return PixelOf(a) == PixelOf(b); }

// The bitmap and the device context belong to Display, which frees them itself; the canvas owns
// only its fonts. They are deleted when it goes out of scope, after Display has selected the old
// font back, since GDI does not delete a font still in use.
struct Canvas {
    win::HDC dc = 0;
    uint32_t* bits = nullptr;
    int w = 0, h = 0;
    std::map<int32_t, win::HFONT> fonts;

    // The right and bottom edges are exclusive, and the rectangle is cut to the bitmap, because
    // the pixels are written directly and no GDI clipping applies.
    void Fill(int x0, int y0, int x1, int y1, uint32_t pixel) {
        x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, w), y1 = std::min(y1, h);
        // A rectangle wholly to one side ends up with x0 beyond x1, and std::fill would then run
        // out of the row. The loop over y needs no such test.
        if (x0 >= x1) return;
        for (int y = y0; y < y1; ++y) std::fill(bits + size_t(y) * w + x0, bits + size_t(y) * w + x1, pixel);
    }
    // Flips the three colour bytes and leaves the top one, so white turns black and a second call
    // on the same area restores it.
    void Invert(int x0, int y0, int x1, int y1) {
        x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, w), y1 = std::min(y1, h);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) bits[size_t(y) * w + x] ^= 0x00FFFFFF;
    }
    // One font per style index is made on first use and kept for the whole drawing, since the same
    // style usually returns on many lines.
    win::HFONT FontFor(const Document& doc, int32_t style) {
        auto it = fonts.find(style);
        if (it != fonts.end()) return it->second;
        win::HFONT f = win::CreateFontIndirect(&MetricsOf(doc, style).log_font);
        fonts.emplace(style, f);
        return f;
    }
    ~Canvas() {
        for (auto& [style, font] : fonts) win::DeleteObject(font);
    }
};

// A one-bit picture of a run's glyphs, two pixels of margin on each side.
struct GlyphMask {
    int w = 0, h = 0;
    std::vector<uint8_t> on;
    bool At(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && on[size_t(y) * w + x]; }
};

// Draws the characters in white on a zeroed bitmap and marks each nonzero pixel, so the grey edges
// of smoothed glyphs count as ink too. The text starts at column 2 with its baseline at row 2 +
// ascent.
GlyphMask RenderMask(win::HFONT font, const uint8_t* chars, int n, const int* dx, int width, int ascent, int height) {
    GlyphMask m;
    m.w = width + 4;
    m.h = height + 4;
    win::BITMAPINFO bi;
    bi.bmiHeader.biWidth = m.w;
    // The negative height makes row 0 the top one, so pixel i of the bitmap is entry i of the
    // mask.
    bi.bmiHeader.biHeight = -m.h;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    win::MemoryDC memory(0);
    const win::HDC dc = memory.get();
    win::HBITMAP bm = win::CreateDIBSection(dc, &bi, win::DIB_RGB_COLORS, &bits, 0, 0);
    // Sized before the bitmap is tested, so a failed bitmap gives an empty mask that At can still
    // read and DrawHollow draws nothing from.
    m.on.assign(size_t(m.w) * size_t(m.h), 0);
    if (bm && bits) {
        memory.Take(bm);
        std::memset(bits, 0, size_t(m.w) * size_t(m.h) * 4);
        memory.Select(font);
        win::SetBkMode(dc, win::TRANSPARENT);
        win::SetTextColor(dc, win::RGB(255, 255, 255));
        win::SetTextAlign(dc, win::TA_BASELINE);
        win::ExtTextOut(dc, 2, 2 + ascent, 0, nullptr, reinterpret_cast<const char*>(chars), win::UINT(n), dx);
        const uint32_t* px = static_cast<const uint32_t*>(bits);
        for (size_t i = 0; i < m.on.size(); ++i) m.on[i] = px[i] != 0;
    }
    return m;
}

// Outline: the pixels next to the glyphs, the glyphs themselves left
// hollow. Shadow: the outline and the same edge again one pixel down and
// right.
void DrawHollow(Canvas& c, const GlyphMask& m, int left, int top, uint32_t pixel, bool shadow) {
    // True when the pixel or one of its eight neighbours is part of a glyph; At answers false
    // outside the mask, so the edges need no special case.
    auto near = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (m.At(x + dx, y + dy)) return true;
        return false;
    };
    // A lone glyph pixel at (2, 2) gives an outline from 1 to 3 both ways. The shadow adds the
    // squares from 2 to 4 and from 3 to 5, so ink can fall three pixels right of and below a
    // glyph; the two extra rows and columns leave room for that.
    for (int y = 0; y < m.h + 2; ++y)
        for (int x = 0; x < m.w + 2; ++x) {
            // Glyph pixels are skipped before the ink test, so whatever was erased or filled
            // beneath shows through the letters, in the shadow as well.
            if (m.At(x, y)) continue;
            bool ink = near(x, y) || (shadow && (near(x - 1, y - 1) || near(x - 2, y - 2)));
            int px = left + x, py = top + y;
            if (ink && px >= 0 && py >= 0 && px < c.w && py < c.h) c.bits[size_t(py) * c.w + px] = pixel;
        }
}

// Draws a piece of printable characters of one look with its pen at x.
void DrawPiece(const Document& doc, Canvas& c, int32_t style, const std::vector<uint8_t>& chars,
               const std::vector<int>& dx, int width, int x, const Line& line, int top) {
    const Style& s = doc.styles[size_t(style)];
    win::HFONT font = c.FontFor(doc, style);
    if (s.info.styles[pg_outline] || s.info.styles[pg_shadow]) {
        GlyphMask mask = RenderMask(font, chars.data(), int(chars.size()), dx.data(), width, line.ascent, line.height);
        // Moving back by 2 cancels the mask's margin, so hollow text has the same pen position and
        // baseline as the text drawn below.
        DrawHollow(c, mask, x - 2, top - 2, PixelOf(s.info.fg_color), s.info.styles[pg_shadow] != 0);
        return;
    }
    // The dx array gives each character the advance DrawLine computed, so the glyphs stay in step
    // with the backgrounds and the pieces after them.
    win::SelectObject(c.dc, font);
    win::SetTextColor(c.dc, pgColorToOS(&s.info.fg_color));
    win::ExtTextOut(c.dc, x, top + line.ascent, 0, nullptr, reinterpret_cast<const char*>(chars.data()),
                    win::UINT(chars.size()), dx.data());
}

// One pass along the line: pieces of printable characters between run
// boundaries, tabs and control codes, each on its text background when that
// is not the page's.
void DrawLine(const Document& doc, Canvas& c, const Line& line, int ox, int oy) {
    const int32_t length = TextLength(doc);
    const int x0 = ox + LineX(doc, line);
    const int top = oy + line.top, bottom = top + line.height;
    std::vector<int> dx;
    std::vector<uint8_t> chars;
    int32_t cx = 0;  // from the line's left
    // Begins with the run that covers the line's start, which may itself begin on an earlier line;
    // pos is therefore the later of the two starts.
    for (size_t run = size_t(RunIndexAt(doc, line.start)); run < doc.runs.size() && doc.runs[run].start < line.end;
         ++run) {
        const int32_t style = doc.runs[run].style;
        const Style& s = doc.styles[size_t(style)];
        const FontMetrics& m = MetricsOf(doc, style);
        // Text on the page's own colour gets no fill, which lets an erase hook's picture show
        // behind it.
        const bool fill = !SameRgb(s.info.bg_color, doc.page_color);
        // The run ends where the next one starts, or at the end of the text for the last one, and
        // is cut at the line's end.
        const int32_t to = std::min(line.end, run + 1 < doc.runs.size() ? doc.runs[run + 1].start : length);
        for (int32_t pos = std::max(line.start, doc.runs[run].start); pos < to;) {
            uint8_t ch = doc.text[size_t(pos)];
            if (ch < 32) {
                // A tab's width depends on how far along the line it stands, so cx has to be exact
                // here. Other control codes take no width, and their fill is empty.
                int32_t w = ch == '\t' ? TabAdvance(cx) : 0;
                if (fill) c.Fill(x0 + cx, top, x0 + cx + w, bottom, PixelOf(s.info.bg_color));
                cx += w;
                ++pos;
                continue;
            }
            chars.clear();
            dx.clear();
            int32_t width = 0;
            // The character at pos is already known to be printable, so this takes at least one
            // and the outer loop moves on.
            for (; pos < to && doc.text[size_t(pos)] >= 32; ++pos) {
                chars.push_back(doc.text[size_t(pos)]);
                dx.push_back(CharAdvance(s, m, chars.back()));
                width += dx.back();
            }
            if (fill) c.Fill(x0 + cx, top, x0 + cx + width, bottom, PixelOf(s.info.bg_color));
            // Pieces wholly outside the offscreen are skipped.
            if (x0 + cx < c.w && x0 + cx + width + 4 > 0)
                DrawPiece(doc, c, style, chars, dx, width, x0 + cx, line, top);
            // Added even when the piece was skipped as out of sight, because later tabs and pieces
            // are placed from it.
            cx += width;
        }
    }
}

void DrawHilite(const Document& doc, Canvas& c, int ox, int oy) {
    if (doc.hilite_front != kPgActivate || doc.lines.empty()) return;
    const select_pair sel = doc.selection;
    const int page_w = doc.page.bot_right.h - doc.page.top_left.h;
    if (sel.begin == sel.end) {
        // The caret is a one-pixel column, held inside the page: at offset 200 on a page 200 wide
        // it is drawn at 199. The inner max keeps it at 0 or more on a page without width.
        const Line& line = doc.lines[size_t(LineIndexAt(doc, sel.begin, false))];
        int x = ox + std::min(OffsetX(doc, line, sel.begin), std::max(0, page_w - 1));
        c.Invert(x, oy + line.top, x + 1, oy + line.top + line.height);
        return;
    }
    for (size_t i = size_t(LineIndexAt(doc, sel.begin, false)); i < doc.lines.size(); ++i) {
        const Line& line = doc.lines[i];
        // The end of the selection is exclusive, so a line that starts right at it is not touched.
        if (line.start >= sel.end) break;
        const int32_t from = std::max(sel.begin, line.start);
        const int x1 = ox + OffsetX(doc, line, from);
        // A selection that goes on past the line reaches the page's edge.
        const bool on = sel.end >= line.end && i + 1 < doc.lines.size();
        const int x2 = on ? ox + std::max(page_w, line.width) : ox + OffsetX(doc, line, std::min(sel.end, line.end));
        c.Invert(x1, oy + line.top, x2, oy + line.top + line.height);
    }
}

// Fills the whole offscreen whatever rectangle is passed, and only for verb 0. The bits are set
// just while Display is running, so a call at another time finds null and does nothing.
void DefaultErase(pg_ref pg, const pg_rect*, int32_t verb) {
    Document* doc = FindDocument(pg);
    if (!doc || verb || !doc->offscreen_bits) return;
    const int w = doc->offscreen_area.bot_right.h - doc->offscreen_area.top_left.h;
    const int h = doc->offscreen_area.bot_right.v - doc->offscreen_area.top_left.v;
    std::fill(doc->offscreen_bits, doc->offscreen_bits + size_t(w) * size_t(h), PixelOf(doc->page_color));
}

}  // namespace

pg_erase_hook DefaultEraseHook() { return DefaultErase; }

// Each way of drawing ends here. The document carries the offscreen during the call so that the
// erase hook can reach it, and both fields are cleared before the bitmap is freed.
void Display(pg_ref pg, Document& doc, win::HDC target, const pg_rect* clip, int16_t draw_mode) {
    if (!target || draw_mode == kPgDrawNone) return;
    // The line table is read below, so the layout has to be brought up to date first.
    EnsureLayout(doc);
    // The view, within what the caller asks for and what the device can
    // show.
    win::RECT box;
    if (win::GetClipBox(target, &box) == win::ERROR) return;
    pg_rect area = doc.view;
    // Narrows area to its overlap with r. Rectangles that do not meet leave a right or bottom edge
    // before the left or top one, which the size test below catches as zero or negative.
    auto limit = [&](const pg_rect& r) {
        area.top_left.v = std::max(area.top_left.v, r.top_left.v);
        area.top_left.h = std::max(area.top_left.h, r.top_left.h);
        area.bot_right.v = std::min(area.bot_right.v, r.bot_right.v);
        area.bot_right.h = std::min(area.bot_right.h, r.bot_right.h);
    };
    if (clip) limit(*clip);
    limit(pg_rect{{box.top, box.left}, {box.bottom, box.right}});
    const int w = area.bot_right.h - area.top_left.h, h = area.bot_right.v - area.top_left.v;
    if (w <= 0 || h <= 0) return;

    Canvas c;
    c.w = w;
    c.h = h;
    c.dc = win::CreateCompatibleDC(target);
    win::BITMAPINFO bi;
    bi.bmiHeader.biWidth = w;
    // Top-down rows: the fills and inversions reach row y at bits + y x w.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    win::HBITMAP bm = win::CreateDIBSection(c.dc, &bi, win::DIB_RGB_COLORS, &bits, 0, 0);
    if (!bm || !bits) {
        if (bm) win::DeleteObject(bm);
        win::DeleteDC(c.dc);
        return;
    }
    c.bits = static_cast<uint32_t*>(bits);
    // The original bitmap and font are kept to be selected back at the end, since GDI objects must
    // be out of the context before they are deleted.
    win::HGDIOBJ old_bm = win::SelectObject(c.dc, bm);
    win::HGDIOBJ old_font = win::GetCurrentObject(c.dc, win::OBJ_FONT);

    doc.offscreen = c.dc;
    doc.offscreen_bits = c.bits;
    doc.offscreen_area = area;
    // The hook is asked only in transparent mode; in the others the page colour is filled even
    // when a hook is set.
    if (draw_mode == kPgDrawTransparent && doc.hooks.erase_proc)
        doc.hooks.erase_proc(pg, &area, 0);
    else
        DefaultErase(pg, &area, 0);

    // Set after the erase hook has run, so what the hook did to these two settings does not reach
    // the text.
    win::SetBkMode(c.dc, win::TRANSPARENT);
    win::SetTextAlign(c.dc, win::TA_BASELINE);
    // The offsets turn page positions into offscreen ones. With the page and the area both at top
    // 10 and a scroll of 50, oy is -50, and a line at 50 lands on row 0.
    const int ox = doc.page.top_left.h - area.top_left.h;
    const int oy = doc.page.top_left.v - doc.scroll_v - area.top_left.v;
    // Finds the first line whose bottom lies below the area's top, which relies on the bottoms
    // never decreasing down the document. With oy at -50 a line from 40 to 55 is the first drawn,
    // while one ending exactly at 50 is left out.
    auto first = std::upper_bound(doc.lines.begin(), doc.lines.end(), -oy,
                                  [](int32_t v, const Line& l) { return v < l.top + l.height; });
    for (auto it = first; it != doc.lines.end() && oy + it->top < h; ++it) DrawLine(doc, c, *it, ox, oy);
    // Comes after the text, because it inverts the finished pixels, letters and background alike.
    DrawHilite(doc, c, ox, oy);

    win::BitBlt(target, area.top_left.h, area.top_left.v, w, h, c.dc, 0, 0, win::SRCCOPY);
    doc.offscreen = 0;
    doc.offscreen_bits = nullptr;
    win::SelectObject(c.dc, old_font);
    win::SelectObject(c.dc, old_bm);
    win::DeleteObject(bm);
    win::DeleteDC(c.dc);
    c.dc = 0;
}

// The caller's device goes first, then the document's own, then its window's. Only the context
// fetched here from the window is released; the other two stay with whoever set them.
void DisplayOn(pg_ref pg, Document& doc, win::HDC device, const pg_rect* clip, int16_t draw_mode) {
    win::HDC target = device ? device : doc.device;
    if (target) {
        Display(pg, doc, target, clip, draw_mode);
        return;
    }
    if (!doc.window) return;
    win::HDC dc = win::GetDC(doc.window);
    if (!dc) return;
    Display(pg, doc, dc, clip, draw_mode);
    win::ReleaseDC(doc.window, dc);
}

// A transparent mode is remembered, and another one does not reset it: a document last shown over
// its hook's picture is drawn that way again.
void Redraw(pg_ref pg, Document& doc, int16_t draw_mode) {
    if (draw_mode == kPgDrawNone) return;
    // Redraw flags of 1 keep the way the document was last displayed.
    if (draw_mode == kPgDrawTransparent) doc.last_draw_mode = draw_mode;
    DisplayOn(pg, doc, 0, nullptr, doc.last_draw_mode);
}

// Unlike Redraw, takes the mode as given: whatever is neither none nor transparent becomes opaque
// and is remembered for later redraws.
void DrawInMode(pg_ref pg, Document& doc, int16_t draw_mode) {
    if (draw_mode == kPgDrawNone) return;
    doc.last_draw_mode = draw_mode == kPgDrawTransparent ? kPgDrawTransparent : kPgDrawOpaque;
    DisplayOn(pg, doc, 0, nullptr, doc.last_draw_mode);
}

}  // namespace textengine

void pgDisplay(pg_ref pg, const pg_device* device, shape_ref vis_target, shape_ref wrap_target, const pg_point* offset,
               int16_t draw_mode) {
    textengine::Document* doc = textengine::FindDocument(pg);
    if (!doc || draw_mode == kPgDrawNone) return;
    doc->last_draw_mode = draw_mode == kPgDrawTransparent ? kPgDrawTransparent : kPgDrawOpaque;
    pg_rect clip;
    // Without bounds for the shape the pointer stays null, and the view is then limited only by
    // the device's clip box.
    const pg_rect* limit = pgShapeBounds(vis_target, &clip) ? &clip : nullptr;
    textengine::DisplayOn(pg, *doc, device ? device->hdc : 0, limit, doc->last_draw_mode);
}

// Nonzero only while Display is drawing this document, as inside its erase hook; the handle must
// not be kept, since Display deletes the context before it returns.
win::HDC pgGetOffscreenDevice(pg_ref pg) {
    textengine::Document* doc = textengine::FindDocument(pg);
    return doc ? doc->offscreen : 0;
}
