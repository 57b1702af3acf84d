/*
 * Brings the source image into the window in a geometric order: strips, diagonals, slats, bars,
 * rings, blocks, or a zoom from a button. The paced effects read the target from
 * TransitionState.rect, cut it into pieces, announce the step count to BeginTransitionSteps, then
 * alternate copies with Step, so count and loop must be changed together. Copies keep each pixel
 * at its own place, so pieces that overlap only repaint the same picture. The zooms instead draw
 * XOR outlines straight on TransitionState.dc with their own timing and leave the picture to
 * TransitionFastest.
 */
#include "display/transition_geometric.h"

#include <algorithm>
#include <cmath>

#include "display/transition.h"
#include "host/ticks.h"
#include "media/sound_player.h"
#include "objects/button_actions.h"
#include "platform/win/system/clock.h"
#include "platform/win/drawing/gdi.h"

// Column (0 to 15) and row (0 to 9) of each block, in drawing order. All 160 cells occur; {0, 0}
// is listed twice and {15, 3} three times, which makes 163 entries. Dropping a cell would leave a
// hole in the revealed picture.
const uint8_t BlockOrder[163][2] = {
    {15, 3}, {0, 8},  {4, 8},  {3, 3},  {5, 8},  {8, 0},  {15, 5}, {14, 8}, {0, 0},  {3, 2},  {10, 7}, {9, 5},  {0, 9},
    {13, 8}, {7, 6},  {1, 0},  {8, 9},  {12, 1}, {14, 9}, {9, 2},  {8, 6},  {14, 3}, {4, 0},  {5, 1},  {11, 9}, {11, 7},
    {13, 5}, {15, 4}, {9, 7},  {10, 8}, {13, 3}, {7, 0},  {5, 2},  {1, 4},  {7, 2},  {9, 4},  {11, 5}, {14, 4}, {14, 6},
    {3, 9},  {3, 0},  {7, 7},  {2, 9},  {14, 0}, {2, 1},  {4, 2},  {14, 5}, {2, 7},  {2, 4},  {10, 5}, {1, 6},  {5, 9},
    {9, 6},  {6, 4},  {6, 0},  {9, 3},  {7, 5},  {12, 3}, {8, 2},  {3, 8},  {11, 8}, {10, 2}, {7, 9},  {6, 2},  {13, 1},
    {5, 5},  {13, 9}, {14, 7}, {11, 0}, {13, 4}, {2, 8},  {0, 0},  {9, 1},  {5, 7},  {4, 9},  {15, 0}, {11, 6}, {11, 1},
    {2, 2},  {4, 5},  {3, 4},  {4, 6},  {13, 0}, {3, 7},  {1, 2},  {6, 6},  {2, 6},  {10, 6}, {14, 1}, {6, 7},  {12, 7},
    {1, 8},  {12, 8}, {1, 3},  {9, 9},  {15, 8}, {11, 4}, {10, 9}, {12, 4}, {1, 7},  {4, 1},  {12, 2}, {7, 3},  {13, 7},
    {5, 6},  {8, 1},  {6, 9},  {10, 0}, {1, 5},  {5, 0},  {6, 5},  {5, 4},  {4, 4},  {9, 8},  {1, 1},  {8, 7},  {8, 5},
    {0, 1},  {3, 6},  {8, 8},  {8, 4},  {10, 1}, {0, 2},  {11, 2}, {4, 3},  {9, 0},  {3, 1},  {1, 9},  {6, 8},  {6, 3},
    {8, 3},  {12, 6}, {10, 3}, {0, 6},  {7, 1},  {12, 0}, {0, 7},  {13, 2}, {2, 5},  {15, 6}, {14, 2}, {6, 1},  {15, 7},
    {11, 3}, {15, 1}, {7, 4},  {5, 3},  {4, 7},  {13, 6}, {0, 5},  {3, 5},  {12, 9}, {2, 0},  {12, 5}, {0, 4},  {7, 8},
    {10, 4}, {15, 3}, {2, 3},  {0, 3},  {15, 9}, {15, 3}, {15, 2},
};

namespace {

const win::RECT& Rect() { return TransitionState.rect; }

void Copy(int left, int top, int right, int bottom, win::HBITMAP source) {
    win::RECT r{left, top, right, bottom};
    CopyTransitionRect(&r, source);
}
// The range is half-open: to is the first column not copied, so a strip can start where the
// previous one ended.
void Columns(int from, int to, win::HBITMAP source) { Copy(from, Rect().top, to, Rect().bottom, source); }
void Rows(int from, int to, win::HBITMAP source) { Copy(Rect().left, from, Rect().right, to, source); }

void Step() { TransitionStep(TransitionState.fade); }

int Trunc(float v) { return int(v); }

// n strips of s pixels: one-pixel strips under 64, else 64 of size / parts.
struct Strips {
    int n;
    float s;
};
// s stays fractional and callers truncate k * s and (k + 1) * s, so neighbouring strips share an
// edge and rounding never adds up. 100 pixels with limit 64 give s = 1.5625 and strips 0-1, 1-3,
// 3-4, ending at exactly 100. A size of 0 gives no strips, so the loops do not run.
Strips Split(int size, int limit) {
    if (size < limit) return Strips{size, 1.0f};
    return Strips{limit, float(size) / float(limit)};
}

enum class Wipe { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

void RunWipe(Wipe kind, win::HBITMAP source) {
    const win::RECT r = Rect();
    bool columns = kind == Wipe::LeftToRight || kind == Wipe::RightToLeft;
    Strips st = Split(columns ? r.right - r.left : r.bottom - r.top, 64);
    BeginTransitionSteps(int16_t(st.n));
    for (int k = 0; k < st.n; ++k) {
        int a = Trunc(float(k) * st.s), b = Trunc(float(k + 1) * st.s);
        // a is the edge nearer the starting side and b the farther one, so the mirrored directions
        // swap them to keep left < right and top < bottom. At 640 pixels wide, the first
        // right-to-left strip is right - 10 to right.
        switch (kind) {
        case Wipe::LeftToRight: Columns(r.left + a, r.left + b, source); break;
        case Wipe::RightToLeft: Columns(r.right - b, r.right - a, source); break;
        case Wipe::BottomToTop: Rows(r.bottom - b, r.bottom - a, source); break;
        case Wipe::TopToBottom: Rows(r.top + a, r.top + b, source); break;
        }
        Step();
    }
}

// Each step adds one full-width row strip and one full-height column strip, so the old picture
// shrinks towards a corner: the top left when right is true, the bottom right otherwise. Always 64
// steps; below 64 pixels some strips come out empty.
void RunDiagonal(bool right, win::HBITMAP source) {
    const win::RECT r = Rect();
    float dx = float(r.right - r.left) / 64, dy = float(r.bottom - r.top) / 64;
    BeginTransitionSteps(64);
    for (int k = 0; k < 64; ++k) {
        int y0 = Trunc(float(k) * dy), y1 = Trunc(float(k + 1) * dy);
        int x0 = Trunc(float(k) * dx), x1 = Trunc(float(k + 1) * dx);
        if (right) {
            Rows(r.bottom - y1, r.bottom - y0, source);
            Columns(r.right - x1, r.right - x0, source);
        } else {
            Rows(r.top + y0, r.top + y1, source);
            Columns(r.left + x0, r.left + x1, source);
        }
        Step();
    }
}

// Barn (columns) and mouth (rows) splits.
void RunSplit(bool columns, bool open, win::HBITMAP source) {
    const win::RECT r = Rect();
    int start = columns ? r.left : r.top, end = columns ? r.right : r.bottom;
    // Both halves move together, so only half the extent is split and each step copies two
    // mirrored strips.
    int half = (end - start) / 2;
    Strips st = Split(half, 64);
    auto strip = [&](int from, int to) { columns ? Columns(from, to, source) : Rows(from, to, source); };
    BeginTransitionSteps(int16_t(st.n));
    for (int k = 0; k < st.n; ++k) {
        int a = Trunc(float(k) * st.s), b = Trunc(float(k + 1) * st.s);
        if (open) {
            int c = start + half;
            strip(c - b, c - a);
            strip(c + a, c + b);
        } else {
            strip(start + a, start + b);
            strip(end - b, end - a);
        }
        Step();
    }
    // With no strips, st.n - 1 below would be -1 and the closing copy would begin before the start
    // edge.
    if (open || st.n < 1) return;
    // An odd extent leaves one line in the middle when closing. From 0 to 101, half is 50, the
    // strips reach 50 from the left and 51 from the right, and the last copy covers 49 to 51. This
    // takes one step beyond the announced count.
    int gapEnd = end - Trunc(float(st.n) * st.s);
    if (start + Trunc(float(st.n) * st.s) < gapEnd) {
        strip(start + Trunc(float(st.n - 1) * st.s), gapEnd);
        Step();
    }
}

}  // namespace

void TransitionLeftToRight(win::HBITMAP source) { RunWipe(Wipe::LeftToRight, source); }
void TransitionRightToLeft(win::HBITMAP source) { RunWipe(Wipe::RightToLeft, source); }
void TransitionBottomToTop(win::HBITMAP source) { RunWipe(Wipe::BottomToTop, source); }
void TransitionTopToBottom(win::HBITMAP source) { RunWipe(Wipe::TopToBottom, source); }
void TransitionDiagonalRight(win::HBITMAP source) { RunDiagonal(true, source); }
void TransitionDiagonalLeft(win::HBITMAP source) { RunDiagonal(false, source); }
void TransitionBarnOpen(win::HBITMAP source) { RunSplit(true, true, source); }
void TransitionBarnClose(win::HBITMAP source) { RunSplit(true, false, source); }
void TransitionMouthOpen(win::HBITMAP source) { RunSplit(false, true, source); }
void TransitionMouthClose(win::HBITMAP source) { RunSplit(false, false, source); }

void TransitionBlinds(win::HBITMAP source) {
    const win::RECT r = Rect();
    // Rounds up so that a partial slat at the bottom is drawn too: a height of 20 gives 3 slats
    // and 27 steps. Pass p shows line p of every slat, and lines that fall below the rectangle
    // still use up their step.
    int64_t slats = (int64_t(r.bottom - r.top) + 8) / 9;
    if (slats < 0) slats = 0;
    BeginTransitionSteps(int16_t(9 * slats));
    for (int p = 0; p < 9; ++p)
        for (int64_t j = 0; j < slats; ++j) {
            int y = r.top + p + int(9 * j);
            Rows(y, y + 1, source);
            Step();
        }
}

void TransitionBars(win::HBITMAP source) {
    const win::RECT r = Rect();
    int w = r.right - r.left, h = r.bottom - r.top;
    int pairs = w < 16 ? w : 8;
    float bw = w < 16 ? 1.0f : float(w) / 16;
    Strips bands = Split(h, 32);
    BeginTransitionSteps(int16_t(bands.n));
    for (int k = 0; k < bands.n; ++k) {
        int y0 = Trunc(float(k) * bands.s), y1 = Trunc(float(k + 1) * bands.s);
        // Even bars grow down from the top while odd bars grow up from the bottom. At 640 x 480 a
        // bar is 40 wide and a band 15 high, so the first step fills 0-40 at the top and 40-80 at
        // the bottom.
        for (int j = 0; j < pairs; ++j) {
            int x0 = r.left + Trunc(float(2 * j) * bw), x1 = r.left + Trunc(float(2 * j + 1) * bw);
            int x2 = r.left + Trunc(float(2 * j + 2) * bw);
            Copy(x0, r.top + y0, x1, r.top + y1, source);
            Copy(x1, r.bottom - y1, x2, r.bottom - y0, source);
        }
        Step();
    }
}

void TransitionIrisClose(win::HBITMAP source) {
    const win::RECT r = Rect();
    Strips y = Split((r.bottom - r.top) / 2, 32), x = Split((r.right - r.left) / 2, 32);
    // The axes are split separately and the shorter one may finish early: half extents of 20 and
    // 320 give 20 and 32 strips, so the last 12 steps copy only columns.
    int steps = std::max(x.n, y.n);
    BeginTransitionSteps(int16_t(steps));
    for (int k = 0; k < steps; ++k) {
        if (k < y.n) {
            int a = Trunc(float(k) * y.s), b = Trunc(float(k + 1) * y.s);
            Rows(r.top + a, r.top + b, source);
            Rows(r.bottom - b, r.bottom - a, source);
        }
        SoundIdle();
        if (k < x.n) {
            int a = Trunc(float(k) * x.s), b = Trunc(float(k + 1) * x.s);
            Columns(r.left + a, r.left + b, source);
            Columns(r.right - b, r.right - a, source);
        }
        Step();
    }
}

void TransitionIrisOpen(win::HBITMAP source) {
    const win::RECT r = Rect();
    int hh = (r.bottom - r.top) / 2, hw = (r.right - r.left) / 2;
    int cx = r.left + hw, cy = r.top + hh;
    Strips y = Split(hh, 32), x = Split(hw, 32);
    int steps = std::max(x.n, y.n);
    win::RECT shown{0, 0, 0, 0};
    bool any = false;
    BeginTransitionSteps(int16_t(steps));
    for (int k = 1; k <= steps; ++k) {
        win::RECT next;
        if (k == 1) {
            // The first rectangle is one strip wide in total, not one on each side. The max keeps
            // it from being empty: with x.s = 1 both halves truncate to 0, and left + 1 still
            // gives one pixel.
            int left = cx - Trunc(x.s / 2);
            next = win::RECT{left, cy - Trunc(y.s), std::max(cx + Trunc(x.s / 2), left + Trunc(x.s)), cy + Trunc(y.s)};
        } else {
            // An axis that has run out of strips stays at its full extent while the other goes on
            // growing.
            int kx = std::min(k, x.n), ky = std::min(k, y.n);
            next = win::RECT{cx - Trunc(float(kx) * x.s), cy - Trunc(float(ky) * y.s), cx + Trunc(float(kx) * x.s),
                             cy + Trunc(float(ky) * y.s)};
        }
        if (!any) {
            Copy(next.left, next.top, next.right, next.bottom, source);
        } else {
            // The ring between the shown rectangle and the next.
            Copy(next.left, next.top, next.right, shown.top, source);
            // The top and bottom bands span the whole new width, so the side pieces need only the
            // height already shown. This relies on next enclosing shown.
            Copy(next.left, shown.bottom, next.right, next.bottom, source);
            SoundIdle();
            Copy(next.left, shown.top, shown.left, shown.bottom, source);
            Copy(shown.right, shown.top, next.right, shown.bottom, source);
        }
        shown = next;
        any = true;
        Step();
    }
}

void TransitionBlocks(win::HBITMAP source) {
    const win::RECT r = Rect();
    // The extra pixel of width makes 16 columns reach past the right edge whatever the remainder.
    // The height is rounded down instead, and the bottom row makes up for it below.
    float bw = float((r.right - r.left) / 16 + 1), bh = float((r.bottom - r.top) / 10);
    // One step per four blocks: i = 0, 4, ... 160 makes 41. The last two entries are copied after
    // the final step.
    BeginTransitionSteps(41);
    for (int i = 0; i < 163; ++i) {
        int left = r.left + Trunc(float(BlockOrder[i][0]) * bw);
        int top = r.top + Trunc(float(BlockOrder[i][1]) * bh);
        int bottom = top + Trunc(bh) + 1;
        // Stretches a block over a leftover thinner than one row. At height 342, bh is 34 and the
        // bottom row ends at 341, so it is extended to 342.
        if (r.bottom - bottom > 0 && float(r.bottom - bottom) < bh) bottom = r.bottom;
        Copy(left, top, left + Trunc(bw) + 1, bottom, source);
        if (i % 4 == 0) Step();
    }
}

// t = 0 gives a and t = 1 gives b; the offset truncates towards zero, so 100 to 300 at 0.25 is
// 150. Sides are narrowed to 16 bits, so coordinates outside that range wrap.
win::RECT InterpolateRect(const win::RECT& a, const win::RECT& b, float t) {
    auto side = [t](int32_t from, int32_t to) { return int32_t(int16_t(from + Trunc(float(to - from) * t))); };
    return win::RECT{side(a.left, b.left), side(a.top, b.top), side(a.right, b.right), side(a.bottom, b.bottom)};
}

void ZoomRects(bool outward, const win::RECT* from, const win::RECT* to) {
    win::HDC dc = TransitionState.dc;
    if (!dc) return;
    float t[14];
    for (int j = 0; j < 14; ++j)
        t[j] = outward ? float(std::pow(0.7, 14 - j)) : float((1 - std::pow(0.7, 15)) * std::pow(0.7, j + 1));
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, win::RGB(255, 255, 255));
    win::HGDIOBJ oldPen = pen ? win::SelectObject(dc, pen) : 0;
    // The hollow brush keeps Rectangle from inverting the inside along with the border.
    win::HGDIOBJ oldBrush = win::SelectObject(dc, win::GetStockObject(win::HOLLOW_BRUSH));
    int oldRop = win::SetROP2(dc, win::R2_XORPEN);
    auto outline = [&](float f) {
        win::RECT o = InterpolateRect(*from, *to, f);
        win::Rectangle(dc, o.left, o.top, o.right, o.bottom);
    };
    // XOR drawing makes the second pass over an outline erase it. Frame i draws outline i and
    // erases i - 4, so at most four are visible, and the four frames past the 14 outlines clear
    // the rest. Both passes must use the same coordinates.
    for (int i = 0; i < 18; ++i) {
        uint32_t start = TickCount();
        if (i < 14) outline(t[i]);
        if (i >= 4) outline(t[i - 4]);
        // Each frame lasts speed + 1 ticks, drawing included; the unsigned difference stays right
        // when the counter wraps.
        while (TickCount() - start < uint32_t(TransitionState.speed + 1)) {
            SoundIdle();
            win::WaitTick();
        }
        if (gTransitionFrameHook) gTransitionFrameHook();
    }
    // The pen must be selected out of the DC before it can be deleted; the stock brush is not
    // deleted.
    win::SetROP2(dc, oldRop);
    if (oldBrush) win::SelectObject(dc, oldBrush);
    if (oldPen) win::SelectObject(dc, oldPen);
    if (pen) win::DeleteObject(pen);
}

namespace {
void RunZoom(bool outward, win::HBITMAP source) {
    int cx = gButtonCenter[0], cy = gButtonCenter[1];
    win::RECT button{cx - 2, cy - 2, cx + 2, cy + 2};
    ZoomRects(outward, &button, &TransitionState.rect);
    // Set only after the outlines, which are timed by the caller's speed.
    TransitionState.speed = 8;
    TransitionFastest(source);
}
}  // namespace

// The outlines shrink towards the button here and grow out of it in TransitionZoomOut; both run
// between the same two rectangles.
void TransitionZoomIn(win::HBITMAP source) { RunZoom(false, source); }
void TransitionZoomOut(win::HBITMAP source) { RunZoom(true, source); }
