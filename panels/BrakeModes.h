#pragma once
// The brake light's rear and brake levels and its five flashing modes: the push and pull of the two sliders,
// the equal-levels rule, the mode buttons and the hint line. Shared by the brake panels.
#include <functional>
#include <memory>
#include <wx/string.h>

class BandText;
class LevelRow;
class wxBitmapToggleButton;
class wxCommandEvent;
class wxSizer;
class wxStaticText;
class wxWindow;
namespace DevConfig {
class DeviceConfiguration;
}

/// Number of flashing modes (BrakeFlashingMode 0 to 4).
constexpr int kBrakeModes = 5;

/// Windows of the mode column, in mode order 0 to 4.
struct BrakeModeSetup {
    long buttonIds[kBrakeModes];          ///< mode button ids
    const char* buttonNames[kBrakeModes]; ///< mode button window names
    long captionIds[kBrakeModes];         ///< caption ids
    const char* captionNames[kBrakeModes]; ///< caption window names
    const char* captions[kBrakeModes];    ///< caption texts, looked up in the catalog
};

/// The mode column and the level rules of one brake panel. The windows belong to the panel.
class BrakeModes {
public:
    /// Writes the configuration of the moment and posts the change.
    using Post = std::function<void()>;

    /// Creates the five mode buttons (24 x 24 radio images, mode 0 on) and their captions in panel.
    BrakeModes(wxWindow* panel, const BrakeModeSetup& setup);
    ~BrakeModes();

    /// Adds the five rows to column, each indented 18 pixels on both sides.
    void AddRows(wxSizer* column);
    /// The two level rows (rear, brake) and the hint line the rules work on; a panel without a hint line passes
    /// null.
    void Attach(LevelRow* tail, LevelRow* brake, wxStaticText* hint);

    /// Rear slider moved: pushes the brake slider up first when needed, writes tail, equal-levels rule.
    void TailMoved(DevConfig::DeviceConfiguration& config, const Post& post);
    /// Brake slider moved: pulls the rear slider down first when needed, writes brake, equal-levels rule.
    void BrakeMoved(DevConfig::DeviceConfiguration& config, const Post& post);
    /// A mode button event: stores its mode, or keeps the button on when it was clicked while on.
    void ModeClicked(wxCommandEvent& event, DevConfig::DeviceConfiguration& config, const Post& post);

    /// Shows stored levels and mode without writing (the looks of SetValues).
    void ShowValues(int tailPercent, int brakePercent, int mode, DevConfig::DeviceConfiguration& config);
    /// Hint line from the stored mode and speed threshold.
    void UpdateHint(DevConfig::DeviceConfiguration& config);
    /// Selects the button of a stored mode alone; a mode outside 0 to 4 selects none.
    void ShowMode(int mode);
    /// Modes 1 to 4 offered again (no button selected), hint hidden.
    void EnableModes();
    /// "No flashing" selected, modes 1 to 4 greyed, hint says why; writes nothing.
    void DisableModes();
    /// Whether modes 1 to 4 are offered.
    bool ModesEnabled() const { return modesEnabled; }
    /// Mode button 0 to 4.
    wxBitmapToggleButton* Button(int mode) const { return buttons[mode]; }
    /// Caption of mode 0 to 4.
    wxStaticText* Caption(int mode) const { return captions[mode]; }

private:
    void ShowHint(bool shown, const wxString& text = wxString());
    void ApplyEqualLevelsRule(DevConfig::DeviceConfiguration& config, bool storeFirst);

    wxWindow* panel;
    wxBitmapToggleButton* buttons[kBrakeModes] = {};
    wxStaticText* captions[kBrakeModes] = {};
    LevelRow* tail = nullptr;
    LevelRow* brake = nullptr;
    std::unique_ptr<BandText> hint;
    // Offered until a look says otherwise.
    bool modesEnabled = true;
};
