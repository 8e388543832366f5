// Small builders shared by the model tests.
#pragma once

#include <cmath>
#include <initializer_list>
#include <utility>

#include "model/ModelObject.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "model/World.h"
#include "platform/DynArray.h"

constexpr Fixed F(double v) { return Fixed(v * 65536.0); }

// A world with its root, released at the end of the test.
struct TestWorld {
    World* world = new World();
    TestWorld() { world->Attach(nullptr); }
    ~TestWorld() { world->Release(); }
    ModelObject* Root() const { return world->root; }

    ModelObject* NewObject() const
    {
        ModelObject* o = world->NewObject();
        o->Init(world);
        return o;
    }
};

inline DynArray* OutlineList(std::initializer_list<std::pair<double, double>> points)
{
    DynArray* list = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
    for (auto [x, y] : points) {
        FixedPoint2 p = {F(x), F(y)};
        list->Append(&p);
    }
    return list;
}

// A square polygon feature `size` units across with its corner at (u, v) on the surface, added
// on `side`.
inline SurfaceFeature* AddSquareFeature(Surface* s, int side, double u, double v, double size)
{
    DynArray* square = OutlineList({{0, 0}, {0, size}, {size, size}, {size, 0}});
    SurfaceFeature* f = s->NewFeature();
    f->Init();
    f->MakePolygon(square, F(u), F(v));
    square->Destroy();
    s->AddFeature(f, side);
    return f;
}

// A regular n-gon of radius r about the origin, counter-clockwise from angle 0.
inline DynArray* RegularOutline(int n, double r)
{
    DynArray* list = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
    for (int i = 0; i < n; i++) {
        double a = 2.0 * M_PI * i / n;
        FixedPoint2 p = {F(r * std::cos(a)), F(r * std::sin(a))};
        list->Append(&p);
    }
    return list;
}

inline ModelObject* MakeExtrusion(const TestWorld& w, DynArray* outline, int axis, int style,
    double bottom, double top, int segments = 1)
{
    ModelObject* o = w.NewObject();
    o->MakeExtrusion(axis, style, outline, F(bottom), F(top));
    outline->Destroy();
    if (segments != 1)
        o->SetSweepStyle(style, segments);
    return o;
}

inline FixedPoint3 VertexAt(const DynArray* list, int32_t i)
{
    FixedPoint3 p = {0, 0, 0};
    list->GetItem(i, &p);
    return p;
}
