// The main window's menu and its entries, and the write-back of changed settings.
#include "app/AppSettings.h"
#include "app/Diagnostics.h"
#include "app/VandorApp.h"
#include "app/VandorFrame.h"
#include "app/config/DeviceConfiguration.h"
#include "link/CLinkException.h"
#include "link/DeliveryWatch.h"
#include "panels/Advanced.h"
#include "panels/OutputMapping.h"
#include "panels/WheelForwarding.h"
#include "platform/OpenFolder.h"
#include "util/IOException.h"
#include "util/MClock.h"

#include "SupportContact.h"

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/scrolwin.h>
#include <wx/stdpaths.h>

#include <optional>
#include <utility>

void VandorFrame::PostSettingsChanged()
{
    wxCommandEvent event(EVT_SETTINGS_CHANGED, 0);
    GetEventHandler()->AddPendingEvent(event);
}

void VandorFrame::OnUpdateDeviceSettings(wxCommandEvent&)
{
    // A channel configuration ends with this write, whatever else it carries: its change began at the dialog's OK.
    const DeliveryWatch change = std::exchange(mappingInFlight, std::nullopt).value_or(WatchDelivery());
    if (serialNumber == 0)
        return;
    const auto configuration = connectedDevice.GetCurrentConfiguration();
    if (!configuration)
        return;
    // Every port or frame failure (a checksum failure, say) takes the road of a link failure: otherwise the
    // window would show a setting that the controller never got.
    try {
        configuration->ApplyChanges();
        return;
    } catch (const zelutil::IOException&) {
    }
    try {
        configuration->ApplyChanges();
    } catch (const zelutil::IOException& e) {
        if (change.AnythingMayHaveArrived()) {
            // Part of the write, of either attempt, may be on the controller: nothing was reverted.
            wxLogError("%s", MessageOf(e));
            ReportChangeCutShort(change);
            return;
        }
        DropConnection();
        wxMessageBox(wxT("There was a problem updating settings on the device. Please check your USB connection. "
                         "Reverting to previous valid settings."),
                     _("Warning"), wxOK | wxICON_ERROR | wxCENTRE, nullptr);
    }
}

bool VandorFrame::IsVestorVariant()
{
    return connectedDevice.IsVestorProduct();
}

void VandorFrame::OnMenuButton(wxCommandEvent&)
{
    PopupMenu(&popupMenu, ScreenToClient(wxGetMousePosition()));
}

void VandorFrame::OnChildMouseWheel(wxMouseEvent& event)
{
    // The panel list scrolls wherever the wheel is turned over the frame.
    ScrollListByWheel(scrolledArea, event);
    event.Skip(false);
}

void VandorFrame::OnChildFocus(wxChildFocusEvent&)
{
    // The windows below have handled it on its way up; the frame's own handling would move the focus again.
}

void VandorFrame::OnDiagnostics(wxCommandEvent&)
{
    diagnosticsDialog->Show();
}

void VandorFrame::OnExtraSettings(wxCommandEvent&)
{
    if (!IsConnected() || !connectedDevice.GetCurrentConfiguration())
        return; // offered only while connected
    advancedDialog->LoadSettings();
    advancedDialog->Show();
}

namespace {

/// Whatever way "Channel Configuration" ends, polling runs again, the timer is back and the dialog is gone; an
/// error still goes on to the main loop's handling.
class ChannelConfigurationEnd {
public:
    ChannelConfigurationEnd(VandorFrame& frame, bool timerHeld) : frame(frame), timerHeld(timerHeld) {}
    ~ChannelConfigurationEnd()
    {
        frame.ResumeDevicePolling();
        delete outputMappingDialog;
        outputMappingDialog = nullptr;
        if (timerHeld)
            frame.RestartTimer();
    }
    ChannelConfigurationEnd(const ChannelConfigurationEnd&) = delete;
    ChannelConfigurationEnd& operator=(const ChannelConfigurationEnd&) = delete;

private:
    VandorFrame& frame;
    bool timerHeld;
};

} // namespace

void VandorFrame::OnChannelConfiguration(wxCommandEvent&)
{
    if (!IsConnected() || !connectedDevice.GetCurrentConfiguration())
        return; // offered only while connected
    outputMappingDialog = new OutputMapping(this, 0, wxDefaultPosition, wxDefaultSize);
    // No tick may run (and rebuild the panels) inside the dialog's loop.
    const ChannelConfigurationEnd end(*this, HoldTimer());
    // The change goes out from the dialog's OK on (a three-wire model's wiring first), command by command.
    const DeliveryWatch change = WatchDelivery();
    outputMappingDialog->LoadSettings();
    const int result = outputMappingDialog->ShowModal();
    if (outputMappingDialog->StoreFailed()) {
        ReportChangeCutShort(change); // the main loop's handling has had the error
        return;
    }
    if (result != wxID_OK)
        return;
    try {
        for (uint8_t channel = 0; channel < 4; ++channel)
            deviceInterface.disableOutput(channel);
        BuildChannelPanels();
        ApplyDefaultFuses();
    } catch (const zelutil::IOException&) {
        // The error goes to the main loop's handling (logged while connected) first. The model holds the new
        // assignment, which the controller never got and no settings write may carry to it later.
        wxGetApp().OnExceptionInMainLoop();
        ReportChangeCutShort(change);
        return;
    }
    // Posted once the fuses are written: a failed fuse write's box would run the write inside its own loop.
    mappingInFlight = change;
    PostSettingsChanged();
}

void VandorFrame::ShowConnectionState(bool connected)
{
    // A change made while not connected would be dropped, yet its control would show it. The panels take none
    // until the next connection builds them anew.
    if (!connected)
        for (wxWindow* panel : scrolledArea->GetChildren())
            panel->Disable();
    for (const long id : {ID_MENU_EXTRASETTINGS, ID_MENU_CHANNELCONFIGURATION})
        if (wxMenuItem* item = popupMenu.FindItem(id))
            item->Enable(connected);
    if (advancedDialog)
        advancedDialog->ShowConnectionState(connected);
    // The Diagnostics would show the last measurements as if they were live.
    if (diagnosticsDialog)
        diagnosticsDialog->ShowConnectionState(connected);
}

void VandorFrame::ReportChangeCutShort(const DeliveryWatch& change)
{
    const wxString message =
        change.AnythingMayHaveArrived()
            ? _("The change did not complete. The settings will be read again at the next connection.")
            : _("The connection to the vuCAN was lost. The change was not stored.");
    // Read afresh at the next connection, the settings shown are the controller's again.
    DropConnection();
    const bool timerHeld = HoldTimer();
    wxMessageBox(message, _("Error"), wxOK | wxICON_ERROR | wxCENTRE, nullptr);
    if (timerHeld)
        RestartTimer();
}

void VandorFrame::DropConnection(unsigned how, const zelutil::Exception* readError)
{
    serialNumber = 0;
    ShowConnectionState(false);
    if (!(how & DropKeepsPort))
        hidPort.Close();
    if (readError) {
        wxLogError("Read error occurred: %s", MessageOf(*readError));
        wxLogMessage("Device disconnected");
    }
    if (how & DropClearsFuses) {
        diagnosticsDialog->ClearFuseStates();
        UpdateFuseStates();
    }
    if (how & DropRestartsTimer)
        RestartTimer();
}

namespace {

// How often the log folder's launcher is looked at while the exit waits for it.
constexpr unsigned kLauncherLookMicros = 20000;

// Without a file manager the user still needs to know where the files are.
void ReportUnopenedLogFolder(const wxString& folder)
{
    wxLogError("Failed to open log folder: %s", folder);
    wxMessageBox(wxString::Format(_("The log folder could not be opened.\n\nYou will find the log files in this "
                                    "folder:\n%s"),
                                  folder),
                 _("Error"), wxOK | wxICON_ERROR | wxCENTRE, nullptr);
}

} // namespace

void VandorFrame::ShowLogUploadInstructions(AfterLogUpload then)
{
    wxMessageBox(wxString(wxT("Upload logs:\n\nUpon closing this dialog, the vuCAN configuration Tool log folder "
                              "will be opened automatically.\n\nPlease add all the log files to an archive (zip) "
                              "and send an e-mail to ")) +
                     wxString::FromUTF8(kSupportContact) + wxT(" with the archive attached."),
                 _("Contact support"), wxOK | wxICON_INFORMATION | wxCENTRE, nullptr);

    const wxString folder = wxStandardPaths::Get().GetUserDataDir();
    if (!wxDirExists(folder)) {
        wxLogError("Failed to open data directory!");
        wxMessageBox(wxT("Failed to open log folder!"), _("Error"), wxOK | wxICON_ERROR | wxCENTRE, nullptr);
        return;
    }
    const platform::OpenFolder opener;
    if (then == AfterLogUpload::GoOn) {
        opener.OpenOrReport(folder, [folder] { ReportUnopenedLogFolder(folder); });
        return;
    }
    // No event loop is left to hear of the launcher's end after the exit.
    zelutil::MClock& clock = zelutil::getClock();
    const int64_t until = clock.nowMillis() + kLogFolderWaitMillis;
    const auto pause = [&clock, until] {
        if (clock.nowMillis() >= until)
            return false;
        clock.sleepMicroseconds(kLauncherLookMicros);
        return true;
    };
    if (opener.OpenAndWait(folder, pause) == platform::OpenFolder::Outcome::Failed)
        ReportUnopenedLogFolder(folder);
}

void VandorFrame::OnUploadLogs(wxCommandEvent&)
{
    ShowLogUploadInstructions();
}

wxString VandorFrame::AboutText()
{
    const wxString title = _(appsettings::kTitle);
    wxString text;
    if (IsVestorVariant())
        text = wxString::Format(wxT("%s v%s\n\nCustomized for\nVESTOR Torvik\u2122 Accessory Manager\n%s\n\n%s"),
                                title, appVersion, wxString::FromUTF8(appsettings::kResellerWebAddress),
                                wxString::FromUTF8(appsettings::kCopyright));
    else
        text = wxString::Format(wxT("%s v%s\n\n%s\n%s"), title, appVersion,
                                wxString::FromUTF8(appsettings::kCopyright),
                                wxString::FromUTF8(appsettings::kWebAddress));
    if (serialNumber != 0) {
        text += wxT("\n\nVersion details:\n\n") + VersionLine();
        text += wxString::Format(wxT("\n\nSerial: %s\n\n"), serialText);
        const wxString model = connectedDevice.GetVehicleModelName();
        if (!model.empty())
            text += wxString::Format(wxT("Variant: %s"), model);
    }
    return text;
}

void VandorFrame::OnAbout(wxCommandEvent&)
{
    wxMessageDialog dialog(this, AboutText(), wxT("About"), wxOK | wxCENTRE);
    dialog.SetOKLabel(wxT("Close"));
    dialog.ShowModal();
}

void VandorFrame::OnClose(wxCloseEvent&)
{
    // The frame is destroyed in the application's shut-down.
    wxGetApp().Exit();
}
