#pragma once
// The simulated PLC for tests: starts plcsim on free loopback ports with a given time scale,
// waits for its READY line, talks to its control port, and ends it when the object goes
// (<Shutdown/>, then SIGTERM, then SIGKILL). plcsim watches its standard input, which is a pipe
// from this object, so it also ends when the test program dies without running destructors.
//
//   testsupport::PlcSimProcess plc(testsupport::PlcSimAt(50));
//   ASSERT_TRUE(plc.IsRunning()) << plc.Failure();
//   NUtils::NClock::SetSpeed(50);          // Tarvo's and the server's waits in step
//   plc.Control("<Workpiece kind=\"lens\"/>");
//   ... PviInitialize(30, 0, plc.InitText().c_str(), nullptr) ...

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/pvi/wire/WireSocket.h"

extern char** environ;

namespace testsupport {

struct PlcSimOptions {
    double timeScale = 1.0;
    double ncTimeFactor = 1.0;
    // The NC folder; empty: a fresh folder "mnt-<n>" in the current (test data) folder.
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

class PlcSimProcess {
public:
    static constexpr int kReadyTimeoutMs = 10000;

    explicit PlcSimProcess(PlcSimOptions options = {}) : mOptions(std::move(options)) { Start(); }

    ~PlcSimProcess() { Stop(); }
    PlcSimProcess(const PlcSimProcess&) = delete;
    PlcSimProcess& operator=(const PlcSimProcess&) = delete;

    bool IsRunning() const { return mPid > 0 && mPviPort != 0 && !mExited; }
    // Why the start failed, for the assertion message.
    const std::string& Failure() const { return mFailure; }
    uint16_t PviPort() const { return mPviPort; }
    uint16_t ControlPort() const { return mControlPort; }
    pid_t Pid() const { return mPid; }
    const std::string& NcDir() const { return mNcDir; }
    double TimeScale() const { return mOptions.timeScale; }
    // The init text that points libpvicom at this plcsim.
    std::string InitText() const {
        return "LM=200 PT=0 IP=127.0.0.1 PN=" + std::to_string(mPviPort);
    }

    // Sends one control element and answers the reply (a list closed by <Ok/> for <Log/>);
    // empty when the connection failed or nothing came within 10 s.
    std::string Control(const std::string& request) {
        if (mControlFd < 0) {
            std::string error;
            mControlFd = wire::ConnectTcp("127.0.0.1", mControlPort, 5000, error);
            if (mControlFd < 0)
                return std::string();
        }
        if (!wire::SendAll(mControlFd, request.data(), request.size())) {
            CloseControl();
            return std::string();
        }
        const bool list = request.rfind("<Log", 0) == 0;
        std::string reply;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (!reply.empty() && reply.size() >= 2 && reply.compare(reply.size() - 2, 2, "/>") == 0 &&
                (!list || reply.find("<Ok/>") != std::string::npos ||
                 reply.rfind("<Error", 0) == 0))
                return reply;
            pollfd wait{mControlFd, POLLIN, 0};
            if (::poll(&wait, 1, 100) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::recv(mControlFd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                CloseControl();
                return reply;
            }
            reply.append(buffer, static_cast<size_t>(n));
        }
        return reply;
    }

    // The value of a <Get/>: the text between <Value=" and "/>, or empty.
    std::string Get(const std::string& attributes) {
        const std::string reply = Control("<Get " + attributes + "/>");
        const std::string head = "<Value=\"";
        if (reply.rfind(head, 0) != 0 || reply.size() < head.size() + 3)
            return std::string();
        return reply.substr(head.size(), reply.size() - head.size() - 3);
    }
    double GetNumber(const std::string& attributes) {
        const std::string text = Get(attributes);
        return text.empty() ? -1e300 : std::strtod(text.c_str(), nullptr);
    }

    // Waits (real time) until plcsim has ended by itself; answers whether it did.
    bool WaitForExit(int timeoutMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!mExited && mPid > 0) {
            int status = 0;
            if (::waitpid(mPid, &status, WNOHANG) == mPid) {
                mExited = true;
                mExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return mExited;
    }
    int ExitStatus() const { return mExitStatus; }

    // Ends plcsim: <Shutdown/> first, then signals. Safe to call twice.
    void Stop() {
        if (mPid > 0 && !mExited) {
            Control("<Shutdown/>");
            if (!WaitForExit(5000)) {
                ::kill(mPid, SIGTERM);
                if (!WaitForExit(3000)) {
                    ::kill(mPid, SIGKILL);
                    WaitForExit(3000);
                }
            }
        }
        CloseControl();
        if (mStdin >= 0) {
            ::close(mStdin);
            mStdin = -1;
        }
    }

private:
    void CloseControl() {
        if (mControlFd >= 0)
            ::close(mControlFd);
        mControlFd = -1;
    }

    void Start() {
        static std::atomic<int> serial{0};
        mNcDir = mOptions.ncDir;
        if (mNcDir.empty())
            mNcDir = (std::filesystem::current_path() /
                      ("mnt-" + std::to_string(::getpid()) + "-" + std::to_string(++serial)))
                         .string();
        std::error_code ec;
        std::filesystem::create_directories(mNcDir, ec);
        char scale[64];
        std::snprintf(scale, sizeof scale, "%g", mOptions.timeScale);
        char factor[64];
        std::snprintf(factor, sizeof factor, "%g", mOptions.ncTimeFactor);
        std::vector<std::string> args = {mOptions.executable, "--foreground", "-p0", "--pvi-port",
                                         "0", "--nc-dir", mNcDir, "--ready-line", "--watch-stdin",
                                         "--time-scale", scale, "--nc-time-factor", factor};
        if (mOptions.testControl)
            args.push_back("--test-control");
        args.insert(args.end(), mOptions.extraArgs.begin(), mOptions.extraArgs.end());

        int toChild[2];
        int fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
            mFailure = "no pipes";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&mPid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            mPid = -1;
            mFailure = "cannot start " + mOptions.executable;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        mStdin = toChild[1];
        std::string line;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyTimeoutMs);
        while (mPid > 0 && line.find('\n') == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd wait{fromChild[0], POLLIN, 0};
            if (::poll(&wait, 1, 100) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = ::read(fromChild[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            line.append(buffer, static_cast<size_t>(n));
        }
        ::close(fromChild[0]);
        unsigned pvi = 0;
        unsigned control = 0;
        int pid = 0;
        if (std::sscanf(line.c_str(), "PLCSIM READY pvi=%u control=%u pid=%d", &pvi, &control,
                        &pid) != 3) {
            if (mFailure.empty())
                mFailure = "plcsim printed no READY line: '" + line + "'";
            if (mPid > 0) {
                ::kill(mPid, SIGKILL);
                WaitForExit(3000);
            }
            return;
        }
        mPviPort = static_cast<uint16_t>(pvi);
        mControlPort = static_cast<uint16_t>(control);
    }

    PlcSimOptions mOptions;
    std::string mNcDir;
    std::string mFailure;
    pid_t mPid = -1;
    int mStdin = -1;
    int mControlFd = -1;
    uint16_t mPviPort = 0;
    uint16_t mControlPort = 0;
    bool mExited = false;
    int mExitStatus = -1;
};

}  // namespace testsupport
