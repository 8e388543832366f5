#include "walkview/SurfaceTextureCoords.h"

#include <cmath>
#include <cstdlib>

#include "model/ModelObject.h"
#include "model/TextureEntry.h"
#include "platform/PreferenceGroups.h"
#include "platform/Quaternion.h"
#include "platform/Transform.h"
#include "walkview/PolygonClip.h"

namespace {

enum Axis {
    kAxisX,
    kAxisY,
    kAxisZ
};

struct Pair {
    double u, v;
};

Pair OnAxis(Axis axis, double x, double y, double z)
{
    switch (axis) {
    case kAxisX:
        return {y, z};
    case kAxisY:
        return {x, z};
    default:
        return {x, y};
    }
}

// Whole units, truncated toward zero.
double WholeUnits(Fixed v) { return double(v / 65536); }

int32_t Clamp32(int64_t v)
{
    return int32_t(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
}

Fixed RepeatFactor(int32_t fit, Fixed range, double metresPerUnit, int32_t frameSize, Fixed size,
    int32_t unit, Fixed repeat)
{
    if (!fit)
        return repeat;
    const double a = FixedToDouble(range) * metresPerUnit;
    const double sz = FixedToDouble(size);
    const double b = sz != 0.0 ? frameSize / sz : 0.0;
    const double e = b * UnitToMetres(unit);
    return DoubleToFixed(e != 0.0 ? a / e : a);
}

} // namespace

int ComputeSurfaceTextureCoords(const DynArray* points, DynArray** result, const IntRect& imageRect,
    const IntRect& frameRect, const TextureScale& tex, double metresPerUnit,
    const TexturePlane* plane)
{
    if (points == nullptr || result == nullptr)
        return kArrayBadIndex;
    // Points are read whole: a list of the other kind would overrun them.
    const size_t pointSize = plane != nullptr ? sizeof(FixedPoint3) : sizeof(FixedPoint2);
    if (points->GetElementSize() != int32_t(pointSize))
        return kArrayBadIndex;
    if (*result == nullptr) {
        *result = DynArray::Create(0, int32_t(sizeof(TexCoord)), 4);
        if (*result == nullptr)
            return kArrayNoMemory;
    }
    DynArray* out = *result;
    const int32_t n = points->GetCount();
    if (int rc = out->SetCount(n); rc != 0)
        return rc;
    const int32_t w1 = imageRect.right - imageRect.left - 1;
    const int32_t h1 = imageRect.bottom - imageRect.top - 1;
    Fixed offU = 0, offV = 0;
    if (plane != nullptr) {
        FixedPoint3 t = {0, 0, 0};
        if (plane->surfaceFrame != nullptr)
            t = plane->surfaceFrame->GetTranslation();
        if (plane->objectTransform != nullptr)
            t = plane->objectTransform->Apply(t);
        const double P[3] = {WholeUnits(t.x), WholeUnits(t.y), WholeUnits(t.z)};
        const bool world = tex.mode == kTextureMappingWorld;
        const double O[3] = {world ? 0.0 : P[0], world ? 0.0 : P[1], world ? 0.0 : P[2]};
        double N[3]
            = {double(plane->normal[0]), double(plane->normal[1]), double(plane->normal[2])};
        const double len = std::sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
        if (len > 0)
            for (double& c : N)
                c /= len;
        const double d = P[0] * N[0] + P[1] * N[1] + P[2] * N[2];
        const double s = d - (N[0] * O[0] + N[1] * O[1] + N[2] * O[2]);
        const double B[3] = {O[0] + s * N[0], O[1] + s * N[1], O[2] + s * N[2]};
        const double ax = std::fabs(N[0]), ay = std::fabs(N[1]), az = std::fabs(N[2]);
        Axis axis = kAxisZ;
        if (ay >= ax && ay >= az)
            axis = kAxisY;
        else if (ax >= ay && ax >= az)
            axis = kAxisX;
        Vec3f A = {0, 0, 0};
        const float sign = N[axis] < 0 ? -1.0f : 1.0f;
        (axis == kAxisX ? A.x : axis == kAxisY ? A.y : A.z) = sign;
        const Quaternion q
            = Quaternion::FromVectors(Vec3f{float(N[0]), float(N[1]), float(N[2])}, A);

        // The placement's rotation, scale and offset, applied to row vectors (u, v, 1).
        const float angle = float(plane->rotation) * 3.1415926f * 2.0f / 360.0f;
        const double c = std::cos(angle), sn = std::sin(angle);
        // A scale of 0 would make every coordinate infinite: it counts as 1.
        const double su = plane->scaleX != 0.0 ? plane->scaleX : 1.0;
        const double sv = plane->scaleY != 0.0 ? plane->scaleY : 1.0;
        const double tu = plane->offsetX * 1.2, tv = plane->offsetY * 1.2;
        const double stretch = double(1.03228f), shift = double(0.95f);
        for (int32_t i = 0; i < n; i++) {
            FixedPoint3 p = {0, 0, 0};
            points->GetItem(i, &p);
            Pair uv = OnAxis(axis, p.x / 65536.0, p.y / 65536.0, p.z / 65536.0);
            if (world) {
                const double u1 = (uv.u * c + uv.v * sn) / su + tu;
                const double v1 = (-uv.u * sn + uv.v * c) / sv + tv;
                uv = {u1 * stretch - shift, v1 * stretch - shift};
            }
            const TexCoord tc = {DoubleToFixed(uv.u), DoubleToFixed(uv.v)};
            out->SetItem(i, &tc);
        }
        const Vec3f r = q.RotateVector(Vec3f{float(B[0]), float(B[1]), float(B[2])});
        const Pair o = OnAxis(axis, r.x, r.y, r.z);
        offU = DoubleToFixed(o.u);
        offV = DoubleToFixed(o.v);
    } else {
        for (int32_t i = 0; i < n; i++) {
            FixedPoint2 p = {0, 0};
            points->GetItem(i, &p);
            const TexCoord tc = {p.x, p.y};
            out->SetItem(i, &tc);
        }
    }

    auto* uv = static_cast<TexCoord*>(out->Lock());
    int64_t minU = INT32_MAX, minV = INT32_MAX, maxU = INT32_MIN, maxV = INT32_MIN;
    for (int32_t i = 0; i < n; i++) {
        minU = std::min<int64_t>(minU, uv[i].u);
        maxU = std::max<int64_t>(maxU, uv[i].u);
        minV = std::min<int64_t>(minV, uv[i].v);
        maxV = std::max<int64_t>(maxV, uv[i].v);
    }
    const Fixed rangeU = Clamp32(std::max<int64_t>(maxU - minU, 1));
    const Fixed rangeV = Clamp32(std::max<int64_t>(maxV - minV, 1));
    for (int32_t i = 0; i < n; i++) {
        int64_t u = uv[i].u, v = uv[i].v;
        if (plane == nullptr) {
            u -= minU;
            v -= minV;
        }
        const int64_t su = int64_t(FixDiv(Clamp32(u - offU), rangeU)) * w1;
        const int64_t sv = int64_t(FixDiv(Clamp32(v - offV), rangeV)) * h1;
        // The image's left edge goes onto the whole-pixel part.
        uv[i].u = int32_t(uint32_t(su) + (uint32_t(imageRect.left) << 16));
        uv[i].v = int32_t(uint32_t(sv));
    }
    const Fixed repU = RepeatFactor(tex.fitU, rangeU, metresPerUnit,
        frameRect.right - frameRect.left, tex.sizeU, tex.unitU, tex.repeatU);
    const Fixed repV = RepeatFactor(tex.fitV, rangeV, metresPerUnit,
        frameRect.bottom - frameRect.top, tex.sizeV, tex.unitV, tex.repeatV);
    for (int32_t i = 0; i < n; i++) {
        uv[i].u = FixMul(uv[i].u, repU);
        uv[i].v = FixMul(uv[i].v, repV);
    }
    out->Unlock();
    return 0;
}

namespace {

DynArray* ModelService(const DynArray* points, int dimensions, const IntRect rects[2],
    TextureEntry* texture, double unitScale, const TexturePlane* placement)
{
    if (texture == nullptr)
        return nullptr;
    TextureScale scale;
    scale.mode = texture->mappingMode;
    DynArray* result = nullptr;
    const TexturePlane* plane = dimensions == 3 ? placement : nullptr;
    if (ComputeSurfaceTextureCoords(points, &result, rects[0], rects[1], scale, unitScale, plane)
        != 0) {
        if (result != nullptr)
            result->Destroy();
        return nullptr;
    }
    return result;
}

} // namespace

void InstallSurfaceTextureCoords() { ComputeSurfaceTextureCoordsHook = ModelService; }
