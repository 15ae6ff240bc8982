#pragma once
// Real pointer and button input on the test's X display through the XTest extension.
// The toolkit's and the test framework's headers first: X11's macros (None, Bool) would break them.
#include <gtest/gtest.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

#include "tests/support/WindowManagerClose.h"

namespace testsupport {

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

    /// Presses and releases a key (an X key symbol such as XK_space), with shift held when asked.
    void Key(KeySym symbol, bool shift = false)
    {
        const KeyCode shiftCode = XKeysymToKeycode(display, XK_Shift_L);
        const KeyCode code = XKeysymToKeycode(display, symbol);
        if (shift)
            XTestFakeKeyEvent(display, shiftCode, True, CurrentTime);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        if (shift)
            XTestFakeKeyEvent(display, shiftCode, False, CurrentTime);
        XSync(display, False);
    }
    /// Gives the keyboard focus to the top-level window at a screen position, as a window manager would on a
    /// click (the test display has none); false when no window is there.
    bool FocusAt(int x, int y)
    {
        const Window root = DefaultRootWindow(display);
        Window child = 0;
        int childX = 0, childY = 0;
        if (!XTranslateCoordinates(display, root, root, x, y, &childX, &childY, &child) || !child)
            return false;
        XSetInputFocus(display, child, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
        return true;
    }
    /// Asks a top-level window to close as a window manager does for its title bar's close button (the test display
    /// has none): the WM_DELETE_WINDOW message of the window's protocols.
    void AskToClose(unsigned long window)
    {
        SendWindowManagerClose(display, window);
        XSync(display, False);
    }
    /// What the screen shows in a rectangle of screen coordinates, as the server has it now.
    wxImage Pixels(const wxRect& area)
    {
        wxImage image(area.width, area.height);
        XImage* grabbed = XGetImage(display, DefaultRootWindow(display), area.x, area.y,
                                    static_cast<unsigned>(area.width), static_cast<unsigned>(area.height), AllPlanes,
                                    ZPixmap);
        if (!grabbed)
            return wxImage();
        for (int y = 0; y < area.height; ++y)
            for (int x = 0; x < area.width; ++x) {
                const unsigned long pixel = XGetPixel(grabbed, x, y);
                image.SetRGB(x, y, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
            }
        XDestroyImage(grabbed);
        return image;
    }

private:
    Display* display;
};

} // namespace testsupport
