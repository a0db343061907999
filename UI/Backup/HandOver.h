#pragma once
// Starting an outside program that takes the machine over (the restore program, an installer)
// or stands beside the program (remote support): by its absolute path with an argument vector,
// never through a shell, in the current folder, with no descriptor of ours beyond the standard
// three left open in it.

#include <string>
#include <vector>

namespace NHandOver {

struct TStarted {
    bool started = false;
    int pid = -1;
    // Why it did not start.
    std::string error;
};

// Starts `program` with the arguments (argv[0] is the program's path). The path must be
// absolute and name an executable regular file. `ownGroup`: the program leads a process group of
// its own, which the processes it starts join (see IsGroupRunning).
TStarted Start(const std::string& program, const std::vector<std::string>& arguments,
               bool ownGroup = false);

// Starts the program file open at `fd` (read-only; a verified installer), so the file that runs
// is the file of the descriptor whatever becomes of its name; `program` is its path, argv[0].
// The program finds its file at descriptor 3 ("/proc/self/fd/3"), which stays open in it.
TStarted StartFile(int fd, const std::string& program, const std::vector<std::string>& arguments);

// True while a process runs whose program file's name is `name`, letter case aside.
bool IsProgramRunning(const std::string& name);

// True while a process of the group that the program started with `ownGroup` leads runs: the
// started process itself or one it started (a script's shell and its commands among them), also
// after the leader has ended.
bool IsGroupRunning(int pid);

// True once the started child has ended (it is then reaped).
bool HasEnded(int pid);

}  // namespace NHandOver
