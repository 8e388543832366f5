// Transformed points per second: Transform::Apply and friends against the same mapping done
// in plain doubles over the same points, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "platform/Transform.h"

namespace {

constexpr int kPoints = 4096;

std::vector<FixedPoint3> MakePoints()
{
    // The fixed seed makes each call return the same points, so the double reference and the
    // fixed-point runs map identical input.
    std::mt19937 rng(1);
    // The bounds are raw fixed-point integers, giving coordinates from -100 to 100 with fractional
    // parts.
    std::uniform_int_distribution<Fixed> d(-100 * kFixedOne, 100 * kFixedOne);
    std::vector<FixedPoint3> pts(kPoints);
    for (auto& p : pts)
        p = {d(rng), d(rng), d(rng)};
    return pts;
}

// Sets a scale, a shear and three non-zero angles, so no rotation stage is an identity. The angles
// are in radians, as the double version hands them to std::sin unchanged.
void Place(Transform& t)
{
    t.SetTranslation({10 * kFixedOne, -3 * kFixedOne, kFixedOne / 2});
    t.SetRotation({DoubleToFixed(0.3), DoubleToFixed(-0.7), DoubleToFixed(1.1)});
    t.SetShear({DoubleToFixed(0.1), 0, DoubleToFixed(-0.2)});
    t.SetScale({2 * kFixedOne, DoubleToFixed(1.5), DoubleToFixed(0.75)});
}

struct D3 {
    double x, y, z;
};

// The same six stages in doubles.
struct DoublePlacement {
    double t[3], s[3], h[3], sn[3], cs[3];
    // Takes the parts back out of the Transform, so both versions share the same rounded
    // fixed-point parameters. Sines and cosines are worked out once here, leaving Apply with
    // arithmetic only.
    explicit DoublePlacement(const Transform& tr)
    {
        FixedPoint3 a = tr.GetTranslation(), b = tr.GetScale(), c = tr.GetShear(),
                    r = tr.GetRotation();
        t[0] = FixedToDouble(a.x), t[1] = FixedToDouble(a.y), t[2] = FixedToDouble(a.z);
        s[0] = FixedToDouble(b.x), s[1] = FixedToDouble(b.y), s[2] = FixedToDouble(b.z);
        h[0] = FixedToDouble(c.x), h[1] = FixedToDouble(c.y), h[2] = FixedToDouble(c.z);
        double ang[3] = {FixedToDouble(r.x), FixedToDouble(r.y), FixedToDouble(r.z)};
        for (int i = 0; i < 3; ++i)
            sn[i] = std::sin(ang[i]), cs[i] = std::cos(ang[i]);
    }
    D3 Apply(D3 p) const
    {
        // The order is scale, shear, three turns, then translation; changing it gives a different
        // mapping.
        double x = p.x * s[0], y = p.y * s[1], z = p.z * s[2];
        // x must take its share of y before the next line shears y by z.
        x += y * h[0] + z * h[1];
        y += z * h[2];
        // Both results need the old x and y, so they are held in nx and ny until both are
        // computed. The two turns below do the same.
        double nx = x * cs[2] - y * sn[2], ny = x * sn[2] + y * cs[2];
        x = nx, y = ny;
        // Index 1, the y angle, turns the y-z plane, and index 0 below, the x angle, turns the z-x
        // plane.
        ny = y * cs[1] - z * sn[1];
        double nz = y * sn[1] + z * cs[1];
        y = ny, z = nz;
        nz = z * cs[0] - x * sn[0];
        nx = z * sn[0] + x * cs[0];
        return {nx + t[0], y + t[1], nz + t[2]};
    }
};

// Carries the reference rate from BM_DoubleReference to RunFixed. That benchmark is registered
// first so that it runs first; if a filter leaves it out, this stays 0 and the ratio counter is
// omitted.
double doublePointsPerSecond = 0;

void BM_DoubleReference(benchmark::State& state)
{
    Transform t;
    Place(t);
    DoublePlacement dp(t);
    std::vector<D3> pts;
    for (const FixedPoint3& p : MakePoints())
        pts.push_back({FixedToDouble(p.x), FixedToDouble(p.y), FixedToDouble(p.z)});
    std::vector<D3> out(pts.size());
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (size_t i = 0; i < pts.size(); ++i)
            out[i] = dp.Apply(pts[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    doublePointsPerSecond = secs > 0 ? double(state.iterations()) * kPoints / secs : 0;
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_DoubleReference);

// Taking the callable as a template parameter lets the compiler inline it, so the loop pays for
// the transform and not for an indirect call.
template <typename Fn>
void RunFixed(benchmark::State& state, Fn fn)
{
    std::vector<FixedPoint3> pts = MakePoints();
    std::vector<FixedPoint3> out(pts.size());
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (size_t i = 0; i < pts.size(); ++i)
            out[i] = fn(pts[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetItemsProcessed(state.iterations() * kPoints);
    // A ratio of rates: 0.5 means half as many points per second as the doubles, and above 1 means
    // faster.
    if (doublePointsPerSecond > 0 && secs > 0)
        state.counters["ratio_to_double"]
            = (double(state.iterations()) * kPoints / secs) / doublePointsPerSecond;
}

void BM_ApplyFullPlacement(benchmark::State& state)
{
    Transform t;
    Place(t);
    RunFixed(state, [&t](const FixedPoint3& p) { return t.Apply(p); });
}
BENCHMARK(BM_ApplyFullPlacement);

void BM_ApplyInverseFullPlacement(benchmark::State& state)
{
    Transform t;
    Place(t);
    // There is no inverse in doubles, so this ratio is still against the forward mapping.
    RunFixed(state, [&t](const FixedPoint3& p) { return t.ApplyInverse(p); });
}
BENCHMARK(BM_ApplyInverseFullPlacement);

// The common case of a placed object: a turn about z and a translation only.
void BM_ApplyTurnAndMove(benchmark::State& state)
{
    // Scale and shear are left as a new Transform has them. The double reference keeps its full
    // six stages, so the ratio also shows what the simpler placement saves.
    Transform t;
    t.SetTranslation({10 * kFixedOne, -3 * kFixedOne, 0});
    t.SetRotation({0, 0, DoubleToFixed(0.6)});
    RunFixed(state, [&t](const FixedPoint3& p) { return t.Apply(p); });
}
BENCHMARK(BM_ApplyTurnAndMove);

void BM_Apply2D(benchmark::State& state)
{
    Transform t;
    Place(t);
    // Only x and y are transformed. z passes through unchanged to give RunFixed the three-part
    // point it stores.
    RunFixed(state, [&t](const FixedPoint3& p) {
        FixedPoint2 q = t.Apply2D({p.x, p.y});
        return FixedPoint3{q.x, q.y, p.z};
    });
}
BENCHMARK(BM_Apply2D);

} // namespace
