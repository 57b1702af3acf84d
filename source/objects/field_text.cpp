/*
 * Carries field text and its styles between the field records stored in a card and the documents
 * of the text engine. Loading goes through NewFieldText, which makes a document and fills it from
 * a sub-record or from a text file. Saving goes through SaveCardFieldText, which walks the card's
 * objects and splices text and runs back into their records. Heads are read in native byte order,
 * style runs in big-endian. InitTextEngine has to run before a document is made, since each is
 * built from the shared engine globals. Resizing a card can move it, so offsets, not pointers, are
 * carried across a resize.
 */
#include "objects/field_text.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/palette.h"
#include "document/card_list.h"
#include "document/card_record.h"
#include "document/font_map.h"
#include "document/object_record.h"
#include "document/stack_file.h"
#include "host/alerts.h"
#include "host/file_dialogs.h"
#include "host/file_slots.h"
#include "host/player_globals.h"
#include "host/string_table.h"
#include "objects/field_draw.h"
#include "objects/field_record.h"
#include "objects/text_styles.h"
#include "objects/text_units.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/win_types.h"
#include "string_ids.h"

pg_mem_globals gPgMemGlobals;
pg_globals gPgGlobals;
// When not 0, the card whose text a background field shows on a card that has no sub-record of its
// own yet; FindFieldCardText reads it as its second choice.
uint16_t gNewCardSourceID = 0;

namespace fr = field_record;
namespace ft = field_text_record;
namespace sr = style_runs;

namespace {

constexpr char kDefaultFieldFont[] = "Times New Roman";
constexpr char kEmptyFontName[] = "System";
// The system's scroll-arrow bitmaps: up, down, pressed up, pressed down.
constexpr uint16_t kArrowIds[4] = {32753, 32752, 32743, 32742};
// A text file larger than this is not shown whole.
constexpr int32_t kTextFileLimit = 1024 * 1024;
// Larger stored sizes are read as this many points.
constexpr int16_t kMaxPoints = 255;
// A field's text as the engine holds it is at most this long when stored.
constexpr uint32_t kMaxStoredText = 0x7FFF0000u;

win::HBITMAP gArrows[4] = {};

// Macintosh codes 0x80-0xFF as Windows codes.
constexpr uint8_t kMacToWindows[128] = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8, 0xEA, 0xEB, 0xED,
    0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC, 0x86, 0xB0, 0xA2, 0xA3, 0xA7, 0x95,
    0xB6, 0xDF, 0xAE, 0xA9, 0x99, 0xB4, 0xA8, 0xAD, 0xC6, 0xD8, 0xB0, 0xB1, 0xB2, 0xB3, 0xA5, 0xB5, 0xF0, 0xB7, 0xB8,
    0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xE6, 0xF8, 0xBF, 0xA1, 0xAC, 0xC3, 0x83, 0xC5, 0xC6, 0xAB, 0xBB, 0x85, 0xCA, 0xC0,
    0xC3, 0xD5, 0x8C, 0x9C, 0x96, 0x97, 0x93, 0x94, 0x91, 0x92, 0xF7, 0xD7, 0xFF, 0x9F, 0xDA, 0xA4, 0x8B, 0x9B, 0xDE,
    0xDF, 0x87, 0xB7, 0x82, 0x84, 0x89, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4, 0xF0, 0xD2,
    0xDA, 0xDB, 0xD9, 0xB9, 0x88, 0x98, 0xAF, 0xF9, 0xFA, 0xB0, 0xB8, 0xFD, 0xB9, 0xFF,
};

// The table made one to one: a code whose Windows code an earlier code
// already has takes the next Windows code that no entry names.
struct CharsetMaps {
    // Both arrays are indexed by the code less 0x80 and hold full codes, 0x80 to 0xFF.
    uint8_t toAnsi[128];
    uint8_t toMac[128];
    bool held[128];  // the Windows code stands for a code of the table itself
};

// Built on the first call and kept. The result is a permutation of the 128 upper codes, so
// AnsiToMac exactly undoes MacToAnsi and a load followed by a save leaves unedited text as it was.
const CharsetMaps& Maps() {
    static const CharsetMaps maps = [] {
        CharsetMaps m{};
        bool named[128] = {};
        // All the codes the table names are marked before any spare is given out; otherwise a
        // spare could take a code that a later entry has a right to.
        for (uint8_t w : kMacToWindows) named[w - 0x80] = true;
        int spare = 0;
        bool taken[128] = {};
        for (int i = 0; i < 128; ++i) {
            int w = kMacToWindows[i] - 0x80;
            if (!taken[w]) {
                taken[w] = true;
                m.held[w] = true;
                m.toAnsi[i] = uint8_t(0x80 + w);
                m.toMac[w] = uint8_t(0x80 + i);
                continue;
            }
            while (named[spare]) ++spare;
            // There are as many unnamed codes as repeated entries, because both the table and the
            // code range have 128 places, so the search for a spare cannot run past the end.
            named[spare] = true;
            m.toAnsi[i] = uint8_t(0x80 + spare);
            m.toMac[spare] = uint8_t(0x80 + i);
        }
        return m;
    }();
    return maps;
}

// For the heads of cards, records and sub-records, which are in native order in memory. Style runs
// need GetBE16 and GetBE32 instead.
uint16_t Rd16(const uint8_t* p, uint32_t off) { return GetNative16(p + off); }
uint32_t Rd32(const uint8_t* p, uint32_t off) { return GetNative32(p + off); }

uint32_t RecordLength(const uint8_t* record) { return Rd32(record, object_record::kLength); }

// Calls f(offset, sub) for each well-formed text sub-record; f answers
// false to stop. The walk ends at the first other type or a length below
// the head or past the record.
template <typename F>
void ForEachSub(const uint8_t* record, F f) {
    const uint32_t length = RecordLength(record);
    uint32_t p = fr::kFirstText;
    // The order of the two tests matters: the subtraction is unsigned and would wrap to a huge
    // value if p were past length.
    while (p <= length && length - p >= ft::kHeadSize) {
        const uint8_t* s = record + p;
        uint32_t subLength = Rd32(s, ft::kLength);
        // A length of at least 16 makes the walk move forward on each step, so a zero length
        // cannot hold it in place.
        if (Rd16(s, ft::kType) != ft::kTypeText || subLength < ft::kHeadSize || subLength > length - p) return;
        if (!f(p, s)) return;
        p += subLength;
    }
}

// The end of the last well-formed sub-record: where a new one goes.
uint32_t SubsEnd(const uint8_t* record) {
    uint32_t end = fr::kFirstText;
    ForEachSub(record, [&](uint32_t p, const uint8_t* s) {
        end = p + Rd32(s, ft::kLength);
        return true;
    });
    return end;
}

// Gives the offset within the record of the first sub-record with this card id. 0 can stand for
// none, because sub-records begin at 128.
uint32_t FindCardSub(const uint8_t* record, uint16_t cardId) {
    uint32_t found = 0;
    ForEachSub(record, [&](uint32_t p, const uint8_t* s) {
        if (Rd16(s, ft::kCardID) != cardId) return true;
        found = p;
        return false;
    });
    return found;
}

uint32_t FirstSub(const uint8_t* record) {
    uint32_t found = 0;
    ForEachSub(record, [&](uint32_t p, const uint8_t*) {
        found = p;
        return false;
    });
    return found;
}

bool IsBackgroundField(const uint8_t* record) {
    return (Rd16(record, object_record::kFlags) & object_record::kFlagBackground) != 0;
}

bool IsFileField(const uint8_t* record) {
    return (Rd16(record, object_record::kFlags) & object_record::kFlagFileRef) != 0;
}

// The text of a sub-record and what follows it (its runs), within it.
struct SubText {
    // Both pointers point into the record itself, so they hold only as long as the card's bytes
    // stay where they are.
    const uint8_t* text = nullptr;
    uint32_t textLength = 0;
    const uint8_t* after = nullptr;
    uint32_t afterLength = 0;
};

// Splits a sub-record that ForEachSub has accepted; a length below the 16-byte head would wrap
// here. With a length of 44, a text length of 5 and the pad flag set, 28 bytes follow the head, 27
// of them count, and the 22 after the text are a run count and one run.
SubText ReadSub(const uint8_t* sub) {
    SubText t;
    uint32_t length = Rd32(sub, ft::kLength) - ft::kHeadSize;
    uint32_t pad = (Rd32(sub, ft::kFlags) & ft::kFlagPad) && length > 0 ? 1 : 0;
    uint32_t body = length - pad;
    t.text = sub + ft::kText;
    // A stored text length larger than the body is cut to it, which leaves nothing for the runs.
    t.textLength = std::min(Rd32(sub, ft::kTextLength), body);
    t.after = t.text + t.textLength;
    t.afterLength = body - t.textLength;
    return t;
}

// Colour parts are 16-bit and big-endian, so the byte at each offset is the high one: 0x8040 gives
// 0x80.
win::COLORREF RunColour(const uint8_t* run) { return win::RGB(run[sr::kRed], run[sr::kGreen], run[sr::kBlue]); }

// One run's style on a range: face, colour, font and size.
void ApplyRunStyle(pg_ref pg, const select_pair& range, uint16_t fontId, uint8_t face, uint16_t storedSize,
                   win::COLORREF colour) {
    SetPgStyle(pg, int16_t(face & 0x7F), int16_t(face & 0x7F), &range, 0);
    SetPgTextColor(pg, &colour, &range, 0);
    // The stored size is capped at 0x7FFF before the cast, since a larger one would turn negative
    // as int16_t. The points are then capped at 255.
    int16_t points = std::min(PixelsToPoints(int16_t(std::min<uint16_t>(storedSize, 0x7FFF))), kMaxPoints);
    win::LOGFONT lf;
    MakeLogFont(fontId, &lf, points);
    SetPgFont(pg, &lf, &range, 0);
    if (points > 0) SetPgPointSize(pg, points, &range, 0);
}

// Adds delta to the length of the card and to that of the record, which both have to follow each
// change in the size of a sub-record. Delta is signed, so a removal passes a negative one.
void AdjustLengths(Handle card, uint32_t recordOffset, int64_t delta) {
    HandleLock l(card);
    if (!l) return;
    uint8_t* c = l.get();
    PutNative32(c + card_record::kLength, uint32_t(int64_t(GetNative32(c + card_record::kLength)) + delta));
    uint8_t* r = c + recordOffset;
    PutNative32(r + object_record::kLength, uint32_t(int64_t(RecordLength(r)) + delta));
}

// Whether a field record of kind 96 lies whole at offset in the card.
bool RecordAt(Handle card, uint32_t offset) {
    uint32_t size = GetHandlSize(card);
    // The head must fit before its length can be read; offset is compared first so that the
    // subtraction cannot wrap.
    if (offset > size || size - offset < fr::kHeadSize) return false;
    HandleLock l(card);
    if (!l) return false;
    const uint8_t* r = l.get() + offset;
    uint32_t length = RecordLength(r);
    return Rd16(r, object_record::kKind) == object_record::kText && length >= fr::kHeadSize && length <= size - offset;
}

win::HPALETTE FieldPalette() { return CardPalette ? CardPalette : MainPalette; }

}  // namespace

win::HBITMAP GetScrollArrow(int which) { return which >= 0 && which < 4 ? gArrows[which] : 0; }

// The memory globals are set up first because pgInit takes them. The default font name is a
// counted string: its first byte is the length, 15, and no zero end is copied.
void InitTextEngine() {
    pgMemStartup(&gPgMemGlobals, 0);
    pgInit(&gPgGlobals, &gPgMemGlobals);
    constexpr size_t length = sizeof kDefaultFieldFont - 1;
    gPgGlobals.def_font_name[0] = uint8_t(length);
    std::memcpy(gPgGlobals.def_font_name + 1, kDefaultFieldFont, length);
    for (int i = 0; i < 4; ++i)
        if (!gArrows[i]) gArrows[i] = win::LoadBitmap(0, win::MAKEINTRESOURCE(kArrowIds[i]));
}

void ShutdownTextEngine() { pgShutdown(&gPgGlobals); }

// Each handle is set to 0 once deleted, so a second call does nothing and InitTextEngine can load
// the bitmaps again.
void DisposeScrollArrows() {
    for (win::HBITMAP& b : gArrows) {
        if (b) win::DeleteObject(b);
        b = 0;
    }
}

// The area left for text inside the field. A field from 10,10 to 110,60 with a frame gives 11,11
// to 109,59; a scroll bar 16 wide then moves the right edge to 93.
void FieldTextRect(const DataBaseNode* node, win::RECT* rect) {
    *rect = node->rect;
    if (node->field.fieldFlags & fr::kFieldFrame) win::InflateRect(rect, -1, -1);
    if (node->field.fieldFlags & fr::kFieldScrollBar) rect->right -= GetScrollBarWidth();
}

// The engine's points hold the vertical value first, so top comes before left here and the order
// is turned back in PgRectToRect.
void RectToPgRect(const win::RECT* rect, pg_rect* out) {
    out->top_left = pg_point{rect->top, rect->left};
    out->bot_right = pg_point{rect->bottom, rect->right};
}

void PgRectToRect(const pg_rect* rect, win::RECT* out) {
    *out = win::RECT{rect->top_left.h, rect->top_left.v, rect->bot_right.h, rect->bot_right.v};
}

// Makes the node's document and, when there is a record, loads its text and justification. Without
// a record the document stays empty but still gets its colours and field attribute. On failure
// node->field.text is left 0, which the other methods test. A document the node already had is not
// disposed here, so DisposeFieldText has to come first.
void NewFieldText(const uint8_t* record, DataBaseNode* node) {
    if (!node) return;
    FieldNodeData& f = node->field;
    f.text = 0;
    win::RECT area;
    FieldTextRect(node, &area);
    pg_rect r;
    RectToPgRect(&area, &r);
    shape_ref view = pgRectToShape(&gPgMemGlobals, &r);
    shape_ref page = pgRectToShape(&gPgMemGlobals, &r);
    pgInsetShape(view, 3, 3);
    pgInsetShape(page, 3, 3);
    pg_ref pg = pgNew(&gPgGlobals, gPlayerWindow, view, page, 0, 32);
    // The shapes are given up before pg is tested, so they are released whether or not the
    // document was made.
    pgDisposeShape(view);
    pgDisposeShape(page);
    if (!pg) return;
    f.text = pg;
    pgSetDevicePalette(pg, MainPalette);
    ReinstallFieldHooks(node);
    if (record) {
        if (IsFileField(record))
            LoadFieldTextFile(pg, record);
        else
            LoadFieldCardText(pg, record, gCurCardID);
        par_info par, mask;
        int16_t j = int16_t(Rd16(record, fr::kJustify));
        // The record has -1 for what the engine calls 2, and 1 for 1; any other stored value
        // becomes 0. The mask marks justification as the value to change. The range is measured
        // after the load so that it covers all the text.
        par.justification = j == -1 ? 2 : j == 1 ? 1 : 0;
        mask.justification = -1;
        select_pair whole{0, pgTextSize(pg)};
        pgSetParInfo(pg, &whole, &par, &mask, 0);
    }
    const bool transparent = (f.objectFlags & fr::kFlagTransparent) != 0;
    win::COLORREF page_colour = transparent ? win::RGB(255, 255, 255) : IndexToColorRef(f.fillColour);
    if (!transparent) {
        // The palette's own entry replaces the colour from IndexToColorRef when it can be read;
        // that colour stays as the fallback when there is no palette or the index is outside it.
        win::PALETTEENTRY e{};
        if (win::HPALETTE pal = FieldPalette(); pal && win::GetPaletteEntries(pal, f.fillColour, 1, &e))
            page_colour = win::RGB(e.peRed, e.peGreen, e.peBlue);
    }
    pg_color pc;
    pgOSToPgColor(page_colour, &pc);
    pgSetPageColor(pg, &pc);
    select_pair whole{0, pgTextSize(pg)};
    SetPgBackColor(pg, &page_colour, &whole, 0);
    pg_doc_info info;
    // The attributes are read, changed and written back so that the other bits keep their values.
    pgGetDocInfo(pg, &info);
    info.attributes |= kPgFieldDocBit;
    pgSetDocInfo(pg, &info, 0);
    f.scroll = 0;
    style_info first, uniform;
    pgGetStyleInfo(pg, &whole, 0, &first, &uniform);
    win::HPALETTE pal = FieldPalette();
    // The node keeps its text colour as a palette index, the nearest to the colour of the first
    // style; without a palette it is 0.
    f.textColour = pal ? uint16_t(win::GetNearestPaletteIndex(pal, pgColorToOS(&first.fg_color))) : 0;
    pgSetSelection(pg, 0, 0, 0, 0);
    pgSetHiliteStates(pg, kPgDeactivate, 0, 0);
}

// Changes not yet stored go with the document, so SaveCardFieldText must run first if they are to
// be kept. Clearing the reference makes a second call harmless.
void DisposeFieldText(DataBaseNode* node) {
    if (!node) return;
    if (node->field.text) pgDispose(node->field.text);
    node->field.text = 0;
}

// Gives the offset of the sub-record to show, or 0. A background field tries the card's own, then
// that of gNewCardSourceID, then the first; other fields take the first whatever its card id. With
// sub-records for cards 3 and 5, card 7 gets that of 5 if the source is 5, and that of 3 if it is
// 0. The result may thus belong to another card, which StoreFieldText has to check.
uint32_t FindFieldCardText(const uint8_t* record, uint16_t cardId) {
    if (!record || RecordLength(record) < fr::kHeadSize) return 0;
    if (IsBackgroundField(record)) {
        if (uint32_t p = FindCardSub(record, cardId)) return p;
        if (gNewCardSourceID)
            if (uint32_t p = FindCardSub(record, gNewCardSourceID)) return p;
    }
    return FirstSub(record);
}

void LoadFieldCardText(pg_ref pg, const uint8_t* record, uint16_t cardId) {
    uint32_t p = FindFieldCardText(record, cardId);
    if (!p) return;
    SubText t = ReadSub(record + p);
    // A copy, because the conversion works in place and the stored record must keep its Mac codes.
    // Each byte becomes one byte, so the run offsets still fit the converted text.
    std::vector<uint8_t> text(t.text, t.text + t.textLength);
    if (IsMacStack()) MacToAnsi(text.data(), uint32_t(text.size()));
    // At the insertion point given as an offset: one stored control
    // character is text, not a key.
    select_pair at{0, 0};
    pgGetSelection(pg, &at.begin, &at.end);
    pgInsert(pg, text.data(), int32_t(text.size()), at.begin, 2, 0, kPgDrawNone);
    ApplyFieldCardStyles(pg, record, cardId);
}

void ApplyFieldCardStyles(pg_ref pg, const uint8_t* record, uint16_t cardId) {
    uint32_t p = FindFieldCardText(record, cardId);
    if (!p) return;
    SubText t = ReadSub(record + p);
    // Fewer than two bytes after the text cannot hold even a run count, so such a sub-record is
    // taken to have no styles.
    if (t.afterLength >= sr::kFirstRun) ApplyFieldStyleRuns(pg, t.after, t.afterLength, int32_t(t.textLength));
}

// Each run reaches from the end of the one before to the start of the next, and the last to the
// end of the text. With 12 characters and starts 0, 5 and 9 the ranges are 0-5, 5-9 and 9-12. The
// first run's own start is not read; it begins at 0.
void ApplyFieldStyleRuns(pg_ref pg, const uint8_t* runs, uint32_t available, int32_t textLength) {
    if (!runs || available < sr::kFirstRun || textLength < 0) return;
    // The stored count is limited to the runs that fit: 62 bytes hold three, even if the count
    // says five.
    uint32_t count = std::min<uint32_t>(GetBE16(runs + sr::kCount), (available - sr::kFirstRun) / sr::kRunSize);
    int32_t from = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* run = runs + sr::kFirstRun + i * sr::kRunSize;
        int32_t to = textLength;
        if (i + 1 < count) {
            uint32_t next = GetBE32(run + sr::kRunSize + sr::kStart);
            // Compared as unsigned, so a start with its top bit set is cut to the text length and
            // does not turn negative.
            to = int32_t(std::min<uint32_t>(next, uint32_t(textLength)));
        }
        // Starts out of order give an empty range, not a backward one: after a run that ended at
        // 8, a next start of 5 makes the range 8-8.
        if (to < from) to = from;
        select_pair range{from, to};
        ApplyRunStyle(pg, range, GetBE16(run + sr::kFontID), run[sr::kFace], GetBE16(run + sr::kSize), RunColour(run));
        from = to;
    }
}

// For a file field the sub-record's text is a file reference. It goes into slot 0, the file is
// looked for, and what is read is put into the document. If any of these steps fails, the document
// gets no text from here.
void LoadFieldTextFile(pg_ref pg, const uint8_t* record) {
    uint32_t p = FirstSub(record);
    if (!p) return;
    const uint8_t* sub = record + p;
    SubText t = ReadSub(sub);
    // The reference and its style header are taken out before the search,
    // which may move the card.
    std::vector<uint8_t> ref(t.text, t.text + t.textLength);
    uint8_t style[ft::kFileStyleSize] = {};
    // A shorter remainder means there is no style header; the text is then inserted without a
    // style being set.
    const bool styled = t.afterLength >= ft::kFileStyleSize;
    if (styled) std::memcpy(style, t.after, ft::kFileStyleSize);
    if (!SetFileSlot(0, ref.data(), uint32_t(ref.size()))) return;
    char filter[64] = {};
    GetIndString(kStrTextFieldFilter, filter, 30);
    size_t n = std::strlen(filter) + 1;
    // A Windows file filter is a list of zero-ended strings closed by one more zero. The four
    // bytes include the pattern's own zero, and the closing one comes from the zero-filled buffer.
    std::memcpy(filter + n, "*.*", 4);
    FileDialogRequest request;
    request.promptId = kStrFindTheTextFile;
    request.filter = filter;
    request.slot = 0;
    if (!FindMissingFile(&request, 0, 1)) return;
    Handle contents = 0;
    if (ReadSlotFile(0, &contents, kTextFileLimit) != 0 || !contents) return;
    if (styled) {
        select_pair start{0, 0};
        // The header has the layout of a run from its font id on, with 16-bit big-endian colours,
        // so bytes 6, 8 and 10 are their high bytes.
        win::COLORREF colour = win::RGB(style[6], style[8], style[10]);
        ApplyRunStyle(pg, start, GetBE16(style), style[2], GetBE16(style + 4), colour);
    }
    {
        HandleLock l(contents);
        uint32_t size = std::min<uint32_t>(GetHandlSize(contents), kTextFileLimit);
        // The bytes go in as read; unlike card text, they are not passed through MacToAnsi.
        if (l) pgInsert(pg, l.get(), int32_t(size), 0, 2, 0, kPgDrawNone);
    }
    DisposeHandle(contents);
}

// Walks the document's styles and returns a handle with a count and one 20-byte run per style, or
// 0 when memory is short. The caller owns it. Even an empty document yields one run, since the
// first is written before the end is tested.
Handle BuildStyleRuns(pg_ref pg) {
    Handle h = NewHandle(sr::kFirstRun);
    if (!h) return 0;
    const int32_t size = pgTextSize(pg);
    style_walk walk;
    pgPrepareStyleWalk(pg, 0, &walk);
    uint32_t count = 0;
    for (;;) {
        uint8_t run[sr::kRunSize] = {};
        const style_info& s = walk.style;
        PutBE32(run + sr::kStart, uint32_t(std::max(walk.offset, 0)));
        // The line height is the sum of the three parts: 12 up, 3 down and 1 of leading give 16.
        PutBE16(run + sr::kLineHeight, uint16_t(s.ascent + s.descent + s.leading));
        PutBE16(run + sr::kAscent, uint16_t(s.ascent));
        font_info face = walk.font;
        // A style without a font name is stored as System, so that the font map is not asked for
        // an empty name.
        if (!face.name[0]) {
            face.name[0] = uint8_t(sizeof kEmptyFontName - 1);
            std::memcpy(face.name + 1, kEmptyFontName, face.name[0]);
        }
        // The style value's high word becomes a new entry's width: 0, the face's own.
        PutBE16(run + sr::kFontID, FindOrAddFont(&face, s.point, 0));
        run[sr::kFace] = uint8_t(PaigeToQDStyle(&s) & 0x7F);
        // The engine's point size is 16.16 fixed: 0x000C0000 is 12. It is rounded to a whole
        // number before StoredPixelSize turns it into the stored form.
        PutBE16(run + sr::kSize, uint16_t(StoredPixelSize(int16_t(pgRoundFixed(s.point) >> 16))));
        PutBE16(run + sr::kRed, s.fg_color.red);
        PutBE16(run + sr::kGreen, s.fg_color.green);
        PutBE16(run + sr::kBlue, s.fg_color.blue);
        if (InsertHandleBytes(h, run, GetHandlSize(h), sr::kRunSize) != 0) {
            pgPrepareStyleWalkDone(&walk);
            DisposeHandle(h);
            return 0;
        }
        ++count;
        const int32_t next = walk.next_start;
        // The count has to fit 16 bits, and a next start that does not lie beyond the current one
        // ends the walk, which would otherwise repeat itself.
        if (count >= 0xFFFF || next >= size || next <= walk.offset || !pgWalkNextStyle(&walk, next)) break;
    }
    pgPrepareStyleWalkDone(&walk);
    HandleLock l(h);
    // The count is known only now, so its two bytes, set aside at the start, are filled last.
    if (l) PutBE16(l.get() + sr::kCount, uint16_t(count));
    return h;
}

// Copies the whole text into a new handle that the caller owns. An empty text gives a handle of
// length 0, so a result of 0 means failure and not an empty field.
Handle CopyEngineText(pg_ref pg) {
    select_pair whole{0, pgTextSize(pg)};
    memory_ref m = pgCopyText(pg, &whole, 1);
    if (!m) return 0;
    int32_t size = GetMemorySize(m);
    Handle h = size >= 0 && uint32_t(size) <= kMaxStoredText ? NewHandle(uint32_t(size)) : 0;
    if (h && size > 0) {
        HandleLock l(h);
        const void* data = UseMemory(m);
        if (l && data) std::memcpy(l.get(), data, size_t(size));
        UnuseMemory(m);
    }
    DisposeMemory(m);
    return h;
}

// Replaces the text and runs of one card in a record. It takes over text and styles and disposes
// of both on success and failure alike, so the caller must not touch them afterwards. Answers 0,
// or -1 on failure.
int StoreFieldText(Handle card, uint32_t recordOffset, Handle text, Handle styles, uint16_t cardId) {
    auto fail = [&]() {
        if (text) DisposeHandle(text);
        AlertById(kStrFieldTextLost);
        return -1;
    };
    if (!text || !RecordAt(card, recordOffset)) {
        if (styles) DisposeHandle(styles);
        return fail();
    }
    const uint32_t textLength = GetHandlSize(text);
    // The conversion must come before the runs are appended, or it would change their bytes as if
    // they were characters. The text length is taken before that for the same reason.
    if (IsMacStack()) {
        HandleLock l(text);
        if (l) AnsiToMac(l.get(), textLength);
    }
    if (styles) {
        int rc = HandAndHand(styles, text);
        DisposeHandle(styles);
        if (rc != 0) return fail();
    }
    uint32_t total = GetHandlSize(text);
    // Sub-records are kept at an even length. Five characters with one run make 5 + 22 = 27 bytes,
    // stored as 28 with the pad flag set so that ReadSub can leave the last byte out.
    const bool padded = (total & 1) != 0;
    if (padded) {
        if (SetHandleSize(text, total + 1) != 0) return fail();
        HandleLock l(text);
        if (l) l.get()[total] = 0;
        ++total;
    }
    uint32_t sub = 0, oldLength = 0;
    bool insert = false;
    {
        HandleLock l(card);
        if (!l) return fail();
        const uint8_t* r = l.get() + recordOffset;
        sub = FindFieldCardText(r, cardId);
        // The lookup may have fallen back to another card's sub-record. For a background field
        // that text must survive, so a new sub-record goes in before it; other fields have theirs
        // overwritten.
        if (sub && Rd16(r + sub, ft::kCardID) != cardId && IsBackgroundField(r)) insert = true;
        if (!sub) {
            sub = SubsEnd(r);
            insert = true;
        }
        if (!insert) oldLength = Rd32(r + sub, ft::kLength);
    }
    // An empty sub-record is put in first and counted in the lengths. From there on a new one is
    // handled like an old one with no body, and the record stays walkable if the next step fails.
    if (insert) {
        uint8_t head[ft::kHeadSize] = {};
        PutNative16(head + ft::kType, ft::kTypeText);
        PutNative16(head + ft::kCardID, cardId);
        PutNative32(head + ft::kLength, ft::kHeadSize);
        if (InsertHandleBytes(card, head, recordOffset + sub, ft::kHeadSize) != 0) return fail();
        AdjustLengths(card, recordOffset, ft::kHeadSize);
        oldLength = ft::kHeadSize;
    }
    if (ReplaceHandleRange(card, text, recordOffset + sub + ft::kHeadSize, oldLength - ft::kHeadSize) != 0)
        return fail();
    DisposeHandle(text);
    {
        // The card is locked afresh because the replacement may have moved it.
        HandleLock l(card);
        if (!l) return -1;
        uint8_t* s = l.get() + recordOffset + sub;
        PutNative32(s + ft::kTextLength, textLength);
        PutNative16(s + ft::kCardID, cardId);
        PutNative32(s + ft::kLength, total + ft::kHeadSize);
        uint32_t flags = Rd32(s, ft::kFlags) & ~ft::kFlagPad;
        PutNative32(s + ft::kFlags, padded ? flags | ft::kFlagPad : flags);
    }
    // Only the difference is added: a sub-record that was 40 long and now has 28 bytes after its
    // head grows by 28 + 16 - 40 = 4.
    AdjustLengths(card, recordOffset, int64_t(total) + ft::kHeadSize - oldLength);
    return 0;
}

// Both parts are fetched before the card is touched, so when memory runs short here the stored
// text stays as it was.
void StoreFieldFromEngine(Handle card, uint32_t recordOffset, pg_ref pg, uint16_t cardId) {
    Handle text = CopyEngineText(pg);
    if (!text) return;
    Handle styles = BuildStyleRuns(pg);
    if (!styles) {
        DisposeHandle(text);
        return;
    }
    StoreFieldText(card, recordOffset, text, styles, cardId);
}

// Keeps the style of a file field but not its text, which belongs to the file. Only the first run
// counts, since the header has room for one style. It is overwritten in place, so no length
// changes.
void StoreFileFieldStyle(Handle card, uint32_t recordOffset, pg_ref pg) {
    Handle runs = BuildStyleRuns(pg);
    if (!runs) return;
    uint8_t first[sr::kRunSize] = {};
    bool have = false;
    {
        HandleLock l(runs);
        if (l && GetHandlSize(runs) >= sr::kFirstRun + sr::kRunSize) {
            std::memcpy(first, l.get() + sr::kFirstRun, sr::kRunSize);
            have = true;
        }
    }
    DisposeHandle(runs);
    if (!have || !RecordAt(card, recordOffset)) return;
    HandleLock l(card);
    if (!l) return;
    uint8_t* r = l.get() + recordOffset;
    uint32_t p = FirstSub(r);
    if (!p) return;
    SubText t = ReadSub(r + p);
    if (t.afterLength < ft::kFileStyleSize) return;
    uint8_t* header = const_cast<uint8_t*>(t.after);
    // Both sides are big-endian, so the bytes are copied as they are: font id, face, a zero byte,
    // then size and the three colours as one piece of eight.
    std::memcpy(header, first + sr::kFontID, 2);
    header[2] = first[sr::kFace];
    header[3] = 0;
    std::memcpy(header + 4, first + sr::kSize, 8);
}

void SaveCardFieldText(Handle card) {
    if (!card) return;
    const uint16_t cardId = GetCardID(card);
    // Run once for the card itself and, when its background is shared, once for the card that owns
    // it. The second pass takes background fields only, and stores their text under the id of the
    // card being saved, not the owner's.
    auto saveObjectsOf = [&](Handle holder, bool backgroundOnly) {
        uint32_t p = GetFirstObjOffset(holder);
        while (p) {
            uint16_t id = 0;
            bool text = false, fileText = false;
            {
                HandleLock l(holder);
                uint32_t size = GetHandlSize(holder);
                if (!l || !IsObjectAt(l.get(), size, p)) return;
                const uint8_t* r = l.get() + p;
                text = Rd16(r, object_record::kKind) == object_record::kText && RecordAt(holder, p) &&
                       (!backgroundOnly || IsBackgroundField(r));
                id = Rd16(r, object_record::kID);
                fileText = text && IsFileField(r);
            }
            if (text) {
                DataBaseHandle nodeHandle = FindDataBaseObject(kFieldKind, id);
                if (DataBaseNode* n = LockNode(nodeHandle)) {
                    {
                        // Justification is written for each field that has a node, even when its
                        // text has not changed.
                        HandleLock l(holder);
                        if (l) PutNative16(l.get() + p + fr::kJustify, n->field.justification);
                    }
                    // The style of a file field is stored on each save, without a look at
                    // textChanged; other fields are stored only when it is set.
                    if (fileText && n->field.text) {
                        StoreFileFieldStyle(holder, p, n->field.text);
                    } else if (n->field.textChanged && n->field.text) {
                        StoreFieldFromEngine(holder, p, n->field.text, cardId);
                        n->field.textChanged = 0;
                    }
                    UnlockNode(nodeHandle);
                }
            }
            // The next offset is found after the store, because the record may have changed its
            // length. The offset p still holds, as the change lies inside the record.
            HandleLock l(holder);
            if (!l) return;
            p = NextObjectOffset(l.get(), GetHandlSize(holder), p);
        }
    };
    saveObjectsOf(card, false);
    if (GetBkgndKind(card) == card_record::kBkgndShared)
        if (Handle owner = GetCardByID(GetBkgndOwnerID(card)); owner && owner != card) saveObjectsOf(owner, true);
}

// The caller owns the result, which holds the stored count and the first run. The count may be
// above 1 although one run follows. A handle comes back even when no style was found, so having
// one does not prove there is a style.
Handle GetFieldFirstStyle(const uint8_t* record, uint16_t cardId) {
    Handle h = NewHandle(sr::kFirstRun + sr::kRunSize);
    if (!h || !record) return h;
    uint32_t p = FindFieldCardText(record, cardId);
    if (!p) return h;
    SubText t = ReadSub(record + p);
    HandleLock l(h);
    if (l && t.afterLength >= sr::kFirstRun + sr::kRunSize && GetBE16(t.after) > 0)
        std::memcpy(l.get(), t.after, sr::kFirstRun + sr::kRunSize);
    return h;
}

// With keepThisCard 0 this card's sub-records are removed, otherwise those of all other cards. For
// sub-records of 3, 5 and 7 on card 5, that leaves 3 and 7, or just 5.
void DeleteFieldCardText(uint16_t fieldId, Handle card, int keepThisCard) {
    if (!card) return;
    const uint16_t cardId = GetCardID(card);
    for (;;) {
        // One sub-record goes per round, and the search then starts afresh, since a deletion
        // shifts what follows and the card must be unlocked for it.
        uint32_t record = 0, cut = 0, cutLength = 0;
        {
            HandleLock l(card);
            uint32_t size = GetHandlSize(card);
            if (!l) return;
            for (uint32_t p = GetFirstObjOffset(card); p && IsObjectAt(l.get(), size, p);
                 p = NextObjectOffset(l.get(), size, p)) {
                const uint8_t* r = l.get() + p;
                if (Rd16(r, object_record::kKind) == object_record::kText && Rd16(r, object_record::kID) == fieldId &&
                    RecordAt(card, p)) {
                    record = p;
                    break;
                }
            }
            if (!record) return;
            ForEachSub(l.get() + record, [&](uint32_t sp, const uint8_t* s) {
                bool own = Rd16(s, ft::kCardID) == cardId;
                // True when the sub-record is to stay: it is this card's and those are kept, or
                // another's and this card's are removed.
                if (own == (keepThisCard != 0)) return true;
                cut = sp;
                cutLength = Rd32(s, ft::kLength);
                return false;
            });
        }
        if (!cut || DeleteHandleBytes(card, record + cut, cutLength) != 0) return;
        AdjustLengths(card, record, -int64_t(cutLength));
    }
}

// Builds a whole record with one sub-record in a buffer and inserts it at the end of the object
// list. An ordinary field starts without text; a file field gets its reference and a style header.
// Answers -1 when there is no node or current card, or when the reference or the insertion fails.
int NewFieldRecord(const DataBaseNode* node, const uint8_t* name) {
    if (!node || !gCurCard) return -1;
    const FieldNodeData& f = node->field;
    const bool fileText = (f.objectFlags & object_record::kFlagFileRef) != 0;
    const bool background = (f.objectFlags & object_record::kFlagBackground) != 0;
    std::vector<uint8_t> ref;
    if (fileText) {
        Handle h = 0;
        if (!MakeFileRef(0, &h) || !h) return -1;
        {
            HandleLock l(h);
            if (l) ref.assign(l.get(), l.get() + GetHandlSize(h));
        }
        DisposeHandle(h);
    }
    // A reference of 33 bytes makes 16 + 33 + 12 = 61, padded to 62, and so a record of 190 bytes.
    uint32_t subLength = ft::kHeadSize + (fileText ? uint32_t(ref.size()) + ft::kFileStyleSize : 0);
    const bool padded = (subLength & 1) != 0;
    if (padded) ++subLength;
    // Zero-filled, so whatever is not set below is 0, including the style header after the file
    // reference, which StoreFileFieldStyle can fill later.
    std::vector<uint8_t> r(fr::kHeadSize + subLength, 0);
    uint8_t* p = r.data();
    PutNative16(p + object_record::kKind, object_record::kText);
    PutNative16(p + object_record::kID, node->id);
    const win::RECT& rc = node->rect;
    PutNative16(p + object_record::kRect, uint16_t(int16_t(rc.left)));
    PutNative16(p + object_record::kRect + 2, uint16_t(int16_t(rc.top)));
    PutNative16(p + object_record::kRect + 4, uint16_t(int16_t(rc.right)));
    PutNative16(p + object_record::kRect + 6, uint16_t(int16_t(rc.bottom)));
    PutNative32(p + object_record::kLength, uint32_t(r.size()));
    PutNative16(p + object_record::kFlags, f.objectFlags);
    PutNative16(p + fr::kFieldFlags, f.fieldFlags);
    // The fill colour is stored one higher than the node has it: index 0 is written as 1.
    PutNative16(p + fr::kFillColour, uint16_t(f.fillColour + 1));
    PutNative16(p + fr::kJustify, f.justification);
    PutNative16(p + fr::kActionID, f.actionId);
    PutNative16(p + fr::kCursorID, f.cursorId);
    if (name) std::memcpy(p + fr::kName, name, std::min<size_t>(name[0], fr::kNameSize - 1) + 1);
    if (Handle runs = f.text ? BuildStyleRuns(f.text) : 0) {
        {
            HandleLock l(runs);
            if (l && GetHandlSize(runs) >= 20) std::memcpy(p + fr::kNewStyle, l.get() + 8, fr::kNewStyleSize);
        }
        DisposeHandle(runs);
    }
    uint8_t* s = p + fr::kFirstText;
    PutNative16(s + ft::kType, ft::kTypeText);
    PutNative16(s + ft::kCardID, gCurCardID);
    PutNative32(s + ft::kFlags, padded ? ft::kFlagPad : 0);
    PutNative32(s + ft::kTextLength, uint32_t(ref.size()));
    PutNative32(s + ft::kLength, subLength);
    if (!ref.empty()) std::memcpy(s + ft::kText, ref.data(), ref.size());
    // A field on a shared background belongs in the card that owns the background; if that card
    // cannot be had, the current card takes it.
    Handle holder = gCurCard;
    if (background && GetBkgndKind(gCurCard) == card_record::kBkgndShared)
        if (Handle owner = GetCardByID(GetBkgndOwnerID(gCurCard))) holder = owner;
    uint32_t end = GetObjListEnd(holder);
    if (!end || InsertHandleBytes(holder, r.data(), end, uint32_t(r.size())) != 0) return -1;
    HandleLock l(holder);
    if (l) {
        uint8_t* c = l.get();
        // Only the card's length is raised. The new record already holds its own, so
        // AdjustLengths, which changes both, would count it twice.
        PutNative32(c + card_record::kLength, GetNative32(c + card_record::kLength) + uint32_t(r.size()));
    }
    return 0;
}

// Works in place; codes below 0x80 are the same in both sets and stay as they are.
void MacToAnsi(uint8_t* bytes, uint32_t length) {
    const CharsetMaps& m = Maps();
    for (uint32_t i = 0; bytes && i < length; ++i)
        if (bytes[i] >= 0x80) bytes[i] = m.toAnsi[bytes[i] - 0x80];
}

void AnsiToMac(uint8_t* bytes, uint32_t length) {
    const CharsetMaps& m = Maps();
    for (uint32_t i = 0; bytes && i < length; ++i)
        if (bytes[i] >= 0x80) bytes[i] = m.toMac[bytes[i] - 0x80];
}

// A code that only serves as a spare answers 0: it survives a load and save, but the table does
// not name it as any Mac character's counterpart.
int MacCanHold(uint8_t ansi) { return ansi < 0x80 || Maps().held[ansi - 0x80] ? 1 : 0; }

void ResetFieldTextState() {
    gNewCardSourceID = 0;
    // The bitmaps go with the drawing layer's own reset.
    for (win::HBITMAP& b : gArrows) b = 0;
}
