#pragma once
// Channel panel of the auxiliary horn: whether it sounds with the vehicle's horn button.
#include "panels/PanelBase.h"

class wxBitmapToggleButton;

/// The horn panel of a standard controller (role id ID_HORNPANEL).
class HornPanel : public PanelBase {
public:
    /// Title.
    static const long ID_STATICTEXT5;
    /// Fuse-warning picture.
    static const long ID_STATICBITMAP16;
    /// Fuse button.
    static const long ID_CUSTOMBUTTON;
    /// Info button.
    static const long ID_INFOBUTTON;
    /// Header band.
    static const long ID_HEADERPANEL;
    /// Horn picture.
    static const long ID_STATICBITMAP9;
    /// "Horn enabled" toggle.
    static const long ID_TOGGLEBUTTON6;
    /// Its caption.
    static const long ID_STATICTEXT1;

    /// Builds the panel in parent (the main window's scrolled list); id, position and size are not used.
    HornPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

    /// Shows the horn switch and stores the fuse-menu selector; writes nothing.
    void SetValues(bool enabled, int fuseMenuSelector);

    /// The "Horn enabled" toggle.
    wxBitmapToggleButton* GetEnableToggle() const { return enableToggle; }

private:
    void OnEnableToggle(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);

    wxBitmapToggleButton* enableToggle = nullptr;
};
