/*
 * Computes the numbers, truth values and random draws of the Logo arithmetic primitives. SUM,
 * PRODUCT, AND and OR take a cursor and walk their inputs through ForEachFormInput; the others get
 * an array of inputs, which the argument readers turn into C++ numbers before a new node is made.
 * A bad input is usually reported and then replaced by a usable value, so the calculation still
 * gives a result. The random primitives share a generator state and a remembered seed: InitRandom
 * sets both from the tick count, and PrimRerandom returns the state to that seed.
 */
#include "logo_arith.h"
#include "logo_state.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "logo_errors.h"
#include "logo_eval.h"
#include "logo_prims.h"
#include "platform/win/system/clock.h"

int32_t gRandomSeed = 0;

namespace {

constexpr double kToRadians = 0.017453292519943295;
constexpr double kToDegrees = 57.2957795131;
// Advanced by each draw and replaced by each seeding; unsigned, so that the multiplication may
// wrap.
uint32_t gRandomState = 1;

LogoRef Real(double d) { return NewRealNode(d); }

// Reads one input as a real under the given primitive's index, applies fn and wraps the result in
// a real node.
template <typename Fn>
LogoRef RealOf(LogoRef v, int index, Fn fn) {
    return Real(fn(GetRealArg(v, index)));
}

// SUM and PRODUCT: integers while every input so far is an integer node.
LogoRef Accumulate(LogoRef* cursor, int index, bool product) {
    bool ints = true;
    uint32_t i = product ? 1 : 0;
    double d = 0;
    bool ok = ForEachFormInput(cursor, index, 2, [&](LogoRef v) {
        if (ints && IsIntNode(v)) {
            // The sum is made unsigned because signed overflow is undefined; 2147483647 plus 1
            // wraps to -2147483648.
            i = product ? i * static_cast<uint32_t>(IntValue(v)) : i + static_cast<uint32_t>(IntValue(v));
            return;
        }
        // The first input that is not an integer node moves the running total to d for good. SUM
        // of 2, 3 and 0.5 has i = 5 by then, so d starts at 5 and ends at 5.5.
        if (ints) {
            ints = false;
            d = static_cast<int32_t>(i);
        }
        double x = GetRealArg(v, index);
        d = product ? d * x : d + x;
    });
    if (!ok) return 0;
    return ints ? NewIntNode(static_cast<int32_t>(i)) : Real(d);
}

LogoRef Logic(LogoRef* cursor, int index, bool isAnd) {
    bool result = isAnd;
    // The lambda cannot stop the walk, so inputs after a deciding one are still checked.
    bool ok = ForEachFormInput(cursor, index, 2, [&](LogoRef v) {
        if (IsTrue(v)) {
            if (!isAnd) result = true;
        } else if (IsFalse(v)) {
            if (isAnd) result = false;
        } else {
            // An input that is neither true nor false is reported and leaves the result as it
            // stood.
            LogoPrimError(41, index, v);
        }
    });
    if (!ok) return 0;
    return result ? kLogoTrue : kLogoFalse;
}

// An integer divisor that is not 0: a zero is reported as error 13 and becomes 1, so the callers
// can divide without a check of their own.
int32_t Divisor(LogoRef v, int index) {
    int32_t b = GetIntArg(v, index);
    if (b == 0) {
        LogoError(13, 0, 0);
        b = 1;
    }
    return b;
}

}  // namespace

// A linear congruential step whose answer is bits 16 to 30 of the new state. From state 1 the next
// state is 2745024, and the answer is 41.
int LogoRandom() {
    gRandomState = gRandomState * 214013u + 2531011u;
    return static_cast<int>((gRandomState >> 16) & 0x7FFF);
}

void LogoSeedRandom(uint32_t seed) { gRandomState = seed; }

void InitRandom() {
    // The seed is kept apart from the state, which changes with each draw, so that the same
    // sequence can be started again.
    gRandomSeed = static_cast<int32_t>(win::GetTickCount());
    LogoSeedRandom(static_cast<uint32_t>(gRandomSeed));
}

LogoRef PrimSum(LogoRef* cursor) { return Accumulate(cursor, kPrim_SUM, false); }
LogoRef PrimProduct(LogoRef* cursor) { return Accumulate(cursor, kPrim_PRODUCT, true); }

LogoRef PrimDifference(LogoRef* in) {
    if (!in[0] || !in[1]) {
        LogoPrimError(29, kPrim_DIFFERENCE, 0);
        return 0;
    }
    // Two integer nodes stay integers and wrap on overflow; one real among them makes the result
    // real.
    if (IsIntNode(in[0]) && IsIntNode(in[1]))
        return NewIntNode(
            static_cast<int32_t>(static_cast<uint32_t>(IntValue(in[0])) - static_cast<uint32_t>(IntValue(in[1]))));
    double a = GetRealArg(in[0], kPrim_DIFFERENCE);
    return Real(a - GetRealArg(in[1], kPrim_DIFFERENCE));
}

LogoRef PrimQuotient(LogoRef* in) {
    double b = GetRealArg(in[1], kPrim_QUOTIENT);
    if (b == 0) {
        LogoError(13, 0, 0);
        b = 1;
    }
    return Real(GetRealArg(in[0], kPrim_QUOTIENT) / b);
}

// The most negative integer by -1 overflows: reported, with the wrapped result.
LogoRef PrimIntquotient(LogoRef* in) {
    int32_t b = Divisor(in[1], kPrim_INTQUOTIENT);
    int32_t a = GetIntArg(in[0], kPrim_INTQUOTIENT);
    // This pair has to be caught before the division, because its quotient does not fit in 32 bits
    // and the operation is undefined in C++.
    if (a == std::numeric_limits<int32_t>::min() && b == -1) {
        LogoPrimError(41, kPrim_INTQUOTIENT, in[1]);
        return NewIntNode(a);
    }
    return NewIntNode(a / b);
}

LogoRef PrimRemainder(LogoRef* in) {
    int32_t b = Divisor(in[1], kPrim_REMAINDER);
    int32_t a = GetIntArg(in[0], kPrim_REMAINDER);
    if (a == std::numeric_limits<int32_t>::min() && b == -1) {
        LogoPrimError(41, kPrim_REMAINDER, in[1]);
        return NewIntNode(0);
    }
    // The sign follows the dividend: -7 and 3 give -1.
    return NewIntNode(a % b);
}

LogoRef PrimPower(LogoRef* in) {
    double b = GetRealArg(in[1], kPrim_POWER);
    return Real(std::pow(GetRealArg(in[0], kPrim_POWER), b));
}

LogoRef PrimAbs(LogoRef* in) {
    if (IsIntNode(in[0])) {
        int32_t v = IntValue(in[0]);
        // The most negative integer has no positive counterpart in 32 bits, so it is answered
        // unchanged.
        return NewIntNode(v < 0 && v != std::numeric_limits<int32_t>::min() ? -v : v);
    }
    return RealOf(in[0], kPrim_ABS, [](double x) { return std::fabs(x); });
}

LogoRef PrimInt(LogoRef* in) { return NewIntNode(TruncReal(GetRealArg(in[0], kPrim_INT))); }
LogoRef PrimRound(LogoRef* in) { return NewIntNode(RoundReal(GetRealArg(in[0], kPrim_ROUND))); }
LogoRef PrimFloat(LogoRef* in) { return Real(GetRealArg(in[0], kPrim_FLOAT)); }

LogoRef PrimSqrt(LogoRef* in) {
    double x = GetRealArg(in[0], kPrim_SQRT);
    if (x < 0) {
        LogoPrimError(41, kPrim_SQRT, in[0]);
        // After the report the root of the magnitude is answered, so -9 gives 3.
        x = -x;
    }
    return Real(std::sqrt(x));
}

LogoRef PrimExp(LogoRef* in) {
    return RealOf(in[0], kPrim_EXP, [](double x) { return std::exp(x); });
}
LogoRef PrimLn(LogoRef* in) {
    return RealOf(in[0], kPrim_LN, [](double x) { return std::log(x); });
}
LogoRef PrimSin(LogoRef* in) {
    return RealOf(in[0], kPrim_SIN, [](double x) { return std::sin(x * kToRadians); });
}
LogoRef PrimCos(LogoRef* in) {
    return RealOf(in[0], kPrim_COS, [](double x) { return std::cos(x * kToRadians); });
}
LogoRef PrimTan(LogoRef* in) {
    return RealOf(in[0], kPrim_TAN, [](double x) { return std::tan(x * kToRadians); });
}
LogoRef PrimArcsin(LogoRef* in) {
    return RealOf(in[0], kPrim_ARCSIN, [](double x) { return std::asin(x) * kToDegrees; });
}
LogoRef PrimArccos(LogoRef* in) {
    return RealOf(in[0], kPrim_ARCCOS, [](double x) { return std::acos(x) * kToDegrees; });
}
LogoRef PrimArctan(LogoRef* in) {
    return RealOf(in[0], kPrim_ARCTAN, [](double x) { return std::atan(x) * kToDegrees; });
}

LogoRef PrimArctan2(LogoRef* in) {
    double x = GetRealArg(in[0], kPrim_ARCTAN2);
    double y = GetRealArg(in[1], kPrim_ARCTAN2);
    // Turns the counterclockwise angle from the x axis into a clockwise heading from the y axis.
    // For x = -1, y = 0 the angle is 180, which gives -90 and, after the correction, about 270.
    double heading = 90.0 - std::atan2(y, x) * kToDegrees;
    if (heading < 0) heading += 360.0;
    return Real(heading);
}

LogoRef PrimForm(LogoRef* in) {
    double x = GetRealArg(in[0], kPrim_FORM);
    int32_t width = GetIntArg(in[1], kPrim_FORM);
    if (width < 1 || width > 128) {
        LogoPrimError(41, kPrim_FORM, in[1]);
        width = 16;
    }
    int32_t digits = GetIntArg(in[2], kPrim_FORM);
    if (digits < 0 || digits > 6) {
        LogoPrimError(41, kPrim_FORM, in[2]);
        digits = 6;
    }
    // Roomy enough for the limits above: a width of at most 128, and at most 6 decimals in either
    // notation.
    char text[400];
    double a = std::fabs(x);
    // Fixed notation serves magnitudes from 0.000001 to 999999, the rest get an exponent. 3.14159
    // with width 8 and 2 digits becomes 3.14 after four blanks.
    std::snprintf(text, sizeof text, (a >= 0.000001 && a <= 999999) ? "%*.*f" : "%*.*E", static_cast<int>(width),
                  static_cast<int>(digits), x);
    return MakeWord(text);
}

LogoRef PrimRandom(LogoRef* in) {
    // Drawn before the input is checked, so a refused input also moves the sequence on by one.
    int r = LogoRandom();
    int32_t n = GetIntArg(in[0], kPrim_RANDOM);
    if (n < 1) {
        LogoPrimError(41, kPrim_RANDOM, in[0]);
        n = 1;
    }
    // The result lies in 0 to n - 1 and, whatever n is, not above 32767.
    return NewIntNode(r % n);
}

LogoRef PrimRerandom(LogoRef*) {
    LogoSeedRandom(static_cast<uint32_t>(gRandomSeed));
    return 0;
}

LogoRef PrimAnd(LogoRef* cursor) { return Logic(cursor, kPrim_AND, true); }
LogoRef PrimOr(LogoRef* cursor) { return Logic(cursor, kPrim_OR, false); }

LogoRef PrimNot(LogoRef* in) {
    if (IsTrue(in[0])) return kLogoFalse;
    // Anything that is not true answers true, but a value that is not false either is reported
    // first.
    if (!IsFalse(in[0])) LogoPrimError(41, kPrim_NOT, in[0]);
    return kLogoTrue;
}

LogoRef PrimReserved(LogoRef*) {
    // The error names the primitive being run, since this function has no index of its own.
    LogoPrimError(99, gCurrentPrim, 0);
    return 0;
}

void ResetLogoArithState() {
    gRandomSeed = 0;
    gRandomState = 1;
}
