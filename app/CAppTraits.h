#pragma once
#include <wx/apptrait.h>

/// Traits of the application: the toolkit makes no log target of its own, so every record goes to the log file.
class CAppTraits : public wxGUIAppTraits {
public:
    /// No log target: no log windows or boxes.
    wxLog* CreateLogTarget() override;
};
