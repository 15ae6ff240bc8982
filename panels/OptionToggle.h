#pragma once
// The option switch of the channel panels and the guard of their handlers against a held mouse button.
#include <wx/gdicmn.h>
#include <wx/string.h>

namespace DevConfig {
class DeviceConfiguration;
}
class wxBitmapToggleButton;
class wxSizer;
class wxStaticText;
class wxWindow;

/// A 53 x 32 borderless bitmap toggle on the system window colour; pressed shows onImage.
wxBitmapToggleButton* CreateOptionToggle(wxWindow* parent, long id, const wxString& name, bool pressed,
                                         const wxString& offImage = wxT("toggle_off_bitmap"),
                                         const wxString& onImage = wxT("toggle_on_bitmap"),
                                         const wxSize& size = wxSize(53, 32));
/// A caption beside a toggle.
wxStaticText* CreateCaption(wxWindow* parent, long id, const wxString& text, const wxString& name);
/// Adds a row of a toggle and its caption (which takes the free width) to column with the given border flags.
wxSizer* AddOptionRow(wxSizer* column, wxWindow* toggle, wxWindow* caption, int borderFlags, int border = 10);

/// True while the left mouse button is down: toggle handlers then write nothing.
bool LeftButtonHeld();

/// Stores light option `option` (0 off with turn signal, 1 strobe with horn, 2 strobe on flash-to-pass, 3 inverse
/// hazard flashing) of light set `set`, as the lights panels' four toggles do.
void SetLightOption(DevConfig::DeviceConfiguration& config, int set, int option, bool on);
