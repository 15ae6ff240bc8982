#include "app/PreferredFont.h"

#include <wx/arrstr.h>
#include <wx/fontenum.h>

wxFont PreferredFont(int points)
{
    // Exact, case-sensitive names, read each time a window is built.
    wxString face;
    const wxArrayString faces = wxFontEnumerator::GetFacenames();
    if (faces.Index(wxT("Lucida Grande")) != wxNOT_FOUND)
        face = wxT("Lucida Grande");
    else if (faces.Index(wxT("Arial")) != wxNOT_FOUND)
        face = wxT("Arial");
    return wxFont(points, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, face);
}
