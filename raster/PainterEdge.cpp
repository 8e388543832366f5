/*
 * Prepares the values interpolated along an edge for stepping row by row. SetupEdge1 to SetupEdge4
 * pack their references into arrays, call SetupEdgeN and copy the results back. SetupEdgeN derives
 * the distance to the first row centre, and SetupEdgeAt does the arithmetic. Steps enter as whole
 * changes along the edge.
 */
#include "raster/PainterEdge.h"

void SetupEdgeN(int count, Fixed y0, Fixed y1, Fixed* values, Fixed* steps, int n)
{
    // Distance from y0 down to the centre of the first covered row, in (0, 1].
    const Fixed t = static_cast<Fixed>(static_cast<uint32_t>(FixRound(y0)) << 16) + 0x8000 - y0;
    // A y0 of 1.25 gives t = 0.25; 1.5 rounds up to row 2 and gives t = 1.
    SetupEdgeAt(count, t, y1 - y0, values, steps, n);
}

void SetupEdgeAt(int count, Fixed t, Fixed d, Fixed* values, Fixed* steps, int n)
{
    if (count >= 2) {
        for (int i = 0; i < n; ++i) {
            // The step must be divided first, because the start then moves by the step per row
            // times t.
            steps[i] = d > 0 ? FixDivHook(steps[i], d) : 0;
            values[i] += FixMulHook(steps[i], t);
        }
        return;
    }
    // At most one row: the step is never used, only the start moves.
    if (d > 0) {
        // One quotient serves all n values, and steps keeps the whole changes.
        const Fixed f = FixDivHook(t, d);
        for (int i = 0; i < n; ++i)
            values[i] += FixMulHook(steps[i], f);
    }
}

void SetupEdge1(int count, Fixed y0, Fixed y1, Fixed& x, Fixed& dx)
{
    Fixed v[1] = {x}, s[1] = {dx};
    SetupEdgeN(count, y0, y1, v, s, 1);
    x = v[0];
    dx = s[0];
}

void SetupEdge2(int count, Fixed y0, Fixed y1, Fixed& x, Fixed& dx, Fixed& u, Fixed& du)
{
    Fixed v[2] = {x, u}, s[2] = {dx, du};
    SetupEdgeN(count, y0, y1, v, s, 2);
    x = v[0], dx = s[0], u = v[1], du = s[1];
}

void SetupEdge3(
    int count, Fixed y0, Fixed y1, Fixed& x, Fixed& dx, Fixed& u, Fixed& du, Fixed& v, Fixed& dv)
{
    Fixed a[3] = {x, u, v}, s[3] = {dx, du, dv};
    SetupEdgeN(count, y0, y1, a, s, 3);
    x = a[0], dx = s[0], u = a[1], du = s[1], v = a[2], dv = s[2];
}

void SetupEdge4(int count, Fixed y0, Fixed y1, Fixed& x, Fixed& dx, Fixed& u, Fixed& du, Fixed& v,
    Fixed& dv, Fixed& w, Fixed& dw)
{
    Fixed a[4] = {x, u, v, w}, s[4] = {dx, du, dv, dw};
    SetupEdgeN(count, y0, y1, a, s, 4);
    x = a[0], dx = s[0], u = a[1], du = s[1], v = a[2], dv = s[2], w = a[3], dw = s[3];
}
