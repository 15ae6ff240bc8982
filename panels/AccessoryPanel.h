#pragma once
// Channel panel of the accessory (ignition) supply: on or off, and how long it stays on after the ignition.
#include "panels/LevelRow.h"
#include "panels/PanelBase.h"

#include <memory>

class wxBitmapToggleButton;

/// The accessory panel of a standard controller (role id ID_ACCESSORYPANEL).
class AccessoryPanel : public PanelBase {
public:
    /// Title.
    static const long ID_STATICTEXT4;
    /// Fuse-warning picture.
    static const long ID_STATICBITMAP15;
    /// Fuse button.
    static const long ID_CUSTOMBUTTON;
    /// Info button.
    static const long ID_INFOBUTTON;
    /// Header band.
    static const long ID_HEADERPANEL;
    /// Accessory picture.
    static const long ID_STATICBITMAP8;
    /// Timer icon.
    static const long ID_STATICBITMAP11;
    /// Time-out slider, 0 to 30 s.
    static const long ID_SLIDER7;
    /// Time-out value label.
    static const long ID_STATICTEXT51;
    /// Caption "Time-out".
    static const long ID_STATICTEXT70;
    /// "Accessory Power" toggle.
    static const long ID_TOGGLEBUTTON5;
    /// Its caption.
    static const long ID_STATICTEXT54;

    /// Builds the panel in parent (the main window's scrolled list); id, position and size are not used.
    AccessoryPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

    /// Shows the time-out (seconds) and the switch, stores the fuse-menu selector; writes nothing.
    void SetValues(int timeoutSeconds, bool enabled, int fuseMenuSelector);

    /// The time-out row.
    LevelRow& GetTimeoutRow() { return *timeout; }
    /// The "Accessory Power" toggle.
    wxBitmapToggleButton* GetEnableToggle() const { return enableToggle; }

private:
    void OnTimeoutSlider(wxCommandEvent& event);
    void OnEnableToggle(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnSliderMouseWheel(wxMouseEvent& event);

    std::unique_ptr<LevelRow> timeout;
    wxBitmapToggleButton* enableToggle = nullptr;
};
