// Fitting a window tree again from what its texts measure now.
#include "app/FitAfresh.h"

#include <wx/sizer.h>
#include <wx/window.h>

void FitAfresh(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren())
        if (!child->IsTopLevel())
            FitAfresh(child);
    window->InvalidateBestSize();
    if (wxSizer* sizer = window->GetSizer())
        sizer->SetSizeHints(window);
}
