#pragma once
// Reseller channel panel of the auxiliary horn circuit (device channel 1): the horn switch and the
// simple-circuit over-ride.
#include "panels/PanelBase.h"
#include "variant/ResellerParts.h"

class wxBitmapToggleButton;

/// The reseller's horn panel (role id ID_VESTORHORNPANEL).
class VestorHornPanel : public PanelBase {
public:
    /// Builds the panel in parent (the main window's scrolled list) with the given id; position and size are not
    /// used.
    VestorHornPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

    /// Shows the horn switch and the over-ride of channel 1, stores the fuse-menu selector; writes nothing.
    void SetValues(bool hornEnabled, bool circuitOverride, int fuseMenuSelector);
    /// The over-ride look: the horn switch and its caption greyed.
    void DisableCircuitControls();
    /// The normal look: the horn switch usable, showing the stored setting.
    void EnableCircuitControls();

    /// The "Horn enabled" switch.
    wxBitmapToggleButton* GetEnableToggle() const { return enableToggle; }
    /// The over-ride switch.
    wxBitmapToggleButton* GetOverrideToggle() const { return overrideBox.toggle; }

private:
    void OnHornEnabledToggle(wxCommandEvent& event);
    void OnCircuitOverrideToggle(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);

    wxBitmapToggleButton* enableToggle = nullptr;
    wxWindow* enableCaption = nullptr;
    CircuitBox overrideBox{};
};
