// Rounding and edge set-up shared by every painter, line drawer and the textured scan converter.
#pragma once
#include <cstdint>

#include "platform/Fixed.h"

// Sums and differences modulo 2^32: depths and interpolated values may wrap.
inline Fixed WrapAdd(Fixed a, Fixed b)
{
    return static_cast<Fixed>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline Fixed WrapSub(Fixed a, Fixed b)
{
    return static_cast<Fixed>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Halves round towards plus infinity.
inline int FixRound(Fixed a) { return (a >> 16) + ((a >> 15) & 1); }

// Moves each value to the centre of the first row an edge covers and turns each whole change
// into a change per row. count = FixRound(y1) - FixRound(y0), from the caller.
void SetupEdge1(int count, Fixed y0, Fixed y1, Fixed& x, Fixed& dx);
void SetupEdge2(int count, Fixed y0, Fixed y1, Fixed& x, Fixed& dx, Fixed& u, Fixed& du);
void SetupEdge3(
    int count, Fixed y0, Fixed y1, Fixed& x, Fixed& dx, Fixed& u, Fixed& du, Fixed& v, Fixed& dv);
void SetupEdge4(int count, Fixed y0, Fixed y1, Fixed& x, Fixed& dx, Fixed& u, Fixed& du, Fixed& v,
    Fixed& dv, Fixed& w, Fixed& dw);

// SetupEdge1, 2 or 3 for K value/step pairs held in arrays.
template <int K>
inline void SetupEdgeOf(int count, Fixed y0, Fixed y1, Fixed* v, Fixed* s)
{
    static_assert(K >= 1 && K <= 3);
    if constexpr (K == 1)
        SetupEdge1(count, y0, y1, v[0], s[0]);
    else if constexpr (K == 2)
        SetupEdge2(count, y0, y1, v[0], s[0], v[1], s[1]);
    else
        SetupEdge3(count, y0, y1, v[0], s[0], v[1], s[1], v[2], s[2]);
}

// The same for n value/step pairs held in arrays.
void SetupEdgeN(int count, Fixed y0, Fixed y1, Fixed* values, Fixed* steps, int n);
// The same with the distance t from the edge's start down to the first row's centre and the
// edge's height d given.
void SetupEdgeAt(int count, Fixed t, Fixed d, Fixed* values, Fixed* steps, int n);
