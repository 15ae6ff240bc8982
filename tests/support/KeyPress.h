#pragma once
// Real key presses into a shown window of the test's display, and waiting for what they cause.
#include <chrono>
#include <functional>
#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "tests/support/XInput.h"

namespace testsupport {

/// Runs the toolkit until done holds, for at most twenty seconds of a busy machine.
inline bool PumpUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    }
    return true;
}

/// Raises a shown top-level window and gives it the display's keyboard focus (there is no window manager);
/// false when it never got on the screen.
inline bool FocusOnScreen(XInput& x, wxTopLevelWindow& window)
{
    window.Raise();
    x.MoveTo(0, 0); // no pointer over a control, as for a keyboard user
    if (!PumpUntil([&] { return window.IsShownOnScreen(); }))
        return false;
    const wxRect rect = window.GetScreenRect();
    return x.FocusAt(rect.x + rect.width / 2, rect.y + rect.height / 2) &&
           PumpUntil([&] { return window.IsActive(); });
}

} // namespace testsupport
