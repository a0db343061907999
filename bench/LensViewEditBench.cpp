// The edit views' interactive steps, each with the goal of one frame (16 ms) per call; counters
// "p50_ms" and "p99_ms" over every call (wall time), all on the CPU, one thread:
// - the tool disc's free placement in the tool simulation: NGMesh::FindFreePosition of a disc of
//   radius 5 on a front surface of 20,000 triangles (a ring from radius 10 to 40 of 100 rings by
//   100 sectors around an opening). "inside": the disc starts free in the opening; "blocked": it
//   starts on the front and has to leave it;
// - the hover pick of view kind 3 over a lens of 2,000 edge points, 2,000 shelf points and 8
//   drill holes, the cursor moving along the edge (one mouse move each);
// - a drag step of 200 selected edge points with its commit (one mouse move each).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include "bench/BenchStats.h"
#include "graphics/view/LensViewJobs.h"
#include "src/graphics/NGMesh.h"
#include "src/graphics/view/NGViewEditor.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NEdge.h"
#include "src/job/NShelf.h"

namespace {

NGMesh FrontRing(int rings, int sectors, double inner, double outer) {
    NGMesh mesh;
    for (int r = 0; r <= rings; ++r) {
        const double radius = inner + (outer - inner) * r / rings;
        for (int s = 0; s < sectors; ++s) {
            const double a = 2.0 * std::numbers::pi * s / sectors;
            mesh.mVertices.push_back(
                NGPoint3D(radius * std::cos(a), radius * std::sin(a), 0.0, NGPoint3D::kFront, -1));
        }
    }
    const auto at = [sectors](int r, int s) { return r * sectors + (s % sectors); };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < sectors; ++s) {
            mesh.mFaces.insert(mesh.mFaces.end(), {3, at(r, s), at(r, s + 1), at(r + 1, s + 1)});
            mesh.mFaces.insert(mesh.mFaces.end(), {3, at(r, s), at(r + 1, s + 1), at(r + 1, s)});
        }
    }
    return mesh;
}

using benchsupport::Percentile;

void BM_FindFreePosition(benchmark::State& state) {
    static const NGMesh mesh = FrontRing(100, 100, 10.0, 40.0);
    const bool blocked = state.range(0) != 0;
    std::vector<double> times;
    for (auto _ : state) {
        NGPoint3D position = blocked ? NGPoint3D(12.0, 0.0, 0.0) : NGPoint3D(0.0, 0.0, 0.0);
        NGPoint3D target = blocked ? NGPoint3D(12.0, 0.0, 0.0) : NGPoint3D(3.0, 1.0, 0.0);
        const auto start = std::chrono::steady_clock::now();
        const bool found = mesh.FindFreePosition(position, target, 5.0);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        benchmark::DoNotOptimize(found);
        if (!found) {
            state.SkipWithError("no free position");
            break;
        }
    }
    if (!times.empty()) {
        state.counters["p50_ms"] = Percentile(times, 50);
        state.counters["p99_ms"] = Percentile(times, 99);
        state.counters["goal_ms"] = 16.0;
    }
}
BENCHMARK(BM_FindFreePosition)->Arg(0)->Arg(1)->ArgName("blocked")->Unit(benchmark::kMillisecond);

// A round job of 2,000 edge points at 25 mm, a shelf of 2,000 points at 23 mm and 8 holes, shown
// in an edit view of 600 x 600 pixels at 10 pixels per mm.
struct EditScene {
    EditScene() {
        job->SetActiveEye('R');
        job->SetFrameType(NJob::kPlastic);
        lens = job->GetActiveEye()->GetFinishedLens();
        for (int i = 0; i < kPoints; ++i) {
            const double grads = 400.0 * i / kPoints;
            lens->GetEdge()->AddPoint(25.0, grads);
            lens->GetShelf()->AddPoint(23.0, grads);
        }
        for (int h = 0; h < 8; ++h) {
            const double a = 2.0 * std::numbers::pi * h / 8.0;
            auto feature = std::make_unique<NDrillFeature>();
            feature->SetFeatureType(NDrillFeature::kHole);
            feature->SetStartX(18.0 * std::cos(a));
            feature->SetStartY(18.0 * std::sin(a));
            feature->SetEndX(18.0 * std::cos(a));
            feature->SetEndY(18.0 * std::sin(a));
            feature->SetDiameter(1.5);
            feature->SetDepth(NDrillFeature::kThru);
            lens->AppendDrillFeature(std::move(feature));
        }
        viewScene.mJob = job.get();
        viewScene.mLens = lens;
        auto mesh = std::make_unique<NGMesh>();
        for (size_t k = 0; k < 5; ++k) {
            mesh->mSlotMin[k] = NGPoint3D(-30.0, -30.0, -30.0);
            mesh->mSlotMax[k] = NGPoint3D(30.0, 30.0, 30.0);
            mesh->mSlotSize[k] = NGPoint3D(60.0, 60.0, 60.0);
        }
        viewScene.InstallLensMesh(std::move(mesh), NGMatrix::Identity());
        viewScene.mEditHooks = &editor;
        // Drawing is the periodic redraw's business here: only the step itself is timed.
        viewScene.mSlowDrawing = false;
        viewScene.mRebuilding = false;
        window.mZoom = 1.0;
        window.mPan = NGPoint3D(0.0, 0.0, 0.0);
        window.mRotation = NGPoint3D(0.0, std::numbers::pi, 0.0);
        editor.RebuildEditablePoints();
    }
    ~EditScene() {
        viewScene.mEditHooks = nullptr;
        viewScene.InstallLensMesh(nullptr, NGMatrix::Identity());
        viewScene.mJob = nullptr;
        viewScene.mLens = nullptr;
        viewScene.mHistory.Clear();
    }
    // The mouse position over the lens point (x, y) (the pick box is centred 2 right, 3 down).
    void MouseAt(double x, double y, int& mx, int& my) {
        editor.PickPoints(window, 0, 0, NGViewEditor::kPickHover, 1, 1);
        const NGPoint3D p = window.ProjectToWindow(-x, y, 0.0);
        mx = static_cast<int>(std::lround(p.x - 2.0));
        my = static_cast<int>(std::lround(window.mViewport[3] - p.y - 3.0));
    }

    static constexpr int kPoints = 2000;
    std::unique_ptr<NJob> job = std::make_unique<NJob>();
    NLens* lens = nullptr;
    NGScene viewScene;
    NGViewEditor editor{viewScene};
    lensviewtest::FakeSurface surface;
    NGWindowGL window{viewScene, &surface, 3, 0, 1.0, 0, 0, 0, 600, 600};
};

void BM_EditHoverPick(benchmark::State& state) {
    EditScene scene;
    scene.window.SetMode(NGWindowGL::kSelectPoint, false);
    std::vector<std::pair<int, int>> path;
    for (int k = 0; k < 360; ++k) {
        const double a = 2.0 * std::numbers::pi * k / 360.0;
        int mx = 0, my = 0;
        scene.MouseAt(25.0 * std::cos(a), 25.0 * std::sin(a), mx, my);
        path.emplace_back(mx, my);
    }
    std::vector<double> times;
    size_t k = 0;
    int hits = 0;
    for (auto _ : state) {
        const auto [mx, my] = path[k++ % path.size()];
        const auto start = std::chrono::steady_clock::now();
        scene.window.MouseMove(mx, my);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        hits += scene.editor.mSelection.Get()->mId != -1 ? 1 : 0;
    }
    state.counters["p50_ms"] = Percentile(times, 50);
    state.counters["p99_ms"] = Percentile(times, 99);
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(times.size());
    state.counters["goal_ms"] = 16.0;
}
BENCHMARK(BM_EditHoverPick)->Unit(benchmark::kMillisecond);

void BM_EditDragStep(benchmark::State& state) {
    EditScene scene;
    scene.window.SetMode(NGWindowGL::kSelectPoint, false);
    // Hover over edge point 100, then select the 200 points around the one the hover took
    // (the nearest candidate of a dense edge lies a few points beside the cursor's): the drag
    // moves all 200.
    const NPoint2D* grabbed = scene.lens->GetEdge()->GetShape()->GetPoint(100);
    int mx = 0, my = 0;
    scene.MouseAt(grabbed->GetX(), grabbed->GetY(), mx, my);
    scene.window.MouseMove(mx, my);
    const int hovered = scene.editor.mSelection.Get()->mId;
    for (int i = hovered - 100; i < hovered + 100; ++i) {
        NGClipboardPoint p;
        p.SetFromEdgePoint(scene.job.get(), scene.lens,
                           (i + EditScene::kPoints) % EditScene::kPoints);
        scene.editor.AddToSelection(&p);
    }
    scene.window.MouseDown(0, mx, my);
    if (hovered == -1 || scene.editor.mSelection.Get()->mId != hovered ||
        scene.editor.mSelectedPoints.Count() != 200) {
        state.SkipWithError("the press did not grab the selection");
        return;
    }
    std::vector<double> times;
    int step = 0;
    for (auto _ : state) {
        // Back and forth by one pixel, so the shape stays where it was.
        const int x = mx + ((step++ % 2) == 0 ? 1 : 0);
        const auto start = std::chrono::steady_clock::now();
        scene.window.MouseMove(x, my);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    scene.window.MouseUp(mx, my);
    state.counters["p50_ms"] = Percentile(times, 50);
    state.counters["p99_ms"] = Percentile(times, 99);
    state.counters["goal_ms"] = 16.0;
}
BENCHMARK(BM_EditDragStep)->Unit(benchmark::kMillisecond);

}  // namespace
