#pragma once
// The desktop's list of top-level windows as a window manager publishes it (the root window's
// _NET_CLIENT_LIST), written by a test on a display where no window manager runs (Xvfb).

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/WaitFor.h"

namespace testsupport {

// Publishes an empty list (`publish`: a window manager runs and lists no window yet) or takes
// the list away (no window manager). False when the display cannot be reached.
inline bool SetWindowList(bool publish) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        return false;
    }
    const char* name = "_NET_CLIENT_LIST";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const bool done = atom != nullptr;
    if (done) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        if (publish) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_WINDOW, 32, 0,
                                nullptr);
        } else {
            xcb_delete_property(c, root, atom->atom);
        }
        // A round trip: the server has taken the change.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    std::free(atom);
    xcb_disconnect(c);
    return done;
}

// A process of this user runs the program file `path`.
inline bool IsProgramFileRunning(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code link;
        if (fs::read_symlink(it->path() / "exe", link) == path && !link) {
            return true;
        }
    }
    return false;
}

// Ends the window helper program (tests/utils/devices/OnXvfb/WindowHelper) that was started
// with TOP_WINDOW_HELPER_STOP naming `stopFile`, and waits until it has ended, so that no test
// leaves it behind.
inline bool StopWindowHelper(const std::filesystem::path& stopFile,
                             const std::filesystem::path& program) {
    std::ofstream(stopFile.string()) << "stop\n";
    return WaitForReal([&] { return !IsProgramFileRunning(program); });
}

}  // namespace testsupport
