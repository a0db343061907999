/*
 * Sends fake key and pointer events to the X server over a private connection, held as a void
 * pointer and cast back by Of(). Without a usable display the pointer stays null and input calls
 * do nothing.
 */
#include "Qt/XTestInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace uitest {

namespace {

Display* Of(void* display) {
    return static_cast<Display*>(display);
}

}  // namespace

XTestInput::XTestInput() {
    Display* display = XOpenDisplay(nullptr);
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    // A display lacking XTest is closed again, so a null mDisplay covers both kinds of failure.
    if (display != nullptr && XTestQueryExtension(display, &event, &error, &major, &minor) == 0) {
        XCloseDisplay(display);
        display = nullptr;
    }
    mDisplay = display;
}

XTestInput::~XTestInput() {
    if (mDisplay != nullptr) {
        XCloseDisplay(Of(mDisplay));
    }
}

void XTestInput::Key(const std::string& keysym, bool press) {
    if (mDisplay == nullptr) {
        return;
    }
    const KeySym sym = XStringToKeysym(keysym.c_str());
    // A keycode names a physical key without its modifiers, so "A" presses the same key as "a",
    // with no Shift.
    const KeyCode code = XKeysymToKeycode(Of(mDisplay), sym);
    XTestFakeKeyEvent(Of(mDisplay), code, press ? True : False, CurrentTime);
    // Flushes the request and waits until the server has processed it; False keeps queued events.
    XSync(Of(mDisplay), False);
}

void XTestInput::Press(const std::string& keysym) {
    Key(keysym, true);
}

void XTestInput::Release(const std::string& keysym) {
    Key(keysym, false);
}

void XTestInput::Type(const std::string& keysym) {
    Key(keysym, true);
    Key(keysym, false);
}

void XTestInput::Touch(int x, int y) {
    if (mDisplay == nullptr) {
        return;
    }
    // Screen -1 means the one the pointer is on.
    XTestFakeMotionEvent(Of(mDisplay), -1, x, y, CurrentTime);
    XTestFakeButtonEvent(Of(mDisplay), 1, True, CurrentTime);
    XTestFakeButtonEvent(Of(mDisplay), 1, False, CurrentTime);
    XSync(Of(mDisplay), False);
}

}  // namespace uitest
