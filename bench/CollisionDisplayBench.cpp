// The collision display's frame with all three tick grids shown (the 1 mm grid alone is 12,006
// segments) on the window's view with Mesa's software renderer, which needs an X display: run
// the runner under xvfb-run (bench/BenchApplication.h). A frame is what the view's paint does: the
// copy of the placed model under the model's lock, then the drawing, until the renderer is done.
// Reports p50 and p99 over the frames, and the copy of the model alone.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "UI/Diagnostics/CollisionDisplay.h"
#include "bench/BenchApplication.h"
#include "bench/BenchMachine.h"

namespace {

// One offline machine for both, kept to the runner's end.
NMachine* CollisionDisplayMachine() {
    static NMachine* const machine = benchsupport::MakeOfflineMachine("collision-display");
    return machine;
}

// The copy of the placed model that each frame draws, without GL.
void BM_CollisionDisplayCapture(benchmark::State& state) {
    NMachine* machine = CollisionDisplayMachine();
    TCollisionScene scene(TCollisionScene::kCollisionDisplay, 1016, 710);
    scene.Position() = {20, 0, 60, 10, 30};
    scene.Config() = machine->GetCollisionConfig();
    size_t triangles = 0;
    for (auto _ : state) {
        const TCollisionFrame frame = scene.Capture(*machine->GetCollisionDetection());
        triangles = frame.triangles.size();
        benchmark::DoNotOptimize(frame.boxFaces.data());
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_CollisionDisplayCapture)->Unit(benchmark::kMicrosecond);

void BM_CollisionDisplayFrameWithAllTicks(benchmark::State& state) {
    if (!benchsupport::ApplicationWithOpenGL()) {
        state.SkipWithError(benchsupport::kNeedsOpenGL);
        return;
    }
    NMachine* machine = CollisionDisplayMachine();
    TCollisionDisplay display(nullptr, TCollisionScene::kCollisionDisplay, *machine);
    display.Scene().Position() = {20, 0, 60, 10, 30};
    for (TCollisionScene::TTickGrid grid :
         {TCollisionScene::kTicks100, TCollisionScene::kTicks10, TCollisionScene::kTicks1}) {
        display.Scene().ToggleTicks(grid);
    }
    display.show();
    // Bounded wait for the window to be shown on the display.
    for (int i = 0;
         i < 500 && (display.windowHandle() == nullptr || !display.windowHandle()->isExposed());
         ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    TCollisionView& view = *display.GetView();
    view.repaint();
    if (view.context() == nullptr || !view.context()->isValid()) {
        state.SkipWithError("the view has no OpenGL context");
        return;
    }
    std::vector<double> frames;
    for (auto _ : state) {
        view.makeCurrent();
        const auto t0 = std::chrono::steady_clock::now();
        view.PaintFrame();
        QOpenGLContext::currentContext()->functions()->glFinish();
        frames.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
        view.doneCurrent();
    }
    std::sort(frames.begin(), frames.end());
    if (!frames.empty()) {
        state.counters["p50_ms"] = frames[frames.size() / 2];
        state.counters["p99_ms"] = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
    }
    state.counters["ticks"] = static_cast<double>(display.Scene().GetTickSegments().size());
}
BENCHMARK(BM_CollisionDisplayFrameWithAllTicks)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
