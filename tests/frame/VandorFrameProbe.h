// What the window suites read of the main window's inside, which the program itself never needs.
#pragma once
#include "app/ProductHeader.h"
#include "app/StatusBanner.h"
#include "app/VandorFrame.h"

#include <cstdint>

/// Read access to the main window's state for tests; a friend of VandorFrame.
class VandorFrameProbe {
public:
    /// Probes frame, which must outlive the probe.
    explicit VandorFrameProbe(VandorFrame* frame) : frame(*frame) {}

    /// The auxiliary-lights panel, or null.
    AuxLightsPanel* GetAuxLightsPanel() const { return frame.auxLightsPanel; }
    /// The brake panel, or null.
    BrakePanel* GetBrakePanel() const { return frame.brakePanel; }
    /// The accessory panel, or null.
    AccessoryPanel* GetAccessoryPanel() const { return frame.accessoryPanel; }
    /// The horn panel, or null.
    HornPanel* GetHornPanel() const { return frame.hornPanel; }
    /// The reseller panel of a channel (0 light set one, 1 horn, 2 brake, 3 light set two), or null.
    PanelBase* GetResellerPanel(int channel) const
    {
        PanelBase* const panels[4] = {frame.vestorAuxLights1Panel, frame.vestorHornPanel, frame.vestorBrakePanel,
                                      frame.vestorAuxLights2Panel};
        return panels[channel];
    }
    /// The scrolled list that holds the channel panels.
    wxScrolledWindow* GetPanelList() const { return frame.scrolledArea; }
    /// Serial number of the connected controller; 0 when none is.
    uint32_t GetSerialNumber() const { return frame.serialNumber; }
    /// The serial as shown to the user ("VU2 123 456").
    const wxString& GetSerialText() const { return frame.serialText; }
    /// The version record read at the last identification.
    const qorcode::DeviceVersions& GetDeviceVersions() const { return frame.deviceVersions; }
    /// Whether the connection timer runs.
    bool IsTimerRunning() const { return frame.connectionTimer.IsRunning(); }
    /// The connection timer's period in milliseconds.
    int GetTimerInterval() const { return frame.connectionTimer.GetInterval(); }
    /// Whether the timer repeats.
    bool IsTimerContinuous() const { return !frame.connectionTimer.IsOneShot(); }
    /// Whether device polling is paused.
    bool IsPollingPaused() const { return frame.pollingPaused; }
    /// Whether the controller's current fault has been acted on.
    bool IsFaultHandled() const { return frame.faultHandled; }
    /// Whether the next identification writes the saved configuration back.
    bool IsRestorePending() const { return frame.restoreAfterUpdate; }
    /// Consecutive failed serial-number checks while connected.
    uint32_t GetReadFailureCount() const { return frame.readFailureCount; }
    /// Consecutive failed serial-number reads while connecting.
    uint32_t GetConnectFailureCount() const { return frame.connectFailureCount; }
    /// The banner's text.
    wxString GetStatusText() const { return frame.banner->GetText(); }
    /// Whether the banner is hidden.
    bool IsBannerHidden() const { return !frame.banner->IsShown(); }
    /// The firmware update client.
    CUpdater* GetUpdater() const { return frame.updater; }
    /// The popup menu of both menu buttons.
    wxMenu& GetPopupMenu() const { return frame.popupMenu; }
    /// The standard header panel.
    wxPanel* GetStandardHeader() const { return frame.header->GetStandard(); }
    /// The reseller header panel.
    wxPanel* GetResellerHeader() const { return frame.header->GetReseller(); }
    /// The status banner panel.
    wxPanel* GetStatusBanner() const { return frame.banner->GetPanel(); }

private:
    VandorFrame& frame;
};
