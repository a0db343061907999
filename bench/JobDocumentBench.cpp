// Saving and loading a full two-eye job document: 400-point frame shapes on all four lenses,
// probe data of 66 points per surface (fitted again on every load), local bevels, a custom frame
// and two drill features per eye. Counters give the document's size in bytes.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/utils/core/NFormat.h"
#include "src/utils/core/NLog.h"
#include "support/SphereProbes.h"

namespace {

// Writes one closed outline with angles in 400ths of a turn, so point i lies at angle i. For i =
// 100, a is a quarter turn: the radius is 24.0 - 3.0 + 0.8 = 21.8 at angle 100.
void MakeShape(NEdge& edge) {
    for (int i = 0; i < 400; ++i) {
        const double a = i * 2.0 * kPi / 400.0;
        edge.AddPoint(24.0 + 3.0 * std::cos(2.0 * a) + 0.8 * std::sin(a), a * 200.0 / kPi);
    }
}

void FillLens(NLens& lens) {
    lens.SetCenterThicknessOr(3.0, NUtils::kUnsetReal);
    lens.GetFrontCurve()->SetBaseCurve(5.3);
    lens.GetBackCurve()->SetBaseCurve(5.3);
    MakeShape(*lens.GetEdge());
    lens.AddLocalBevel(350, 10, 20, 30, 'T', 15.0);
    lens.GetCustomFrame()->AddElement('B', 1, 0.1, 1.2);
    NProbeData front;
    NProbeData back;
    // The last argument repeats the centre thickness set at the top of this function; change the
    // two together, so that the probed surfaces and the lens agree.
    testsupport::AddSphereProbes(front, back, {64, 22.0, 6.0, 14.0}, 3.0);
    lens.SetFrontProbeData(front);
    lens.SetBackProbeData(back);
}

// Gives each finished lens the full set of data from FillLens and two drill features, while a
// blank lens gets an outline alone.
void FillJob(NJob& job) {
    job.SetNumber("BENCH-0001");
    for (NEye* eye : {job.GetRightEye(), job.GetLeftEye()}) {
        FillLens(*eye->GetFinishedLens());
        MakeShape(*eye->GetBlankLens()->GetEdge());
        for (float x : {18.0F, -12.0F}) {
            DrillEStruct record;
            record.Uuid = NDrillFeature::NewUuid();
            record.Reference = std::string(1, 'C');
            record.StartX = x;
            record.StartY = 3.0F;
            record.Diameter = 1.5F;
            // The end lies 1.0 further along X at the same Y, so each feature has a length: 18 to
            // 19 and -12 to -11.
            record.EndX = x + 1.0F;
            record.EndY = 3.0F;
            record.DepthKind = 0;
            record.DepthValue = 0.0;
            record.FeatureType = 1;
            record.LateralAngle = 0.0F;
            record.VerticalAngle = 0.0F;
            eye->GetFinishedLens()->AddDrillFeature(record);
        }
    }
}

// Owns a temporary folder for one benchmark run. The process id in its name keeps parallel
// processes apart, but within a process each Folder has the same path, so two must not be alive
// together: the first destroyed would delete the other's files.
class Folder {
public:
    Folder() {
        mPath = (std::filesystem::temp_directory_path() /
                 NUtils::FormatC("tarvo-bench-job-%d", static_cast<int>(::getpid())))
                    .string();
        std::filesystem::create_directories(mPath);
        NLog::SetFolder(mPath);
    }
    ~Folder() {
        // The error code overload keeps a failed removal from throwing out of the destructor,
        // which would end the program.
        std::error_code ec;
        std::filesystem::remove_all(mPath, ec);
    }
    std::string File() const { return mPath + "/job.xml"; }

private:
    std::string mPath;
};

void BM_JobDocumentSave(benchmark::State& state) {
    Folder folder;
    NJob job;
    FillJob(job);
    for (auto _ : state) {
        benchmark::DoNotOptimize(job.Save(folder.File(), "PreCycle"));
    }
    // Read while the folder still exists; the file is the one left by the last pass.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(folder.File()));
}
BENCHMARK(BM_JobDocumentSave)->Unit(benchmark::kMillisecond);

void BM_JobDocumentLoad(benchmark::State& state) {
    Folder folder;
    NJob job;
    FillJob(job);
    job.Save(folder.File(), "PreCycle");
    // One job object takes every load, so DefineParameters runs before each Load and its cost is
    // part of the measured time.
    NJob read;
    for (auto _ : state) {
        read.DefineParameters();
        benchmark::DoNotOptimize(read.Load(folder.File(), "PreCycle"));
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(folder.File()));
}
BENCHMARK(BM_JobDocumentLoad)->Unit(benchmark::kMillisecond);

void BM_JobDocumentSaveAndLoad(benchmark::State& state) {
    Folder folder;
    NJob job;
    FillJob(job);
    // Loads go into a separate job, so what is saved does not depend on what was read back.
    NJob read;
    for (auto _ : state) {
        job.Save(folder.File(), "PreCycle");
        read.DefineParameters();
        benchmark::DoNotOptimize(read.Load(folder.File(), "PreCycle"));
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(folder.File()));
}
BENCHMARK(BM_JobDocumentSaveAndLoad)->Unit(benchmark::kMillisecond);

}  // namespace
