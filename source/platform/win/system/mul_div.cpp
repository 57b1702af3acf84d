/*
 * Works on magnitudes and puts the sign back last, so halves round away from zero on both sides.
 */
#include "platform/win/system/mul_div.h"

#include <cstdint>
#include <limits>

namespace win {

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    const int64_t product = int64_t(number) * int64_t(numerator);
    const bool negative = (product < 0) != (denominator < 0);
    const uint64_t p = product < 0 ? uint64_t(-product) : uint64_t(product);
    const uint64_t d = denominator < 0 ? uint64_t(-int64_t(denominator)) : uint64_t(denominator);
    // 7 x 1 / -2: p = 7, d = 2, q = (7 + 1) / 2 = 4, result -4.
    const uint64_t q = (p + d / 2) / d;
    if (q > uint64_t(std::numeric_limits<int>::max()) + (negative ? 1 : 0)) return -1;
    return negative ? int(-int64_t(q)) : int(q);
}

}  // namespace win
