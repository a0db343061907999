#pragma once
// The simulated PLC for tests: starts plcsim on free loopback ports with a given time scale,
// waits for its READY line, talks to its control port, and ends it when the object goes
// (SimProcess: <Shutdown/>, then SIGTERM, then SIGKILL).
//
//   testsupport::PlcSimProcess plc(testsupport::PlcSimAt(50));
//   ASSERT_TRUE(plc.IsRunning()) << plc.Failure();
//   NUtils::NClock::SetSpeed(50);          // Tarvo's and the server's waits in step
//   plc.Control("<Workpiece kind=\"lens\"/>");
//   ... PviInitialize(30, 0, plc.InitText().c_str(), nullptr) ...

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/simtime/SimTime.h"
#include "support/RigTime.h"
#include "support/SimProcess.h"

namespace testsupport {

struct PlcSimOptions {
    double timeScale = 1.0;
    double ncTimeFactor = 1.0;
    // The rig's time jumps ahead whenever every thread of the rig waits and no answer is in
    // flight (simtime's auto-advance). Off unless the environment turns it on for a run
    // (RigAutoAdvance says why).
    bool autoAdvance = RigAutoAdvance();
    // The NC folder; empty: a fresh folder "mnt-<pid>-<n>" in the current folder, removed again
    // once plcsim has ended.
    std::string ncDir;
    bool testControl = true;
    // Further arguments, e.g. {"--config", path} or {"--stop-at", "40"}.
    std::vector<std::string> extraArgs;
    std::string executable = TARVO_PLCSIM_PATH;
};

// Options with a time scale and an NC time factor.
inline PlcSimOptions PlcSimAt(double timeScale, double ncTimeFactor = 1.0) {
    PlcSimOptions options;
    options.timeScale = timeScale;
    options.ncTimeFactor = ncTimeFactor;
    return options;
}

class PlcSimProcess : public SimProcess {
public:
    explicit PlcSimProcess(PlcSimOptions options = {}) : mOptions(std::move(options)) { Start(); }
    ~PlcSimProcess() {
        if (!mOwnsNcDir)
            return;
        Stop();
        std::error_code ec;
        std::filesystem::remove_all(mNcDir, ec);
    }

    bool IsRunning() const { return Pid() > 0 && mPviPort != 0 && !Exited(); }
    uint16_t PviPort() const { return mPviPort; }
    uint16_t ControlPort() const { return mControlPort; }
    const std::string& NcDir() const { return mNcDir; }
    double TimeScale() const { return mOptions.timeScale; }
    // Waits (at most 60 s real) until the simulated runtime runs (state 99), as the control
    // monitor of a machine does before the server connects; a connection made while it still
    // starts finds no PLC for the requests that set it up.
    bool WaitUntilRunning() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Control("<Command=\"10\"/>") != "<Command=\"99\"/>") {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // The init text that points libpvicom at this plcsim.
    std::string InitText() const {
        return "LM=200 PT=0 IP=127.0.0.1 PN=" + std::to_string(mPviPort);
    }

private:
    void Start() {
        // The rig runs on one time: the test's clocks and the simulator's at this scale.
        simtime::SetScale(mOptions.timeScale);
        if (mOptions.autoAdvance && RealPacedSimulators() == 0)
            simtime::SetAutoAdvance(true);
        static std::atomic<int> serial{0};
        mNcDir = mOptions.ncDir;
        if (mNcDir.empty()) {
            mNcDir = (std::filesystem::current_path() /
                      ("mnt-" + std::to_string(::getpid()) + "-" + std::to_string(++serial)))
                         .string();
            mOwnsNcDir = true;
        }
        std::error_code ec;
        std::filesystem::create_directories(mNcDir, ec);
        char scale[64];
        std::snprintf(scale, sizeof scale, "%g", mOptions.timeScale);
        char factor[64];
        std::snprintf(factor, sizeof factor, "%g", mOptions.ncTimeFactor);
        std::vector<std::string> args = {mOptions.executable,
                                         "--foreground",
                                         "-p0",
                                         "--pvi-port",
                                         "0",
                                         "--nc-dir",
                                         mNcDir,
                                         "--ready-line",
                                         "--watch-stdin",
                                         "--time-scale",
                                         scale,
                                         "--nc-time-factor",
                                         factor};
        if (mOptions.testControl)
            args.push_back("--test-control");
        args.insert(args.end(), mOptions.extraArgs.begin(), mOptions.extraArgs.end());

        Launch(std::move(args), "PLCSIM READY pvi=%u control=%u pid=%d", mPviPort, mControlPort);
    }

    PlcSimOptions mOptions;
    std::string mNcDir;
    bool mOwnsNcDir = false;
    uint16_t mPviPort = 0;
    uint16_t mControlPort = 0;
};

// The settings a CorvanServer loaded by this program reads ("<program name>.ini" in the folder)
// to reach the plcsim: its PVI port, the NC folder and the clock speed; with the control port
// when the server is to use plcsim's test controls.
inline void WriteServerSettingsFor(const PlcSimProcess& plc, const std::string& folder,
                                   const std::string& ncFolder, double clockSpeed,
                                   int connectTimeOutS, bool withControlPort) {
    std::error_code ec;
    const std::string program =
        std::filesystem::read_symlink("/proc/self/exe", ec).filename().string();
    std::ofstream out(folder + "/" + program + ".ini");
    out << "[BR]\nConnectType=2\nRemoteIP=127.0.0.1\nRemotePort=" << plc.PviPort()
        << "\nConnectTimeOut=" << connectTimeOutS << "\n[Runtime]\nPviLibrary=" << TARVO_PVICOM_PATH
        << "\nNCFolder=" << ncFolder << "\nClockSpeed=" << clockSpeed << "\n";
    if (withControlPort) {
        out << "ControlPort=" << plc.ControlPort() << "\n";
    }
}

}  // namespace testsupport
