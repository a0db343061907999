#pragma once
// The top-level windows of the desktop, by the program that owns them: the window manager's list
// of its client windows on the X display that DISPLAY names (the root window's
// _NET_CLIENT_LIST), each window's process (_NET_WM_PID) and that process's program file
// (/proc/<pid>/exe). The screens wait with it for the window of a program they started (remote
// support, the frame editor).
//
// Any thread; each search opens a connection to the display of its own.

#include <sys/types.h>

#include <string>

namespace NTopWindows {

enum class TAnswer {
    Found,     // a window of the program
    NotFound,  // none in the list
    NoList     // no display, or no window manager publishes the list
};

// Whether a top-level window of the program whose file is named `fileName` (its base name,
// compared without regard to case) exists; with `visibleOnly` only a mapped window counts.
TAnswer FindTopWindow(const std::string& fileName, bool visibleOnly);
// The same for a window of any process of the process group `group` (a program started in a
// group of its own, with what it started: a script's shell, a launcher's program).
TAnswer FindTopWindowOfGroup(pid_t group, bool visibleOnly);

}  // namespace NTopWindows
