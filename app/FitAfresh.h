// Fitting a window tree again from what its texts measure now.
#pragma once

class wxWindow;

/// Fits every window with a sizer under window again, innermost first, as each was fitted when it was built, from
/// what its texts measure now.
void FitAfresh(wxWindow* window);
