// The engine's own records, shared by its source files only.
#pragma once

#include <vector>

#include "platform/textengine/text_engine.h"

namespace textengine {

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
    // Uniform style, font and paragraph until the layout keeps runs.
    style_info style;
    font_info font;
    par_info paragraph;
};

// Null for an unknown id.
Document* FindDocument(pg_ref pg);

// A range clamped to the text; the selection when range is null.
select_pair ResolveRange(const Document& doc, const select_pair* range);

}  // namespace textengine
