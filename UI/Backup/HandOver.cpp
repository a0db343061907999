#include "UI/Backup/HandOver.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

namespace NHandOver {

namespace {

// Starts the file at `path` as `program` (its argv[0], and the name its errors give) with the
// arguments and the spawn's file actions and attributes (null: none).
TStarted Spawn(const char* path, const std::string& program,
               const std::vector<std::string>& arguments, const posix_spawn_file_actions_t* actions,
               const posix_spawnattr_t* attributes) {
    TStarted result;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn reports a failed exec (the program cannot run) as its result.
    const int error = ::posix_spawn(&pid, path, actions, attributes, argv.data(), environ);
    if (error != 0) {
        result.error = "Cannot start " + program + ": " + std::strerror(error);
        return result;
    }
    result.started = true;
    result.pid = pid;
    return result;
}

}  // namespace

TStarted Start(const std::string& program, const std::vector<std::string>& arguments,
               bool ownGroup) {
    TStarted result;
    if (program.empty() || program.front() != '/') {
        result.error = "The program's path \"" + program + "\" is not absolute";
        return result;
    }
    struct stat info {};
    if (::stat(program.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        ::access(program.c_str(), X_OK) != 0) {
        result.error = "No program to start at " + program;
        return result;
    }
    // No descriptor of ours reaches the program (the data folder's instance lock among them).
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    result = Spawn(program.c_str(), program, arguments, &actions, &attributes);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

TStarted StartFile(int fd, const std::string& program, const std::vector<std::string>& arguments) {
    TStarted result;
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        result.error = "No program to start for " + program;
        return result;
    }
    // Above the standard three and descriptor 3, so that the child's copy at 3 is a fresh one
    // without close-on-exec.
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    if (high < 0) {
        result.error = "Cannot start " + program + ": " + std::strerror(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, high, 3);
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
    result = Spawn("/proc/self/fd/3", program, arguments, &actions, nullptr);
    posix_spawn_file_actions_destroy(&actions);
    ::close(high);
    return result;
}

bool IsProgramRunning(const std::string& name) {
    auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    const std::string sought = lower(name);
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string pid = it->path().filename().string();
        if (pid.empty() || !std::all_of(pid.begin(), pid.end(), ::isdigit)) {
            continue;
        }
        std::error_code link;
        const std::filesystem::path program =
            std::filesystem::read_symlink(it->path() / "exe", link);
        if (!link && lower(program.filename().string()) == sought) {
            return true;
        }
    }
    return false;
}

bool IsGroupRunning(int pid) {
    if (pid <= 0) {
        return false;
    }
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) {
            continue;
        }
        // "pid (name) state ppid pgrp ...": the name may hold blanks and parentheses.
        std::ifstream in(it->path() / "stat");
        const std::string stat((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream fields(stat.substr(close + 1));
        char state = 0;
        long parent = 0;
        long group = 0;
        if (!(fields >> state >> parent >> group)) {
            continue;
        }
        // An ended process not yet reaped runs no more.
        if (group == pid && state != 'Z' && state != 'X') {
            return true;
        }
    }
    return false;
}

bool HasEnded(int pid) {
    int status = 0;
    const pid_t answer = ::waitpid(pid, &status, WNOHANG);
    return answer == pid || (answer < 0 && errno == ECHILD);
}

}  // namespace NHandOver
