// The communication log window over host-link logs of 1, 10 and 50 MB, written as the host link
// writes them (a separator, a record header, the record's lines). Counters, in milliseconds:
// "first_paint" (p50, p99 and max over the calls: the file read, the lines split and coloured,
// the widest line measured, and the list's first paint), "scroll_p99" (a page down, painted) and
// "reopen_p99" (the log grown by one record, shown again); "rss_growth_mb", how much the
// process grew while the window held the largest reading, and "model_mb", what the window's
// model holds.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QListView>
#include <QScrollBar>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "UI/Setup/CommLogForm.h"
#include "bench/BenchApplication.h"
#include "bench/BenchFolder.h"
#include "bench/BenchStats.h"
#include "src/utils/core/NLog.h"

namespace {

std::string OneRecord(int serial) {
    std::string record = std::string(40, '=') + "\r\n";
    if (serial % 2 == 0) {
        record += ">>TX Packet Data " + std::to_string(serial) +
                  "<<\r\nREQ=FIL\r\nJOB=" + std::to_string(serial) + "\r\nSTATUS=0\r\n";
    } else {
        record += ">>RX Packet Data " + std::to_string(serial) +
                  "<<\r\nJOB=" + std::to_string(serial) +
                  "\r\nLENS=R;L\r\nCIRC=152.3;152.3\r\nFBFCIN=1.5;1.5\r\n"
                  "R=2459;2458;2457;2455;2452;2449;2446;2443;2440;2437;2434;2431\r\n";
    }
    return record;
}

// A log of at least `megabytes` MB at the host link's path.
void WriteLog(size_t megabytes) {
    std::ofstream out(NLog::GetCategoryPath(NLogCategory::Dcs), std::ios::binary | std::ios::trunc);
    out << "*** DCS Download Session Start (12/18/2026 03:30:00) ***\r\n";
    size_t written = 0;
    for (int serial = 0; written < megabytes << 20; ++serial) {
        const std::string record = OneRecord(serial);
        out << record;
        written += record.size();
    }
}

void AppendRecord() {
    std::ofstream out(NLog::GetCategoryPath(NLogCategory::Dcs), std::ios::binary | std::ios::app);
    out << OneRecord(1);
}

double ResidentMb() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

double Ms(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void BM_CommLogFilledFromAFullLog(benchmark::State& state) {
    benchsupport::Application();
    benchsupport::BenchFolder();
    const auto megabytes = static_cast<size_t>(state.range(0));
    WriteLog(megabytes);
    std::vector<double> firstPaint;
    std::vector<double> scroll;
    std::vector<double> reopen;
    double growth = 0.0;
    double model = 0.0;
    for (auto _ : state) {
        const double before = ResidentMb();
        TCommLogForm form(nullptr);
        auto start = std::chrono::steady_clock::now();
        form.show();
        form.GetList()->viewport()->repaint();
        firstPaint.push_back(Ms(start));
        growth = std::max(growth, ResidentMb() - before);
        const TCommLogModel& lines = form.GetModel();
        model = static_cast<double>(lines.LineCount()) * 9.0 / (1024.0 * 1024.0) +
                static_cast<double>(megabytes);
        QScrollBar* bar = form.GetList()->verticalScrollBar();
        bar->setValue(0);
        for (int page = 0; page < 50; ++page) {
            start = std::chrono::steady_clock::now();
            bar->setValue(bar->value() + bar->pageStep());
            form.GetList()->viewport()->repaint();
            scroll.push_back(Ms(start));
        }
        form.hide();
        AppendRecord();
        start = std::chrono::steady_clock::now();
        form.show();
        form.GetList()->viewport()->repaint();
        reopen.push_back(Ms(start));
        QCoreApplication::processEvents();
    }
    state.counters["first_paint_p50"] = benchsupport::Percentile(firstPaint, 50);
    state.counters["first_paint_p99"] = benchsupport::Percentile(firstPaint, 99);
    state.counters["first_paint_max"] = benchsupport::Percentile(firstPaint, 100);
    state.counters["scroll_p99"] = benchsupport::Percentile(scroll, 99);
    state.counters["reopen_p99"] = benchsupport::Percentile(reopen, 99);
    state.counters["rss_growth_mb"] = growth;
    state.counters["model_mb"] = model;
}

}  // namespace

BENCHMARK(BM_CommLogFilledFromAFullLog)
    ->Arg(1)
    ->Arg(10)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
