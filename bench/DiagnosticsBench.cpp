// The diagnostics screen: how long a part's notification takes to reach the screen's refresh on
// the GUI thread while a burst of notifications arrives from another thread (p50 and p99), and
// Restore All over 20 tools, a number of materials and the 10 pages of the material settings,
// with the changed files written at the end, its defaults file read once or by every restore;
// and the poll rate of the server link's polling thread "BnrIo" while the screen watches the
// machine on plcsim and a burst of state changes arrives.

#include <benchmark/benchmark.h>

#include "UI/App/ScreenMachines.h"
#include "bench/BenchApplication.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchFolder.h"
#include "BenchMachine.h"
#include "BenchMachineAtPlcSim.h"
#include "BenchStats.h"
#include "UI/Diagnostics/DiagnosticsScreen.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "src/machine/BnrInterface.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NFrontDoor.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NObserver.h"
#include "src/utils/setup/NSetupSystem.h"
#include "support/PlcSimProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

// A burst of front-door notifications from a thread of their own, as the server link's poller
// sends them; each is followed by a marker queued to the screen, which runs right after the
// refresh the notification queued (the screen's queue is first in, first out).
void BM_DiagnosticsNotificationToRefresh(benchmark::State& state) {
    benchsupport::Application();
    static NMachine* machine = benchsupport::MakeOfflineMachine("diagnostics-refresh");
    TScreenContext context;
    context.settings = &NSetup::Program();
    context.machine = machine;
    TDiagnosticsForm screen(context, MakeDiagnosticsMachine(context.machine));
    screen.show();
    QCoreApplication::processEvents();
    const auto burst = static_cast<size_t>(state.range(0));
    std::vector<double> latencies;
    for (auto _ : state) {
        std::vector<Clock::time_point> sent(burst);
        std::vector<Clock::time_point> refreshed(burst);
        std::atomic<size_t> done{0};
        std::thread notifier([&] {
            for (size_t i = 0; i < burst; ++i) {
                sent[i] = Clock::now();
                screen.Update(machine->GetFrontDoor(), 0);
                QMetaObject::invokeMethod(
                    &screen,
                    [&, i] {
                        refreshed[i] = Clock::now();
                        done.fetch_add(1);
                    },
                    Qt::QueuedConnection);
            }
        });
        while (done.load() < burst) {
            QCoreApplication::processEvents();
        }
        notifier.join();
        for (size_t i = 0; i < burst; ++i) {
            latencies.push_back(
                std::chrono::duration<double, std::micro>(refreshed[i] - sent[i]).count());
        }
    }
    state.counters["p50_us"] = benchsupport::Percentile(latencies, 50);
    state.counters["p99_us"] = benchsupport::Percentile(latencies, 99);
    state.counters["notifications"] = static_cast<double>(latencies.size());
}
BENCHMARK(BM_DiagnosticsNotificationToRefresh)->Arg(1000)->Unit(benchmark::kMillisecond);

// "MaterialDefaults.xml" with `count` materials: the shipped file's first type, its materials
// repeated under new numbers.
void WriteMaterialDefaults(const std::string& path, int count) {
    std::ifstream in(std::string(TARVO_SHIPPED_SETUP) + "/MaterialDefaults.xml");
    std::stringstream text;
    text << in.rdbuf();
    const std::string shipped = text.str();
    const size_t typeStart = shipped.find("<Type");
    const size_t typeEnd = shipped.find("</Type>", typeStart);
    std::vector<std::string> materials;
    size_t at = shipped.find("<Material0", typeStart);
    while (at != std::string::npos && at < typeEnd) {
        const std::string tag = shipped.substr(at + 1, 11);  // "Material001"
        const size_t end = shipped.find("</" + tag + ">", at);
        materials.push_back(shipped.substr(at + 13, end - at - 13));
        at = shipped.find("<Material0", end);
    }
    std::ofstream out(path, std::ios::trunc);
    out << "<?xml version=\"1.0\"?>\n<root>\n<Type name=\"Standard\">\n";
    for (int m = 1; m <= count; ++m) {
        char tag[24];
        std::snprintf(tag, sizeof tag, "Material%03d", m);
        std::string body = materials[static_cast<size_t>(m - 1) % materials.size()];
        const size_t id = body.find(">", body.find("<ID")) + 1;
        body.replace(id, body.find("</ID>") - id, std::to_string(m));
        out << "<" << tag << ">" << body << "</" << tag << ">\n";
    }
    out << "</Type>\n</root>\n";
}

// Restore All as the screen runs it, over the first 20 tool ids of the catalogue: with the
// defaults file read once for the run (second argument 1, as the screen runs it), or read again
// by every restore (0, as a single restore of the material screen reads it).
void BM_DiagnosticsRestoreAll(benchmark::State& state) {
    constexpr int32_t kTools = 20;
    const auto materialCount = static_cast<int>(state.range(0));
    const bool readOnce = state.range(1) != 0;
    const std::string folder =
        benchsupport::SubFolder("diagnostics-restore-" + std::to_string(materialCount)) + "/";
    WriteMaterialDefaults(folder + "MaterialDefaults.xml", materialCount);
    NSetupSystem setup;
    setup.SetBaseFolder(folder);
    auto tools = std::make_unique<NListOfTools>(7, &setup);
    NListOfMaterials* materials = tools->GetMaterials();
    if (static_cast<int>(materials->GetMaterialCount()) != materialCount ||
        tools->GetHighestToolId() < kTools) {
        state.SkipWithError("the catalogue was not built as asked");
        return;
    }
    NSetup& settings = NSetup::Program();
    NListOfTools* before = settings.GetToolCatalogue();
    settings.SetToolCatalogue(tools.get());
    int64_t restores = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        std::optional<NListOfMaterials::TDefaultsHold> defaults;
        if (readOnce) {
            defaults.emplace(*materials);
        }
        for (int32_t m = 0; m < materialCount; ++m) {
            for (int32_t t = 1; t <= kTools; ++t) {
                for (int32_t p = 0; p < TDiagnosticsForm::kMaterialPages; ++p) {
                    NRestoreRequest request;
                    request.toolSelector = -t;
                    request.materialIndex = m;
                    request.page = p;
                    settings.RestoreMaterialDefaults(request);
                    ++restores;
                }
            }
        }
        defaults.reset();
        benchmark::DoNotOptimize(setup.SaveFiles(false));
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    settings.SetToolCatalogue(before);
    state.counters["restores"] = static_cast<double>(restores);
    state.counters["ms_per_restore"] = restores > 0 ? 1000.0 * seconds / restores : 0.0;
}
BENCHMARK(BM_DiagnosticsRestoreAll)
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({50, 0})
    ->Args({50, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Hears every pass of "BnrIo": a slot no part watches, armed again from each update, is called
// once per pass (a newly set observer is told by the next pass whatever the state).
class PassProbe : public NObserver {
public:
    PassProbe(BnrInterface& link, int32_t slot) : mLink(link), mSlot(slot) {}
    void Arm() { mLink.SetStateObserver(mSlot, this); }
    void Disarm() { mLink.ClearStateObserver(mSlot, this); }
    void Update(NObservable*, NHint) override {
        {
            const std::lock_guard<std::mutex> lock(mLock);
            mPasses.push_back(Clock::now());
        }
        Arm();
    }
    std::vector<Clock::time_point> Passes() {
        const std::lock_guard<std::mutex> lock(mLock);
        return mPasses;
    }

private:
    BnrInterface& mLink;
    const int32_t mSlot;
    // guards mPasses (written by "BnrIo", read by the benchmark)
    std::mutex mLock;
    std::vector<Clock::time_point> mPasses;
};

// The machine linked to plcsim (real time) and the diagnostics screen watching it, offscreen.
// For 3 s the GUI thread serves the screen while, with argument 1, the top cover, the chiller
// and the start button change as fast as plcsim's control port takes it (each pass of "BnrIo"
// finds them changed and notifies their parts, which notify the screen); with 0 nothing
// changes. Counters: passes per second, and the p50 and p99 of the time between passes.
void BM_DiagnosticsBnrIoPollRate(benchmark::State& state) {
    const bool burst = state.range(0) != 0;
    const std::string folder =
        benchsupport::SubFolder("diagnostics-bnrio-" + std::to_string(state.range(0)));
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    auto plc = benchsupport::StartPlcSimForMachine(folder, 1.0);
    if (plc == nullptr) {
        state.SkipWithError("plcsim did not start");
        std::filesystem::current_path(before);
        return;
    }
    benchsupport::Application();
    {
        NMachine machine(TARVO_CORVANSERVER_PATH);
        BnrInterface* link = machine.GetLink();
        const auto linked = Clock::now() + std::chrono::seconds(10);
        while (link != nullptr && !link->IsConnected() && Clock::now() < linked) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (link == nullptr || !link->IsConnected()) {
            state.SkipWithError("the machine did not link to plcsim");
        } else {
            TScreenContext context;
            context.settings = &NSetup::Program();
            context.machine = &machine;
            TDiagnosticsForm screen(context, MakeDiagnosticsMachine(context.machine));
            screen.show();
            QCoreApplication::processEvents();
            PassProbe probe(*link, BnrState::IsAxesDataAvailable);
            std::vector<double> gaps;
            double passesPerSecond = 0.0;
            int64_t changes = 0;
            for (auto _ : state) {
                probe.Arm();
                std::atomic<bool> running{true};
                std::thread changer([&] {
                    int value = 0;
                    while (burst && running.load()) {
                        value = 1 - value;
                        for (const char* index : {"52", "54", "55"}) {
                            plc->Control(std::string("<Set var=\"BRInfo\" index=\"") + index +
                                         "\" value=\"" + std::to_string(value) + "\"/>");
                            ++changes;
                        }
                    }
                });
                const Clock::time_point start = Clock::now();
                while (Clock::now() - start < std::chrono::seconds(3)) {
                    QCoreApplication::processEvents();
                }
                running.store(false);
                changer.join();
                probe.Disarm();
                const std::vector<Clock::time_point> passes = probe.Passes();
                for (size_t i = 1; i < passes.size(); ++i) {
                    gaps.push_back(
                        std::chrono::duration<double, std::milli>(passes[i] - passes[i - 1])
                            .count());
                }
                if (passes.size() > 1) {
                    passesPerSecond =
                        static_cast<double>(passes.size() - 1) /
                        std::chrono::duration<double>(passes.back() - passes.front()).count();
                }
            }
            state.counters["passes_per_s"] = passesPerSecond;
            state.counters["gap_p50_ms"] = benchsupport::Percentile(gaps, 50);
            state.counters["gap_p99_ms"] = benchsupport::Percentile(gaps, 99);
            state.counters["changes_sent"] = static_cast<double>(changes);
        }
    }
    plc.reset();
    std::filesystem::current_path(before);
}
// "BnrIo" passes every 50 ms: 20 passes per second when it keeps up.
BENCHMARK(BM_DiagnosticsBnrIoPollRate)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
