// Fuse ratings and fuse warnings of the channel panels: labels read from the controller, ratings written to the
// channels of a panel's function, default ratings, and the warning pictures that follow the fuse states.
#include "app/Diagnostics.h"
#include "app/VandorFrame.h"
#include "app/config/DeviceConfiguration.h"
#include "link/FuseParameters.h"
#include "panels/AccessoryPanel.h"
#include "panels/AuxLightsPanel.h"
#include "panels/BrakePanel.h"
#include "panels/FuseRatings.h"
#include "panels/HornPanel.h"
#include "panels/TimerHold.h"
#include "util/IOException.h"

#include <wx/log.h>
#include <wx/msgdlg.h>

namespace {

/// Channel bits of each standard role under each assignment: lights, horn, brake, accessory.
struct RoleChannels {
    unsigned lights, horn, brake, accessory;
};
// One row per output assignment, indexed by GetOutputAssignment(); bit n stands for channel n. For
// example, assignment 0 gives lights 0b0011, which is channels 0 and 1.
constexpr RoleChannels kStandardChannels[4] = {
    {0b0011, 0b0000, 0b0100, 0b1000},
    {0b1100, 0b0001, 0b0000, 0b0010},
    {0b0010, 0b0001, 0b0100, 0b1000},
    {0b0001, 0b0010, 0b0100, 0b1000},
};

// Guards the index into kStandardChannels, which has exactly four rows.
bool IsStandardAssignment(int assignment)
{
    return assignment >= 0 && assignment <= 3;
}

} // namespace

bool VandorFrame::HoldTimer()
{
    // Returns whether the timer was running, so the caller restarts it only in that case.
    const bool running = connectionTimer.IsRunning();
    StopTimer();
    return running;
}

void VandorFrame::ReadFuseLabels(wxString (&labels)[4])
{
    for (uint8_t channel = 0; channel < 4; ++channel) {
        wxString& known = knownFuseLabels[channel];
        try {
            qorcode::FuseParameters parameters;
            deviceInterface.getFuseParameters(channel, parameters);
            // value2 is divided by 1000 with integer division, so 10000 gives a 10 A label and 999
            // gives 0. On failure, the label read by an earlier call stays; the failure is logged
            // only while connected.
            known = FuseLabel(parameters.value2 / 1000);
        } catch (const zelutil::IOException& e) {
            if (serialNumber != 0)
                wxLogError("%s", MessageOf(e));
        }
        // A channel whose rating was never known keeps the fallback label.
        labels[channel] = known.empty() ? FuseLabel(0) : known;
    }
}

// Returns a channel bit mask for a panel role. It is 0 for an unknown role, a missing
// configuration or an assignment outside 0 to 3.
unsigned VandorFrame::ChannelsOfRole(long roleId)
{
    if (IsVestorVariant()) {
        if (roleId == ID_VESTORAUXLIGHTS1PANEL)
            return 0b0001;
        if (roleId == ID_VESTORHORNPANEL)
            return 0b0010;
        if (roleId == ID_VESTORBRAKEPANEL)
            return 0b0100;
        if (roleId == ID_VESTORAUXLIGHTS2PANEL)
            return 0b1000;
        return 0;
    }
    const auto config = connectedDevice.GetCurrentConfiguration();
    if (!config || !IsStandardAssignment(config->GetOutputAssignment()))
        return 0;
    const RoleChannels& row = kStandardChannels[config->GetOutputAssignment()];
    if (roleId == ID_AUXLIGHTSPANEL)
        return row.lights;
    if (roleId == ID_HORNPANEL)
        return row.horn;
    if (roleId == ID_BRAKEPANEL)
        return row.brake;
    if (roleId == ID_ACCESSORYPANEL)
        return row.accessory;
    return 0;
}

void VandorFrame::SetChannelFuse(int roleId, unsigned int amps)
{
    const unsigned channels = ChannelsOfRole(roleId);
    // Only the low byte is kept, so 260 A becomes 4. A zero rating, or no connection, writes
    // nothing.
    const uint8_t rating = static_cast<uint8_t>(amps & 0xFF);
    if (serialNumber == 0 || rating == 0)
        return;
    // Channels are written in ascending order; a failed write throws and leaves the later channels
    // unwritten.
    for (uint8_t channel = 0; channel < 4; ++channel)
        if (channels & (1u << channel))
            WriteChannelFuse(channel, rating);
}

void VandorFrame::WriteChannelFuse(uint8_t channel, uint8_t amps)
{
    try {
        deviceInterface.resetFuses(channel);
        // Written as a uint8_t, so 10 A gives 50. Any rating above 51 A wraps around.
        deviceInterface.setFuseMaxCurrent(channel, static_cast<uint8_t>(5 * amps));
        deviceInterface.setFuseSlowBlowLowerThreshold(channel, amps);
        deviceInterface.setFuseSlowBlowUpperThreshold(channel, 800000u * amps);
        // Reached only after all four writes succeed, so a channel whose write failed keeps its
        // earlier label.
        knownFuseLabels[channel] = FuseLabel(amps);
    } catch (const zelutil::IOException& e) {
        wxLogError("Unable to set fuse settings for channel %d", static_cast<int>(channel));
        {
            // The inner braces end the hold before the rethrow below.
            const TimerHold hold(this);
            wxMessageBox(wxT("There was a problem updating fuse settings on the device. Please try again or if the "
                             "problem persists, contact support."),
                         _("Warning"), wxOK | wxICON_ERROR | wxCENTRE, this);
        }
        // The error is rethrown with the same message and code, so ApplyDefaultFuses stops at this
        // panel.
        throw zelutil::IOException(MessageOf(e), e.getCode());
    }
}

// Fills at most four entries and returns how many it filled. Vestor fills 4, assignment 0 or 1
// fills 3, assignment 2 or 3 fills 4, and any other assignment or a missing configuration fills 0.
int VandorFrame::DefaultFuses(DefaultFuse (&defaults)[4])
{
    int count = 0;
    const auto add = [&](PanelBase* panel, long role, unsigned amps) { defaults[count++] = {panel, role, amps}; };
    if (IsVestorVariant()) {
        add(vestorAuxLights1Panel, ID_VESTORAUXLIGHTS1PANEL, 10);
        add(vestorAuxLights2Panel, ID_VESTORAUXLIGHTS2PANEL, 4);
        add(vestorHornPanel, ID_VESTORHORNPANEL, 25);
        add(vestorBrakePanel, ID_VESTORBRAKEPANEL, 2);
    } else if (auto config = connectedDevice.GetCurrentConfiguration()) {
        switch (config->GetOutputAssignment()) {
        case 0:
            add(auxLightsPanel, ID_AUXLIGHTSPANEL, 5);
            add(brakePanel, ID_BRAKEPANEL, 4);
            add(accessoryPanel, ID_ACCESSORYPANEL, 4);
            break;
        case 1:
            add(hornPanel, ID_HORNPANEL, 20);
            add(accessoryPanel, ID_ACCESSORYPANEL, 4);
            add(auxLightsPanel, ID_AUXLIGHTSPANEL, 4);
            break;
        case 2:
        case 3:
            add(hornPanel, ID_HORNPANEL, 20);
            add(auxLightsPanel, ID_AUXLIGHTSPANEL, 10);
            add(brakePanel, ID_BRAKEPANEL, 4);
            add(accessoryPanel, ID_ACCESSORYPANEL, 4);
            break;
        default:
            break;
        }
    }
    return count;
}

void VandorFrame::ApplyDefaultFuses()
{
    // Zeroed, so unused entries carry null panels.
    DefaultFuse defaults[4] = {};
    const int count = DefaultFuses(defaults);
    // A panel is labelled once every write of its rating went out: a write cut short leaves the rest of the
    // layout, and the labels, as the controller holds them.
    int written = 0;
    // Labels only the entries before written. If the entry at index 1 throws, only defaults[0]
    // gets its label.
    const auto labelWritten = [&] {
        for (int i = 0; i < written; ++i)
            if (defaults[i].panel)
                defaults[i].panel->SetFuseLabel(FuseLabel(defaults[i].amps));
    };
    try {
        for (; written < count; ++written)
            SetChannelFuse(defaults[written].role, defaults[written].amps);
    } catch (const zelutil::IOException& e) {
        labelWritten();
        // The error is passed on only while connected; otherwise it ends here quietly.
        if (serialNumber != 0)
            throw zelutil::IOException(MessageOf(e), e.getCode());
        return;
    }
    labelWritten();
}

// Shows the default ratings without writing to the controller. Each channel of a role takes its
// panel's label.
void VandorFrame::ShowDefaultFuseLabels()
{
    DefaultFuse defaults[4] = {};
    const int count = DefaultFuses(defaults);
    for (int i = 0; i < count; ++i) {
        const wxString label = FuseLabel(defaults[i].amps);
        const unsigned channels = ChannelsOfRole(defaults[i].role);
        for (int channel = 0; channel < 4; ++channel)
            if (channels & (1u << channel))
                knownFuseLabels[channel] = label;
        if (defaults[i].panel)
            defaults[i].panel->SetFuseLabel(label);
    }
}

void VandorFrame::ShowFuseState(PanelBase* panel, bool tripped, const char* message)
{
    if (!panel)
        return;
    if (!tripped) {
        panel->ShowFuseWarning(false);
        return;
    }
    // The message is logged only when the warning first appears, not on every poll while the fuse
    // stays tripped.
    if (!panel->IsFuseWarningShown())
        wxLogMessage("%s", message);
    panel->ShowFuseWarning(true);
}

void VandorFrame::UpdateFuseStates()
{
    bool s[4];
    // The fuse states come from the Diagnostics dialog's last measurements, which polling
    // refreshes just before this call.
    for (int channel = 0; channel < 4; ++channel)
        s[channel] = diagnosticsDialog->GetFuseState(channel) != 0;
    if (IsVestorVariant()) {
        ShowFuseState(vestorAuxLights1Panel, s[0], "Channel 1 fused (Aux lights 1).");
        ShowFuseState(vestorHornPanel, s[1], "Channel 2 fused (Horn).");
        ShowFuseState(vestorBrakePanel, s[2], "Channel 3 fused (Brake Light).");
        ShowFuseState(vestorAuxLights2Panel, s[3], "Channel 4 fused (Aux lights 2).");
        return;
    }
    auto config = connectedDevice.GetCurrentConfiguration();
    if (!config)
        return;
    switch (config->GetOutputAssignment()) {
    case 0:
        // Aux lights use channels 0 and 1 here, matching row 0 of kStandardChannels, so either
        // tripped channel warns.
        ShowFuseState(auxLightsPanel, s[0] || s[1], "Channel 1 and/or 2 fused (Aux lights).");
        ShowFuseState(brakePanel, s[2], "Channel 3 fused (Brake).");
        ShowFuseState(accessoryPanel, s[3], "Channel 4 fused (Accessory).");
        break;
    case 1:
        ShowFuseState(hornPanel, s[0], "Channel 1 fused (Horn).");
        ShowFuseState(accessoryPanel, s[1], "Channel 2 fused (Accessory).");
        ShowFuseState(auxLightsPanel, s[2] || s[3], "Channel 3 and/or 4 fused (Aux lights).");
        break;
    case 2:
        ShowFuseState(hornPanel, s[0], "Channel 1 fused (Horn).");
        ShowFuseState(auxLightsPanel, s[1], "Channel 2 fused (Aux lights).");
        ShowFuseState(brakePanel, s[2], "Channel 3 fused (Brakelight).");
        ShowFuseState(accessoryPanel, s[3], "Channel 4 fused (Accessory).");
        break;
    case 3:
        // Under assignment 3 the horn is on channel index 1 (mask 0b0010), so s[1] goes to the
        // horn and s[0] to the aux lights.
        ShowFuseState(hornPanel, s[1], "Channel 2 fused (Horn).");
        ShowFuseState(auxLightsPanel, s[0], "Channel 1 fused (Aux lights).");
        ShowFuseState(brakePanel, s[2], "Channel 3 fused (Brakelight).");
        ShowFuseState(accessoryPanel, s[3], "Channel 4 fused (Accessory).");
        break;
    default:
        break;
    }
}

void VandorFrame::RefreshBrakeModeHint()
{
    // Only non-Vestor layouts have brakePanel, and it may be null.
    if (!IsVestorVariant() && brakePanel)
        brakePanel->UpdateModeHint();
}
