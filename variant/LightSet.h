#pragma once
// The body of a reseller light-set panel: four beam levels, four options, the two-wire dimming switch and the
// simple-circuit over-ride, with their rules. Both light-set panels hold one.
#include "panels/BandText.h"
#include "panels/LevelRow.h"
#include "variant/ResellerParts.h"

#include <functional>
#include <memory>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

class wxBitmapToggleButton;
class wxCommandEvent;
class wxMouseEvent;
class wxWindow;
namespace DevConfig {
class DeviceConfiguration;
}

/// Ids of the windows of one light-set panel class, made at start-up in creation order.
struct LightSetIds {
    /// The ids of a level line.
    struct Line {
        long icon, caption, slider, value;
    };
    /// The ids of a grey box.
    struct Box {
        long holder, left, inner, toggle, title, subtitle, right;
    };
    long header, title, caption, warning, fuseButton, info;
    long highPicture;
    Line highDay, highNight;
    long lowPicture;
    Line lowDay, lowNight;
    long optionToggles[4], optionCaptions[4];
    Box twoWire, overrideBox;
};

/// Takes the 46 ids of a light-set panel class from the toolkit's id generator.
LightSetIds NewLightSetIds();

/// What tells the two light-set panels apart.
struct LightSetSpec {
    int set;             ///< light set of every configuration call
    int channel;         ///< device channel of the over-ride
    const char* setWord; ///< yellow word after the title
    const char* caption; ///< circuit caption of the header
    bool twoWireHelp;    ///< whether the help explains two-wire dimming
};

/// What the body needs of its panel.
struct LightSetHooks {
    std::function<std::shared_ptr<DevConfig::DeviceConfiguration>()> config; ///< the current configuration
    std::function<void()> post;                                              ///< queues the settings change
    std::function<void(const wxString&)> help;                               ///< shows the help box
};

/// The controls and rules of one light circuit. The windows belong to the panel.
class LightSet {
public:
    /// The four levels, in BrightnessKind order.
    enum Level { LOW_DAY, LOW_NIGHT, HIGH_DAY, HIGH_NIGHT, LEVELS };

    /// Adds the title's yellow set word and the circuit caption to the header row.
    static void AddHeaderMiddle(wxPanel* header, wxSizer* headerRow, const LightSetIds& ids, const LightSetSpec& spec);
    /// Builds the body in panel.
    LightSet(wxPanel* panel, const LightSetIds& ids, const LightSetSpec& spec, LightSetHooks hooks);

    /// Adds the body to the panel's sizer.
    void AddBody(wxSizer* panelSizer);
    /// Attaches the handlers on the panel and the sliders' wheel.
    void AttachHandlers();
    /// Gives the over-ride box the main window's header colour.
    void FinishLook(const wxColour& headerColour);

    /// Shows a light set (percent levels, options, two-wire dimming, over-ride); writes nothing.
    void SetValues(int lowDay, int lowNight, int highDay, int highNight, bool offWithTurnSignal, bool strobeWithHorn,
                   bool strobeOnFlashToPass, bool inverseHazardFlashing, bool twoWireDimming, bool circuitOverride);
    /// The over-ride look: twenty controls greyed, icons off.
    void DisableCircuitControls();
    /// The normal look: the twenty controls usable, icons of sliders above 0 on.
    void EnableCircuitControls();

    /// A level.
    LevelRow& GetLevel(Level level) { return *levels[level]; }
    /// Option switch 0 to 3 (turn signal, horn, flash to pass, hazards).
    wxBitmapToggleButton* GetOptionToggle(int option) const { return optionToggles[option]; }
    /// The two-wire dimming switch.
    wxBitmapToggleButton* GetTwoWireToggle() const { return twoWireBox.toggle; }
    /// The over-ride switch.
    wxBitmapToggleButton* GetOverrideToggle() const { return overrideBox.toggle; }

private:
    void OnLevelSlider(wxCommandEvent& event);
    void OnOptionToggle(wxCommandEvent& event);
    void OnTwoWireDimmingToggle(wxCommandEvent& event);
    void OnCircuitOverrideToggle(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnSliderMouseWheel(wxMouseEvent& event);
    wxSizer* BeamBlock(long pictureId, const char* pictureName, const char* image, Level day, Level night);
    void WriteOptions(DevConfig::DeviceConfiguration& config);
    void EnableCircuit(bool enabled);

    wxPanel* panel;
    LightSetIds ids;
    LightSetSpec spec;
    LightSetHooks hooks;
    std::unique_ptr<LevelRow> levels[LEVELS];
    wxStaticText* levelCaptions[LEVELS] = {};
    wxBitmapToggleButton* optionToggles[4] = {};
    wxStaticText* optionCaptions[4] = {};
    CircuitBox twoWireBox{};
    CircuitBox overrideBox{};
    wxSizer* body = nullptr;
    std::unique_ptr<BandText> caption;
};

/// Builds a light-set panel: window, header band, body, handlers, the base's last steps. Each light-set panel
/// class names it a friend, as it uses the base's construction steps.
template <class Panel>
std::unique_ptr<LightSet> BuildLightSetPanel(Panel& panel, wxWindow* parent, wxWindowID id, const wxString& name,
                                             const LightSetIds& ids, const LightSetSpec& spec, int role)
{
    wxPanel* header = nullptr;
    wxBoxSizer* panelSizer = panel.CreatePanelWithHeader(
        parent, id, name,
        {ids.header, ids.title, _("Auxiliary Light Set"), wxT("ID_STATICTEXT2"), 0, ids.warning,
         wxT("ID_STATICBITMAP12"), ids.fuseButton, ids.info, wxT("infobutton"), wxT("infobutton_hover"), 16},
        [&](wxPanel* band, wxBoxSizer* row) { LightSet::AddHeaderMiddle(band, row, ids, spec); }, header);
    auto lightSet =
        std::make_unique<LightSet>(&panel, ids, spec,
                                   LightSetHooks{[&panel] { return panel.Config(); }, [&panel] { panel.PostChange(); },
                                                 [&panel](const wxString& text) { panel.ShowHelp(text); }});
    lightSet->AddBody(panelSizer);
    panel.SetPanelSizer(panelSizer);

    lightSet->AttachHandlers();
    panel.FinishConstruction(parent, role, header);
    lightSet->FinishLook(header->GetBackgroundColour()); // the main window's header colour by now
    return lightSet;
}
