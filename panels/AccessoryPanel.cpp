/*
 * Builds the accessory supply panel: a header band, a picture, a time-out row and an "Accessory
 * Power" toggle. SetValues only shows values handed in, while the slider and toggle handlers write
 * to the configuration from Config() and then call PostChange. Turning the supply off shows the
 * time-out as 0 and disables the slider but leaves the stored time-out as it is, so turning it on
 * again shows that stored value. Mouse-wheel turns over the slider scroll the parent list instead.
 */
#include "panels/AccessoryPanel.h"

#include "app/VandorFrame.h"
#include "app/config/DeviceConfiguration.h"
#include "panels/OptionToggle.h"
#include "panels/WheelForwarding.h"
#include "platform/ImageLoader.h"

#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

// Each id is taken from wxNewId during static initialisation, so it is unique within the process.
const long AccessoryPanel::ID_STATICTEXT4 = wxNewId();
const long AccessoryPanel::ID_STATICBITMAP15 = wxNewId();
const long AccessoryPanel::ID_CUSTOMBUTTON = wxNewId();
const long AccessoryPanel::ID_INFOBUTTON = wxNewId();
const long AccessoryPanel::ID_HEADERPANEL = wxNewId();
const long AccessoryPanel::ID_STATICBITMAP8 = wxNewId();
const long AccessoryPanel::ID_STATICBITMAP11 = wxNewId();
const long AccessoryPanel::ID_SLIDER7 = wxNewId();
const long AccessoryPanel::ID_STATICTEXT51 = wxNewId();
const long AccessoryPanel::ID_STATICTEXT70 = wxNewId();
const long AccessoryPanel::ID_TOGGLEBUTTON5 = wxNewId();
const long AccessoryPanel::ID_STATICTEXT54 = wxNewId();

AccessoryPanel::AccessoryPanel(wxWindow* parent, wxWindowID, const wxPoint&, const wxSize&)
{
    wxPanel* header = nullptr;
    // header receives the header panel, which is later passed to FinishConstruction with the
    // panel's role id.
    wxBoxSizer* panelSizer = CreatePanelWithHeader(
        parent, wxID_ANY, wxT("wxID_ANY"),
        {ID_HEADERPANEL, ID_STATICTEXT4, _("Accessory / Ignition Supply"), wxT("ID_STATICTEXT4"), 1, ID_STATICBITMAP15,
         wxT("ID_STATICBITMAP15"), ID_CUSTOMBUTTON, ID_INFOBUTTON, wxT("three_dots"), wxT("three_dots_hover")},
        [](wxPanel*, wxBoxSizer*) {}, header);

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxHORIZONTAL);
    left->Add(CreatePicture(ID_STATICBITMAP8, wxT("accessory_large"), wxT("ID_STATICBITMAP8")), 1,
              wxALL | wxALIGN_CENTER_VERTICAL, 5);
    timeout = std::make_unique<LevelRow>(this, LevelRowSetup{ID_STATICBITMAP11, "ID_STATICBITMAP11", "timer_on_bitmap",
                                                             "timer_off_bitmap", true, ID_SLIDER7, "ID_SLIDER7", 30, 10,
                                                             ID_STATICTEXT51, "ID_STATICTEXT51", 40, 1, "%i s"});
    // The caption and the time-out row share one sizer, which takes two parts of the width against
    // the picture's one.
    wxSizer* row = timeout->LineWithCaption(this, ID_STATICTEXT70, _("Time-out"), wxT("ID_STATICTEXT70"));
    left->Add(row, 2, wxALIGN_CENTER_VERTICAL, 0);
    body->Add(left, 3, wxEXPAND, 0);

    auto* options = new wxBoxSizer(wxVERTICAL);
    enableToggle = CreateOptionToggle(this, ID_TOGGLEBUTTON5, wxT("ID_TOGGLEBUTTON5"), true);
    AddOptionRow(options, enableToggle,
                 CreateCaption(this, ID_STATICTEXT54, _("Accessory Power"), wxT("ID_STATICTEXT54")), wxALL);
    body->Add(options, 2, wxALIGN_CENTER_VERTICAL, 0);
    panelSizer->Add(body, 1, wxEXPAND, 0);

    SetPanelSizer(panelSizer);

    Bind(wxEVT_SLIDER, &AccessoryPanel::OnTimeoutSlider, this, ID_SLIDER7);
    Bind(wxEVT_TOGGLEBUTTON, &AccessoryPanel::OnEnableToggle, this, ID_TOGGLEBUTTON5);
    Bind(wxEVT_MENU, &AccessoryPanel::OnHelp, this, ID_INFO);
    // Bound on the slider itself, so the wheel event reaches the handler before the slider can use
    // it to change its value.
    timeout->slider->Bind(wxEVT_MOUSEWHEEL, &AccessoryPanel::OnSliderMouseWheel, this);
    FinishConstruction(parent, VandorFrame::ID_ACCESSORYPANEL, header);
}

// A disabled supply hides the given time-out: SetValues(15, false, …) shows 0 and a disabled
// slider.
void AccessoryPanel::SetValues(int timeoutSeconds, bool enabled, int fuseMenuSelector)
{
    enableToggle->SetValue(enabled);
    if (enabled) {
        timeout->slider->SetValue(timeoutSeconds);
        timeout->slider->Enable();
        if (timeoutSeconds > 0)
            timeout->ShowIcon(true);
        timeout->ShowValue(timeoutSeconds);
    } else {
        timeout->ShowIcon(false);
        timeout->slider->SetValue(0);
        timeout->slider->Disable();
        timeout->ShowValue(0);
    }
    // The fuse-menu selector is stored for either state of the switch.
    SetFuseMenuSelector(fuseMenuSelector);
}

void AccessoryPanel::OnTimeoutSlider(wxCommandEvent&)
{
    auto config = Config();
    const int stored = config->GetAccessoryTimeout();
    // Nothing is written or posted when Moved reports no change against the stored time-out.
    if (!timeout->Moved(stored))
        return;
    config->SetAccessoryTimeout(timeout->SliderValue());
    PostChange();
}

void AccessoryPanel::OnEnableToggle(wxCommandEvent&)
{
    // While LeftButtonHeld is true the event is ignored, and neither the controls nor the
    // configuration change.
    if (LeftButtonHeld())
        return;
    auto config = Config();
    const int stored = config->GetAccessoryTimeout();
    // The stored time-out is read back here; the off branch never overwrites it. For example, 12 s
    // shows as 0 while off and as 12 again after switching back on.
    if (enableToggle->GetValue()) {
        timeout->slider->Enable();
        timeout->slider->SetValue(stored);
        timeout->ShowValue(stored);
        if (stored != 0)
            timeout->ShowIcon(true);
    } else {
        timeout->slider->SetValue(0);
        timeout->slider->Disable();
        timeout->ShowValue(0);
        timeout->ShowIcon(false);
    }
    // Only the switch state is written; the time-out in the configuration stays as it was in both
    // branches.
    config->SetAccessoryEnabled(enableToggle->GetValue());
    PostChange();
}

void AccessoryPanel::OnHelp(wxCommandEvent&)
{
    ShowHelp(wxString(wxT("Accessory / Ignition supply\n\n")) +
             wxT("If enabled the accessory output will turn on when ignition is turned on. ") +
             wxT("Additionally, the user can define a time for the accessory output to stay on after the ignition "
                 "has been turned off. ") +
             wxT("A value of 0s can be used for instant turn-off.\n") +
             wxT("\nThe accessory output is protected by electronic fuse with a value determined by the fuse "
                 "setting. This behaves like a normal automotive fuse but can be reset by turning ignition off and "
                 "on.\n"));
}

void AccessoryPanel::OnSliderMouseWheel(wxMouseEvent& event)
{
    // The event goes to the parent's list scrolling, so the slider's value does not change.
    ScrollListByWheel(GetParent(), event);
}
