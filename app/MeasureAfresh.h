// Fitting a window tree again from what its texts measure now.
#pragma once

class wxWindow;

/// Fits every window with a sizer under window again, innermost first, as each was fitted when it was built, from
/// what its texts measure now. False while a shown text still measures in the toolkit's default font instead of its
/// own, as texts do until the toolkit has styled their windows: a fit taken then must be taken again.
bool MeasureAfresh(wxWindow* window);
