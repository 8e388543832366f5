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

SurfaceRender::~SurfaceRender() { DropTextureMappings(); }

void SurfaceRender::DropTextureMappings()
{
    for (DynArray*& m : mapping_) {
        if (m != nullptr)
            m->Destroy();
        m = nullptr;
    }
}

TextureEntry* SurfaceRender::GetSideTexture(int side) const
{
    if (surface != nullptr)
        return surface->GetTexture(side);
    return object != nullptr ? object->GetTexture(side) : nullptr;
}

DynArray* SurfaceRender::GetTextureMapping(int side)
{
    DynArray*& m = mapping_[side != 0 ? 1 : 0];
    if (m == nullptr)
        m = DynArray::Create(0, 8, 8);
    return m;
}

void PackNormal(int32_t x, int32_t y, int32_t z, int16_t out[3])
{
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
        if (surface->flags & bit)
            return surface->GetShading(side) == 1 ? 1 : 0;
    }
    return object != nullptr && object->GetShading(side) == 1 ? 1 : 0;
}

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

void SurfaceRender::UpdateWorldNormal()
{
    const DynArray* list = object != nullptr ? object->worldVertices : nullptr;
    if (list == nullptr || indices.size() < 3) {
        std::copy(normal, normal + 3, worldNormal);
        return;
    }
    // Newell's sum against the right-hand rule: polygons run clockwise seen from outside.
    // The vertices are read in place; a corner naming no vertex counts as the origin.
    const int32_t count
        = list->GetElementSize() == int32_t(sizeof(FixedPoint3)) ? list->GetCount() : 0;
    const auto* at = count > 0 ? static_cast<const FixedPoint3*>(list->ItemPtr(0)) : nullptr;
    const auto vertex = [&](uint16_t k) { return k < count ? at[k] : FixedPoint3{0, 0, 0}; };
    double n[3] = {0, 0, 0};
    FixedPoint3 b = vertex(indices[0]);
    for (size_t i = 0; i < indices.size(); i++) {
        const FixedPoint3 a = b;
        b = vertex(indices[i + 1 < indices.size() ? i + 1 : 0]);
        const double ax = a.x / 65536.0, ay = a.y / 65536.0, az = a.z / 65536.0;
        const double bx = b.x / 65536.0, by = b.y / 65536.0, bz = b.z / 65536.0;
        n[0] -= (ay - by) * (az + bz);
        n[1] -= (az - bz) * (ax + bx);
        n[2] -= (ax - bx) * (ay + by);
    }
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 0)) {
        std::copy(normal, normal + 3, worldNormal);
        return;
    }
    PackNormal(int32_t(RoundNearest(n[0] / length * 32767)),
        int32_t(RoundNearest(n[1] / length * 32767)), int32_t(RoundNearest(n[2] / length * 32767)),
        worldNormal);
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
    vertexShades[0].clear();
    vertexShades[1].clear();
    if (inside == nullptr || outside == nullptr)
        return;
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
                if (p == this || !p->UsesVertex(indices[j])
                    || CosAngle(p->worldNormal, worldNormal) <= 0)
                    continue;
                for (int a = 0; a < 3; a++)
                    sum[a] += sign * p->worldNormal[a];
                count++;
            }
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
