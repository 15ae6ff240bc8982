#pragma once
// One level of a channel panel: its on/off icon, its slider and its value label.
#include <wx/string.h>

class wxSizer;
class wxSlider;
class wxStaticBitmap;
class wxStaticText;
class wxWindow;

/// What a level row is made of and how it shows its value.
struct LevelRowSetup {
    long iconId;             ///< icon window id
    const char* iconName;    ///< icon window name
    const char* onImage;     ///< icon image while the level is above 0
    const char* offImage;    ///< icon image at 0
    bool iconStartsOn;       ///< the designer's image before any value is shown
    long sliderId;           ///< slider window id
    const char* sliderName;  ///< slider window name
    int maximum;             ///< last slider position
    int initial;             ///< the designer's position
    long valueId;            ///< value label window id
    const char* valueName;   ///< value label window name
    int valueWidth;          ///< fixed width of the right-aligned value label
    int factor;              ///< stored unit per slider position (10 for percent, 1 for seconds)
    const char* valueFormat; ///< label format of a value ("%i %%", "%i s")
};

/// The three windows of a level and the steps every slider handler shares. The windows belong to the parent.
class LevelRow {
public:
    /// Creates the icon, the slider (200 wide, ticks every position) and the value label in parent.
    LevelRow(wxWindow* parent, const LevelRowSetup& setup);

    /// The value of the slider's position in the stored unit.
    int SliderValue() const;
    /// Slider at stored / factor (truncated) and the stored value itself in the label.
    void ShowStored(int stored);
    /// The label shows a value.
    void ShowValue(int value);
    /// The icon shows its on or off image.
    void ShowIcon(bool on);
    /// The icon rule of a slider move: off at 0; on only when the stored value was 0; else unchanged.
    void FollowIcon(int value, int stored);
    /// A row of icon, slider and a column of the value label above a small caption (made here in parent).
    wxSizer* LineWithCaption(wxWindow* parent, long captionId, const wxString& caption, const wxString& captionName);
    /// The shared slider steps: false when the slider's value equals stored (nothing shown); otherwise the label
    /// and icon follow the new value and true is returned.
    bool Moved(int stored);
    /// Width of the label's widest value, unit included.
    int WidestValue() const { return widestValue; }

    wxStaticBitmap* icon; ///< on/off icon
    wxSlider* slider;     ///< the level's slider
    wxStaticText* value;  ///< value label

private:
    LevelRowSetup setup;
    int widestValue = 0;
};
