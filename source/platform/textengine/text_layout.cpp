// Layout, drawing, scrolling and hit testing of documents. Until the field
// layout lands the text occupies no lines: nothing is drawn, nothing
// scrolls, and no point is over text.
#include "platform/textengine/text_engine.h"
#include "platform/textengine/text_engine_internal.h"

using textengine::Document;
using textengine::FindDocument;

int pgDragSelect(pg_ref pg, const pg_point* point, int16_t verb, int16_t modifiers, int32_t refcon,
                 int16_t auto_scroll) {
    return 0;
}

void pgInitDevice(const pg_globals* globals, win::HDC hdc, pg_device* device) {
    if (device) *device = pg_device{hdc, 0};
}

void pgCloseDevice(const pg_globals* globals, pg_device* device) {
    if (device) *device = pg_device{};
}

win::HDC pgSetDrawingDevice(pg_ref pg, win::HDC hdc) {
    Document* doc = FindDocument(pg);
    if (!doc) return 0;
    win::HDC previous = doc->device;
    doc->device = hdc;
    return previous;
}

void pgReleaseDrawingDevice(pg_ref pg, win::HDC previous) {
    if (Document* doc = FindDocument(pg)) doc->device = previous;
}

void pgDisplay(pg_ref pg, const pg_device* device, shape_ref vis_target, shape_ref wrap_target,
               const pg_point* offset, int16_t draw_mode) {}

void pgScroll(pg_ref pg, int16_t h_verb, int16_t v_verb, int16_t draw_mode) {}

void pgScrollPixels(pg_ref pg, int32_t h, int32_t v, int16_t draw_mode) {}

int pgGetScrollValues(pg_ref pg, int16_t* h, int16_t* v, int16_t* max_h, int16_t* max_v) {
    if (h) *h = 0;
    if (v) *v = 0;
    if (max_h) *max_h = 0;
    if (max_v) *max_v = 0;
    return FindDocument(pg) ? 1 : 0;
}

void pgSetScrollValues(pg_ref pg, int16_t h, int16_t v, int16_t align, int16_t draw_mode) {}

void pgGetScrollParams(pg_ref pg, int16_t* unit_h, int16_t* unit_v, int16_t* append_h,
                       int16_t* append_v) {
    if (unit_h) *unit_h = 0;
    if (unit_v) *unit_v = 0;
    if (append_h) *append_h = 0;
    if (append_v) *append_v = 0;
}

void pgPaginateNow(pg_ref pg, int32_t offset, int16_t use_best_guess) {}

int pgScrollToView(pg_ref pg, int32_t offset, int16_t h_extra, int16_t v_extra, int16_t align,
                   int16_t draw_mode) {
    return 0;
}

int32_t pgPtInView(pg_ref pg, const pg_point* point, pg_point* offset_extra) { return 0; }

int32_t pgPtToChar(pg_ref pg, const pg_point* point, pg_point* offset_extra) { return 0; }

int32_t pgNumLines(pg_ref pg) { return 0; }

int32_t pgOffsetToLineNum(pg_ref pg, int32_t offset, int16_t line_end_has_precedence) { return 0; }

void pgLineNumToOffset(pg_ref pg, int32_t line, int32_t* begin, int32_t* end) {
    if (begin) *begin = 0;
    if (end) *end = 0;
}

void pgIdle(pg_ref pg) {}

void pgSetAreas(pg_ref pg, shape_ref vis_area, shape_ref page_area, shape_ref exclude_area) {
    Document* doc = FindDocument(pg);
    if (!doc) return;
    pgShapeBounds(vis_area, &doc->view);
    pgShapeBounds(page_area, &doc->page);
}
