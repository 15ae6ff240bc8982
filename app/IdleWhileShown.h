#pragma once
// Keeps a hidden window that lives for the whole run out of the toolkit's idle walk.
#include <wx/event.h>

/// A window class whose idle processing (its own and its children's) runs only while it is shown. The toolkit
/// walks every window on each idle pass, hidden ones included, and a dialog with a parent is walked twice: as a
/// child of its parent and as a top-level window.
template <class Window>
class IdleWhileShown : public Window {
public:
    using Window::Window;

    /// The toolkit's idle processing while shown; nothing while hidden.
    bool SendIdleEvents(wxIdleEvent& event) override { return this->IsShown() && Window::SendIdleEvents(event); }
};
