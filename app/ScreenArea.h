// What of the screen a window may take: the work area of the screen it is on.
#pragma once
#include <optional>
#include <wx/gdicmn.h>

class wxWindow;

/// The work area of the screen the window is on: the screen less the desktop's own panels.
wxRect WorkArea(const wxWindow& window);

/// How many pixels a dialog whose sizer needs contentHeight lacks on its screen, counting what a window manager
/// adds (caption bar, border); 0 or less when it fits.
int HeightOverScreen(const wxWindow& dialog, int contentHeight);

/// For a dialog whose sizer needs contentHeight and holds a scrolled part of size whole: when the dialog is too tall
/// for its screen, the part's new minimum size (its height less what the dialog lacks, but never below a few lines;
/// its width plus the toolkit's vertical scroll bar). Empty when the dialog fits.
std::optional<wxSize> ShrunkToScreen(const wxWindow& dialog, const wxSize& whole, int contentHeight);

/// Moves a top-level window that reaches past the work area back onto it, as far as its size allows.
void KeepOnScreen(wxWindow& window);
