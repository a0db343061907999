// racsim: the simulated automation cell's controller. Serves librac clients on its automation
// port and tests on its control port, both on a loopback address only.

#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/pvi/wire/SimClock.h"
#include "platform/pvi/wire/SimProgram.h"
#include "platform/pvi/wire/WireListener.h"
#include "platform/pvi/wire/WireSocket.h"
#include "platform/rac/RacLog.h"
#include "platform/rac/RacModel.h"
#include "platform/rac/RacServer.h"

namespace {

// Set by the signal handler and read by the main loop; the handler does nothing else, as little is
// allowed inside one.
std::atomic<bool> gSignalled{false};

void OnSignal(int) {
    gSignalled = true;
}

struct Arguments {
    std::string address = "127.0.0.1";
    uint16_t port = 5512;
    uint16_t controlPort = 5513;
    bool readyLine = false;
    bool watchStdin = false;
    racsim::RacOptions options;
};

const char* const kUsage =
    "usage: racsim [--address A] [--port N] [--control-port N] [--time-scale K]\n"
    "              [--main-state WAIT_FOR_RESET|READY] [--ready-line] [--watch-stdin]\n";

// Fills the arguments from left to right, a repeated option replacing the earlier value. On
// failure it sets the error and returns false, and the arguments may be partly filled.
bool ParseArguments(int argc, char** argv, Arguments& a, std::string& error) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string value;
        const bool hasValue = i + 1 < args.size();
        if (hasValue)
            value = args[i + 1];
        if (arg == "--address" && hasValue) {
            a.address = value;
        } else if (arg == "--port" && hasValue) {
            if (!wire::ParsePort(value, a.port, true)) {
                error = "bad automation port " + value;
                return false;
            }
        } else if (arg == "--control-port" && hasValue) {
            if (!wire::ParsePort(value, a.controlPort, true)) {
                error = "bad control port " + value;
                return false;
            }
        } else if (arg == "--time-scale" && hasValue) {
            double scale = 0;
            const char* end = value.data() + value.size();
            auto [ptr, ec] = std::from_chars(value.data(), end, scale);
            // The whole text must be a number: "2x" stops before the x and is refused. The negated
            // comparison also refuses "nan", and the upper bound refuses "inf".
            if (ec != std::errc() || ptr != end || !(scale > 0) || scale >= 1e6) {
                error = "the time scale is a positive number";
                return false;
            }
            a.options.timeScale = scale;
        } else if (arg == "--main-state" && hasValue) {
            if (value != "WAIT_FOR_RESET" && value != "READY") {
                error = "--main-state takes WAIT_FOR_RESET or READY";
                return false;
            }
            a.options.mainState = value;
        } else if (arg == "--ready-line") {
            a.readyLine = true;
            // A flag takes no value, so it skips the extra step at the loop's end.
            continue;
        } else if (arg == "--watch-stdin") {
            a.watchStdin = true;
            continue;
        } else {
            // An option that lacks its value falls through to here because hasValue is false: a
            // final "--port" gives "--port needs a value", a stray "foo" gives "unknown argument
            // foo".
            error = hasValue || arg.rfind("--", 0) != 0 ? "unknown argument " + arg
                                                        : arg + " needs a value";
            return false;
        }
        // Steps over the value just used; otherwise the 6000 of "--port 6000" would be read as an
        // argument of its own.
        ++i;
    }
    // The control port takes commands from anyone who reaches it.
    if (!wire::IsLoopbackAddress(a.address)) {
        // Checked after the loop, so it judges the address that finally holds, which both ports
        // share.
        error = "the address must be a loopback address: " + a.address;
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments a;
    std::string error;
    if (!ParseArguments(argc, argv, a, error)) {
        std::fprintf(stderr, "racsim: %s\n%s", error.c_str(), kUsage);
        return 1;
    }
    // Installed before the ports open, so a stop signal during start-up is kept in the flag and
    // ends the main loop at its first test.
    wire::CatchStopSignals(OnSignal);

    wire::SimClock clock(a.options.timeScale);
    // Declared before both listeners, which refer to it, so that it is destroyed after them.
    racsim::RacModel model(a.options, clock);
    racsim::AutomationServer automation(model);
    wire::ControlListener control(
        [&model](const wire::ControlElement& e) { return model.Control(e); }, racsim::LogLine);
    if (!automation.Listen(a.address, a.port, error) ||
        !control.Listen(a.address, a.controlPort, error)) {
        racsim::LogLine(error);
        return 1;
    }
    automation.Start();
    control.Start();
    if (a.readyLine) {
        // Printed once both listeners have started, with the ports they report. The flush matters
        // when stdout is a pipe, where the line would otherwise stay in the buffer.
        std::printf("RACSIM READY port=%u control=%u pid=%d\n",
                    static_cast<unsigned>(automation.Port()), static_cast<unsigned>(control.Port()),
                    static_cast<int>(::getpid()));
        std::fflush(stdout);
    }
    // The cell's timers run on this thread. In a test rig with one simulated time the rig's
    // time waits for it when it falls behind by more than a few rounds.
    constexpr double kRoundMs = 5.0;
    // The period is 5000 microseconds and the allowance 40000, so in a rig each beat lets the time
    // run at most 45 ms further before it is held for this thread. Without a rig the pacer does
    // nothing.
    simtime::Pacer pacer("racsim cell", static_cast<int64_t>(kRoundMs * 1000),
                         static_cast<int64_t>(8 * kRoundMs * 1000));
    while (!gSignalled && !model.ShutdownDue()) {
        model.Tick();
        // The round's end is read before the beat, so the beat's allowance lies beyond it.
        const double next = clock.NowMs() + kRoundMs;
        pacer.Beat();
        if (a.watchStdin && wire::StdinClosed())
            break;  // whoever started us is gone
        // In a rig the sleep ends about 5 ms after the round's reading, well inside the 45 ms the
        // beat allowed. Outside one, the thread rests 1 ms of real time whatever the time scale.
        if (clock.InRig())
            clock.SleepUntil(next);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Everything is stopped while the model still exists. Stopping the automation port makes each
    // Serve loop end, at the latest when its current poll times out, and remove its client from
    // the model.
    model.StopScenarios();
    control.Stop();
    automation.Stop();
    return 0;
}
