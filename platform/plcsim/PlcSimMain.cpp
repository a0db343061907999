// plcsim: the simulated PLC runtime. Started by tests (--foreground), by the control monitor as
// the loader (forks and detaches, the parent ending once the child listens) or as the end
// program (--end: asks a running plcsim to shut down).
//
// Defaults: control port 127.0.0.1:4002, PVI link 127.0.0.1:20000 (always loopback), NC folder
// ./mnt, time scale 1, NC time factor 1. The PVI link takes up to four live connections; one
// that has not sent its HELLO within 5000 ms of PLC time (and at least 500 ms of real time) is
// closed and logged; --config sets that time as "duration.link-hello = <ms>". A greeted
// connection that sends no frame for 20000 ms of PLC time (and at least 10 s of real time) is
// closed too ("duration.link-idle").

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/plcsim/LinkServers.h"
#include "platform/plcsim/PlcLog.h"
#include "platform/plcsim/PlcModel.h"
#include "platform/pvi/wire/ControlText.h"
#include "platform/pvi/wire/SimProgram.h"
#include "platform/pvi/wire/WireSocket.h"

namespace {

std::atomic<bool> gSignalled{false};

void OnSignal(int) {
    gSignalled = true;
}

struct Arguments {
    std::string controlAddress = "127.0.0.1";
    uint16_t controlPort = 4002;
    uint16_t pviPort = 20000;
    std::string configFile;
    bool readyLine = false;
    bool foreground = false;
    bool end = false;
    bool watchStdin = false;
    plcsim::PlcOptions options;
};

const char* const kUsage =
    "usage: plcsim [-i<addr>] [-p<port>] [--pvi-port N] [--nc-dir PATH] [--time-scale K]\n"
    "              [--nc-time-factor F] [--config FILE] [--test-control] [--ready-line]\n"
    "              [--foreground] [--end] [--stop-at STATE] [--log FILE] [--watch-stdin]\n";

bool ParseNumber(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && value > 0 && value < 1e9;
}

bool ParseArguments(int argc, char** argv, Arguments& a, std::string& error) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto next = [&](std::string& value) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        std::string value;
        if (arg.rfind("-i", 0) == 0 && arg.size() > 2 && arg[1] == 'i') {
            a.controlAddress = arg.substr(2);
        } else if (arg.rfind("-p", 0) == 0 && arg.size() > 2 && arg[1] == 'p') {
            if (!wire::ParsePort(arg.substr(2), a.controlPort, true)) {
                error = "bad control port " + arg;
                return false;
            }
        } else if (arg == "--pvi-port") {
            if (!next(value) || !wire::ParsePort(value, a.pviPort, true)) {
                error = "bad PVI port";
                return false;
            }
        } else if (arg == "--nc-dir") {
            if (!next(value))
                return false;
            a.options.ncDir = value;
        } else if (arg == "--time-scale") {
            if (!next(value) || !ParseNumber(value, a.options.timeScale)) {
                error = "the time scale is a positive number";
                return false;
            }
        } else if (arg == "--nc-time-factor") {
            if (!next(value) || !ParseNumber(value, a.options.ncTimeFactor)) {
                error = "the NC time factor is a positive number";
                return false;
            }
        } else if (arg == "--config") {
            if (!next(a.configFile))
                return false;
        } else if (arg == "--test-control") {
            a.options.testControl = true;
        } else if (arg == "--ready-line") {
            a.readyLine = true;
        } else if (arg == "--foreground") {
            a.foreground = true;
        } else if (arg == "--end") {
            a.end = true;
        } else if (arg == "--watch-stdin") {
            a.watchStdin = true;
        } else if (arg == "--stop-at") {
            if (!next(value) || (value != "40" && value != "98" && value != "99")) {
                error = "--stop-at takes 40, 98 or 99";
                return false;
            }
            a.options.stopAt = std::stoi(value);
        } else if (arg == "--log") {
            if (!next(a.options.logPath))
                return false;
        } else {
            error = "unknown argument " + arg;
            return false;
        }
    }
    if (!wire::IsLoopbackAddress(a.controlAddress)) {
        error = "the control address must be a loopback address: " + a.controlAddress;
        return false;
    }
    if (!a.configFile.empty() && !a.options.config.Load(a.configFile, error))
        return false;
    return true;
}

// The end program: asks the runtime to shut down and waits for its answer.
int RunEnd(const Arguments& a) {
    std::string error;
    const int fd = wire::ConnectTcp(a.controlAddress, a.controlPort, 5000, error);
    if (fd < 0) {
        plcsim::LogLine(error);
        return 1;
    }
    const std::string request = "<Shutdown/>";
    wire::SendAll(fd, request.data(), request.size());
    std::string reply;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(5000);
    while (reply.find("/>") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, 100) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        reply.append(buffer, static_cast<size_t>(n));
    }
    wire::CloseFd(fd);
    return reply.find("<Command=") != std::string::npos ? 0 : 1;
}

// The runtime. readyFd, when given, receives one byte once both ports listen.
int RunRuntime(const Arguments& a, int readyFd) {
    std::error_code ec;
    std::filesystem::create_directories(a.options.ncDir, ec);
    plcsim::PlcClock clock(a.options.timeScale);
    plcsim::PlcModel model(a.options, clock);
    plcsim::PviServer pvi(model, clock, a.options.config.Duration("link-hello"),
                          a.options.config.Duration("link-idle"));
    plcsim::ControlServer control(model);
    std::string error;
    if (!pvi.Listen("127.0.0.1", a.pviPort, error) ||
        !control.Listen(a.controlAddress, a.controlPort, error)) {
        plcsim::LogLine(error);
        return 1;
    }
    pvi.Start();
    control.Start();
    if (a.readyLine) {
        std::printf("PLCSIM READY pvi=%u control=%u pid=%d\n", static_cast<unsigned>(pvi.Port()),
                    static_cast<unsigned>(control.Port()), static_cast<int>(::getpid()));
        std::fflush(stdout);
    }
    if (readyFd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(readyFd, &byte, 1);
        ::close(readyFd);
    }
    // The PLC task runs on this thread. In a test rig with one simulated time the rig's time
    // waits for it when it falls behind by more than a few tasks.
    const double taskRealMs = plcsim::PlcModel::kTaskMs / clock.Scale();
    constexpr auto kTaskUs = static_cast<int64_t>(plcsim::PlcModel::kTaskMs * 1000);
    simtime::Pacer pacer("plcsim task", kTaskUs, 4 * kTaskUs);
    while (!gSignalled && !model.ShutdownComplete()) {
        if (model.ExitRequested())
            std::_Exit(0);  // the fault "exit": gone without a word
        model.RunTasks(clock.NowMs());
        pacer.Beat();
        if (a.watchStdin && wire::StdinClosed())
            break;  // whoever started us is gone
        if (clock.InRig()) {
            clock.SleepUntil(model.NextTaskMs());
            continue;
        }
        // Woken at the next task's time, so that a request written meanwhile is taken on time,
        // and at least every 2 ms for the signals and the end of stdin. Tasks shorter than
        // 0.2 ms of real time (a high time scale) run in batches rather than one wake each.
        const double untilTaskMs = (model.NextTaskMs() - clock.NowMs()) / clock.Scale();
        const double sleepMs = std::clamp(untilTaskMs, taskRealMs < 0.2 ? 0.2 : 0.0, 2.0);
        if (sleepMs > 0)
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(sleepMs));
    }
    control.Stop();
    pvi.Stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments a;
    std::string error;
    if (!ParseArguments(argc, argv, a, error)) {
        std::fprintf(stderr, "plcsim: %s\n%s", error.c_str(), kUsage);
        return 1;
    }
    wire::CatchStopSignals(OnSignal);

    if (a.end)
        return RunEnd(a);
    if (a.foreground)
        return RunRuntime(a, -1);

    // The loader: the child runs detached, the parent ends once the child listens.
    int ready[2];
    if (::pipe(ready) != 0)
        return 1;
    const pid_t child = ::fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        ::close(ready[0]);
        ::setsid();
        return RunRuntime(a, ready[1]);
    }
    ::close(ready[1]);
    char byte = 0;
    const ssize_t n = ::read(ready[0], &byte, 1);
    ::close(ready[0]);
    return n == 1 ? 0 : 1;
}
