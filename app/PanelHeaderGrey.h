// The one grey of the channel panels' header parts.
#pragma once
#include <wx/colour.h>

/// The grey of the channel panels' header bands and info buttons, and of the reseller panels' circuit boxes.
inline wxColour PanelHeaderGrey()
{
    return wxColour(164, 164, 164);
}
