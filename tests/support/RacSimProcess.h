#pragma once
// The simulated automation-cell controller for tests: starts racsim on free loopback ports (or on
// given ones, to come back where clients expect it), waits for its READY line, talks to its
// control port, and ends it when the object goes (SimProcess: <Shutdown/>, then SIGTERM, then
// SIGKILL).
//
//   testsupport::RacSimProcess cell(testsupport::RacSimAt(50));
//   ASSERT_TRUE(cell.IsRunning()) << cell.Failure();
//   NUtils::NClock::SetSpeed(50);          // Tarvo's waits in step with the cell's
//   OpenConnection(1, "127.0.0.1", std::to_string(cell.Port()).c_str(), 1);
//   cell.Control("<Run scenario=\"start\"/>");

#include <cstdio>
#include <string>
#include <vector>

#include "platform/simtime/SimTime.h"
#include "support/RigTime.h"
#include "support/SimProcess.h"

namespace testsupport {

struct RacSimOptions {
    double timeScale = 1.0;
    // The rig's time jumps ahead whenever every thread of the rig waits (see PlcSimOptions). Off
    // here, and for a plcsim started beside it: the automation link marks nothing in flight, so
    // racsim can see its client silent in a jump and close the link.
    bool autoAdvance = false;
    // 0: any free port.
    uint16_t port = 0;
    uint16_t controlPort = 0;
    // The main cycle's first state.
    std::string mainState = "WAIT_FOR_RESET";
    std::vector<std::string> extraArgs;
    std::string executable = TARVO_RACSIM_PATH;
};

inline RacSimOptions RacSimAt(double timeScale) {
    RacSimOptions options;
    options.timeScale = timeScale;
    return options;
}

class RacSimProcess : public SimProcess {
public:
    explicit RacSimProcess(RacSimOptions options = {}) : mOptions(std::move(options)) {
        // Without auto-advance, the rig keeps it off for as long as this racsim lives, whichever
        // simulator starts next.
        if (!mOptions.autoAdvance) {
            ++RealPacedSimulators();
            simtime::SetAutoAdvance(false);
        }
        Start();
    }
    ~RacSimProcess() {
        Stop();
        if (!mOptions.autoAdvance)
            --RealPacedSimulators();
    }

    bool IsRunning() const { return Pid() > 0 && mPort != 0 && !Exited(); }
    uint16_t Port() const { return mPort; }
    std::string PortText() const { return std::to_string(mPort); }
    uint16_t ControlPort() const { return mControlPort; }
    double TimeScale() const { return mOptions.timeScale; }

    // Ends racsim and starts it again on the same ports (a restarted controller); answers
    // whether it runs again.
    bool Restart() {
        Stop();
        mOptions.port = mPort;
        mOptions.controlPort = mControlPort;
        Start();
        return IsRunning();
    }
    // Ends racsim at once, without a word to its clients.
    void Crash() { Kill(); }

private:
    void Start() {
        // The rig runs on one time: the test's clocks and the simulator's at this scale.
        simtime::SetScale(mOptions.timeScale);
        if (mOptions.autoAdvance)
            simtime::SetAutoAdvance(true);
        char scale[64];
        std::snprintf(scale, sizeof scale, "%g", mOptions.timeScale);
        std::vector<std::string> args = {mOptions.executable,
                                         "--port",
                                         std::to_string(mOptions.port),
                                         "--control-port",
                                         std::to_string(mOptions.controlPort),
                                         "--time-scale",
                                         scale,
                                         "--main-state",
                                         mOptions.mainState,
                                         "--ready-line",
                                         "--watch-stdin"};
        args.insert(args.end(), mOptions.extraArgs.begin(), mOptions.extraArgs.end());
        mPort = 0;
        Launch(std::move(args), "RACSIM READY port=%u control=%u pid=%d", mPort, mControlPort);
    }

    RacSimOptions mOptions;
    uint16_t mPort = 0;
    uint16_t mControlPort = 0;
};

}  // namespace testsupport
