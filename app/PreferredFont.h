#pragma once
// The dialogs' text face: the system's look where it has it, a plain face otherwise.
#include <wx/arrstr.h>
#include <wx/font.h>

/// Of the face names given, "Lucida Grande", else "Arial", else "Liberation Sans" (Arial's metrics), compared
/// exactly; empty (the default face) when none of them is there.
wxString PreferredFace(const wxArrayString& faces);

/// A normal font of the given size in the preferred face of the system's faces.
wxFont PreferredFont(int points);
