#pragma once

// Sums of catalogue numbers. A catalogue is the user's file and may hold numbers up to the 32-bit
// limits; totals stop at those limits instead of overflowing.

#include <climits>

namespace varn {

inline int saturatingAdd(int a, int b)
{
    int sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? INT_MAX : INT_MIN;
}

inline int saturatingMultiply(int a, int b)
{
    int product = 0;
    if (!__builtin_mul_overflow(a, b, &product))
        return product;
    return (a > 0) == (b > 0) ? INT_MAX : INT_MIN;
}

} // namespace varn
