// The shape primitives (erase, frame, invert and paint of arcs, ovals,
// rectangles and rounded rectangles) and the settings of printed text.
#include "logo_graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "logo_errors.h"
#include "logo_eval.h"
#include "logo_host.h"
#include "logo_io.h"
#include "logo_prims.h"
#include "logo_turtle.h"
#include "platform/win/drawing/gdi.h"

namespace {

enum class ShapeOp { Erase, Frame, Invert, Paint };
enum class Shape { Arc, Oval, Rect, RoundRect };

// Corners and coordinates beyond these do not change what the window
// shows, so drawing stops there.
constexpr int32_t kMaxCorner = 8192;
// This is 16400, more than the largest corner, so the rounding of a corner on a clamped edge ends
// before it reaches the window's coordinates.
constexpr int64_t kShapeGuard = 2 * kMaxCorner + 16;

struct FontName {
    int number;
    const char* face;
};
// The numbers have gaps; one that is not listed gives PrimSetfontfamily an empty face.
const FontName kFonts[] = {{2, "New York"}, {3, "Geneva"},     {4, "Monaco"},   {5, "Venice"},
                           {6, "London"},   {7, "Athens"},     {9, "Toronto"},  {11, "Cairo"},
                           {20, "Times"},   {21, "Helvetica"}, {22, "Courier"}, {23, "Symbol"}};

// Limits an edge to -16400 through 20496.
int32_t ClampCoord(int64_t v) { return ClampToInt32(std::clamp<int64_t>(v, -kShapeGuard, 4096 + kShapeGuard)); }
// Ovals get a far wider range, 2^30 either way, because moving an edge of an oval would change the
// curve that shows.
int32_t ClampOval(int64_t v) { return ClampToInt32(std::clamp<int64_t>(v, -(int64_t(1) << 30), int64_t(1) << 30)); }

// Finds a point 100 units from the centre of the rectangle, with 0 degrees pointing up and angles
// running clockwise. For a rectangle from 0,0 to 200,100 and 90 degrees, the centre is 100,50 and
// the point 200,50. Only the direction from the centre matters to Arc and Pie, so the fixed
// distance does not limit the shape's size.
void ArcRadial(const win::RECT& r, int32_t degrees, int* x, int* y) {
    int64_t cx = r.left + (int64_t(r.right) - r.left) / 2, cy = r.top + (int64_t(r.bottom) - r.top) / 2;
    double radians = std::fmod(double(degrees), 360.0) * 0.017453292;
    *x = ClampCoord(cx + RoundReal(100 * std::sin(radians)));
    *y = ClampCoord(cy - RoundReal(100 * std::cos(radians)));
}

// The meaning of a and b depends on the shape: the corner's width and height for a rounded
// rectangle, the start and extent in degrees for an arc. Rectangles ignore op here, since the
// selected pen and brush already make the difference.
void DrawShape(win::HDC dc, Shape shape, const win::RECT& r, int32_t a, int32_t b, ShapeOp op) {
    if (shape == Shape::Rect) {
        win::Rectangle(dc, r.left, r.top, r.right, r.bottom);
        return;
    }
    if (shape == Shape::RoundRect) {
        win::RoundRect(dc, r.left, r.top, r.right, r.bottom, a, b);
        return;
    }
    // An oval is the arc whose two radii are one.
    int xs = r.left, ys = r.top, xe = r.left, ye = r.top;
    if (shape == Shape::Arc) ArcPoints(r, a, b, &xs, &ys, &xe, &ye);
    // Arc draws the curve alone, so a frame has no lines to the centre; Pie fills the wedge
    // between the radii.
    if (op == ShapeOp::Frame)
        win::Arc(dc, r.left, r.top, r.right, r.bottom, xs, ys, xe, ye);
    else
        win::Pie(dc, r.left, r.top, r.right, r.bottom, xs, ys, xe, ye);
}

// Carries out every shape primitive: reads and checks the inputs, limits the coordinates, then
// draws on each of the turtle's device contexts. Bad inputs are reported even when there is no
// context to draw on.
LogoRef ShapePrimitive(LogoRef* in, int index, Shape shape, ShapeOp op) {
    TurtleRecord* t = EnsureTurtle();
    win::RECT r;
    if (!GetLogoRectArg(in[0], index, &r)) return 0;
    int32_t a = 0, b = 0;
    if (shape == Shape::Arc || shape == Shape::RoundRect) {
        a = GetIntArg(in[1], index);
        b = GetIntArg(in[2], index);
        // A bad number sets the stop flag, and nothing may be drawn with it.
        if (gStopFlag) return 0;
    }
    if (!t->dc) return 0;
    // Rectangles are cut to the window and its surroundings, which changes
    // nothing they show; ovals and arcs are worked row by row on the window.
    auto clamp = shape == Shape::Rect || shape == Shape::RoundRect ? ClampCoord : ClampOval;
    win::RECT drawn{clamp(r.left), clamp(r.top), clamp(r.right), clamp(r.bottom)};
    if (shape == Shape::RoundRect) {
        // The corner's width is scaled as the rectangle's x coordinates are; its height, like the
        // y coordinates, is not.
        a = std::clamp(ScaledX(t, a), -kMaxCorner, kMaxCorner);
        b = std::clamp(b, -kMaxCorner, kMaxCorner);
    }
    // Paired with the call at the end. A return between the two would leave the sprite toggled and
    // the brush undeleted.
    ToggleTurtleSprite();
    win::HBRUSH solid = 0;
    if (op == ShapeOp::Erase || op == ShapeOp::Paint)
        solid = win::CreateSolidBrush(op == ShapeOp::Erase ? t->backgroundColor : t->penColor);
    ForEachTurtleDC(t, [&](win::HDC dc) {
        win::HGDIOBJ oldPen = 0, oldBrush = 0;
        int oldRop = win::GetROP2(dc);
        // A frame uses the turtle's pen and an empty brush, so the inside stays as it was; the
        // other operations use an empty pen, so only the inside changes.
        if (op == ShapeOp::Frame) {
            SetTurtlePen(dc);
            oldBrush = win::SelectObject(dc, win::GetStockObject(win::NULL_BRUSH));
        } else {
            oldPen = win::SelectObject(dc, win::GetStockObject(win::NULL_PEN));
            oldBrush = win::SelectObject(dc, op == ShapeOp::Invert ? win::GetStockObject(win::WHITE_BRUSH) : solid);
            // Exclusive-or with white flips every colour bit: white turns black, and inverting the
            // same shape twice restores the picture.
            if (op == ShapeOp::Invert) win::SetROP2(dc, win::R2_XORPEN);
        }
        DrawShape(dc, shape, drawn, a, b, op);
        // The old brush must be back in every context before solid is deleted, since GDI objects
        // may not be deleted while selected.
        win::SelectObject(dc, oldBrush);
        if (op == ShapeOp::Frame)
            RestoreTurtlePen(dc);
        else
            win::SelectObject(dc, oldPen);
        win::SetROP2(dc, oldRop);
    });
    if (solid) win::DeleteObject(solid);
    t->drawnOn = 1;
    ToggleTurtleSprite();
    return 0;
}

// The member pointer picks which colour to set; a bad number leaves the old one in place.
LogoRef SetTextColour(LogoRef in, int index, win::COLORREF TurtleRecord::*field) {
    TurtleRecord* t = EnsureTurtle();
    int32_t n = GetIntArg(in, index);
    if (!gStopFlag) t->*field = ColorOfNumber(n);
    return 0;
}

}  // namespace

// Reads exactly four numbers, in the order left, top, right, bottom, and turns them into window
// coordinates. Turtle y grows upward and window y downward, so y is subtracted: with originY 150,
// a top of 50 becomes 100. The sums are made in 64 bits so that large inputs cannot overflow
// before they are clamped.
bool GetLogoRectArg(LogoRef list, int primIndex, win::RECT* out) {
    int32_t v[4];
    int n = 0;
    for (LogoRef c = IsListNode(list) && !IsEmptyListNode(list) ? list : 0; c; c = ListRest(c)) {
        if (n == 4 || !CheckNumber(ListElem(c), kSilentArg)) {
            // Five marks a fifth element or one that is not a number. Every wrong list, and any
            // input that is not a list, then ends in the single error 41 below.
            n = 5;
            break;
        }
        v[n++] = GetIntArg(ListElem(c), kSilentArg);
    }
    if (n != 4) {
        LogoPrimError(41, primIndex, list);
        return false;
    }
    const TurtleRecord* t = EnsureTurtle();
    out->left = ScaledX(t, int64_t(t->originX) + v[0]);
    out->top = ClampToInt32(int64_t(t->originY) - v[1]);
    out->right = ScaledX(t, int64_t(t->originX) + v[2]);
    out->bottom = ClampToInt32(int64_t(t->originY) - v[3]);
    return true;
}

// The far end of the arc goes out as the starting point because GDI draws counterclockwise by
// default while these angles run clockwise. Start 0 with arc 90 gives the right-hand point first
// and the top second, and so the upper right quarter. An arc of 360 makes both points equal, which
// draws the whole oval.
void ArcPoints(const win::RECT& r, int32_t start, int32_t arc, int* xs, int* ys, int* xe, int* ye) {
    ArcRadial(r, ClampToInt32(int64_t(start) + arc), xs, ys);
    ArcRadial(r, start, xe, ye);
}

// The primitive's index passed here is the one its error messages name.
LogoRef PrimErasearc(LogoRef* in) { return ShapePrimitive(in, kPrim_ERASEARC, Shape::Arc, ShapeOp::Erase); }
LogoRef PrimEraseoval(LogoRef* in) { return ShapePrimitive(in, kPrim_ERASEOVAL, Shape::Oval, ShapeOp::Erase); }
LogoRef PrimEraserect(LogoRef* in) { return ShapePrimitive(in, kPrim_ERASERECT, Shape::Rect, ShapeOp::Erase); }
LogoRef PrimEraserrect(LogoRef* in) { return ShapePrimitive(in, kPrim_ERASERRECT, Shape::RoundRect, ShapeOp::Erase); }
LogoRef PrimFramearc(LogoRef* in) { return ShapePrimitive(in, kPrim_FRAMEARC, Shape::Arc, ShapeOp::Frame); }
LogoRef PrimFrameoval(LogoRef* in) { return ShapePrimitive(in, kPrim_FRAMEOVAL, Shape::Oval, ShapeOp::Frame); }
LogoRef PrimFramerect(LogoRef* in) { return ShapePrimitive(in, kPrim_FRAMERECT, Shape::Rect, ShapeOp::Frame); }
LogoRef PrimFramerrect(LogoRef* in) { return ShapePrimitive(in, kPrim_FRAMERRECT, Shape::RoundRect, ShapeOp::Frame); }
LogoRef PrimInvertarc(LogoRef* in) { return ShapePrimitive(in, kPrim_INVERTARC, Shape::Arc, ShapeOp::Invert); }
LogoRef PrimInvertoval(LogoRef* in) { return ShapePrimitive(in, kPrim_INVERTOVAL, Shape::Oval, ShapeOp::Invert); }
LogoRef PrimInvertrect(LogoRef* in) { return ShapePrimitive(in, kPrim_INVERTRECT, Shape::Rect, ShapeOp::Invert); }
LogoRef PrimInvertrrect(LogoRef* in) {
    return ShapePrimitive(in, kPrim_INVERTRRECT, Shape::RoundRect, ShapeOp::Invert);
}
LogoRef PrimPaintarc(LogoRef* in) { return ShapePrimitive(in, kPrim_PAINTARC, Shape::Arc, ShapeOp::Paint); }
LogoRef PrimPaintoval(LogoRef* in) { return ShapePrimitive(in, kPrim_PAINTOVAL, Shape::Oval, ShapeOp::Paint); }
LogoRef PrimPaintrect(LogoRef* in) { return ShapePrimitive(in, kPrim_PAINTRECT, Shape::Rect, ShapeOp::Paint); }
LogoRef PrimPaintrrect(LogoRef* in) { return ShapePrimitive(in, kPrim_PAINTRRECT, Shape::RoundRect, ShapeOp::Paint); }

LogoRef PrimSetbackcolor(LogoRef* in) { return SetTextColour(in[0], kPrim_SETBACKCOLOR, &TurtleRecord::textBackColor); }
LogoRef PrimSetforecolor(LogoRef* in) { return SetTextColour(in[0], kPrim_SETFORECOLOR, &TurtleRecord::textColor); }
// Only the colour itself is stored, so the number is found again by the nearest match.
LogoRef PrimGetbackcolor(LogoRef*) { return NewIntNode(NearestColorNumber(EnsureTurtle()->textBackColor)); }
LogoRef PrimGetforecolor(LogoRef*) { return NewIntNode(NearestColorNumber(EnsureTurtle()->textColor)); }

// Accepts a font number or a face name; a word that reads as a number counts as one, so the word 4
// chooses Monaco.
LogoRef PrimSetfontfamily(LogoRef* in) {
    TurtleRecord* t = EnsureTurtle();
    std::string face;
    if (IsNumberNode(in[0]) || (IsWordNode(in[0]) && CheckNumber(in[0], kSilentArg))) {
        int32_t n = GetIntArg(in[0], kPrim_SETFONTFAMILY);
        for (const FontName& f : kFonts)
            if (f.number == n) face = f.face;
    } else if (IsWordNode(in[0])) {
        // Cut to leave room for the closing zero. Faces from kFonts are not cut, so each one added
        // there must be shorter than fontFace.
        face = WordText(in[0]).substr(0, sizeof t->fontFace - 1);
    } else {
        LogoPrimError(in[0] ? 41 : 29, kPrim_SETFONTFAMILY, in[0]);
        return 0;
    }
    // Clearing the whole field ends the new name with a zero and removes the tail of a longer old
    // one.
    std::memset(t->fontFace, 0, sizeof t->fontFace);
    std::memcpy(t->fontFace, face.data(), face.size());
    return 0;
}

LogoRef PrimSetfontsize(LogoRef* in) {
    TurtleRecord* t = EnsureTurtle();
    int32_t n = GetIntArg(in[0], kPrim_SETFONTSIZE);
    if (!gStopFlag) t->fontSize = n;
    return 0;
}

LogoRef PrimSetfontstyle(LogoRef* in) {
    TurtleRecord* t = EnsureTurtle();
    int32_t n = GetIntArg(in[0], kPrim_SETFONTSTYLE);
    if (!gStopFlag) t->fontStyle = static_cast<uint32_t>(n);
    return 0;
}

// Both inputs are read before either is stored, so a bad height does not leave a changed width
// behind. Zero counts as 1.
LogoRef PrimSetpensize(LogoRef* in) {
    TurtleRecord* t = EnsureTurtle();
    int32_t w = GetIntArg(in[0], kPrim_SETPENSIZE), h = GetIntArg(in[1], kPrim_SETPENSIZE);
    if (gStopFlag) return 0;
    t->penWidth = w ? w : 1;
    t->penHeight = h ? h : 1;
    return 0;
}

// Gives ascent, descent and external leading in device units. The conversions must come before
// EndTurtleText, while the turtle's text settings still hold in the context.
LogoRef PrimGetfontinfo(LogoRef*) {
    TurtleRecord* t = EnsureTurtle();
    if (!t->dc) return 0;
    BeginTurtleText(t->dc);
    win::TEXTMETRIC tm;
    win::GetTextMetrics(t->dc, &tm);
    int32_t v[3] = {std::abs(TextToDeviceY(t->dc, tm.tmAscent)), std::abs(TextToDeviceY(t->dc, tm.tmDescent)),
                    std::abs(TextToDeviceY(t->dc, tm.tmExternalLeading))};
    EndTurtleText(t->dc);
    return IntList(v, 3);
}

LogoRef PrimTextwidth(LogoRef* in) {
    TurtleRecord* t = EnsureTurtle();
    if (!IsWordNode(in[0])) {
        LogoPrimError(in[0] ? 41 : 29, kPrim_TEXTWIDTH, in[0]);
        return 0;
    }
    if (!t->dc) return 0;
    std::string text = WordText(in[0]);
    BeginTurtleText(t->dc);
    // Starts at zero so that a failed measurement does not leave a random width.
    win::SIZE size{};
    win::GetTextExtentPoint32(t->dc, text.data(), static_cast<int>(std::min<size_t>(text.size(), 0x7FFFFFFF)), &size);
    // The extent is in the text's logical units; it is converted to device units first and then
    // scaled as x coordinates are.
    int32_t pixels = std::abs(TextToDeviceX(t->dc, size.cx));
    EndTurtleText(t->dc);
    return NewIntNode(ScaledX(t, pixels));
}
