// Styles, fonts, paragraphs and colours of documents. A document keeps one
// style, font and paragraph format for its whole text until style runs come
// with the field layout; the conversions are complete.
#include <cstring>

#include "platform/textengine/text_engine.h"
#include "platform/textengine/text_engine_internal.h"

using textengine::Document;
using textengine::FindDocument;

namespace {

// Mask records answer "uniform" for every word: one style covers the text.
template <typename T>
void FillMask(T* mask) {
    if (mask) std::memset(static_cast<void*>(mask), 0xFF, sizeof *mask);
}

}  // namespace

void pgGetStyleInfo(pg_ref pg, const select_pair* range, int16_t set_any, style_info* info,
                    style_info* mask) {
    Document* doc = FindDocument(pg);
    if (info) *info = doc ? doc->style : style_info{};
    FillMask(mask);
}

void pgSetStyleInfo(pg_ref pg, const select_pair* range, const style_info* info,
                    const style_info* mask, int16_t draw_mode) {
    Document* doc = FindDocument(pg);
    if (!doc || !info || !mask) return;
    style_info& s = doc->style;
    for (int i = 0; i < kPgStyleWords; ++i)
        if (mask->styles[i]) s.styles[i] = info->styles[i];
    if (mask->point) s.point = info->point;
    if (mask->fg_color.red || mask->fg_color.green || mask->fg_color.blue) s.fg_color = info->fg_color;
    if (mask->bg_color.red || mask->bg_color.green || mask->bg_color.blue) s.bg_color = info->bg_color;
    if (mask->ascent) s.ascent = info->ascent;
    if (mask->descent) s.descent = info->descent;
    if (mask->leading) s.leading = info->leading;
    if (mask->font_index) s.font_index = info->font_index;
}

void pgGetFontInfo(pg_ref pg, const select_pair* range, int16_t set_any, font_info* info,
                   font_info* mask) {
    Document* doc = FindDocument(pg);
    if (info) *info = doc ? doc->font : font_info{};
    FillMask(mask);
}

void pgSetFontInfo(pg_ref pg, const select_pair* range, const font_info* info, const font_info* mask,
                   int16_t draw_mode) {
    Document* doc = FindDocument(pg);
    if (!doc || !info || !mask) return;
    if (mask->name[0]) std::memcpy(doc->font.name, info->name, sizeof doc->font.name);
    if (mask->family_id) doc->font.family_id = info->family_id;
    if (mask->char_set) doc->font.char_set = info->char_set;
}

void QDStyleToPaige(int16_t qd_style, style_info* info) {
    if (!info) return;
    for (int i = 0; i < kPgStyleWords; ++i) info->styles[i] = 0;
    for (int bit = pg_bold; bit <= pg_extend; ++bit)
        if (qd_style & (1 << bit)) info->styles[bit] = 1;
}

int16_t PaigeToQDStyle(const style_info* info) {
    if (!info) return 0;
    int16_t face = 0;
    for (int bit = pg_bold; bit <= pg_extend; ++bit)
        if (info->styles[bit]) face = int16_t(face | (1 << bit));
    return face;
}

void pgOSToPgColor(win::COLORREF os_color, pg_color* color) {
    if (!color) return;
    // 8-bit components spread over 16 bits (0xAB -> 0xABAB).
    color->red = uint16_t(win::GetRValue(os_color) * 0x101);
    color->green = uint16_t(win::GetGValue(os_color) * 0x101);
    color->blue = uint16_t(win::GetBValue(os_color) * 0x101);
    color->alpha = 0;
}

win::COLORREF pgColorToOS(const pg_color* color) {
    if (!color) return 0;
    return win::RGB(win::BYTE(color->red >> 8), win::BYTE(color->green >> 8), win::BYTE(color->blue >> 8));
}

void pgSetPageColor(pg_ref pg, const pg_color* color) {
    Document* doc = FindDocument(pg);
    if (doc && color) doc->page_color = *color;
}

void pgGetPageColor(pg_ref pg, pg_color* color) {
    Document* doc = FindDocument(pg);
    if (color) *color = doc ? doc->page_color : pg_color{};
}

void pgSetParInfo(pg_ref pg, const select_pair* range, const par_info* info, const par_info* mask,
                  int16_t draw_mode) {
    Document* doc = FindDocument(pg);
    if (!doc || !info || !mask) return;
    if (mask->justification) doc->paragraph.justification = info->justification;
}

void pgGetParInfo(pg_ref pg, int32_t offset, par_info* info) {
    Document* doc = FindDocument(pg);
    if (info) *info = doc ? doc->paragraph : par_info{};
}

int32_t pgRoundFixed(int32_t fixed) { return int32_t((int64_t(fixed) + 0x8000) & ~int64_t(0xFFFF)); }

int32_t pgComputePointSize(pg_ref pg, int32_t point) { return pgRoundFixed(point); }

void pgPrepareStyleWalk(pg_ref pg, int32_t offset, style_walk* walk) {
    if (!walk) return;
    *walk = style_walk{};
    walk->pg = pg;
    Document* doc = FindDocument(pg);
    if (!doc) return;
    walk->offset = 0;
    walk->style = doc->style;
    walk->font = doc->font;
    walk->next_start = int32_t(doc->text.size());
}

int pgWalkNextStyle(style_walk* walk, int32_t offset) {
    if (!walk) return 0;
    Document* doc = FindDocument(walk->pg);
    if (!doc) return 0;
    // One run: from 0 to the end of the text.
    walk->offset = offset;
    return offset < walk->next_start ? 1 : 0;
}

void pgPrepareStyleWalkDone(style_walk* walk) {
    if (walk) walk->pg = 0;
}
