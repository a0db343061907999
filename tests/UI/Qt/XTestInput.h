#pragma once
// Input as the operator's devices give it to the X server, through the XTest extension on a
// connection of its own: a key pressed and released as separate events (so a test can hold a key
// while the program goes on), and a touch as a press and release of the first button. The X
// headers stay inside XTestInput.cpp (their macros clash with Qt's names).

#include <string>

namespace uitest {

class XTestInput {
public:
    // Opens the display the program shows on ($DISPLAY).
    XTestInput();
    ~XTestInput();
    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;

    // Whether the display and its XTest extension answered.
    bool IsOpen() const { return mDisplay != nullptr; }
    // A key by its keysym's name ("5", "Return", "a"): pressed, released, or both.
    void Press(const std::string& keysym);
    void Release(const std::string& keysym);
    void Type(const std::string& keysym);
    // A touch at a point of the screen: the pointer moved there, the first button pressed and
    // released.
    void Touch(int x, int y);

private:
    void Key(const std::string& keysym, bool press);
    void* mDisplay = nullptr;
};

}  // namespace uitest
