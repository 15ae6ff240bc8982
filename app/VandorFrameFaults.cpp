// What the connection state machine does about the controller's configuration faults and the firmware check's
// verdicts, and the hand-over to the firmware update.
#include "app/FirmwareTables.h"
#include "app/VandorFrame.h"
#include "app/config/DeviceConfiguration.h"
#include "update/ui/CUpdater.h"
#include "util/Exception.h"

#include <wx/log.h>
#include <wx/msgdlg.h>

// Every caller stops the timer before calling this, so each case decides whether ticks resume. An
// exception thrown here reaches the caller, which drops the connection and restarts the timer.
// Codes 7 and 8 keep the connection. Code 6 reconnects. Codes 1 to 3 go to recovery. Any other
// code ends the application.
void VandorFrame::ActOnFaultCode(uint32_t code)
{
    // Read before the switch, but only codes 7 and 8 use it.
    const uint32_t product = connectedDevice.GetProductId();
    switch (code) {
    case 6:
        wxMessageBox(FormatWithVersions(_("Unable to read configuration.\n\nThe application will attempt to restore "
                                          "default settings. If the problem persists, please disconnect the vuCAN "
                                          "and send your logs to vuCAN support. \n\nVersions detected: %d - %d.%d - "
                                          "%d.%d - %d.%d")),
                     _("Error"), wxOK | wxICON_ERROR, this);
        deviceInterface.restoreDefaults();
        // Closing the port and restarting the timer makes the next tick identify the controller
        // again and load the settings it now holds.
        DropConnection(DropRestartsTimer);
        return;
    case 7:
        // Only products 0, 4 and 9 get this box; any other product resumes polling without a word.
        if (product == 0 || product == 4 || product == 9)
            wxMessageBox(wxT("The vuCAN did not detect any CAN bus data. Please ensure that your vuCAN is connected "
                             "to the correct connector and then cycle ignition. If the problem persists, please "
                             "contact support."),
                         _("Warning"), wxOK | wxICON_ERROR, nullptr);
        // The connection stays up, and faultHandled is still set, so polling ignores this code
        // until the controller reports 0 again.
        RestartTimer();
        return;
    case 8: {
        wxLogError("Missing CAN IDs, logging list of untriggered filters:");
        const unsigned count = connectedDevice.GetUntriggeredFilterCount();
        const uint8_t* filters = connectedDevice.GetUntriggeredFilters();
        for (unsigned i = 0; i < count; ++i)
            wxLogError("%d", static_cast<int>(filters[i]));
        const auto configuration = connectedDevice.GetCurrentConfiguration();
        // A single untriggered filter 26 on product 2, 8 or 10 is handled by disabling that filter
        // rather than warning the user.
        if (count == 1 && filters[0] == 26 && (product == 2 || product == 8 || product == 10) && configuration)
            configuration->DisableFilter26();
        else
            wxMessageBox(wxT("The vuCAN did not detect all of the expected data. Some features may not work. Please "
                             "cycle ignition and if the problem persists, please send your logs to support."),
                         _("Warning"), wxOK | wxICON_ERROR, nullptr);
        RestartTimer();
        return;
    }
    case 1:
    case 2:
    case 3: {
        // Marks the controller disconnected but keeps the port open while the box is up; the plain
        // drop after it closes the port before the updater or the exit. Neither path restarts the
        // timer.
        DropConnection(DropKeepsPort);
        const int answer = AskForRecovery();
        DropConnection();
        if (answer == wxYES)
            HandOverToUpdater();
        else
            ExitApplication();
        return;
    }
    default: {
        const int answer = wxMessageBox(
            FormatWithVersions(_("There is an internal problem with your vuCAN.\n\nPlease disconnect the vuCAN from "
                                 "the vehicle and the computer, restart the software and reconnect the vuCAN. If the "
                                 "problem persists, please send your logs to vuCAN support. Would you like to send "
                                 "your logs now? \n\nVersions detected: %d - %d.%d - %d.%d - %d.%d")),
            _("Error"), wxYES_NO | wxICON_ERROR, this);
        // AfterLogUpload::Exit makes the instructions wait for the folder's launcher, since the
        // application exits right after.
        if (answer == wxYES)
            ShowLogUploadInstructions(AfterLogUpload::Exit); // the "Upload logs" action, told in full before the exit
        DropConnection();
        ExitApplication();
        return;
    }
    }
}

int VandorFrame::AskForRecovery()
{
    // Returns wxYES or wxNO; callers act only on wxYES.
    return wxMessageBox(FormatWithVersions(_("There is an internal problem with your vuCAN.\n\nWould you like to "
                                             "attempt recovery now?\n\nVersions detected: %d - %d.%d - %d.%d - "
                                             "%d.%d")),
                        _("Device recovery"), wxYES_NO | wxICON_ERROR, this);
}

void VandorFrame::OfferRecovery(PendingWriteBack pending)
{
    StopTimer();
    DropConnection();
    if (AskForRecovery() == wxYES) {
        // Keep leaves restoreAfterUpdate as it is, so an earlier accepted update still brings the
        // saved settings back after this recovery. Drop clears it.
        if (pending == PendingWriteBack::Drop)
            restoreAfterUpdate = false;
        HandOverToUpdater();
    } else {
        ExitApplication();
    }
}

void VandorFrame::ActOnFirmwareVerdict(const zelutil::Exception& verdict)
{
    const wxString message = wxString::FromUTF8(verdict.what());
    switch (verdict.getCode()) {
    // When the answer is No, serialNumber is still set, so CheckFirmware's caller goes on to
    // complete the connection.
    case firmware::UpdateRecommended:
        if (wxMessageBox(message, wxT(" "), wxYES_NO | wxICON_INFORMATION, this) == wxYES) {
            AcceptUpdate();
        } else {
            RestartTimer();
        }
        return;
    case firmware::UpdateCompulsory:
        // Dropped before the box, so the connection is never completed, whichever answer is given.
        DropConnection(DropKeepsPort);
        if (wxMessageBox(message, wxT(" "), wxYES_NO | wxICON_INFORMATION, this) == wxYES) {
            AcceptUpdate();
        } else {
            DropConnection();
            ExitApplication();
        }
        return;
    case firmware::ToolTooOld:
        DropConnection(DropKeepsPort);
        wxMessageBox(message, wxT(" "), wxOK | wxICON_ERROR, this);
        DropConnection();
        ExitApplication();
        return;
    default:
        // Not a verdict of the check: drop the connection and let the next ticks try again.
        DropConnection(DropRestartsTimer);
        return;
    }
}

void VandorFrame::AcceptUpdate()
{
    // The controller is marked disconnected first, but the port stays open so the configuration
    // can still be saved from it.
    DropConnection(DropKeepsPort);
    restoreAfterUpdate = true;
    // RestoreAfterUpdate later compares these minors with the new ones. If both are equal, the
    // update changed nothing and no restore is made.
    updateVersionAMinor = deviceVersions.versionAMinor;
    updateVersionDMinor = deviceVersions.versionDMinor;
    connectedDevice.SavePreviousConfiguration();
    DropConnection();
    HandOverToUpdater();
}

void VandorFrame::HandOverToUpdater()
{
    // The timer stays stopped and the port closed: the update client opens the controller itself and calls
    // RestartTimer when its dialog goes.
    updater->CheckForUpdates();
}
