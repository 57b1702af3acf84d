// number x numerator / denominator, the product taken in 64 bits and the
// quotient rounded to the nearest (halves away from zero); -1 when the
// denominator is 0 or the result does not fit in 32 bits.
#pragma once

namespace win {

int MulDiv(int number, int numerator, int denominator);

}  // namespace win
