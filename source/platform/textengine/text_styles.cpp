// Style runs, paragraph formats and colours of documents. A run holds from
// its start to the next run's start; neighbouring runs always differ.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/textengine/text_engine.h"
#include "platform/textengine/text_engine_internal.h"

using textengine::Document;
using textengine::FindDocument;
using textengine::Style;
using textengine::StyleRun;

namespace textengine {
namespace {

// Alpha is left out here and in KeyOf, so two looks that differ only in alpha count as one.
bool SameColor(const pg_color& a, const pg_color& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The words of a look that tell it apart, as one key.
std::string KeyOf(const style_info& info, const font_info& font) {
    // Looks with equal keys share one entry in doc.styles. A field missing from the key, such as
    // ascent, descent or leading, cannot by itself make a new look, so a field that has to tell
    // looks apart must be put in here.
    std::string key;
    auto put = [&](int32_t v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
    for (int i = 0; i < kPgStyleWords; ++i) put(info.styles[i]);
    put(info.point);
    put(info.size_code);
    for (const pg_color* c : {&info.fg_color, &info.bg_color}) {
        put(c->red);
        put(c->green);
        put(c->blue);
    }
    put(info.font_index);
    // The first byte of the name counts its characters, and only that many are taken, so bytes
    // left behind a shorter name do not split one font into two looks. A count of 5 adds 6 bytes.
    key.append(reinterpret_cast<const char*>(font.name), size_t(font.name[0] & 63) + 1);
    for (int16_t v : {font.family_id, font.char_set, font.out_precision, font.clip_precision, font.quality}) put(v);
    return key;
}

// Finds the look by its key and appends it only when it is new, so many runs may share the index.
// Appending can move doc.styles, which is why Restyle works on a copy of a Style and not on a
// reference.
int32_t AddStyle(Document& doc, const style_info& info, const font_info& font) {
    std::string key = KeyOf(info, font);
    auto it = doc.style_index.find(key);
    if (it != doc.style_index.end()) return it->second;
    Style s;
    s.info = info;
    s.font = font;
    doc.styles.push_back(s);
    int32_t index = int32_t(doc.styles.size() - 1);
    doc.style_index[key] = index;
    return index;
}

// Removes runs that cover nothing and joins neighbours of one look.
void Normalize(Document& doc) {
    const int32_t length = TextLength(doc);
    std::vector<StyleRun>& runs = doc.runs;
    std::vector<StyleRun> out;
    out.reserve(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        StyleRun r = runs[i];
        // The first run stays even in an empty text, where its start is not below the length,
        // because the lookups need at least one run.
        if (i > 0 && r.start >= length) continue;
        // Of runs starting at one place the last holds.
        if (!out.empty() && out.back().start >= r.start) out.pop_back();
        // This check comes after the pop, since the pop may bring equal looks together: from 0:A,
        // 5:B, 5:A the B is popped, then the second A is dropped, and 0:A remains.
        if (!out.empty() && out.back().style == r.style) continue;
        out.push_back(r);
    }
    if (out.empty()) out.push_back(StyleRun{0, runs.empty() ? 0 : runs.front().style});
    out.front().start = 0;
    runs.swap(out);
}

// A run boundary at offset (inside the text); answers the index of the run
// starting there.
size_t SplitAt(Document& doc, int32_t offset) {
    int32_t i = RunIndexAt(doc, offset);
    if (doc.runs[size_t(i)].start == offset) return size_t(i);
    // The new run copies the look of the one that held offset, so nothing changes on the page yet.
    // Splitting 0:A, 8:B at 5 gives 0:A, 5:A, 8:B and answers 1. The equal neighbours break the
    // rule for runs until the caller changes one of them or calls Normalize.
    doc.runs.insert(doc.runs.begin() + i + 1, StyleRun{offset, doc.runs[size_t(i)].style});
    return size_t(i) + 1;
}

void ApplyStyleMask(style_info& s, const style_info& info, const style_info& mask) {
    // A zero in the mask leaves the field alone. A nonzero word copies the one from info even if
    // that is 0, which is how a style is switched off.
    for (int i = 0; i < kPgStyleWords; ++i)
        if (mask.styles[i]) s.styles[i] = info.styles[i];
    if (mask.point) s.point = info.point;
    if (mask.size_code) s.size_code = info.size_code;
    // One nonzero component in the mask selects the whole colour, alpha included.
    if (mask.fg_color.red || mask.fg_color.green || mask.fg_color.blue) s.fg_color = info.fg_color;
    if (mask.bg_color.red || mask.bg_color.green || mask.bg_color.blue) s.bg_color = info.bg_color;
    if (mask.font_index) s.font_index = info.font_index;
}

void ApplyFontMask(font_info& f, const font_info& info, const font_info& mask) {
    if (mask.name[0]) std::memcpy(f.name, info.name, sizeof f.name);
    // KeyOf and pgGetFontInfo take the count modulo 64, so a count of 70 would be read there as 6.
    // Holding it to 63 keeps them in step with the stored name.
    f.name[0] = uint8_t(std::min<int>(f.name[0], 63));
    if (mask.family_id) f.family_id = info.family_id;
    if (mask.char_set) f.char_set = info.char_set;
    if (mask.out_precision) f.out_precision = info.out_precision;
    if (mask.clip_precision) f.clip_precision = info.clip_precision;
    if (mask.quality) f.quality = info.quality;
}

// Gives every run of range a look changed by change; an empty range sets
// the look the next insertion there takes.
template <typename Change>
void Restyle(Document& doc, select_pair r, Change change) {
    if (r.begin == r.end) {
        Style s = doc.styles[size_t(InsertionStyle(doc, r.begin))];
        change(s);
        int32_t index = AddStyle(doc, s.info, s.font);
        // In an empty text the single run takes the look itself. Otherwise the look waits in
        // pending_style, and StylesInsert uses it if the next insertion is at this same offset or
        // drops it if not.
        if (TextLength(doc) == 0) {
            doc.runs.front().style = index;
            NoteRestyle(doc, 0, 0);
        } else {
            doc.pending_style = index;
            doc.pending_at = r.begin;
        }
        return;
    }
    size_t first = SplitAt(doc, r.begin);
    // This second boundary lands behind the first, so the index in first stays right. At the end
    // of the text none is needed, as the last run reaches that far anyway.
    if (r.end < TextLength(doc)) SplitAt(doc, r.end);
    for (size_t i = first; i < doc.runs.size() && doc.runs[i].start < r.end; ++i) {
        Style s = doc.styles[size_t(doc.runs[i].style)];
        change(s);
        doc.runs[i].style = AddStyle(doc, s.info, s.font);
    }
    // The change may have made a restyled run equal to its neighbour, so the runs are joined again
    // once the loop no longer needs their indices.
    Normalize(doc);
    NoteRestyle(doc, r.begin, r.end);
}

// Runs overlapping a range; an empty range is the look an insertion takes.
template <typename Visit>
void ForRunsIn(const Document& doc, select_pair r, Visit visit) {
    // The visitor gets references into doc.styles itself, not copies; pgGetStyleInfo works out the
    // index of a look from that address.
    if (r.begin == r.end) {
        visit(doc.styles[size_t(InsertionStyle(doc, r.begin))]);
        return;
    }
    // Starts with the run that holds r.begin, which may begin before it, so a range that is not
    // empty gets at least one visit.
    for (size_t i = size_t(RunIndexAt(doc, r.begin)); i < doc.runs.size() && doc.runs[i].start < r.end; ++i)
        visit(doc.styles[size_t(doc.runs[i].style)]);
}

// The mask is only ever cleared here, so comparing each run with the first one is enough to tell
// whether all of them agree.
void UniformWord(int16_t& mask, int16_t a, int16_t b) {
    if (a != b) mask = 0;
}

void FillStyleMetrics(const Document& doc, int32_t style, style_info* info) {
    // The metrics come from the style's index through MetricsOf, whatever the stored info holds in
    // these three fields.
    const FontMetrics& m = MetricsOf(doc, style);
    info->ascent = int16_t(m.ascent);
    info->descent = int16_t(m.descent);
    info->leading = int16_t(m.leading);
}

}  // namespace

void InitStyles(Document& doc, const style_info& style, const font_info& font) {
    // Clearing the looks makes old indices meaningless, so the runs and the pending look are reset
    // in the same call. The given look gets index 0.
    doc.styles.clear();
    doc.style_index.clear();
    doc.runs.assign(1, StyleRun{0, AddStyle(doc, style, font)});
    doc.pars.assign(1, ParRun{});
    doc.pending_style = -1;
}

int32_t RunIndexAt(const Document& doc, int32_t offset) {
    // Finds the first run that starts after offset and steps back one. With runs at 0, 5 and 9,
    // offset 5 stops at the run at 9 and answers 1; an offset at or past the end of the text
    // answers the last run.
    auto it = std::upper_bound(doc.runs.begin(), doc.runs.end(), offset,
                               [](int32_t o, const StyleRun& r) { return o < r.start; });
    return it == doc.runs.begin() ? 0 : int32_t(it - doc.runs.begin()) - 1;
}

int32_t InsertionStyle(const Document& doc, int32_t offset) {
    // A pending look counts only at the offset it was set for. Elsewhere an insertion takes the
    // look of the character before it, or of the first run at offset 0.
    if (doc.pending_style >= 0 && doc.pending_at == offset) return doc.pending_style;
    return doc.runs[size_t(RunIndexAt(doc, offset > 0 ? offset - 1 : 0))].style;
}

void StylesInsert(Document& doc, int32_t position, int32_t length) {
    // The text must already hold the new characters when this is called. The pending look is read
    // before it is cleared, and it is cleared even if the insertion is somewhere else.
    int32_t pending = doc.pending_style >= 0 && doc.pending_at == position ? doc.pending_style : -1;
    doc.pending_style = -1;
    // The inserted text joins the run before it.
    for (StyleRun& r : doc.runs)
        if (r.start > position || (r.start == position && position > 0)) r.start += length;
    // The first paragraph never moves. Others move only if they start after position, so text put
    // in at the very start of a paragraph belongs to that paragraph.
    for (size_t i = 1; i < doc.pars.size(); ++i)
        if (doc.pars[i].start > position) doc.pars[i].start += length;
    if (pending >= 0 && length > 0) {
        size_t i = SplitAt(doc, position);
        // The inserted text gets a run of its own and the former look resumes behind it. Three
        // characters put in at 5 with B pending turn 0:A into 0:A, 5:B, 8:A. If a run already
        // starts at 8, it stands later in the list and Normalize lets it win.
        int32_t after = doc.runs[i].style;
        doc.runs[i].style = pending;
        if (position + length < TextLength(doc))
            doc.runs.insert(doc.runs.begin() + ptrdiff_t(i) + 1, StyleRun{position + length, after});
        Normalize(doc);
    }
    // An insertion at the start takes the first run's look, so a run that
    // started later than 0 before the text was empty cannot remain.
    if (TextLength(doc) == length) Normalize(doc);
}

void StylesDelete(Document& doc, int32_t begin, int32_t end) {
    if (begin >= end) return;
    doc.pending_style = -1;
    // The text is already shortened at this point, while the runs still use the old offsets, so
    // the old length is worked out again for comparing with end.
    const int32_t old_length = TextLength(doc) + (end - begin);
    // The look of the first character behind the range, taken before any run moves; -1 when the
    // deletion reaches the end of the text.
    int32_t after = end < old_length ? doc.runs[size_t(RunIndexAt(doc, end))].style : -1;
    int32_t first = doc.runs[size_t(RunIndexAt(doc, begin))].style;
    std::vector<StyleRun> out;
    out.reserve(doc.runs.size() + 1);
    // Boundaries inside the range vanish and later ones move left. With runs 0:A, 5:B, 10:C,
    // deleting 3 to 7 gives 0:A, 3:B, 6:C, where 3:B is the run added from after.
    for (const StyleRun& r : doc.runs) {
        if (r.start < begin)
            out.push_back(r);
        else if (r.start > end)
            out.push_back(StyleRun{r.start - (end - begin), r.style});
        else if (r.start == end || r.start == begin) {
            // Replaced by the run that holds the text after the range.
        }
    }
    if (after >= 0) {
        auto pos =
            std::lower_bound(out.begin(), out.end(), begin, [](const StyleRun& r, int32_t o) { return r.start < o; });
        out.insert(pos, StyleRun{begin, after});
    }
    // When all the text goes, no run is left; the look at begin is kept so that new text continues
    // in it.
    if (out.empty()) out.push_back(StyleRun{0, first});
    doc.runs.swap(out);
    Normalize(doc);
    // A paragraph whose break went joins the one before it.
    std::vector<ParRun> pars;
    // A paragraph starting exactly at end has lost the break before it and is dropped with those
    // inside the range. One starting at begin still has its break and stays.
    for (const ParRun& p : doc.pars) {
        if (p.start <= begin)
            pars.push_back(p);
        else if (p.start > end)
            pars.push_back(ParRun{p.start - (end - begin), p.info});
    }
    doc.pars.swap(pars);
}

void CopyStyles(Document& doc, int32_t at, const Document& source, int32_t begin, int32_t end) {
    if (begin >= end) return;
    for (size_t i = size_t(RunIndexAt(source, begin)); i < source.runs.size() && source.runs[i].start < end; ++i) {
        // Cuts each source run to the range and shifts it to its place in doc, which must hold the
        // text already. Copying 4 to 10 from runs 0:A, 6:B to offset 20 restyles 20 to 22 as A and
        // 22 to 26 as B.
        int32_t from = std::max(begin, source.runs[i].start);
        int32_t to = i + 1 < source.runs.size() ? std::min(end, source.runs[i + 1].start) : end;
        const Style& s = source.styles[size_t(source.runs[i].style)];
        select_pair r{at + from - begin, at + to - begin};
        Restyle(doc, r, [&](Style& t) {
            t.info = s.info;
            t.font = s.font;
        });
    }
}

const par_info& ParAt(const Document& doc, int32_t offset) {
    // The answer is a reference into doc.pars and dies when that list changes, so pgSetParInfo
    // takes copies.
    auto it = std::upper_bound(doc.pars.begin(), doc.pars.end(), offset,
                               [](int32_t o, const ParRun& p) { return o < p.start; });
    return (it == doc.pars.begin() ? doc.pars.front() : *(it - 1)).info;
}

}  // namespace textengine

using textengine::ForRunsIn;
using textengine::ResolveRange;
using textengine::Restyle;

void pgGetStyleInfo(pg_ref pg, const select_pair* range, int16_t set_any, style_info* info, style_info* mask) {
    Document* doc = FindDocument(pg);
    // For an unknown document the zero mask says that no field is uniform.
    if (!doc) {
        if (info) *info = style_info{};
        if (mask) std::memset(static_cast<void*>(mask), 0, sizeof *mask);
        return;
    }
    select_pair r = ResolveRange(*doc, range);
    style_info first;
    style_info m;
    // Every field starts as uniform, with all bits set, and is zeroed as soon as one run differs
    // from the first.
    std::memset(static_cast<void*>(&m), 0xFF, sizeof m);
    bool seen = false;
    int32_t first_index = -1;
    textengine::FontMetrics first_metrics;
    ForRunsIn(*doc, r, [&](const Style& s) {
        int32_t index = int32_t(&s - doc->styles.data());
        const textengine::FontMetrics& metrics = textengine::MetricsOf(*doc, index);
        if (!seen) {
            first = s.info;
            first_index = index;
            first_metrics = metrics;
            seen = true;
            return;
        }
        const style_info& o = s.info;
        for (int i = 0; i < kPgStyleWords; ++i) textengine::UniformWord(m.styles[i], first.styles[i], o.styles[i]);
        if (first.point != o.point) m.point = 0;
        textengine::UniformWord(m.size_code, first.size_code, o.size_code);
        if (!textengine::SameColor(first.fg_color, o.fg_color)) m.fg_color = pg_color{};
        if (!textengine::SameColor(first.bg_color, o.bg_color)) m.bg_color = pg_color{};
        // Metrics are compared as MetricsOf gives them, since two looks may share every stored
        // field that matters here and still differ in font.
        if (metrics.ascent != first_metrics.ascent) m.ascent = 0;
        if (metrics.descent != first_metrics.descent) m.descent = 0;
        if (metrics.leading != first_metrics.leading) m.leading = 0;
        textengine::UniformWord(m.font_index, first.font_index, o.font_index);
    });
    textengine::FillStyleMetrics(*doc, first_index, &first);
    if (info) *info = first;
    if (mask) *mask = m;
}

void pgSetStyleInfo(pg_ref pg, const select_pair* range, const style_info* info, const style_info* mask,
                    int16_t draw_mode) {
    Document* doc = FindDocument(pg);
    if (!doc || !info || !mask) return;
    // The mask reads the same way as the one from pgGetStyleInfo: handing that one back writes the
    // uniform fields and leaves the mixed ones as they are in each run.
    Restyle(*doc, ResolveRange(*doc, range), [&](Style& s) { textengine::ApplyStyleMask(s.info, *info, *mask); });
    if (draw_mode) textengine::Redraw(pg, *doc, draw_mode);
}

void pgGetFontInfo(pg_ref pg, const select_pair* range, int16_t set_any, font_info* info, font_info* mask) {
    Document* doc = FindDocument(pg);
    font_info first;
    font_info m;
    std::memset(static_cast<void*>(&m), 0xFF, sizeof m);
    if (doc) {
        bool seen = false;
        ForRunsIn(*doc, ResolveRange(*doc, range), [&](const Style& s) {
            if (!seen) {
                first = s.font;
                seen = true;
                return;
            }
            const font_info& o = s.font;
            // Compares the count byte and the counted characters together, so names of different
            // length differ at the first byte.
            if (std::memcmp(first.name, o.name, size_t(first.name[0] & 63) + 1) != 0)
                std::memset(m.name, 0, sizeof m.name);
            if (first.family_id != o.family_id) m.family_id = 0;
            if (first.char_set != o.char_set) m.char_set = 0;
            if (first.out_precision != o.out_precision) m.out_precision = 0;
            if (first.clip_precision != o.clip_precision) m.clip_precision = 0;
            if (first.quality != o.quality) m.quality = 0;
        });
    } else {
        std::memset(static_cast<void*>(&m), 0, sizeof m);
    }
    if (info) *info = first;
    if (mask) *mask = m;
}

void pgSetFontInfo(pg_ref pg, const select_pair* range, const font_info* info, const font_info* mask,
                   int16_t draw_mode) {
    Document* doc = FindDocument(pg);
    if (!doc || !info || !mask) return;
    Restyle(*doc, ResolveRange(*doc, range), [&](Style& s) { textengine::ApplyFontMask(s.font, *info, *mask); });
    if (draw_mode) textengine::Redraw(pg, *doc, draw_mode);
}

void QDStyleToPaige(int16_t qd_style, style_info* info) {
    if (!info) return;
    // Clears all the style words first, including those outside pg_bold to pg_extend, which have
    // no bit in qd_style. Bit n then sets word n to 1.
    for (int i = 0; i < kPgStyleWords; ++i) info->styles[i] = 0;
    for (int bit = pg_bold; bit <= pg_extend; ++bit)
        if (qd_style & (1 << bit)) info->styles[bit] = 1;
}

int16_t PaigeToQDStyle(const style_info* info) {
    if (!info) return 0;
    int16_t face = 0;
    // Any nonzero word sets its bit, so a value other than 1 does not survive a trip through here
    // and QDStyleToPaige.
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
    // The high byte undoes pgOSToPgColor exactly (0xABAB -> 0xAB). The low byte and alpha are
    // lost.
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

void pgSetParInfo(pg_ref pg, const select_pair* range, const par_info* info, const par_info* mask, int16_t draw_mode) {
    Document* doc = FindDocument(pg);
    // Justification is the one field taken from info, so a mask without it changes nothing.
    if (!doc || !info || !mask || !mask->justification) return;
    select_pair r = ResolveRange(*doc, range);
    // Whole paragraphs: from the start of the first to the start of the one
    // after the last.
    const std::vector<uint8_t>& t = doc->text;
    const int32_t length = int32_t(t.size());
    int32_t begin = r.begin;
    while (begin > 0 && t[size_t(begin) - 1] != '\r') --begin;
    // Looks from the last selected character, so a selection that ends just behind a break does
    // not reach into the next paragraph. In "ab\rcd" the range 0 to 3 stops at the break at 2, and
    // only "ab" changes.
    int32_t end = r.end > r.begin ? r.end - 1 : r.end;
    while (end < length && t[size_t(end)] != '\r') ++end;
    const int32_t after = end + 1;
    par_info set = textengine::ParAt(*doc, begin);
    set.justification = info->justification;
    // Copied before the list is rebuilt: the paragraph behind the range may share a run with it
    // and needs one of its own to keep its format.
    const par_info rest = textengine::ParAt(*doc, after);
    std::vector<textengine::ParRun> pars;
    for (const textengine::ParRun& p : doc->pars)
        if (p.start < begin) pars.push_back(p);
    pars.push_back(textengine::ParRun{begin, set});
    // If the last paragraph has no break, after is one past length and nothing follows. A break as
    // the last character makes after equal to length, where an empty paragraph keeps its format.
    if (after <= length) {
        pars.push_back(textengine::ParRun{after, rest});
        for (const textengine::ParRun& p : doc->pars)
            if (p.start > after) pars.push_back(p);
    }
    // Neighbours of one format join.
    std::vector<textengine::ParRun> out;
    for (const textengine::ParRun& p : pars)
        if (out.empty() || out.back().info.justification != p.info.justification) out.push_back(p);
    out.front().start = 0;
    doc->pars.swap(out);
    if (draw_mode) textengine::Redraw(pg, *doc, draw_mode);
}

void pgGetParInfo(pg_ref pg, int32_t offset, par_info* info) {
    Document* doc = FindDocument(pg);
    if (info) *info = doc ? textengine::ParAt(*doc, offset) : par_info{};
}

// Rounds a 16.16 number to a whole one, halves upwards: 0x18000 (1.5) gives 0x20000 and 0x17FFF
// gives 0x10000. The sum is made in 64 bits so that it cannot overflow.
int32_t pgRoundFixed(int32_t fixed) { return int32_t((int64_t(fixed) + 0x8000) & ~int64_t(0xFFFF)); }

int32_t pgComputePointSize(pg_ref pg, int32_t point) { return pgRoundFixed(point); }

namespace {

void WalkAt(const Document& doc, int32_t offset, style_walk* walk) {
    int32_t i = textengine::RunIndexAt(doc, offset);
    const Style& s = doc.styles[size_t(doc.runs[size_t(i)].style)];
    walk->run = i;
    // This is the start of the run, which may lie before the offset asked for. For the last run
    // next_start is the length of the text.
    walk->offset = doc.runs[size_t(i)].start;
    walk->next_start = size_t(i) + 1 < doc.runs.size() ? doc.runs[size_t(i) + 1].start : textengine::TextLength(doc);
    walk->style = s.info;
    // Must come after the copy of s.info, which would overwrite the metrics.
    textengine::FillStyleMetrics(doc, doc.runs[size_t(i)].style, &walk->style);
    walk->font = s.font;
}

}  // namespace

void pgPrepareStyleWalk(pg_ref pg, int32_t offset, style_walk* walk) {
    if (!walk) return;
    *walk = style_walk{};
    walk->pg = pg;
    Document* doc = FindDocument(pg);
    if (!doc) return;
    // An offset outside the text is pulled to its nearest end here, while pgWalkNextStyle refuses
    // it.
    WalkAt(*doc, std::clamp(offset, 0, textengine::TextLength(*doc)), walk);
}

int pgWalkNextStyle(style_walk* walk, int32_t offset) {
    if (!walk) return 0;
    Document* doc = FindDocument(walk->pg);
    // Passing next_start from the walk each time steps through the runs; at the end of the text
    // this answers 0 and leaves the walk as it was.
    if (!doc || offset < 0 || offset >= textengine::TextLength(*doc)) return 0;
    WalkAt(*doc, offset, walk);
    return 1;
}

void pgPrepareStyleWalkDone(style_walk* walk) {
    if (walk) walk->pg = 0;
}
