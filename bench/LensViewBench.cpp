// The lens view with the shelf-and-holes lens: the mesh rebuild with the batches of the three
// preview kinds (for a job-size outline and the tests' smaller one), what a rebuild asked of the
// scene's worker costs the user-interface thread, the batches alone and a slice-drag step (all
// on the CPU), and a frame of each view kind (paintGL into the panel's framebuffer until the
// renderer is done) on its panel with Mesa's software renderer, which needs an X display: run
// the runner under xvfb-run (bench/BenchApplication.h). The frame benchmark reports p50 and p99
// over its frames, the CPU time a frame took on all the process's threads, and the number of
// threads of the process after drawing (llvmpipe's among them).

#include <benchmark/benchmark.h>

#include "bench/BenchApplication.h"

#include <time.h>
#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "UI/LensView/TLensViewPanel.h"
#include "graphics/view/LensViewJobs.h"
#include "src/graphics/NGTessellation.h"

namespace {

// The preview's three views (3-D, front, slice) on surfaces without a window, the slice at
// the angle the figures were taken at.
struct PreviewViews {
    PreviewViews() { scene.mSliceAngle = 0.27; }
    void BuildLists() {
        threeD.BuildLensList(0);
        front.BuildLensList(1);
        slice.BuildLensList(2);
    }
    NGScene scene;
    lensviewtest::FakeSurface s0, s1, s2;
    NGWindowGL threeD{scene, &s0, 0, 0x8007, 0.9, 0, 0, 0, 760, 760};
    NGWindowGL front{scene, &s1, 1, 0x8007, 0.9, 0, 0, 0, 760, 760};
    NGWindowGL slice{scene, &s2, 2, 0x8003, 0.85, 0, 0, 0, 460, 460};
};

// The mesh rebuild and the batches of the shelf-and-holes job with an outline of "points"
// points: 400 as host traces and the shipped demo jobs have, and the tests' 80. Between two
// calls, "change" 0 leaves the job as it is (every stage of the mesh from the scene's cache), 1
// moves a hole (the holes alone are cut again) and 2 changes the lens's thickness (everything is
// built again). One rebuild before the first call fills the cache.
void BM_LensViewRebuildWithBatches(benchmark::State& state) {
    PreviewViews views;
    const int points = static_cast<int>(state.range(0));
    const int64_t change = state.range(1);
    state.SetLabel(points == 80 ? "test fixture outline" : "job-size outline");
    auto job = lensviewtest::MakeJob(true, false, points);
    NLens& lens = *job->GetActiveEye()->GetFinishedLens();
    if (!views.scene.RebuildLensMesh(job.get(), false, false)) {
        state.SkipWithError("the lens mesh was not built");
        return;
    }
    int call = 0;
    for (auto _ : state) {
        const double shift = (++call % 2) * 0.5;
        if (change == 1) {
            NDrillFeature* hole = lens.GetDrillFeature(0);
            hole->SetStartX(18.0 - shift);
            hole->SetEndX(18.0 - shift);
        } else if (change == 2) {
            lens.SetCenterThicknessOr(graphicstest::kBack - graphicstest::kFront - shift,
                                      NUtils::kUnsetReal);
        }
        if (!views.scene.RebuildLensMesh(job.get(), false, false)) {
            state.SkipWithError("the lens mesh was not built");
            break;
        }
        views.BuildLists();
        benchmark::DoNotOptimize(views.scene.mLensBatches[0].mVertices.data());
    }
    state.counters["vertices0"] = static_cast<double>(views.scene.mLensBatches[0].mVertices.size());
    views.scene.InstallLensMesh(nullptr, NGMatrix::Identity());
}
BENCHMARK(BM_LensViewRebuildWithBatches)
    ->ArgNames({"points", "change"})
    ->Args({400, 0})
    ->Args({400, 1})
    ->Args({400, 2})
    ->Args({80, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);

// What the user-interface thread spends on a rebuild asked of the scene's worker (the copy of
// the job's lens and the hand-over) with the shelf-and-holes job, while the worker builds the
// newest request; the meshes it finishes are dropped here.
void BM_LensViewRequestOnWorker(benchmark::State& state) {
    PreviewViews views;
    views.scene.BuildOnWorker([](std::function<void()>) {});
    const int points = static_cast<int>(state.range(0));
    auto job = lensviewtest::MakeJob(true, false, points);
    for (auto _ : state) {
        if (!views.scene.RequestLensMesh(job.get())) {
            state.SkipWithError("the lens was not copied");
            break;
        }
    }
}
BENCHMARK(BM_LensViewRequestOnWorker)
    ->ArgName("points")
    ->Arg(400)
    ->Arg(80)
    ->Unit(benchmark::kMillisecond);

// The batches of the three preview kinds alone, from an installed mesh.
void BM_LensViewBatches(benchmark::State& state) {
    PreviewViews views;
    auto job = lensviewtest::MakeJob(true);
    if (!views.scene.RebuildLensMesh(job.get(), false, false)) {
        state.SkipWithError("the lens mesh was not built");
        return;
    }
    for (auto _ : state) {
        views.BuildLists();
        benchmark::DoNotOptimize(views.scene.mLensBatches[0].mVertices.data());
    }
    views.scene.InstallLensMesh(nullptr, NGMatrix::Identity());
}
BENCHMARK(BM_LensViewBatches)->Unit(benchmark::kMillisecond);

// A step of a slice drag in the front view: the new angle, the section, the slice batch; the
// views' redraws go to hosts without GL.
void BM_LensViewSliceDragStep(benchmark::State& state) {
    NGScene scene;
    lensviewtest::FakeSurface s1, s2;
    NGWindowGL front(scene, &s1, 1, 0x8007, 0.9, 0, 0, 0, 760, 760);
    NGWindowGL slice(scene, &s2, 2, 0x8003, 0.85, 0, 0, 0, 460, 460);
    s1.mCanMakeCurrent = true;
    s2.mCanMakeCurrent = true;
    auto job = lensviewtest::MakeJob(true);
    if (!scene.RebuildLensMesh(job.get(), false, false)) {
        state.SkipWithError("the lens mesh was not built");
        return;
    }
    front.ResetView(false, false);
    scene.mSlowDrawing = false;
    int step = 0;
    front.MouseDown(0, 380, 380);
    for (auto _ : state) {
        const int x = 380 + 300 * ((step % 2) == 0 ? 1 : -1);
        const int y = 380 - (step % 50) * 5;
        front.MouseMove(x, y);
        slice.BuildLensList(2);
        ++step;
    }
    front.MouseUp(front.mMouseX, front.mMouseY);
    scene.InstallLensMesh(nullptr, NGMatrix::Identity());
}
BENCHMARK(BM_LensViewSliceDragStep)->Unit(benchmark::kMillisecond);

// One frame of a view kind (0 3-D, 1 front, 2 slice) on a panel of the given size.
void BM_LensViewPaint(benchmark::State& state) {
    if (!benchsupport::ApplicationWithOpenGL()) {
        state.SkipWithError(benchsupport::kNeedsOpenGL);
        return;
    }
    const int kind = static_cast<int>(state.range(0));
    const int width = static_cast<int>(state.range(1));
    const int height = static_cast<int>(state.range(2));
    NGScene scene;
    QWidget owner;
    owner.resize(width, height);
    auto* panel = new TLensViewPanel(&owner, scene, kind, kind == 2 ? 0x8003 : 0x8007, 0.9,
                                     0x00808080, width, height);
    owner.show();
    // Bounded wait for the window to be shown on the display.
    for (int i = 0;
         i < 500 && (owner.windowHandle() == nullptr || !owner.windowHandle()->isExposed()); ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    auto job = lensviewtest::MakeJob(true);
    scene.mSliceAngle = 0.27;
    if (!scene.RebuildLensMesh(job.get(), false, false)) {
        state.SkipWithError("the lens mesh was not built");
        return;
    }
    panel->View().ResetView(false, false);
    panel->View().mRotation = NGPoint3D(0.55, 3.6, 0.0);
    panel->repaint();  // the batches are built and uploaded in the first frame
    if (panel->context() == nullptr || !panel->context()->isValid()) {
        delete panel;
        scene.InstallLensMesh(nullptr, NGMatrix::Identity());
        state.SkipWithError("the panel has no OpenGL context");
        return;
    }
    std::vector<double> frames;
    NGWindowGL& view = panel->View();
    timespec cpu0{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
    for (auto _ : state) {
        // The frame as paintGL draws it into the panel's framebuffer, until the renderer is done.
        view.MakeCurrent();
        const auto t0 = std::chrono::steady_clock::now();
        view.Paint();
        QOpenGLContext::currentContext()->functions()->glFinish();
        view.ReleaseCurrent();
        frames.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    timespec cpu1{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
    std::sort(frames.begin(), frames.end());
    if (!frames.empty()) {
        // The work of a frame on every thread of the process (the renderer's among them),
        // which a busy machine does not stretch as it does the frame's time.
        state.counters["cpu_ms"] =
            ((cpu1.tv_sec - cpu0.tv_sec) * 1e3 + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e6) /
            static_cast<double>(frames.size());
        state.counters["p50_ms"] = frames[frames.size() / 2];
        state.counters["p99_ms"] = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
    }
    std::error_code ec;
    const auto tasks = std::filesystem::directory_iterator("/proc/self/task", ec);
    state.counters["threads"] =
        static_cast<double>(std::distance(tasks, std::filesystem::directory_iterator()));
    delete panel;
    scene.InstallLensMesh(nullptr, NGMatrix::Identity());
}
BENCHMARK(BM_LensViewPaint)
    ->ArgNames({"kind", "width", "height"})
    ->Args({0, 1280, 800})
    ->Args({1, 1280, 800})
    ->Args({2, 1280, 800})
    ->Args({0, 760, 760})
    ->Args({1, 760, 760})
    ->Args({2, 460, 460})
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

}  // namespace
