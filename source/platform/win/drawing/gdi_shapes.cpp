// Lines, rectangles, ellipses, rounded rectangles, polygons and single
// pixels. Shapes are built as spans of device rows, then painted once with
// the pen and brush inks through the DC's ROP2.
#include <algorithm>
#include <cmath>

#include "platform/win/drawing/gdi_internal.h"

namespace win {
namespace gdi {

namespace {

// Turns lines, boxes and curves into spans of device rows and paints them with the DC's pen and
// brush. Pen drawing starts with Begin, which gathers the surface, inks and raster operation in a
// Painter; its ok flag must be tested before the rest is used. Filled shapes get an outer and an
// inner box from FrameBoxes, and PaintShape puts the brush inside and the pen between the two,
// while lines go from LinePoints to StrokePoints. The generators for ellipses, rounded rectangles
// and polygons append to the caller's list, and the region code builds on them as well.
void SpansOfRects(const std::vector<RECT>& rects, std::vector<Span>& out) {
    for (const RECT& r : rects)
        for (int y = r.top; y < r.bottom; ++y) out.push_back({y, r.left, r.right});
}

// A reversed or flat box becomes an empty list and is not swapped: a wide pen can turn the inner
// box of a small shape inside out, and then the pen must cover all of it.
std::vector<RECT> RectList(const RECT& r) {
    if (r.right <= r.left || r.bottom <= r.top) return {};
    return {r};
}

// The offsets a pen of width w covers around a point (a disc).
void PenStamp(int w, std::vector<POINT>& out) {
    out.clear();
    int lo = -(w - 1) / 2;
    for (int j = 0; j < w; ++j)
        for (int i = 0; i < w; ++i) {
            int ox = lo + i, oy = lo + j;
            // Distances are measured in half pixels, with even widths shifted by one to centre
            // them. For width 4 the values are -3, -1, 1, 3, and a corner gives 9 + 9 = 18, over
            // 16, so the four corners are left out.
            int ex = 2 * ox + ((w % 2) ? 0 : -1), ey = 2 * oy + ((w % 2) ? 0 : -1);
            if (w <= 2 || ex * ex + ey * ey <= w * w) out.push_back(POINT{ox, oy});
        }
}

// Points of a line from (x0, y0) towards (x1, y1), the end point left out.
void LinePoints(int x0, int y0, int x1, int y1, std::vector<POINT>& out) {
    int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    int sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
    int x = x0, y = y0;
    if (dx >= dy) {
        // err decides in whole numbers when to step sideways. From (0,0) to (4,2) it runs 0, 4, 0,
        // 4, and the points are (0,0), (1,0), (2,1), (3,1).
        int err = 2 * dy - dx;
        for (int i = 0; i < dx; ++i) {
            out.push_back(POINT{x, y});
            if (err > 0) {
                y += sy;
                err -= 2 * dx;
            }
            err += 2 * dy;
            x += sx;
        }
    } else {
        int err = 2 * dx - dy;
        for (int i = 0; i < dy; ++i) {
            out.push_back(POINT{x, y});
            if (err > 0) {
                x += sx;
                err -= 2 * dy;
            }
            err += 2 * dx;
            y += sy;
        }
    }
}

struct Painter {
    DC* dc = nullptr;
    Surface* s = nullptr;
    Pen* pen = nullptr;
    Ink penInk, brushInk;
    uint8_t rop = 0xF0;
    bool ok = false;
};

Painter Begin(HDC hdc) {
    Painter p;
    p.dc = FindDC(hdc);
    if (!p.dc) return p;
    p.s = Target(*p.dc);
    if (!p.s) return p;
    // If the selected handle no longer names a pen, the stock black pen is used, since the code
    // below and later dereferences p.pen without a test.
    Object* o = FindObject(p.dc->st.pen);
    p.pen = o && o->kind == Kind::Pen ? static_cast<Pen*>(o) : FindPen(GetStockObject(BLACK_PEN));
    p.penInk = PenInk(*p.dc, *p.s, *p.pen);
    p.brushInk = BrushInk(*p.dc, *p.s, p.dc->st.brush);
    p.rop = Rop2ToRop3(p.dc->st.rop2);
    p.ok = true;
    return p;
}

// Paints the points a path's pen covers, each pixel once.
void StrokePoints(Painter& p, const std::vector<POINT>& pts) {
    if (p.penInk.none || pts.empty()) return;
    std::vector<Span> spans;
    std::vector<POINT> stamp;
    PenStamp(p.pen->width, stamp);
    for (const POINT& pt : pts)
        for (const POINT& o : stamp) spans.push_back({pt.y + o.y, pt.x + o.x, pt.x + o.x + 1});
    std::vector<Span> once;
    // Stamps of neighbouring points overlap. RectsFromSpans merges them, because with an inverting
    // ROP2 a pixel painted twice would return to its old value.
    SpansOfRects(RectsFromSpans(spans), once);
    PaintSpans(*p.dc, *p.s, once, p.rop, p.penInk);
}

// Fills inner with the brush and paints outer less inner with the pen.
void PaintShape(Painter& p, const std::vector<RECT>& outer, const std::vector<RECT>& inner) {
    std::vector<Span> spans;
    if (!p.brushInk.none) {
        SpansOfRects(inner, spans);
        PaintSpans(*p.dc, *p.s, spans, p.rop, p.brushInk);
    }
    if (!p.penInk.none) {
        spans.clear();
        // The inner area is taken out so that the pen does not paint over what the brush has just
        // filled, which matters when the raster operation mixes with the surface.
        SpansOfRects(CombineRects(outer, inner, RGN_DIFF), spans);
        PaintSpans(*p.dc, *p.s, spans, p.rop, p.penInk);
    }
}

void Normalize(int& l, int& t, int& r, int& b) {
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
}

// Outer and inner boxes of a frame drawn with the painter's pen around
// (l, t, r, b): a pen is centred on the edge pixels, an inside-frame pen
// stays within the box; with the null pen the box loses its right and
// bottom edges.
void FrameBoxes(const Painter& p, int l, int t, int r, int b, RECT& outer, RECT& inner) {
    if (p.penInk.none) {
        outer = inner = RECT{l, t, r - 1, b - 1};
        return;
    }
    int w = p.pen->width;
    if (p.pen->style == PS_INSIDEFRAME) {
        outer = RECT{l, t, r, b};
        inner = RECT{l + w, t + w, r - w, b - w};
        return;
    }
    // These are the reaches of PenStamp: (w - 1) / 2 to the left and w / 2 to the right. A box
    // (0,0,10,10) with width 3 has the outer box (-1,-1,11,11) and the inner (2,2,8,8).
    outer = RECT{l - (w - 1) / 2, t - (w - 1) / 2, r + w / 2, b + w / 2};
    inner = RECT{outer.left + w, outer.top + w, outer.right - w, outer.bottom - w};
}

}  // namespace

// A pixel belongs to the ellipse when its centre does. In the box (0,0,4,4), row 0 has its centre
// 1.5 above the middle, half is about 1.32, and the span is [1,3); row 1 spans [0,4). rowFrom and
// rowTo limit the rows without changing the shape.
void EllipseSpans(int l, int t, int r, int b, std::vector<Span>& out, int rowFrom, int rowTo) {
    Normalize(l, t, r, b);
    if (r == l || b == t) return;
    double cx = (l + double(r)) / 2.0, cy = (t + double(b)) / 2.0, rx = (double(r) - l) / 2.0,
           ry = (double(b) - t) / 2.0;
    for (int y = std::max(t, rowFrom), end = std::min(b, rowTo); y < end; ++y) {
        double dy = (y + 0.5 - cy) / ry;
        if (dy * dy > 1.0) continue;
        double half = rx * std::sqrt(1.0 - dy * dy);
        int x0 = int(std::ceil(cx - half - 0.5)), x1 = int(std::floor(cx + half - 0.5)) + 1;
        x0 = std::max(x0, l);
        x1 = std::min(x1, r);
        if (x0 < x1) out.push_back({y, x0, x1});
    }
}

void RoundRectSpans(int l, int t, int r, int b, int cw, int ch, std::vector<Span>& out) {
    Normalize(l, t, r, b);
    int w = r - l, h = b - t;
    if (w <= 0 || h <= 0) return;
    cw = std::clamp(std::abs(cw), 0, w);
    ch = std::clamp(std::abs(ch), 0, h);
    if (cw < 2 || ch < 2) {
        for (int y = t; y < b; ++y) out.push_back({y, l, r});
        return;
    }
    std::vector<Span> corner;
    // One ellipse of the corner size supplies the insets: its upper rows serve the top corners,
    // its lower rows the bottom ones, and the left inset is mirrored on the right. For a 4 by 4
    // corner the insets are 1, 0, 0, 1.
    EllipseSpans(0, 0, cw, ch, corner);
    std::vector<int> inset(size_t(ch), cw / 2);
    for (const Span& s : corner) inset[size_t(s.y)] = s.x0;
    int half = ch / 2;
    for (int y = t; y < b; ++y) {
        int k = -1;
        if (y - t < half)
            k = y - t;
        else if (b - 1 - y < half)
            k = ch - b + y;
        int in = k >= 0 ? inset[size_t(k)] : 0;
        if (l + in < r - in) out.push_back({y, l + in, r - in});
    }
}

void PolygonSpans(const POINT* pts, int n, int fillMode, std::vector<Span>& out) {
    if (n < 3) return;
    int top = pts[0].y, bottom = pts[0].y;
    for (int i = 1; i < n; ++i) {
        top = std::min(top, int(pts[i].y));
        bottom = std::max(bottom, int(pts[i].y));
    }
    struct Cross {
        double x;
        int dir;
    };
    std::vector<Cross> xs;
    for (int y = top; y < bottom; ++y) {
        // Sampling at half rows means a scan line never meets a vertex, as vertices are whole
        // numbers, so each edge is crossed once or not at all.
        double yc = y + 0.5;
        xs.clear();
        for (int i = 0; i < n; ++i) {
            const POINT& a = pts[i];
            const POINT& b = pts[(i + 1) % n];
            if (a.y == b.y) continue;
            double y0 = a.y, y1 = b.y;
            if (yc < std::min(y0, y1) || yc >= std::max(y0, y1)) continue;
            double x = a.x + (yc - y0) * double(b.x - a.x) / (y1 - y0);
            xs.push_back({x, b.y > a.y ? 1 : -1});
        }
        std::sort(xs.begin(), xs.end(), [](const Cross& p, const Cross& q) { return p.x < q.x; });
        int wind = 0;
        for (size_t k = 0; k + 1 < xs.size(); ++k) {
            wind += xs[k].dir;
            // Winding adds up edge directions and fills while the sum is not zero; the other mode
            // fills every second gap. Two nested squares drawn the same way round are filled
            // throughout by winding, while the other mode leaves the inner one open.
            bool inside = fillMode == WINDING ? wind != 0 : (k % 2) == 0;
            if (!inside) continue;
            // Both ends round by the same rule, so polygons sharing an edge neither overlap nor
            // leave a gap. An edge at x = 2.5 gives 2, and the pixel with its centre on 2.5 goes
            // to the right-hand side.
            int x0 = int(std::ceil(xs[k].x - 0.5)), x1 = int(std::ceil(xs[k + 1].x - 0.5));
            if (x0 < x1) out.push_back({y, x0, x1});
        }
    }
}

}  // namespace gdi

using namespace gdi;

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) {
    DC* dc = FindDC(hdc);
    if (!dc) return FALSE;
    if (old) *old = dc->st.position;
    dc->st.position = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    Painter p = Begin(hdc);
    if (!p.ok) return FALSE;
    POINT from = p.dc->st.position;
    std::vector<POINT> pts;
    LinePoints(DevX(*p.dc, from.x), DevY(*p.dc, from.y), DevX(*p.dc, x), DevY(*p.dc, y), pts);
    StrokePoints(p, pts);
    // The position is kept in logical units and moves on even when the null pen draws nothing.
    // LinePoints leaves out the end point, so a following LineTo starts with it.
    p.dc->st.position = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
    Painter p = Begin(hdc);
    if (!p.ok || !points || count < 2) return FALSE;
    std::vector<POINT> pts;
    // LinePoints appends, so all segments are gathered before stroking and pixels near a joint are
    // painted once. The DC's position is neither used nor moved.
    for (int i = 0; i + 1 < count; ++i)
        LinePoints(DevX(*p.dc, points[i].x), DevY(*p.dc, points[i].y), DevX(*p.dc, points[i + 1].x),
                   DevY(*p.dc, points[i + 1].y), pts);
    StrokePoints(p, pts);
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
    Painter p = Begin(hdc);
    if (!p.ok || !points || count < 2) return FALSE;
    std::vector<POINT> dev(points, points + count);
    for (POINT& pt : dev) {
        pt.x = DevX(*p.dc, pt.x);
        pt.y = DevY(*p.dc, pt.y);
    }
    if (!p.brushInk.none) {
        std::vector<Span> spans;
        PolygonSpans(dev.data(), count, p.dc->st.polyFillMode, spans);
        PaintSpans(*p.dc, *p.s, spans, p.rop, p.brushInk);
    }
    std::vector<POINT> pts;
    for (int i = 0; i < count; ++i) {
        const POINT& a = dev[size_t(i)];
        const POINT& b = dev[size_t((i + 1) % count)];
        LinePoints(a.x, a.y, b.x, b.y, pts);
    }
    StrokePoints(p, pts);
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    Painter p = Begin(hdc);
    if (!p.ok) return FALSE;
    int l = DevX(*p.dc, left), t = DevY(*p.dc, top), r = DevX(*p.dc, right), b = DevY(*p.dc, bottom);
    Normalize(l, t, r, b);
    RECT outer, inner;
    FrameBoxes(p, l, t, r, b, outer, inner);
    PaintShape(p, RectList(outer), RectList(inner));
    return TRUE;
}

namespace {

template <class MakeSpans>
BOOL CurvedShape(HDC hdc, int left, int top, int right, int bottom, MakeSpans&& make) {
    Painter p = Begin(hdc);
    if (!p.ok) return FALSE;
    int l = DevX(*p.dc, left), t = DevY(*p.dc, top), r = DevX(*p.dc, right), b = DevY(*p.dc, bottom);
    Normalize(l, t, r, b);
    RECT outer, inner;
    FrameBoxes(p, l, t, r, b, outer, inner);
    std::vector<Span> o, i;
    make(outer, 0, o);
    // The generators swap reversed corners, so an inner box turned inside out must be stopped
    // here. A box (0,0,2,2) with width 3 gives an inner box (2,2,0,0), which would otherwise cut a
    // hole of 2 by 2 pixels.
    if (inner.right > inner.left && inner.bottom > inner.top) make(inner, p.penInk.none ? 0 : p.pen->width, i);
    PaintShape(p, RectsFromSpans(o), RectsFromSpans(i));
    return TRUE;
}

}  // namespace

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    return CurvedShape(hdc, left, top, right, bottom, [](const RECT& r, int, std::vector<Span>& out) {
        EllipseSpans(r.left, r.top, r.right, r.bottom, out);
    });
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    return CurvedShape(hdc, left, top, right, bottom, [&](const RECT& r, int inset, std::vector<Span>& out) {
        // The inner outline's corners shrink with the pen.
        RoundRectSpans(r.left, r.top, r.right, r.bottom, std::max(0, width - 2 * inset),
                       std::max(0, height - 2 * inset), out);
    });
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    DC* dc = FindDC(hdc);
    if (!dc || !rect || !FindBrush(brush)) return 0;
    Surface* s = Target(*dc);
    if (!s) return 0;
    RECT area{DevX(*dc, rect->left), DevY(*dc, rect->top), DevX(*dc, rect->right), DevY(*dc, rect->bottom)};
    Ink ink = BrushInk(*dc, *s, brush);
    RasterRect(*dc, *s, area, uint8_t(PATCOPY >> 16), nullptr, &ink);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    DC* dc = FindDC(hdc);
    if (!dc || !rect || !FindBrush(brush)) return 0;
    Surface* s = Target(*dc);
    if (!s) return 0;
    RECT outer{DevX(*dc, rect->left), DevY(*dc, rect->top), DevX(*dc, rect->right), DevY(*dc, rect->bottom)};
    if (outer.right <= outer.left || outer.bottom <= outer.top) return 1;
    // The frame is one device pixel wide whatever the mapping. Below three pixels in width or
    // height the inner box is empty and the whole rectangle is painted.
    RECT inner{outer.left + 1, outer.top + 1, outer.right - 1, outer.bottom - 1};
    std::vector<Span> spans;
    SpansOfRects(CombineRects(RectList(outer), RectList(inner), RGN_DIFF), spans);
    PaintSpans(*dc, *s, spans, uint8_t(PATCOPY >> 16), BrushInk(*dc, *s, brush));
    return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
    if (!rect) return FALSE;
    return PatBlt(hdc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, DSTINVERT);
}

namespace {

// Get and Put do no bounds check, so the surface test must come before them; the clip alone may
// reach past the surface.
bool Visible(DC& dc, const Surface& s, int x, int y) {
    if (!s.Inside(x, y)) return false;
    if (!dc.st.hasClip) return true;
    for (const RECT& r : dc.st.clip)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

}  // namespace

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    DC* dc = FindDC(hdc);
    Surface* s = dc ? Target(*dc) : nullptr;
    if (!s) return CLR_INVALID;
    int dx = DevX(*dc, x), dy = DevY(*dc, y);
    if (!Visible(*dc, *s, dx, dy)) return CLR_INVALID;
    uint32_t v = ColorRefToValue(*dc, *s, color);
    s->Put(dx, dy, v);
    // Returns the colour the stored value stands for, which may differ from the one asked for when
    // the surface cannot hold it.
    return ValueToColor(*s, v);
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

COLORREF GetPixel(HDC hdc, int x, int y) {
    DC* dc = FindDC(hdc);
    Surface* s = dc ? Target(*dc) : nullptr;
    if (!s) return CLR_INVALID;
    int dx = DevX(*dc, x), dy = DevY(*dc, y);
    if (!Visible(*dc, *s, dx, dy)) return CLR_INVALID;
    return ValueToColor(*s, s->Get(dx, dy));
}

}  // namespace win
