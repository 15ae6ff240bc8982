#pragma once
// Real pointer and button input on the test's X display through the XTest extension.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gtest/gtest.h>

namespace paneltest {

/// A connection of its own to the display the toolkit uses; every call waits until the server has it.
class XInput {
public:
    XInput() : display(XOpenDisplay(nullptr)) {}
    ~XInput()
    {
        if (display)
            XCloseDisplay(display);
    }
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    /// Whether the display and its XTest extension are there.
    bool Ok() const
    {
        int event = 0, error = 0, major = 0, minor = 0;
        return display && XTestQueryExtension(display, &event, &error, &major, &minor);
    }
    /// Moves the pointer to a screen position.
    void MoveTo(int x, int y)
    {
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        XSync(display, False);
    }
    /// Presses or releases the left button.
    void LeftButton(bool down)
    {
        XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
        XSync(display, False);
    }

private:
    Display* display;
};

} // namespace paneltest
