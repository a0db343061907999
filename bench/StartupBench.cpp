// The start-up: each step's own work (no minimum waits) over an offline machine with a library
// of 1,000 frames and the shipped catalogues; a fresh Tarvo process from its start to the main
// screen with the steps' minimum waits taken out; and the hardware monitor's reaction on plcsim,
// from the E-stop input to the tower lights' request, p50 and p99. Times are wall-clock ms.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "UI/App/HardwareMonitorUnit.h"
#include "UI/App/ProgramObjects.h"
#include "UI/App/ShutdownSocket.h"
#include "bench/BenchFolder.h"
#include "bench/BenchMachineAtPlcSim.h"
#include "errors/NErrorHandler.h"
#include "src/machine/model/NMachine.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NMessageService.h"

// Three benchmarks use the folder, timing and polling helpers defined among them. The first calls
// the start-up methods of a TProgramObjects inside this process, the second spawns the Tarvo
// executable and follows it through its log file, and the third sets an input on a simulated PLC
// and waits for an observer of the tower lights. The first two build a new data folder for each
// iteration, linked to one frame library. The first and third change the process's current folder
// and put it back at the end, so they must not run at the same time. Their figures of interest are
// the counters, not the iteration times.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// 1,000 frame files, made once and shared by the data folders through a link.
std::string FrameLibrary() {
    const std::string folder = benchsupport::SubFolder("startup-frames");
    // If the Frames folder is there, it is returned as it stands, without counting or checking its
    // files.
    if (fs::exists(folder + "/Frames")) {
        return folder + "/Frames";
    }
    for (int i = 0; i < 1000; ++i) {
        // Remainder and quotient by 50 give 50 makers with 20 models each, so no two files share a
        // name: i = 137 becomes Maker37 Model2.
        const std::string maker = "Maker" + std::to_string(i % 50);
        const std::string model = "Model" + std::to_string(i / 50);
        fs::create_directories(folder + "/Frames/" + maker);
        std::ofstream out(folder + "/Frames/" + maker + "/" + maker + " " + model +
                          " 50 Eye.frame");
        out << "FUPC=U" << i << "\nFMFR=" << maker << "\nFRAM=" << model
            << "\nEYESIZ=50\nTRCFMT=1;400;E;R;F\n";
        // 40 lines of 10 radii make up the 400 points that the TRCFMT record announces; change
        // both together.
        for (int line = 0; line < 40; ++line) {
            out << "R=2500;2501;2502;2503;2504;2505;2506;2507;2508;2509\n";
        }
    }
    return folder + "/Frames";
}

// A fresh data folder with the frame library linked in.
std::string DataFolder(const std::string& name) {
    const std::string folder = benchsupport::SubFolder(name);
    std::error_code ec;
    // remove_all deletes a symbolic link itself and does not follow it, so clearing an old data
    // folder leaves the shared frame library intact. The error code overload keeps a failed
    // removal from throwing.
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    fs::create_directory_symlink(FrameLibrary(), folder + "/Frames", ec);
    return folder;
}

void BM_StartupStepWork(benchmark::State& state) {
    const fs::path before = fs::current_path();
    NScriptedMessageService boxes;
    // Entry i names the counter for steps[i] below. A new step needs an entry in both arrays, in
    // the same place, and a change to each literal 9.
    const char* const names[] = {"folders", "setup",   "language", "communications", "frame_editor",
                                 "errors",  "machine", "tools",    "frame_library"};
    std::vector<double> sums(9, 0.0);
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = DataFolder("startup-steps");
        fs::current_path(folder);
        TStartupOptions options;
        options.DataFolder = folder;
        options.ShippedSetupFolder = TARVO_SHIPPED_SETUP;
        // The path names a library that does not exist, which keeps the machine offline.
        options.Settings.ServerLibrary = folder + "/missing/libCorvanServer.so";
        options.Messages = &boxes;
        auto program = std::make_unique<TProgramObjects>(options);
        state.ResumeTiming();
        // The array is in start-up order and the later loop runs it front to back. The lambdas
        // hold program by reference, so they are valid only within this iteration.
        const std::function<void()> steps[] = {
            [&] { program->MakeFolders(); },     [&] { program->LoadSetup(); },
            [&] { program->MakeLanguage(); },    [&] { program->StartCommunications(); },
            [&] { program->FindFrameEditor(); }, [&] { program->MakeErrorHandler(); },
            [&] { program->MakeMachine(); },     [&] { program->LoadTools(); },
            [&] { program->MakeFrameLibrary(); }};
        for (size_t i = 0; i < 9; ++i) {
            const auto start = Clock::now();
            steps[i]();
            sums[i] += MsSince(start);
        }
        ++runs;
        state.PauseTiming();
        // The program is destroyed while its data folder is still the current one, and with the
        // timer paused so that the teardown is not counted.
        program.reset();
        fs::current_path(before);
        state.ResumeTiming();
    }
    for (size_t i = 0; i < 9; ++i) {
        state.counters[std::string(names[i]) + "_ms"] = runs > 0 ? sums[i] / runs : 0.0;
    }
}
BENCHMARK(BM_StartupStepWork)->Unit(benchmark::kMillisecond)->Iterations(5);

// Waits (real time, bounded) until the file holds the text.
bool WaitForText(const std::string& path, const std::string& text, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    // The whole file is read again on each pass. A file that does not exist yet reads as empty and
    // is simply tried again, so the wait may begin before the writer has created it. The text is
    // noticed up to one 5 ms pause, plus the reading time, after it was written.
    while (Clock::now() < end) {
        std::ifstream in(path);
        std::stringstream all;
        all << in.rdbuf();
        if (all.str().find(text) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void BM_FreshProcessToMainScreen(benchmark::State& state) {
    const std::string tarvo = (fs::path(TARVO_CORVANSERVER_PATH).parent_path() / "Tarvo").string();
    std::vector<double> totals;
    std::vector<double> withoutWaits;
    for (auto _ : state) {
        const std::string folder = DataFolder("startup-process");
        // The stream is a temporary, closed at the end of this statement, so the settings are on
        // disk before the process is spawned.
        std::ofstream(folder + "/Tarvo.ini")
            << "[Tarvo]\nServerLibrary=" << folder
            << "/missing/libCorvanServer.so\nShippedSetup=" << TARVO_SHIPPED_SETUP << "\n";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child changes into the data folder before it executes the program, so a relative
        // program path would be looked up from there.
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> environment = {"QT_QPA_PLATFORM=offscreen"};
        for (char** e = environ; *e != nullptr; ++e) {
            // An inherited platform setting is left out, so the offscreen one is the only entry of
            // that name the child sees.
            if (std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0) {
                environment.emplace_back(*e);
            }
        }
        // The pointers are taken only once the environment vector is complete, because its growth
        // could move the strings they point into. posix_spawn needs the closing null pointer.
        std::vector<char*> envp;
        for (std::string& e : environment) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        char* const argv[] = {const_cast<char*>(tarvo.c_str()), nullptr};
        pid_t pid = 0;
        const auto start = Clock::now();
        const int spawned = posix_spawn(&pid, tarvo.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            state.SkipWithError("Tarvo could not be started");
            return;
        }
        const bool shown = WaitForText(folder + "/logs/init.log", "Main screen shown", 120);
        const double total = MsSince(start);
        if (shown) {
            std::ifstream in(folder + "/logs/init.log");
            // The log gives waits in microseconds and the sum is in milliseconds: a step that
            // "waited 250000 us" takes 250 ms off the total.
            const std::regex waited("Step \\d+: work \\d+ us, waited (\\d+) us");
            double waits = 0.0;
            for (std::string line; std::getline(in, line);) {
                std::smatch match;
                if (std::regex_search(line, match, waited)) {
                    waits += std::stod(match[1].str()) / 1000.0;
                }
            }
            totals.push_back(total);
            withoutWaits.push_back(total - waits);
            // Offline, the request only ends the program.
            for (int i = 0; i < 100 && !TShutdownListener::SendRequest(folder); ++i) {
                // The first request that succeeds ends the loop; 100 failures take about 2 s of
                // pauses.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        } else {
            ::kill(pid, SIGKILL);
        }
        // The child is reaped on both paths, after a kill as well as after a normal end. The wait
        // has no time limit, so the next iteration cannot clear the data folder under a process
        // that is still running.
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!shown) {
            state.SkipWithError("Tarvo showed no main screen");
            return;
        }
    }
    std::sort(withoutWaits.begin(), withoutWaits.end());
    std::sort(totals.begin(), totals.end());
    // This is the median: with three runs, index 1 of the sorted list. The two lists are sorted
    // separately, so the two counters may come from different runs.
    state.counters["to_main_screen_ms"] = totals.empty() ? 0.0 : totals[totals.size() / 2];
    state.counters["without_step_waits_ms"] =
        withoutWaits.empty() ? 0.0 : withoutWaits[withoutWaits.size() / 2];
}
BENCHMARK(BM_FreshProcessToMainScreen)->Unit(benchmark::kMillisecond)->Iterations(3);

// Remembers when the lights last showed red blinking.
class LightWatch : public NObserver {
public:
    explicit LightWatch(NTowerLights& lights) : mLights(lights) {}
    void Update(NObservable*, NHint) override {
        // Both conditions must hold, so a steady red light does not count. The time is taken here,
        // in the notification, which keeps the poller's delay out of the latency.
        if (mLights.IsOn(NLightsPart::RED) && mLights.IsBlinking(NLightsPart::RED)) {
            std::lock_guard<std::mutex> lock(mLock);
            mRed = Clock::now();
            mSeen = true;
        }
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mLock);
        mSeen = false;
    }
    // The time is written even when the result is false, and is then left over from before the
    // last Clear; use it only on true.
    bool Seen(Clock::time_point& at) {
        std::lock_guard<std::mutex> lock(mLock);
        at = mRed;
        return mSeen;
    }

private:
    NTowerLights& mLights;
    std::mutex mLock;  // guards mRed, mSeen
    Clock::time_point mRed;
    bool mSeen = false;
};

// Polls every 200 microseconds and tests the condition before the deadline, so one that already
// holds succeeds even with no time allowed.
bool Within(const std::function<bool()>& done, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void BM_EStopToTowerLights(benchmark::State& state) {
    const std::string folder = benchsupport::SubFolder("startup-estop");
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    // A time scale of 1 keeps the measured latencies in real time.
    auto plc = benchsupport::StartPlcSimForMachine(folder, 1.0);
    if (plc == nullptr) {
        state.SkipWithError("plcsim did not start");
        fs::current_path(before);
        return;
    }
    std::vector<double> latencies;
    {
        // The enclosing block destroys the monitor, the error handler and the machine before the
        // simulator is stopped and the current folder is restored.
        NMachine machine(TARVO_CORVANSERVER_PATH);
        NTowerLights& lights = *machine.GetTowerLights();
        lights.Start();
        lights.PowerOn();
        lights.Enable();
        NScriptedMessageService boxes;
        NErrorHandler errors("logs/error.log", boxes);
        NHardwareMonitor monitor(machine, errors);
        monitor.Resume();
        LightWatch watch(lights);
        lights.Attach(&watch);
        NMachineHealth& health = *machine.GetMachineHealth();
        for (auto _ : state) {
            // The last sighting must be forgotten before the input is set, or the wait below would
            // end at once with an old time.
            watch.Clear();
            const auto start = Clock::now();
            // The clock is already running, so the latency includes sending this command to the
            // simulator.
            plc->Control("<Set var=\"BRInfo\" index=\"53\" value=\"1\"/>");
            Clock::time_point red;
            if (!Within([&] { return watch.Seen(red); }, 30)) {
                state.SkipWithError("the lights did not turn red");
                break;
            }
            latencies.push_back(std::chrono::duration<double, std::milli>(red - start).count());
            state.PauseTiming();
            plc->Control("<Set var=\"BRInfo\" index=\"53\" value=\"0\"/>");
            // The release is untimed. Waiting for both the health flag and an idle monitor lets
            // the next press start from rest.
            Within([&] { return !health.IsHandEStopPressed() && monitor.IsIdle(); }, 30);
            state.ResumeTiming();
        }
        // The watch is a local declared after the lights, so it is detached while both still
        // exist; the failure path leaves the loop by break to reach this line too.
        lights.Detach(&watch);
    }
    std::sort(latencies.begin(), latencies.end());
    // Picks the sample at index q * n, rounded down and capped at the last one. With 30 samples
    // p50 is index 15 and p99 is index 29 (from 29.7), which is the slowest run.
    auto at = [&](double q) {
        return latencies.empty() ? 0.0
                                 : latencies[std::min(latencies.size() - 1,
                                                      static_cast<size_t>(q * latencies.size()))];
    };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    NUtils::NClock::SetSpeed(1.0);
    plc.reset();
    fs::current_path(before);
}
BENCHMARK(BM_EStopToTowerLights)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
