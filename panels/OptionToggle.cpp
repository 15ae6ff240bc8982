/*
 * Helpers shared by the channel panels: building a bitmap option toggle and its caption row,
 * reading the live left-button state, and writing one of four light options of a light set by its
 * option number.
 */
#include "panels/OptionToggle.h"

#include "app/config/DeviceConfiguration.h"
#include "platform/ImageLoader.h"

#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>
#include <wx/utils.h>

wxBitmapToggleButton* CreateOptionToggle(wxWindow* parent, long id, const wxString& name, bool pressed,
                                         const wxString& offImage, const wxString& onImage, const wxSize& size)
{
    auto* toggle = new wxBitmapToggleButton(parent, id, platform::LoadImage(offImage), wxDefaultPosition,
                                            size, wxBORDER_NONE, wxDefaultValidator, name);
    // The off image is the normal label and the on image the pressed one, so the picture follows
    // the toggle's value.
    toggle->SetBitmapPressed(platform::LoadImage(onImage));
    toggle->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    toggle->SetValue(pressed);
    // A switch toggled from the keyboard keeps its old picture until something else redraws it; once every
    // handler has run, it is shown again with the state it ended in.
    toggle->Bind(wxEVT_TOGGLEBUTTON, [toggle](wxCommandEvent& event) {
        // Skipped so that the panel's own toggle handlers still receive the event.
        event.Skip();
        toggle->CallAfter([toggle] {
            // Setting each bitmap back to itself forces the redraw.
            toggle->SetBitmapLabel(toggle->GetBitmapLabel());
            toggle->SetBitmapPressed(toggle->GetBitmapPressed());
        });
    });
    return toggle;
}

wxStaticText* CreateCaption(wxWindow* parent, long id, const wxString& text, const wxString& name)
{
    return new wxStaticText(parent, id, text, wxDefaultPosition, wxDefaultSize, 0, name);
}

wxSizer* AddOptionRow(wxSizer* column, wxWindow* toggle, wxWindow* caption, int borderFlags, int border)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(toggle, 0, wxALIGN_CENTER_VERTICAL, 0);
    row->Add(caption, 1, wxLEFT | wxALIGN_CENTER_VERTICAL, 5);
    column->Add(row, 0, wxEXPAND | borderFlags, border);
    return row;
}

bool LeftButtonHeld()
{
    // Reads the mouse state at the moment of the call, not a state stored in an event.
    return wxGetMouseState().LeftIsDown();
}

void SetLightOption(DevConfig::DeviceConfiguration& config, int set, int option, bool on)
{
    switch (option) {
    case 0:
        config.SetOffWithTurnSignal(set, on);
        break;
    case 1:
        config.SetStrobeWithHorn(set, on);
        break;
    case 2:
        config.SetStrobeOnFlashToPass(set, on);
        break;
    case 3:
        config.SetInverseHazardFlashing(set, on);
        break;
    // Any option number outside 0 to 3 changes nothing.
    default:
        break;
    }
}
