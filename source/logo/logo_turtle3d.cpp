// The third dimension of the turtle: z, roll and pitch, the 3D heading,
// perspective toward the window's centre and the red and blue stereo images.
#include <algorithm>
#include <cmath>

#include "logo_errors.h"
#include "logo_eval.h"
#include "logo_prims.h"
#include "logo_turtle.h"
#include "platform/win/drawing/gdi.h"

namespace {

// The distance from the viewer to the plane z = originZ. A point on that plane has depth 1728 and
// keeps its size; one 1728 units farther away has depth 3456 and is drawn at half size.
constexpr int64_t kViewer = 1728;
// How far each eye is shifted sideways in the stereo images. The shift cancels out at depth
// kViewer, so points on the origin plane coincide in both images.
constexpr int64_t kEye = 90;
constexpr double kDegreesPerRadian = 57.2957795131;

struct Point3 {
    int64_t x, y, z;
};

// Depth below which nothing is projected: points behind the viewer would
// come out mirrored.
constexpr int64_t kNearDepth = 1;

// Depth grows with z: originZ itself gives 1728, originZ - 1727 gives 1, the nearest that is still
// projected.
int64_t Depth(const TurtleRecord* t, int64_t z) { return z - t->originZ + kViewer; }

// Cuts the part of a segment in front of the near plane; false when none is.
bool CutAtNearPlane(const TurtleRecord* t, Point3& a, Point3& b) {
    int64_t da = Depth(t, a.z), db = Depth(t, b.z);
    if (da < kNearDepth && db < kNearDepth) return false;
    if (da >= kNearDepth && db >= kNearDepth) return true;
    // One end is behind the plane here. The reference lets the caller's own point be moved.
    Point3& behind = da < kNearDepth ? a : b;
    const Point3& front = da < kNearDepth ? b : a;
    int64_t dBehind = std::min(da, db), dFront = std::max(da, db);
    // The share of the way from the hidden end to the plane: depths -99 and 101 give 100 / 200 =
    // 0.5. The divisor cannot be zero, since the ends lie on different sides.
    double u = double(kNearDepth - dBehind) / double(dFront - dBehind);
    behind.x = std::llround(double(behind.x) + u * double(front.x - behind.x));
    behind.y = std::llround(double(behind.y) + u * double(front.y - behind.y));
    // Set exactly instead of interpolated, so that the depth is 1 and rounding cannot bring it to
    // 0, by which Project would divide.
    behind.z = t->originZ + kNearDepth - kViewer;
    return true;
}

struct Projected {
    int64_t x, y, leftX, rightX;
};

// Needs a depth of at least kNearDepth. With rx = 100 and depth 3456 the plain x is 50 right of
// the origin, the left image 95 - 90 = 5 and the right one 5 + 90 = 95.
Projected Project(const TurtleRecord* t, const Point3& p) {
    int64_t rx = p.x - t->originX, ry = p.y - t->originY, d = Depth(t, p.z);
    return Projected{t->originX + rx * kViewer / d, t->originY + ry * kViewer / d,
                     t->originX + (rx + kEye) * kViewer / d - kEye, t->originX + (rx - kEye) * kViewer / d + kEye};
}

void Segment(win::HDC dc, const TurtleRecord* t, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    // The scrunch comes after the projection, so perspective is worked out in unscaled turtle
    // units.
    DrawTurtleSegment(dc, ScaledX(t, x0), ClampToInt32(y0), ScaledX(t, x1), ClampToInt32(y1));
}

// Draws a projected segment once with the turtle pen, or twice with the
// stereo pens.
void DrawProjected(TurtleRecord* t, const Projected& a, const Projected& b) {
    ForEachTurtleDC(t, [&](win::HDC dc) {
        if (!t->stereo) {
            SetTurtlePen(dc);
            Segment(dc, t, a.x, a.y, b.x, b.y);
            RestoreTurtlePen(dc);
            return;
        }
        // The two images differ in x alone, as the eyes are side by side. The left pen is restored
        // before the right one is selected.
        SetLeftPen(dc);
        Segment(dc, t, a.leftX, a.y, b.leftX, b.y);
        RestoreTurtlePen(dc);
        SetRightPen(dc);
        Segment(dc, t, a.rightX, a.y, b.rightX, b.y);
        RestoreTurtlePen(dc);
    });
}

// Turns left and up about the heading. Both old values are read before either is written; a
// quarter turn (c = 0, s = 1) makes left the old up and up the negated old left.
void Roll(TurtleRecord* t, double c, double s) {
    for (int i = 0; i < 3; i++) {
        double l = t->left[i], u = t->up[i];
        t->left[i] = c * l + s * u;
        t->up[i] = -s * l + c * u;
    }
}

// The same rotation for heading and up, with left as the axis: a positive quarter turn points the
// heading where up was.
void Pitch(TurtleRecord* t, double c, double s) {
    for (int i = 0; i < 3; i++) {
        double h = t->heading[i], u = t->up[i];
        t->heading[i] = c * h + s * u;
        t->up[i] = -s * h + c * u;
    }
}

void RollInt(int32_t degrees) { TurnByInt<Roll>(degrees); }
void RollReal(double degrees) { TurnByReal<Roll>(degrees); }
void PitchInt(int32_t degrees) { TurnByInt<Pitch>(degrees); }
void PitchReal(double degrees) { TurnByReal<Pitch>(degrees); }

LogoRef Turn3D(LogoRef angle, int index, int sign, void (*byInt)(int32_t), void (*byReal)(double)) {
    TurtleRecord* t = EnsureTurtle();
    TurnAngle turn = ReadTurnAngle(angle, index, sign);
    // The turtle becomes three-dimensional even without a drawing context, but its vectors then
    // stay as they were.
    t->is3D = 1;
    if (!t->dc) return 0;
    ToggleTurtleSprite();
    TurnTurtle(turn, byInt, byReal);
    ToggleTurtleSprite();
    return 0;
}

LogoRef SetHeading3D(LogoRef* in, int index) {
    TurtleRecord* t = EnsureTurtle();
    int32_t a = GetIntArg(in[0], index), b = GetIntArg(in[1], index), c = GetIntArg(in[2], index);
    // Turns a compass heading (0 is up, clockwise) into a counterclockwise angle from the x axis:
    // 0 gives 90, 90 gives 0, 350 gives -260. The 64-bit step keeps the subtraction from
    // overflowing.
    int32_t ta = static_cast<int32_t>((90 - int64_t(a)) % 360);
    double ct = CosDeg(ta), st = SinDeg(ta), cb = CosDeg(b), sb = SinDeg(b), cc = CosDeg(c), sc = SinDeg(c);
    ToggleTurtleSprite();
    // The three vectors stay perpendicular and of unit length. Inputs 0 0 0 give heading (0, 1,
    // 0), left (-1, 0, 0) and up (0, 0, 1), the defaults of the record.
    const double h[3] = {cb * ct, cb * st, sb};
    const double l[3] = {-cc * st - sc * sb * ct, cc * ct - sc * sb * st, sc * cb};
    const double u[3] = {sc * st - cc * sb * ct, -sc * ct - cc * sb * st, cc * cb};
    std::copy(h, h + 3, t->heading);
    std::copy(l, l + 3, t->left);
    std::copy(u, u + 3, t->up);
    t->is3D = 1;
    ToggleTurtleSprite();
    return 0;
}

}  // namespace

void DrawLine3D(int64_t x0, int64_t y0, int64_t z0, int64_t x1, int64_t y1, int64_t z1) {
    TurtleRecord* t = CurrentTurtle();
    if (t->penMode == 0) return;
    Point3 a{x0, y0, z0}, b{x1, y1, z1};
    // The cut must come before Project, which cannot take a depth below 1.
    if (!CutAtNearPlane(t, a, b)) return;
    DrawProjected(t, Project(t, a), Project(t, b));
}

void DrawDot3D(TurtleRecord* t, int64_t x, int64_t y, int64_t z) {
    if (Depth(t, z) < kNearDepth) return;
    Projected p = Project(t, Point3{x, y, z});
    // A dot is a segment one step long on the diagonal, because GDI draws no pixel for a line of
    // no length.
    Projected q{p.x + 1, p.y + 1, p.leftX + 1, p.rightX + 1};
    DrawProjected(t, p, q);
}

LogoRef Heading3DList(const TurtleRecord* t) {
    const double* h = t->heading;
    double length = h[0] * h[0] + h[1] * h[1] + h[2] * h[2];
    double q = std::clamp(length > 0 ? h[2] / length : 0.0, -1.0, 1.0);
    int32_t v[3];
    v[0] = HeadingDegrees(t);
    v[1] = 90 - RoundReal(std::acos(q) * kDegreesPerRadian);
    v[2] = -RoundReal(std::atan2(t->left[2], t->up[2]) * kDegreesPerRadian);
    // The rounded angle lies between -180 and 180; negative ones are folded up, so -90 is reported
    // as 270.
    if (v[2] < 0) v[2] += 360;
    return IntList(v, 3);
}

LogoRef PrimSetz(LogoRef* in) {
    TurtleRecord* t = EnsureTurtle();
    int32_t n = GetIntArg(in[0], kPrim_SETZ);
    t->is3D = 1;
    // The input counts from originZ, which PrimZcor subtracts again.
    if (t->dc) MoveTurtle3D(t->x, t->y, int64_t(t->originZ) + n);
    return 0;
}

LogoRef PrimZcor(LogoRef*) {
    TurtleRecord* t = EnsureTurtle();
    return NewIntNode(ClampToInt32(int64_t(t->z) - t->originZ));
}

LogoRef PrimRollleft(LogoRef* in) { return Turn3D(in[0], kPrim_ROLLLEFT, -1, RollInt, RollReal); }
LogoRef PrimRll(LogoRef* in) { return Turn3D(in[0], kPrim_RLL, -1, RollInt, RollReal); }
LogoRef PrimRollright(LogoRef* in) { return Turn3D(in[0], kPrim_ROLLRIGHT, 1, RollInt, RollReal); }
LogoRef PrimRlr(LogoRef* in) { return Turn3D(in[0], kPrim_RLR, 1, RollInt, RollReal); }
LogoRef PrimRotatein(LogoRef* in) { return Turn3D(in[0], kPrim_ROTATEIN, 1, PitchInt, PitchReal); }
LogoRef PrimRi(LogoRef* in) { return Turn3D(in[0], kPrim_RI, 1, PitchInt, PitchReal); }
LogoRef PrimRotateout(LogoRef* in) { return Turn3D(in[0], kPrim_ROTATEOUT, -1, PitchInt, PitchReal); }
LogoRef PrimRo(LogoRef* in) { return Turn3D(in[0], kPrim_RO, -1, PitchInt, PitchReal); }

LogoRef PrimSetheading3d(LogoRef* in) { return SetHeading3D(in, kPrim_SETHEADING3D); }
LogoRef PrimSeth3d(LogoRef* in) { return SetHeading3D(in, kPrim_SETH3D); }

LogoRef PrimClearscreen3d(LogoRef*) {
    TurtleRecord* t = EnsureTurtle();
    if (!t->dc) return 0;
    t->backgroundColor = 0x000000;
    FillTurtleArea(t);
    SetTurtleHome(t);
    t->is3D = 1;
    t->stereo = 1;
    // One toggle is enough: the fill already wiped the old triangle, and this draws it at the home
    // position.
    ToggleTurtleSprite();
    return 0;
}
LogoRef PrimCs3d(LogoRef* in) { return PrimClearscreen3d(in); }

LogoRef PrimShowturtle3d(LogoRef*) {
    TurtleRecord* t = EnsureTurtle();
    ToggleTurtleSprite();
    t->shown = 1;
    t->is3D = 1;
    t->stereo = 1;
    ToggleTurtleSprite();
    return 0;
}
LogoRef PrimSt3d(LogoRef* in) { return PrimShowturtle3d(in); }
