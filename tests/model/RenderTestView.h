// A plain pinhole camera standing in for the walk view while the render nodes are tested: it
// transforms, clips at a near plane and projects in doubles, so what the nodes draw can be
// checked against simple geometry.
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "model/ModelObject.h"
#include "model/RenderContext.h"
#include "model/RenderNode.h"
#include "model/SurfaceRender.h"
#include "platform/DynArray.h"

// Fixed-point world vertices become camera-space doubles, get cut at the near plane and end up as
// rounded screen points. TransformPoints caches an object's camera-space vertices, ClipSurfaces
// turns them into a node's screen points, depths and per-polygon draw indices, and ProjectPoints
// reads those back to form bounds, so the three must run in that order after Place.
// ProjectWorldPolygon does the same cut on a free-standing point list and leaves the caches alone.
class RenderTestView : public RenderContext {
public:
    struct P3 {
        double x, y, z;
    };

    // A focal length of half the width gives a 90 degree horizontal view: at width 320, a point 10
    // right and 10 forward lands at x = 160 + 160 = 320, the right edge.
    RenderTestView(int w, int h) : width(w), height(h), focal(w * 0.5) {}

    // The eye at (x, y, z) looking along the heading (radians from +y towards +x), level.
    void Place(double x, double y, double z, double headingRadians)
    {
        eyeAt = {x, y, z};
        heading = headingRadians;
        // The inherited eye takes whole units, while the maths here uses the unrounded eyeAt.
        eye[0] = int16_t(std::lround(x));
        eye[1] = int16_t(std::lround(y));
        eye[2] = int16_t(std::lround(z));
    }

    // Camera space: x right, f forward, z up.
    P3 ToCamera(const P3& p) const
    {
        const double dx = p.x - eyeAt.x, dy = p.y - eyeAt.y, dz = p.z - eyeAt.z;
        const double s = std::sin(heading), c = std::cos(heading);
        return {dx * c - dy * s, dx * s + dy * c, dz};
    }
    // Divides by the forward distance, so callers pass only points at or beyond the near plane.
    // Screen y grows downward, hence the minus.
    IntPoint Project(const P3& c) const
    {
        const double sx = width / 2.0 + focal * c.x / c.y;
        const double sy = height / 2.0 - focal * c.z / c.y;
        return {int32_t(std::lround(sx)), int32_t(std::lround(sy))};
    }

    int ClassifySphere(const int16_t centre[3], int16_t radius, int16_t* outcode) override
    {
        const P3 c = ToCamera({double(centre[0]), double(centre[1]), double(centre[2])});
        *outcode = 0;
        if (c.y + radius < nearPlane)
            return -1;
        // The side planes are slanted, so the radius is stretched by k to measure along x. With
        // slope 1, k is about 1.414: a sphere of radius 10 at forward 100 is rejected once |x|
        // passes about 114.1. Top and bottom are not tested.
        const double k = std::sqrt(1 + (width / 2.0 / focal) * (width / 2.0 / focal));
        if (std::fabs(c.x) - radius * k > c.y * width / 2.0 / focal)
            return -1;
        return 0;
    }

    void TransformPoints(ModelObject* object) override
    {
        std::vector<P3>& list = camera_[object];
        list.clear();
        const int32_t n = object->worldVertices != nullptr ? object->worldVertices->GetCount() : 0;
        for (int32_t i = 0; i < n; i++) {
            FixedPoint3 p = {0, 0, 0};
            object->worldVertices->GetItem(i, &p);
            list.push_back(ToCamera({p.x / 65536.0, p.y / 65536.0, p.z / 65536.0}));
        }
    }

    int ClipSurfaces(RenderNode* node, int16_t) override
    {
        ModelObject* o = node->GetOwner();
        const std::vector<P3>& cam = camera_[o];
        // Entry i must match vertex i, so vertices before the near plane still get a placeholder;
        // no draw index refers to it.
        node->screenPoints.clear();
        depths_[node].clear();
        for (const P3& c : cam) {
            node->screenPoints.push_back(c.y >= nearPlane ? Project(c) : IntPoint{0, 0});
            depths_[node].push_back(c.y);
        }
        int any = 0;
        for (int32_t k = 0; k < node->CountPolygons(); k++) {
            SurfaceRender* p = node->GetPolygon(k);
            p->drawIndices.clear();
            p->skip = 1;
            if (p->indices.size() < 3)
                continue;
            FixedPoint3 v0 = {0, 0, 0};
            o->worldVertices->GetItem(p->indices[0], &v0);
            // Only the sign counts: positive means the eye is on the side the normal points to.
            // Facing does not cull; both sides go on to the cut.
            const double d = (eyeAt.x - v0.x / 65536.0) * p->worldNormal[0]
                + (eyeAt.y - v0.y / 65536.0) * p->worldNormal[1]
                + (eyeAt.z - v0.z / 65536.0) * p->worldNormal[2];
            p->facing = d > 0 ? 2 : 1;
            // Near-plane cut; new corners go after the projected vertices.
            const size_t n = p->indices.size();
            for (size_t i = 0; i < n; i++) {
                const uint16_t a = p->indices[i], b = p->indices[(i + 1) % n];
                const P3 ca = cam[a], cb = cam[b];
                const bool ina = ca.y >= nearPlane, inb = cb.y >= nearPlane;
                if (ina)
                    p->drawIndices.push_back(int16_t(a));
                // The edge crosses the plane, so the two distances differ and the division is
                // defined. From -1 to 3 with the plane at 1, t = 2 / 4 = 0.5. Adding the crossing
                // after the kept corner preserves the winding.
                if (ina != inb) {
                    const double t = (nearPlane - ca.y) / (cb.y - ca.y);
                    const P3 m = {ca.x + t * (cb.x - ca.x), nearPlane, ca.z + t * (cb.z - ca.z)};
                    node->screenPoints.push_back(Project(m));
                    depths_[node].push_back(nearPlane);
                    p->drawIndices.push_back(int16_t(node->screenPoints.size() - 1));
                }
            }
            if (p->drawIndices.size() >= 3) {
                p->skip = 0;
                any = 1;
            }
        }
        return any;
    }

    void ProjectPoints(RenderNode* node, int32_t minOut[4], int32_t maxOut[4]) override
    {
        // If every polygon is skipped these extremes are returned unchanged, leaving min above max
        // in the first three slots.
        int32_t lo[4] = {INT32_MAX, INT32_MAX, INT32_MAX, 0};
        int32_t hi[4] = {INT32_MIN, INT32_MIN, INT32_MIN, 0};
        const std::vector<double>& depth = depths_[node];
        for (int32_t k = 0; k < node->CountPolygons(); k++) {
            const SurfaceRender* p = node->GetPolygon(k);
            if (p->skip)
                continue;
            for (int16_t i : p->drawIndices) {
                const IntPoint s = node->screenPoints[size_t(i)];
                const int32_t d = int32_t(depth[size_t(i)] * 64);
                // Slot order is screen x, depth, screen y, with depth in 1/64 units: 2.5 becomes
                // 160.
                const int32_t v[3] = {s.x, d, s.y};
                for (int a = 0; a < 3; a++) {
                    lo[a] = std::min(lo[a], v[a]);
                    hi[a] = std::max(hi[a], v[a]);
                }
            }
        }
        std::copy(lo, lo + 4, minOut);
        std::copy(hi, hi + 4, maxOut);
    }

    int ProjectWorldPolygon(const DynArray* points, std::vector<IntPoint>* out) override
    {
        out->clear();
        std::vector<P3> cam;
        for (int32_t i = 0; points != nullptr && i < points->GetCount(); i++) {
            FixedPoint3 p = {0, 0, 0};
            points->GetItem(i, &p);
            cam.push_back(ToCamera({p.x / 65536.0, p.y / 65536.0, p.z / 65536.0}));
        }
        for (size_t i = 0; i < cam.size(); i++) {
            const P3 a = cam[i], b = cam[(i + 1) % cam.size()];
            if (a.y >= nearPlane)
                out->push_back(Project(a));
            if ((a.y >= nearPlane) != (b.y >= nearPlane)) {
                const double t = (nearPlane - a.y) / (b.y - a.y);
                out->push_back(Project({a.x + t * (b.x - a.x), nearPlane, a.z + t * (b.z - a.z)}));
            }
        }
        // On -1, out may still hold one or two points.
        return out->size() >= 3 ? 0 : -1;
    }

    int width, height;
    double focal;
    // Must stay above zero, or clipped points could reach the division in Project at distance
    // zero.
    double nearPlane = 1.0;
    P3 eyeAt = {0, 0, 0};
    double heading = 0;

private:
    std::map<ModelObject*, std::vector<P3>> camera_;
    // Parallel to each node's screenPoints, including the corners added by the cut.
    std::map<RenderNode*, std::vector<double>> depths_;
};
