// The Diagnostics dialog: the controller's live measurements, and the store of the last ones for the main window.
#pragma once
#include "app/IdleWhileShown.h"

#include <cstdint>
#include <map>
#include <wx/colour.h>
#include <wx/dialog.h>

class ConnectedDevice;
class wxBoxSizer;
class wxPanel;
class wxStaticBoxSizer;
class wxStaticText;
namespace qorcode {
class vuCANInterface;
}

/// Modeless dialog of the controller's live measurements; also the store of the last measured voltages and fuse
/// states that the status banner and the fuse warnings read, whether or not the dialog is shown.
class Diagnostics : public IdleWhileShown<wxDialog> {
public:
    /// Builds the dialog hidden (id any, default position and size); the parent is the main window.
    Diagnostics(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    /// Reads voltages and fuse states and, while the dialog is shown, currents and temperature into its texts.
    /// Link failures are logged and end the refresh; other exceptions reach the caller.
    void RefreshMeasurements();
    /// Forgets the fuse states (all intact).
    void ClearFuseStates();
    /// The stored fuse state of channel 0 to 3: 0 intact, anything else tripped (other channels read 0).
    uint32_t GetFuseState(int channel) const;
    /// The stored CAN-bus voltage in millivolts (0 before the first refresh).
    uint32_t GetCanbusVoltage() const;
    /// The stored battery voltage in millivolts (0 before the first refresh).
    uint32_t GetBatteryVoltage() const;
    /// Greys the measurements while no controller is connected, so that the last ones do not pass for live; the
    /// close box and Escape still close the dialog. Connected again, the texts are live for the next refresh.
    void ShowConnectionState(bool connected);
    /// Sets the caption of the group box of channel 0 to 3 (colour names or circuit names).
    void SetChannelGroupCaption(int channel, const wxString& caption);

protected:
    /// Builds the dialog over this link and record in place of the main window's (tools and tests).
    Diagnostics(wxWindow* parent, qorcode::vuCANInterface* link, const ConnectedDevice* device);

private:
    void BuildLayout(wxWindow* parent);
    wxStaticText* AddChannelText(wxStaticBoxSizer* group, long id, const char* name, const wxString& text,
                                 int minWidth);
    wxBoxSizer* AddValueRow(long labelId, const char* labelName, const wxString& label, long valueId,
                            const char* valueName, long unitId, const char* unitName, const wxString& unit,
                            wxStaticText*& value);
    bool ReadVoltagesAndFuses();
    void ShowTexts();
    void ShowAverageCurrents();
    bool ShowPeakCurrents();
    bool ShowTemperature();
    void SetText(wxStaticText* text, const wxString& label);
    void SetAverageColour(int channel, const wxColour& colour);
    void FitToContent();

    qorcode::vuCANInterface* link = nullptr;
    const ConnectedDevice* device = nullptr;
    uint32_t canbusVoltage = 0;
    uint32_t batteryVoltage = 0;
    uint32_t hornInputVoltage = 0;
    uint32_t fuseStates[4] = {0, 0, 0, 0};

    wxPanel* panel = nullptr;
    wxStaticBoxSizer* channelGroups[4] = {};
    wxStaticText* averageTexts[4] = {};
    wxStaticText* peakTexts[4] = {};
    wxStaticText* temperatureValue = nullptr;
    wxStaticText* batteryValue = nullptr;
    wxStaticText* canbusValue = nullptr;
    wxStaticText* hornInputValue = nullptr;
    wxBoxSizer* hornInputRow = nullptr;
    wxStaticBoxSizer* voltageGroup = nullptr;
    wxColour averageColours[4];
    bool live = false;
    std::map<const wxStaticText*, int> designWidths;
    bool layoutOutgrown = false;
};
