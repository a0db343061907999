// A program with one top-level window for the window search's tests. Read from standard input,
// one command a line, each answered "ok" once the display has taken it:
//   publish   list the window in the root window's client list, as a window manager does
//   map       map the window; unmap: unmap it
//   quit      end
// With TOP_WINDOW_HELPER_GO naming a file it reads no input: it waits until the file exists, then
// publishes and maps its window, and ends once the file TOP_WINDOW_HELPER_STOP names exists
// (also while it still waits for the first).

#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

namespace {

xcb_atom_t AtomOf(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = r != nullptr ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

// A round trip: every request before it has been handled by the server.
void Sync(xcb_connection_t* c) {
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace

int main() {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c) != 0) {
        std::cerr << "no display\n";
        return 2;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int n = 0; n < screenNumber; ++n) {
        xcb_screen_next(&it);
    }
    const xcb_window_t root = it.data->root;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 10, 10, 120, 80, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, it.data->root_visual, 0, nullptr);
    const uint32_t pid = static_cast<uint32_t>(::getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, AtomOf(c, "_NET_WM_PID"),
                        XCB_ATOM_CARDINAL, 32, 1, &pid);
    const xcb_atom_t clientList = AtomOf(c, "_NET_CLIENT_LIST");
    auto publish = [&] {
        xcb_change_property(c, XCB_PROP_MODE_APPEND, root, clientList, XCB_ATOM_WINDOW, 32, 1,
                            &window);
    };
    Sync(c);
    if (const char* go = std::getenv("TOP_WINDOW_HELPER_GO")) {
        const char* stop = std::getenv("TOP_WINDOW_HELPER_STOP");
        auto stopped = [stop] { return stop != nullptr && std::filesystem::exists(stop); };
        while (!std::filesystem::exists(go) && !stopped()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        publish();
        xcb_map_window(c, window);
        Sync(c);
        while (!stopped()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        xcb_disconnect(c);
        return 0;
    }
    std::cout << "ok" << std::endl;
    std::string command;
    while (std::getline(std::cin, command)) {
        if (command == "publish") {
            publish();
        } else if (command == "map") {
            xcb_map_window(c, window);
        } else if (command == "unmap") {
            xcb_unmap_window(c, window);
        } else if (command == "quit") {
            break;
        }
        Sync(c);
        std::cout << "ok" << std::endl;
    }
    xcb_disconnect(c);
    return 0;
}
