// Fitting a panel of the main window to its content.
#pragma once

class wxPanel;
class wxSizer;

/// Gives a panel its sizer and fits it to the content.
void FitPanel(wxPanel* panel, wxSizer* sizer);
