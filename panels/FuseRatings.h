#pragma once
// The fuse ratings a panel offers and the fuse-button labels that name them.
#include <cstddef>
#include <wx/string.h>

/// One fuse choice: its menu text, its button label and the amperes written (7.5 A travels as 8).
struct FuseRating {
    const char* menuText; ///< menu item, looked up in the catalog
    const char* label;    ///< fuse-button label, shown as written
    unsigned int amps;    ///< value handed to the main window's fuse writer
};

/// Number of fuse choices of the large menu; the small menu offers the first kSmallFuseChoices.
constexpr std::size_t kFuseChoices = 10;
/// Number of fuse choices of the small menu (channels 2 and 3).
constexpr std::size_t kSmallFuseChoices = 4;

/// The ten fuse choices, 1 A to 25 A.
const FuseRating (&FuseRatings())[kFuseChoices];

/// The label of a rating value; "Fuse: 2 Amps" for a value that is not a choice.
wxString FuseLabel(unsigned int amps);
