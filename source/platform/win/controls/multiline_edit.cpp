// The multi-line edit control. Its text is kept with the control and laid
// out in visual lines: a hard line ends at CR LF (or a lone CR or LF), a
// soft one where a word no longer fits the width. Every change lays the
// whole text out again (a table look-up a character) and repaints only the
// lines that differ, so a keystroke in a full control costs little more
// than the line it lands on.
#include "platform/win/controls/multiline_edit.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/win/controls/clipboard.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/system_look.h"
#include "platform/win/system/memory.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "platform/win/windows/window_internal.h"

namespace win {

namespace {

constexpr int kMargin = 2;
constexpr UINT_PTR kCaretTimer = 0x4D45;
constexpr int kTabChars = 8;
constexpr int kMinThumb = 8;

// Offsets into Edit::text. A hard line has next past end by the length of its line end; a soft
// line and the last line have next equal to end. "ab", CR LF, "cd" gives {0, 2, 4} and {4, 6, 6}.
struct Line {
    int start = 0;  // first character
    int end = 0;    // past the last one shown
    int next = 0;   // where the next line starts (past the line end)
};

// One step back: replacing [pos, pos + inserted) by removed undoes the
// last change.
struct UndoStep {
    bool valid = false;
    int pos = 0;
    int inserted = 0;
    std::string removed;
    bool typing = false;  // typed characters join it
};

// All state of one control. lines is derived from text, the font widths and the client width, so a
// change to one of these must be followed by LayOut before a position is turned into a line or a
// point. anchor and caret are offsets into text and may stand in either order; top is an index
// into lines.
struct Edit {
    std::string text;
    std::vector<Line> lines;
    int anchor = 0, caret = 0;
    int top = 0;
    int limit = kMultiLineEditLimit;
    bool modified = false;
    UndoStep undo;
    HFONT font = 0;
    bool measured = false;
    int widths[256] = {};
    int lineHeight = 16;
    int ascent = 12;
    int tabWidth = 56;
    int wrap = 0;
    bool focused = false;
    bool caretOn = false;
    // -1 means no column is kept, and the next Up or Down takes it from the caret. Otherwise it is
    // a pixel offset from the line's left, so passing through a short line does not lose the
    // column.
    int wantX = -1;  // the column Up and Down keep to
    bool selecting = false;
    bool thumbDrag = false;
    int thumbGrab = 0;
};

// A std::map leaves references to its other entries valid when one is added or erased, so an Edit&
// may be held while a notification creates or destroys another control. The map is allocated once
// and not freed, which keeps it usable during static destruction.
std::map<HWND, Edit>& Edits() {
    static auto* m = new std::map<HWND, Edit>;
    return *m;
}

Edit* FindEdit(HWND hwnd) {
    auto it = Edits().find(hwnd);
    return it == Edits().end() ? nullptr : &it->second;
}

DWORD StyleOf(HWND hwnd) { return DWORD(GetWindowLongPtr(hwnd, GWL_STYLE)); }

// Tells the parent through WM_COMMAND, with the control id in the low word and the code in the
// high word. SendMessage runs the parent's handler before it returns, so the control's state must
// be consistent when this is called.
void Notify(HWND hwnd, WORD code) {
    if (!(StyleOf(hwnd) & WS_CHILD)) return;
    SendMessage(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(hwnd)), code), LPARAM(hwnd));
}

// ---- Geometry ----

int ScrollBarWidth(HWND hwnd) { return (StyleOf(hwnd) & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0; }

RECT ClientOf(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    return r;
}

// Where the text is drawn.
RECT TextArea(HWND hwnd) {
    RECT c = ClientOf(hwnd);
    return RECT{kMargin, 0, std::max<LONG>(kMargin + 1, c.right - ScrollBarWidth(hwnd) - kMargin), c.bottom};
}

RECT ScrollBarArea(HWND hwnd) {
    RECT c = ClientOf(hwnd);
    return RECT{c.right - ScrollBarWidth(hwnd), 0, c.right, c.bottom};
}

// Counts whole lines only, and at least one even in a window lower than a line. A line cut off at
// the bottom has the index top + VisibleLines.
int VisibleLines(HWND hwnd, const Edit& e) {
    return std::max(1, int(TextArea(hwnd).bottom) / std::max(e.lineHeight, 1));
}

int MaxTop(HWND hwnd, const Edit& e) { return std::max(0, int(e.lines.size()) - VisibleLines(hwnd, e)); }

// Caches the font's widths until WM_SETFONT clears measured. Layout, hit testing and drawing all
// use this table, so they agree on where each character stands. If the widths can't be read, 7
// pixels stand in for each.
void Measure(HWND hwnd, Edit& e) {
    if (e.measured) return;
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, e.font ? HGDIOBJ(e.font) : GetStockObject(DEFAULT_GUI_FONT));
    if (!GetCharWidth(dc, 0, 255, e.widths)) std::fill(std::begin(e.widths), std::end(e.widths), 7);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    e.lineHeight = std::max<int>(1, tm.tmHeight);
    e.ascent = tm.tmAscent;
    e.tabWidth = std::max(1, int(tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 7) * kTabChars);
    SelectObject(dc, old);
    DeleteDC(dc);
    (void)hwnd;
    e.measured = true;
}

// A tab reaches to the next multiple of tabWidth, so its width depends on x, the distance from the
// line's start. With tabWidth 56 and x 60 it is (60 / 56 + 1) * 56 - 60 = 52. At a stop already,
// it takes a full tabWidth.
int Advance(const Edit& e, unsigned char c, int x) {
    if (c == '\t') return (x / e.tabWidth + 1) * e.tabWidth - x;
    return e.widths[c];
}

// The width of [from, to) drawn from a line's start at 0.
int WidthOf(const Edit& e, int from, int to) {
    int x = 0;
    for (int i = from; i < to; ++i) x += Advance(e, static_cast<unsigned char>(e.text[size_t(i)]), x);
    return x;
}

// The length of the line end at i: 2 for CR LF, 1 for a lone CR or LF, 0 for none.
int BreakAt(const std::string& t, int i) {
    if (i >= int(t.size())) return 0;
    if (t[size_t(i)] == '\r') return i + 1 < int(t.size()) && t[size_t(i) + 1] == '\n' ? 2 : 1;
    return t[size_t(i)] == '\n' ? 1 : 0;
}

// One paragraph [p, end) into lines; the last of them ends at end and
// goes on at next.
void LayParagraph(const Edit& e, int p, int end, int next, std::vector<Line>* out) {
    const std::string& t = e.text;
    int lineStart = p, x = 0, breakAfter = -1;
    for (int i = p; i < end;) {
        const unsigned char c = static_cast<unsigned char>(t[size_t(i)]);
        if (c == ' ') {
            // Blanks hang past the edge; a line may break after them.
            x += e.widths[c];
            breakAfter = ++i;
            continue;
        }
        const int w = Advance(e, c, x);
        // The test i > lineStart lets a line take at least one character even when that is wider
        // than wrap; without it the loop would not get past such a character.
        if (x + w > e.wrap && i > lineStart) {
            // Breaks after the last blank or tab if the line has one, otherwise in the middle of
            // the word. With widths of 10 and wrap 50, "aaa bbb" overflows at i = 5; breakAfter is
            // 4, so the lines become [0, 4) and [4, 7).
            const int at = breakAfter > lineStart ? breakAfter : i;
            out->push_back(Line{lineStart, at, at});
            lineStart = at;
            breakAfter = -1;
            // The part of the word already passed moves down to the new line, so its width is
            // where that line now stands. i is not advanced: the character that did not fit is
            // tried again there.
            x = WidthOf(e, lineStart, i);
            if (at == i) x = 0;
            continue;
        }
        x += w;
        ++i;
        if (c == '\t') breakAfter = i;
    }
    // Runs for an empty paragraph too, so each paragraph gives at least one line and e.lines is
    // not empty after a layout. Functions such as LineOf and XOf index it without checking.
    out->push_back(Line{lineStart, end, next});
}

// Splits the text at its hard line ends and has LayParagraph wrap each piece. The result may go to
// e.lines itself or to a separate vector, which Relayout uses to compare old and new; wrap is
// updated either way.
void LayOut(HWND hwnd, Edit& e, std::vector<Line>* out) {
    Measure(hwnd, e);
    const RECT area = TextArea(hwnd);
    e.wrap = std::max<int>(1, area.right - area.left);
    out->clear();
    const std::string& t = e.text;
    const int n = int(t.size());
    int p = 0;
    for (;;) {
        int i = p;
        while (i < n && !BreakAt(t, i)) ++i;
        const int len = BreakAt(t, i);
        LayParagraph(e, p, i, i + len, out);
        // A length of 0 means the end of the text was reached, not a line end.
        if (!len) break;
        p = i + len;  // a text ending with a line end has an empty last line
    }
}

int LineOf(const Edit& e, int pos) {
    // The last line starting at or before pos: a position at a soft break
    // belongs to the line it starts.
    auto it = std::upper_bound(e.lines.begin(), e.lines.end(), pos, [](int p, const Line& l) { return p < l.start; });
    return std::max(0, int(it - e.lines.begin()) - 1);
}

int ClampPos(const Edit& e, int pos) {
    pos = std::clamp(pos, 0, int(e.text.size()));
    // Never between the CR and the LF of a line end.
    if (pos > 0 && pos < int(e.text.size()) && e.text[size_t(pos) - 1] == '\r' && e.text[size_t(pos)] == '\n') --pos;
    return pos;
}

// A position inside the line end counts as the end of the shown text, hence the min.
int XOf(const Edit& e, int pos) {
    const Line& l = e.lines[size_t(LineOf(e, pos))];
    return WidthOf(e, l.start, std::min(pos, l.end));
}

// The position in line nearest to x (from the line's left).
int PosInLine(const Edit& e, int line, int x) {
    const Line& l = e.lines[size_t(std::clamp(line, 0, int(e.lines.size()) - 1))];
    int at = 0;
    for (int i = l.start; i < l.end; ++i) {
        const int w = Advance(e, static_cast<unsigned char>(e.text[size_t(i)]), at);
        // Compares with the middle of the character: a point in its left half gives the position
        // before it, one in the right half goes on to the next. With a width of 7 the first 4
        // pixels belong to the left half.
        if (x < at + (w + 1) / 2) return i;
        at += w;
    }
    // A soft line's last position is the next line's first.
    if (l.end == l.next && l.end < int(e.text.size()) && l.end > l.start) return l.end - 1;
    return l.end;
}

int PosFromPoint(HWND hwnd, const Edit& e, int x, int y) {
    // Division rounds toward zero, so a small negative y would give row 0; it is set to -1 to mean
    // the line above the top one. PosInLine then clamps the line to those that exist.
    const int row = y < 0 ? -1 : y / std::max(e.lineHeight, 1);
    return PosInLine(e, e.top + row, x - int(TextArea(hwnd).left));
}

RECT LineRect(HWND hwnd, const Edit& e, int line) {
    const RECT area = TextArea(hwnd);
    const int y = (line - e.top) * e.lineHeight;
    return RECT{0, y, area.right + kMargin, y + e.lineHeight};
}

RECT CaretRect(HWND hwnd, const Edit& e) {
    const RECT area = TextArea(hwnd);
    const int line = LineOf(e, e.caret);
    const int x = int(area.left) + XOf(e, e.caret);
    const int y = (line - e.top) * e.lineHeight;
    return RECT{x, y, x + 1, y + e.lineHeight};
}

// ---- Repainting ----

void InvalidateLines(HWND hwnd, const Edit& e, int from, int to) {
    // to is inclusive, and top + VisibleLines is let through as well so that a line partly visible
    // at the bottom is repainted.
    const int first = std::max(from, e.top), last = std::min(to, e.top + VisibleLines(hwnd, e));
    if (last < first) return;
    RECT r = LineRect(hwnd, e, first);
    r.bottom = LineRect(hwnd, e, last).bottom;
    InvalidateRect(hwnd, &r, FALSE);
}

void InvalidateText(HWND hwnd) {
    RECT r = ClientOf(hwnd);
    InvalidateRect(hwnd, &r, FALSE);
}

void InvalidateSelection(HWND hwnd, const Edit& e, int a, int b) {
    InvalidateLines(hwnd, e, LineOf(e, std::min(a, b)), LineOf(e, std::max(a, b)));
}

void InvalidateCaret(HWND hwnd, const Edit& e) {
    RECT r = CaretRect(hwnd, e);
    InvalidateRect(hwnd, &r, FALSE);
}

// Shows the caret at once and sets the timer again under the same id, which replaces the running
// one. The caret thus stays lit for a full interval after each key or move instead of blinking out
// while it travels.
void RestartBlink(HWND hwnd, Edit& e) {
    if (!e.focused) return;
    e.caretOn = true;
    SetTimer(hwnd, kCaretTimer, kCaretBlinkMs, nullptr);
}

// The callers pass any line they like; the clamp keeps it within the text. The repaint and
// EN_VSCROLL happen only if the top line really changes.
void ScrollTo(HWND hwnd, Edit& e, int top) {
    top = std::clamp(top, 0, MaxTop(hwnd, e));
    if (top == e.top) return;
    e.top = top;
    InvalidateText(hwnd);
    Notify(hwnd, EN_VSCROLL);
}

void ScrollCaretIntoView(HWND hwnd, Edit& e) {
    const int line = LineOf(e, e.caret), shown = VisibleLines(hwnd, e);
    if (line < e.top)
        ScrollTo(hwnd, e, line);
    else if (line >= e.top + shown)
        ScrollTo(hwnd, e, line - shown + 1);
}

// Lays the text out again after a change and repaints the lines that differ.
void Relayout(HWND hwnd, Edit& e, int delta) {
    std::vector<Line> fresh;
    fresh.reserve(e.lines.size() + 4);
    LayOut(hwnd, e, &fresh);
    const std::vector<Line>& old = e.lines;
    size_t first = 0;
    while (first < old.size() && first < fresh.size() && old[first].start == fresh[first].start &&
           old[first].end == fresh[first].end && old[first].next == fresh[first].next)
        ++first;
    size_t same = 0;  // lines at the end that only moved by delta
    // Subtracting first keeps the two runs from overlapping, so no line is counted both as
    // unchanged and as moved.
    while (same < old.size() - first && same < fresh.size() - first) {
        const Line& o = old[old.size() - 1 - same];
        const Line& f = fresh[fresh.size() - 1 - same];
        if (o.start + delta != f.start || o.end + delta != f.end || o.next + delta != f.next) break;
        ++same;
    }
    const bool countChanged = old.size() != fresh.size();
    e.lines.swap(fresh);
    if (first == e.lines.size() && !countChanged) return;
    // With another number of lines, everything below the first difference shifts on the screen.
    // The range then goes past the last line, so that rows which lost their text are cleared too.
    const int last = countChanged ? int(e.lines.size()) + VisibleLines(hwnd, e) : int(e.lines.size() - same) - 1;
    InvalidateLines(hwnd, e, int(first), std::max(int(first), last));
    e.top = std::clamp(e.top, 0, MaxTop(hwnd, e));
}

// ---- Changing the text ----

bool ReadOnly(HWND hwnd) { return (StyleOf(hwnd) & ES_READONLY) != 0; }

// Replaces [a, b) by s as far as the limit lets it, the caret after it.
// False when nothing of s fitted (EN_MAXTEXT).
bool Replace(HWND hwnd, Edit& e, int a, int b, std::string s, bool canUndo, bool typing) {
    a = ClampPos(e, a);
    b = ClampPos(e, b);
    if (a > b) std::swap(a, b);
    // The characters about to be replaced make room for the new ones: with a limit of 10, a text
    // of 8 and 2 selected, 4 may come in. The result can be negative when the limit was lowered
    // below the text's length.
    const int room = e.limit - (int(e.text.size()) - (b - a));
    bool cut = false;
    if (int(s.size()) > room) {
        // A CR LF cut after its first character would leave a lone CR, which is dropped below.
        // Enter with room for just one character therefore inserts nothing.
        s.resize(size_t(std::max(room, 0)));
        // A line end is not split.
        if (!s.empty() && s.back() == '\r') s.pop_back();
        cut = true;
    }
    // With a selection the call goes on even if nothing of s is left: the selection is still
    // removed, true is returned, and EN_MAXTEXT follows after the change.
    if (cut && s.empty() && a == b) {
        Notify(hwnd, EN_MAXTEXT);
        return false;
    }
    if (canUndo) {
        UndoStep& u = e.undo;
        // A typed character joins the last step if it lands right behind what that step inserted.
        // Typing "abc" at 5 gives one step with pos 5 and inserted 3, undone at once. Moving the
        // caret away or typing over a selection starts a new step.
        if (typing && u.valid && u.typing && a == b && u.pos + u.inserted == a) {
            u.inserted += int(s.size());
        } else {
            u.valid = true;
            u.typing = typing;
            u.pos = a;
            u.inserted = int(s.size());
            u.removed = e.text.substr(size_t(a), size_t(b - a));
        }
    }
    // The old caret and selection must be invalidated before the text changes, because their
    // rectangles are worked out from the old text and lines.
    InvalidateCaret(hwnd, e);
    InvalidateSelection(hwnd, e, e.anchor, e.caret);
    e.text.replace(size_t(a), size_t(b - a), s);
    e.modified = true;
    e.anchor = e.caret = a + int(s.size());
    e.wantX = -1;
    // From here on the lines match the text again, which the scrolling and the caret rectangle
    // below depend on. The parent is told last, when it can query a finished state.
    Relayout(hwnd, e, int(s.size()) - (b - a));
    ScrollCaretIntoView(hwnd, e);
    RestartBlink(hwnd, e);
    InvalidateCaret(hwnd, e);
    Notify(hwnd, EN_UPDATE);
    Notify(hwnd, EN_CHANGE);
    if (cut) Notify(hwnd, EN_MAXTEXT);
    return true;
}

int SelStart(const Edit& e) { return std::min(e.anchor, e.caret); }
int SelEnd(const Edit& e) { return std::max(e.anchor, e.caret); }

// Swaps the last change with its opposite: the text taken out becomes the removed part of a new
// step, so a second undo brings it back. For "ab" typed at 3, the new step has pos 3, inserted 0
// and removed "ab".
bool Undo(HWND hwnd, Edit& e) {
    if (!e.undo.valid || ReadOnly(hwnd)) return false;
    UndoStep step = e.undo;
    const int end = std::min(step.pos + step.inserted, int(e.text.size()));
    UndoStep redo;
    redo.valid = true;
    redo.pos = step.pos;
    redo.inserted = int(step.removed.size());
    redo.removed = e.text.substr(size_t(step.pos), size_t(end - step.pos));
    const int saved = e.limit;
    // The limit is raised for the call to the size the text will have afterwards, so that Replace
    // does not cut the restored text when the limit has been lowered since.
    e.limit = std::max(e.limit, int(e.text.size()) - (end - step.pos) + int(step.removed.size()));
    // canUndo is false here, so Replace leaves e.undo alone; the opposite step is stored once the
    // text is back.
    Replace(hwnd, e, step.pos, end, step.removed, false, false);
    e.limit = saved;
    e.anchor = step.pos;
    e.caret = step.pos + int(step.removed.size());
    InvalidateSelection(hwnd, e, e.anchor, e.caret);
    e.undo = redo;
    return true;
}

// Replaces everything and starts afresh: the undo step is dropped because its offsets belong to
// the old text. Neither the limit nor the notifications are handled here; WM_SETTEXT sees to both.
void SetText(HWND hwnd, Edit& e, const char* s) {
    e.text = s ? s : "";
    e.anchor = e.caret = 0;
    e.top = 0;
    e.modified = false;
    e.undo = UndoStep{};
    e.wantX = -1;
    LayOut(hwnd, e, &e.lines);
    InvalidateText(hwnd);
    RestartBlink(hwnd, e);
}

// ---- Selection ----

void Select(HWND hwnd, Edit& e, int anchor, int caret) {
    // Both ends are clamped first, so the comparison below is made with the positions that would
    // really be stored, and an unchanged selection costs no repaint.
    anchor = ClampPos(e, anchor);
    caret = ClampPos(e, caret);
    if (anchor == e.anchor && caret == e.caret) return;
    InvalidateCaret(hwnd, e);
    // The old range is invalidated before the fields change and the new one after, so lines that
    // lose the highlight are redrawn as well as those that gain it.
    InvalidateSelection(hwnd, e, e.anchor, e.caret);
    e.anchor = anchor;
    e.caret = caret;
    InvalidateSelection(hwnd, e, e.anchor, e.caret);
    RestartBlink(hwnd, e);
    InvalidateCaret(hwnd, e);
}

// The caret to pos; with extend the anchor stays where it is.
void MoveCaret(HWND hwnd, Edit& e, int pos, bool extend) {
    Select(hwnd, e, extend ? e.anchor : ClampPos(e, pos), pos);
    ScrollCaretIntoView(hwnd, e);
}

int StepLeft(const Edit& e, int pos) {
    if (pos <= 0) return 0;
    // A CR LF counts as one step, so the caret does not stop between the two and Backspace takes
    // both away.
    if (pos >= 2 && e.text[size_t(pos) - 2] == '\r' && e.text[size_t(pos) - 1] == '\n') return pos - 2;
    return pos - 1;
}

int StepRight(const Edit& e, int pos) {
    const int n = int(e.text.size());
    if (pos >= n) return n;
    return pos + std::max(1, BreakAt(e.text, pos));
}

bool IsWordChar(char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; }

// Passes the blanks and line ends before pos, then the word before them: from the end of "one two
// " it stops at 4. WordRight mirrors it by passing the word first, so from 0 it stops at 4 as
// well.
int WordLeft(const Edit& e, int pos) {
    while (pos > 0 && !IsWordChar(e.text[size_t(pos) - 1])) pos = StepLeft(e, pos);
    while (pos > 0 && IsWordChar(e.text[size_t(pos) - 1])) --pos;
    return pos;
}

int WordRight(const Edit& e, int pos) {
    const int n = int(e.text.size());
    while (pos < n && IsWordChar(e.text[size_t(pos)])) ++pos;
    while (pos < n && !IsWordChar(e.text[size_t(pos)])) pos = StepRight(e, pos);
    return pos;
}

// ---- Clipboard ----

void Copy(HWND hwnd, const Edit& e) {
    // A password control gives nothing to the clipboard.
    if (SelStart(e) == SelEnd(e) || (StyleOf(hwnd) & ES_PASSWORD)) return;
    const std::string s = e.text.substr(size_t(SelStart(e)), size_t(SelEnd(e) - SelStart(e)));
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, s.size() + 1);
    if (!block) return;
    if (char* p = static_cast<char*>(GlobalLock(block))) {
        std::memcpy(p, s.c_str(), s.size() + 1);
        GlobalUnlock(block);
    }
    if (OpenClipboard(hwnd)) {
        EmptyClipboard();
        // Once SetClipboardData succeeds the clipboard owns the block and it must not be freed
        // here. When that fails, or the clipboard can't be opened, the block is still ours to
        // free.
        if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
        CloseClipboard();
    } else {
        GlobalFree(block);
    }
}

void Paste(HWND hwnd, Edit& e) {
    if (ReadOnly(hwnd) || !OpenClipboard(hwnd)) return;
    std::string s;
    if (HGLOBAL block = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(block))) {
            // The length is bounded by the block's size, since the data in it need not end with a
            // NUL.
            s.assign(p, strnlen(p, GlobalSize(block)));
            GlobalUnlock(block);
        }
    }
    // The clipboard is closed before Replace runs, because Replace notifies the parent, whose
    // handler could want to open it itself.
    CloseClipboard();
    if (!s.empty()) Replace(hwnd, e, SelStart(e), SelEnd(e), s, true, false);
}

void Clear(HWND hwnd, Edit& e) {
    if (!ReadOnly(hwnd) && SelStart(e) != SelEnd(e)) Replace(hwnd, e, SelStart(e), SelEnd(e), "", true, false);
}

// ---- Keys ----

bool Held(int vk) { return GetKeyState(vk) < 0; }

void OnKeyDown(HWND hwnd, Edit& e, int vk) {
    const bool shift = Held(VK_SHIFT), ctrl = Held(VK_CONTROL);
    const int line = LineOf(e, e.caret);
    // Without Shift, Left or Right on a selection goes to its near edge and no further. With "bcd"
    // selected in "abcde", Left puts the caret at 1, not at 0.
    const bool collapse = !shift && e.anchor != e.caret;
    auto upDown = [&](int lines) {
        if (e.wantX < 0) e.wantX = XOf(e, e.caret);
        const int keep = e.wantX;
        // line was taken before any scrolling and counts from the start of the text, so Page Up
        // and Page Down can scroll first and still move the caret by the full page from where it
        // was.
        const int to = std::clamp(line + lines, 0, int(e.lines.size()) - 1);
        MoveCaret(hwnd, e, PosInLine(e, to, keep), shift);
        e.wantX = keep;
    };
    switch (vk) {
    case VK_LEFT:
        e.wantX = -1;
        if (collapse && !ctrl) return MoveCaret(hwnd, e, SelStart(e), false);
        return MoveCaret(hwnd, e, ctrl ? WordLeft(e, e.caret) : StepLeft(e, e.caret), shift);
    case VK_RIGHT:
        e.wantX = -1;
        if (collapse && !ctrl) return MoveCaret(hwnd, e, SelEnd(e), false);
        return MoveCaret(hwnd, e, ctrl ? WordRight(e, e.caret) : StepRight(e, e.caret), shift);
    case VK_UP: return upDown(-1);
    case VK_DOWN: return upDown(1);
    case VK_PRIOR:
    case VK_NEXT: {
        // A page is one line short of the visible ones, so with 10 lines shown it moves 9 and one
        // line stays in view for orientation.
        const int page = std::max(1, VisibleLines(hwnd, e) - 1) * (vk == VK_PRIOR ? -1 : 1);
        ScrollTo(hwnd, e, e.top + page);
        return upDown(page);
    }
    case VK_HOME: e.wantX = -1; return MoveCaret(hwnd, e, ctrl ? 0 : e.lines[size_t(line)].start, shift);
    case VK_END: e.wantX = -1; return MoveCaret(hwnd, e, ctrl ? int(e.text.size()) : e.lines[size_t(line)].end, shift);
    case VK_DELETE:
        if (ReadOnly(hwnd)) return;
        if (shift) {
            Copy(hwnd, e);
            return Clear(hwnd, e);
        }
        if (e.anchor != e.caret) return Clear(hwnd, e);
        if (e.caret < int(e.text.size())) Replace(hwnd, e, e.caret, StepRight(e, e.caret), "", true, false);
        return;
    case VK_INSERT:
        if (ctrl) return Copy(hwnd, e);
        if (shift) return Paste(hwnd, e);
        return;
    default: return;
    }
}

// Control codes come first, ahead of the read-only test, because select all and copy work in a
// read-only control too; Paste, Clear and Undo each test for it themselves.
void OnChar(HWND hwnd, Edit& e, unsigned char c) {
    switch (c) {
    case 1: Select(hwnd, e, 0, int(e.text.size())); return;  // Ctrl+A
    case 3: Copy(hwnd, e); return;                           // Ctrl+C
    case 22: Paste(hwnd, e); return;                         // Ctrl+V
    case 24:                                                 // Ctrl+X
        Copy(hwnd, e);
        Clear(hwnd, e);
        return;
    case 26: Undo(hwnd, e); return;  // Ctrl+Z
    default: break;
    }
    if (ReadOnly(hwnd)) return;
    if (c == VK_BACK) {
        if (e.anchor != e.caret) return Clear(hwnd, e);
        if (e.caret > 0) Replace(hwnd, e, StepLeft(e, e.caret), e.caret, "", true, false);
        return;
    }
    if (c == '\r') {
        // Enter is stored as CR LF and counts as typing, so a single undo can take back several
        // typed lines.
        Replace(hwnd, e, SelStart(e), SelEnd(e), "\r\n", true, true);
        return;
    }
    // Other control codes insert nothing, among them a lone LF; a tab is the exception.
    if (c < 32 && c != '\t') return;
    Replace(hwnd, e, SelStart(e), SelEnd(e), std::string(1, char(c)), true, true);
}

// ---- The scroll bar ----

struct Bar {
    RECT up, down, track, thumb;
    bool hasThumb = false;
};

// Works the bar out anew from the layout and top, so painting and hit testing share one geometry.
// The arrows shrink to half the bar's height in a low window.
Bar BarOf(HWND hwnd, const Edit& e) {
    Bar b;
    const RECT r = ScrollBarArea(hwnd);
    const int arrow = std::min<int>(GetSystemMetrics(SM_CYVSCROLL), int(r.bottom - r.top) / 2);
    b.up = RECT{r.left, r.top, r.right, r.top + arrow};
    b.down = RECT{r.left, r.bottom - arrow, r.right, r.bottom};
    b.track = RECT{r.left, b.up.bottom, r.right, b.down.top};
    const int total = int(e.lines.size()), shown = VisibleLines(hwnd, e);
    const int trackH = int(b.track.bottom - b.track.top);
    if (total > shown && trackH > kMinThumb) {
        // The thumb has the visible share of the track, but at least kMinThumb. With a track of
        // 100, 40 lines and 10 shown it is 25 high; top 15 of at most 30 puts it 75 * 15 / 30 = 37
        // pixels below the track's start.
        const int h = std::max(kMinThumb, trackH * shown / total);
        const int range = std::max(1, MaxTop(hwnd, e));
        const int y = int(b.track.top) + (trackH - h) * e.top / range;
        b.thumb = RECT{r.left, y, r.right, y + h};
        b.hasThumb = true;
    }
    return b;
}

void FillSys(HDC dc, const RECT& r, int color) {
    HBRUSH brush = CreateSolidBrush(GetSysColor(color));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void RaisedBox(HDC dc, const RECT& r) {
    FillSys(dc, r, COLOR_BTNFACE);
    FillSys(dc, RECT{r.left, r.top, r.right, r.top + 1}, COLOR_BTNHIGHLIGHT);
    FillSys(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, COLOR_BTNHIGHLIGHT);
    FillSys(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, COLOR_BTNSHADOW);
    FillSys(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, COLOR_BTNSHADOW);
}

// A small triangle pointing up or down in the box.
void Arrow(HDC dc, const RECT& box, bool up, bool enabled) {
    // Four rows of 1, 3, 5 and 7 pixels, counted from the tip: downward from it for an up arrow,
    // upward for a down arrow.
    const int cx = int(box.left + box.right) / 2, cy = int(box.top + box.bottom) / 2;
    for (int k = 0; k < 4; ++k) {
        const int y = up ? cy - 2 + k : cy + 1 - k;
        FillSys(dc, RECT{cx - k, y, cx + k + 1, y + 1}, enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    }
}

void PaintScrollBar(HWND hwnd, HDC dc, const Edit& e) {
    if (!ScrollBarWidth(hwnd)) return;
    const Bar b = BarOf(hwnd, e);
    FillSys(dc, b.track, COLOR_SCROLLBAR);
    RaisedBox(dc, b.up);
    RaisedBox(dc, b.down);
    Arrow(dc, b.up, true, b.hasThumb);
    Arrow(dc, b.down, false, b.hasThumb);
    if (b.hasThumb) RaisedBox(dc, b.thumb);
}

bool InRect(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

void OnScroll(HWND hwnd, Edit& e, WPARAM code, int thumbTop) {
    const int page = std::max(1, VisibleLines(hwnd, e) - 1);
    switch (code) {
    case SB_LINEUP: ScrollTo(hwnd, e, e.top - 1); break;
    case SB_LINEDOWN: ScrollTo(hwnd, e, e.top + 1); break;
    case SB_PAGEUP: ScrollTo(hwnd, e, e.top - page); break;
    case SB_PAGEDOWN: ScrollTo(hwnd, e, e.top + page); break;
    case SB_TOP: ScrollTo(hwnd, e, 0); break;
    case SB_BOTTOM: ScrollTo(hwnd, e, MaxTop(hwnd, e)); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: ScrollTo(hwnd, e, thumbTop); break;
    default: break;
    }
}

// The top line for a thumb whose top edge is at y.
int TopForThumb(HWND hwnd, const Edit& e, int y) {
    const Bar b = BarOf(hwnd, e);
    const int room = int(b.track.bottom - b.track.top) - int(b.thumb.bottom - b.thumb.top);
    if (room <= 0) return e.top;
    // The reverse of the thumb position in BarOf, with half of room added to round to the nearest
    // line. With room 75 and at most 30 as top, 37 pixels give (37 * 30 + 37) / 75 = 15.
    return (std::clamp(y - int(b.track.top), 0, room) * MaxTop(hwnd, e) + room / 2) / room;
}

// True means the press fell on the bar and is used up, even if there was nothing to scroll, so
// that the caller does not move the caret.
bool OnScrollBarPress(HWND hwnd, Edit& e, int x, int y) {
    if (!ScrollBarWidth(hwnd) || !InRect(ScrollBarArea(hwnd), x, y)) return false;
    const Bar b = BarOf(hwnd, e);
    if (InRect(b.up, x, y))
        OnScroll(hwnd, e, SB_LINEUP, 0);
    else if (InRect(b.down, x, y))
        OnScroll(hwnd, e, SB_LINEDOWN, 0);
    else if (b.hasThumb && InRect(b.thumb, x, y)) {
        e.thumbDrag = true;
        // Remembers how far below the thumb's top edge it was gripped; the drag subtracts this, so
        // the thumb does not jump under the pointer.
        e.thumbGrab = y - int(b.thumb.top);
        SetCapture(hwnd);
    } else if (b.hasThumb)
        OnScroll(hwnd, e, y < b.thumb.top ? SB_PAGEUP : SB_PAGEDOWN, 0);
    return true;
}

// ---- Drawing ----

void DrawRun(HDC dc, const Edit& e, int from, int to, int* x, int y, int left) {
    // Tabs move the pen; the characters between them go out as one run.
    int i = from;
    while (i < to) {
        if (e.text[size_t(i)] == '\t') {
            *x += Advance(e, '\t', *x);
            ++i;
            continue;
        }
        int j = i;
        int w = 0;
        while (j < to && e.text[size_t(j)] != '\t') w += e.widths[static_cast<unsigned char>(e.text[size_t(j++)])];
        // The pen position *x is counted from the line's start and carried on from one call to the
        // next. Tabs in a later part of the line therefore reach the same stops as in the layout.
        TextOut(dc, left + *x, y, e.text.data() + i, j - i);
        *x += w;
        i = j;
    }
}

void PaintLine(HWND hwnd, HDC dc, const Edit& e, int line, bool showSelection) {
    const RECT r = LineRect(hwnd, e, line);
    FillSys(dc, r, COLOR_WINDOW);
    if (line < 0 || line >= int(e.lines.size())) return;
    const Line& l = e.lines[size_t(line)];
    const int left = int(TextArea(hwnd).left);
    // The line is drawn in three runs: before, inside and after the selection. Clamping to the
    // line leaves an empty middle where the selection misses it, and with the selection hidden the
    // first run draws the whole line.
    int a = showSelection ? std::clamp(SelStart(e), l.start, l.end) : l.end;
    int b = showSelection ? std::clamp(SelEnd(e), l.start, l.end) : l.end;
    // A selected line end shows as a little room after the line.
    const bool endSelected = showSelection && SelStart(e) <= l.end && SelEnd(e) > l.end && l.next > l.end;
    int x = 0;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    DrawRun(dc, e, l.start, a, &x, int(r.top), left);
    if (b > a || endSelected) {
        const int x0 = x;
        // Both widths are measured from the line's start rather than from a to b, since a tab
        // inside the selection depends on its place in the line.
        const int x1 = x0 + WidthOf(e, l.start, b) - WidthOf(e, l.start, a) + (endSelected ? e.widths[size_t(' ')] : 0);
        // The highlight goes in before its text, which is drawn with a transparent background and
        // would otherwise be covered.
        FillSys(dc, RECT{left + x0, r.top, left + x1, r.bottom}, COLOR_HIGHLIGHT);
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        DrawRun(dc, e, a, b, &x, int(r.top), left);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    }
    DrawRun(dc, e, b, l.end, &x, int(r.top), left);
}

void Paint(HWND hwnd, Edit& e) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    Measure(hwnd, e);
    HGDIOBJ oldFont = SelectObject(dc, e.font ? HGDIOBJ(e.font) : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    const RECT text = TextArea(hwnd);
    const RECT client = ClientOf(hwnd);
    // Keeps long blanks and the text off the scroll bar's strip. The clip is lifted again before
    // the bar itself is painted.
    IntersectClipRect(dc, 0, 0, client.right - ScrollBarWidth(hwnd), client.bottom);
    // Without the focus the selection is kept but not shown, unless the style asks for it.
    const bool showSelection = e.focused || (StyleOf(hwnd) & ES_NOHIDESEL);
    const int h = std::max(e.lineHeight, 1);
    const int first = e.top + std::max(0, int(ps.rcPaint.top) / h);
    const int last = e.top + std::min(int(text.bottom), int(ps.rcPaint.bottom) - 1) / h;
    // last may lie past the end of the text; PaintLine then only fills the row, which clears what
    // stood there.
    for (int line = first; line <= last; ++line) PaintLine(hwnd, dc, e, line, showSelection);
    if (e.focused && e.caretOn) {
        RECT caret = CaretRect(hwnd, e);
        // The caret inverts the pixels of a line just redrawn. To hide it, its rectangle is
        // invalidated and the line painted again without it.
        InvertRect(dc, &caret);
    }
    SelectClipRgn(dc, 0);
    PaintScrollBar(hwnd, dc, e);
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

// ---- Messages that answer from the layout ----

LRESULT LineFromChar(const Edit& e, WPARAM wp) {
    // A negative value means the selection's start here, whereas LineIndex and LineLength take the
    // caret. A large value is capped before it becomes an int, so it can't turn negative.
    const int pos = intptr_t(wp) < 0 ? SelStart(e) : ClampPos(e, int(std::min<WPARAM>(wp, 0x7FFFFFFF)));
    return LineOf(e, pos);
}

LRESULT LineIndex(const Edit& e, WPARAM wp) {
    if (intptr_t(wp) < 0) return e.lines[size_t(LineOf(e, e.caret))].start;
    if (wp >= e.lines.size()) return -1;
    return e.lines[wp].start;
}

LRESULT LineLength(const Edit& e, WPARAM wp) {
    const int pos = intptr_t(wp) < 0 ? e.caret : ClampPos(e, int(std::min<WPARAM>(wp, 0x7FFFFFFF)));
    const Line& l = e.lines[size_t(LineOf(e, pos))];
    return l.end - l.start;
}

// The line's text into the buffer whose first word holds its size; no NUL.
LRESULT GetLine(const Edit& e, WPARAM wp, LPARAM lp) {
    char* out = reinterpret_cast<char*>(lp);
    if (!out || wp >= e.lines.size()) return 0;
    WORD size = 0;
    // The size is read before the text is copied, as the text overwrites the same bytes. A shorter
    // buffer gets only the start of the line.
    std::memcpy(&size, out, sizeof size);
    const Line& l = e.lines[wp];
    const size_t n = std::min<size_t>(size, size_t(l.end - l.start));
    std::memcpy(out, e.text.data() + l.start, n);
    return LRESULT(n);
}

}  // namespace

namespace detail {

LRESULT MultiLineEditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        // A window id may come again: what an earlier control kept is forgotten.
        Edit& fresh = Edits()[hwnd] = Edit{};
        auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
        if (cs && cs->lpszName && std::strlen(cs->lpszName) <= size_t(fresh.limit)) fresh.text = cs->lpszName;
        LayOut(hwnd, fresh, &fresh.lines);
        return TRUE;
    }
    Edit* ep = FindEdit(hwnd);
    if (!ep) return DefWindowProc(hwnd, msg, wp, lp);
    Edit& e = *ep;
    switch (msg) {
    case WM_NCDESTROY:
        KillTimer(hwnd, kCaretTimer);
        Edits().erase(hwnd);
        return 0;
    case WM_SETTEXT: {
        const char* s = reinterpret_cast<const char*>(lp);
        // A text over the limit is refused as a whole, with the old one left in place, unlike
        // Replace, which takes as much as fits.
        if (s && std::strlen(s) > size_t(e.limit)) return FALSE;
        SetText(hwnd, e, s);
        Notify(hwnd, EN_UPDATE);
        Notify(hwnd, EN_CHANGE);
        return TRUE;
    }
    case WM_GETTEXT: {
        char* out = reinterpret_cast<char*>(lp);
        if (!out || wp == 0) return 0;
        const size_t n = std::min(e.text.size(), size_t(wp) - 1);
        std::memcpy(out, e.text.data(), n);
        out[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: return LRESULT(e.text.size());
    case WM_SETFONT:
        e.font = HFONT(wp);
        // The widths must be measured again, or LayOut would wrap the text by the old font.
        e.measured = false;
        LayOut(hwnd, e, &e.lines);
        if (lp) InvalidateText(hwnd);
        return 0;
    case WM_GETFONT: return LRESULT(e.font);
    case WM_SIZE:
        // The wrap width follows the client width, so lines may split or join, and top may have to
        // come back within the new number of lines.
        LayOut(hwnd, e, &e.lines);
        e.top = std::clamp(e.top, 0, MaxTop(hwnd, e));
        InvalidateText(hwnd);
        return 0;
    // Nothing is erased, because PaintLine fills each row's background itself; this spares a
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(hwnd, e); return 0;
    case WM_SETFOCUS:
        e.focused = true;
        RestartBlink(hwnd, e);
        InvalidateText(hwnd);
        Notify(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        e.focused = false;
        e.caretOn = false;
        KillTimer(hwnd, kCaretTimer);
        InvalidateText(hwnd);
        Notify(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_TIMER:
        if (wp != kCaretTimer) return DefWindowProc(hwnd, msg, wp, lp);
        e.caretOn = e.focused && !e.caretOn;
        InvalidateCaret(hwnd, e);
        return 0;
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS;
    case WM_KEYDOWN: OnKeyDown(hwnd, e, int(wp)); return 0;
    case WM_CHAR: OnChar(hwnd, e, static_cast<unsigned char>(wp)); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
        if (GetFocus() != hwnd) SetFocus(hwnd);
        // SetFocus sends messages to the parent and to the window that loses the focus, and a
        // handler may have destroyed this control. Its entry is looked up again before e is used.
        if (!(ep = FindEdit(hwnd))) return 0;
        if (OnScrollBarPress(hwnd, e, x, y)) return 0;
        const int pos = PosFromPoint(hwnd, e, x, y);
        e.wantX = -1;
        if (msg == WM_LBUTTONDBLCLK) {
            int a = pos, b = pos;
            while (a > 0 && IsWordChar(e.text[size_t(a) - 1])) --a;
            while (b < int(e.text.size()) && IsWordChar(e.text[size_t(b)])) ++b;
            Select(hwnd, e, a, b);
            return 0;
        }
        MoveCaret(hwnd, e, pos, (wp & MK_SHIFT) != 0);
        e.selecting = true;
        SetCapture(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE: {
        const int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
        if (e.thumbDrag) {
            OnScroll(hwnd, e, SB_THUMBTRACK, TopForThumb(hwnd, e, y - e.thumbGrab));
        } else if (e.selecting) {
            // Past the top or the bottom the text scrolls a line.
            if (y < 0) ScrollTo(hwnd, e, e.top - 1);
            // The scrolling takes place on mouse moves only; the y clamped below then picks a
            // visible row, so the selection grows by the line that came in.
            if (y >= TextArea(hwnd).bottom) ScrollTo(hwnd, e, e.top + 1);
            const int clampedY = std::clamp(y, 0, std::max(0, int(TextArea(hwnd).bottom) - 1));
            Select(hwnd, e, e.anchor, PosFromPoint(hwnd, e, x, clampedY));
        }
        return 0;
    }
    case WM_LBUTTONUP:
    // Another window taking the capture ends the drag just as a release does; otherwise later
    // moves would go on selecting or scrolling.
    case WM_CAPTURECHANGED:
        e.selecting = false;
        e.thumbDrag = false;
        if (msg == WM_LBUTTONUP && GetCapture() == hwnd) ReleaseCapture();
        return 0;
    case WM_VSCROLL: OnScroll(hwnd, e, LOWORD(wp), HIWORD(wp)); return 0;
    case EM_SCROLL: {
        const int before = e.top;
        OnScroll(hwnd, e, wp, 0);
        // Answers the lines really scrolled, which the ends of the text may make fewer than asked,
        // with 1 in the high word.
        return MAKELONG(WORD(e.top - before), 1);
    }
    case EM_LINESCROLL: ScrollTo(hwnd, e, e.top + int(lp)); return TRUE;
    case EM_SCROLLCARET: ScrollCaretIntoView(hwnd, e); return TRUE;
    case EM_GETFIRSTVISIBLELINE: return e.top;
    case EM_GETSEL: {
        const int a = SelStart(e), b = SelEnd(e);
        if (wp) *reinterpret_cast<DWORD*>(wp) = DWORD(a);
        if (lp) *reinterpret_cast<DWORD*>(lp) = DWORD(b);
        // The two pointers get the full positions; the packed result holds 16 bits each, so larger
        // ones are given as 65535.
        return MAKELONG(WORD(std::min(a, 0xFFFF)), WORD(std::min(b, 0xFFFF)));
    }
    case EM_SETSEL: {
        const int n = int(e.text.size());
        const int a = int(intptr_t(wp)), b = int(lp);
        if (a < 0) {
            Select(hwnd, e, e.caret, e.caret);
            return 0;
        }
        // wp becomes the anchor and lp the caret, and a negative or too large lp means the end of
        // the text: 0 and -1 select everything. A negative wp, handled above, only drops the
        // selection.
        Select(hwnd, e, std::min(a, n), b < 0 || b > n ? n : b);
        e.wantX = -1;
        return 0;
    }
    case EM_REPLACESEL: {
        // A read-only control takes text from its program all the same.
        const char* s = reinterpret_cast<const char*>(lp);
        Replace(hwnd, e, SelStart(e), SelEnd(e), s ? s : "", wp != 0, false);
        return 0;
    }
    case EM_GETMODIFY: return e.modified ? TRUE : FALSE;
    case EM_SETMODIFY: e.modified = wp != 0; return 0;
    case EM_GETLINECOUNT: return LRESULT(e.lines.size());
    case EM_LINEINDEX: return LineIndex(e, wp);
    case EM_LINEFROMCHAR: return LineFromChar(e, wp);
    case EM_LINELENGTH: return LineLength(e, wp);
    case EM_GETLINE: return GetLine(e, wp, lp);
    // 0 or a value above the maximum sets the maximum. Text already longer than a new limit is
    // kept; the limit acts on what comes in later.
    case EM_LIMITTEXT: e.limit = wp == 0 || wp > WPARAM(kMultiLineEditLimit) ? kMultiLineEditLimit : int(wp); return 0;
    case EM_GETLIMITTEXT: return e.limit;
    case EM_GETRECT:
        if (lp) *reinterpret_cast<RECT*>(lp) = TextArea(hwnd);
        return 0;
    case EM_CANUNDO: return e.undo.valid ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO: return Undo(hwnd, e) ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER: e.undo = UndoStep{}; return 0;
    case WM_CUT:
        Copy(hwnd, e);
        Clear(hwnd, e);
        return 0;
    case WM_COPY: Copy(hwnd, e); return 0;
    case WM_PASTE: Paste(hwnd, e); return 0;
    case WM_CLEAR: Clear(hwnd, e); return 0;
    default: return DefWindowProc(hwnd, msg, wp, lp);
    }
}

// Drops the state of all controls at once. A window that still exists then has no entry, and its
// messages go to DefWindowProc.
void ResetMultiLineEdits() { Edits().clear(); }

}  // namespace detail

namespace testing {

bool MultiLineCaret(HWND edit, RECT* rect, bool* shown) {
    Edit* e = FindEdit(edit);
    if (!e) return false;
    if (rect) *rect = CaretRect(edit, *e);
    if (shown) *shown = e->focused && e->caretOn;
    return true;
}

}  // namespace testing

}  // namespace win
