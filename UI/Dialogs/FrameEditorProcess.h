#pragma once
// The external frame editor as a child process: started with posix_spawn from its configured
// absolute path with an argument vector (never through a shell), and reaped without blocking,
// so the job screen's thread keeps running while the operator edits.
//
// GUI thread only (or a test).

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

class TFrameEditorProcess {
public:
    TFrameEditorProcess() = default;
    // A process still running is left to end by itself and reaped then (never killed).
    ~TFrameEditorProcess();
    TFrameEditorProcess(const TFrameEditorProcess&) = delete;
    TFrameEditorProcess& operator=(const TFrameEditorProcess&) = delete;

    // Starts the program (an absolute path) with the arguments; false, with the reason, when it
    // could not be started (a relative path, no such program, a spawn failure).
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               std::string* error = nullptr);
    // Whether it still runs; reaps it once it has ended.
    bool IsRunning();
    // The exit code once it has ended (a program killed by a signal: -1); none while it runs or
    // before a start.
    std::optional<int> GetExitCode() const { return mExitCode; }

private:
    pid_t mPid = -1;
    std::optional<int> mExitCode;
};
