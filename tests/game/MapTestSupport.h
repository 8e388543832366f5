// Builds solids for the writer tests and walks them through a walker the way the model's
// export does (objects, faces, the two passes).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "game/MapFileSink.h"
#include "game/MapWriter.h"
#include "model/ModelObject.h"
#include "model/SurfaceRender.h"
#include "model/World.h"
#include "platform/Services.h"

struct TestSolid {
    std::vector<Point3d> points;
    struct Face {
        std::vector<int> indices;
        int normal[3];
    };
    std::vector<Face> faces;
};

inline int32_t AxisOf(double nx, double ny, double nz)
{
    double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
    if (ax >= ay && ax >= az)
        return nx > 0 ? 1 : -1;
    if (ay >= ax && ay >= az)
        return ny > 0 ? 2 : -2;
    return nz > 0 ? 3 : -3;
}

// Adds a face of the given points (convex, coplanar) with its outward normal, ordered clockwise
// in the frame of its dominant axis.
inline void AddFace(TestSolid& s, const std::vector<Point3d>& pts, double nx, double ny, double nz)
{
    int32_t axis = AxisOf(nx, ny, nz);
    double cu = 0, cv = 0;
    std::vector<std::pair<double, Point3d>> order;
    for (const Point3d& p : pts) {
        double u, v;
        ProjectToFrame(axis, p, &u, &v);
        cu += u / pts.size();
        cv += v / pts.size();
    }
    for (const Point3d& p : pts) {
        double u, v;
        ProjectToFrame(axis, p, &u, &v);
        order.push_back({-std::atan2(v - cv, u - cu), p});
    }
    std::sort(
        order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    TestSolid::Face f;
    for (auto& [key, p] : order) {
        int index = -1;
        for (size_t i = 0; i < s.points.size(); i++)
            if (s.points[i].x == p.x && s.points[i].y == p.y && s.points[i].z == p.z)
                index = int(i);
        if (index < 0) {
            s.points.push_back(p);
            index = int(s.points.size()) - 1;
        }
        f.indices.push_back(index);
    }
    double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    f.normal[0] = int(std::lround(nx / len * 1000));
    f.normal[1] = int(std::lround(ny / len * 1000));
    f.normal[2] = int(std::lround(nz / len * 1000));
    s.faces.push_back(f);
}

// A prism over a convex polygon in the xy plane (any winding), from z0 to z1.
inline TestSolid Prism(const std::vector<std::pair<double, double>>& base, double z0, double z1)
{
    TestSolid s;
    std::vector<Point3d> top, bottom;
    for (auto [x, y] : base) {
        top.push_back({x, y, z1});
        bottom.push_back({x, y, z0});
    }
    AddFace(s, top, 0, 0, 1);
    AddFace(s, bottom, 0, 0, -1);
    double cx = 0, cy = 0;
    for (auto [x, y] : base) {
        cx += x / base.size();
        cy += y / base.size();
    }
    for (size_t i = 0; i < base.size(); i++) {
        auto [x0, y0] = base[i];
        auto [x1, y1] = base[(i + 1) % base.size()];
        double nx = y1 - y0, ny = -(x1 - x0);
        if (nx * (x0 - cx) + ny * (y0 - cy) < 0)
            nx = -nx, ny = -ny;
        AddFace(s, {{x0, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y0, z1}}, nx, ny, 0);
    }
    return s;
}

inline TestSolid Box(double x0, double y0, double z0, double x1, double y1, double z1)
{
    return Prism({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, z0, z1);
}

inline Fixed ToFixed(double v) { return Fixed(std::lround(v * 65536.0)); }

// Walks one object through the walker: group, faces, end.
inline void WalkSolid(
    SceneWalker& w, ModelObject* object, const TestSolid& s, uint16_t kind = 0x2000)
{
    w.SetCurrentGroup(object);
    DynArray* points = DynArray::Create(0, int32_t(sizeof(FixedPoint3)), 4);
    double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
    for (const Point3d& p : s.points) {
        FixedPoint3 f = {ToFixed(p.x), ToFixed(p.y), ToFixed(p.z)};
        points->Append(&f);
        double c[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; i++) {
            lo[i] = std::min(lo[i], c[i]);
            hi[i] = std::max(hi[i], c[i]);
        }
    }
    for (int i = 0; i < 3; i++) {
        object->worldBounds[i] = int16_t(std::floor(lo[i]));
        object->worldBounds[i + 3] = int16_t(std::ceil(hi[i]));
    }
    w.BeginGroup(points, {}, {}, 0);
    SurfaceRender face;
    face.object = object;
    for (const auto& f : s.faces) {
        DynArray* idx = DynArray::Create(0, 2, 4);
        for (int i : f.indices) {
            int16_t v = int16_t(i);
            idx->Append(&v);
        }
        w.SetCurrentSurface(&face);
        w.BeginSurface(idx, {0, uint32_t(kind) << 16}, {0, uint32_t(kind) << 16},
            f.normal[0] * kFixedOne, f.normal[1] * kFixedOne, f.normal[2] * kFixedOne);
        w.EndSurface();
        idx->Destroy();
    }
    w.EndGroup();
    points->Destroy();
}

// Collects alerts while alive.
struct AlertCatcher {
    static std::vector<std::string>& Texts()
    {
        static std::vector<std::string> texts;
        return texts;
    }
    AlertCatcher()
    {
        Texts().clear();
        AlertBoxHook = [](const char* text) { Texts().push_back(text); };
    }
    ~AlertCatcher() { AlertBoxHook = nullptr; }
};

// Parsed brushes of a map text: every "{ ... }" block that holds face lines.
struct ParsedBrush {
    std::vector<std::array<Point3d, 3>> planes;
};

inline std::vector<ParsedBrush> ParseBrushes(const std::string& text)
{
    std::vector<ParsedBrush> out;
    std::istringstream in(text);
    std::string line;
    ParsedBrush current;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind(" (", 0) == 0) {
            std::array<Point3d, 3> p;
            std::istringstream ls(line);
            for (int i = 0; i < 3; i++) {
                std::string open, close;
                ls >> open >> p[i].x >> p[i].y >> p[i].z >> close;
            }
            current.planes.push_back(p);
        } else if (line == "}") {
            if (!current.planes.empty())
                out.push_back(current);
            current = ParsedBrush();
        }
    }
    return out;
}

// Independent check: the planes' normals ((p0 - p1) x (p2 - p1)) point outwards, every point of
// the brush lies on the inner side of every plane (within tolerance), every plane carries at
// least three of the points, and the normals close the brush in every direction.
inline std::string CheckClosedConvex(const ParsedBrush& b, double tolerance)
{
    std::vector<Point3d> all;
    std::vector<Point3d> normals;
    for (const auto& p : b.planes) {
        for (const Point3d& q : p)
            all.push_back(q);
        Point3d a = {p[0].x - p[1].x, p[0].y - p[1].y, p[0].z - p[1].z};
        Point3d c = {p[2].x - p[1].x, p[2].y - p[1].y, p[2].z - p[1].z};
        Point3d n = {a.y * c.z - a.z * c.y, a.z * c.x - a.x * c.z, a.x * c.y - a.y * c.x};
        double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (len == 0)
            return "degenerate plane";
        normals.push_back({n.x / len, n.y / len, n.z / len});
    }
    for (size_t i = 0; i < b.planes.size(); i++) {
        const Point3d& n = normals[i];
        const Point3d& o = b.planes[i][0];
        for (const Point3d& v : all) {
            double d = n.x * (v.x - o.x) + n.y * (v.y - o.y) + n.z * (v.z - o.z);
            if (d > tolerance)
                return "point outside plane " + std::to_string(i);
        }
    }
    const double dirs[][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1},
        {1, 1, 1}, {-1, -1, -1}, {1, -1, 1}, {-1, 1, -1}, {1, 1, -1}, {-1, -1, 1}, {-1, 1, 1},
        {1, -1, -1}};
    for (const auto& d : dirs) {
        bool closed = false;
        for (const Point3d& n : normals)
            closed = closed || n.x * d[0] + n.y * d[1] + n.z * d[2] > 1e-9;
        if (!closed)
            return "open towards a direction";
    }
    return "";
}

// A brush's planes as the compilers build them from its face lines: unit normals pointing out,
// inside where n . p <= d.
struct SolidPlane {
    double n[3];
    double d;
};

inline SolidPlane PlaneOfLine(const std::array<Point3d, 3>& p)
{
    const double a[3] = {p[0].x - p[1].x, p[0].y - p[1].y, p[0].z - p[1].z};
    const double c[3] = {p[2].x - p[1].x, p[2].y - p[1].y, p[2].z - p[1].z};
    double n[3] = {a[1] * c[2] - a[2] * c[1], a[2] * c[0] - a[0] * c[2], a[0] * c[1] - a[1] * c[0]};
    const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    SolidPlane q = {{0, 0, 0}, 0};
    if (l == 0)
        return q;
    for (int k = 0; k < 3; k++)
        q.n[k] = n[k] / l;
    q.d = q.n[0] * p[1].x + q.n[1] * p[1].y + q.n[2] * p[1].z;
    return q;
}

inline double SolidDot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Every point where three planes meet that lies inside all of them, each once.
inline std::vector<std::array<double, 3>> SolidCorners(const std::vector<SolidPlane>& P)
{
    std::vector<std::array<double, 3>> out;
    for (size_t i = 0; i < P.size(); i++)
        for (size_t j = i + 1; j < P.size(); j++)
            for (size_t k = j + 1; k < P.size(); k++) {
                const double *a = P[i].n, *e = P[j].n, *f = P[k].n;
                const double ef[3] = {e[1] * f[2] - e[2] * f[1], e[2] * f[0] - e[0] * f[2],
                    e[0] * f[1] - e[1] * f[0]};
                const double fa[3] = {f[1] * a[2] - f[2] * a[1], f[2] * a[0] - f[0] * a[2],
                    f[0] * a[1] - f[1] * a[0]};
                const double ae[3] = {a[1] * e[2] - a[2] * e[1], a[2] * e[0] - a[0] * e[2],
                    a[0] * e[1] - a[1] * e[0]};
                const double det = SolidDot(a, ef);
                if (std::fabs(det) < 1e-9)
                    continue;
                std::array<double, 3> p;
                for (int c = 0; c < 3; c++)
                    p[size_t(c)] = (P[i].d * ef[c] + P[j].d * fa[c] + P[k].d * ae[c]) / det;
                bool inside = true;
                for (const SolidPlane& q : P)
                    inside = inside && SolidDot(q.n, p.data()) <= q.d + 1e-3;
                bool known = false;
                for (const auto& o : out)
                    known = known
                        || (std::fabs(o[0] - p[0]) < 1e-3 && std::fabs(o[1] - p[1]) < 1e-3
                            && std::fabs(o[2] - p[2]) < 1e-3);
                if (inside && !known)
                    out.push_back(p);
            }
    return out;
}

// Open in some direction: a direction no plane faces, found among the edges' directions (the
// extreme rays of the planes' recession cone).
inline bool SolidUnbounded(const std::vector<SolidPlane>& P)
{
    bool spans = false;
    for (size_t i = 0; i < P.size(); i++)
        for (size_t j = i + 1; j < P.size(); j++) {
            const double *a = P[i].n, *e = P[j].n;
            double d[3]
                = {a[1] * e[2] - a[2] * e[1], a[2] * e[0] - a[0] * e[2], a[0] * e[1] - a[1] * e[0]};
            if (SolidDot(d, d) < 1e-12)
                continue;
            for (int sign : {1, -1}) {
                bool open = true;
                for (const SolidPlane& q : P)
                    open = open && sign * SolidDot(q.n, d) <= 1e-9;
                if (open)
                    return true;
            }
            for (size_t k = 0; k < P.size(); k++)
                spans = spans || std::fabs(SolidDot(P[k].n, d)) > 1e-6;
        }
    return !spans;
}

// What is wrong with a brush of these planes: open, enclosing nothing, or with a face that
// carries no area of it. Whatever points the face lines name, only their planes count.
inline std::string SolidFaults(const std::vector<SolidPlane>& planes)
{
    if (planes.size() < 4)
        return "fewer than four faces";
    for (const SolidPlane& p : planes)
        if (p.n[0] == 0 && p.n[1] == 0 && p.n[2] == 0)
            return "a face line without a plane";
    if (SolidUnbounded(planes))
        return "unbounded";
    const auto corners = SolidCorners(planes);
    if (corners.size() < 4)
        return "empty";
    for (size_t i = 0; i < planes.size(); i++) {
        int on = 0;
        for (const auto& c : corners)
            on += std::fabs(SolidDot(planes[i].n, c.data()) - planes[i].d) <= 0.01 ? 1 : 0;
        if (on < 3)
            return "face " + std::to_string(i) + " touches the brush in fewer than three corners";
    }
    return "";
}

inline std::string SolidFaults(const ParsedBrush& b)
{
    std::vector<SolidPlane> planes;
    for (const auto& p : b.planes)
        planes.push_back(PlaneOfLine(p));
    return SolidFaults(planes);
}

// One whole export of a list of objects (each with its solid) into a string.
struct ExportRun {
    World* world = new World();
    std::vector<ModelObject*> objects;
    std::vector<TestSolid> solids;
    MapExportSetup setup;
    std::array<Fixed, 6> view = {0, 0, 0, 0, 0, 0};
    ExportRun() { world->Attach(nullptr); }
    ~ExportRun()
    {
        for (ModelObject* o : objects)
            o->Destroy();
        world->Release();
    }
    ModelObject* Add(const TestSolid& s)
    {
        ModelObject* o = world->NewObject();
        o->Init(world);
        objects.push_back(o);
        solids.push_back(s);
        return o;
    }
    // The map text; with a `group`, the objects are walked as that entity group's members.
    std::string Run(MapWriter& w, ModelObject* root = nullptr, ModelObject* group = nullptr)
    {
        MapStringSink sink;
        w.Init();
        w.SetViewpoint(view[0], view[1], view[2], view[3], view[4], view[5]);
        w.Begin(&sink, 1, 2.54);
        w.WriteWorldSpawn(root, setup);
        for (int pass = 0; pass < 2; pass++) {
            if (group) {
                w.SetCurrentGroup(group);
                w.BeginEntityGroup(0, 0, 0);
            }
            for (size_t i = 0; i < objects.size(); i++)
                WalkSolid(w, objects[i], solids[i]);
            if (group) {
                w.SetCurrentGroup(group);
                w.EndEntityGroup();
            }
            if (pass == 0) {
                w.EndFirstPass();
                w.pass = 1;
            }
        }
        w.End();
        return sink.text;
    }
};

// The brushes one solid is written as, exported alone (its alerts caught).
inline std::vector<ParsedBrush> BrushesOfAlone(const TestSolid& s, MapWriter& w)
{
    ExportRun run;
    run.Add(s);
    AlertCatcher alerts;
    return ParseBrushes(run.Run(w));
}
