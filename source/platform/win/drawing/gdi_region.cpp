// Regions as banded lists of rectangles, their combination, clipping, and
// the rectangle helpers.
#include <algorithm>

#include "platform/win/drawing/gdi_internal.h"

namespace win {
namespace gdi {

namespace {

// Builds, combines and paints regions, and keeps a DC's clip, all as lists of half-open rectangles
// sorted into horizontal bands. CombineRects cuts both inputs at their top and bottom edges, turns
// each band into sorted intervals, combines those along x and hands the result to AppendBand,
// which joins equal neighbouring bands. Curved and polygonal shapes reach the same form from spans
// through RectsFromSpans. The clip lives in the DC state as a flag and a list in device
// coordinates, and a set flag with an empty list hides everything. Some region queries use the
// rectangle helpers at the end.
struct Interval {
    int x0, x1;
    bool operator==(const Interval& o) const { return x0 == o.x0 && x1 == o.x1; }
};

// Collects the x ranges that the rectangles have in the band from y0 to y1. The test accepts a
// rectangle that spans the whole band, so the caller must cut bands at each top and bottom edge; a
// rectangle ending inside the band would be dropped.
void BandIntervals(const std::vector<RECT>& rects, int y0, int y1, std::vector<Interval>& out) {
    out.clear();
    for (const RECT& r : rects)
        if (r.top <= y0 && r.bottom >= y1) out.push_back({r.left, r.right});
    std::sort(out.begin(), out.end(), [](const Interval& a, const Interval& b) { return a.x0 < b.x0; });
    // Merge touching and overlapping intervals.
    size_t k = 0;
    // k counts the finished intervals at the front of out, so the merge works in place: [0,4),
    // [4,6), [8,9) becomes [0,6), [8,9) with k at 2. The sort by x0 makes the last finished
    // interval the only one a new one can touch.
    for (size_t i = 0; i < out.size(); ++i) {
        if (k > 0 && out[i].x0 <= out[k - 1].x1) {
            out[k - 1].x1 = std::max(out[k - 1].x1, out[i].x1);
        } else {
            out[k++] = out[i];
        }
    }
    out.resize(k);
}

bool Apply(int mode, bool a, bool b) {
    switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    default: return a;
    }
}

// Both lists must be sorted and free of overlaps, as BandIntervals leaves them. Between two
// neighbouring edge values membership cannot change, so one test at the left end decides the whole
// strip. With a = [0,10), b = [4,6) and RGN_DIFF the edges are 0, 4, 6, 10, and the strips [0,4)
// and [6,10) remain.
void CombineIntervals(const std::vector<Interval>& a, const std::vector<Interval>& b, int mode,
                      std::vector<Interval>& out) {
    out.clear();
    std::vector<int> xs;
    for (const Interval& i : a) xs.insert(xs.end(), {i.x0, i.x1});
    for (const Interval& i : b) xs.insert(xs.end(), {i.x0, i.x1});
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    size_t ia = 0, ib = 0;
    for (size_t k = 0; k + 1 < xs.size(); ++k) {
        int x0 = xs[k], x1 = xs[k + 1];
        while (ia < a.size() && a[ia].x1 <= x0) ++ia;
        while (ib < b.size() && b[ib].x1 <= x0) ++ib;
        bool inA = ia < a.size() && a[ia].x0 <= x0;
        bool inB = ib < b.size() && b[ib].x0 <= x0;
        if (!Apply(mode, inA, inB)) continue;
        // Extending the previous strip keeps the output free of touching intervals, which
        // AppendBand's comparison of bands and RegionKind's count depend on.
        if (!out.empty() && out.back().x1 == x0)
            out.back().x1 = x1;
        else
            out.push_back({x0, x1});
    }
}

// Appends a band, joining it to the band above when that one has the same
// intervals and touches it.
void AppendBand(std::vector<RECT>& out, size_t& lastStart, int y0, int y1, const std::vector<Interval>& iv) {
    // An empty band leaves a gap: lastStart stays at the older band, whose bottom then differs
    // from the next y0, so the two are not joined.
    if (iv.empty()) return;
    size_t prevCount = out.size() - lastStart;
    if (prevCount == iv.size() && prevCount > 0 && out[lastStart].bottom == y0) {
        bool same = true;
        for (size_t i = 0; i < iv.size() && same; ++i)
            same = out[lastStart + i].left == iv[i].x0 && out[lastStart + i].right == iv[i].x1;
        if (same) {
            for (size_t i = 0; i < iv.size(); ++i) out[lastStart + i].bottom = y1;
            return;
        }
    }
    lastStart = out.size();
    for (const Interval& i : iv) out.push_back(RECT{i.x0, y0, i.x1, y1});
}

}  // namespace

// Works for input lists in any order, since BandIntervals scans the whole list for each band; the
// cost is bands times rectangles. The result is a new vector, so callers may assign it over one of
// the inputs.
std::vector<RECT> CombineRects(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode) {
    if (mode == RGN_COPY) return a;
    std::vector<int> ys;
    for (const RECT& r : a) ys.insert(ys.end(), {int(r.top), int(r.bottom)});
    for (const RECT& r : b) ys.insert(ys.end(), {int(r.top), int(r.bottom)});
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<RECT> out;
    size_t lastStart = 0;
    std::vector<Interval> ia, ib, res;
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        BandIntervals(a, ys[k], ys[k + 1], ia);
        BandIntervals(b, ys[k], ys[k + 1], ib);
        CombineIntervals(ia, ib, mode, res);
        AppendBand(out, lastStart, ys[k], ys[k + 1], res);
    }
    return out;
}

// Spans may come in any order, overlap or be empty. Sorting by row and then by left end lets one
// pass merge each row, and equal rows one below the other grow into a single rectangle in
// AppendBand.
std::vector<RECT> RectsFromSpans(const std::vector<Span>& spansIn) {
    std::vector<Span> spans(spansIn);
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
    std::vector<RECT> out;
    size_t lastStart = 0;
    std::vector<Interval> row;
    for (size_t i = 0; i < spans.size();) {
        int y = spans[i].y;
        row.clear();
        for (; i < spans.size() && spans[i].y == y; ++i) {
            if (spans[i].x0 >= spans[i].x1) continue;
            if (!row.empty() && spans[i].x0 <= row.back().x1)
                row.back().x1 = std::max(row.back().x1, spans[i].x1);
            else
                row.push_back({spans[i].x0, spans[i].x1});
        }
        AppendBand(out, lastStart, y, y + 1, row);
    }
    return out;
}

int RegionKind(const std::vector<RECT>& rects) {
    return rects.empty() ? NULLREGION : (rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION);
}

namespace {

std::vector<RECT> Offset(std::vector<RECT> rects, int dx, int dy) {
    for (RECT& r : rects) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
    return rects;
}

// Reversed corners are swapped and a box without area becomes an empty list, so no empty rectangle
// gets into a region by this way.
std::vector<RECT> OneRect(int l, int t, int r, int b) {
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    if (l == r || t == b) return {};
    return {RECT{l, t, r, b}};
}

HRGN NewRegion(std::vector<RECT> rects) {
    auto rgn = std::make_unique<Region>();
    rgn->rects = std::move(rects);
    return AddObject(std::move(rgn));
}

// The DC's clip as device rectangles (its surface when it has none).
std::vector<RECT> CurrentClip(DC& dc) {
    if (dc.st.hasClip) return dc.st.clip;
    Surface* s = Target(dc);
    if (!s) return {};
    return {RECT{0, 0, s->width, s->height}};
}

int SetClip(DC& dc, std::vector<RECT> rects) {
    dc.st.hasClip = true;
    dc.st.clip = std::move(rects);
    return RegionKind(dc.st.clip);
}

// Spans of a region given in the DC's logical coordinates.
std::vector<Span> RegionSpans(DC& dc, const Region& rgn) {
    std::vector<Span> spans;
    for (const RECT& r : rgn.rects)
        for (int y = r.top; y < r.bottom; ++y) spans.push_back({DevY(dc, y), DevX(dc, r.left), DevX(dc, r.right)});
    return spans;
}

BOOL PaintRegionWith(HDC hdc, const Region* rgn, HBRUSH brush, uint8_t rop) {
    DC* dc = FindDC(hdc);
    if (!dc || !rgn) return FALSE;
    Surface* s = Target(*dc);
    if (!s) return FALSE;
    // A raster operation without a pattern ignores the brush; the solid ink only fills the
    // parameter, which is how InvertRgn gets by with brush 0.
    Ink ink = RopUsesPattern(rop) ? BrushInk(*dc, *s, brush) : SolidInk(0);
    PaintSpans(*dc, *s, RegionSpans(*dc, *rgn), rop, ink);
    return TRUE;
}

}  // namespace
}  // namespace gdi

using namespace gdi;

HRGN CreateRectRgn(int left, int top, int right, int bottom) { return NewRegion(OneRect(left, top, right, bottom)); }

HRGN CreateRectRgnIndirect(const RECT* rect) {
    if (!rect) return 0;
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) {
    std::vector<Span> spans;
    RoundRectSpans(left, top, right, bottom, width, height, spans);
    return NewRegion(RectsFromSpans(spans));
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    std::vector<Span> spans;
    EllipseSpans(left, top, right, bottom, spans);
    return NewRegion(RectsFromSpans(spans));
}

HRGN CreateEllipticRgnIndirect(const RECT* rect) {
    if (!rect) return 0;
    return CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    if (!points || count < 2) return 0;
    std::vector<Span> spans;
    PolygonSpans(points, count, fillMode, spans);
    return NewRegion(RectsFromSpans(spans));
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
    Region* rgn = FindRegion(region);
    if (!rgn) return FALSE;
    rgn->rects = OneRect(left, top, right, bottom);
    return TRUE;
}

// dest may be the same region as a or b, because the combined list is complete before it is
// stored.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
    Region* d = FindRegion(dest);
    Region* ra = FindRegion(a);
    // RGN_COPY needs no second region, so ra stands in and b may be 0.
    Region* rb = mode == RGN_COPY ? ra : FindRegion(b);
    if (!d || !ra || !rb || mode < RGN_AND || mode > RGN_COPY) return ERROR;
    d->rects = CombineRects(ra->rects, rb->rects, mode);
    return RegionKind(d->rects);
}

int OffsetRgn(HRGN region, int dx, int dy) {
    Region* rgn = FindRegion(region);
    if (!rgn) return ERROR;
    rgn->rects = Offset(std::move(rgn->rects), dx, dy);
    return RegionKind(rgn->rects);
}

BOOL PtInRegion(HRGN region, int x, int y) {
    Region* rgn = FindRegion(region);
    if (!rgn) return FALSE;
    for (const RECT& r : rgn->rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return TRUE;
    return FALSE;
}

// The probe is put in order first, since IntersectRect treats a reversed rectangle as empty. A
// probe without area meets nothing.
BOOL RectInRegion(HRGN region, const RECT* rect) {
    Region* rgn = FindRegion(region);
    if (!rgn || !rect) return FALSE;
    RECT probe = *rect, c;
    if (probe.left > probe.right) std::swap(probe.left, probe.right);
    if (probe.top > probe.bottom) std::swap(probe.top, probe.bottom);
    for (const RECT& r : rgn->rects)
        if (IntersectRect(&c, &r, &probe)) return TRUE;
    return FALSE;
}

// Compares the covered area and not the lists, so two regions that are cut into rectangles
// differently still count as equal.
BOOL EqualRgn(HRGN a, HRGN b) {
    Region* ra = FindRegion(a);
    Region* rb = FindRegion(b);
    if (!ra || !rb) return FALSE;
    return CombineRects(ra->rects, rb->rects, RGN_XOR).empty() ? TRUE : FALSE;
}

int GetRgnBox(HRGN region, RECT* out) {
    Region* rgn = FindRegion(region);
    if (!rgn || !out) return ERROR;
    *out = RECT{};
    // UnionRect skips an empty operand, so the zeroed start does not pull the box towards the
    // origin, and it allows out as both source and target.
    for (const RECT& r : rgn->rects) UnionRect(out, out, &r);
    return RegionKind(rgn->rects);
}

std::vector<RECT> GetRegionRects(HRGN region) {
    Region* rgn = FindRegion(region);
    return rgn ? rgn->rects : std::vector<RECT>();
}

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush) {
    // The high word of PATCOPY holds its raster operation code, 0xF0, which copies the pattern.
    return PaintRegionWith(hdc, FindRegion(region), brush, uint8_t(PATCOPY >> 16));
}

BOOL PaintRgn(HDC hdc, HRGN region) {
    DC* dc = FindDC(hdc);
    if (!dc) return FALSE;
    return PaintRegionWith(hdc, FindRegion(region), dc->st.brush, uint8_t(PATCOPY >> 16));
}

BOOL InvertRgn(HDC hdc, HRGN region) { return PaintRegionWith(hdc, FindRegion(region), 0, uint8_t(DSTINVERT >> 16)); }

BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height) {
    Region* rgn = FindRegion(region);
    if (!rgn || width < 0 || height < 0) return FALSE;
    // The frame is what an erosion by width and height takes away.
    std::vector<RECT> inner = rgn->rects;
    // Each distance is tried, not just the largest, or gaps would be missed. For [0,10) with
    // [11,21) and width 5, x = 9 has 4 and 14 inside the region and would pass at distance 5, but
    // at distance 1 it meets the gap at 10 and is removed.
    for (int t = 1; t <= width; ++t) {
        inner = CombineRects(inner, Offset(rgn->rects, t, 0), RGN_AND);
        inner = CombineRects(inner, Offset(rgn->rects, -t, 0), RGN_AND);
    }
    for (int t = 1; t <= height; ++t) {
        inner = CombineRects(inner, Offset(rgn->rects, 0, t), RGN_AND);
        inner = CombineRects(inner, Offset(rgn->rects, 0, -t), RGN_AND);
    }
    Region frame;
    frame.rects = CombineRects(rgn->rects, inner, RGN_DIFF);
    return PaintRegionWith(hdc, &frame, brush, uint8_t(PATCOPY >> 16));
}

int SelectClipRgn(HDC hdc, HRGN region) { return ExtSelectClipRgn(hdc, region, RGN_COPY); }

int ExtSelectClipRgn(HDC hdc, HRGN region, int mode) {
    DC* dc = FindDC(hdc);
    if (!dc) return ERROR;
    // No region with RGN_COPY drops the clip, and the whole surface is drawable again;
    // SIMPLEREGION describes that one rectangle.
    if (!region) {
        if (mode != RGN_COPY) return ERROR;
        dc->st.hasClip = false;
        dc->st.clip.clear();
        return SIMPLEREGION;
    }
    Region* rgn = FindRegion(region);
    if (!rgn || mode < RGN_AND || mode > RGN_COPY) return ERROR;
    // The region is taken as device coordinates, with no mapping, whereas ClipWithRect maps its
    // corners. Its list is copied, so later changes to the region leave the clip alone.
    if (mode == RGN_COPY) return SetClip(*dc, rgn->rects);
    return SetClip(*dc, CombineRects(CurrentClip(*dc), rgn->rects, mode));
}

namespace {

// Without a clip the combination starts from the surface rectangle, so excluding a box from an
// unclipped DC leaves the rest of the surface.
int ClipWithRect(HDC hdc, int left, int top, int right, int bottom, int mode) {
    DC* dc = FindDC(hdc);
    if (!dc) return ERROR;
    std::vector<RECT> r = OneRect(DevX(*dc, left), DevY(*dc, top), DevX(*dc, right), DevY(*dc, bottom));
    return SetClip(*dc, CombineRects(CurrentClip(*dc), r, mode));
}

}  // namespace

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    return ClipWithRect(hdc, left, top, right, bottom, RGN_AND);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    return ClipWithRect(hdc, left, top, right, bottom, RGN_DIFF);
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
    DC* dc = FindDC(hdc);
    if (!dc) return ERROR;
    if (!dc->st.hasClip) return SIMPLEREGION;
    dc->st.clip = Offset(std::move(dc->st.clip), dx, dy);
    return RegionKind(dc->st.clip);
}

int GetClipBox(HDC hdc, RECT* out) {
    DC* dc = FindDC(hdc);
    Surface* s = dc ? Target(*dc) : nullptr;
    if (!s || !out) return ERROR;
    // The clip may reach past the surface, so it is cut to the surface before the box is taken.
    std::vector<RECT> vis = CombineRects(CurrentClip(*dc), {RECT{0, 0, s->width, s->height}}, RGN_AND);
    RECT box{};
    for (const RECT& r : vis) UnionRect(&box, &box, &r);
    POINT pts[2] = {{box.left, box.top}, {box.right, box.bottom}};
    DPtoLP(hdc, pts, 2);
    *out = vis.empty() ? RECT{} : RECT{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
    return RegionKind(vis);
}

// Returns 1 with the clip copied, 0 when no clip is set, leaving the region as it was, and -1 for
// a bad handle.
int GetClipRgn(HDC hdc, HRGN region) {
    DC* dc = FindDC(hdc);
    Region* rgn = FindRegion(region);
    if (!dc || !rgn) return -1;
    if (!dc->st.hasClip) return 0;
    rgn->rects = dc->st.clip;
    return 1;
}

BOOL PtVisible(HDC hdc, int x, int y) {
    DC* dc = FindDC(hdc);
    if (!dc) return FALSE;
    int dx = DevX(*dc, x), dy = DevY(*dc, y);
    for (const RECT& r : CurrentClip(*dc))
        if (dx >= r.left && dx < r.right && dy >= r.top && dy < r.bottom) return TRUE;
    return FALSE;
}

BOOL RectVisible(HDC hdc, const RECT* rect) {
    DC* dc = FindDC(hdc);
    if (!dc || !rect) return FALSE;
    RECT d{DevX(*dc, rect->left), DevY(*dc, rect->top), DevX(*dc, rect->right), DevY(*dc, rect->bottom)};
    RECT c;
    for (const RECT& r : CurrentClip(*dc))
        if (IntersectRect(&c, &r, &d)) return TRUE;
    return FALSE;
}

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom) {
    if (!rect) return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(RECT* rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL CopyRect(RECT* dest, const RECT* src) {
    if (!dest || !src) return FALSE;
    *dest = *src;
    return TRUE;
}

BOOL IsRectEmpty(const RECT* rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }

BOOL PtInRect(const RECT* rect, POINT p) {
    return rect && p.x >= rect->left && p.x < rect->right && p.y >= rect->top && p.y < rect->bottom;
}

BOOL OffsetRect(RECT* rect, int dx, int dy) {
    if (!rect) return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL InflateRect(RECT* rect, int dx, int dy) {
    if (!rect) return FALSE;
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}

// The result is built in r before dest is written, so dest may be one of the sources. Rectangles
// that share just an edge do not intersect.
BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b) {
    if (!dest || !a || !b) return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *dest = RECT{};
        return FALSE;
    }
    *dest = r;
    return TRUE;
}

BOOL UnionRect(RECT* dest, const RECT* a, const RECT* b) {
    if (!dest || !a || !b) return FALSE;
    bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
    if (ea && eb) {
        *dest = RECT{};
        return FALSE;
    }
    if (ea) {
        *dest = *b;
        return TRUE;
    }
    if (eb) {
        *dest = *a;
        return TRUE;
    }
    *dest = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                 std::max(a->bottom, b->bottom)};
    return TRUE;
}

BOOL SubtractRect(RECT* dest, const RECT* a, const RECT* b) {
    if (!dest || !a || !b) return FALSE;
    // CombineRects finds the shape of the remainder. (0,0,10,10) less (5,0,20,10) is (0,0,5,10),
    // but less (2,2,4,4) it is four rectangles, and dest then gets a unchanged.
    std::vector<RECT> r = CombineRects(OneRect(a->left, a->top, a->right, a->bottom),
                                       OneRect(b->left, b->top, b->right, b->bottom), RGN_DIFF);
    // Only a result that is still one rectangle is subtracted.
    if (r.size() == 1) {
        *dest = r[0];
        return TRUE;
    }
    if (r.empty()) {
        *dest = RECT{};
        return FALSE;
    }
    *dest = *a;
    return TRUE;
}

BOOL EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

}  // namespace win
