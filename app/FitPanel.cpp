// Fitting a panel of the main window to its content.
#include "app/FitPanel.h"

#include <wx/panel.h>
#include <wx/sizer.h>

void FitPanel(wxPanel* panel, wxSizer* sizer)
{
    panel->SetSizer(sizer);
    sizer->Fit(panel);
    sizer->SetSizeHints(panel);
}
