// The Diagnostics dialog: reading the measurements from the controller and showing them.
#include "app/Diagnostics.h"

#include "app/AppIcon.h"
#include "app/EscapeCloses.h"
#include "app/PreferredFont.h"
#include "app/VandorFrame.h"
#include "app/config/ConnectedDevice.h"
#include "link/CLinkException.h"
#include "link/vuCANInterface.h"
#include "util/Exception.h"

#include <algorithm>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace {

// Window ids, one per control, made at start-up.
const long ID_STATICTEXT13 = wxNewId();
const long ID_STATICTEXT14 = wxNewId();
const long ID_STATICTEXT5 = wxNewId();
const long ID_STATICTEXT10 = wxNewId();
const long ID_STATICTEXT15 = wxNewId();
const long ID_STATICTEXT11 = wxNewId();
const long ID_STATICTEXT17 = wxNewId();
const long ID_STATICTEXT12 = wxNewId();
const long ID_STATICTEXT6 = wxNewId();
const long ID_STATICTEXT7 = wxNewId();
const long ID_STATICTEXT16 = wxNewId();
const long ID_STATICTEXT1 = wxNewId();
const long ID_STATICTEXT3 = wxNewId();
const long ID_STATICTEXT8 = wxNewId();
const long ID_STATICTEXT2 = wxNewId();
const long ID_STATICTEXT4 = wxNewId();
const long ID_STATICTEXT9 = wxNewId();
const long ID_STATICTEXT18 = wxNewId();
const long ID_STATICTEXT19 = wxNewId();
const long ID_STATICTEXT20 = wxNewId();
const long ID_PANEL1 = wxNewId();

// Matches the four-element arrays in the header, so valid channels are 0 to 3.
constexpr int kChannels = 4;

// ADC inputs of the controller.
constexpr uint8_t kBatteryInput = 0;
constexpr uint8_t kCanbusInput = 4;
constexpr uint8_t kHornInput = 7;

// Used for a channel's average text when its fuse state is nonzero.
const wxColour kOverloadColour(255, 64, 64);

// Window ids and names of one channel group's average and peak texts, plus the group's minimum
// text width in pixels.
struct ChannelTexts {
    long averageId;
    long peakId;
    const char* averageName;
    const char* peakName;
    int minWidth; // 0: the text's natural width
};

// Room the value texts get from the start, so that typical readings do not resize the dialog.
const char* const kWidestAverage = "Average:  00.00 A";
const char* const kWidestPeak = "Peak:       00.00 A";
// Sets the minimum width of the temperature and voltage value texts, so a sign and two digits on
// each side fit without resizing.
const char* const kWidestValue = "-00.00";

// Channel 0 is red, 1 orange, 2 yellow, 3 white.
const ChannelTexts kChannelTexts[kChannels] = {
    {ID_STATICTEXT13, ID_STATICTEXT14, "ID_STATICTEXT13", "ID_STATICTEXT14", 85},
    {ID_STATICTEXT5, ID_STATICTEXT10, "ID_STATICTEXT5", "ID_STATICTEXT10", 0},
    {ID_STATICTEXT15, ID_STATICTEXT11, "ID_STATICTEXT15", "ID_STATICTEXT11", 100},
    {ID_STATICTEXT17, ID_STATICTEXT12, "ID_STATICTEXT17", "ID_STATICTEXT12", 100},
};

// format must hold one floating-point conversion; for example 1500 mA gives 1.5 and "Peak:
// %.2f A" shows "Peak:       1.50 A".
wxString Amperes(const char* format, uint32_t milliamperes)
{
    return wxString::Format(format, static_cast<double>(static_cast<float>(milliamperes) / 1000.0f));
}

// Millivolts to volts with two decimals, for example 12600 gives "12.60".
wxString Volts(uint32_t millivolts)
{
    return wxString::Format("%.2f", static_cast<double>(static_cast<float>(millivolts) / 1000.0f));
}

} // namespace

// id, pos and size are ignored; if parent is not a VandorFrame, link and device stay null and
// RefreshMeasurements does nothing.
Diagnostics::Diagnostics(wxWindow* parent, wxWindowID /*id*/, const wxPoint& /*pos*/, const wxSize& /*size*/)
{
    VandorFrame* mainWindow = dynamic_cast<VandorFrame*>(parent);
    if (mainWindow) {
        link = &mainWindow->deviceInterface;
        device = &mainWindow->connectedDevice;
    }
    BuildLayout(parent);
}

// Lets the link and record come from somewhere other than the main window; neither pointer is
// owned.
Diagnostics::Diagnostics(wxWindow* parent, qorcode::vuCANInterface* link, const ConnectedDevice* device)
    : link(link), device(device)
{
    BuildLayout(parent);
}

void Diagnostics::BuildLayout(wxWindow* parent)
{
    Create(parent, wxID_ANY, _("Diagnostics"), wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, wxT("wxID_ANY"));
    // The font is set before the panel copies it, so every GetTextExtent below measures in the
    // 12-point font the texts are shown in.
    SetBackgroundColour(*wxWHITE);
    SetFont(PreferredFont(12));
    // With the main window as parent, the dialog reuses that window's icons instead of decoding
    // the image again.
    AppIcon::Apply(*this, parent);

    wxBoxSizer* dialogSizer = new wxBoxSizer(wxHORIZONTAL);
    panel = new wxPanel(this, ID_PANEL1, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxT("ID_PANEL1"));
    panel->SetBackgroundColour(*wxWHITE);
    panel->SetFont(GetFont());
    wxBoxSizer* columns = new wxBoxSizer(wxHORIZONTAL);

    // Left: the four channel groups in two rows.
    wxStaticBoxSizer* currents = new wxStaticBoxSizer(wxVERTICAL, panel, _("Current measurements"));
    // Same order as kChannelTexts, so caption and ids of index ch describe the same channel.
    const wxString captions[kChannels] = {_("Red Channel"), _("Orange Channel"), _("Yellow Channel"),
                                          _("White channel")};
    // ch / 2 puts channels 0 and 1 in the first row and 2 and 3 in the second.
    wxBoxSizer* rows[2] = {new wxBoxSizer(wxHORIZONTAL), new wxBoxSizer(wxHORIZONTAL)};
    for (int ch = 0; ch < kChannels; ++ch) {
        const ChannelTexts& t = kChannelTexts[ch];
        // Kept so SetChannelGroupCaption can relabel the box later.
        channelGroups[ch] = new wxStaticBoxSizer(wxVERTICAL, panel, captions[ch]);
        // Both texts of a group share one width: the designer's, or what the widest reading needs.
        const int width = std::max({t.minWidth, panel->GetTextExtent(kWidestAverage).x,
                                    panel->GetTextExtent(kWidestPeak).x});
        // For example, with minWidth 85 and the two widest texts measuring 120 and 118 pixels,
        // both texts get 120.
        averageTexts[ch] = AddChannelText(channelGroups[ch], t.averageId, t.averageName, _("Average:  0.00 A"),
                                          width);
        peakTexts[ch] = AddChannelText(channelGroups[ch], t.peakId, t.peakName, _("Peak:       0.00 A"), width);
        // Proportion 1 shares a row's width equally between its two groups.
        rows[ch / 2]->Add(channelGroups[ch], 1, wxALL | wxEXPAND, 5);
    }
    currents->Add(rows[0], 0, wxEXPAND, 0);
    currents->Add(rows[1], 0, wxEXPAND, 0);
    columns->Add(currents, 0, wxALL | wxEXPAND, 5);

    // Right: temperature above voltages.
    wxBoxSizer* right = new wxBoxSizer(wxVERTICAL);
    wxStaticBoxSizer* temperature = new wxStaticBoxSizer(wxVERTICAL, panel, _("Temperature measurement"));
    // The temperature row gets an empty unit text, so its label and value lay out like the voltage
    // rows.
    temperature->Add(AddValueRow(ID_STATICTEXT6, "ID_STATICTEXT6", _("Temperature:"), ID_STATICTEXT7,
                                 "ID_STATICTEXT7", ID_STATICTEXT16, "ID_STATICTEXT16", wxEmptyString,
                                 temperatureValue),
                     0, wxEXPAND, 0);
    right->Add(temperature, 0, wxALL | wxEXPAND, 5);

    // Kept, together with hornInputRow, so RefreshMeasurements can hide the horn row after the
    // layout is built.
    voltageGroup = new wxStaticBoxSizer(wxVERTICAL, panel, _("Voltage measurement"));
    voltageGroup->Add(AddValueRow(ID_STATICTEXT1, "ID_STATICTEXT1", _("Battery Voltage:"), ID_STATICTEXT3,
                                  "ID_STATICTEXT3", ID_STATICTEXT8, "ID_STATICTEXT8", _("V"), batteryValue),
                      0, wxEXPAND, 0);
    voltageGroup->Add(AddValueRow(ID_STATICTEXT2, "ID_STATICTEXT2", _("CANBUS Voltage:"), ID_STATICTEXT4,
                                  "ID_STATICTEXT4", ID_STATICTEXT9, "ID_STATICTEXT9", _("V"), canbusValue),
                      0, wxEXPAND, 0);
    hornInputRow = AddValueRow(ID_STATICTEXT18, "ID_STATICTEXT18", _("Horn Input Voltage:"), ID_STATICTEXT19,
                               "ID_STATICTEXT19", ID_STATICTEXT20, "ID_STATICTEXT20", _("V"), hornInputValue);
    voltageGroup->Add(hornInputRow, 0, wxEXPAND, 0);
    right->Add(voltageGroup, 0, wxALL | wxEXPAND, 5);
    columns->Add(right, 0, wxEXPAND, 0);

    // The panel is fitted first, so the dialog's sizer sees the panel's final minimum size when it
    // fits the dialog.
    panel->SetSizer(columns);
    columns->Fit(panel);
    columns->SetSizeHints(panel);
    dialogSizer->Add(panel, 1, wxALL | wxEXPAND, 5);
    SetSizer(dialogSizer);
    dialogSizer->Fit(this);
    dialogSizer->SetSizeHints(this);

    CloseOnEscape(*this);
    // Made before any controller is connected: nothing shown is a measurement yet.
    ShowConnectionState(false);
    // The toolkit knows the group boxes' borders only once they are on screen: fit again then.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        // The handler also runs when the dialog is hidden; refitting is only worth doing when it
        // appears.
        if (event.IsShown())
            FitToContent();
        // Skip lets the toolkit and other handlers still process the show event.
        event.Skip();
    });
}

// The width given here becomes the text's floor in designWidths, which SetText never goes below.
// It is recorded before the text is measured.
wxStaticText* Diagnostics::AddChannelText(wxStaticBoxSizer* group, long id, const char* name,
                                          const wxString& text, int minWidth)
{
    wxStaticText* control = new wxStaticText(panel, id, text, wxDefaultPosition, wxDefaultSize, 0, name);
    designWidths[control] = minWidth;
    // A height of -1 leaves the height to the text's own best size.
    control->SetMinSize(wxSize(std::max(minWidth, control->GetBestSize().x), -1));
    group->Add(control, 0, wxALL | wxEXPAND, 5);
    return control;
}

// Builds a label, value and unit row with proportions 4, 1 and 1. The value text comes back
// through value, because the caller needs it for later updates, while the row itself is the return
// value.
wxBoxSizer* Diagnostics::AddValueRow(long labelId, const char* labelName, const wxString& label, long valueId,
                                     const char* valueName, long unitId, const char* unitName,
                                     const wxString& unit, wxStaticText*& value)
{
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    const int flags = wxALL | wxALIGN_CENTER_VERTICAL;
    row->Add(new wxStaticText(panel, labelId, label, wxDefaultPosition, wxDefaultSize, 0, labelName), 4, flags, 5);
    value = new wxStaticText(panel, valueId, _("0"), wxDefaultPosition, wxDefaultSize, 0, valueName);
    // The value's width floor is the measured width of "-00.00" in the panel font.
    designWidths[value] = panel->GetTextExtent(kWidestValue).x;
    value->SetMinSize(wxSize(designWidths[value], -1));
    row->Add(value, 1, flags, 5);
    row->Add(new wxStaticText(panel, unitId, unit, wxDefaultPosition, wxDefaultSize, 0, unitName), 1, flags, 5);
    return row;
}

// Voltages and fuse states are read even while the dialog is hidden, because other windows read
// the stored values. Currents and temperature are read only while it is shown. Any width change
// that SetText flags is applied by one fit at the end.
void Diagnostics::RefreshMeasurements()
{
    if (!link || !device)
        return;
    // Products without a horn input lose the row for the rest of the run; the input is still read below.
    if (!device->HasHornInput() && voltageGroup->IsShown(hornInputRow)) {
        // true hides the row's texts along with the sizer.
        voltageGroup->Hide(hornInputRow, true);
        FitToContent();
    }
    // A failure here skips the texts completely, but values read before the failing input keep
    // their new readings.
    if (!ReadVoltagesAndFuses())
        return;
    if (!IsShown())
        return;
    ShowTexts();
    // The flag is cleared before fitting, so the next refresh starts clean.
    if (layoutOutgrown) {
        layoutOutgrown = false;
        FitToContent();
    }
}

// Averages are always shown. A failed peak read skips temperature, and either failure leaves the
// voltage texts at their old values.
void Diagnostics::ShowTexts()
{
    ShowAverageCurrents();
    if (!ShowPeakCurrents() || !ShowTemperature())
        return;
    SetText(batteryValue, Volts(batteryVoltage));
    SetText(canbusValue, Volts(canbusVoltage));
    SetText(hornInputValue, Volts(hornInputVoltage));
}

// Reads CAN-bus, battery and horn voltages, then the fuse state of each channel in order. The
// first link failure is logged and stops the sequence, so earlier readings stay updated and later
// ones keep old values. Only CLinkException is caught here.
bool Diagnostics::ReadVoltagesAndFuses()
{
    try {
        canbusVoltage = link->getADCInputValue(kCanbusInput);
    } catch (const qorcode::CLinkException&) {
        wxLogError("Error: Reading CANBUS voltage failed");
        return false;
    }
    try {
        batteryVoltage = link->getADCInputValue(kBatteryInput);
    } catch (const qorcode::CLinkException&) {
        wxLogError("Reading VBAT voltage failed");
        return false;
    }
    try {
        hornInputVoltage = link->getADCInputValue(kHornInput);
    } catch (const qorcode::CLinkException&) {
        wxLogError("Reading Horn Input voltage failed");
        return false;
    }
    try {
        for (int ch = 0; ch < kChannels; ++ch) {
            uint8_t state = 0;
            // The state arrives through the out parameter and is stored only after the call
            // returns.
            link->getFuseState(static_cast<uint8_t>(ch), state);
            fuseStates[ch] = state;
        }
    } catch (const qorcode::CLinkException&) {
        wxLogError("Error: Reading fuse states failed");
        return false;
    }
    return true;
}

// A tripped channel shows "Overload!" in the overload colour and its current is not read. A failed
// read shows "N/A" for that channel only, and the loop goes on.
void Diagnostics::ShowAverageCurrents()
{
    for (int ch = 0; ch < kChannels; ++ch) {
        wxStaticText* text = averageTexts[ch];
        if (fuseStates[ch] != 0) {
            SetAverageColour(ch, kOverloadColour);
            SetText(text, wxT("Overload!"));
            continue;
        }
        wxString label;
        try {
            uint32_t milliamperes = 0;
            link->getFuseAverageCurrent(static_cast<uint8_t>(ch), milliamperes);
            label = Amperes("Average:  %.2f A", milliamperes);
        } catch (const zelutil::Exception&) {
            label = wxT("N/A");
        }
        // The colour goes through SetAverageColour, so it is remembered even while the texts are
        // greyed.
        SetAverageColour(ch, *wxBLACK);
        SetText(text, label);
    }
}

// Stops at the first channel whose read fails and returns false, so later channels keep their
// previous peak texts.
bool Diagnostics::ShowPeakCurrents()
{
    for (int ch = 0; ch < kChannels; ++ch) {
        try {
            uint32_t milliamperes = 0;
            link->getFuseMaxCurrent(static_cast<uint8_t>(ch), milliamperes);
            SetText(peakTexts[ch], Amperes("Peak:       %.2f A", milliamperes));
        } catch (const zelutil::Exception&) {
            wxLogError("Reading channel %d peak current failed", ch);
            return false;
        }
    }
    return true;
}

// The controller reports hundredths of a degree: -1234 becomes "-12.34".
bool Diagnostics::ShowTemperature()
{
    try {
        int16_t hundredths = 0;
        link->getTemperature(hundredths);
        SetText(temperatureValue,
                wxString::Format("%.2f", static_cast<double>(static_cast<float>(hundredths) / 100.0f)));
    } catch (const zelutil::Exception&) {
        wxLogError("Reading temperature failed");
        return false;
    }
    return true;
}

// An unchanged label costs nothing. Otherwise the minimum width follows the text's best width, but
// never drops below its recorded floor. For example, with a floor of 60: a best width of 72 raises
// the minimum to 72, and a later 50 sets it back to 60. Either change sets layoutOutgrown, which
// RefreshMeasurements consumes.
void Diagnostics::SetText(wxStaticText* text, const wxString& label)
{
    if (text->GetLabel() == label)
        return;
    text->SetLabel(label);
    const int width = std::max(designWidths[text], text->GetBestSize().x);
    if (width != text->GetMinSize().x) {
        text->SetMinSize(wxSize(width, -1));
        layoutOutgrown = true;
    }
}

// The panel's size hints are set before the dialog's, so the dialog fits around the panel's new
// minimum size; Layout then places the children within it.
void Diagnostics::FitToContent()
{
    // Grow the dialog when a text got wider than the fitted size, shrink it when the horn row went away.
    panel->GetSizer()->SetSizeHints(panel);
    GetSizer()->SetSizeHints(this);
    GetSizer()->Fit(this);
    panel->Layout();
}

// Enabling or disabling every panel child greys or restores all texts at once.
void Diagnostics::ShowConnectionState(bool connected)
{
    // The panel keeps the keyboard focus, which a disabled one gives up: Escape reaches the dialog only through it.
    live = connected;
    for (wxWindow* child : panel->GetChildren())
        child->Enable(connected);
    // A colour of its own would keep a text from greying.
    for (int ch = 0; ch < kChannels; ++ch)
        averageTexts[ch]->SetForegroundColour(live ? averageColours[ch] : wxNullColour);
}

// The colour is always stored but only applied while live, so a refresh while disconnected does
// not undo the greying.
void Diagnostics::SetAverageColour(int channel, const wxColour& colour)
{
    averageColours[channel] = colour;
    if (live)
        averageTexts[channel]->SetForegroundColour(colour);
}

// Only the stored states change; an "Overload!" text stays on screen until the next shown refresh.
void Diagnostics::ClearFuseStates()
{
    for (uint32_t& state : fuseStates)
        state = 0;
}

// A channel outside 0 to 3 returns 0, the same as an intact fuse; for example, channel 4 reads 0.
uint32_t Diagnostics::GetFuseState(int channel) const
{
    return channel >= 0 && channel < kChannels ? fuseStates[channel] : 0;
}

// In millivolts. This holds the last reading that succeeded, because a failed read leaves the
// value unchanged.
uint32_t Diagnostics::GetCanbusVoltage() const
{
    return canbusVoltage;
}

uint32_t Diagnostics::GetBatteryVoltage() const
{
    return batteryVoltage;
}

// Channels outside 0 to 3 are ignored.
void Diagnostics::SetChannelGroupCaption(int channel, const wxString& caption)
{
    if (channel >= 0 && channel < kChannels)
        channelGroups[channel]->GetStaticBox()->SetLabel(caption);
}
