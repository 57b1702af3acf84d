// The engine's own records, shared by its source files only.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/textengine/text_engine.h"
#include "platform/win/drawing/gdi.h"

namespace textengine {

// One distinct look of text. Runs name looks by index into the document's
// table, so runs compare by index.
struct Style {
    style_info info;
    font_info font;
    // Index into the measured-font cache and the cache generation it was
    // taken in; a stale generation is measured again.
    int32_t metrics = -1;
    uint32_t generation = 0;
};

// A run covers the text from start up to the next run's start.
struct StyleRun {
    int32_t start = 0;
    int32_t style = 0;
};

// Paragraph formats start at paragraph starts (offset 0 or after a CR).
struct ParRun {
    int32_t start = 0;
    par_info info;
};

// A laid-out line: text [start, end), its top in pixels from the top of the
// page, its height, the baseline below the top, and the width of its ink
// (trailing blanks hang past the edge and do not count).
struct Line {
    int32_t start = 0;
    int32_t end = 0;
    int32_t top = 0;
    int32_t height = 0;
    int32_t ascent = 0;
    int32_t width = 0;
};

// Measured font: advances of the 256 code points and the vertical metrics.
struct FontMetrics {
    int16_t widths[256] = {};
    uint32_t measured = 0;  // bit n: widths of characters 32n to 32n + 31 known
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t leading = 0;
    int32_t pixel_size = 0;
    win::LOGFONT log_font;
};

struct DragState {
    int active = 0;
    int word = 0;
    // The fixed end of the selection while the mouse moves: a point, or the
    // word first clicked in word mode.
    select_pair anchor;
};

struct Document {
    const pg_globals* globals = nullptr;
    win::HWND window = 0;
    pg_rect view;
    pg_rect page;
    int32_t attributes = 0;
    win::HPALETTE palette = 0;
    win::HDC device = 0;
    pg_hooks hooks;
    pg_color page_color{0xFFFF, 0xFFFF, 0xFFFF, 0};
    std::vector<uint8_t> text;
    select_pair selection;
    int16_t hilite_front = kPgActivate;
    int16_t hilite_back = kPgActivate;

    std::vector<Style> styles;
    std::unordered_map<std::string, int32_t> style_index;  // look -> its index
    std::vector<StyleRun> runs;                            // never empty; the first starts at 0
    std::vector<ParRun> pars;                              // never empty; the first starts at 0
    // A look set on an empty selection, taken by the next insertion there.
    int32_t pending_style = -1;
    int32_t pending_at = 0;

    std::vector<Line> lines;
    // Text whose lines are out of date, in offsets of the current text.
    bool layout_dirty = true;
    bool layout_all = true;
    int32_t damage_begin = 0;
    int32_t damage_end = 0;
    int32_t laid_width = 0;

    int32_t scroll_v = 0;  // pixels from the top of the text
    // Horizontal position kept by up and down arrows; -1 none.
    int32_t goal_x = -1;
    DragState drag;
    int16_t last_draw_mode = kPgDrawOpaque;
    // The offscreen device of a display in progress, for the erase hook.
    win::HDC offscreen = 0;
    uint32_t* offscreen_bits = nullptr;
    pg_rect offscreen_area;
};

// Null for an unknown id.
Document* FindDocument(pg_ref pg);

// A range clamped to the text; the selection when range is null.
select_pair ResolveRange(const Document& doc, const select_pair* range);

int32_t TextLength(const Document& doc);

// Styles (text_styles.cpp).
void InitStyles(Document& doc, const style_info& style, const font_info& font);
int32_t RunIndexAt(const Document& doc, int32_t offset);
// The look an insertion at offset takes.
int32_t InsertionStyle(const Document& doc, int32_t offset);
void StylesInsert(Document& doc, int32_t position, int32_t length);
void StylesDelete(Document& doc, int32_t begin, int32_t end);
// Copies the looks of source's [begin, end) onto doc from offset at.
void CopyStyles(Document& doc, int32_t at, const Document& source, int32_t begin, int32_t end);
const par_info& ParAt(const Document& doc, int32_t offset);

// Measuring (text_measure.cpp).
const FontMetrics& MetricsOf(const Document& doc, int32_t style);
int32_t CharAdvance(const Style& style, const FontMetrics& m, uint8_t c);
// The glyph's own advance, measured when first asked for.
int32_t GlyphWidth(const FontMetrics& m, uint8_t c);
// Extra pixels of each character that outline, shadow, condense and extend
// give.
int32_t StyleExtra(const style_info& info);
int32_t PixelsForPoints(int32_t point_fixed);
void ResetMetrics();

// Layout (text_layout.cpp).
void NoteInsert(Document& doc, int32_t position, int32_t length);
void NoteDelete(Document& doc, int32_t begin, int32_t end);
void NoteRestyle(Document& doc, int32_t begin, int32_t end);
void NoteReflowAll(Document& doc);
void EnsureLayout(Document& doc);
int32_t LineIndexAt(const Document& doc, int32_t offset, bool line_end_has_precedence);
int32_t LineX(const Document& doc, const Line& line);
int32_t TextHeight(const Document& doc);
int32_t MaxScroll(const Document& doc);
// Pixel x of an offset within its line, from the left of the page.
int32_t OffsetX(const Document& doc, const Line& line, int32_t offset);
// The offset nearest a point (window coordinates); with under, the
// character under it.
int32_t OffsetAtPoint(Document& doc, const pg_point& point, bool under);

int32_t ViewHeight(const Document& doc);
// The width of a tab with the pen x pixels from the line's left.
int32_t TabAdvance(int32_t x);
// Moves the caret by one of the globals' arrow characters.
void MoveCaret(Document& doc, uint8_t arrow);

// Drawing (text_draw.cpp).
// The hook a document starts with: fills the page colour.
pg_erase_hook DefaultEraseHook();
// Draws on device, else the document's drawing device, else its window.
void DisplayOn(pg_ref pg, Document& doc, win::HDC device, const pg_rect* clip, int16_t draw_mode);
// Draws as the document was last displayed; mode 5 makes it transparent.
void Redraw(pg_ref pg, Document& doc, int16_t draw_mode);
// Draws in the mode given (1 opaque, 5 transparent) and keeps it.
void DrawInMode(pg_ref pg, Document& doc, int16_t draw_mode);
void Display(pg_ref pg, Document& doc, win::HDC target, const pg_rect* clip, int16_t draw_mode);

}  // namespace textengine
