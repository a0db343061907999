// The job screen's job loading: a host record of two 400-point traces, two drill lines and a
// shelf converted into a job; the next job's round trip through the exchange file; the frame
// editor's round trip (the job written as host-record text, read back by the host link's parser
// and converted again); and pruning a previous-jobs folder of 5,000 files down to 500.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "Comm/DCSParse/DcsJobConversion.h"
#include "Comm/DCSParse/DcsParser.h"
#include "UI/JobRun/JobFiles.h"
#include "UI/JobRun/JobHostText.h"
#include "src/job/NJob.h"

namespace {

// Answers the conversion's questions about settings, materials and tools with fixed values, so
// every pass converts under the same conditions and no real setup is consulted.
class BenchSources : public TConversionSources {
public:
    TConversionSettings Settings() const override { return {}; }
    std::vector<TConversionMaterial> Materials() const override {
        std::vector<TConversionMaterial> list;
        // Ids 1 to 40 give Lmatid 501 to 540. The 503 that Trace writes into LMATID is therefore
        // the third entry, with Id 3 and Lmattype 3.
        for (int32_t id = 1; id <= 40; ++id) {
            TConversionMaterial m;
            m.Id = id;
            m.Lmatid = 500 + id;
            m.Lmattype = id % 5;
            list.push_back(m);
        }
        return list;
    }
    int32_t CatalogueToolPosition(int32_t) const override { return 2; }
    int32_t CatalogueToolType(int32_t) const override { return 9; }
    // Both size lookups return the unset value, so no installed tool or cutter is ever offered by
    // size.
    int32_t InstalledToolForSize(int32_t, bool) const override { return NUtils::kUnsetInt; }
    int32_t InstalledCutterForSize(int32_t) const override { return NUtils::kUnsetInt; }
    int32_t SetupToolType(int32_t p) const override { return p == 5 ? 9 : 1; }
    int32_t SetupToolProfile(int32_t) const override { return 1; }
    int32_t DefaultRoughingChoice(const DCSInEyeStruct&) const override { return 1; }
    int32_t FinishingToolGroupValue() const override { return 2; }
    int32_t FinishingCutterGroupValue() const override { return 5; }
    double GrooveWidthMaximum() const override { return 1.2; }
    void ShowMissingTraceData() override {}
};

// Fills one eye with a two-lobed outline whose radii run between 2100 and 2700. The phase turns
// the lobes, so the right and left eyes get different radii: the first is 2700 at phase 0.0 and
// about 2686.6 at phase 0.3.
void Trace(DCSInEyeStruct& eye, double phase) {
    eye.Trace.Kind = 'E';
    // Must equal the number of radii pushed by the loop below.
    eye.Trace.Count = 400;
    eye.Radii.clear();
    for (int i = 0; i < 400; ++i) {
        const double a = i * 2.0 * 3.14159265358979323846 / 400.0;
        eye.Radii.push_back(2400.0 + 300.0 * std::cos(2.0 * a + phase));
    }
    // Copied only after the outline is complete, since the shelf takes its header and radii from
    // it. The loop then draws each radius in by 50, for example 2700 to 2650.
    eye.ShelfTrace = eye.Trace;
    eye.ShelfRadii = eye.Radii;
    for (double& r : eye.ShelfRadii) {
        r -= 50.0;
    }
    eye.LMATID = DcsInt{503, true};
    eye.BEVP = DcsInt{2, true};
    eye.BEVM = DcsFloat{40.0F, true};
    eye.ZEK_FINISH_TOOL = DcsInt{12, true};
}

DCSInStruct MakeRecord() {
    DCSInStruct record;
    record.Job = DcsText{"BENCH-100", true};
    record.Do = 'B';
    record.FTYP = DcsInt{2, true};
    Trace(record.Right, 0.0);
    Trace(record.Left, 0.3);
    for (float x : {18.0F, -12.0F}) {
        DrillEStruct d;
        d.Eye = 'B';
        d.Reference = "C";
        d.StartX = x;
        d.StartY = 4.0F;
        // Start and end are the same point, so these drills have no length, unlike a slot.
        d.EndX = x;
        d.EndY = 4.0F;
        d.Diameter = 1.4F;
        d.DepthValue = 0.0;
        d.FeatureType = 1;
        record.Drills.push_back(d);
    }
    return record;
}

void BM_ConvertHostRecord(benchmark::State& state) {
    benchsupport::SetUpLogFolder();
    const DCSInStruct record = MakeRecord();
    BenchSources sources;
    for (auto _ : state) {
        // A new job for each pass keeps results of the previous conversion out of this one; making
        // and destroying it is counted in the time.
        NJob job;
        const TConversionOutcome outcome = ConvertHostRecord(record, job, false, true, sources);
        benchmark::DoNotOptimize(outcome.Valid);
    }
}
BENCHMARK(BM_ConvertHostRecord)->Unit(benchmark::kMillisecond);

void BM_NextJobRoundTrip(benchmark::State& state) {
    const std::string temp = benchsupport::SubFolder("jobrun-temp");
    const DCSInStruct record = MakeRecord();
    BenchSources sources;
    auto next = std::make_shared<NJob>();
    ConvertHostRecord(record, *next, false, true, sources);
    NJob current;
    NJobFiles::TJobQueue queue;
    for (auto _ : state) {
        // Every pass needs a job waiting in the queue. Pushing the shared pointer queues the same
        // converted job again without converting it a second time.
        queue.push_back(next);
        if (!NJobFiles::LoadNextJob(current, queue, temp)) {
            state.SkipWithError("the next job did not load");
            // SkipWithError only marks the run as failed and does not leave the loop, so the break
            // is needed.
            break;
        }
    }
    state.counters["bytes"] =
        static_cast<double>(std::filesystem::file_size(temp + "/" + NJobFiles::kNextJobFile));
}
BENCHMARK(BM_NextJobRoundTrip)->Unit(benchmark::kMillisecond);

// Takes the list by value, so sorting leaves the caller's order alone. The index is rounded down
// and held to the last element: 500 times give index 250 for p50 and 495 for p99. An empty list
// gives 0.
double Percentile(std::vector<double> v, size_t percent) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, v.size() * percent / 100)];
}

// Counters: p50 and p99 of the round trips, milliseconds.
void BM_FrameEditorJobRoundTrip(benchmark::State& state) {
    const std::string temp = benchsupport::SubFolder("jobrun-editor");
    const std::string path = temp + "/hfejob.txt";
    const DCSInStruct record = MakeRecord();
    BenchSources sources;
    NJob job;
    ConvertHostRecord(record, job, false, true, sources);
    DcsContext context;
    context.SetDataFolder(temp);
    std::vector<double> times;
    for (auto _ : state) {
        // Each pass is also timed by hand, because the percentiles need the single times and the
        // framework's own result is an average over the passes.
        const auto start = std::chrono::steady_clock::now();
        if (!WriteHostJobFile(job, 1, path)) {
            state.SkipWithError("the job was not written");
            break;
        }
        std::ifstream in(path, std::ios::binary);
        // The parser is handed a framed record: FS goes before the file's bytes, and RS and GS
        // after them.
        std::string text(1, DcsBytes::FS);
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        text.push_back(DcsBytes::RS);
        text.push_back(DcsBytes::GS);
        DcsParseResult parsed = DcsParseRecord(context, text, "", false);
        // The record is dereferenced below, so its presence is checked as well as the code.
        if (parsed.Code != 1 || !parsed.Record) {
            state.SkipWithError("the job text was not read back");
            break;
        }
        NJob back;
        const TConversionOutcome outcome =
            ConvertHostRecord(*parsed.Record, back, false, true, sources);
        benchmark::DoNotOptimize(outcome.Valid);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    state.counters["p50_ms"] = Percentile(times, 50);
    state.counters["p99_ms"] = Percentile(times, 99);
}
// The fixed count gives the percentiles 500 samples, so p99 is the fifth largest. Real time
// matches the steady clock used inside the loop and includes waits for the disk.
BENCHMARK(BM_FrameEditorJobRoundTrip)
    ->Iterations(500)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_PrunePreviousJobs(benchmark::State& state) {
    const std::string folder = benchsupport::SubFolder("jobrun-previousjobs");
    const int files = static_cast<int>(state.range(0));
    // Set once, so file i gets the same time in every pass. With 5,000 files the newest stamp is
    // 4,999 seconds after the base, still about 36 minutes before the start.
    const auto base = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < files; ++i) {
            char name[32];
            // 7919 is a prime that does not divide 5000, so the names run through every number
            // once, in an order unlike that of the times: i = 1 gives 02919 and i = 2 gives 00838.
            // A count that is a multiple of 7919 would repeat names, and one above about 271,000
            // would overflow the int product.
            std::snprintf(name, sizeof name, "/%05d.xml", (i * 7919) % files);
            const std::string path = folder + name;
            // After the first pass only the files that pruning removed are written again.
            if (!std::filesystem::exists(path)) {
                std::FILE* f = std::fopen(path.c_str(), "w");
                if (f != nullptr) {
                    std::fputs("<Job/>", f);
                    std::fclose(f);
                }
            }
            // Survivors are stamped again too, so each pass starts from the same folder. Steps of
            // a whole second leave no two files with equal times.
            std::filesystem::last_write_time(path, base + std::chrono::seconds(i));
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(NJobFiles::PrunePreviousJobs(folder));
    }
}
BENCHMARK(BM_PrunePreviousJobs)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
