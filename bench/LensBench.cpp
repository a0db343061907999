// Surface-height queries on nominal and probed lens curves, the edge-wide queries of the bevel
// rules, and the edge profile of a lens with a shelf.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "bench/BenchFolder.h"
#include "src/job/NBevel.h"
#include "src/job/NLens.h"
#include "src/job/NLensCurveProbed.h"
#include "support/SphereProbes.h"

namespace {

using benchsupport::SetUpLogFolder;

// With a million queries in each pass, a time in milliseconds reads directly as nanoseconds per
// query.
constexpr int kQueries = 1000000;

using testsupport::Sag;

// 400 probe points: 398 round the lens at radius 25 on a 5.30 D sphere with a little ripple,
// then the two that fix the centre height.
void FillProbeData(NProbeData& data) {
    for (int i = 0; i < 398; ++i) {
        // Angles here are in degrees, from 0 up to just under 360. The ripple repeats every 90
        // degrees, so there are four waves round the lens, the first peaking at 22.5 degrees with
        // 0.01 added.
        const double a = i * 360.0 / 398;
        data.AddPoint(a, 25.0, Sag(25.0) + 0.01 * std::sin(a * kPi / 45.0));
    }
    data.AddPoint(0.0, 5.0, Sag(5.0));
    data.AddPoint(0.0, 15.0, Sag(15.0));
}

// Walks the angle from 0 to 359.9 degrees and the radius from 5.0 to 29.9 in steps of 0.1; the
// pairs repeat after 18,000 queries. Radii above 25 lie outside the ring of probe points. The sum
// is returned so that the queries have a result in use.
double Query(const NLensCurve& curve) {
    double sum = 0.0;
    for (int i = 0; i < kQueries; ++i) {
        sum += curve.GetSurfaceHeight((i % 3600) * 0.1, 5.0 + (i % 250) * 0.1, true);
    }
    return sum;
}

void BM_SurfaceHeightNominal(benchmark::State& state) {
    NLensCurve curve(4.0, 6.0, 30.0, 1.53, 1.0, 90.0, 1.53);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Query(curve));
    }
}
BENCHMARK(BM_SurfaceHeightNominal)->Unit(benchmark::kMillisecond);

void BM_SurfaceHeightThreePoint(benchmark::State& state) {
    NProbeData data;
    FillProbeData(data);
    // Built once before the loop, so the time covers the queries and not the making of the curve
    // from its points.
    const NLensCurveProbed curve(data, 0.0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Query(curve));
    }
}
BENCHMARK(BM_SurfaceHeightThreePoint)->Unit(benchmark::kMillisecond);

void BM_SurfaceHeightBySector(benchmark::State& state) {
    SetUpLogFolder();
    NProbeData data;
    FillProbeData(data);
    const NLensCurveProbedBySector curve(data, 0.0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Query(curve));
    }
}
BENCHMARK(BM_SurfaceHeightBySector)->Unit(benchmark::kMillisecond);

// A lens 3 mm thick with a 4 D front and a 6 D back, cut to an oval of `points` points, with a
// shelf contour 2 mm inside it.
std::unique_ptr<NLens> MakeLens(int points) {
    auto lens = std::make_unique<NLens>();
    lens->SetCenterThicknessOr(3.0, NUtils::kUnsetReal);
    lens->GetFrontCurve()->SetBaseCurve(4.0);
    lens->GetBackCurve()->SetBaseCurve(6.0);
    lens->SetBevelOffset(0.0);
    lens->SetShelfOffset(0.0);
    lens->SetFrontBevelLimit(0.5);
    lens->SetBackBevelLimit(0.5);
    lens->SetCutterBevelData(1.0, 1.2, 0.4, 2.0);
    for (int i = 0; i < points; ++i) {
        // The shape uses radians, but the contours take angles in 400ths of a turn. With 2000
        // points, i = 500 gives a radius of 20 at angle 100, and a shelf radius of 18.
        const double t = i * kTwoPi / points;
        const double r = 25.0 + 5.0 * std::cos(2.0 * t);
        lens->GetEdge()->AddPoint(r, i * 400.0 / points);
        lens->GetShelf()->AddPoint(r - 2.0, i * 400.0 / points);
    }
    lens->SetBevelCurve(11.0);
    lens->SetBevelPosition(NBevelPosition::Base);
    // Comes last, after the contours, limits, curve and position are in place; a caller that
    // changes the position afterwards rebuilds the rule again.
    lens->RebuildBevelRule(false);
    return lens;
}

void BM_FindFittingCurve(benchmark::State& state) {
    const auto lens = MakeLens(static_cast<int>(state.range(0)));
    // Depends on MakeLens choosing the Base position: the cast gives null for a rule that is not
    // an NBaseBevel, and the loop uses the pointer directly.
    auto* rule = dynamic_cast<NBaseBevel*>(lens->GetBevel());
    for (auto _ : state) {
        benchmark::DoNotOptimize(rule->FindFittingCurve());
    }
}
BENCHMARK(BM_FindFittingCurve)->Arg(400)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_GetMinEdgeThickness(benchmark::State& state) {
    const auto lens = MakeLens(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(lens->GetBevel()->GetMinEdgeThickness());
    }
}
BENCHMARK(BM_GetMinEdgeThickness)->Arg(400)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_EdgeProfileWithShelf(benchmark::State& state) {
    const auto lens = MakeLens(static_cast<int>(state.range(0)));
    // MakeLens built the rule for the Base position, so the change to Center is followed by a
    // rebuild before the shelf is placed.
    lens->SetBevelPosition(NBevelPosition::Center);
    lens->RebuildBevelRule(false);
    lens->SetShelfPlacement(NShelfPosition::Bevel, 0.5, NUtils::kUnsetReal, 6, 2.0);
    lens->SetShelfPathDone(true);
    lens->GetEdge()->SetEdgeAngle(NEdge::kFixed, 5.0);
    for (auto _ : state) {
        lens->GetEdgeProfile().Build(*lens);
        benchmark::DoNotOptimize(lens->GetEdgeProfile().GetEdgeSectionCount());
    }
}
// Each size is four times the one before, so the times show how the cost grows with the number of
// points.
BENCHMARK(BM_EdgeProfileWithShelf)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace
