#pragma once
// The dialogs' text face: the system's look where it has it, a plain face otherwise.
#include <wx/font.h>

/// A normal font of the given size in "Lucida Grande" where the system has it, then "Arial", else the default face.
wxFont PreferredFont(int points);
