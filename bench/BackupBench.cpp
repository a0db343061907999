// The system backup of a data folder of some 200 MB (setup files, four large logs of poorly
// compressible text, tool-path data and NC programs): the time of one backup and the growth of
// the process's peak resident memory over it ("peak_rss_growth_mb"; it should stay far below the
// data's size, as the archiver streams the files). Beside it, the same backup on the wait form's
// worker while the GUI thread runs the wait form: "max_gui_gap_ms" is the longest the GUI
// thread went without a 10 ms timer tick, which must stay within the form's 100 ms repaint.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "UI/Backup/SystemBackup.h"
#include "UI/Shell/Statusscreen.h"
#include "bench/BenchApplication.h"
#include "bench/BenchFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kLogBytes = 45u << 20;

void WriteText(const std::string& path, size_t bytes, std::mt19937& random) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    std::string line;
    for (size_t written = 0; written < bytes; written += line.size()) {
        line = "12:00:00.000 [USR] Cycle: axis X " + std::to_string(random()) + " Z " +
               std::to_string(random()) + "\n";
        out << line;
    }
}

// The data folder, made once.
const std::string& DataFolder() {
    static const std::string folder = [] {
        const std::string root = benchsupport::SubFolder("backup");
        std::mt19937 random(7);
        for (int i = 0; i < 4; ++i) {
            WriteText(root + "/logs/cycle" + std::to_string(i) + ".log", kLogBytes, random);
        }
        for (int i = 0; i < 40; ++i) {
            WriteText(root + "/setup/file" + std::to_string(i) + ".xml", 64 << 10, random);
            WriteText(root + "/temp/Roughing/p" + std::to_string(i) + ".csv", 256 << 10, random);
            WriteText(root + "/mnt/eye" + std::to_string(i) + ".cnc", 128 << 10, random);
        }
        return root;
    }();
    return folder;
}

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct InFolder {
    explicit InFolder(const std::string& folder) : previous(fs::current_path()) {
        fs::current_path(folder);
    }
    ~InFolder() { fs::current_path(previous); }
    fs::path previous;
};

void BM_SystemBackup200MB(benchmark::State& state) {
    InFolder in(DataFolder());
    const long before = PeakRssKb();
    for (auto _ : state) {
        NBackup::TRequest request;
        request.stamp = {2015, 6, 12, 14, 30};
        const NBackup::TResult result = NBackup::Run(request);
        if (!result.archived) {
            state.SkipWithError(result.error.c_str());
            break;
        }
    }
    state.counters["peak_rss_growth_mb"] = static_cast<double>(PeakRssKb() - before) / 1024.0;
}
BENCHMARK(BM_SystemBackup200MB)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_SystemBackupBehindTheWaitForm(benchmark::State& state) {
    benchsupport::Application();
    InFolder in(DataFolder());
    TStatusForm form;
    double maxGap = 0.0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            maxGap = std::max(maxGap, static_cast<double>(now - last));
            last = now;
        });
        tick.start(10);
        TStatusThread worker(&form);
        worker.SetCallback([](TStatusThread&) {
            NBackup::TRequest request;
            request.stamp = {2015, 6, 12, 14, 31};
            NBackup::Run(request);
        });
        worker.Resume();
        form.exec();
        tick.stop();
    }
    state.counters["max_gui_gap_ms"] = maxGap;
}
BENCHMARK(BM_SystemBackupBehindTheWaitForm)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
