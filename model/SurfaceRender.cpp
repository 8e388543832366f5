/*
 * Works out what a polygon needs before it is drawn: the texture and coordinate list of each side,
 * a world normal, and the colours and shades under the lights. TransformNormal fills worldNormal
 * and Relight reads it, so the transform comes first. A smooth side also reads the worldNormal of
 * other polygons of the node, so those must be up to date before this one is relit. Side 0
 * (inside) and side 2 (outside) share one stored normal, which is negated for side 0.
 */
#include "model/SurfaceRender.h"

#include <algorithm>
#include <cmath>

#include "model/ModelObject.h"
#include "model/RenderNode.h"
#include "model/Surface.h"
#include "platform/ColorEnvironment.h"
#include "platform/DynArray.h"
#include "platform/LightList.h"
#include "platform/RoundNearest.h"
#include "platform/Services.h"
#include "platform/Transform.h"

SurfaceRender::~SurfaceRender() { DropTextureMappings(); }

void SurfaceRender::DropTextureMappings()
{
    for (DynArray*& m : mapping_) {
        if (m != nullptr)
            m->Destroy();
        // A cleared slot makes GetTextureMapping create a new list on its next call.
        m = nullptr;
    }
}

TextureEntry* SurfaceRender::GetSideTexture(int side) const
{
    // A bound surface's answer is final, null included; the object is asked only when there is no
    // surface.
    if (surface != nullptr)
        return surface->GetTexture(side);
    return object != nullptr ? object->GetTexture(side) : nullptr;
}

DynArray* SurfaceRender::GetTextureMapping(int side)
{
    // A reference to the slot, so the list created below is kept. If creation yields null, the
    // next call tries again.
    DynArray*& m = mapping_[side != 0 ? 1 : 0];
    if (m == nullptr)
        m = DynArray::Create(0, 8, 8);
    return m;
}

void PackNormal(int32_t x, int32_t y, int32_t z, int16_t out[3])
{
    // Halving all three together keeps the direction. At most 0x3FFF each, the squares add up to
    // less than 2^31. The test widens to 64 bits because the lowest int32_t has no positive
    // counterpart.
    while (std::abs(int64_t(x)) > 0x3FFF || std::abs(int64_t(y)) > 0x3FFF
        || std::abs(int64_t(z)) > 0x3FFF) {
        x >>= 1;
        y >>= 1;
        z >>= 1;
    }
    const int32_t length = IntSqrt(x * x + y * y + z * z);
    if (length == 0) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    // For (3, 4, 0) the length is 5, giving (153, 204, 0) after truncation.
    out[0] = int16_t(x * 256 / length);
    out[1] = int16_t(y * 256 / length);
    out[2] = int16_t(z * 256 / length);
}

double CosAngle(const int16_t a[3], const int16_t b[3])
{
    const double la = std::sqrt(double(a[0]) * a[0] + double(a[1]) * a[1] + double(a[2]) * a[2]);
    const double lb = std::sqrt(double(b[0]) * b[0] + double(b[1]) * b[1] + double(b[2]) * b[2]);
    if (la == 0 || lb == 0)
        return 0;
    return (double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2]) / (la * lb);
}

int SurfaceRender::IsSideSmooth(int side) const
{
    if (side != 0 && side != 2)
        return 0;
    if (surface != nullptr) {
        const uint16_t bit = side == 0 ? kSurfaceOwnInsideShading : kSurfaceOwnOutsideShading;
        // With its flag set, the surface's own value decides, so a flat surface stays flat on a
        // smooth object.
        if (surface->flags & bit)
            return surface->GetShading(side) == 1 ? 1 : 0;
    }
    return object != nullptr && object->GetShading(side) == 1 ? 1 : 0;
}

// The list may be empty even for a smooth side, since Relight clears it and fills it only with
// both light lists and a node present.
const std::vector<int32_t>* SurfaceRender::GetVertexShades(int side) const
{
    if (!IsSideSmooth(side))
        return nullptr;
    return &vertexShades[side == 0 ? 0 : 1];
}

int SurfaceRender::UsesVertex(uint16_t vertex) const
{
    return std::find(indices.begin(), indices.end(), vertex) != indices.end() ? 1 : 0;
}

namespace {

// Whether a component times its factor leaves the 16.16 range.
bool PastFixedRange(const FixedPoint3& n, const FixedPoint3& k)
{
    const auto past = [](Fixed v, Fixed f) {
        // The raw product has 32 fraction bits, so a 16.16 result fits below 2^31 << 16. 256.0
        // times 128.0 is exactly 2^47 and counts as past.
        return std::abs(int64_t(v) * int64_t(f)) >= (int64_t(1) << 47);
    };
    return past(n.x, k.x) || past(n.y, k.y) || past(n.z, k.z);
}

} // namespace

void SurfaceRender::TransformNormal(
    const Transform* scale, const Transform* shear, const Transform* rotation)
{
    // The local normal's components are the whole parts of 16.16 values.
    FixedPoint3 n = {Fixed(uint32_t(int32_t(normal[0])) << 16),
        Fixed(uint32_t(int32_t(normal[1])) << 16), Fixed(uint32_t(int32_t(normal[2])) << 16)};
    if (scale != nullptr) {
        // A direction keeps its sense at any length: one that a large reciprocal (an object
        // scaled far down) would carry past the 16.16 range is taken shorter first.
        while (PastFixedRange(n, scale->GetScale()))
            n = {n.x / 2, n.y / 2, n.z / 2};
        n = scale->Apply(n);
    }
    if (shear != nullptr) {
        const FixedPoint3 h = shear->GetShear();
        // z goes first because it needs the y from before the shear; the h.x * h.z term allows for
        // the change made to y below.
        n.z = FixSub(n.z,
            FixAdd(FixMulCall(n.y, h.z), FixMulCall(n.x, FixSub(h.y, FixMulCall(h.x, h.z)))));
        n.y = FixSub(n.y, FixMulCall(n.x, h.x));
    }
    if (rotation != nullptr)
        n = rotation->Apply(n);
    PackNormal(n.x, n.y, n.z, worldNormal);
}

namespace {

RGB16 ToRgb(const ModelColor& c) { return RGB16{c.red, c.green, c.blue}; }

void Lit(const LightList* list, const ModelColor& base, const int16_t n[3], ModelColor* out)
{
    if (list == nullptr) {
        *out = ModelColor();
        return;
    }
    const uint16_t in[3] = {base.red, base.green, base.blue};
    uint16_t lit[3];
    list->Illuminate(lit, in, n);
    *out = ModelColor{lit[0], lit[1], lit[2]};
}

int32_t Shade(const LightList* list, int32_t levels, const int16_t n[3])
{
    Fixed value = 0;
    list->ShadeIndex(&value, levels, n);
    // Keeps the whole part and limits it to the table: with 32 levels, 32.0 becomes 31.
    return std::clamp<int32_t>(value >> 16, 0, levels - 1);
}

} // namespace

void SurfaceRender::Relight()
{
    SetCursorKind(kCursorBusy);
    if (surface != nullptr) {
        insideBase = surface->GetColor(0);
        outsideBase = surface->GetColor(2);
        opacity = surface->GetOpacity();
    } else if (object != nullptr) {
        insideBase = object->GetColor(0);
        outsideBase = object->GetColor(2);
        opacity = object->GetOpacity();
    }
    // The inside is lit by the object's own lights, the outside by its parent's, or by the
    // object's own when it has no parent.
    const LightList* inside = object != nullptr ? object->FindLights() : nullptr;
    const LightList* outside = object == nullptr ? nullptr
        : object->parent != nullptr              ? object->parent->FindLights()
                                                 : inside;
    const int16_t back[3]
        = {int16_t(-worldNormal[0]), int16_t(-worldNormal[1]), int16_t(-worldNormal[2])};
    Lit(inside, insideBase, back, &insideLit);
    Lit(outside, outsideBase, worldNormal, &outsideLit);
    if (surface != nullptr)
        surface->RelightFeatures();
    insideShade = inside != nullptr ? Shade(inside, 256, back) : 255;
    outsideShade = outside != nullptr ? Shade(outside, 256, worldNormal) : 255;
    // Emptied before the early returns, so no shades from an earlier call survive them.
    vertexShades[0].clear();
    vertexShades[1].clear();
    if (inside == nullptr || outside == nullptr)
        return;
    // Taken from the base colours, not the lit ones.
    insidePalette = uint8_t(Color2Index(ToRgb(insideBase)));
    outsidePalette = uint8_t(Color2Index(ToRgb(outsideBase)));
    if (node == nullptr)
        return;
    for (int side = 0; side <= 2; side += 2) {
        if (!IsSideSmooth(side))
            continue;
        const LightList* list = side == 0 ? inside : outside;
        const int sign = side == 0 ? -1 : 1;
        std::vector<int32_t>& shades = vertexShades[side == 0 ? 0 : 1];
        shades.resize(indices.size());
        for (size_t j = 0; j < indices.size(); j++) {
            // The face's own normal and those of the neighbours at this corner that turn less
            // than a right angle away from it.
            double sum[3] = {double(sign * worldNormal[0]), double(sign * worldNormal[1]),
                double(sign * worldNormal[2])};
            int count = 1;
            for (int32_t k = 0; k < node->CountPolygons(); k++) {
                const SurfaceRender* p = node->GetPolygon(k);
                // Both normals are used unsigned, as negating the two leaves the angle unchanged.
                // On a cube the neighbours stand at right angles and are skipped, so its edges
                // stay sharp.
                if (p == this || !p->UsesVertex(indices[j])
                    || CosAngle(p->worldNormal, worldNormal) <= 0)
                    continue;
                for (int a = 0; a < 3; a++)
                    sum[a] += sign * p->worldNormal[a];
                count++;
            }
            // Normals (256, 0, 0) and (181, 181, 0) average to (218, 90, 0), which the rescaling
            // below turns into (236, 97, 0).
            for (double& v : sum)
                v = std::trunc(v / count);
            const double length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
            int16_t n[3] = {0, 0, 0};
            if (length > 0)
                for (int a = 0; a < 3; a++)
                    n[a] = int16_t(std::trunc(sum[a] * 256 / length));
            shades[j] = Shade(list, 32, n);
        }
    }
}
