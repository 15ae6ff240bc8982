#pragma once
// Channel panel of the auxiliary LED lights: four brightness levels, four light options and the 3-wire mode.
#include "panels/LevelRow.h"
#include "panels/PanelBase.h"

#include <memory>

class wxBitmapToggleButton;
class wxSizer;

/// The auxiliary-lights panel of a standard controller (role id ID_AUXLIGHTSPANEL); works on light set 0.
class AuxLightsPanel : public PanelBase {
public:
    /// Title.
    static const long ID_STATICTEXT2;
    /// Fuse-warning picture.
    static const long ID_STATICBITMAP12;
    /// Fuse button.
    static const long ID_CUSTOMBUTTON;
    /// Info button.
    static const long ID_INFOBUTTON;
    /// Header band.
    static const long ID_HEADERPANEL;
    /// Low-beam picture.
    static const long ID_STATICBITMAP5;
    /// Low-beam day icon, slider and label.
    static const long ID_STATICBITMAP1, ID_SLIDER1, ID_STATICTEXT43;
    /// Low-beam night icon, slider and label.
    static const long ID_STATICBITMAP2, ID_SLIDER2, ID_STATICTEXT48;
    /// High-beam picture.
    static const long ID_STATICBITMAP6;
    /// High-beam day icon, slider and label.
    static const long ID_STATICBITMAP3, ID_SLIDER3, ID_STATICTEXT49;
    /// High-beam night icon, slider and label.
    static const long ID_STATICBITMAP4, ID_SLIDER4, ID_STATICTEXT50;
    /// Option toggles and their captions.
    static const long ID_TOGGLEBUTTON1, ID_STATICTEXT55, ID_TOGGLEBUTTON2, ID_STATICTEXT56, ID_TOGGLEBUTTON3,
        ID_STATICTEXT57, ID_TOGGLEBUTTON4, ID_STATICTEXT58;
    /// 3-wire toggle and its caption.
    static const long ID_TOGGLEBUTTONTHREEWIRE, ID_STATICTEXT16;

    /// The four levels, in BrightnessKind order: low day, low night, high day, high night.
    enum Level { LOW_DAY, LOW_NIGHT, HIGH_DAY, HIGH_NIGHT, LEVELS };

    /// Builds the panel in parent (the main window's scrolled list); id, position and size are not used.
    AuxLightsPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

    /// Shows a configuration (percent levels, options, 3-wire mode) and stores the fuse-menu selector; removes
    /// the 3-wire row unless the product is a three-wire model; writes nothing.
    void SetValues(int lowBeamDay, int lowBeamNight, int highBeamDay, int highBeamNight, bool offWithTurnSignal,
                   bool strobeWithHorn, bool strobeOnFlashToPass, bool inverseHazardFlashing, bool threeWireMode,
                   int fuseMenuSelector);

    /// A level row.
    LevelRow& GetLevel(Level level) { return *levels[level]; }
    /// Option toggle 0 to 3 (turn signal, horn, flash to pass, hazards).
    wxBitmapToggleButton* GetOptionToggle(int option) const { return optionToggles[option]; }
    /// The 3-wire toggle; null once its row was removed.
    wxBitmapToggleButton* GetThreeWireToggle() const { return threeWireToggle; }

private:
    void OnLevelSlider(wxCommandEvent& event);
    void OnOptionToggle(wxCommandEvent& event);
    void OnThreeWireModeToggle(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnSliderMouseWheel(wxMouseEvent& event);
    wxSizer* BuildBeamPart(long pictureId, const char* pictureName, const char* image, Level day, Level night);

    std::unique_ptr<LevelRow> levels[LEVELS];
    wxBitmapToggleButton* optionToggles[4] = {};
    wxBitmapToggleButton* threeWireToggle = nullptr;
    wxWindow* threeWireCaption = nullptr;
    wxSizer* optionsColumn = nullptr;
    wxSizer* threeWireRow = nullptr;
};
