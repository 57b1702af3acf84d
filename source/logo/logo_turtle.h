// The turtle: its record (one per drawing window), the two-dimensional
// motion in the three boundary modes, turning, pens and colours, scrunch,
// the turtle's triangle and the screen primitives. Drawing goes to the
// record's window context through the card clip region, and again into its
// offscreen context when it has one.
#pragma once

#include <cstdint>

#include "logo_memory.h"
#include "platform/win/win_types.h"

struct TurtleRecord {
    win::HDC dc = 0;
    win::HRGN clipRegion = 0;
    win::HWND window = 0;
    win::HDC offscreenDC = 0;
    uint32_t drawnOn = 0;
    int32_t originX = 0, originY = 0, originZ = 0;
    int32_t x = 0, y = 0, z = 0;
    int32_t textTurtleX = 0, textTurtleY = 0;
    int32_t textX = 0, textY = 0;
    int32_t scrunchNum = 1, scrunchDen = 1;
    uint32_t scrunchSimple = 1;
    uint32_t is3D = 0;
    uint32_t stereo = 0;
    win::COLORREF penColor = 0, leftPenColor = 0, rightPenColor = 0, backgroundColor = 0;
    win::COLORREF textBackColor = 0, textColor = 0;
    char fontFace[32] = {};
    int32_t fontSize = 0;
    uint32_t fontStyle = 0;
    int32_t penWidth = 1, penHeight = 1;
    uint32_t penMode = 1;
    uint32_t boundaryMode = 0;
    uint32_t shown = 0;
    double heading[3] = {0, 1, 0};
    double left[3] = {-1, 0, 0};
    double up[3] = {0, 0, 1};
};

constexpr int32_t kTextTurtleUnset = -30000;

// The window the turtle draws in during a run (its client rectangle bounds
// the fence and the wrap).
extern win::HWND gTurtleWindow;

void TurtleDefaults(TurtleRecord* t);
void SetCurrentTurtle(TurtleRecord* t);  // null: the inert default record
TurtleRecord* CurrentTurtle();
TurtleRecord* EnsureTurtle();
void InitPenWords();

// Device x of a turtle x (the horizontal scrunch); FILL and DOTP read the
// unscaled one.
int32_t ScaledX(const TurtleRecord* t, int64_t x);
// Keeps a 64-bit product or sum inside the 32-bit range.
int32_t ClampToInt32(int64_t v);

// The drawing contexts of a pass, each with what it needs selected: the
// window's with the card clip region taken afresh, then the offscreen one
// without a clip region. The visitor gets each context in turn.
template <typename Draw>
void ForEachTurtleDC(TurtleRecord* t, Draw draw);
void SelectTurtleClip(win::HDC dc, bool window);

void ToggleTurtleSprite();
void SetTurtlePen(win::HDC dc);
void RestoreTurtlePen(win::HDC dc);
// The stereo pens select colour and mix mode as SetTurtlePen does.
void SetLeftPen(win::HDC dc);
void SetRightPen(win::HDC dc);
// A segment in device coordinates (already scaled), with whatever pen the
// caller selected; far-away ends are cut so the segment costs no more than
// the window.
void DrawTurtleSegment(win::HDC dc, int64_t x0, int64_t y0, int64_t x1, int64_t y1);

void MoveTurtle2D(int64_t tx, int64_t ty);
void MoveTurtle3D(int64_t tx, int64_t ty, int64_t tz);
// A 3D segment in perspective (twice in stereo), and a 3D dot.
void DrawLine3D(int64_t x0, int64_t y0, int64_t z0, int64_t x1, int64_t y1, int64_t z1);
void DrawDot3D(TurtleRecord* t, int64_t x, int64_t y, int64_t z);
int32_t HeadingDegrees(const TurtleRecord* t);
LogoRef Heading3DList(const TurtleRecord* t);
// The turtle of the first StackLogo turtle window, else the player window's.
TurtleRecord* GetTurtleRecord();
void SetTurtleHome(TurtleRecord* t);  // position at the origin, orientation defaults
void ResetOrientation(TurtleRecord* t);

double CosDeg(int32_t degrees);
double SinDeg(int32_t degrees);
// An angle input, its sign applied: whole degrees turn through the table
// and its cache, any other angle through the library.
struct TurnAngle {
    bool whole = false;
    double degrees = 0;
};
TurnAngle ReadTurnAngle(LogoRef angle, int primIndex, int sign);
void TurnTurtle(const TurnAngle& turn, void (*byInt)(int32_t), void (*byReal)(double));
void CosSinInt(int32_t degrees, double* c, double* s);
void CosSinReal(double degrees, double* c, double* s);
// Turning the current turtle's heading and left about its up vector.
void RotateInt(int32_t degrees);
void RotateReal(double degrees);
// A turn of the current turtle's vectors by an angle's cosine and sine.
template <void (*Turn)(TurtleRecord*, double, double)>
void TurnByInt(int32_t degrees) {
    double c, s;
    CosSinInt(degrees, &c, &s);
    Turn(CurrentTurtle(), c, s);
}
template <void (*Turn)(TurtleRecord*, double, double)>
void TurnByReal(double degrees) {
    double c, s;
    CosSinReal(degrees, &c, &s);
    Turn(CurrentTurtle(), c, s);
}

int NearestColorNumber(win::COLORREF c);
win::COLORREF ColorOfNumber(int32_t n);
int32_t ColorNumberModulo(int32_t n);
void SetStereoPens(TurtleRecord* t, int32_t level);
void FillTurtleArea(TurtleRecord* t);  // the client area in the background colour

// The client rectangle of the turtle's window.
bool TurtleClientRect(win::RECT* r);

// Number lists of the turtle primitives: false after error 41 (not a
// list), 19 (too few) or 30 (too many, the numbers still read) naming the
// primitive.
int ReadNumberList(LogoRef list, int primIndex, int minCount, int maxCount, double out[], int tooFewError);
LogoRef IntList(const int32_t* values, int count);

// The step budget and Escape for native loops of the turtle (the wrap).
bool TurtleLoopHalts();

void ResetLogoTurtleState();

template <typename Draw>
void ForEachTurtleDC(TurtleRecord* t, Draw draw) {
    if (!t || !t->dc) return;
    SelectTurtleClip(t->dc, true);
    draw(t->dc);
    SelectTurtleClip(t->dc, false);
    if (t->offscreenDC) draw(t->offscreenDC);
}
