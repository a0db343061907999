/*
 * Runs one child program at a time: Start spawns it, and each IsRunning call asks without waiting
 * whether it has ended. A positive mPid marks a child that is not yet reaped; IsRunning sets it
 * back to -1 and stores the exit code in the same call. The exit code therefore appears only
 * through polling, and a new Start clears it.
 */
#include "UI/Dialogs/FrameEditorProcess.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

extern char** environ;

TFrameEditorProcess::~TFrameEditorProcess() {
    if (mPid > 0 && IsRunning()) {
        // The operator may still work in the editor: a helper thread reaps it when it ends.
        std::thread([pid = mPid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
}

bool TFrameEditorProcess::Start(const std::string& program,
                                const std::vector<std::string>& arguments, std::string* error) {
    auto fail = [error](const std::string& reason) {
        if (error != nullptr) {
            *error = reason;
        }
        return false;
    };
    if (mPid > 0 && IsRunning()) {
        return fail("the frame editor runs already");
    }
    if (!std::filesystem::path(program).is_absolute()) {
        return fail("the frame editor's path is not absolute: " + program);
    }
    // The pointers refer to the caller's strings, which outlive the spawn call; the closing null
    // marks the end of the list.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int result = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    // posix_spawn returns the error number itself, so errno is not read here.
    if (result != 0) {
        return fail(std::string("the frame editor could not be started: ") + std::strerror(result));
    }
    mPid = pid;
    mExitCode.reset();
    return true;
}

bool TFrameEditorProcess::IsRunning() {
    if (mPid <= 0) {
        return false;
    }
    int status = 0;
    pid_t done = 0;
    do {
        done = ::waitpid(mPid, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == 0) {
        return true;
    }
    if (done == mPid) {
        mExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else {
        // waitpid failed, for example because the child was already reaped elsewhere: the real
        // code is unknown, so -1 stands for it.
        mExitCode = -1;
    }
    mPid = -1;
    return false;
}
