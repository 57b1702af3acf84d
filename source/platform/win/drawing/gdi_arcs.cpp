// Arcs and pie wedges of an ellipse, and the flood fill. Each works only the
// rows and columns of the target surface, so a shape or a fill far larger
// than the surface costs no more than the surface.
#include <algorithm>
#include <cmath>

#include "platform/win/drawing/gdi_internal.h"

namespace win {

using namespace gdi;

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Screen angle of an offset, counter-clockwise from the right with y up,
// in 0..2 pi.
double AngleOf(double dx, double dy) {
    double a = std::atan2(-dy, dx);
    return a < 0 ? a + kTwoPi : a;
}

struct Sweep {
    double from = 0, span = kTwoPi;
    bool whole = true;
    bool Contains(double a) const {
        if (whole) return true;
        double d = a - from;
        if (d < 0) d += kTwoPi;
        return d <= span;
    }
};

struct ArcShape {
    DC* dc = nullptr;
    Surface* s = nullptr;
    Pen* pen = nullptr;
    Ink penInk, brushInk;
    uint8_t rop = 0;
    int l = 0, t = 0, r = 0, b = 0;  // device box
    double cx = 0, cy = 0;
    Sweep sweep;
    POINT startDev{}, endDev{};
};

bool BeginArc(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye, ArcShape& a) {
    a.dc = FindDC(hdc);
    if (!a.dc) return false;
    a.s = Target(*a.dc);
    if (!a.s) return false;
    Object* o = FindObject(a.dc->st.pen);
    a.pen = o && o->kind == Kind::Pen ? static_cast<Pen*>(o) : FindPen(GetStockObject(BLACK_PEN));
    a.penInk = PenInk(*a.dc, *a.s, *a.pen);
    a.brushInk = BrushInk(*a.dc, *a.s, a.dc->st.brush);
    a.rop = Rop2ToRop3(a.dc->st.rop2);
    a.l = DevX(*a.dc, left), a.t = DevY(*a.dc, top), a.r = DevX(*a.dc, right), a.b = DevY(*a.dc, bottom);
    if (a.l > a.r) std::swap(a.l, a.r);
    if (a.t > a.b) std::swap(a.t, a.b);
    a.cx = (double(a.l) + a.r) / 2.0;
    a.cy = (double(a.t) + a.b) / 2.0;
    a.startDev = POINT{DevX(*a.dc, xs), DevY(*a.dc, ys)};
    a.endDev = POINT{DevX(*a.dc, xe), DevY(*a.dc, ye)};
    double from = AngleOf(a.startDev.x - a.cx, a.startDev.y - a.cy);
    double to = AngleOf(a.endDev.x - a.cx, a.endDev.y - a.cy);
    a.sweep.whole = from == to;
    a.sweep.from = from;
    a.sweep.span = to > from ? to - from : to - from + kTwoPi;
    return true;
}

// The spans of rows of an ellipse box that lie on the surface.
std::vector<Span> RowsOf(const ArcShape& a, int l, int t, int r, int b) {
    std::vector<Span> out;
    EllipseSpans(l, t, r, b, out, 0, a.s->height);
    return out;
}

// The row's pixels from x0 to x1 (one span, less an optional hole) whose
// centres lie inside the sweep.
void KeepSwept(const ArcShape& a, int y, int x0, int x1, const Span* hole, std::vector<Span>& out) {
    x0 = std::max(x0, 0);
    x1 = std::min(x1, a.s->width);
    double dy = y + 0.5 - a.cy;
    int runStart = -1;
    for (int x = x0; x <= x1; ++x) {
        bool in = x < x1 && !(hole && x >= hole->x0 && x < hole->x1) && a.sweep.Contains(AngleOf(x + 0.5 - a.cx, dy));
        if (in && runStart < 0) runStart = x;
        if (!in && runStart >= 0) {
            out.push_back({y, runStart, x});
            runStart = -1;
        }
    }
}

const Span* RowIn(const std::vector<Span>& rows, int y) {
    auto it = std::lower_bound(rows.begin(), rows.end(), y, [](const Span& s, int v) { return s.y < v; });
    return it != rows.end() && it->y == y ? &*it : nullptr;
}

// The outline band of a centred pen: the outer ellipse less the inner one.
void PaintOutline(ArcShape& a) {
    if (a.penInk.none) return;
    int w = std::max(1, a.pen->width);
    int ol = a.l - (w - 1) / 2, ot = a.t - (w - 1) / 2, orr = a.r + w / 2, ob = a.b + w / 2;
    std::vector<Span> outer = RowsOf(a, ol, ot, orr, ob);
    std::vector<Span> inner;
    if (int64_t(orr) - ol > 2 * w && int64_t(ob) - ot > 2 * w) inner = RowsOf(a, ol + w, ot + w, orr - w, ob - w);
    std::vector<Span> band;
    for (const Span& sp : outer) KeepSwept(a, sp.y, sp.x0, sp.x1, RowIn(inner, sp.y), band);
    PaintSpans(*a.dc, *a.s, band, a.rop, a.penInk);
}

// Where a radius towards a device point meets the box's ellipse.
POINT RimPoint(const ArcShape& a, POINT towards) {
    double rx = (double(a.r) - a.l) / 2.0, ry = (double(a.b) - a.t) / 2.0;
    double dx = towards.x - a.cx, dy = towards.y - a.cy;
    double k = std::hypot(rx > 0 ? dx / rx : 0, ry > 0 ? dy / ry : 0);
    if (k == 0) return POINT{int(std::lround(a.cx)), int(std::lround(a.cy))};
    return POINT{int(std::lround(a.cx + dx / k)), int(std::lround(a.cy + dy / k))};
}

}  // namespace

BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
    ArcShape a;
    if (!BeginArc(hdc, left, top, right, bottom, xStart, yStart, xEnd, yEnd, a)) return FALSE;
    PaintOutline(a);
    return TRUE;
}

BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
    ArcShape a;
    if (!BeginArc(hdc, left, top, right, bottom, xStart, yStart, xEnd, yEnd, a)) return FALSE;
    if (!a.brushInk.none) {
        // Under the null pen the fill loses the box's right and bottom edges;
        // under a pen it is the inside of the outline.
        int w = a.penInk.none ? 0 : std::max(1, a.pen->width);
        int il = a.l - (w - 1) / 2 + w, it = a.t - (w - 1) / 2 + w, ir = a.r + w / 2 - w, ib = a.b + w / 2 - w;
        std::vector<Span> rows = w ? RowsOf(a, il, it, ir, ib) : RowsOf(a, a.l, a.t, a.r - 1, a.b - 1);
        std::vector<Span> wedge;
        for (const Span& sp : rows) KeepSwept(a, sp.y, sp.x0, sp.x1, nullptr, wedge);
        PaintSpans(*a.dc, *a.s, wedge, a.rop, a.brushInk);
    }
    PaintOutline(a);
    if (!a.penInk.none && !a.sweep.whole) {
        // The radii, drawn in device space whatever the mapping.
        POINT saved = a.dc->st.position;
        int mode = a.dc->st.mapMode;
        POINT vo = a.dc->st.viewportOrg, wo = a.dc->st.windowOrg;
        a.dc->st.mapMode = MM_TEXT;
        a.dc->st.viewportOrg = a.dc->st.windowOrg = POINT{};
        POINT centre{int(std::lround(a.cx)), int(std::lround(a.cy))};
        for (POINT rim : {RimPoint(a, a.startDev), RimPoint(a, a.endDev)}) {
            MoveToEx(hdc, centre.x, centre.y, nullptr);
            LineTo(hdc, rim.x, rim.y);
        }
        a.dc->st.mapMode = mode;
        a.dc->st.viewportOrg = vo;
        a.dc->st.windowOrg = wo;
        a.dc->st.position = saved;
    }
    return TRUE;
}

BOOL ExtFloodFill(HDC hdc, int x, int y, COLORREF color, UINT type) {
    DC* dc = FindDC(hdc);
    Surface* s = dc ? Target(*dc) : nullptr;
    if (!s) return FALSE;
    int w = s->width, h = s->height;
    std::vector<uint8_t> allowed(size_t(w) * size_t(h), dc->st.hasClip ? 0 : 1);
    if (dc->st.hasClip) {
        for (const RECT& r : dc->st.clip)
            for (int yy = std::max(0, int(r.top)); yy < std::min(h, int(r.bottom)); ++yy)
                for (int xx = std::max(0, int(r.left)); xx < std::min(w, int(r.right)); ++xx)
                    allowed[size_t(yy) * size_t(w) + size_t(xx)] = 1;
    }
    int sx = DevX(*dc, x), sy = DevY(*dc, y);
    if (!s->Inside(sx, sy) || !allowed[size_t(sy) * size_t(w) + size_t(sx)]) return FALSE;
    uint32_t value = ColorRefToValue(*dc, *s, color);
    bool surface = type == FLOODFILLSURFACE;
    auto fills = [&](int px, int py) {
        size_t i = size_t(py) * size_t(w) + size_t(px);
        if (!allowed[i]) return false;
        bool same = s->Get(px, py) == value;
        return surface ? same : !same;
    };
    if (!fills(sx, sy)) return FALSE;
    // Scan-line fill; `allowed` is cleared as pixels are taken.
    std::vector<Span> spans;
    std::vector<POINT> todo{POINT{sx, sy}};
    while (!todo.empty()) {
        POINT p = todo.back();
        todo.pop_back();
        if (!fills(p.x, p.y)) continue;
        int x0 = p.x, x1 = p.x + 1;
        while (x0 > 0 && fills(x0 - 1, p.y)) --x0;
        while (x1 < w && fills(x1, p.y)) ++x1;
        for (int xx = x0; xx < x1; ++xx) allowed[size_t(p.y) * size_t(w) + size_t(xx)] = 0;
        spans.push_back({p.y, x0, x1});
        for (int ny : {p.y - 1, p.y + 1}) {
            if (ny < 0 || ny >= h) continue;
            bool inRun = false;
            for (int xx = x0; xx < x1; ++xx) {
                bool f = fills(xx, ny);
                if (f && !inRun) todo.push_back(POINT{xx, ny});
                inRun = f;
            }
        }
    }
    PaintSpans(*dc, *s, spans, uint8_t(PATCOPY >> 16), BrushInk(*dc, *s, dc->st.brush));
    return TRUE;
}

BOOL FloodFill(HDC hdc, int x, int y, COLORREF color) { return ExtFloodFill(hdc, x, y, color, FLOODFILLBORDER); }

}  // namespace win
