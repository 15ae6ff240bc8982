#pragma once
// A window manager's close of a top-level window, for tests that stand in for one.
#include <X11/Xlib.h>

namespace testsupport {

/// Sends window the WM_DELETE_WINDOW message of its protocols, as a window manager does for its title bar's close
/// button.
inline void SendWindowManagerClose(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
}

} // namespace testsupport
