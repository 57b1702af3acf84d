// The styled-text engine under the calls the field code makes. Documents,
// shapes and memory blocks are 32-bit ids (0 is none), so they fit the
// 32-bit fields of parameter blocks. Offsets are 32-bit; a range is two
// offsets, and a null range means the document's selection. Points are
// (vertical, horizontal).
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

using pg_ref = uint32_t;
using shape_ref = uint32_t;
using memory_ref = uint32_t;

struct pg_point {
    int32_t v = 0;
    int32_t h = 0;
};

// Top left and bottom right corners.
struct pg_rect {
    pg_point top_left;
    pg_point bot_right;
};

struct select_pair {
    int32_t begin = 0;
    int32_t end = 0;
};

// 16-bit components; alpha unused.
struct pg_color {
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
    uint16_t alpha = 0;
};

// Memory globals (pgMemStartup) and engine globals (pgInit).
struct pg_mem_globals {
    int32_t started = 0;
    int32_t free_limit = 0;
};

struct pg_globals {
    pg_mem_globals* mem_globals = nullptr;
    int32_t started = 0;
    uint8_t def_font_name[64] = {};  // counted
    uint8_t left_arrow_char = 0x1C;
    uint8_t right_arrow_char = 0x1D;
    uint8_t up_arrow_char = 0x1E;
    uint8_t down_arrow_char = 0x1F;
};

// Engine style words: the first seven are the Macintosh faces (bold,
// italic, underline, outline, shadow, condense, extend).
constexpr int kPgStyleWords = 32;
enum : int {
    pg_bold = 0,
    pg_italic = 1,
    pg_underline = 2,
    pg_outline = 3,
    pg_shadow = 4,
    pg_condense = 5,
    pg_extend = 6,
};

struct style_info {
    int16_t styles[kPgStyleWords] = {};
    int32_t point = 12 << 16;  // 16.16
    // A word the point-size setter keeps beside the size, -(points / 14);
    // carried with the look, drawn from by nothing.
    int16_t size_code = 0;
    pg_color fg_color;
    pg_color bg_color;
    // Measured from the font: answered by the engine, never set.
    int16_t ascent = 0;
    int16_t descent = 0;
    int16_t leading = 0;
    int16_t font_index = 0;
};

// A face: its counted name and the values of a Windows font description
// (family_id is its pitch and family).
struct font_info {
    uint8_t name[64] = {};  // counted
    int16_t family_id = 0;
    int16_t char_set = 0;
    int16_t out_precision = 0;
    int16_t clip_precision = 0;
    int16_t quality = 0;
};

// Justification: 0 left, 1 centre, 2 right.
struct par_info {
    int16_t justification = 0;
};

struct pg_doc_info {
    int32_t attributes = 0;
};

// Document attribute bits the callers set.
constexpr int32_t kPgNoEditBit = 0x00000008;
constexpr int32_t kPgFieldDocBit = 0x10000000;

// The background-erase hook: the area to erase in the engine's order, in
// window coordinates; the third argument is not 0 when nothing is to be
// erased. It paints the area into the engine's offscreen device
// (pgGetOffscreenDevice), whose (0, 0) is the area's top left. The hook a
// document starts with fills the page colour.
using pg_erase_hook = void (*)(pg_ref pg, const pg_rect* area, int32_t verb);
struct pg_hooks {
    pg_erase_hook erase_proc = nullptr;
};

// A drawing device of the engine: a device context and what it displaced.
struct pg_device {
    win::HDC hdc = 0;
    win::HPALETTE palette = 0;
};

struct style_walk {
    pg_ref pg = 0;
    int32_t offset = 0;
    int32_t next_start = 0;
    int32_t run = 0;
    style_info style;
    font_info font;
};

// Draw modes: 0 none, 1 opaque, 3 whole view, 5 transparent.
constexpr int16_t kPgDrawNone = 0;
constexpr int16_t kPgDrawOpaque = 1;
constexpr int16_t kPgDrawTransparent = 5;

// pgPtInView answer bits: over the text.
constexpr int32_t kPgWithinText = 0x0001;
constexpr int32_t kPgWithinPage = 0x0008;

// Hilite states.
constexpr int16_t kPgActivate = 1;
constexpr int16_t kPgDeactivate = 2;

// Start and stop.
void pgMemStartup(pg_mem_globals* mem, int32_t free_limit);
void pgMemShutdown(pg_mem_globals* mem);
void pgInit(pg_globals* globals, pg_mem_globals* mem);
void pgShutdown(pg_globals* globals);

// Shapes (rectangles in window coordinates).
shape_ref pgRectToShape(pg_mem_globals* mem, const pg_rect* rect);
void pgInsetShape(shape_ref shape, int32_t h, int32_t v);
void pgDisposeShape(shape_ref shape);
int pgShapeBounds(shape_ref shape, pg_rect* bounds);

// Documents.
pg_ref pgNew(const pg_globals* globals, win::HWND window, shape_ref vis_area, shape_ref page_area,
             shape_ref exclude_area, int32_t attributes);
void pgDispose(pg_ref pg);
int pgIsDocument(pg_ref pg);
void pgSetDevicePalette(pg_ref pg, win::HPALETTE palette);
void pgGetHooks(pg_ref pg, pg_hooks* hooks);
void pgSetHooks(pg_ref pg, const pg_hooks* hooks);
void pgGetDocInfo(pg_ref pg, pg_doc_info* info);
void pgSetDocInfo(pg_ref pg, const pg_doc_info* info, int16_t draw_mode);
int32_t pgGetAttributes(pg_ref pg);
void pgSetAttributes(pg_ref pg, int32_t attributes);

// Text. Offset -1 inserts at the selection; a range of null is the
// selection. Answers 1 when done, 0 when the document is unknown or there
// is no memory. Inserted text takes the look of the character before it.
// One control character at the selection is a key: 8 deletes back, the
// globals' four arrow characters move the caret, 13 breaks the line, 9 is
// a tab; other codes below 32 are ignored.
// Draw modes of pgInsert, pgDelete and pgPaste: 0 none, 1 opaque, 5
// transparent; other calls take a redraw flag and draw as the document was
// last displayed.
int pgInsert(pg_ref pg, const uint8_t* data, int32_t length, int32_t position, int16_t insert_mode, int16_t modifiers,
             int16_t draw_mode);
int pgDelete(pg_ref pg, const select_pair* range, int16_t draw_mode);
int32_t pgTextSize(pg_ref pg);
// A memory block with the range's text (data type 1: plain text).
memory_ref pgCopyText(pg_ref pg, const select_pair* range, int16_t data_type);
// The text from offset on, up to the end; null with length 0 at the end.
// Valid until the document changes.
const uint8_t* pgExamineText(pg_ref pg, int32_t offset, int32_t* length);

// Memory blocks handed out by the engine.
void* UseMemory(memory_ref ref);
void UnuseMemory(memory_ref ref);
int32_t GetMemorySize(memory_ref ref);
void DisposeMemory(memory_ref ref);

// Selection.
void pgGetSelection(pg_ref pg, int32_t* begin, int32_t* end);
void pgSetSelection(pg_ref pg, int32_t begin, int32_t end, int16_t modifiers, int16_t draw);
int16_t pgGetHiliteStates(pg_ref pg, int16_t* front, int16_t* back);
void pgSetHiliteStates(pg_ref pg, int16_t front, int16_t back, int16_t draw);
int32_t pgNumSelections(pg_ref pg);
// Verb 0 mouse down, 1 moved, 2 up; modifiers 1 extend (the end farther from
// the point stays), 2 whole words. With auto_scroll a move to a point above
// or below the view scrolls a line toward it; answers 1 when it scrolled.
int pgDragSelect(pg_ref pg, const pg_point* point, int16_t verb, int16_t modifiers, int32_t refcon,
                 int16_t auto_scroll);

// Drawing. The view is drawn in one piece from an offscreen bitmap of the
// engine: mode 1 fills it with the page colour, mode 5 has the erase hook
// paint it. An active selection is inverted; an empty one is a caret.
void pgInitDevice(const pg_globals* globals, win::HDC hdc, pg_device* device);
void pgCloseDevice(const pg_globals* globals, pg_device* device);
win::HDC pgSetDrawingDevice(pg_ref pg, win::HDC hdc);
void pgReleaseDrawingDevice(pg_ref pg, win::HDC previous);
void pgDisplay(pg_ref pg, const pg_device* device, shape_ref vis_target, shape_ref wrap_target, const pg_point* offset,
               int16_t draw_mode);
// The offscreen device of the display in progress (for the erase hook), 0
// outside a display.
win::HDC pgGetOffscreenDevice(pg_ref pg);

// Scrolling. Scroll values are 16-bit: the vertical value is the pixels
// scrolled divided by the unit pgGetScrollParams answers, 1 pixel until the
// text is more than 32767 pixels taller than the view, then as many as keep
// the maximum within 32767. There is no horizontal scrolling (values 0).
// pgScroll: 1 a line up, -1 a line down, 2 a page up, -2 a page down.
// pgScrollPixels: positive moves the text down.
void pgScroll(pg_ref pg, int16_t h_verb, int16_t v_verb, int16_t draw_mode);
void pgScrollPixels(pg_ref pg, int32_t h, int32_t v, int16_t draw_mode);
int pgGetScrollValues(pg_ref pg, int16_t* h, int16_t* v, int16_t* max_h, int16_t* max_v);
void pgSetScrollValues(pg_ref pg, int16_t h, int16_t v, int16_t align, int16_t draw_mode);
void pgGetScrollParams(pg_ref pg, int16_t* unit_h, int16_t* unit_v, int16_t* append_h, int16_t* append_v);
void pgPaginateNow(pg_ref pg, int32_t offset, int16_t use_best_guess);
int pgScrollToView(pg_ref pg, int32_t offset, int16_t h_extra, int16_t v_extra, int16_t align, int16_t draw_mode);

// Hit testing and lines. pgPtToChar answers the character under the point
// (past a line's end: its end); lines are numbered from 1.
int32_t pgPtInView(pg_ref pg, const pg_point* point, pg_point* offset_extra);
int32_t pgPtToChar(pg_ref pg, const pg_point* point, pg_point* offset_extra);
int32_t pgNumLines(pg_ref pg);
int32_t pgOffsetToLineNum(pg_ref pg, int32_t offset, int16_t line_end_has_precedence);
void pgLineNumToOffset(pg_ref pg, int32_t line, int32_t* begin, int32_t* end);

// Clipboard: a scrap is a document of its own.
pg_ref pgCopy(pg_ref pg, const select_pair* range);
pg_ref pgCut(pg_ref pg, const select_pair* range, int16_t draw_mode);
void pgPaste(pg_ref pg, pg_ref scrap, int32_t position, int16_t text_only, int16_t draw_mode);

// Styles, fonts and paragraphs. Mask words not 0: uniform over the range
// (get) or to be set (set). An empty range gets and sets the look the next
// insertion there takes. Justification covers whole paragraphs.
void pgGetStyleInfo(pg_ref pg, const select_pair* range, int16_t set_any, style_info* info, style_info* mask);
void pgSetStyleInfo(pg_ref pg, const select_pair* range, const style_info* info, const style_info* mask,
                    int16_t draw_mode);
void pgGetFontInfo(pg_ref pg, const select_pair* range, int16_t set_any, font_info* info, font_info* mask);
void pgSetFontInfo(pg_ref pg, const select_pair* range, const font_info* info, const font_info* mask,
                   int16_t draw_mode);
void QDStyleToPaige(int16_t qd_style, style_info* info);
int16_t PaigeToQDStyle(const style_info* info);
void pgOSToPgColor(win::COLORREF os_color, pg_color* color);
win::COLORREF pgColorToOS(const pg_color* color);
void pgSetPageColor(pg_ref pg, const pg_color* color);
void pgGetPageColor(pg_ref pg, pg_color* color);
void pgSetParInfo(pg_ref pg, const select_pair* range, const par_info* info, const par_info* mask, int16_t draw_mode);
void pgGetParInfo(pg_ref pg, int32_t offset, par_info* info);
int32_t pgRoundFixed(int32_t fixed);
int32_t pgComputePointSize(pg_ref pg, int32_t point);
void pgPrepareStyleWalk(pg_ref pg, int32_t offset, style_walk* walk);
// A walk starts at the run holding offset: its start (offset), look and the
// next run's start (or the text's end). pgWalkNextStyle moves it to the run
// holding offset; 0 at or past the end of the text.
int pgWalkNextStyle(style_walk* walk, int32_t offset);
void pgPrepareStyleWalkDone(style_walk* walk);

// Modules.
void pgIdle(pg_ref pg);
void pgSetAreas(pg_ref pg, shape_ref vis_area, shape_ref page_area, shape_ref exclude_area);

namespace textengine::testing {
// Live engine objects, for leak checks in tests.
int TextEngineDocumentCount();
int TextEngineMemoryCount();
int TextEngineShapeCount();
}  // namespace textengine::testing
