// Lines, scrolling, hit testing and drag selection. Lines wrap at blanks to
// the width of the page; a CR ends a line and its paragraph. After an edit
// only the lines from just before it up to the first line that starts as it
// did are laid out again, so typing costs the same in any length of text.
#include <algorithm>

#include "platform/textengine/text_engine.h"
#include "platform/textengine/text_engine_internal.h"
#include "platform/win/system/codepage.h"

using textengine::Document;
using textengine::FindDocument;
using textengine::Line;

namespace textengine {
namespace {

// Tabs stop every half inch at 96 pixels per inch.
constexpr int32_t kTabStop = 48;
// The most scroll values one document can have: they are 16-bit.
constexpr int32_t kMaxScrollValue = 0x7FFF;
// Line tops stop growing here, so no height of text overflows.
constexpr int32_t kMaxTop = 1 << 30;

// The sum is taken in 64 bits before the cap, so a top near the limit plus a tall line can't wrap
// to a negative number.
int32_t Below(int32_t top, int32_t height) { return int32_t(std::min<int64_t>(int64_t(top) + height, kMaxTop)); }

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }

// An empty or inverted page counts as one pixel wide, so layout still has a positive width to wrap
// to.
int32_t PageWidth(const Document& doc) { return std::max(1, doc.page.bot_right.h - doc.page.top_left.h); }

// Steps through the runs with the text, keeping the measures of the run at
// hand.
struct RunCursor {
    const Document& doc;
    size_t run;
    int32_t run_end = 0;
    // Points into the shared table of measured fonts, which may move when MetricsOf measures a new
    // font. Take fetches it afresh at each run; don't measure another style between a Take and the
    // advances that follow it.
    const FontMetrics* m = nullptr;
    int32_t extra = 0;

    // The cursor only moves forward: Advance must be called with offsets that never decrease,
    // starting from the offset given here.
    RunCursor(const Document& d, int32_t offset) : doc(d), run(size_t(RunIndexAt(d, offset))) { Take(); }
    void Take() {
        run_end = run + 1 < doc.runs.size() ? doc.runs[run + 1].start : TextLength(doc);
        m = &MetricsOf(doc, doc.runs[run].style);
        extra = StyleExtra(doc.styles[size_t(doc.runs[run].style)].info);
    }
    // The advance of the character at pos with the pen at x.
    int32_t Advance(int32_t pos, int32_t x) {
        // A loop rather than a single step, so runs that end at or before pos are passed over. The
        // last run has no successor and serves to the end of the text.
        while (pos >= run_end && run + 1 < doc.runs.size()) {
            ++run;
            Take();
        }
        uint8_t c = doc.text[size_t(pos)];
        if (c == '\t') return TabAdvance(x);
        // Control characters, CR among them, take no width. Condensing subtracts a pixel, so the
        // sum is held at zero to keep the pen from moving backwards.
        return c < 32 ? 0 : std::max(0, GlyphWidth(*m, c) + extra);
    }
};

// Calls visit(offset, x, width) for each character of a line, x from the
// line's own left.
template <typename Visit>
void WalkLine(const Document& doc, const Line& line, Visit visit) {
    if (line.start >= line.end) return;
    RunCursor run(doc, line.start);
    int32_t x = 0;
    for (int32_t pos = line.start; pos < line.end; ++pos) {
        int32_t w = run.Advance(pos, x);
        if (!visit(pos, x, w)) return;
        x += w;
    }
}

// Ascent and the space below the baseline are maximised separately, since all runs of a line share
// one baseline. Fonts of 12 above and 3 below, and 10 above and 5 below, need 12 + 5 = 17 pixels,
// more than either font alone.
void LineHeight(const Document& doc, Line& line) {
    int32_t ascent = 0, below = 0;
    auto take = [&](int32_t style) {
        const FontMetrics& m = MetricsOf(doc, style);
        ascent = std::max(ascent, m.ascent);
        below = std::max(below, m.descent + m.leading);
    };
    // A line without characters has no run of its own to measure, so it takes the height of the
    // look that typing there would get.
    if (line.start >= line.end) {
        take(InsertionStyle(doc, line.start));
    } else {
        for (size_t i = size_t(RunIndexAt(doc, line.start)); i < doc.runs.size() && doc.runs[i].start < line.end; ++i)
            take(doc.runs[i].style);
    }
    line.ascent = ascent;
    line.height = std::max(1, ascent + below);
}

// Takes one line greedily from start, remembering the last place it could break. With 10-pixel
// characters and a page of 50, "abc defg" sets brk to 4 and brk_ink to 30 at the blank; "e" would
// reach 60, so the line ends at 4 with width 30. For start below the text length the line holds at
// least one character, which is what lets LayoutFrom's loop finish.
Line LayoutLine(const Document& doc, int32_t start, int32_t page_width) {
    const int32_t length = TextLength(doc);
    Line line;
    line.start = start;
    line.end = length;
    RunCursor run(doc, start);
    int32_t x = 0, ink = 0;
    int32_t brk = -1, brk_ink = 0;
    for (int32_t pos = start; pos < length;) {
        uint8_t c = doc.text[size_t(pos)];
        if (c == '\r') {
            // The CR belongs to the line it ends, so the next line starts just after it.
            line.end = pos + 1;
            break;
        }
        int32_t w = run.Advance(pos, x);
        if (IsBlank(c)) {
            // Blanks hang past the edge: they never push a line over.
            x += w;
            // The break lies after the blank, while brk_ink stays at the last visible character.
            // In a row of blanks the break moves on and the ink width does not.
            brk = ++pos;
            brk_ink = ink;
            continue;
        }
        // The test on pos lets the first character stay even when it is wider than the page;
        // without it the line would be empty and layout would never advance.
        if (x + w > page_width && pos > start) {
            if (brk > start) {
                line.end = brk;
                ink = brk_ink;
            } else {
                line.end = pos;  // a word wider than the page is cut
            }
            break;
        }
        x += w;
        ink = x;
        ++pos;
    }
    line.width = ink;
    LineHeight(doc, line);
    return line;
}

// The empty line after a final CR, or of an empty text, holds the caret.
void AppendTail(const Document& doc, std::vector<Line>& lines, int32_t top) {
    const int32_t length = TextLength(doc);
    // Text that ends in anything but a CR already has a line for its last offset. With the empty
    // text covered too, a finished layout has at least one line, and callers index the table
    // relying on that.
    if (length > 0 && doc.text[size_t(length) - 1] != '\r') return;
    Line tail;
    tail.start = tail.end = length;
    tail.top = top;
    LineHeight(doc, tail);
    lines.push_back(tail);
}

// Lays lines out from start (at top) to the end of the text, or until a new
// line starts where an old one from `old` (from index `from` on) starts at
// or after the damage; answers the old index the new lines join, or
// old.size() when they run to the end.
size_t LayoutFrom(const Document& doc, int32_t start, int32_t top, const std::vector<Line>& old, size_t from,
                  int32_t damage_end, std::vector<Line>& out, int32_t* end_top) {
    const int32_t length = TextLength(doc);
    const int32_t width = PageWidth(doc);
    size_t j = from;
    int32_t pos = start;
    while (pos < length) {
        Line l = LayoutLine(doc, pos, width);
        l.top = top;
        top = Below(top, l.height);
        out.push_back(l);
        pos = l.end;
        // Joining is tried only past the damage, where text and looks are unchanged. At the very
        // end of the text it is not tried, so that AppendTail decides afresh whether an empty last
        // line is needed.
        if (pos >= damage_end && pos < length) {
            while (j < old.size() && old[j].start < pos) ++j;
            // Wrapping depends only on the text from a line's start onwards, so an old line with
            // the same start, and those after it, would come out the same. Only their tops may
            // differ, and end_top lets the caller shift them.
            if (j < old.size() && old[j].start == pos) {
                *end_top = top;
                return j;
            }
        }
    }
    AppendTail(doc, out, top);
    *end_top = top;
    return old.size();
}

// begin and end are the new edit; new_begin and new_end are the damage already held, mapped by the
// caller to offsets after that edit. With [10, 12) held, inserting 3 at 4 maps it to [13, 15), and
// joined with [4, 7) it becomes [4, 15). When the layout was clean, the mapped values are
// leftovers and are ignored.
void ShiftDamage(Document& doc, int32_t begin, int32_t end, int32_t new_begin, int32_t new_end) {
    if (!doc.layout_dirty) {
        doc.layout_dirty = true;
        doc.damage_begin = begin;
        doc.damage_end = end;
        return;
    }
    doc.damage_begin = std::min(new_begin, begin);
    doc.damage_end = std::max(new_end, end);
}

}  // namespace

// The result is 1 to 48 and never zero: at x 50 it is 46, and exactly on a stop it is a full 48.
int32_t TabAdvance(int32_t x) { return kTabStop - x % kTabStop; }

int32_t ViewHeight(const Document& doc) { return std::max(0, doc.view.bot_right.v - doc.view.top_left.v); }

void NoteInsert(Document& doc, int32_t position, int32_t length) {
    for (Line& l : doc.lines) {
        // Text inserted where two lines meet goes to the earlier one: inserting 2 at 5 turns [0,
        // 5) and [5, 9) into [0, 7) and [7, 11). At offset 0 there is no earlier line, so the
        // first line keeps its start and grows.
        if (l.start > position || (l.start == position && position > 0)) l.start += length;
        if (l.end >= position) l.end += length;
    }
    auto map = [&](int32_t x) { return x >= position ? x + length : x; };
    ShiftDamage(doc, position, position + length, map(doc.damage_begin), map(doc.damage_end));
}

void NoteDelete(Document& doc, int32_t begin, int32_t end) {
    const int32_t n = end - begin;
    std::vector<Line> kept;
    kept.reserve(doc.lines.size());
    for (Line l : doc.lines) {
        // Lines that began inside the deleted text are dropped, even if part of them survives.
        // Deleting [3, 6) from [0, 5), [5, 9), [9, 14) leaves [0, 3) and [6, 11); the gap between
        // them is filled when EnsureLayout lays the damage out.
        if (l.start >= begin && l.start < end) continue;
        if (l.start >= end) l.start -= n;
        l.end = l.end >= end ? l.end - n : std::min(l.end, begin);
        kept.push_back(l);
    }
    doc.lines.swap(kept);
    // Earlier damage inside the deleted range collapses to begin, and damage after it moves back
    // by the deleted length.
    auto map = [&](int32_t x) { return x >= end ? x - n : std::min(x, begin); };
    ShiftDamage(doc, begin, begin, map(doc.damage_begin), map(doc.damage_end));
}

void NoteRestyle(Document& doc, int32_t begin, int32_t end) {
    // Restyling moves no text, so the damage already held is passed on unmapped.
    ShiftDamage(doc, begin, end, doc.damage_begin, doc.damage_end);
}

void NoteReflowAll(Document& doc) {
    doc.layout_dirty = true;
    doc.layout_all = true;
}

void EnsureLayout(Document& doc) {
    const int32_t width = PageWidth(doc);
    // The width is compared here as well, so a changed page is noticed even if nobody called
    // NoteReflowAll. Different widths can move every break, hence the full layout below.
    if (!doc.layout_dirty && !doc.layout_all && width == doc.laid_width) return;
    std::vector<Line> fresh;
    int32_t end_top = 0;
    if (doc.layout_all || width != doc.laid_width || doc.lines.empty()) {
        LayoutFrom(doc, 0, 0, {}, 0, TextLength(doc), fresh, &end_top);
        doc.lines.swap(fresh);
    } else {
        std::vector<Line>& old = doc.lines;
        // The line holding the character before the damage: an edit at a
        // line's start changes the word that ends the line before.
        auto it = std::lower_bound(old.begin(), old.end(), doc.damage_begin,
                                   [](const Line& l, int32_t o) { return l.start < o; });
        size_t i = it == old.begin() ? 0 : size_t(it - old.begin()) - 1;
        // The line before may take that line's first word; a word cut across
        // lines reaches further back.
        if (i > 0) --i;
        // Goes back while the line before ends in the middle of a word, so a word cut over several
        // lines is laid out from its beginning. An empty line counts as ending in a CR and stops
        // the search.
        while (i > 0) {
            const Line& prev = old[i - 1];
            uint8_t last = prev.end > prev.start ? doc.text[size_t(prev.end) - 1] : '\r';
            if (IsBlank(last) || last == '\r') break;
            --i;
        }
        // When text was deleted from offset 0, the first line left in the table may start and lie
        // further down. Layout from index 0 therefore restarts at offset 0 and top 0 instead of
        // using that line's values.
        int32_t start = i == 0 ? 0 : old[i].start;
        int32_t top = i == 0 ? 0 : old[i].top;
        size_t join = LayoutFrom(doc, start, top, old, i + 1, doc.damage_end, fresh, &end_top);
        // Joined lines keep their breaks and move by the change in height. This must come before
        // the erase below, because join is an index into the table as it still stands.
        int32_t shift = join < old.size() ? end_top - old[join].top : 0;
        for (size_t k = join; k < old.size(); ++k)
            old[k].top = int32_t(std::clamp<int64_t>(int64_t(old[k].top) + shift, 0, kMaxTop));
        old.erase(old.begin() + ptrdiff_t(i), old.begin() + ptrdiff_t(join));
        old.insert(old.begin() + ptrdiff_t(i), fresh.begin(), fresh.end());
    }
    doc.laid_width = width;
    doc.layout_dirty = false;
    doc.layout_all = false;
    // The text may have become shorter than the scroll position allows. This needs the new lines
    // in place, and it moves the position without drawing.
    doc.scroll_v = std::clamp(doc.scroll_v, 0, MaxScroll(doc));
}

// Finds the last line starting at or before offset. It doesn't lay anything out, so EnsureLayout
// must have run first.
int32_t LineIndexAt(const Document& doc, int32_t offset, bool line_end_has_precedence) {
    const std::vector<Line>& lines = doc.lines;
    if (lines.empty()) return 0;
    auto it =
        std::upper_bound(lines.begin(), lines.end(), offset, [](int32_t o, const Line& l) { return o < l.start; });
    int32_t i = it == lines.begin() ? 0 : int32_t(it - lines.begin()) - 1;
    // An offset at a wrap is both the end of one line and the start of the next. With lines [0, 4)
    // and [4, 8), offset 4 gives index 1, or 0 with precedence. After a CR the offset belongs only
    // to the next line.
    if (line_end_has_precedence && i > 0 && lines[size_t(i)].start == offset) {
        const Line& prev = lines[size_t(i) - 1];
        if (prev.end == offset && doc.text[size_t(prev.end) - 1] != '\r') --i;
    }
    return i;
}

int32_t LineX(const Document& doc, const Line& line) {
    // The ink width leaves hanging blanks out, so they don't pull a centred or right-aligned line
    // to the left. With a page of 50 and ink of 30, the line starts at 10 for value 1 and at 20
    // for value 2.
    int32_t room = PageWidth(doc) - line.width;
    if (room <= 0) return 0;
    switch (ParAt(doc, line.start).justification) {
    case 1: return room / 2;
    case 2: return room;
    default: return 0;
    }
}

int32_t TextHeight(const Document& doc) {
    return doc.lines.empty() ? 0 : Below(doc.lines.back().top, doc.lines.back().height);
}

int32_t MaxScroll(const Document& doc) { return std::max(0, TextHeight(doc) - ViewHeight(doc)); }

// An offset at or past the line's end gives the right edge of its last character, hanging blanks
// included, so the result can lie beyond the page's edge.
int32_t OffsetX(const Document& doc, const Line& line, int32_t offset) {
    int32_t at = 0;
    bool found = false;
    WalkLine(doc, line, [&](int32_t pos, int32_t x, int32_t w) {
        if (pos >= offset) {
            at = x;
            found = true;
            return false;
        }
        at = x + w;
        return true;
    });
    (void)found;
    return LineX(doc, line) + at;
}

int32_t OffsetAtPoint(Document& doc, const pg_point& point, bool under) {
    EnsureLayout(doc);
    if (doc.lines.empty()) return 0;
    // Turns the window coordinate into pixels from the top of the text. Points above the first
    // line use the first line, and points below the last use the last.
    int32_t y = point.v - doc.page.top_left.v + doc.scroll_v;
    auto it =
        std::upper_bound(doc.lines.begin(), doc.lines.end(), y, [](int32_t v, const Line& l) { return v < l.top; });
    const Line& line = it == doc.lines.begin() ? doc.lines.front() : *(it - 1);
    int32_t x = point.h - doc.page.top_left.h - LineX(doc, line);
    int32_t result = -1;
    WalkLine(doc, line, [&](int32_t pos, int32_t cx, int32_t w) {
        uint8_t c = doc.text[size_t(pos)];
        if (c == '\r') return false;
        // For a caret the character's middle decides: one 7 wide at 10 takes points before 14, and
        // from 14 on the caret goes after it. With under, its full width counts, up to 17. Points
        // left of the line give its first character.
        if (x < cx + (under ? w : (w + 1) / 2)) {
            result = pos;
            return false;
        }
        return true;
    });
    if (result >= 0) return result;
    // Past the end: before a CR or a hanging blank, so the caret stays on
    // this line.
    if (line.end > line.start) {
        // The end of a wrapped line is also the start of the next, where LineIndexAt would place
        // it by default; one offset back stays here. At the end of the text there is no next line,
        // so the caret may follow a trailing blank.
        uint8_t last = doc.text[size_t(line.end) - 1];
        if (last == '\r' || (IsBlank(last) && line.end < TextLength(doc))) return line.end - 1;
    }
    return line.end;
}

int32_t ScrollUnit(const Document& doc) {
    int32_t max = MaxScroll(doc);
    // Pixels per scroll value, rounded up so that the largest value fits 16 bits. A range of
    // 100000 pixels gives 4, since 3 × 32767 is only 98301. Short texts use 1.
    return std::max(1, (max + kMaxScrollValue - 1) / kMaxScrollValue);
}

// Moves the text so that pixel v of it is at the top of the view; answers
// 1 when it moved.
int SetScroll(pg_ref pg, Document& doc, int32_t v, int16_t draw_mode) {
    // The limit comes from the current lines, so callers run EnsureLayout before this.
    v = std::clamp(v, 0, MaxScroll(doc));
    if (v == doc.scroll_v) return 0;
    doc.scroll_v = v;
    // Mode 0 moves the position without drawing, for callers that redraw later.
    if (draw_mode) Redraw(pg, doc, draw_mode);
    return 1;
}

// The top of the line above (dir 1) or below (dir -1) the top of the view.
int32_t LineScrollTarget(const Document& doc, int dir) {
    const std::vector<Line>& lines = doc.lines;
    // A line partly hidden at the top is itself the first step up. With tops at 0, 20 and 40 and
    // scroll 30, up gives 20 and down gives 40. With no line further down the position stays.
    if (dir > 0) {
        int32_t target = 0;
        for (const Line& l : lines) {
            if (l.top >= doc.scroll_v) break;
            target = l.top;
        }
        return target;
    }
    auto it =
        std::upper_bound(lines.begin(), lines.end(), doc.scroll_v, [](int32_t v, const Line& l) { return v < l.top; });
    return it == lines.end() ? doc.scroll_v : it->top;
}

int ScrollBy(pg_ref pg, Document& doc, int16_t v_verb, int16_t draw_mode) {
    EnsureLayout(doc);
    int32_t v = doc.scroll_v;
    switch (v_verb) {
    case 1:
    // Positive verbs move towards the start of the text, and 1 and -1 serve directly as the
    // direction. SetScroll clamps page steps that overshoot; other verbs do nothing.
    case -1: v = LineScrollTarget(doc, v_verb); break;
    case 2: v -= ViewHeight(doc); break;
    case -2: v += ViewHeight(doc); break;
    default: return 0;
    }
    return SetScroll(pg, doc, v, draw_mode);
}

bool IsWordChar(uint8_t c) { return win::cp1252::IsAlnum(c) || c == '\'' || c == '_'; }

select_pair WordAt(const Document& doc, int32_t offset) {
    const int32_t length = TextLength(doc);
    const std::vector<uint8_t>& t = doc.text;
    int32_t at = offset;
    // An offset just after a word still picks that word: in "cat dog", offset 3 gives [0, 3). With
    // no word on either side the range is the single character there, or empty at the end of the
    // text.
    if (at >= length || !IsWordChar(t[size_t(at)])) {
        if (at > 0 && IsWordChar(t[size_t(at) - 1]))
            --at;
        else
            return select_pair{offset, std::min(offset + 1, length)};
    }
    int32_t b = at, e = at;
    while (b > 0 && IsWordChar(t[size_t(b) - 1])) --b;
    while (e < length && IsWordChar(t[size_t(e)])) ++e;
    return select_pair{b, e};
}

}  // namespace textengine

using textengine::EnsureLayout;

int pgDragSelect(pg_ref pg, const pg_point* point, int16_t verb, int16_t modifiers, int32_t refcon,
                 int16_t auto_scroll) {
    Document* doc = FindDocument(pg);
    if (!doc || !point) return 0;
    EnsureLayout(*doc);
    textengine::DragState& drag = doc->drag;
    // Verb 0 starts a drag and 2 ends it; moves and releases without a start are ignored and leave
    // the selection alone.
    if (verb != 0 && !drag.active) return 0;
    int scrolled = 0;
    if (verb == 1 && auto_scroll) {
        // Leaving the view drags the text after the mouse a line at a time.
        if (point->v < doc->view.top_left.v)
            scrolled = textengine::ScrollBy(pg, *doc, 1, 0);
        else if (point->v >= doc->view.bot_right.v)
            scrolled = textengine::ScrollBy(pg, *doc, -1, 0);
    }
    // Must follow the scrolling above, so that the point is matched with the text now under it.
    int32_t offset = textengine::OffsetAtPoint(*doc, *point, false);
    if (verb == 0) {
        drag.active = 1;
        drag.word = (modifiers & 2) ? 1 : 0;
        select_pair sel = doc->selection;
        // Modifier bit 1 extends the existing selection and bit 2 selects by words. With [10, 20)
        // selected, a click at 13 keeps 20 and a click at 17 keeps 10.
        if (modifiers & 1) {
            // The end of the selection farther from the click stays.
            int32_t keep = offset <= sel.begin ? sel.end
                           : offset >= sel.end ? sel.begin
                                               : (offset - sel.begin < sel.end - offset ? sel.end : sel.begin);
            drag.anchor = select_pair{keep, keep};
        } else if (drag.word) {
            drag.anchor = textengine::WordAt(*doc, offset);
        } else {
            drag.anchor = select_pair{offset, offset};
        }
    }
    select_pair to = drag.word ? textengine::WordAt(*doc, offset) : select_pair{offset, offset};
    // The union with the anchor keeps the word first clicked selected in either direction: anchor
    // [4, 7) dragged back to a word at [0, 3) gives [0, 7).
    select_pair sel{std::min(drag.anchor.begin, to.begin), std::max(drag.anchor.end, to.end)};
    bool changed = sel.begin != doc->selection.begin || sel.end != doc->selection.end;
    doc->selection = sel;
    // A new selection ends the column kept for up and down arrows and drops a look waiting for the
    // next insertion.
    doc->goal_x = -1;
    doc->pending_style = -1;
    if (verb == 2) drag.active = 0;
    // Scrolling above was done without drawing, so movement and selection appear together in one
    // redraw.
    if (changed || scrolled) textengine::Redraw(pg, *doc, 1);
    return scrolled;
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
    // The caller gets the former device back to hand to pgReleaseDrawingDevice, so nested uses
    // unwind in reverse order.
    win::HDC previous = doc->device;
    doc->device = hdc;
    return previous;
}

void pgReleaseDrawingDevice(pg_ref pg, win::HDC previous) {
    if (Document* doc = FindDocument(pg)) doc->device = previous;
}

void pgScroll(pg_ref pg, int16_t h_verb, int16_t v_verb, int16_t draw_mode) {
    if (Document* doc = FindDocument(pg)) textengine::ScrollBy(pg, *doc, v_verb, draw_mode);
}

void pgScrollPixels(pg_ref pg, int32_t h, int32_t v, int16_t draw_mode) {
    Document* doc = FindDocument(pg);
    if (!doc) return;
    EnsureLayout(*doc);
    // Positive v moves towards the start of the text. The 64-bit difference keeps extreme
    // arguments from overflowing before SetScroll applies the real limit.
    textengine::SetScroll(pg, *doc, int32_t(std::clamp<int64_t>(int64_t(doc->scroll_v) - v, 0, INT32_MAX)), draw_mode);
}

int pgGetScrollValues(pg_ref pg, int16_t* h, int16_t* v, int16_t* max_h, int16_t* max_v) {
    Document* doc = FindDocument(pg);
    int32_t value = 0, max = 0;
    if (doc) {
        EnsureLayout(*doc);
        int32_t unit = textengine::ScrollUnit(*doc);
        value = doc->scroll_v / unit;
        // Rounded up, so that passing the maximum to pgSetScrollValues reaches the very end:
        // 100001 pixels at unit 4 give 25001, which is 100004 pixels and is clamped back.
        max = (textengine::MaxScroll(*doc) + unit - 1) / unit;
    }
    if (h) *h = 0;
    if (v) *v = int16_t(value);
    if (max_h) *max_h = 0;
    if (max_v) *max_v = int16_t(max);
    return doc ? 1 : 0;
}

void pgSetScrollValues(pg_ref pg, int16_t h, int16_t v, int16_t align, int16_t draw_mode) {
    Document* doc = FindDocument(pg);
    if (!doc) return;
    EnsureLayout(*doc);
    // Uses the same unit as pgGetScrollValues, so a value read there lands on the same position
    // rounded down to a whole unit.
    textengine::SetScroll(pg, *doc, int32_t(v) * textengine::ScrollUnit(*doc), draw_mode);
}

void pgGetScrollParams(pg_ref pg, int16_t* unit_h, int16_t* unit_v, int16_t* append_h, int16_t* append_v) {
    Document* doc = FindDocument(pg);
    int32_t unit = 1;
    if (doc) {
        EnsureLayout(*doc);
        unit = textengine::ScrollUnit(*doc);
    }
    if (unit_h) *unit_h = 1;
    // At the greatest text height the unit slightly exceeds 16 bits, so it is capped before the
    // cast.
    if (unit_v) *unit_v = int16_t(std::min(unit, 0x7FFF));
    if (append_h) *append_h = 0;
    if (append_v) *append_v = 0;
}

void pgPaginateNow(pg_ref pg, int32_t offset, int16_t use_best_guess) {
    // The whole text is laid out, whatever offset is given.
    if (Document* doc = FindDocument(pg)) EnsureLayout(*doc);
}

int pgScrollToView(pg_ref pg, int32_t offset, int16_t h_extra, int16_t v_extra, int16_t align, int16_t draw_mode) {
    Document* doc = FindDocument(pg);
    if (!doc) return 0;
    EnsureLayout(*doc);
    // A negative offset stands for the end of the selection.
    if (offset < 0) offset = doc->selection.end;
    offset = std::clamp(offset, 0, textengine::TextLength(*doc));
    const Line& line = doc->lines[size_t(textengine::LineIndexAt(*doc, offset, false))];
    const int32_t view = textengine::ViewHeight(*doc);
    const int32_t top = line.top, bottom = line.top + line.height;
    // Scrolls only as far as needed, plus v_extra, and never so far that the extra pushes the line
    // itself out. With a view of 100 at scroll 100 and a line from 300 to 320, an extra of 16
    // gives 236, while 90 would give 310 and is held at the line's top, 300.
    int32_t v = doc->scroll_v;
    if (top < v)
        v = std::max(top - v_extra, bottom - view);
    else if (bottom > v + view)
        v = std::min(bottom - view + v_extra, top);
    else
        return 0;
    return textengine::SetScroll(pg, *doc, v, draw_mode);
}

int32_t pgPtInView(pg_ref pg, const pg_point* point, pg_point* offset_extra) {
    Document* doc = FindDocument(pg);
    if (!doc || !point) return 0;
    EnsureLayout(*doc);
    auto inside = [&](const pg_rect& r) {
        return point->v >= r.top_left.v && point->v < r.bot_right.v && point->h >= r.top_left.h &&
               point->h < r.bot_right.h;
    };
    if (!inside(doc->view) || !inside(doc->page)) return 0;
    int32_t answer = kPgWithinPage;
    int32_t y = point->v - doc->page.top_left.v + doc->scroll_v;
    // The first line's top is 0, so with y not negative the search never returns the first entry,
    // and stepping back one is valid.
    if (y >= 0 && y < textengine::TextHeight(*doc)) {
        auto it = std::upper_bound(doc->lines.begin(), doc->lines.end(), y,
                                   [](int32_t v, const Line& l) { return v < l.top; });
        const Line& line = *(it - 1);
        int32_t x = point->h - doc->page.top_left.h - textengine::LineX(*doc, line);
        // Only ink counts as text: a point over blanks hanging at the line's end is within the
        // page but not within the text.
        if (x >= 0 && x < line.width) answer |= kPgWithinText;
    }
    return answer;
}

int32_t pgPtToChar(pg_ref pg, const pg_point* point, pg_point* offset_extra) {
    Document* doc = FindDocument(pg);
    if (!doc || !point) return 0;
    return textengine::OffsetAtPoint(*doc, *point, true);
}

int32_t pgNumLines(pg_ref pg) {
    Document* doc = FindDocument(pg);
    if (!doc) return 0;
    EnsureLayout(*doc);
    // Includes the empty line after a final CR; an empty text has one line.
    return int32_t(doc->lines.size());
}

int32_t pgOffsetToLineNum(pg_ref pg, int32_t offset, int16_t line_end_has_precedence) {
    Document* doc = FindDocument(pg);
    if (!doc) return 0;
    EnsureLayout(*doc);
    offset = std::clamp(offset, 0, textengine::TextLength(*doc));
    // Line numbers outside the engine start at 1, and pgLineNumToOffset expects the same.
    return textengine::LineIndexAt(*doc, offset, line_end_has_precedence != 0) + 1;
}

void pgLineNumToOffset(pg_ref pg, int32_t line, int32_t* begin, int32_t* end) {
    Document* doc = FindDocument(pg);
    int32_t b = 0, e = 0;
    if (doc) {
        EnsureLayout(*doc);
        // A line number out of range gives 0 for both ends, as an unknown document does. The end
        // of a valid line includes its CR or trailing blanks.
        if (line >= 1 && line <= int32_t(doc->lines.size())) {
            b = doc->lines[size_t(line) - 1].start;
            e = doc->lines[size_t(line) - 1].end;
        }
    }
    if (begin) *begin = b;
    if (end) *end = e;
}

void pgIdle(pg_ref pg) {}

void pgSetAreas(pg_ref pg, shape_ref vis_area, shape_ref page_area, shape_ref exclude_area) {
    Document* doc = FindDocument(pg);
    if (!doc) return;
    pgShapeBounds(vis_area, &doc->view);
    pgShapeBounds(page_area, &doc->page);
    // Only marks the layout; the lines are made again, and the scroll position clamped, at the
    // next call that needs them.
    textengine::NoteReflowAll(*doc);
}

namespace textengine {

void MoveCaret(Document& doc, uint8_t arrow) {
    EnsureLayout(doc);
    const pg_globals* g = doc.globals;
    const select_pair sel = doc.selection;
    const int32_t length = TextLength(doc);
    int32_t caret = sel.end;
    if (arrow == g->left_arrow_char || arrow == g->right_arrow_char) {
        bool left = arrow == g->left_arrow_char;
        // With a selection, left and right collapse it to that edge without moving further.
        if (sel.begin != sel.end)
            caret = left ? sel.begin : sel.end;
        else
            caret = std::clamp(sel.begin + (left ? -1 : 1), 0, length);
        doc.goal_x = -1;
    } else {
        bool up = arrow == g->up_arrow_char;
        int32_t from = up ? sel.begin : sel.end;
        int32_t i = LineIndexAt(doc, from, false);
        const Line& line = doc.lines[size_t(i)];
        // Taken only on the first of a series of vertical moves, so passing through a short line
        // doesn't lose the column. It is measured from the page's left and so includes the line's
        // alignment.
        if (doc.goal_x < 0) doc.goal_x = OffsetX(doc, line, from);
        int32_t j = i + (up ? -1 : 1);
        if (j < 0)
            caret = 0;
        else if (j >= int32_t(doc.lines.size()))
            caret = length;
        else {
            const Line& to = doc.lines[size_t(j)];
            // Undoes the conversion in OffsetAtPoint, so the y found there is the top of the
            // target line, even when that line is scrolled out of view.
            pg_point p{doc.page.top_left.v - doc.scroll_v + to.top, doc.page.top_left.h + doc.goal_x};
            caret = OffsetAtPoint(doc, p, false);
        }
    }
    doc.selection = select_pair{caret, caret};
}

}  // namespace textengine
