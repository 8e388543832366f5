// Projection of the observer: reciprocal tables, frustum constants, camera transform, screen
// projection and framing.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "walkview/Observer.h"

namespace {

// The tables cover depths 0 to 65535 in steps of 1, 4, 16 and 256. The first needs 4-byte entries
// because near reciprocals outgrow 16 bits.
constexpr int32_t kTableSize[4] = {8192, 2048, 1024, 128};
constexpr int32_t kTableElement[4] = {4, 2, 2, 2};

int BitLength(uint64_t v)
{
    int n = 0;
    while (v != 0) {
        n++;
        v >>= 1;
    }
    return n;
}

// Ceiling of the square root, kept to the 16-bit field.
int16_t CeilSqrt16(uint64_t v)
{
    // The double root can land on either side of the true one, so it is stepped down, then up:
    // 327680 gives 573.
    uint64_t r = uint64_t(std::sqrt(double(v)));
    while (r * r > v)
        r--;
    while (r * r < v)
        r++;
    return int16_t(r > 32767 ? 32767 : r);
}

// The two shifts of a plane pair whose slope is the least power of two at least half / d.
void PlaneShifts(int32_t half, int32_t d, int16_t* a, int16_t* b)
{
    // Both arguments must be positive, as UpdateFrustum checks. Half 320 at d 200 gives shifts 9
    // and 8, slope 2 for a ratio of 1.6.
    if (half >= d) {
        *a = int16_t(BitLength(uint64_t((half + d - 1) / d - 1)) + 8);
        *b = 8;
    } else {
        *a = 8;
        *b = int16_t(BitLength(uint64_t(d / half)) - 1 + 8);
    }
}

// A product, because shifting a negative value left is undefined before C++20.
int64_t Shl(int64_t v, int s) { return v * (int64_t(1) << s); }

} // namespace

int Observer::AllocProjectionTables()
{
    for (int t = 0; t < 4; t++) {
        if (recipTable[t] != nullptr)
            continue;
        recipTable[t] = std::calloc(size_t(kTableSize[t]), size_t(kTableElement[t]));
        // A failure gives back all four tables, so the set is never left partly allocated.
        if (recipTable[t] == nullptr) {
            FreeProjectionTables();
            return kArrayNoMemory;
        }
    }
    return 0;
}

void Observer::FreeProjectionTables()
{
    for (auto& t : recipTable) {
        std::free(t);
        t = nullptr;
    }
}

void Observer::UpdateProjection()
{
    // A zero film would divide by zero, a zero distance would empty the tables: both keep
    // what was there.
    if (lens == 0 || halfWidth == 0 || halfHeight == 0 || film == 0)
        return;
    uint32_t d = uint32_t(int32_t(lens) * (2 * halfWidth)) / uint32_t(int32_t(film));
    // 8191 is the largest distance whose quotients fit the 16-bit tables: 8191 * 65536 / 8192 is
    // 65528, where 8192 would give 65536.
    if (d >= 8192)
        d = 8191;
    if (d == 0 || int32_t(d) == projDistance)
        return;
    projDistance = int16_t(d);
    if (recipTable[0] == nullptr)
        return;
    uint32_t big = d << 16;
    auto* t0 = static_cast<uint32_t*>(recipTable[0]);
    // Depth 0 has no quotient and takes that of depth 1.
    t0[0] = big;
    for (uint32_t i = 1; i < 8192; i++)
        t0[i] = big / i;
    // The steps of 4, 16 and 256 must match the shifts by 2, 4 and 8 in Reciprocal.
    auto* t1 = static_cast<uint16_t*>(recipTable[1]);
    for (uint32_t i = 0; i < 2048; i++)
        t1[i] = uint16_t(big / (8192 + 4 * i));
    auto* t2 = static_cast<uint16_t*>(recipTable[2]);
    for (uint32_t i = 0; i < 1024; i++)
        t2[i] = uint16_t(big / (16384 + 16 * i));
    auto* t3 = static_cast<uint16_t*>(recipTable[3]);
    for (uint32_t i = 0; i < 128; i++)
        t3[i] = uint16_t(big / (32768 + 256 * i));
}

void Observer::SetViewRect(int32_t a, int32_t b)
{
    if (viewCorners == nullptr || viewCorners->GetCount() < 4)
        return;
    auto* c = static_cast<int32_t*>(viewCorners->Lock());
    const int32_t pts[8] = {-a, -b, a, -b, a, b, -a, b};
    std::memcpy(c, pts, sizeof pts);
    viewCorners->Unlock();
}

void Observer::SetViewSize(int32_t w, int32_t h)
{
    int32_t oldW = halfWidth, oldH = halfHeight;
    halfWidth = w;
    halfHeight = h;
    SetViewRect(w, h);
    // The order matters: UpdateFrustum builds its planes from the projDistance set here.
    UpdateProjection();
    UpdateFrustum();
    if (w != oldW || h != oldH)
        Bump();
}

void Observer::SetLens(int16_t newLens, int16_t newFilm)
{
    int16_t oldLens = lens, oldFilm = film;
    lens = newLens;
    film = newFilm;
    UpdateProjection();
    UpdateFrustum();
    if (lens != oldLens || film != oldFilm)
        Bump();
}

void Observer::UpdateFrustum()
{
    const int32_t d = projDistance, w = halfWidth, h = halfHeight;
    if (lens == 0 || w <= 0 || h <= 0 || d <= 0)
        return;
    PlaneShifts(w, d, &sideShiftA, &sideShiftB);
    PlaneShifts(h, d, &vertShiftA, &vertShiftB);
    // Length of the plane's normal, rounded up so that ClassifyPoint errs towards keeping a
    // sphere.
    sideNorm = CeilSqrt16((uint64_t(1) << (2 * sideShiftA)) + (uint64_t(1) << (2 * sideShiftB)));
    vertNorm = CeilSqrt16((uint64_t(1) << (2 * vertShiftA)) + (uint64_t(1) << (2 * vertShiftB)));
    // The guard slope is a power of two at least 32000 / d, until it meets the limit of 64: d 500
    // gives shift 14. At 14 the norm is 16386 and fits 16 bits.
    int g = BitLength(uint64_t((d + 31999) / d - 1)) + 8;
    guardShiftA = int16_t(g > 14 ? 14 : g);
    guardShiftB = 8;
    guardNorm = CeilSqrt16((uint64_t(1) << (2 * guardShiftA)) + 65536);
    // Screen position of the side plane: d 200 with slope 2 gives 400, outside a half width of
    // 320.
    edgeX = int16_t(Shl(d, sideShiftA) >> sideShiftB);
    edgeY = int16_t(Shl(d, vertShiftA) >> vertShiftB);
}

int Observer::ClassifyPoint(const int16_t p[3], int16_t r, int16_t* depthOut) const
{
    // The result is -1 for a sphere out of view, otherwise the planes to clip against: 1 right, 2
    // top, 4 left, 8 bottom, as ClipPolygon reads them.
    int16_t dx = int16_t(p[0] - x), dy = int16_t(p[1] - y), dz = int16_t(p[2] - z);
    // The factors carry 15 fraction bits and 0x4000 rounds to nearest. TransformPoints turns in
    // the same order, heading, pitch, roll, or the sphere test would not match the points.
    int16_t X = int16_t((int64_t(dx) * cosHeading - int64_t(dy) * sinHeading + 0x4000) >> 15);
    int16_t Y = int16_t((int64_t(dx) * sinHeading + int64_t(dy) * cosHeading + 0x4000) >> 15);
    int16_t Z = dz;
    if (pitch != 0 || roll != 0) {
        int16_t y1 = int16_t((int64_t(Y) * cosPitch - int64_t(Z) * sinPitch + 0x4000) >> 15);
        int16_t z1 = int16_t((int64_t(Y) * sinPitch + int64_t(Z) * cosPitch + 0x4000) >> 15);
        int16_t z2 = int16_t((int64_t(z1) * cosRoll - int64_t(X) * sinRoll + 0x4000) >> 15);
        int16_t x2 = int16_t((int64_t(z1) * sinRoll + int64_t(X) * cosRoll + 0x4000) >> 15);
        X = x2;
        Y = y1;
        Z = z2;
    }
    if (Y <= -r)
        return -1;
    if (depthOut)
        *depthOut = Y;
    const bool xs = X > 0, zs = Z > 0;
    // Negative magnitudes pick the nearer plane of each pair. A plane value is distance times
    // norm, so at or below -r * norm the sphere is wholly outside.
    const int64_t nx = -std::abs(int32_t(X)), nz = -std::abs(int32_t(Z));
    if (Shl(Y, sideShiftA) + Shl(nx, sideShiftB) <= -(int64_t(r) * sideNorm)
        || Shl(Y, vertShiftA) + Shl(nz, vertShiftB) <= -(int64_t(r) * vertNorm))
        return -1;
    const int64_t g = int64_t(r) * guardNorm;
    int result = 0;
    if (Shl(Y, guardShiftA) + Shl(nx, guardShiftB) < g) {
        result += xs ? 1 : 4;
        // The farther plane can be touched only if the nearer one is.
        if (Shl(Y, guardShiftA) + Shl(-nx, guardShiftB) < g)
            result += xs ? 4 : 1;
    }
    if (Shl(Y, guardShiftA) + Shl(nz, guardShiftB) < g) {
        result += zs ? 2 : 8;
        if (Shl(Y, guardShiftA) + Shl(-nz, guardShiftB) < g)
            result += zs ? 8 : 2;
    }
    return result;
}

void Observer::TransformPoints(DynArray* points, DynArray* out) const
{
    const int32_t n = points->GetCount();
    if (out->SetCount(n) != 0 || n == 0)
        return;
    const auto* in = static_cast<const FixedPoint3*>(points->ItemPtr(0));
    auto* o = static_cast<CameraPoint*>(out->ItemPtr(0));
    // Sines keep 9 fraction bits and points 6, so >> 9 after a product returns to 1/64 units. A
    // point at 10.5 with the eye at 4 gives 672 - 256 = 416, or 6.5.
    const int64_t sh = sinHeading >> 6, ch = cosHeading >> 6;
    const int64_t sp = sinPitch >> 6, cp = cosPitch >> 6, sr = sinRoll >> 6, cr = cosRoll >> 6;
    const bool turned = pitch != 0 || roll != 0;
    for (int32_t i = 0; i < n; i++) {
        const int64_t x0 = (in[i].x >> 10) - int64_t(x) * 64;
        const int64_t y0 = (in[i].y >> 10) - int64_t(y) * 64;
        const int64_t z0 = (in[i].z >> 10) - int64_t(z) * 64;
        const int64_t X = (x0 * ch - y0 * sh) >> 9;
        const int64_t Y = (x0 * sh + y0 * ch) >> 9;
        if (turned) {
            const int64_t y1 = (Y * cp - z0 * sp) >> 9;
            const int64_t z1 = (Y * sp + z0 * cp) >> 9;
            const int64_t z2 = (z1 * cr - X * sr) >> 9;
            const int64_t x2 = (z1 * sr + X * cr) >> 9;
            o[i] = {int32_t(x2), int32_t(y1), int32_t(z2), 0};
        } else {
            o[i] = {int32_t(X), int32_t(Y), int32_t(z0), 0};
        }
    }
}

uint32_t Observer::Reciprocal(int32_t depth) const
{
    if (recipTable[0] == nullptr || depth < 0)
        return 0;
    if (depth < 8192)
        return static_cast<const uint32_t*>(recipTable[0])[depth];
    // Depth 10001 reads entry 452, worked out for depth 10000.
    if (depth < 16384)
        return static_cast<const uint16_t*>(recipTable[1])[(depth - 8192) >> 2];
    if (depth < 32768)
        return static_cast<const uint16_t*>(recipTable[2])[(depth - 16384) >> 4];
    // Farther than the last step: the last entry.
    int32_t i = (depth - 32768) >> 8;
    return static_cast<const uint16_t*>(recipTable[3])[i > 127 ? 127 : i];
}

void Observer::ProjectPoints(
    DynArray* points, DynArray* records, int32_t* minOut, int32_t* maxOut) const
{
    const int32_t n = points->GetCount();
    ProjectedVertex* rec = nullptr;
    if (records != nullptr) {
        records->SetCount(n);
        rec = static_cast<ProjectedVertex*>(records->Lock());
    }
    if (minOut != nullptr && maxOut != nullptr) {
        for (int k = 0; k < 3; k++) {
            minOut[k] = 2097088;
            maxOut[k] = -2097152;
        }
    }
    // Screen pairs overwrite the front of the same buffer, so the list holds no camera points
    // afterwards. A pair is half a point's size and cannot reach the next one to be read.
    auto* data = static_cast<uint8_t*>(points->ItemPtr(0));
    for (int32_t i = 0; i < n && data != nullptr; i++) {
        CameraPoint pt;
        std::memcpy(&pt, data + size_t(i) * sizeof(CameraPoint), sizeof pt);
        int64_t X = pt.x, Y = pt.y, Z = pt.z;
        const int32_t F = pt.flags;
        // Negative flags mark a point the clipper cut. No pair is written for a skipped point, so
        // callers must ignore its slot.
        if (F < 0 || Y < 0)
            continue;
        const int64_t y0 = Y;
        // Depth 65536 is 1024 units. Points from there on are taken in whole units to bring them
        // back within the tables; the ratios hold.
        const bool far = Y >= 65536;
        if (far) {
            X >>= 6;
            Y >>= 6;
            Z >>= 6;
        }
        uint32_t r = Reciprocal(int32_t(Y > INT32_MAX ? INT32_MAX : Y));
        int g = 0;
        int64_t f = r;
        // The factor is cut to 15 bits and the shift shortened to match: d 500, X 50, Y 100 give r
        // 327680, g 4, f 20480 and sx 250. With r below 2 to the 29th, g is at most 14 and the
        // shifts stay positive.
        if (r >= 32768) {
            g = BitLength(r) - 15;
            f = r >> g;
        }
        int32_t sx = int16_t((X * f + (int64_t(1) << (15 - g))) >> (16 - g));
        int32_t sy = int16_t((Z * f + (int64_t(1) << (15 - g))) >> (16 - g));
        // A point made on a plane is pinned to that plane's edge, so rounding cannot move it off.
        if (F != 0) {
            if (F & 1)
                sx = edgeX;
            else if (F & 4)
                sx = -edgeX - 1;
            if (F & 2)
                sy = edgeY + 1;
            else if (F & 8)
                sy = -edgeY;
        }
        // Near points go into whole units too: with d 500, Y 6400 has r 5120, and times 64 it is
        // 327680, the reciprocal of depth 100.
        if (!far) {
            r <<= 6;
            X >>= 6;
            Y >>= 6;
            Z >>= 6;
        }
        if (rec != nullptr)
            rec[i] = {int16_t(sx), int16_t(sy), int16_t(Y), int32_t(r), int16_t(X), int16_t(Z)};
        const int32_t pair[2] = {sx, sy};
        std::memcpy(data + size_t(i) * sizeof pair, pair, sizeof pair);
        if (minOut != nullptr && maxOut != nullptr) {
            const int32_t v[3] = {sx, int32_t(y0 > INT32_MAX ? INT32_MAX : y0), sy};
            for (int k = 0; k < 3; k++) {
                if (v[k] < minOut[k])
                    minOut[k] = v[k];
                if (v[k] > maxOut[k])
                    maxOut[k] = v[k];
            }
        }
    }
    if (records != nullptr)
        records->Unlock();
}

void Observer::FrameBounds(int aspectWidth, int aspectHeight)
{
    if (aspectWidth == 0 || lens == 0)
        return;
    const double aspect = double(aspectHeight) / double(aspectWidth);
    int16_t size[3], centre[3];
    for (int k = 0; k < 3; k++) {
        size[k] = int16_t(drawnMax[k] - drawnMin[k]);
        centre[k] = int16_t((drawnMax[k] + drawnMin[k]) >> 1);
    }
    const int16_t e = size[0] > size[2] ? size[0] : size[2];
    const double a = std::atan(double(film >> 1) / lens) + 0.26179938781323336;
    const double b = a * aspect;
    // The smaller angle gives the larger distance: film 36, lens 18 and aspect 640 by 480 give
    // about 0.785, whose tangent is 1, so dist is about e.
    const double angle = a < b ? a : b;
    if (!(angle > 0.0))
        return;
    double dist = e / std::tan(angle);
    if (dist > 65535.0)
        dist = 65535.0;
    // Only the position moves, back along y and centred in x and z; the heading stays, so the
    // framing suits a view along y.
    const int16_t p[3]
        = {centre[0], int16_t(centre[1] - int32_t(dist) - (size[1] >> 1)), centre[2]};
    SetPosition(p);
}
