#include "model/RenderNode.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "model/ModelObject.h"
#include "model/SlicePlane.h"
#include "model/Surface.h"
#include "platform/DynArray.h"

namespace {

struct Vec {
    double x, y, z;
};

Vec ToVec(const FixedPoint3& p) { return {p.x / 65536.0, p.y / 65536.0, p.z / 65536.0}; }

FixedPoint3 PointAt(const DynArray* list, int32_t i)
{
    FixedPoint3 p = {0, 0, 0};
    if (list != nullptr)
        list->GetItem(i, &p);
    return p;
}

// Polygons run clockwise seen from outside (the order the builders make): the outward normal is
// Newell's sum taken against the right-hand rule, of twice the polygon's area.
Vec NewellNormal(const DynArray* vertices, const std::vector<uint16_t>& indices)
{
    Vec n = {0, 0, 0};
    for (size_t i = 0; i < indices.size(); i++) {
        Vec a = ToVec(PointAt(vertices, indices[i]));
        Vec b = ToVec(PointAt(vertices, indices[(i + 1) % indices.size()]));
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return {-n.x, -n.y, -n.z};
}

void SetNormal(SurfaceRender* record, const DynArray* vertices)
{
    Vec n = NewellNormal(vertices, record->indices);
    double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length <= 0.0) {
        record->normal[0] = record->normal[1] = record->normal[2] = 0;
        return;
    }
    record->normal[0] = int16_t(std::lround(n.x / length * 256.0));
    record->normal[1] = int16_t(std::lround(n.y / length * 256.0));
    record->normal[2] = int16_t(std::lround(n.z / length * 256.0));
}

int16_t WholeUnits(int64_t v) { return int16_t(std::clamp<int64_t>(v, -32768, 32767)); }

} // namespace

RenderNode::~RenderNode()
{
    for (SurfaceRender* p : polygons_) {
        if (p->surface != nullptr)
            p->surface->ClearRenderRecords();
        delete p;
    }
}

SurfaceRender* RenderNode::AddPolygon(
    const uint16_t* indices, int32_t count, int32_t face, Surface* surface)
{
    SurfaceRender* record = new SurfaceRender();
    record->indices.assign(indices, indices + count);
    record->face = face;
    record->surface = surface;
    record->object = owner_;
    if (owner_ != nullptr)
        SetNormal(record, owner_->localVertices);
    polygons_.push_back(record);
    return record;
}

SurfaceRender* RenderNode::GetPolygon(int32_t index) const
{
    return index >= 0 && index < CountPolygons() ? polygons_[size_t(index)] : nullptr;
}

SurfaceRender* RenderNode::FindSurfaceRender(int32_t face) const
{
    for (SurfaceRender* p : polygons_)
        if (p->face == face)
            return p;
    return nullptr;
}

void RenderNode::CutBySlice(const SlicePlane& plane, int32_t capFace)
{
    DynArray* vertices = owner_ != nullptr ? owner_->localVertices : nullptr;
    if (vertices == nullptr)
        return;
    // Corners made on an edge are shared by the two polygons of that edge.
    std::map<std::pair<uint16_t, uint16_t>, uint16_t> made;
    std::vector<uint16_t> onPlane;
    auto value = [&](uint16_t i) { return plane.Evaluate(PointAt(vertices, i)); };
    auto corner = [&](uint16_t a, uint16_t b) -> int32_t {
        std::pair<uint16_t, uint16_t> key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
        auto it = made.find(key);
        if (it != made.end())
            return it->second;
        if (vertices->GetCount() >= 0xFFFF)
            return -1;
        FixedPoint3 pa = PointAt(vertices, a), pb = PointAt(vertices, b);
        double va = double(value(a)), vb = double(value(b));
        double t = va / (va - vb);
        FixedPoint3 p = {Fixed(std::llround(pa.x + t * (double(pb.x) - pa.x))),
            Fixed(std::llround(pa.y + t * (double(pb.y) - pa.y))),
            Fixed(std::llround(pa.z + t * (double(pb.z) - pa.z)))};
        int32_t index = vertices->Append(&p);
        if (index < 0)
            return -1;
        made[key] = uint16_t(index);
        onPlane.push_back(uint16_t(index));
        return index;
    };
    for (SurfaceRender* polygon : polygons_) {
        std::vector<uint16_t> kept;
        const std::vector<uint16_t>& in = polygon->indices;
        for (size_t i = 0; i < in.size(); i++) {
            uint16_t a = in[i], b = in[(i + 1) % in.size()];
            int64_t va = value(a), vb = value(b);
            if (va >= 0) {
                kept.push_back(a);
                if (va == 0)
                    onPlane.push_back(a);
            }
            if ((va < 0 && vb > 0) || (va > 0 && vb < 0)) {
                int32_t c = corner(a, b);
                if (c >= 0)
                    kept.push_back(uint16_t(c));
            }
        }
        polygon->indices.swap(kept);
    }
    std::sort(onPlane.begin(), onPlane.end());
    onPlane.erase(std::unique(onPlane.begin(), onPlane.end()), onPlane.end());
    if (onPlane.size() < 3)
        return;
    // The cap goes round the cut clockwise about its outward normal (-a, -b, -c).
    Vec n = ToVec(plane.GetNormal());
    double nl = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (nl <= 0.0)
        return;
    n = {n.x / nl, n.y / nl, n.z / nl};
    Vec u = std::fabs(n.x) < 0.9 ? Vec{0, -n.z, n.y} : Vec{-n.z, 0, n.x}; // u = axis × n
    double ul = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    u = {u.x / ul, u.y / ul, u.z / ul};
    Vec v = {n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x}; // n × u
    Vec centre = {0, 0, 0};
    for (uint16_t i : onPlane) {
        Vec p = ToVec(PointAt(vertices, i));
        centre = {centre.x + p.x, centre.y + p.y, centre.z + p.z};
    }
    double k = double(onPlane.size());
    centre = {centre.x / k, centre.y / k, centre.z / k};
    std::vector<std::pair<double, uint16_t>> around;
    for (uint16_t i : onPlane) {
        Vec p = ToVec(PointAt(vertices, i));
        Vec d = {p.x - centre.x, p.y - centre.y, p.z - centre.z};
        around.push_back(
            {std::atan2(d.x * v.x + d.y * v.y + d.z * v.z, d.x * u.x + d.y * u.y + d.z * u.z), i});
    }
    std::sort(around.begin(), around.end(),
        [](const auto& x, const auto& y) { return x.first > y.first; });
    std::vector<uint16_t> cap;
    for (auto& [angle, i] : around)
        cap.push_back(i);
    AddPolygon(cap.data(), int32_t(cap.size()), capFace,
        owner_ != nullptr ? owner_->FindSurface(capFace) : nullptr);
}

void RenderNode::DropEmptyPolygons()
{
    std::vector<SurfaceRender*> kept;
    for (SurfaceRender* p : polygons_) {
        if (p->indices.size() >= 3) {
            kept.push_back(p);
        } else {
            if (p->surface != nullptr)
                p->surface->ClearRenderRecords();
            delete p;
        }
    }
    polygons_.swap(kept);
}

void RenderNode::ComputeBounds(int mode)
{
    int16_t b[6] = {32767, 32767, 32767, -32768, -32768, -32768};
    const DynArray* list = owner_ == nullptr ? nullptr
        : mode == kBoundsWorld               ? owner_->worldVertices
                                             : owner_->localVertices;
    if (list != nullptr) {
        for (const SurfaceRender* p : polygons_) {
            for (uint16_t i : p->indices) {
                if (i >= list->GetCount())
                    continue;
                FixedPoint3 v = PointAt(list, i);
                const Fixed c[3] = {v.x, v.y, v.z};
                for (int a = 0; a < 3; a++) {
                    int16_t low = WholeUnits(c[a] >> 16); // floor
                    int16_t high = WholeUnits((int64_t(c[a]) + 0xFFFF) >> 16); // ceiling
                    b[a] = std::min(b[a], low);
                    b[a + 3] = std::max(b[a + 3], high);
                }
            }
        }
    }
    std::copy(b, b + 6, bounds_);
}

int RenderNode::ClassifyPoint(int16_t x, int16_t y, int16_t z) const
{
    const DynArray* list = owner_ != nullptr ? owner_->worldVertices : nullptr;
    if (list == nullptr || polygons_.empty())
        return kPointOutside;
    // Within one unit of a face counts as near it.
    const double tolerance = 1.0;
    bool near = false;
    for (const SurfaceRender* p : polygons_) {
        Vec n = NewellNormal(list, p->indices);
        double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (length <= 0.0 || p->indices.empty())
            continue;
        Vec v0 = ToVec(PointAt(list, p->indices[0]));
        double distance = ((x - v0.x) * n.x + (y - v0.y) * n.y + (z - v0.z) * n.z) / length;
        if (distance > tolerance)
            return kPointOutside;
        if (distance >= -tolerance)
            near = true;
    }
    return near ? kPointNearFace : kPointInside;
}

void RenderNode::LinkObject(ModelObject* object)
{
    if (!ContainsObject(object))
        contained_.push_back(object);
}

void RenderNode::UnlinkObject(ModelObject* object)
{
    contained_.erase(std::remove(contained_.begin(), contained_.end(), object), contained_.end());
}

bool RenderNode::ContainsObject(const ModelObject* object) const
{
    return std::find(contained_.begin(), contained_.end(), object) != contained_.end();
}
