// The fixed-point divide inline, for callers on hot paths; FixDiv is this body.
#pragma once
#include <cstdint>

#include "platform/Fixed.h"

inline Fixed FixDivInline(Fixed a, Fixed b)
{
    FixStatus = kFixOk;
    if (a == 0)
        return 0;
    if (b == kFixedOne)
        return a;
    const bool negative = (a < 0) != (b < 0);
    const uint32_t ma = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
    const uint32_t mb = b < 0 ? 0u - static_cast<uint32_t>(b) : static_cast<uint32_t>(b);
    if (mb == 0) {
        FixStatus = kFixDivideByZero;
        return kFixedDivByZero;
    }
    const uint32_t q = ma / mb;
    const uint32_t r = ma - q * mb;
    uint32_t f;
    if (r <= 0xFFFF) {
        f = (r << 16) / mb;
    } else {
        // Keep to 32-bit division: bring r to the top of the word and round the divisor up,
        // which may leave the fraction up to two units short but never above. r has 17 to 32
        // significant bits here, so every shift stays inside the word.
        const int k = 32 - __builtin_clz(r);
        const uint32_t top = r << (32 - k);
        const int down = k - 16;
        const uint32_t divisor
            = static_cast<uint32_t>((static_cast<uint64_t>(mb) + (1u << down) - 1) >> down);
        f = top / divisor;
    }
    const uint32_t whole = ((q & 0xFFFF) + ((f >> 16) & 1)) << 16;
    const uint32_t result = whole + (f & 0xFFFF);
    return static_cast<int32_t>(negative ? 0u - result : result);
}
