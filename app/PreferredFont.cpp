// The dialogs' face, chosen from the system's face names.
#include "app/PreferredFont.h"

#include <wx/fontenum.h>

wxString PreferredFace(const wxArrayString& faces)
{
    // Liberation Sans draws the designer's layout where Arial itself is missing (a Linux machine).
    for (const wxString face : {wxT("Lucida Grande"), wxT("Arial"), wxT("Liberation Sans")})
        if (faces.Index(face, true) != wxNOT_FOUND)
            return face;
    return wxString();
}

wxFont PreferredFont(int points)
{
    // Read each time a window is built.
    const wxString face = PreferredFace(wxFontEnumerator::GetFacenames());
    return wxFont(points, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, face);
}
