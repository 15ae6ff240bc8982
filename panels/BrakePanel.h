#pragma once
// Channel panel of the auxiliary brake and rear light: the two levels, the flashing mode and its hint.
#include "panels/BrakeModes.h"
#include "panels/LevelRow.h"
#include "panels/PanelBase.h"

#include <memory>

/// The brake panel of a standard controller (role id ID_BRAKEPANEL).
class BrakePanel : public PanelBase {
public:
    /// Title.
    static const long ID_STATICTEXT3;
    /// Fuse-warning picture.
    static const long ID_STATICBITMAP14;
    /// Fuse button.
    static const long ID_CUSTOMBUTTON;
    /// Info button.
    static const long ID_INFOBUTTON;
    /// Header band.
    static const long ID_HEADERPANEL;
    /// Brake picture.
    static const long ID_STATICBITMAP7;
    /// Rear icon, slider, value label and caption.
    static const long ID_STATICBITMAP10, ID_TAILSLIDER, ID_STATICTEXT59, ID_STATICTEXT52;
    /// Brake icon, slider, value label and caption.
    static const long ID_STATICBITMAP13, ID_BRAKESLIDER, ID_STATICTEXT60, ID_STATICTEXT53;
    /// Mode buttons and captions, modes 0 to 4.
    static const long ID_CUSTOMRADIO4, ID_STATICTEXT63, ID_CUSTOMRADIO1, ID_STATICTEXT41, ID_CUSTOMRADIO2,
        ID_STATICTEXT42, ID_CUSTOMRADIO3, ID_STATICTEXT61, ID_CUSTOMRADIO5, ID_STATICTEXT6;

    /// Builds the panel in parent (the main window's scrolled list); id, position and size are not used.
    BrakePanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

    /// Shows rear and brake percent and the flashing mode, stores the fuse-menu selector; writes nothing.
    void SetValues(int tailPercent, int brakePercent, int mode, int fuseMenuSelector);
    /// The hint line from the stored mode and speed threshold.
    void UpdateModeHint();
    /// Offers modes 1 to 4.
    void EnableFlashingModes() { modes->EnableModes(); }
    /// Greys modes 1 to 4 and selects "No flashing".
    void DisableFlashingModes() { modes->DisableModes(); }

    /// The rear row.
    LevelRow& GetTailRow() { return *tail; }
    /// The brake row.
    LevelRow& GetBrakeRow() { return *brake; }
    /// The mode column.
    BrakeModes& GetModes() { return *modes; }
    /// The hint line.
    wxStaticText* GetHint() const { return hint; }

private:
    void OnTailSlider(wxCommandEvent& event);
    void OnBrakeSlider(wxCommandEvent& event);
    void OnModeButton(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnSliderMouseWheel(wxMouseEvent& event);

    std::unique_ptr<LevelRow> tail;
    std::unique_ptr<LevelRow> brake;
    std::unique_ptr<BrakeModes> modes;
    wxStaticText* hint = nullptr;
};
