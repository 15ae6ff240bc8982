// The status banner's window, texts, thresholds and hysteresis.
#include "app/StatusBanner.h"

#include "app/FitPanel.h"

#include <utility>
#include <wx/font.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/window.h>

namespace {

/// A panel of text only: with nothing to operate it would take the keyboard focus itself, and Tab would stop on it.
class TextOnlyPanel : public wxPanel {
public:
    using wxPanel::wxPanel;
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }
};

} // namespace

StatusBanner::StatusBanner(wxWindow* parent, long panelId, long textId, std::function<void()> relayout)
    : relayout(std::move(relayout))
{
    panel = new TextOnlyPanel(parent, panelId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxT("ID_PANEL3"));
    panel->SetBackgroundColour(wxColour(255, 242, 0));
    panel->SetFont(wxFont(13, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    auto* column = new wxBoxSizer(wxVERTICAL);
    text = new wxStaticText(panel, textId, _("Waiting for connection..."), wxDefaultPosition, wxDefaultSize, 0,
                            wxT("ID_STATICTEXT65"));
    text->SetFont(panel->GetFont()); // measured in the banner's font from the start
    text->SetForegroundColour(*wxBLACK);
    HoldTextHeight();
    column->Add(text, 0, wxALL | wxALIGN_CENTER, 5);
    FitPanel(panel, column);
}

void StatusBanner::Update(bool connected, uint32_t canbus, uint32_t battery)
{
    wxString line;
    bool show = true;
    if (!connected)
        line = wxT("Device not connected. Please connect the USB cable. ");
    else if (canbus <= 999)
        line = wxT("No CANBUS connection detected. Please turn on ignition or check the connection");
    else if (battery <= 999)
        line = wxT("Device not connected to battery. Please check connection and physical fuse.");
    else if (battery <= 10999)
        line = wxString::Format(wxT("Low battery voltage detected. (%.1fV)"), static_cast<float>(battery) / 1000.0f);
    else
        show = false;

    if (show) {
        SetText(line);
        SetShown(true);
    } else if (battery >= 11501) {
        SetShown(false);
    }
    // From 11000 to 11500 mV the banner keeps its state, so it does not flap around one threshold.
}

void StatusBanner::SetText(const wxString& line)
{
    // Setting an unchanged label every tick would only make the banner flicker.
    if (text->GetLabel() == line)
        return;
    text->SetLabel(line);
    HoldTextHeight();
    // Text is measured for real only once the window is on screen: a banner fitted before that may be too low
    // for its text.
    wxSizer* sizer = panel->GetSizer();
    if (panel->IsShown() && sizer->GetMinSize().y > panel->GetSize().y) {
        sizer->SetSizeHints(panel);
        relayout();
    }
    panel->Layout(); // centres the new text
}

void StatusBanner::HoldTextHeight()
{
    // Until the window is first on the screen the toolkit measures the label in its default font, and the banner
    // set before the first show would be too low for its text: the font's own measure holds either way.
    text->SetMinSize(wxSize(wxDefaultCoord, text->GetTextExtent(text->GetLabel()).y));
}

void StatusBanner::SetShown(bool shown)
{
    if (panel->IsShown() == shown)
        return;
    panel->Show(shown);
    relayout();
    wxGetTopLevelParent(panel)->Refresh();
}

void StatusBanner::ShowProductLook(bool reseller)
{
    if (reseller) {
        panel->SetBackgroundColour(wxColour(255, 242, 0));
        text->SetForegroundColour(wxColour(0, 0, 0));
    } else {
        panel->SetBackgroundColour(wxColour(255, 106, 33));
        text->SetForegroundColour(wxColour(255, 255, 255));
    }
}

bool StatusBanner::IsShown() const
{
    return panel->IsShown();
}

wxString StatusBanner::GetText() const
{
    return text->GetLabel();
}
