// Host link and frame library: the first lookup after the library opens, with the frame files
// dropped from the page cache and with them cached, and lookups and frame trees in the steady
// state, over libraries of 1,000, 10,000 and 20,000 frame files; and parsing a record with a
// 400-point binary trace. Times are wall-clock.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Comm/DCSParse/DcsContext.h"
#include "Comm/DCSParse/DcsLine.h"
#include "Comm/DCSParse/DcsParser.h"
#include "Comm/DCSParse/DcsRecord.h"
#include "Comm/Frames/CDatabase.h"
#include "bench/BenchFolder.h"
#include "bench/BenchStats.h"

namespace {

namespace fs = std::filesystem;

// A data folder with a frame library of the given size, made once per size.
std::string LibraryFolder(int frames) {
    const std::string folder = benchsupport::BenchFolder() + "/frames-" + std::to_string(frames);
    if (fs::exists(folder))
        return folder;
    for (int i = 0; i < frames; ++i) {
        const std::string manufacturer = "Maker" + std::to_string(i % 50);
        const std::string model = "Model" + std::to_string(i / 50 % 40);
        const int eyeSize = 40 + i / 2000;
        const std::string dir = folder + "/Frames/" + manufacturer;
        fs::create_directories(dir);
        std::ofstream out(dir + "/" + manufacturer + " " + model + " " + std::to_string(eyeSize) +
                          " Eye.frame");
        out << "FUPC=U" << i << "\nFMFR=" << manufacturer << "\nFRAM=" << model
            << "\nEYESIZ=" << eyeSize << "\nTRCFMT=1;400;E;R;F\n";
        for (int line = 0; line < 40; ++line)
            out << "R=2500;2501;2502;2503;2504;2505;2506;2507;2508;2509\n";
    }
    fs::create_directories(folder + "/setup");
    return folder;
}

// A host-link context over the library's data folder.
std::unique_ptr<DcsContext> ContextFor(const std::string& folder) {
    auto context = std::make_unique<DcsContext>();
    context->SetDataFolder(folder);
    return context;
}

std::string LookupRecord() {
    return std::string(1, DcsBytes::FS) + "JOB=1\r\nFMFR=Maker7\r\nFRAM=Model3\r\nEYESIZ=40\r\n" +
           DcsBytes::RS + DcsBytes::GS;
}

// Drops every file of the folder tree from the page cache (written back first), so that the next
// read comes from the disk. Directory entries and inodes stay cached: only root could drop those,
// for the whole machine. Answers the number of files dropped.
int DropFromPageCache(const std::string& folder) {
    int dropped = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ::fsync(fd);
        if (::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0)
            ++dropped;
        ::close(fd);
    }
    return dropped;
}

using benchsupport::Percentile;

// The first lookup after start: the library opened on its folder (its scan and tidying), then one
// stored frame merged. Cold (second argument 0): before each lookup the frame files are dropped
// from the page cache, as after a restart of the machine; warm (1): the files are still cached
// from the lookup before. Counters: the first lookup of the run, and p50 and p99 over all.
void BM_FrameLibraryFirstLookup(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    const bool cold = state.range(1) == 0;
    const std::string folder = LibraryFolder(frames);
    const auto context = ContextFor(folder);
    if (!cold) {
        // Warm the cache once, outside the measurement.
        CDatabase warmUp(*context);
        std::string record = LookupRecord();
        warmUp.MergeStoredFrame(record);
    }
    std::vector<double> times;
    int dropped = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (cold)
            dropped = DropFromPageCache(folder + "/Frames");
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        auto db = std::make_unique<CDatabase>(*context);
        std::string record = LookupRecord();
        db->MergeStoredFrame(record);
        benchmark::DoNotOptimize(record);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    state.SetLabel(cold ? "page cache dropped" : "page cache warm");
    state.counters["frames"] = frames;
    state.counters["dropped_files"] = dropped;
    state.counters["first_ms"] = times.empty() ? 0.0 : times.front();
    state.counters["p50_ms"] = Percentile(times, 50);
    state.counters["p99_ms"] = Percentile(times, 99);
}
BENCHMARK(BM_FrameLibraryFirstLookup)
    ->ArgsProduct({{1000, 10000, 20000}, {0, 1}})
    ->ArgNames({"frames", "warm"})
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Steady state: the library open, lookup after lookup.
void BM_FrameLibraryMergeStoredFrame(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    const auto context = ContextFor(LibraryFolder(frames));
    CDatabase db(*context);
    for (auto _ : state) {
        std::string record = LookupRecord();
        db.MergeStoredFrame(record);
        benchmark::DoNotOptimize(record);
    }
    state.counters["frames"] = frames;
}
BENCHMARK(BM_FrameLibraryMergeStoredFrame)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);

void BM_FrameLibraryBuildFrameTree(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    const auto context = ContextFor(LibraryFolder(frames));
    CDatabase db(*context);
    for (auto _ : state) {
        CFrameTree tree;
        db.BuildFrameTree(tree);
        benchmark::DoNotOptimize(tree);
    }
    state.counters["frames"] = frames;
}
BENCHMARK(BM_FrameLibraryBuildFrameTree)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);

// Format 4 of a smooth 400-point shape: one absolute radius, then 4-bit steps.
std::string BinaryTraceRecord() {
    std::vector<int> radii;
    for (int i = 0; i < 400; ++i)
        radii.push_back(static_cast<int>(std::lround(2500 + 300 * std::sin(i * 2 * M_PI / 400))));
    std::vector<uint8_t> nibbles;
    auto byte = [&nibbles](int b) {
        nibbles.push_back(static_cast<uint8_t>((b >> 4) & 0xF));
        nibbles.push_back(static_cast<uint8_t>(b & 0xF));
    };
    byte(radii[0] & 0xFF);
    byte(radii[0] >> 8);
    byte(0x00);
    byte(0x80);  // to 8-bit mode
    int difference = radii[1] - radii[0];
    byte(difference & 0xFF);
    byte(0x80);  // to 4-bit mode
    for (size_t i = 2; i < radii.size(); ++i) {
        const int step = (radii[i] - radii[i - 1]) - difference;
        nibbles.push_back(static_cast<uint8_t>(step & 0xF));
        difference += step;
    }
    std::string data;
    for (size_t i = 0; i + 1 < nibbles.size(); i += 2) {
        const uint8_t b = static_cast<uint8_t>(nibbles[i] << 4 | nibbles[i + 1]);
        if (b == '\r' || b == '\n' || b == 0x1B || b == 0x1C || b == 0x1E || b == 0x11) {
            data.push_back(DcsBytes::ESC);
            data.push_back(static_cast<char>(b | 0x80));
        } else {
            data.push_back(static_cast<char>(b));
        }
    }
    std::string record(1, DcsBytes::FS);
    record +=
        "ANS=EDG\r\nJOB=1234\r\nSTATUS=0\r\nDO=B\r\nFMFR=ZEK\r\nFRAM=Square\r\nEYESIZ=48\r\n"
        "BSIZ=52.00;52.00\r\nCIRC=160.00;160.00\r\nLMATID=1;1\r\nTRCFMT=4;400;E;R;F\r\nR=" +
        data + "\r\nTRCFMT=4;400;E;L;F\r\nR=" + data + "\r\n";
    record.push_back(DcsBytes::RS);
    DcsAppendCrcLine(record, record);
    record.push_back(DcsBytes::GS);
    return record;
}

void BM_ParseBinaryTraceRecord(benchmark::State& state) {
    DcsContext context;
    context.SetDataFolder(LibraryFolder(0));
    const std::string record = BinaryTraceRecord();
    for (auto _ : state) {
        std::string text = record;
        if (DcsParseReply(context, text, "EDG", false) != 1)
            state.SkipWithError("record refused");
        benchmark::DoNotOptimize(context.Queue().PopFront());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(record.size()));
}
BENCHMARK(BM_ParseBinaryTraceRecord);

}  // namespace
