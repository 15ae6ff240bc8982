#pragma once
// Pieces the reseller panels share: the grey boxes of the two-wire and over-ride switches, the intensity lines,
// the white header caption and the closing help paragraphs.
#include <wx/string.h>

class LevelRow;
class wxBitmapToggleButton;
class wxColour;
class wxPanel;
class wxSizer;
class wxStaticText;
class wxWindow;

/// Window ids and names of a grey box: its white holder, the caps, the grey middle and what it holds.
struct CircuitBoxSetup {
    long holderId;            ///< white holder panel
    const char* holderName;   ///< its window name
    long leftId;              ///< left cap picture
    const char* leftName;     ///< its window name
    long innerId;             ///< grey middle panel
    const char* innerName;    ///< its window name
    long toggleId;            ///< the switch
    const char* toggleName;   ///< its window name
    bool pressed;             ///< the switch's designer state
    long titleId;             ///< title text
    const char* titleName;    ///< its window name
    const char* title;        ///< title, looked up in the catalog
    long subtitleId;          ///< subtitle text
    const char* subtitleName; ///< its window name
    const char* subtitle;     ///< subtitle, looked up in the catalog
    long rightId;             ///< right cap picture
    const char* rightName;    ///< its window name
};

/// A built grey box.
struct CircuitBox {
    wxPanel* holder;              ///< white holder, to be added to the panel's layout
    wxPanel* inner;               ///< grey middle
    wxBitmapToggleButton* toggle; ///< the switch
    wxStaticText* subtitle;       ///< the small subtitle
};

/// Builds a box in parent: caps "SCO_box_left" and "SCO_box_right", a grey middle with the switch
/// ("sco_off_bitmap" / "sco_on_bitmap") beside its title above its subtitle (Arial 11 point), all texts white.
CircuitBox CreateCircuitBox(wxWindow* parent, const CircuitBoxSetup& setup);
/// Gives the box's middle and its switch this colour.
void SetCircuitBoxColour(const CircuitBox& box, const wxColour& colour);

/// A white header caption.
wxStaticText* CreateHeaderCaption(wxWindow* header, long id, const wxString& text, const wxString& name);

/// A small caption over a level's slider.
wxStaticText* CreateIntensityCaption(wxWindow* parent, long id, const wxString& text, const wxString& name);

/// A line of a level: its icon, its caption above its slider, and its value label; all centred unless the
/// value label is to sit without border (only vertically centred).
wxSizer* IntensityLine(LevelRow& row, wxStaticText* caption, bool valueWithoutBorder = false);

/// The help paragraph on the simple-circuit over-ride, as the reseller panels show it.
wxString ResellerOverrideHelp();
/// The closing help paragraph on the circuit's electronic fuse.
wxString ResellerFuseHelp();
