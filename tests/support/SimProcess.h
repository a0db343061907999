#pragma once
// A simulator program (plcsim, racsim) run by a test: spawned with an argument vector, its first
// line on standard output read as the READY line, its control port spoken to, and ended when the
// object goes (<Shutdown/>, then SIGTERM, then SIGKILL). The program watches its standard input,
// which is a pipe from this object, so it also ends when the test program dies without running
// destructors. PlcSimProcess and RacSimProcess build their command lines on it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/pvi/wire/WireSocket.h"

extern char** environ;

// Names the suites of a source that start no simulator although the source can (it includes this
// header, directly or through a rig's header). The build registers each of them as one CTest test
// that runs the whole suite in one process, and the source's other suites test by test with the
// label "simulator" (cmake/TarvoSuiteTests.cmake). A named suite that starts a simulator fails at
// that start. Written once at namespace scope:
//   TARVO_SUITES_WITHOUT_SIMULATOR(CycleFrameLogic, WizardBaseLogic);
#define TARVO_SUITES_WITHOUT_SIMULATOR(...) static_assert(true, "")

namespace testsupport {

// Set by CTest for a suite its source names in TARVO_SUITES_WITHOUT_SIMULATOR, run in one
// process whose tests share the program's data folder.
inline constexpr const char* kWithoutSimulatorVariable = "TARVO_TEST_WITHOUT_SIMULATOR";

// A loopback port free at the time of the call, for a program the test starts on it. It lies
// below the kernel's range of ephemeral ports (32768 and up), so no connection another test
// opens meanwhile is given it before the program binds it; the programs of parallel tests start
// their walks at ports apart (by process number).
inline uint16_t FreeLoopbackPort() {
    constexpr uint32_t kFirst = 20000;
    constexpr uint32_t kCount = 12000;
    constexpr uint32_t kStep = 7919;  // prime to kCount: the walk visits every port once
    static std::atomic<uint32_t> next{static_cast<uint32_t>(::getpid()) * 97u};
    for (uint32_t tries = 0; tries < kCount; ++tries) {
        const auto candidate = static_cast<uint16_t>(kFirst + next.fetch_add(kStep) % kCount);
        uint16_t bound = 0;
        std::string error;
        const int fd = wire::ListenTcp("127.0.0.1", candidate, bound, error);
        if (fd >= 0) {
            wire::CloseFd(fd);
            return candidate;
        }
    }
    return 0;
}

class SimProcess {
public:
    // Generous: a simulator built with sanitizers starts slowly on a loaded machine.
    static constexpr int kReadyTimeoutMs = 60000;

    SimProcess() = default;
    ~SimProcess() { Stop(); }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Why the start failed, for the assertion message.
    const std::string& Failure() const { return mFailure; }
    pid_t Pid() const { return mPid; }
    bool Exited() const { return mExited; }

    // Sends one control element and answers the reply (a list closed by <Ok/> for <Log/>);
    // empty when the connection failed or nothing came within 30 s.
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
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (!reply.empty() && reply.size() >= 2 &&
                reply.compare(reply.size() - 2, 2, "/>") == 0 &&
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

    // Waits (real time) until the program has ended by itself; answers whether it did.
    bool WaitForExit(int timeoutMs) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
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

    // Ends the program: <Shutdown/> first, then signals. Safe to call twice.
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

protected:
    // Spawns args (args[0] is the absolute path of the program) and answers its first line, or
    // empty, with Failure() saying why, when none came in time. A program that printed no line
    // is killed.
    std::string Spawn(std::vector<std::string> args) {
        Stop();
        mPid = -1;
        mExited = false;
        mExitStatus = -1;
        mFailure.clear();
        if (const char* without = std::getenv(kWithoutSimulatorVariable);
            without != nullptr && *without != '\0') {
            mFailure = "this suite is registered to run without the simulators (" +
                       std::string(without) +
                       "); take it out of its source's TARVO_SUITES_WITHOUT_SIMULATOR";
            return std::string();
        }
        int toChild[2];
        int fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0) {
            mFailure = "no pipes";
            return std::string();
        }
        if (::pipe2(fromChild, O_CLOEXEC) != 0) {
            ::close(toChild[0]);
            ::close(toChild[1]);
            mFailure = "no pipes";
            return std::string();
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
            mFailure = "cannot start " + args[0];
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
        if (line.find('\n') == std::string::npos) {
            if (mFailure.empty())
                mFailure = args[0] + " printed no READY line: '" + line + "'";
            Kill();
            return std::string();
        }
        return line;
    }

    // Spawns args and reads its READY line, whose format (for sscanf) holds a port, the control
    // port and the pid, in that order; answers false, with Failure() saying why, when it did not
    // come. The control port is the one Control() speaks to.
    bool Launch(std::vector<std::string> args, const char* readyFormat, uint16_t& port,
                uint16_t& controlPort) {
        const std::string program = args[0];
        const std::string line = Spawn(std::move(args));
        if (line.empty())
            return false;
        unsigned first = 0;
        unsigned control = 0;
        int pid = 0;
        if (std::sscanf(line.c_str(), readyFormat, &first, &control, &pid) != 3 || first > 65535 ||
            control > 65535) {
            mFailure = program + " printed no READY line: '" + line + "'";
            Kill();
            return false;
        }
        port = static_cast<uint16_t>(first);
        controlPort = static_cast<uint16_t>(control);
        SetControlPort(controlPort);
        return true;
    }

    // Kills the program at once (a crash test).
    void Kill() {
        if (mPid > 0 && !mExited) {
            ::kill(mPid, SIGKILL);
            WaitForExit(3000);
        }
    }

    void SetControlPort(uint16_t port) {
        CloseControl();
        mControlPort = port;
    }

    std::string mFailure;

private:
    void CloseControl() {
        if (mControlFd >= 0)
            ::close(mControlFd);
        mControlFd = -1;
    }

    pid_t mPid = -1;
    int mStdin = -1;
    int mControlFd = -1;
    uint16_t mControlPort = 0;
    bool mExited = false;
    int mExitStatus = -1;
};

}  // namespace testsupport
