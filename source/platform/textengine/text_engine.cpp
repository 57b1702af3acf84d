// The engine's globals, shapes, documents, their text and selection, and the
// memory blocks it hands out.
#include "platform/textengine/text_engine.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>

#include "platform/textengine/text_engine_internal.h"

namespace textengine {
namespace {

// Text copied out of a document, independent of it once made. The use count does not keep the
// block alive: DisposeMemory frees it whatever the count says.
struct MemoryBlock {
    std::vector<uint8_t> data;
    int uses = 0;
};

// Ids are never reused while the process lives, so a stale id stays unknown.
template <typename T>
struct Registry {
    // A std::map keeps its nodes in place, so a pointer from Find survives adding or erasing other
    // entries and ends only with its own.
    std::map<uint32_t, T> items;
    uint32_t next = 1;

    uint32_t Add(T item) {
        // 0 tells callers there is no object, so a counter that has wrapped around starts again at
        // 1.
        if (next == 0) next = 1;
        uint32_t id = next++;
        items.emplace(id, std::move(item));
        return id;
    }
    T* Find(uint32_t id) {
        auto it = items.find(id);
        return it == items.end() ? nullptr : &it->second;
    }
};

// The registry owns its documents: erasing an entry destroys the document and ends pointers to it
// or into its text.
Registry<std::unique_ptr<Document>> gDocuments;
Registry<MemoryBlock> gMemory;
Registry<pg_rect> gShapes;

// The text's length itself is a valid result, the caret position after the last character. With 10
// bytes of text, -3 gives 0 and 25 gives 10.
int32_t Clamp(const Document& doc, int32_t offset) { return std::clamp(offset, 0, TextLength(doc)); }

// Offsets at or after position move with an insertion of length bytes.
void ShiftForInsert(int32_t& offset, int32_t position, int32_t length) {
    // An offset equal to position moves too, so a caret at the insertion point ends up after the
    // new text: inserting 3 bytes at 5 takes 5 to 8 and leaves 4 alone.
    if (offset >= position) offset += length;
}

// Offsets inside or after a removed range move back to its start or by its
// length.
void ShiftForDelete(int32_t& offset, int32_t begin, int32_t end) {
    // Removing 3 to 7 takes 9 to 5, while 7 and 5 both land on 3; an offset of 3 or less stays.
    if (offset >= end)
        offset -= end - begin;
    else if (offset > begin)
        offset = begin;
}

// Inserts bytes and brings the styles and notes in step. The position must already lie within the
// text, and data must not point into doc.text, which may move as it grows. The selection is left
// to the caller, because typing and inserting elsewhere treat it differently.
int InsertAt(Document& doc, const uint8_t* data, int32_t length, int32_t position) {
    if (length == 0) return 1;
    // Added in 64 bits, as the sum could overflow the 32-bit offsets used for the whole text.
    if (int64_t(TextLength(doc)) + length > INT32_MAX) return 0;
    try {
        doc.text.insert(doc.text.begin() + position, data, data + length);
    } catch (const std::bad_alloc&) { return 0; }
    StylesInsert(doc, position, length);
    NoteInsert(doc, position, length);
    return 1;
}

// Expects a range from ResolveRange; an empty one changes nothing. Unlike InsertAt, it also
// adjusts the selection, so callers need not.
void EraseRange(Document& doc, select_pair range) {
    if (range.begin >= range.end) return;
    doc.text.erase(doc.text.begin() + range.begin, doc.text.begin() + range.end);
    StylesDelete(doc, range.begin, range.end);
    NoteDelete(doc, range.begin, range.end);
    ShiftForDelete(doc.selection.begin, range.begin, range.end);
    ShiftForDelete(doc.selection.end, range.begin, range.end);
}

// A scrap: the text and looks of a range, in a document of its own.
pg_ref NewDocumentLike(const Document& source, select_pair range) {
    auto doc = std::make_unique<Document>();
    // The scrap shares its source's globals, so pgShutdown on them removes it too if it is still
    // live.
    doc->globals = source.globals;
    doc->window = source.window;
    doc->view = source.view;
    doc->page = source.page;
    doc->attributes = source.attributes;
    // Hooks set on the source are not carried over; the scrap starts with the default erase hook.
    doc->hooks.erase_proc = DefaultEraseHook();
    doc->page_color = source.page_color;
    // The look at the start of the range seeds the scrap, so even an empty scrap has a style and
    // font. CopyStyles then brings over the looks of the copied range.
    const Style& first = source.styles[size_t(source.runs[size_t(RunIndexAt(source, range.begin))].style)];
    InitStyles(*doc, first.info, first.font);
    if (!InsertAt(*doc, source.text.data() + range.begin, range.end - range.begin, 0)) return 0;
    CopyStyles(*doc, 0, source, range.begin, range.end);
    return gDocuments.Add(std::move(doc));
}

// One typed control character: 8 deletes back, the arrows move the caret,
// a CR breaks the line, a tab is text; the others do nothing.
bool ControlKey(Document& doc, uint8_t c) {
    // True means the key has been dealt with and pgInsert must not store it as text. The arrows
    // are tested first because their default codes, 0x1C to 0x1F, would otherwise be swallowed by
    // the final test for codes below 32.
    const pg_globals* g = doc.globals;
    if (c == g->left_arrow_char || c == g->right_arrow_char || c == g->up_arrow_char || c == g->down_arrow_char) {
        MoveCaret(doc, c);
        doc.pending_style = -1;
        return true;
    }
    if (c == 8) {
        select_pair r = ResolveRange(doc, nullptr);
        // With only a caret, the range grows one byte back: a caret at 5 erases 4 to 5. At 0 it
        // stays empty and the key does nothing, yet still counts as handled.
        if (r.begin == r.end && r.begin > 0) --r.begin;
        EraseRange(doc, r);
        doc.goal_x = -1;
        return true;
    }
    return c != '\r' && c != '\t' && c < 32;
}

}  // namespace

int32_t TextLength(const Document& doc) { return int32_t(doc.text.size()); }

Document* FindDocument(pg_ref pg) {
    auto* slot = gDocuments.Find(pg);
    return slot ? slot->get() : nullptr;
}

// Gives the form the editing code relies on: 0 <= begin <= end <= text length. In a text of 5
// bytes, {9, 2} is clamped to {5, 2} and then swapped to {2, 5}.
select_pair ResolveRange(const Document& doc, const select_pair* range) {
    select_pair r = range ? *range : doc.selection;
    r.begin = Clamp(doc, r.begin);
    r.end = Clamp(doc, r.end);
    if (r.begin > r.end) std::swap(r.begin, r.end);
    return r;
}

}  // namespace textengine

using textengine::Document;
using textengine::FindDocument;
using textengine::ResolveRange;

void pgMemStartup(pg_mem_globals* mem, int32_t free_limit) {
    if (!mem) return;
    mem->started = 1;
    mem->free_limit = free_limit;
}

void pgMemShutdown(pg_mem_globals* mem) {
    if (!mem || !mem->started) return;
    // These registries serve the whole process, so all blocks and shapes go, whichever started mem
    // is passed. The id counters keep running, so ids from before stay unknown after a restart.
    // Documents are removed by pgShutdown instead.
    textengine::gMemory.items.clear();
    textengine::gShapes.items.clear();
    textengine::ResetMetrics();
    mem->started = 0;
}

void pgInit(pg_globals* globals, pg_mem_globals* mem) {
    if (!globals) return;
    *globals = pg_globals{};
    // The reset above wipes the whole struct, so a default font name or other arrow characters
    // must be set after this call. pgMemStartup has to come before it, or started stays 0 and
    // pgNew answers 0.
    globals->mem_globals = mem;
    globals->started = mem && mem->started ? 1 : 0;
}

void pgShutdown(pg_globals* globals) {
    if (!globals || !globals->started) return;
    auto& docs = textengine::gDocuments.items;
    for (auto it = docs.begin(); it != docs.end();) {
        // Erasing answers the next entry, so the iterator is advanced by hand only when a document
        // is kept.
        if (it->second->globals == globals)
            it = docs.erase(it);
        else
            ++it;
    }
    globals->started = 0;
}

shape_ref pgRectToShape(pg_mem_globals* mem, const pg_rect* rect) {
    if (!mem || !mem->started || !rect) return 0;
    return textengine::gShapes.Add(*rect);
}

void pgInsetShape(shape_ref shape, int32_t h, int32_t v) {
    pg_rect* r = textengine::gShapes.Find(shape);
    if (!r) return;
    // Each side moves inward, so the width shrinks by twice h: 0 to 100 with h 10 becomes 10 to
    // 90. Negative values grow the shape.
    r->top_left.h += h;
    r->top_left.v += v;
    r->bot_right.h -= h;
    r->bot_right.v -= v;
}

void pgDisposeShape(shape_ref shape) { textengine::gShapes.items.erase(shape); }

int pgShapeBounds(shape_ref shape, pg_rect* bounds) {
    const pg_rect* r = textengine::gShapes.Find(shape);
    // On failure bounds is left untouched; pgNew counts on the 0 answer to fall back from the page
    // area to the view.
    if (!r || !bounds) return 0;
    *bounds = *r;
    return 1;
}

pg_ref pgNew(const pg_globals* globals, win::HWND window, shape_ref vis_area, shape_ref page_area,
             shape_ref exclude_area, int32_t attributes) {
    if (!globals || !globals->started) return 0;
    auto doc = std::make_unique<Document>();
    // Only the pointer is kept, so the globals must outlive the document. ControlKey reads the
    // arrow characters through it at each key, so later changes to them take effect at once.
    doc->globals = globals;
    doc->window = window;
    pgShapeBounds(vis_area, &doc->view);
    if (!pgShapeBounds(page_area, &doc->page)) doc->page = doc->view;
    doc->attributes = attributes;
    doc->hooks.erase_proc = textengine::DefaultEraseHook();
    style_info style;
    style.bg_color = pg_color{0xFFFF, 0xFFFF, 0xFFFF, 0};
    font_info font;
    std::memcpy(font.name, globals->def_font_name, sizeof font.name);
    // The first byte is the count, leaving room for 63 characters in the 64-byte array. A count of
    // 200 is cut to 63 so that readers stay inside it.
    font.name[0] = uint8_t(std::min<int>(font.name[0], 63));
    textengine::InitStyles(*doc, style, font);
    return textengine::gDocuments.Add(std::move(doc));
}

void pgDispose(pg_ref pg) { textengine::gDocuments.items.erase(pg); }

int pgIsDocument(pg_ref pg) { return FindDocument(pg) ? 1 : 0; }

void pgSetDevicePalette(pg_ref pg, win::HPALETTE palette) {
    if (Document* doc = FindDocument(pg)) doc->palette = palette;
}

void pgGetHooks(pg_ref pg, pg_hooks* hooks) {
    if (!hooks) return;
    Document* doc = FindDocument(pg);
    *hooks = doc ? doc->hooks : pg_hooks{};
}

void pgSetHooks(pg_ref pg, const pg_hooks* hooks) {
    Document* doc = FindDocument(pg);
    if (!doc || !hooks) return;
    doc->hooks = *hooks;
    // A null erase hook selects the default one, so callers can pass an empty pg_hooks to undo
    // their own.
    if (!doc->hooks.erase_proc) doc->hooks.erase_proc = textengine::DefaultEraseHook();
}

void pgGetDocInfo(pg_ref pg, pg_doc_info* info) {
    if (!info) return;
    Document* doc = FindDocument(pg);
    info->attributes = doc ? doc->attributes : 0;
}

void pgSetDocInfo(pg_ref pg, const pg_doc_info* info, int16_t draw_mode) {
    Document* doc = FindDocument(pg);
    if (!doc || !info) return;
    doc->attributes = info->attributes;
    textengine::Redraw(pg, *doc, draw_mode);
}

int32_t pgGetAttributes(pg_ref pg) {
    Document* doc = FindDocument(pg);
    return doc ? doc->attributes : 0;
}

// Stores the bits without drawing, whereas pgSetDocInfo also passes its draw mode to Redraw.
void pgSetAttributes(pg_ref pg, int32_t attributes) {
    if (Document* doc = FindDocument(pg)) doc->attributes = attributes;
}

int pgInsert(pg_ref pg, const uint8_t* data, int32_t length, int32_t position, int16_t insert_mode, int16_t modifiers,
             int16_t draw_mode) {
    Document* doc = FindDocument(pg);
    // Null data is accepted with length 0. At a negative position such a call still removes the
    // selected text and leaves a caret in its place.
    if (!doc || length < 0 || (length > 0 && !data)) return 0;
    // Only a single byte at the selection is treated as a key. The same byte at an explicit
    // position, or within longer data, is inserted as text.
    if (length == 1 && position < 0 && textengine::ControlKey(*doc, data[0])) {
        textengine::DrawInMode(pg, *doc, draw_mode);
        return 1;
    }
    if (position < 0) {
        // Typing replaces the selected text and leaves the caret after it.
        select_pair range = ResolveRange(*doc, nullptr);
        if (range.begin != range.end) {
            // The replacement takes the look of the first character replaced.
            int32_t look = doc->runs[size_t(textengine::RunIndexAt(*doc, range.begin))].style;
            // The look had to be read first, since erasing can change which run holds range.begin.
            // It is an index into the document's styles, not into its runs.
            textengine::EraseRange(*doc, range);
            doc->pending_style = look;
            doc->pending_at = range.begin;
        }
        if (!textengine::InsertAt(*doc, data, length, range.begin)) return 0;
        doc->selection.begin = doc->selection.end = range.begin + length;
    } else {
        position = textengine::Clamp(*doc, position);
        if (!textengine::InsertAt(*doc, data, length, position)) return 0;
        // Text inserted elsewhere leaves the selection on the same characters: with 4 to 6
        // selected, 2 bytes at 4 give 6 to 8. Inserted at 5, inside the selection, they widen it
        // to 4 to 8.
        textengine::ShiftForInsert(doc->selection.begin, position, length);
        textengine::ShiftForInsert(doc->selection.end, position, length);
    }
    doc->goal_x = -1;
    textengine::DrawInMode(pg, *doc, draw_mode);
    return 1;
}

int pgDelete(pg_ref pg, const select_pair* range, int16_t draw_mode) {
    Document* doc = FindDocument(pg);
    if (!doc) return 0;
    textengine::EraseRange(*doc, ResolveRange(*doc, range));
    textengine::DrawInMode(pg, *doc, draw_mode);
    return 1;
}

int32_t pgTextSize(pg_ref pg) {
    Document* doc = FindDocument(pg);
    return doc ? textengine::TextLength(*doc) : 0;
}

memory_ref pgCopyText(pg_ref pg, const select_pair* range, int16_t data_type) {
    Document* doc = FindDocument(pg);
    if (!doc) return 0;
    select_pair r = ResolveRange(*doc, range);
    textengine::MemoryBlock block;
    try {
        // An empty range still yields a block with an id, so 0 means an unknown document or no
        // memory.
        block.data.assign(doc->text.begin() + r.begin, doc->text.begin() + r.end);
    } catch (const std::bad_alloc&) { return 0; }
    return textengine::gMemory.Add(std::move(block));
}

const uint8_t* pgExamineText(pg_ref pg, int32_t offset, int32_t* length) {
    Document* doc = FindDocument(pg);
    // Cleared before the checks, so each null answer comes with length 0.
    if (length) *length = 0;
    if (!doc || offset < 0 || offset >= textengine::TextLength(*doc)) return nullptr;
    if (length) *length = textengine::TextLength(*doc) - offset;
    return doc->text.data() + offset;
}

void* UseMemory(memory_ref ref) {
    textengine::MemoryBlock* block = textengine::gMemory.Find(ref);
    if (!block) return nullptr;
    ++block->uses;
    // An empty block still answers a valid address.
    static uint8_t empty = 0;
    return block->data.empty() ? &empty : block->data.data();
}

void UnuseMemory(memory_ref ref) {
    textengine::MemoryBlock* block = textengine::gMemory.Find(ref);
    // Surplus calls stop at 0 rather than driving the count negative.
    if (block && block->uses > 0) --block->uses;
}

int32_t GetMemorySize(memory_ref ref) {
    textengine::MemoryBlock* block = textengine::gMemory.Find(ref);
    return block ? int32_t(block->data.size()) : 0;
}

void DisposeMemory(memory_ref ref) { textengine::gMemory.items.erase(ref); }

void pgGetSelection(pg_ref pg, int32_t* begin, int32_t* end) {
    Document* doc = FindDocument(pg);
    select_pair r = doc ? ResolveRange(*doc, nullptr) : select_pair{};
    if (begin) *begin = r.begin;
    if (end) *end = r.end;
}

void pgSetSelection(pg_ref pg, int32_t begin, int32_t end, int16_t modifiers, int16_t draw) {
    Document* doc = FindDocument(pg);
    if (!doc) return;
    select_pair r{begin, end};
    // Reversed or out-of-range ends are accepted and stored in order: 8 and 3 become 3 to 8 if the
    // text is that long.
    doc->selection = ResolveRange(*doc, &r);
    doc->goal_x = -1;
    // A look waiting for the next insertion belonged to the old caret, so it is dropped.
    doc->pending_style = -1;
    textengine::Redraw(pg, *doc, draw);
}

int16_t pgGetHiliteStates(pg_ref pg, int16_t* front, int16_t* back) {
    Document* doc = FindDocument(pg);
    int16_t f = doc ? doc->hilite_front : 0;
    if (front) *front = f;
    if (back) *back = doc ? doc->hilite_back : 0;
    return f;
}

void pgSetHiliteStates(pg_ref pg, int16_t front, int16_t back, int16_t draw) {
    Document* doc = FindDocument(pg);
    if (!doc) return;
    // 0 keeps a state as it is.
    if (front) doc->hilite_front = front;
    if (back) doc->hilite_back = back;
    textengine::Redraw(pg, *doc, draw);
}

int32_t pgNumSelections(pg_ref pg) {
    Document* doc = FindDocument(pg);
    if (!doc) return 0;
    select_pair r = ResolveRange(*doc, nullptr);
    return r.begin == r.end ? 0 : 1;
}

pg_ref pgCopy(pg_ref pg, const select_pair* range) {
    Document* doc = FindDocument(pg);
    if (!doc) return 0;
    return textengine::NewDocumentLike(*doc, ResolveRange(*doc, range));
}

pg_ref pgCut(pg_ref pg, const select_pair* range, int16_t draw_mode) {
    pg_ref scrap = pgCopy(pg, range);
    // Deletes only once the scrap exists, so a failed copy loses no text. Copying leaves the
    // source as it was, so a null range resolves to the same selection both times.
    if (scrap) pgDelete(pg, range, draw_mode);
    return scrap;
}

void pgPaste(pg_ref pg, pg_ref scrap, int32_t position, int16_t text_only, int16_t draw_mode) {
    Document* doc = FindDocument(pg);
    Document* from = FindDocument(scrap);
    // Pasting a document into itself is refused, as InsertAt would read from the very buffer it is
    // growing.
    if (!doc || !from || scrap == pg) return;
    const int32_t n = textengine::TextLength(*from);
    int32_t at = position;
    if (position < 0) {
        select_pair range = ResolveRange(*doc, nullptr);
        textengine::EraseRange(*doc, range);
        at = range.begin;
    }
    at = textengine::Clamp(*doc, at);
    if (!textengine::InsertAt(*doc, from->text.data(), n, at)) return;
    // The insertion has to come first, so that the bytes from at to at + n exist to be styled.
    // With text_only they keep the look the insertion gave them.
    if (!text_only) textengine::CopyStyles(*doc, at, *from, 0, n);
    // Tests position rather than at, which by now holds the real offset in both cases. A paste at
    // the selection leaves a caret after the new text.
    if (position < 0)
        doc->selection.begin = doc->selection.end = at + n;
    else {
        textengine::ShiftForInsert(doc->selection.begin, at, n);
        textengine::ShiftForInsert(doc->selection.end, at, n);
    }
    textengine::DrawInMode(pg, *doc, draw_mode);
}

// Scraps from pgCopy and pgCut count as documents here until they are disposed.
int textengine::testing::TextEngineDocumentCount() { return int(textengine::gDocuments.items.size()); }
int textengine::testing::TextEngineMemoryCount() { return int(textengine::gMemory.items.size()); }
int textengine::testing::TextEngineShapeCount() { return int(textengine::gShapes.items.size()); }
