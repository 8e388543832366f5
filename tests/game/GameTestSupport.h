// Small builders shared by the export tests.
#pragma once

#include <cmath>
#include <initializer_list>
#include <vector>

#include "game/BrushBuilder.h"

// A point in the (u, v) frame of an axis code, placed at height w along the axis.
inline Point3d FromFrame(int32_t axis, double u, double v, double w = 0.0)
{
    switch (axis) {
    case 1:
        return {w, u, v};
    case -1:
        return {w, u, -v};
    case 2:
        return {u, w, -v};
    case -2:
        return {u, w, v};
    case -3:
        return {u, -v, w};
    default:
        return {u, v, w};
    }
}

// A builder whose group point list holds the given points (ids 1..n) and an empty added list.
struct GeometryBench {
    BrushBuilder b;
    explicit GeometryBench(int32_t axis)
    {
        b.Init();
        b.axis = axis;
        b.groupPoints = DynArray::Create(0, int32_t(sizeof(Point3d)), 4);
        b.addedPoints = DynArray::Create(0, int32_t(sizeof(Point3d)), 4);
        b.groupPolygons = DynArray::Create(0, int32_t(sizeof(PolygonRecord)), 4);
    }
    int16_t Add(const Point3d& p)
    {
        b.groupPoints->Append(&p);
        return int16_t(b.groupPoints->GetCount());
    }
    int16_t AddUV(double u, double v) { return Add(FromFrame(b.axis, u, v)); }
    static DynArray* Ids(std::initializer_list<int> ids)
    {
        DynArray* list = BrushBuilder::NewIdList();
        for (int id : ids) {
            int16_t v = int16_t(id);
            list->Append(&v);
        }
        return list;
    }
    static DynArray* Ids(const std::vector<int16_t>& ids)
    {
        DynArray* list = BrushBuilder::NewIdList();
        for (int16_t v : ids)
            list->Append(&v);
        return list;
    }
    static std::vector<int> Read(const DynArray* list)
    {
        std::vector<int> out;
        for (int32_t i = 0; list && i < list->GetCount(); i++) {
            int16_t v = 0;
            list->GetItem(i, &v);
            out.push_back(v);
        }
        return out;
    }
    // (u, v) of every point of a polygon.
    std::vector<std::pair<double, double>> Frame(const DynArray* polygon) const
    {
        std::vector<std::pair<double, double>> out;
        for (int id : Read(polygon)) {
            double u, v;
            ProjectToFrame(b.axis, b.PointById(int16_t(id)), &u, &v);
            out.push_back({u, v});
        }
        return out;
    }
};

// Double-precision reference: signed area (positive counter-clockwise) and point-in-convex.
inline double SignedArea(const std::vector<std::pair<double, double>>& p)
{
    double a = 0;
    for (size_t i = 0; i < p.size(); i++) {
        const auto& s = p[i];
        const auto& t = p[(i + 1) % p.size()];
        a += s.first * t.second - t.first * s.second;
    }
    return a / 2;
}

// Inside by at least margin from every edge line of a convex polygon of either winding.
inline bool InsideConvex(
    const std::vector<std::pair<double, double>>& p, double u, double v, double margin)
{
    double sense = SignedArea(p) >= 0 ? 1.0 : -1.0;
    for (size_t i = 0; i < p.size(); i++) {
        const auto& s = p[i];
        const auto& t = p[(i + 1) % p.size()];
        double ex = t.first - s.first, ey = t.second - s.second;
        double len = std::hypot(ex, ey);
        if (len == 0)
            continue;
        double cross = (ex * (v - s.second) - ey * (u - s.first)) / len * sense;
        if (cross < margin)
            return false;
    }
    return true;
}
