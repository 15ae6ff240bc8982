// The "Extra settings" dialog: three sliders of the configuration and the restore of the factory defaults.
#include "panels/Advanced.h"

#include "app/AppIcon.h"
#include "app/EscapeCloses.h"
#include "app/PreferredFont.h"
#include "app/VandorFrame.h"
#include "app/wxCustomMenuButton.h"
#include "app/config/DeviceConfiguration.h"
#include "link/CLinkException.h"
#include "link/DeliveryWatch.h"
#include "platform/ImageLoader.h"
#include "util/IOException.h"

#include <wx/button.h>
#include <wx/icon.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace {

// Window ids, one per control, made at start-up.
const long ID_STATICBITMAP1 = wxNewId();
const long ID_SLIDER1 = wxNewId();
const long ID_STATICTEXT1 = wxNewId();
const long ID_STATICTEXT8 = wxNewId();
const long ID_SLIDER2 = wxNewId();
const long ID_STATICTEXT2 = wxNewId();
const long ID_STATICTEXT7 = wxNewId();
const long ID_STATICTEXT4 = wxNewId();
const long ID_SLIDER3 = wxNewId();
const long ID_STATICTEXT3 = wxNewId();
const long ID_BUTTON2 = wxNewId();
const long ID_PANEL2 = wxNewId();
const long ID_OK = wxNewId();
const long ID_PANEL1 = wxNewId();

constexpr int kIntensityStep = 10;  // percent per slider position
constexpr int kThresholdStep = 5;   // km/h per slider position
constexpr int kDecelerationBase = 21; // position 0 stores -21

constexpr int kIntensityBox = 0;
constexpr int kThresholdBox = 1;
constexpr int kDecelerationBox = 2;

/// Box captions: the reseller's wording and the standard one.
const char* const kCaptions[2][3] = {
    {"Adjust left/right LED Flashing Intensity", "Adjust brake nuisance flashing threshold",
     "Adjust Emergency Stop Signal deceleration sensitivity"},
    {"Adjust Auxiliary Light Flashing Intensity", "Adjust Brake Flashing Travel Speed Threshold",
     "Adjust Auto-Flash Deceleration Sensitivity"},
};

/// One three-wire configuration command of the restore: channel, then the two bytes the controller takes.
struct WiringCommand {
    uint8_t channel;
    uint8_t first;
    uint8_t second;
};

const WiringCommand kThreeWireModelWiring[] = {{0, 2, 1}, {1, 2, 5}, {2, 2, 4}, {3, 2, 3}};
const WiringCommand kResellerWiring[] = {{0, 3, 1}, {3, 3, 2}};

constexpr uint8_t kChannels = 4;

wxSlider* NewSlider(wxWindow* parent, long id, int value, int maximum, int height, const char* name)
{
    auto* slider = new wxSlider(parent, id, value, 0, maximum, wxDefaultPosition, wxSize(160, height),
                                wxSL_HORIZONTAL | wxSL_AUTOTICKS, wxDefaultValidator, name);
    // GTK draws no marks for the style alone: one at every step.
    slider->SetTickFreq(1);
    return slider;
}

wxStaticText* NewText(wxWindow* parent, long id, const wxString& label, long style, const char* name,
                      const wxSize& size = wxDefaultSize)
{
    return new wxStaticText(parent, id, label, wxDefaultPosition, size, style, name);
}

/// A slider with its value label (45 wide, right-aligned) and unit.
struct ValueRow {
    long sliderId;
    const char* sliderName;
    int initial;
    int maximum;
    long labelId;
    const char* labelName;
    long unitId;
    const char* unitName;
    wxString unit;
};

void AddValueRow(wxStaticBoxSizer* box, const ValueRow& row, wxSlider*& slider, wxStaticText*& label)
{
    wxWindow* panel = box->GetStaticBox()->GetParent();
    slider = NewSlider(panel, row.sliderId, row.initial, row.maximum, 32, row.sliderName);
    box->Add(slider, 8, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    label = NewText(panel, row.labelId, wxEmptyString, wxALIGN_RIGHT | wxST_NO_AUTORESIZE, row.labelName,
                    wxSize(45, -1));
    box->Add(label, 2, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    box->Add(NewText(panel, row.unitId, row.unit, 0, row.unitName), 2, wxALL | wxALIGN_CENTER_VERTICAL, 5);
}

} // namespace

wxBEGIN_EVENT_TABLE(Advanced, wxDialog)
wxEND_EVENT_TABLE()

Advanced::Advanced(wxWindow* parent, wxWindowID /*id*/, const wxPoint& /*pos*/, const wxSize& /*size*/)
{
    Create(parent, wxID_ANY, _("Extra settings"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
           wxT("wxID_ANY"));
    SetBackgroundColour(wxColour(255, 255, 255, 255));
    SetFont(PreferredFont(13));
    AppIcon::Apply(*this, parent);

    wxBoxSizer* dialogSizer = new wxBoxSizer(wxHORIZONTAL);
    wxPanel* panel =
        new wxPanel(this, ID_PANEL1, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxT("ID_PANEL1"));
    content = panel;
    panel->SetBackgroundColour(wxColour(255, 255, 255, 255));
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);

    // Intensity: icon, slider, value, unit.
    boxes[kIntensityBox] =
        new wxStaticBoxSizer(wxHORIZONTAL, panel, _("Adjust left/right LED flashing intensity"));
    wxBoxSizer* iconCell = new wxBoxSizer(wxHORIZONTAL);
    iconCell->AddStretchSpacer(1);
    iconName = wxT("tail_on_bitmap");
    icon = new wxStaticBitmap(panel, ID_STATICBITMAP1, platform::LoadImage(iconName), wxDefaultPosition,
                              wxDefaultSize, 0, wxT("ID_STATICBITMAP1"));
    iconCell->Add(icon, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    boxes[kIntensityBox]->Add(iconCell, 3, wxALL | wxEXPAND, 5);
    AddValueRow(boxes[kIntensityBox], {ID_SLIDER1, "ID_SLIDER1", 0, 10, ID_STATICTEXT1, "ID_STATICTEXT1",
                                       ID_STATICTEXT8, "ID_STATICTEXT8", _("%")},
                intensitySlider, intensityLabel);
    column->Add(boxes[kIntensityBox], 0, wxALL | wxEXPAND, 5);

    // Speed threshold: slider, value, unit.
    boxes[kThresholdBox] = new wxStaticBoxSizer(wxHORIZONTAL, panel, _("Adjust brake nuisance flashing threshold"));
    boxes[kThresholdBox]->AddStretchSpacer(3);
    AddValueRow(boxes[kThresholdBox], {ID_SLIDER2, "ID_SLIDER2", 3, 6, ID_STATICTEXT2, "ID_STATICTEXT2",
                                       ID_STATICTEXT7, "ID_STATICTEXT7", _("km/h")},
                thresholdSlider, thresholdLabel);
    column->Add(boxes[kThresholdBox], 0, wxALL | wxEXPAND, 5);

    // Deceleration: one row of "LESS", slider, "MORE".
    boxes[kDecelerationBox] =
        new wxStaticBoxSizer(wxVERTICAL, panel, _("Adjust Emergency Stop Signal deceleration sensitivity"));
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(NewText(panel, ID_STATICTEXT4, _("LESS"), wxALIGN_RIGHT, "ID_STATICTEXT4"), 3,
             wxALL | wxALIGN_CENTER_VERTICAL, 5);
    decelerationSlider = NewSlider(panel, ID_SLIDER3, 0, 2, 40, "ID_SLIDER3");
    row->Add(decelerationSlider, 8, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    row->Add(NewText(panel, ID_STATICTEXT3, _("MORE"), 0, "ID_STATICTEXT3"), 4, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    boxes[kDecelerationBox]->Add(row, 1, wxEXPAND, 0);
    column->Add(boxes[kDecelerationBox], 0, wxALL | wxEXPAND, 5);

    restoreButton = new wxButton(panel, ID_BUTTON2, _("Restore factory defaults"), wxDefaultPosition,
                                 wxDefaultSize, 0, wxDefaultValidator, wxT("ID_BUTTON2"));
    column->Add(restoreButton, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    wxPanel* strip =
        new wxPanel(panel, ID_PANEL2, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxT("ID_PANEL2"));
    buttonStrip = strip;
    strip->SetBackgroundColour(wxColour(164, 164, 164, 255));
    wxBoxSizer* stripSizer = new wxBoxSizer(wxHORIZONTAL);
    stripSizer->AddStretchSpacer(1);
    auto* ok = new wxCustomMenuButton(strip, ID_OK, wxT("OK"), wxDefaultPosition, wxDefaultSize, 0,
                                      wxDefaultValidator, wxT("Custom Button"));
    stripSizer->Add(ok, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    strip->SetSizer(stripSizer);
    stripSizer->Fit(strip);
    stripSizer->SetSizeHints(strip);
    column->Add(strip, 0, wxEXPAND, 0);

    panel->SetSizer(column);
    column->Fit(panel);
    column->SetSizeHints(panel);
    dialogSizer->Add(panel, 1, wxALIGN_CENTER_VERTICAL, 0);
    SetSizer(dialogSizer);
    dialogSizer->Fit(this);
    dialogSizer->SetSizeHints(this);

    intensitySlider->Bind(wxEVT_SLIDER, &Advanced::OnIntensitySlider, this);
    thresholdSlider->Bind(wxEVT_SLIDER, &Advanced::OnThresholdSlider, this);
    decelerationSlider->Bind(wxEVT_SLIDER, &Advanced::OnDecelerationSlider, this);
    restoreButton->Bind(wxEVT_BUTTON, &Advanced::OnRestoreDefaults, this);
    ok->Bind(wxEVT_LEFT_UP, &Advanced::OnOkButton, this);
    CloseOnEscape(*this);

    mainWindow = dynamic_cast<VandorFrame*>(parent);
    // Made before any controller is connected; the connection offers the settings.
    ShowConnectionState(false);
}

void Advanced::ShowIntensityIcon(const wxString& name)
{
    iconName = name;
    icon->SetBitmap(platform::LoadImage(name));
}

wxString Advanced::GetCaption(int box) const
{
    if (box < 0 || box > kDecelerationBox)
        return wxString();
    return boxes[box]->GetStaticBox()->GetLabel();
}

void Advanced::LoadSettings()
{
    ShowValues();
    SetFocus();
}

void Advanced::ShowConnectionState(bool connected)
{
    // A change made while not connected would never reach the controller, yet the dialog would show it. OK
    // only closes the dialog and stays.
    for (wxWindow* control : content->GetChildren())
        if (control != buttonStrip)
            control->Enable(connected);
    // The model is read afresh at a connection: an open dialog must not keep showing the old one's values.
    if (connected && IsShown())
        ShowValues();
}

void Advanced::ShowValues()
{
    const bool reseller = mainWindow->connectedDevice.IsVestorProduct();
    for (int box = 0; box <= kDecelerationBox; ++box)
        boxes[box]->GetStaticBox()->SetLabel(wxString::FromUTF8(kCaptions[reseller ? 1 : 0][box]));

    const auto configuration = mainWindow->connectedDevice.GetCurrentConfiguration();
    const unsigned int intensity = configuration->GetFlashingIntensity(0);
    const int threshold = configuration->GetBrakeFlashSpeedThreshold();
    const int deceleration = configuration->GetDecelerationThreshold();

    intensitySlider->SetValue(static_cast<int>(intensity / kIntensityStep));
    intensityLabel->SetLabel(wxString::Format(wxT("%i"), static_cast<int>(intensity)));
    thresholdSlider->SetValue(static_cast<int>(static_cast<unsigned int>(threshold) / kThresholdStep));
    thresholdLabel->SetLabel(wxString::Format(wxT("%i"), threshold));
    decelerationSlider->SetValue(deceleration + kDecelerationBase);
    ShowIntensityIcon(intensity != 0 ? wxT("tail_on_bitmap") : wxT("tail_off_bitmap"));
}

void Advanced::OnIntensitySlider(wxCommandEvent&)
{
    const int percent = intensitySlider->GetValue() * kIntensityStep;
    const auto configuration = mainWindow->connectedDevice.GetCurrentConfiguration();
    const unsigned int stored = configuration->GetFlashingIntensity(0);
    if (static_cast<unsigned int>(percent) == stored)
        return;
    intensityLabel->SetLabel(wxString::Format(wxT("%i"), percent));
    if (percent == 0)
        ShowIntensityIcon(wxT("tail_off_bitmap"));
    else if (stored == 0)
        ShowIntensityIcon(wxT("tail_on_bitmap"));
    configuration->SetBrightness(0, BRIGHTNESS_FLASHING_INTENSITY, static_cast<unsigned int>(percent));
    mainWindow->PostSettingsChanged();
}

void Advanced::OnThresholdSlider(wxCommandEvent&)
{
    const int kmh = thresholdSlider->GetValue() * kThresholdStep;
    const auto configuration = mainWindow->connectedDevice.GetCurrentConfiguration();
    if (kmh == configuration->GetBrakeFlashSpeedThreshold())
        return;
    thresholdLabel->SetLabel(wxString::Format(wxT("%i"), kmh));
    configuration->SetBrakeFlashSpeedThreshold(kmh);
    mainWindow->PostSettingsChanged();
    mainWindow->RefreshBrakeModeHint();
}

void Advanced::OnDecelerationSlider(wxCommandEvent&)
{
    const int value = decelerationSlider->GetValue() - kDecelerationBase;
    const auto configuration = mainWindow->connectedDevice.GetCurrentConfiguration();
    if (value == configuration->GetDecelerationThreshold())
        return;
    configuration->SetDecelerationThreshold(value);
    mainWindow->PostSettingsChanged();
}

/// How far a restore got before it failed.
struct Advanced::RestoreProgress {
    explicit RestoreProgress(const DeliveryWatch& change) : change(change) {}

    DeliveryWatch change;          ///< the restore's commands from its first on
    bool settingsTouched = false;  ///< a wiring or the restore command may have reached the controller
    bool acknowledged = false;     ///< the controller confirmed the restore: it holds its factory settings
};

namespace {

/// Sends commands that change the controller's settings and notes, however they end, whether any of them may
/// have reached it.
template <typename Commands> void SendSettingCommands(const VandorFrame& frame, bool& touched, Commands commands)
{
    const DeliveryWatch watch = frame.WatchDelivery();
    try {
        commands();
    } catch (...) {
        touched = touched || watch.AnythingMayHaveArrived();
        throw;
    }
    touched = touched || watch.AnythingMayHaveArrived();
}

} // namespace

void Advanced::RunRestore(RestoreProgress& progress)
{
    qorcode::vuCANInterface& link = mainWindow->deviceInterface;
    SendSettingCommands(*mainWindow, progress.settingsTouched, [&] {
        if (mainWindow->connectedDevice.IsThreeWireModel()) {
            for (const WiringCommand& c : kThreeWireModelWiring)
                link.setThreeWireConfiguration(c.channel, c.first, c.second);
        } else if (mainWindow->IsVestorVariant()) {
            for (const WiringCommand& c : kResellerWiring)
                link.setThreeWireConfiguration(c.channel, c.first, c.second);
        }
    });
    for (uint8_t channel = 0; channel < kChannels; ++channel)
        link.disableOutput(channel);
    SendSettingCommands(*mainWindow, progress.settingsTouched, [&] { link.restoreDefaults(); });
    progress.acknowledged = true;
    mainWindow->connectedDevice.GetCurrentConfiguration()->LoadFromDevice();
    mainWindow->RefreshChannelPanels();
    mainWindow->ApplyDefaultFuses();
    LoadSettings();
}

void Advanced::ReportRestoreFailure()
{
    const bool timerHeld = mainWindow->HoldTimer();
    wxMessageBox(_("Unable to restore defaults. Please try again or if the problem persists, contact support."),
                 _("Error"), wxOK | wxICON_ERROR | wxCENTRE, nullptr);
    if (timerHeld)
        mainWindow->RestartTimer();
}

void Advanced::OnRestoreDefaults(wxCommandEvent&)
{
    mainWindow->PauseDevicePolling();
    RestoreProgress progress(mainWindow->WatchDelivery());
    try {
        RunRestore(progress);
    } catch (const qorcode::CLinkException& e) {
        wxLogError("%s", wxString::FromUTF8(e.what()));
        // Once the controller confirmed the restore, a later command refused is a restore cut short like any other.
        if (progress.acknowledged)
            EndCutShortRestore(progress);
        else
            EndRefusedRestore(progress);
        return;
    } catch (const zelutil::IOException& e) {
        wxLogError("%s", wxString::FromUTF8(e.what()));
        EndCutShortRestore(progress);
        return;
    } catch (...) {
        EndFailedRestore(progress);
        throw;
    }
    mainWindow->ResumeDevicePolling();
}

void Advanced::EndRefusedRestore(const RestoreProgress& progress)
{
    // Refused, answered wrongly or not in time before the controller confirmed it: unable to restore.
    ForgetSettingsTheControllerMayNotHold(progress);
    ReportRestoreFailure();
    mainWindow->ResumeDevicePolling();
}

void Advanced::EndCutShortRestore(const RestoreProgress& progress)
{
    ForgetSettingsTheControllerMayNotHold(progress);
    mainWindow->ReportChangeCutShort(progress.change);
    mainWindow->ResumeDevicePolling();
}

void Advanced::EndFailedRestore(const RestoreProgress& progress)
{
    // The failure goes on to the main loop's handling, but polling must not stay paused behind it.
    ForgetSettingsTheControllerMayNotHold(progress);
    mainWindow->ResumeDevicePolling();
}

void Advanced::ForgetSettingsTheControllerMayNotHold(const RestoreProgress& progress)
{
    // The next change would write records derived from settings the controller may no longer hold: reconnecting
    // reads them afresh.
    if (progress.acknowledged)
        ShowFactorySettings();
    else if (progress.settingsTouched)
        mainWindow->DropConnection();
}

void Advanced::ShowFactorySettings()
{
    // The controller holds its factory settings, and the model has held them since its reload began (it starts
    // from the defaults, which are the factory's). Dropped first, the connection is not asked for fuse ratings:
    // the panels carry those a completed restore would have written. The windows show it all greyed until the
    // next connection reads it.
    mainWindow->DropConnection();
    mainWindow->RefreshChannelPanels();
    mainWindow->ShowDefaultFuseLabels();
    mainWindow->ShowConnectionState(false);
    ShowValues();
}

void Advanced::OnOkButton(wxMouseEvent&)
{
    Close(false);
}
