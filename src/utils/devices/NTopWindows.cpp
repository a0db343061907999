#include "src/utils/devices/NTopWindows.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

namespace NTopWindows {

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

struct TConnectionCloser {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
struct TFree {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using TReply = std::unique_ptr<T, TFree>;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(
        connection, 1, static_cast<uint16_t>(std::char_traits<char>::length(name)), name);
    TReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// A property of 32-bit items of the type; false when the window lacks it (or has gone).
bool ReadItems(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
               xcb_atom_t type, std::vector<uint32_t>& items) {
    if (property == XCB_ATOM_NONE) {
        return false;
    }
    // Up to 4096 items: far more windows than a machine's desktop holds.
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, window, property, type, 0, 4096);
    TReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->type != type || reply->format != 32) {
        return false;
    }
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    items.assign(data, data + std::max(count, 0));
    return true;
}

bool IsViewable(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_get_window_attributes_cookie_t cookie = xcb_get_window_attributes(connection, window);
    TReply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(connection, cookie, nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The process group of a process; -1 when it has gone.
pid_t GroupOf(uint32_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // "pid (name) state ppid pgrp ...": the name may hold blanks and brackets.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::istringstream rest(text.substr(close + 1));
    std::string state;
    long parent = 0;
    long group = -1;
    rest >> state >> parent >> group;
    return rest ? static_cast<pid_t>(group) : -1;
}

// Whether a listed top-level window's process is one that `owns` accepts.
TAnswer FindWindow(const std::function<bool(uint32_t pid)>& owns, bool visibleOnly) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        return TAnswer::NoList;
    }
    int screenNumber = 0;
    std::unique_ptr<xcb_connection_t, TConnectionCloser> connection(
        xcb_connect(name, &screenNumber));
    if (!connection || xcb_connection_has_error(connection.get()) != 0) {
        return TAnswer::NoList;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int n = 0; n < screenNumber && screens.rem > 0; ++n) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        return TAnswer::NoList;
    }
    std::vector<uint32_t> windows;
    if (!ReadItems(connection.get(), screens.data->root, Atom(connection.get(), "_NET_CLIENT_LIST"),
                   XCB_ATOM_WINDOW, windows)) {
        return TAnswer::NoList;
    }
    const xcb_atom_t pidAtom = Atom(connection.get(), "_NET_WM_PID");
    for (const uint32_t window : windows) {
        if (visibleOnly && !IsViewable(connection.get(), window)) {
            continue;
        }
        std::vector<uint32_t> pid;
        if (!ReadItems(connection.get(), window, pidAtom, XCB_ATOM_CARDINAL, pid) || pid.empty()) {
            continue;
        }
        if (owns(pid.front())) {
            return TAnswer::Found;
        }
    }
    return TAnswer::NotFound;
}

}  // namespace

TAnswer FindTopWindow(const std::string& fileName, bool visibleOnly) {
    const std::string sought = Lower(fileName);
    return FindWindow(
        [&sought](uint32_t pid) {
            std::error_code ec;
            const std::filesystem::path program =
                std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
            return !ec && Lower(program.filename().string()) == sought;
        },
        visibleOnly);
}

TAnswer FindTopWindowOfGroup(pid_t group, bool visibleOnly) {
    return FindWindow([group](uint32_t pid) { return group > 0 && GroupOf(pid) == group; },
                      visibleOnly);
}

}  // namespace NTopWindows
