#pragma once
// Mouse wheel over a panel's slider: the list of panels scrolls, the slider stays.

class wxMouseEvent;
class wxWindow;

/// Scrolls list (the main window's scrolled list of panels) by the wheel event's lines. The caller does not skip
/// the event, so the slider under the pointer does not move.
void ScrollListByWheel(wxWindow* list, const wxMouseEvent& event);
