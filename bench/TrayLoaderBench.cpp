// The tray loader on plcsim through CorvanServer at time scale 10 (as the tests run it): the tray
// automation cycle works through trays of one lens each, the second tray arriving behind the
// first (its lens is held while the first tray goes back, then exchanged at the chuck). The
// edging cycles run over a plan of one phase without machine work, so what they take is the
// edging cycle's own frame (clamp, door, hand-over), not cutting; compare with BM_EdgingCycle/10
// for the cutting of a lens. Counters, in real milliseconds, from the automation log:
//   arrival_to_start_ms  the first tray at the first stopper to the first edging cycle released
//                        (lens on the chuck);
//   end_to_next_start_ms an edging cycle's end to the next one's release (the exchange), mean;
//   edging_ms            an edging cycle's release to its end, mean;
//   last_end_to_off_ms   the last edging cycle's end to the last tray off the belt;
//   per_lens_ms          the whole run (first arrival to last tray off) per lens;
// and loader_share, the loader's part of a lens's time (1 - edging / per lens).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchFolder.h"
#include "bench/BenchMachineAtPlcSim.h"
#include "cycles/InstantPlan.h"
#include "src/cycles/edging/NEdgingCycle.h"
#include "src/cycles/loaders/NAutomationCycle.h"
#include "src/job/NJob.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NConveyor.h"
#include "src/materials/NCycleParams.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NLog.h"
#include "support/PlcSimProcess.h"
#include "support/PtyPair.h"

namespace {

using Clock = std::chrono::steady_clock;

using BenchTrayCycle = testsupport::InstantTrayCycle;

// The job screen: every bar code is a right-eye job whose lens lies in the tray's first place.
class BenchJobScreen : public NObserver {
public:
    BenchJobScreen(BenchTrayCycle& cycle, NBarCodeReader& reader, NCycleParams& params)
        : mCycle(cycle), mReader(reader), mParams(params) {}

    void Update(NObservable*, NHint hint) override {
        if (hint == NAutomationCycle::kBarcodeReadHint) {
            auto& job = mJobs[mReader.GetLastBarcode()];
            if (job == nullptr) {
                job = std::make_unique<NJob>();
                job->SetEyesToProcess('R');
                job->SetActiveEye('R');
                job->SetValid(true);
            }
            if (mCycle.GetAutomationState() == NAutomationCycle::kProcessMultTray) {
                mCycle.SetNextJob(job.get());
            } else {
                mCycle.SetCurrentJob(job.get());
            }
            mCycle.SetFirstEye('R');
            mCycle.ResumeCycle();
        } else if (hint == NAutomationCycle::kJobDataWantedHint) {
            if (mCycle.GetNextJob() != nullptr) {
                mCycle.SetCurrentJob(mCycle.GetNextJob());
                mCycle.SetNextJob(nullptr);
            }
            mCycle.SetCycleParams(&mParams);
        }
    }

private:
    BenchTrayCycle& mCycle;
    NBarCodeReader& mReader;
    NCycleParams& mParams;
    // Touched on the cycle's thread only (the reader's hint reaches it there).
    std::map<std::string, std::unique_ptr<NJob>> mJobs;
};

// Milliseconds of the day of a log line's time stamp ("MM/DD/YYYY HH:MM:SS.mmm").
double StampMs(const std::string& line) {
    int h = 0, m = 0, s = 0, ms = 0;
    if (std::sscanf(line.c_str(), "%*d/%*d/%*d %d:%d:%d.%d", &h, &m, &s, &ms) != 4) {
        return 0.0;
    }
    return ((h * 60.0 + m) * 60.0 + s) * 1000.0 + ms;
}

// The time stamps of the lines holding the text, in order.
std::vector<double> Stamps(const std::string& log, const std::string& text) {
    std::vector<double> out;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find(text) != std::string::npos) {
            out.push_back(StampMs(line));
        }
    }
    return out;
}

std::string PlcLenses(testsupport::PlcSimProcess& plc) {
    return plc.Control("<Get var=\"lenses\"/>");
}

void BM_TrayLoader(benchmark::State& state) {
    const double scale = 10.0;
    const int trays = static_cast<int>(state.range(0));
    const std::string folder = benchsupport::SubFolder("tray-loader-" + std::to_string(trays));
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    NLog::SetFolder(folder + "/logs");
    testsupport::PtyPair scanner(folder);
    auto plc = scanner.IsReady() ? benchsupport::StartPlcSimForMachine(folder, scale) : nullptr;
    if (plc == nullptr) {
        state.SkipWithError("plcsim or socat did not start");
        std::filesystem::current_path(before);
        return;
    }
    std::ofstream(folder + "/setup/machine.xml")
        << "<?xml version=\"1.0\"?>\n<root><hardware><automationInstalled valid=\"yes\" "
           "empty=\"no\">true</automationInstalled><loaderType valid=\"yes\" "
           "empty=\"no\">1</loaderType></hardware><automation><barcodeDevice valid=\"yes\" "
           "empty=\"no\">"
        << scanner.DevicePath()
        << "</barcodeDevice></automation><parts><spindle><installedToolIndex valid=\"yes\" "
           "empty=\"no\">1</installedToolIndex></spindle></parts></root>\n";
    {
        NMachine machine(TARVO_CORVANSERVER_PATH);
        machine.Start();
        if (machine.GetState() != NPart::PART_READY || machine.GetAutomationSystem() == nullptr) {
            state.SkipWithError("the machine with the tray loader did not start");
        } else {
            NConveyor& conveyor = machine.GetAutomationSystem()->GetConveyor();
            for (auto _ : state) {
                NCycleParams params;
                BenchTrayCycle cycle(&machine);
                BenchJobScreen screen(cycle, conveyor.GetBarCodeReader(), params);
                cycle.Attach(&screen);
                std::string expected;
                for (int i = 0; i < trays; ++i) {
                    const int lens = 10 * (i + 1) + 1;
                    expected += (i == 0 ? "" : ",") + std::to_string(lens) + "/0";
                    if (i > 0) {
                        // The next tray follows once the one before it was counted at the inlet.
                        while (conveyor.GetTrayCount() < 1) {
                            NUtils::NClock::Sleep(100);
                        }
                        NUtils::NClock::Sleep(1000);
                    }
                    scanner.Write("J" + std::to_string(i + 1) + "\r\n");
                    plc->Control("<Tray at=\"0\" present=\"1\" a=\"" + std::to_string(lens) +
                                 "\" b=\"0\"/>");
                    if (i == 0) {
                        cycle.Start();
                    }
                }
                // Generous: the run takes a few tens of seconds at this scale.
                const auto start = Clock::now();
                while (!(PlcLenses(*plc).find("off=" + expected + " ") != std::string::npos &&
                         cycle.GetAutomationState() == NAutomationCycle::kWaitingForTray) &&
                       cycle.GetState() != NCycle::kFinished &&
                       Clock::now() - start < std::chrono::minutes(10)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                // The log stamps the wall clock's time of day (UTC here).
                const double offMs =
                    static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count() %
                                        86400000);
                cycle.Stop();
                cycle.WaitForEnd(240000);
                state.counters["error"] = cycle.GetMachineErrorCode() + cycle.GetCycleErrorCode();
                state.counters["all_off"] =
                    PlcLenses(*plc).find("off=" + expected + " ") != std::string::npos ? 1 : 0;
                const std::string log = [] {
                    std::ifstream in(NLog::GetCategoryPath(NLogCategory::Automation));
                    std::stringstream text;
                    text << in.rdbuf();
                    return text.str();
                }();
                const std::vector<double> arrival = Stamps(log, "SetState: PROCESS_FIRST_LENS");
                const std::vector<double> starts = Stamps(log, "Resuming Edging Cycle");
                const std::vector<double> ends = Stamps(log, "Edging Cycle Finished, Wait Over");
                if (arrival.empty() || starts.empty() || ends.size() < starts.size()) {
                    state.SkipWithError("the automation log lacks the cycle's steps");
                    break;
                }
                double edging = 0.0;
                double exchange = 0.0;
                for (size_t i = 0; i < starts.size(); ++i) {
                    edging += ends[i] - starts[i];
                    if (i + 1 < starts.size()) {
                        exchange += starts[i + 1] - ends[i];
                    }
                }
                const double lenses = static_cast<double>(starts.size());
                state.counters["lenses"] = lenses;
                state.counters["arrival_to_start_ms"] = starts.front() - arrival.front();
                state.counters["end_to_next_start_ms"] = lenses > 1 ? exchange / (lenses - 1) : 0;
                state.counters["edging_ms"] = edging / lenses;
                state.counters["last_end_to_off_ms"] = offMs - ends.back();
                state.counters["per_lens_ms"] = (offMs - arrival.front()) / lenses;
                state.counters["loader_share"] =
                    1.0 - (edging / lenses) / state.counters["per_lens_ms"];
            }
        }
    }
    NUtils::NClock::SetSpeed(1.0);
    plc.reset();
    std::filesystem::current_path(before);
}

BENCHMARK(BM_TrayLoader)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrayLoader)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
