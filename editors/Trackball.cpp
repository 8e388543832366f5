/*
 * Scales the pointer and its step by the ball's radius, splits the step into tilt, roll and turn,
 * and rotates pairs of matrix columns through the sine table. Those rotations touch rows 0 and 1
 * alone, and the coarse table wears down their length and squareness, so Drag ends with
 * Orthonormalize, which repairs both rows and rebuilds row 2 from them. Whoever calls Turn, Roll,
 * Tilt, SetAngles or SetMatrix directly must call Orthonormalize as well when an exact matrix is
 * needed.
 */
#include "editors/Trackball.h"

#include <cmath>
#include <climits>
#include <cstdlib>

#include "platform/Fixed.h"

namespace {

std::array<int8_t, 256> BuildSineTable()
{
    std::array<int8_t, 256> t{};
    for (int i = 0; i < 256; i++) {
        long v = std::lround(128.0 * std::sin(2.0 * M_PI * i / 256.0));
        // The sine of a quarter turn would be 128, one more than int8_t holds, so it is stored as
        // 127. Even a rotation by 0 thus multiplies by 127/128 and shortens the row a little.
        t[size_t(i)] = int8_t(v > 127 ? 127 : v < -128 ? -128 : v);
    }
    return t;
}

// (v + 0x2000) >> 14 of a 2.14 product; taken in 64 bits so that a fling far faster than the
// ball is wide cannot overflow, with the same answers wherever 32 bits suffice.
inline int32_t R14(int64_t v) { return int32_t((v + 0x2000) >> 14); }

// One entry spans 64 angle units, so 0x1000, a quarter turn, gives entry 64. The mask wraps
// negative angles and whole turns.
int32_t TableSine(int32_t a) { return TrackballSineTable[size_t((a >> 6) & 255)]; }
int32_t TableCosine(int32_t a) { return TrackballSineTable[size_t(((a >> 6) + 64) & 255)]; }

// A row made unit length in 2.14; a zero row becomes (1, 0, 0).
void NormaliseRow(int32_t* r)
{
    const int64_t sum = int64_t(r[0]) * r[0] + int64_t(r[1]) * r[1] + int64_t(r[2]) * r[2];
    const int32_t len = sum > INT32_MAX ? int32_t(std::sqrt(double(sum))) : IntSqrt(int32_t(sum));
    if (len == 0) {
        r[0] = 0x4000;
        r[1] = r[2] = 0;
        return;
    }
    for (int k = 0; k < 3; k++)
        r[k] = int32_t((int64_t(r[k]) << 14) / len);
}

} // namespace

const std::array<int8_t, 256> TrackballSineTable = BuildSineTable();

void RotatePair(int32_t* p, int32_t* q, int32_t angle)
{
    const int32_t s = TableSine(angle), c = TableCosine(angle);
    const int32_t op = *p, oq = *q;
    *p = int32_t((int64_t(op) * c + int64_t(oq) * s) >> 7);
    *q = int32_t((int64_t(oq) * c - int64_t(op) * s) >> 7);
}

void Trackball::Init()
{
    for (int32_t& m : matrix)
        m = 0;
    matrix[0] = matrix[4] = matrix[8] = 0x4000;
    axes = 7;
    Orthonormalize();
}

void Trackball::Turn(int32_t a)
{
    if (!(axes & kTrackballTurn))
        return;
    // The rotation is by -a: -100 becomes 0x3F9C here and 100 below.
    if (a < 0)
        a += 0x4000;
    a = 0x4000 - a;
    RotatePair(&matrix[0], &matrix[1], a);
    RotatePair(&matrix[3], &matrix[4], a);
}

void Trackball::Roll(int32_t a)
{
    if (!(axes & kTrackballRoll))
        return;
    if (a < 0)
        a += 0x4000;
    RotatePair(&matrix[0], &matrix[2], a);
    RotatePair(&matrix[3], &matrix[5], a);
}

void Trackball::Tilt(int32_t a)
{
    if (!(axes & kTrackballTilt))
        return;
    if (a < 0)
        a += 0x4000;
    a = 0x4000 - a;
    RotatePair(&matrix[1], &matrix[2], a);
    RotatePair(&matrix[4], &matrix[5], a);
}

void Trackball::Orthonormalize()
{
    int32_t* m = matrix;
    NormaliseRow(m);
    const int32_t d
        = R14(int64_t(m[0]) * m[3]) + R14(int64_t(m[1]) * m[4]) + R14(int64_t(m[2]) * m[5]);
    // Row 1 loses its part along row 0, so row 0 keeps its direction and row 1 gives way.
    m[3] -= R14(int64_t(m[0]) * d);
    m[4] -= R14(int64_t(m[1]) * d);
    m[5] -= R14(int64_t(m[2]) * d);
    NormaliseRow(m + 3);
    m[6] = R14(int64_t(m[1]) * m[5]) - R14(int64_t(m[4]) * m[2]);
    m[7] = R14(int64_t(m[3]) * m[2]) - R14(int64_t(m[0]) * m[5]);
    m[8] = R14(int64_t(m[0]) * m[4]) - R14(int64_t(m[3]) * m[1]);
}

void Trackball::Drag(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t r)
{
    // A ball of no size cannot be grabbed.
    if (r <= 0)
        return;
    if ((int64_t(x) * x >> 2) + (int64_t(y) * y >> 2) > int64_t(r) * r)
        return;
    x = int32_t((int64_t(x) << 14) / r);
    y = int32_t((int64_t(y) << 14) / r);
    dx = int32_t((int64_t(dx) << 14) / r);
    dy = int32_t((int64_t(dy) << 14) / r);
    // Turn counts fully at mid height and tilt at mid width, each fading towards the rim. Beyond
    // the rim both weights are 0 and roll alone is left.
    int32_t wx = 0x4000 - std::abs(x), wy = 0x4000 - std::abs(y);
    if (R14(int64_t(x) * x) + R14(int64_t(y) * y) > 0x4000)
        wx = wy = 0;
    // At the centre a step of one radius gives 4000 units, just under a quarter turn (4096).
    const int32_t turn = R14(int64_t(R14(int64_t(wy) * dx)) * 4000);
    const int32_t tilt = R14(int64_t(R14(int64_t(wx) * dy)) * 4000);
    const int32_t qx = x >> 2, qy = y >> 2;
    // Quarters of x and y are used here, made good by 16000, four times 4000. A step of one radius
    // along the rim gives 0x1000, then 4000 units; past the rim the roll is divided by the squared
    // distance.
    int32_t roll = R14(int64_t(qy) * dx) - R14(int64_t(qx) * dy);
    const int32_t m = R14(int64_t(qx) * qx) + R14(int64_t(qy) * qy);
    if (m > 0x400)
        roll = int32_t((int64_t(roll) << 10) / m);
    roll = R14(int64_t(roll) * 16000);
    Tilt(tilt + 0x4000);
    Roll(-roll);
    Turn(turn + 0x4000);
    Orthonormalize();
}

void Trackball::SetAngles(double a, double b, double g)
{
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b),
                 cg = std::cos(g), sg = std::sin(g);
    const double v[9] = {ca * cb, sa * cb, -sb, ca * sb * sg - sa * cg, sa * sb * sg + ca * cg,
        cb * sg, ca * sb * cg + sa * sg, sa * sb * cg - ca * sg, cb * cg};
    for (int i = 0; i < 9; i++)
        matrix[i] = int32_t(16384.0 * v[i]);
}

void Trackball::GetAngles(double* a, double* b, double* g) const
{
    // Only an entry of 0x4000 or more either way passes this limit, since 16383/16384 gives about
    // 1.56. Entries 0, 1, 5 and 8 are then close to zero and their quotients mean nothing, so row
    // 1 is read instead.
    constexpr double kLimit = 1.570781068005834;
    constexpr double kTurn = 6.283185307179586;
    double s = -matrix[2] / 16384.0;
    s = s > 1.0 ? 1.0 : s < -1.0 ? -1.0 : s;
    *b = std::asin(s);
    if (-kLimit < *b && *b < kLimit) {
        *a = std::atan2(double(matrix[1]), double(matrix[0]));
        *g = std::atan2(double(matrix[5]), double(matrix[8]));
    } else {
        *a = 0;
        *g = std::atan2(double(matrix[3]), double(matrix[4]));
    }
    for (double* v : {a, b, g})
        if (*v < 0)
            *v += kTurn;
}

void Trackball::GetMatrix(int32_t out[9]) const
{
    for (int i = 0; i < 9; i++)
        out[i] = matrix[i];
}

void Trackball::SetMatrix(const int32_t in[9])
{
    for (int i = 0; i < 9; i++)
        matrix[i] = in[i];
}
