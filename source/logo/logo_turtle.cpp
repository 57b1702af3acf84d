/*
 * Moves, turns and draws the turtle and implements the primitives that steer it. A primitive
 * fetches the record with EnsureTurtle and reads its argument; a move then passes through
 * MoveTurtle, which applies fence or wrap, and DrawLeg, which strokes the line on the turtle's
 * contexts. The record keeps y growing downwards while Logo's y grows upwards, hence the
 * subtractions from originY. The sprite is drawn by exclusive-or, so a change to position,
 * heading, visibility or scrunch must sit between two ToggleTurtleSprite calls, the first under
 * the old values and the second under the new.
 */
#include "logo_turtle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "display/clip_region.h"
#include "logo_errors.h"
#include "logo_eval.h"
#include "logo_prims.h"
#include "logo_run.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/window.h"

namespace {

// Stands in when no turtle is selected, so gCurrent is never null; a record without a context is
// how the drawing primitives tell that there is nothing to draw on.
TurtleRecord gDefaultTurtle;
TurtleRecord* gCurrent = &gDefaultTurtle;

// Indexed by penMode, so the order of the texts below must match the mode numbers: 0 up, 1 down, 2
// erase, 3 reverse.
LogoRef gPenWords[4] = {};
const char* const kPenWordText[4] = {"PENUP", "PENDOWN", "PENERASE", "PENREVERSE"};

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.2957795131;
// Pens wider than this are drawn at this width, and segment ends farther
// than this outside the surface are cut there.
constexpr int32_t kMaxDrawnPen = 64;
constexpr int64_t kSegmentGuard = 4096;

// Cosines of whole degrees 0 to 90; CosDeg and SinDeg fold every other whole angle into this
// quarter.
double gCosTable[91];
bool gCosTableMade = false;

// The last three whole angles with their cosine and sine, replaced in turn. The start values are a
// true entry for angle 0, so no slot needs a mark for being empty.
struct AngleCache {
    int32_t angle[3] = {0, 0, 0};
    double cosine[3] = {1.0, 1.0, 1.0};
    double sine[3] = {0.0, 0.0, 0.0};
    int next = 0;
} gAngleCache;

// One set for the whole file: each Set...Pen call must be followed by RestoreTurtlePen before the
// next, or the first context's old pen and mix mode are lost.
win::HPEN gSavedPen = 0;
win::HPEN gMadePen = 0;
int gSavedRop = 0;

// A COLORREF holds red in its low byte, so 0x0000FF at number 2 is red, 0xFF0000 at 4 is blue and
// 0xFFFF00 at 5 is cyan.
const win::COLORREF kColors[8] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00, 0xFF00FF, 0x00FFFF};

void MakeCosTable() {
    if (gCosTableMade) return;
    for (int i = 0; i <= 90; i++) gCosTable[i] = std::cos(i * kRadiansPerDegree);
    // std::cos gives a tiny nonzero value for 90 degrees. An exact 0 keeps right-angle turns free
    // of drift.
    gCosTable[90] = 0.0;
    gCosTableMade = true;
}

// The C++ remainder takes the sign of the dividend, so -90 leaves -90 and is lifted to 270; the
// result is 0 to 359.
int32_t Normalize360(int64_t a) {
    int64_t r = a % 360;
    return static_cast<int32_t>(r < 0 ? r + 360 : r);
}

// Expects an angle already brought into 0 to 359; otherwise 90 and 450 would take two slots for
// the same values.
void CachedCosSin(int32_t a, double* c, double* s) {
    for (int i = 0; i < 3; i++) {
        if (gAngleCache.angle[i] == a) {
            *c = gAngleCache.cosine[i];
            *s = gAngleCache.sine[i];
            return;
        }
    }
    *c = CosDeg(a);
    *s = SinDeg(a);
    int i = gAngleCache.next;
    gAngleCache.angle[i] = a;
    gAngleCache.cosine[i] = *c;
    gAngleCache.sine[i] = *s;
    gAngleCache.next = (i + 1) % 3;
}

// Turns the heading and left vectors about the up vector.
void Rotate(TurtleRecord* t, double c, double s) {
    // A flat turtle's z components stay untouched. A positive angle turns left: with c = 0 and s =
    // 1 the heading (0, 1) becomes the left vector (-1, 0), and left becomes (0, -1).
    int n = t->is3D ? 3 : 2;
    for (int i = 0; i < n; i++) {
        double h = t->heading[i], l = t->left[i];
        t->heading[i] = c * h + s * l;
        t->left[i] = -s * h + c * l;
    }
}

// The sign is 1 for left and -1 for right. The first toggle erases the sprite at the old heading
// and the second draws it at the new one.
LogoRef TurnBy(LogoRef angle, int index, int sign) {
    TurtleRecord* t = EnsureTurtle();
    TurnAngle turn = ReadTurnAngle(angle, index, sign);
    if (!t->dc) return 0;
    ToggleTurtleSprite();
    TurnTurtle(turn, RotateInt, RotateReal);
    ToggleTurtleSprite();
    return 0;
}

void MoveTo(int64_t tx, int64_t ty, int64_t tz) {
    TurtleRecord* t = CurrentTurtle();
    if (t->is3D)
        MoveTurtle3D(tx, ty, tz);
    else
        MoveTurtle2D(tx, ty);
}

// Truncates each component toward zero, so BACK undoes an equal FORWARD at the same heading where
// no boundary interferes. Positions are whole numbers and the remainder is not kept: at heading
// 45, FORWARD 10 moves 7 on each axis, while FORWARD 1 moves 0 however often it is repeated.
LogoRef Forward(LogoRef in, int index, int sign) {
    TurtleRecord* t = EnsureTurtle();
    double n = sign * static_cast<double>(GetIntArg(in, index));
    if (!t->dc) return 0;
    MoveTo(t->x + static_cast<int64_t>(std::trunc(n * t->heading[0])),
           t->y - static_cast<int64_t>(std::trunc(n * t->heading[1])),
           t->z + static_cast<int64_t>(std::trunc(n * t->heading[2])));
    return 0;
}

// All four edges count as inside. The wrap loop depends on it, since it restarts a leg exactly on
// an edge.
bool Outside(const win::RECT& r, int64_t x, int64_t y) {
    return x < r.left || x > r.right || y < r.top || y > r.bottom;
}

// One leg of a move, with the turtle's pen.
void DrawLeg(int64_t x0, int64_t y0, int64_t z0, int64_t x1, int64_t y1, int64_t z1, bool threeD);

LogoRef PenMode(uint32_t mode) {
    CurrentTurtle()->penMode = mode;
    return 0;
}

LogoRef ColorList(win::COLORREF c) {
    int32_t v[3] = {static_cast<int32_t>(c & 0xFF), static_cast<int32_t>((c >> 8) & 0xFF),
                    static_cast<int32_t>((c >> 16) & 0xFF)};
    return IntList(v, 3);
}

// Fence and wrap both need the turtle inside the area, so one that stands outside is sent home
// without drawing. The mode is stored even when there is no context or rectangle to test against.
void SetBoundaryMode(uint32_t mode) {
    TurtleRecord* t = EnsureTurtle();
    t->boundaryMode = mode;
    win::RECT r;
    if (!t->dc || !TurtleClientRect(&r) || !Outside(r, t->x, t->y)) return;
    ToggleTurtleSprite();
    SetTurtleHome(t);
    ToggleTurtleSprite();
}

// Exact comparison is meant: a flat orientation has true zeros here, and turns about the up vector
// keep them zero.
bool LiesFlat(const TurtleRecord* t) {
    return t->z == t->originZ && t->heading[2] == 0 && t->left[2] == 0 && t->up[0] == 0 && t->up[1] == 0 &&
           t->up[2] == 1.0;
}

// Cuts a segment to the surface widened by the guard (Liang-Barsky), so a
// far-away end costs no more than the window.
bool CutToGuard(int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1) {
    // Both axes allow -4096 to 6144. A segment from (0, 0) to (100000, 0) gets u1 = 6144 / 100000
    // and so ends at x = 6144.
    const double lo = -kSegmentGuard, hiX = 2048 + kSegmentGuard, hiY = 2048 + kSegmentGuard;
    auto inside = [&](int64_t x, int64_t y) { return x >= lo && x <= hiX && y >= lo && y <= hiY; };
    if (inside(x0, y0) && inside(x1, y1)) return true;
    double dx = double(x1 - x0), dy = double(y1 - y0), u0 = 0, u1 = 1;
    double p[4] = {-dx, dx, -dy, dy};
    double q[4] = {double(x0) - lo, hiX - double(x0), double(y0) - lo, hiY - double(y0)};
    for (int i = 0; i < 4; i++) {
        // The segment runs parallel to this edge: it is either wholly beyond it, which rejects it,
        // or the edge does not limit it.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        double u = q[i] / p[i];
        if (p[i] < 0)
            u0 = std::max(u0, u);
        else
            u1 = std::min(u1, u);
    }
    // The line leaves the widened surface before it has entered it, so no part of the segment is
    // inside.
    if (u0 > u1) return false;
    int64_t nx0 = std::llround(double(x0) + u0 * dx), ny0 = std::llround(double(y0) + u0 * dy);
    int64_t nx1 = std::llround(double(x0) + u1 * dx), ny1 = std::llround(double(y0) + u1 * dy);
    x0 = nx0, y0 = ny0, x1 = nx1, y1 = ny1;
    return true;
}

}  // namespace

// When set, this window gives the drawing rectangle in place of the current record's own window.
win::HWND gTurtleWindow = 0;

int32_t ClampToInt32(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The origin must be set beforehand, because the position is copied from it. Window, context and
// clip region are left as they are.
void TurtleDefaults(TurtleRecord* t) {
    t->penWidth = t->penHeight = 1;
    t->scrunchNum = t->scrunchDen = 1;
    t->scrunchSimple = 1;
    t->drawnOn = 0;
    t->x = t->originX;
    t->y = t->originY;
    t->z = t->originZ;
    t->textTurtleY = kTextTurtleUnset;
    t->is3D = t->stereo = 0;
    t->penColor = 0x000000;
    t->leftPenColor = 0x0000FF;
    t->rightPenColor = 0xFF7500;
    t->backgroundColor = 0xFFFFFF;
    t->textColor = 0x000000;
    t->textBackColor = 0xFFFFFF;
    t->penMode = 1;
    t->boundaryMode = 0;
    t->shown = 0;
    ResetOrientation(t);
    std::memset(t->fontFace, 0, sizeof t->fontFace);
    t->fontSize = 0;
    t->fontStyle = 0;
}

// Facing up the screen, with left along negative x. The components count y upwards, unlike the
// record's position.
void ResetOrientation(TurtleRecord* t) {
    const double h[3] = {0, 1, 0}, l[3] = {-1, 0, 0}, u[3] = {0, 0, 1};
    std::copy(h, h + 3, t->heading);
    std::copy(l, l + 3, t->left);
    std::copy(u, u + 3, t->up);
}

void SetTurtleHome(TurtleRecord* t) {
    t->x = t->originX;
    t->y = t->originY;
    t->z = t->originZ;
    ResetOrientation(t);
}

void SetCurrentTurtle(TurtleRecord* t) { gCurrent = t ? t : &gDefaultTurtle; }
TurtleRecord* CurrentTurtle() { return gCurrent; }

// Looks for a record only while the current one has no context. The result is never null but may
// still lack a context, so callers test dc before drawing.
TurtleRecord* EnsureTurtle() {
    if (!gCurrent->dc) {
        TurtleRecord* t = GetTurtleRecord();
        if (t) SetCurrentTurtle(t);
    }
    return gCurrent;
}

// The slots are cleared and registered as roots before the first word is made, so a collection
// during a later MakeWord finds the earlier words and no stale references.
void InitPenWords() {
    for (int i = 0; i < 4; i++) gPenWords[i] = 0;
    LogoAddRoots(gPenWords, 4);
    for (int i = 0; i < 4; i++) {
        gPenWords[i] = MakeWord(kPenWordText[i]);
        ReleaseNode(gPenWords[i]);
    }
    MakeCosTable();
    SetCurrentTurtle(nullptr);
}

// Turns a turtle x into a device x; y is never scaled. A ratio of 150/100 takes 200 to 300, and
// the simple form covers the ratios 1 and 2 without a division.
int32_t ScaledX(const TurtleRecord* t, int64_t x) {
    if (t->scrunchSimple) return ClampToInt32(t->scrunchNum == 2 ? 2 * x : x);
    if (t->scrunchDen == 0) return ClampToInt32(x);
    return ClampToInt32(x * t->scrunchNum / t->scrunchDen);
}

void SelectTurtleClip(win::HDC dc, bool window) {
    // Only the player window's turtle keeps off the card's objects; a
    // StackLogo turtle window has no clip region.
    if (window && CurrentTurtle() == gPluginTurtle) {
        // The region is fetched anew at each selection rather than reused from the record.
        CurrentTurtle()->clipRegion = GetClipRegion();
        win::SelectClipRgn(dc, CurrentTurtle()->clipRegion);
    } else {
        win::SelectClipRgn(dc, 0);
    }
}

// On false the rectangle must not be relied on: there is no window, or its client area could not
// be read.
bool TurtleClientRect(win::RECT* r) {
    win::HWND w = gTurtleWindow ? gTurtleWindow : CurrentTurtle()->window;
    return w && win::GetClientRect(w, r);
}

// Cosine is symmetric about 180 and changes sign about 90: 240 folds to 120, which gives
// -gCosTable[60], or -0.5.
double CosDeg(int32_t degrees) {
    MakeCosTable();
    int32_t a = Normalize360(degrees);
    int32_t b = a > 180 ? 360 - a : a;
    return b <= 90 ? gCosTable[b] : -gCosTable[180 - b];
}

// Reads the cosine table backwards, one branch for each quarter turn: 210 gives -gCosTable[60], or
// -0.5.
double SinDeg(int32_t degrees) {
    MakeCosTable();
    int32_t a = Normalize360(degrees);
    if (a <= 90) return gCosTable[90 - a];
    if (a <= 180) return gCosTable[a - 90];
    if (a <= 270) return -gCosTable[270 - a];
    return -gCosTable[a - 270];
}

// Whole means an argument that is not a real node, has no fraction and lies inside the int32
// range, so the later cast and a change of sign cannot overflow. A real node takes the other path
// even when its value is 90.0.
TurnAngle ReadTurnAngle(LogoRef angle, int primIndex, int sign) {
    double d = GetRealArg(angle, primIndex);
    TurnAngle turn;
    turn.whole = !IsRealNode(angle) && d == std::trunc(d) && std::fabs(d) < 2147483647.0;
    turn.degrees = sign * d;
    return turn;
}

// Whole turns go through the degree table, where quarter turns are exact, so four RIGHT 90 bring
// the vectors back without drift. The two callbacks let other kinds of turn share the choice.
void TurnTurtle(const TurnAngle& turn, void (*byInt)(int32_t), void (*byReal)(double)) {
    if (turn.whole)
        byInt(static_cast<int32_t>(turn.degrees));
    else
        byReal(turn.degrees);
}

void CosSinInt(int32_t degrees, double* c, double* s) { CachedCosSin(Normalize360(degrees), c, s); }

// Whole turns are taken off while still in degrees, which keeps the radian argument small for very
// large angles.
void CosSinReal(double degrees, double* c, double* s) {
    double r = std::fmod(degrees, 360.0) * kRadiansPerDegree;
    *c = std::cos(r);
    *s = std::sin(r);
}

void RotateInt(int32_t degrees) { TurnByInt<Rotate>(degrees); }
void RotateReal(double degrees) { TurnByReal<Rotate>(degrees); }

// Compares by the sum of squared differences of red, green and blue; on a tie the lower number
// wins because the test is strict. 0x808080 is at 48387 from white and 49152 from black, so it
// answers 1.
int NearestColorNumber(win::COLORREF c) {
    int best = 0;
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (int i = 0; i < 8; i++) {
        int64_t dr = int64_t(c & 0xFF) - (kColors[i] & 0xFF);
        int64_t dg = int64_t((c >> 8) & 0xFF) - ((kColors[i] >> 8) & 0xFF);
        int64_t db = int64_t((c >> 16) & 0xFF) - ((kColors[i] >> 16) & 0xFF);
        int64_t d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Keeps the sign: 9 gives 1, but -3 stays -3, which ColorOfNumber turns into black.
int32_t ColorNumberModulo(int32_t n) { return n % 8; }

win::COLORREF ColorOfNumber(int32_t n) {
    int32_t v = ColorNumberModulo(n);
    return v < 0 ? kColors[0] : kColors[v];
}

// Scales a level of 0 to 7 to a red for the left eye and a green-blue mix for the right. Level 7
// gives 0x0000FF and 0xFF7500, the same pair as TurtleDefaults; level 3 gives a red of 109.
void SetStereoPens(TurtleRecord* t, int32_t level) {
    int64_t v = level;
    t->leftPenColor = static_cast<win::COLORREF>((v * 255 / 7) & 0xFF);
    t->rightPenColor = static_cast<win::COLORREF>(((v * 117 / 7) & 0xFF) << 8 | ((v * 255 / 7) & 0xFF) << 16);
}

namespace {

// The line pen of a colour; a pen down mixes by downRop, reverse by
// exclusive-or, and erase leaves the context's mix mode.
void SelectLinePen(win::HDC dc, win::COLORREF colour, int downRop) {
    TurtleRecord* t = CurrentTurtle();
    // Erasing is drawing in the background colour, so it leaves no trace only where the area has
    // that colour.
    if (t->penMode == 2) colour = t->backgroundColor;
    // GDI pens have a single width, so the larger of the two sizes is used, held between 1 and 64.
    int width = std::clamp(std::max(t->penWidth, t->penHeight), 1, kMaxDrawnPen);
    gMadePen = win::CreatePen(win::PS_SOLID, width, colour);
    gSavedPen = win::SelectObject(dc, gMadePen);
    gSavedRop = win::GetROP2(dc);
    if (t->penMode == 1) win::SetROP2(dc, downRop);
    if (t->penMode == 3) win::SetROP2(dc, win::R2_XORPEN);
}

}  // namespace

void SetTurtlePen(win::HDC dc) { SelectLinePen(dc, CurrentTurtle()->penColor, win::R2_COPYPEN); }
// The stereo pens combine with what is on the surface by a bitwise or, so where the two images
// cross both colours remain instead of the later one replacing the earlier.
void SetLeftPen(win::HDC dc) { SelectLinePen(dc, CurrentTurtle()->leftPenColor, win::R2_MERGEPEN); }
void SetRightPen(win::HDC dc) { SelectLinePen(dc, CurrentTurtle()->rightPenColor, win::R2_MERGEPEN); }

// The old pen is selected back before the deletion, since GDI does not properly delete a pen that
// is still selected in a context.
void RestoreTurtlePen(win::HDC dc) {
    win::SelectObject(dc, gSavedPen);
    win::SetROP2(dc, gSavedRop);
    win::DeleteObject(gMadePen);
    gMadePen = gSavedPen = 0;
}

// Takes device coordinates, already scaled. drawnOn is set only if some part of the segment lies
// within the guard.
void DrawTurtleSegment(win::HDC dc, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    if (!CutToGuard(x0, y0, x1, y1)) return;
    win::MoveToEx(dc, int(x0), int(y0), nullptr);
    win::LineTo(dc, int(x1), int(y1));
    CurrentTurtle()->drawnOn = 1;
}

// Inverts a triangle whose tip is 12 units ahead and whose base corners are 6 to each side. A
// second call under the same values erases it; a hidden turtle or one without a context makes the
// call do nothing.
void ToggleTurtleSprite() {
    TurtleRecord* t = CurrentTurtle();
    if (!t->shown || !t->dc) return;
    int64_t tipX = ScaledX(t, t->x + RoundReal(12 * t->heading[0]));
    int64_t tipY = int64_t(t->y) - RoundReal(12 * t->heading[1]);
    int64_t aX = ScaledX(t, t->x + RoundReal(6 * t->left[0]));
    int64_t aY = int64_t(t->y) - RoundReal(6 * t->left[1]);
    int64_t bX = ScaledX(t, t->x - RoundReal(6 * t->left[0]));
    int64_t bY = int64_t(t->y) + RoundReal(6 * t->left[1]);
    ForEachTurtleDC(t, [&](win::HDC dc) {
        win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, 0xFFFFFF);
        win::HGDIOBJ old = win::SelectObject(dc, pen);
        int rop = win::SetROP2(dc, win::R2_XORPEN);
        // LineTo leaves out its end pixel, so running the three sides head to tail inverts each
        // corner once; drawn twice, a corner would cancel itself.
        DrawTurtleSegment(dc, tipX, tipY, aX, aY);
        DrawTurtleSegment(dc, aX, aY, bX, bY);
        DrawTurtleSegment(dc, bX, bY, tipX, tipY);
        win::SetROP2(dc, rop);
        win::SelectObject(dc, old);
        win::DeleteObject(pen);
    });
}

namespace {

void DrawLeg(int64_t x0, int64_t y0, int64_t z0, int64_t x1, int64_t y1, int64_t z1, bool threeD) {
    TurtleRecord* t = CurrentTurtle();
    // With the pen up only the drawing is skipped; MoveTurtle still updates the position.
    if (t->penMode == 0) return;
    if (threeD) {
        DrawLine3D(x0, y0, z0, x1, y1, z1);
        return;
    }
    ForEachTurtleDC(t, [&](win::HDC dc) {
        SetTurtlePen(dc);
        DrawTurtleSegment(dc, ScaledX(t, x0), y0, ScaledX(t, x1), y1);
        RestoreTurtlePen(dc);
    });
}

// The move of either dimension: the fence refuses, the wrap cuts the
// segment at the edges and carries on from the opposite ones.
void MoveTurtle(int64_t tx, int64_t ty, int64_t tz, bool threeD) {
    TurtleRecord* t = CurrentTurtle();
    // The position fields are 32 bits wide, and from a start inside the rectangle the products of
    // the crossing formulas then fit 64 bits.
    tx = ClampToInt32(tx), ty = ClampToInt32(ty), tz = ClampToInt32(tz);
    win::RECT r{};
    bool haveRect = TurtleClientRect(&r);
    // The fence tests only the target and refuses the whole move, with no partial line. Depth is
    // limited to half the height either way: in an area from 0 to 200, z may run from -100 to 100.
    if (t->boundaryMode == 1 && haveRect) {
        int64_t half = (int64_t(r.bottom) - r.top) / 2;
        if (Outside(r, tx, ty) || (threeD && (tz + half < r.top || tz + half > r.bottom))) {
            LogoError(34, 0, 0);
            return;
        }
    }
    // Comes after the fence so that a refused move leaves the sprite alone. From here on, every
    // way out must toggle it again.
    ToggleTurtleSprite();
    int64_t x = t->x, y = t->y, z = t->z;
    if (t->boundaryMode == 2) {
        int64_t width = int64_t(r.right) - r.left, height = int64_t(r.bottom) - r.top;
        if (!haveRect || width <= 0 || height <= 0 || Outside(r, x, y)) {
            // No area to wrap in: the turtle goes there and draws nothing.
            x = tx, y = ty, z = tz;
            t->x = int32_t(x), t->y = int32_t(y), t->z = int32_t(z);
            ToggleTurtleSprite();
            return;
        }
        // Each pass draws up to the edge the line crosses first, then shifts the target by one
        // width or height and goes on from the opposite edge. In an area of 0 to 100, a move from
        // (50, 50) to (50, -30) draws to (50, 0), makes the target (50, 70) and continues from
        // (50, 100).
        while (Outside(r, tx, ty)) {
            // A far target in a small window takes a great many passes, so each one asks whether
            // the run is to end.
            if (TurtleLoopHalts()) break;
            int64_t edgeX, edgeY, nextX, nextY, crossZ;
            // The x at which the line meets the top edge. The divisor cannot be 0 when it is used,
            // because y is inside and ty is beyond the edge.
            int64_t topCross = ty < r.top ? tx - (ty - r.top) * (tx - x) / (ty - y) : 0;
            int64_t bottomCross = ty > r.bottom ? tx - (ty - r.bottom) * (tx - x) / (ty - y) : 0;
            if (ty < r.top && topCross >= r.left && topCross <= r.right) {
                edgeX = nextX = topCross, edgeY = r.top, nextY = r.bottom;
                crossZ = threeD ? tz - (ty - r.top) * (tz - z) / (ty - y) : z;
                DrawLeg(x, y, z, edgeX, edgeY, crossZ, threeD);
                ty += height;
            } else if (ty > r.bottom && bottomCross >= r.left && bottomCross <= r.right) {
                edgeX = nextX = bottomCross, edgeY = r.bottom, nextY = r.top;
                crossZ = threeD ? tz - (ty - r.bottom) * (tz - z) / (ty - y) : z;
                DrawLeg(x, y, z, edgeX, edgeY, crossZ, threeD);
                ty -= height;
            } else {
                // Here the line leaves through a side. If the target is also above or below, the
                // crossing point decides which side; it is already known to lie outside, so being
                // at or past the left edge means it is to the right.
                int64_t along = ty < r.top ? topCross : ty > r.bottom ? bottomCross : tx;
                bool right = along >= r.left;
                int64_t edge = right ? r.right : r.left;
                if (tx == x) break;  // cannot happen with the turtle inside; no endless loop
                edgeX = edge, nextX = right ? r.left : r.right;
                // From (90, 50) to (120, 80) in an area of 0 to 100, the right edge is met at y =
                // 80 - 20 * 30 / 30 = 60. The line resumes at (0, 60) toward (20, 80).
                edgeY = nextY = ty - (tx - edge) * (ty - y) / (tx - x);
                crossZ = threeD ? tz - (tx - edge) * (tz - z) / (tx - x) : z;
                DrawLeg(x, y, z, edgeX, edgeY, crossZ, threeD);
                tx += right ? -width : width;
            }
            x = nextX, y = nextY;
            // Depth does not wrap: it carries on from the crossing while the target's z stays the
            // same.
            if (threeD) z = crossZ;
        }
    }
    // The last leg of a wrapped move, or the whole move when nothing was crossed or wrap is off.
    DrawLeg(x, y, z, tx, ty, tz, threeD);
    t->x = int32_t(tx), t->y = int32_t(ty), t->z = int32_t(tz);
    ToggleTurtleSprite();
}

}  // namespace

void MoveTurtle2D(int64_t tx, int64_t ty) { MoveTurtle(tx, ty, CurrentTurtle()->z, false); }
void MoveTurtle3D(int64_t tx, int64_t ty, int64_t tz) { MoveTurtle(tx, ty, tz, true); }

bool TurtleLoopHalts() { return LoopPassEnds(); }

// Also paints over a sprite that is showing, so callers toggle only once afterwards, to draw it
// again.
void FillTurtleArea(TurtleRecord* t) {
    win::RECT r;
    if (!TurtleClientRect(&r)) return;
    win::HBRUSH brush = win::CreateSolidBrush(t->backgroundColor);
    ForEachTurtleDC(t, [&](win::HDC dc) { win::FillRect(dc, &r, brush); });
    win::DeleteObject(brush);
    t->drawnOn = 1;
}

// Returns the full number of elements, which may exceed maxCount, or -1 once an error is reported.
// At most maxCount values are stored, but elements past that must still be numbers; callers
// compare the result with their limit to report a surplus.
int ReadNumberList(LogoRef list, int primIndex, int minCount, int maxCount, double out[], int tooFewError) {
    if (!IsListNode(list) || IsEmptyListNode(list)) {
        LogoPrimError(tooFewError == 19 && IsEmptyListNode(list) ? 19 : 41, primIndex, list);
        return -1;
    }
    int n = 0;
    for (LogoRef c = list; c; c = ListRest(c)) {
        LogoRef e = ListElem(c);
        if (!CheckNumber(e, primIndex)) return -1;
        if (n < maxCount) out[n] = GetRealArg(e, primIndex);
        n++;
    }
    if (n < minCount) {
        LogoPrimError(tooFewError, primIndex, list);
        return -1;
    }
    return n;
}

// Built from the last value to the first, with each new node rooted because the next allocation
// may collect. A failed allocation gives 0, and a count of 0 gives the empty list.
LogoRef IntList(const int32_t* values, int count) {
    LogoRootScope scope;
    LogoRef list = kLogoEmptyList;
    for (int i = count - 1; i >= 0; i--) {
        LogoRef n = PushRoot(NewIntNode(values[i]));
        if (!n) return 0;
        // The last cell ends in 0, not in the empty list node, which stands only for a list
        // without elements.
        list = PushRoot(NewListCell(n, list == kLogoEmptyList ? 0 : list));
        if (!list) return 0;
    }
    return list;
}

// ---- Primitives ------------------------------------------------------------------

LogoRef PrimForward(LogoRef* in) { return Forward(in[0], kPrim_FORWARD, 1); }
LogoRef PrimFd(LogoRef* in) { return Forward(in[0], kPrim_FD, 1); }
LogoRef PrimBack(LogoRef* in) { return Forward(in[0], kPrim_BACK, -1); }
LogoRef PrimBk(LogoRef* in) { return Forward(in[0], kPrim_BK, -1); }

LogoRef PrimSetx(LogoRef* in) {
    TurtleRecord* t = EnsureTurtle();
    int32_t n = GetIntArg(in[0], kPrim_SETX);
    if (t->dc) MoveTo(int64_t(t->originX) + n, t->y, t->z);
    return 0;
}

LogoRef PrimSety(LogoRef* in) {
    TurtleRecord* t = EnsureTurtle();
    int32_t n = GetIntArg(in[0], kPrim_SETY);
    if (t->dc) MoveTo(t->x, int64_t(t->originY) - n, t->z);
    return 0;
}

LogoRef PrimSetpos(LogoRef* in) {
    TurtleRecord* t = EnsureTurtle();
    t->textTurtleY = kTextTurtleUnset;
    double v[3];
    int n = ReadNumberList(in[0], kPrim_SETPOS, 2, 3, v, 41);
    if (n < 0) return 0;
    // Set before the move, since MoveTo chooses the flat or the 3-D path by this flag.
    if (n >= 3) t->is3D = 1;
    if (t->dc) {
        int64_t z = n >= 3 ? int64_t(t->originZ) + ClampRealToInt(v[2]) : t->z;
        MoveTo(int64_t(t->originX) + ClampRealToInt(v[0]), int64_t(t->originY) - ClampRealToInt(v[1]), z);
    }
    // A list that is too long still moves the turtle by its first three numbers and only then
    // reports; TOWARDS and DOT refuse such a list outright.
    if (n > 3) LogoPrimError(30, kPrim_SETPOS, 0);
    return 0;
}

LogoRef PrimHome(LogoRef*) {
    TurtleRecord* t = EnsureTurtle();
    if (!t->dc) return 0;
    // Goes through MoveTo, so a lowered pen draws the line home. MoveTo has put the sprite back
    // under the old heading, hence the separate pair of toggles around the turn.
    MoveTo(t->originX, t->originY, t->originZ);
    ToggleTurtleSprite();
    ResetOrientation(t);
    ToggleTurtleSprite();
    return 0;
}

LogoRef PrimLeft(LogoRef* in) { return TurnBy(in[0], kPrim_LEFT, 1); }
LogoRef PrimLt(LogoRef* in) { return TurnBy(in[0], kPrim_LT, 1); }
LogoRef PrimRight(LogoRef* in) { return TurnBy(in[0], kPrim_RIGHT, -1); }
LogoRef PrimRt(LogoRef* in) { return TurnBy(in[0], kPrim_RT, -1); }

namespace {

LogoRef SetHeading(LogoRef in, int index) {
    TurtleRecord* t = EnsureTurtle();
    int32_t n = GetIntArg(in, index);
    if (!t->dc) return 0;
    // Logo counts clockwise from the top, the table anticlockwise from the right: heading 0
    // becomes 90 and heading 90 becomes 0. The 64-bit subtraction keeps extreme inputs from
    // overflowing.
    int32_t a = Normalize360(90 - int64_t(n));
    double c = CosDeg(a), s = SinDeg(a);
    ToggleTurtleSprite();
    // All three vectors are rebuilt, so any tilt out of the flat plane is dropped.
    const double h[3] = {c, s, 0}, l[3] = {-s, c, 0}, u[3] = {0, 0, 1};
    std::copy(h, h + 3, t->heading);
    std::copy(l, l + 3, t->left);
    std::copy(u, u + 3, t->up);
    ToggleTurtleSprite();
    return 0;
}

}  // namespace

LogoRef PrimSetheading(LogoRef* in) { return SetHeading(in[0], kPrim_SETHEADING); }
LogoRef PrimSeth(LogoRef* in) { return SetHeading(in[0], kPrim_SETH); }

LogoRef PrimXcor(LogoRef*) {
    TurtleRecord* t = EnsureTurtle();
    return NewIntNode(ClampToInt32(int64_t(t->x) - t->originX));
}

LogoRef PrimYcor(LogoRef*) {
    TurtleRecord* t = EnsureTurtle();
    return NewIntNode(ClampToInt32(int64_t(t->originY) - t->y));
}

LogoRef PrimPos(LogoRef*) {
    TurtleRecord* t = EnsureTurtle();
    int32_t v[3] = {ClampToInt32(int64_t(t->x) - t->originX), ClampToInt32(int64_t(t->originY) - t->y),
                    ClampToInt32(int64_t(t->z) - t->originZ)};
    return IntList(v, t->is3D ? 3 : 2);
}

// The inverse of SetHeading. atan2 lies between -180 and 180, so the difference can be negative:
// facing left gives 90 - 180 = -90, reported as 270.
int32_t HeadingDegrees(const TurtleRecord* t) {
    int32_t h = 90 - RoundReal(std::atan2(t->heading[1], t->heading[0]) * kDegreesPerRadian);
    return h < 0 ? h + 360 : h;
}

LogoRef PrimHeading(LogoRef*) {
    TurtleRecord* t = EnsureTurtle();
    if (t->is3D) return Heading3DList(t);
    return NewIntNode(HeadingDegrees(t));
}

LogoRef PrimTowards(LogoRef* in) {
    TurtleRecord* t = EnsureTurtle();
    double v[2];
    int n = ReadNumberList(in[0], kPrim_TOWARDS, 2, 2, v, 41);
    if (n < 0) return 0;
    if (n > 2) {
        LogoPrimError(30, kPrim_TOWARDS, 0);
        return 0;
    }
    // The target is converted to record coordinates first, and dy is then taken with y upwards.
    // From home, [10 10] gives 45; the turtle's own position gives 90, because atan2(0, 0) is 0.
    double px = double(t->originX) + ClampRealToInt(v[0]), py = double(t->originY) - ClampRealToInt(v[1]);
    double dx = px - t->x, dy = t->y - py;
    int32_t a = ClampRealToInt(90 - std::floor(std::atan2(dy, dx) * kDegreesPerRadian + 0.5));
    return NewIntNode(a < 0 ? a + 360 : a);
}

LogoRef PrimPendown(LogoRef*) { return PenMode(1); }
LogoRef PrimPd(LogoRef*) { return PenMode(1); }
LogoRef PrimPenup(LogoRef*) { return PenMode(0); }
LogoRef PrimPu(LogoRef*) { return PenMode(0); }
LogoRef PrimPenerase(LogoRef*) { return PenMode(2); }
LogoRef PrimPe(LogoRef*) { return PenMode(2); }
LogoRef PrimPenreverse(LogoRef*) { return PenMode(3); }
LogoRef PrimPx(LogoRef*) { return PenMode(3); }
LogoRef PrimPen(LogoRef*) { return gPenWords[std::min<uint32_t>(EnsureTurtle()->penMode, 3)]; }

LogoRef PrimSetpc(LogoRef* in) {
    TurtleRecord* t = EnsureTurtle();
    int32_t n = GetIntArg(in[0], kPrim_SETPC);
    // Asks again whether the argument was a number, so that a bad one leaves the pen colours
    // unchanged.
    if (!CheckNumber(in[0], kSilentArg)) return 0;
    t->penColor = ColorOfNumber(n);
    SetStereoPens(t, ColorNumberModulo(n));
    return 0;
}

LogoRef PrimSetpcrgb(LogoRef* in) {
    TurtleRecord* t = EnsureTurtle();
    double v[3];
    int n = ReadNumberList(in[0], kPrim_SETPCRGB, 3, 3, v, 19);
    if (n < 0) return 0;
    int64_t r = ClampRealToInt(v[0]), g = ClampRealToInt(v[1]), b = ClampRealToInt(v[2]);
    // Only the low byte of each number counts, so 300 acts as 44.
    t->penColor = static_cast<win::COLORREF>((r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16);
    SetStereoPens(t, ClampToInt32((r + g + b) / 3));
    if (n > 3) LogoPrimError(30, kPrim_SETPCRGB, 0);
    return 0;
}

LogoRef PrimPencolor(LogoRef*) {
    TurtleRecord* t = EnsureTurtle();
    if (t->stereo) return NewIntNode(int32_t(t->leftPenColor & 0xFF) * 7 / 255);
    return NewIntNode(NearestColorNumber(t->penColor));
}
LogoRef PrimPc(LogoRef* in) { return PrimPencolor(in); }

LogoRef PrimPencolorrgb(LogoRef*) {
    TurtleRecord* t = EnsureTurtle();
    if (t->stereo) {
        win::COLORREF b = t->leftPenColor & 0xFF;
        return ColorList(b | b << 8 | b << 16);
    }
    return ColorList(t->penColor);
}

// Nothing is repainted here. The new colour takes effect in later clearing and erasing, and in
// what DOTP and BACKGROUND answer.
LogoRef PrimSetbg(LogoRef* in) {
    TurtleRecord* t = EnsureTurtle();
    int32_t n = GetIntArg(in[0], kPrim_SETBG);
    if (CheckNumber(in[0], kSilentArg)) t->backgroundColor = ColorOfNumber(n);
    return 0;
}

LogoRef PrimSetbgrgb(LogoRef*) { return 0; }
LogoRef PrimBackground(LogoRef*) { return NewIntNode(NearestColorNumber(EnsureTurtle()->backgroundColor)); }
LogoRef PrimBg(LogoRef* in) { return PrimBackground(in); }
LogoRef PrimBackgroundrgb(LogoRef*) { return ColorList(EnsureTurtle()->backgroundColor); }

LogoRef PrimClean(LogoRef*) {
    TurtleRecord* t = EnsureTurtle();
    if (!t->dc) return 0;
    FillTurtleArea(t);
    ToggleTurtleSprite();
    return 0;
}

LogoRef PrimClearscreen(LogoRef*) {
    TurtleRecord* t = EnsureTurtle();
    if (!t->dc) return 0;
    FillTurtleArea(t);
    // The position is set directly instead of through MoveTo, so no line is drawn on the freshly
    // cleared area.
    t->x = t->originX;
    t->y = t->originY;
    ResetOrientation(t);
    t->textTurtleY = kTextTurtleUnset;
    ToggleTurtleSprite();
    return 0;
}
LogoRef PrimCs(LogoRef* in) { return PrimClearscreen(in); }

LogoRef PrimFill(LogoRef*) {
    TurtleRecord* t = EnsureTurtle();
    if (!t->dc) return 0;
    // The sprite has to be off: its outline would otherwise bound the fill, which spreads over
    // connected pixels of the same colour as the one at the start point.
    ToggleTurtleSprite();
    win::HBRUSH brush = win::CreateSolidBrush(t->penColor);
    ForEachTurtleDC(t, [&](win::HDC dc) {
        win::HGDIOBJ old = win::SelectObject(dc, brush);
        win::ExtFloodFill(dc, t->x, t->y, win::GetPixel(dc, t->x, t->y), win::FLOODFILLSURFACE);
        win::SelectObject(dc, old);
    });
    win::DeleteObject(brush);
    t->drawnOn = 1;
    ToggleTurtleSprite();
    return 0;
}

LogoRef PrimDot(LogoRef* in) {
    TurtleRecord* t = EnsureTurtle();
    double v[3];
    int n = ReadNumberList(in[0], kPrim_DOT, 2, 3, v, 41);
    if (n < 0) return 0;
    if (n > 3) {
        LogoPrimError(30, kPrim_DOT, 0);
        return 0;
    }
    if (n == 3) t->is3D = 1;
    if (!t->dc) return 0;
    int64_t px = int64_t(t->originX) + ClampRealToInt(v[0]), py = int64_t(t->originY) - ClampRealToInt(v[1]);
    uint32_t mode = t->penMode;
    // A dot is drawn as if the pen were down, whatever its mode. The caller's mode is put back at
    // the end, and the turtle itself does not move.
    t->penMode = 1;
    ToggleTurtleSprite();
    if (n == 3) {
        DrawDot3D(t, px, py, int64_t(t->originZ) + ClampRealToInt(v[2]));
    } else {
        ForEachTurtleDC(t, [&](win::HDC dc) {
            SetTurtlePen(dc);
            // LineTo omits its end pixel, so with a pen of width 1 and no scrunch this diagonal
            // step marks just the pixel at (px, py).
            DrawTurtleSegment(dc, ScaledX(t, px), py, ScaledX(t, px + 1), py + 1);
            RestoreTurtlePen(dc);
        });
    }
    ToggleTurtleSprite();
    t->penMode = mode;
    return 0;
}

LogoRef PrimDotp(LogoRef* in) {
    TurtleRecord* t = EnsureTurtle();
    double v[2];
    int n = ReadNumberList(in[0], kPrim_DOTP, 2, 2, v, 41);
    if (n < 0 || !t->dc) return kLogoFalse;
    int64_t px = int64_t(ScaledX(t, t->originX)) + ClampRealToInt(v[0]);
    int64_t py = int64_t(t->originY) - ClampRealToInt(v[1]);
    // Takes the sprite off the surface while the pixel is read, so that its outline is not
    // mistaken for a dot.
    ToggleTurtleSprite();
    win::COLORREF c = win::GetPixel(t->dc, ClampToInt32(px), ClampToInt32(py));
    ToggleTurtleSprite();
    return c != t->backgroundColor ? kLogoTrue : kLogoFalse;
}

LogoRef PrimShowturtle(LogoRef*) {
    TurtleRecord* t = EnsureTurtle();
    // Erases a sprite that is already showing; without this the final toggle would remove it
    // instead of drawing it.
    ToggleTurtleSprite();
    t->shown = 1;
    t->stereo = 0;
    // Returns to flat mode only if depth and orientation are already flat, so a tilted turtle
    // keeps its 3-D state.
    if (LiesFlat(t)) t->is3D = 0;
    ToggleTurtleSprite();
    return 0;
}
LogoRef PrimSt(LogoRef* in) { return PrimShowturtle(in); }

LogoRef PrimHideturtle(LogoRef*) {
    TurtleRecord* t = EnsureTurtle();
    // Must come before shown is cleared, because the toggle does nothing for a hidden turtle and
    // the sprite would stay on the surface.
    ToggleTurtleSprite();
    t->shown = 0;
    return 0;
}
LogoRef PrimHt(LogoRef* in) { return PrimHideturtle(in); }
LogoRef PrimShownp(LogoRef*) { return EnsureTurtle()->shown ? kLogoTrue : kLogoFalse; }

LogoRef PrimWindow(LogoRef*) {
    EnsureTurtle()->boundaryMode = 0;
    return 0;
}
LogoRef PrimFence(LogoRef*) {
    SetBoundaryMode(1);
    return 0;
}
LogoRef PrimWrap(LogoRef*) {
    SetBoundaryMode(2);
    return 0;
}

LogoRef PrimScrunch(LogoRef*) {
    TurtleRecord* t = EnsureTurtle();
    return NewRealNode(t->scrunchDen ? double(t->scrunchNum) / t->scrunchDen : 0.0);
}

LogoRef PrimSetscrunch(LogoRef* in) {
    TurtleRecord* t = EnsureTurtle();
    double r = GetRealArg(in[0], kPrim_SETSCRUNCH);
    if (!CheckNumber(in[0], kSilentArg)) return 0;
    bool simple = r == 1.0 || r == 2.0;
    // Other ratios are kept in whole hundredths: 1.5 becomes 150 over 100. One such as 0.005
    // truncates to 0 and is refused, since the conversion below divides by this number.
    int32_t num = simple ? int32_t(r) : ClampRealToInt(std::trunc(r * 100));
    if (num == 0) {
        LogoPrimError(41, kPrim_SETSCRUNCH, in[0]);
        return 0;
    }
    ToggleTurtleSprite();
    // Device positions are taken under the old ratio and converted back under the new one, so the
    // turtle and its origin stay where they are on the screen. Going from 1 to 2, an origin of 100
    // becomes 50, which again scales to 100.
    int64_t deviceOrigin = ScaledX(t, t->originX), deviceX = ScaledX(t, t->x);
    t->scrunchSimple = simple ? 1 : 0;
    t->scrunchNum = num;
    t->scrunchDen = simple ? 1 : 100;
    // Reads the scrunch fields through the record, so it may be called only after the new values
    // are stored.
    auto back = [&](int64_t v) {
        if (t->scrunchSimple) return ClampToInt32(t->scrunchNum == 2 ? v / 2 : v);
        return ClampToInt32(v * t->scrunchDen / t->scrunchNum);
    };
    t->originX = back(deviceOrigin);
    t->x = back(deviceX);
    ToggleTurtleSprite();
    return 0;
}

// The cosine table is kept, as its contents never change. The pen words are only forgotten here;
// InitPenWords makes them again.
void ResetLogoTurtleState() {
    gDefaultTurtle = TurtleRecord{};
    gCurrent = &gDefaultTurtle;
    gAngleCache = AngleCache{};
    for (LogoRef& w : gPenWords) w = 0;
    gTurtleWindow = 0;
    gSavedPen = gMadePen = 0;
    gSavedRop = 0;
}
