// The identification road of the connection state machine: open the controller, identify and check it, load its
// configuration and show the window.
#include "app/SplashScreen.h"
#include "app/VandorApp.h"
#include "app/VandorFrame.h"
#include "app/config/DeviceConfiguration.h"
#include "link/Response.h"
#include "util/Exception.h"
#include "util/IOException.h"

#include <wx/log.h>
#include <wx/msgdlg.h>

void VandorFrame::IdentifyDevice()
{
    try {
        hidPort.Open();
    } catch (const zelutil::IOException&) {
        if (connectFailureCount != 0) {
            wxLogMessage("Device disconnected.");
            connectFailureCount = 0;
        }
        SetSplashStatus(wxEmptyString);
        return;
    }
    deviceInterface.setPort(&hidPort);
    if (connectFailureCount == 0)
        wxLogMessage("Successfully connected to device");
    faultHandled = false;

    if (!ReadIdentity() || !ReadProductId())
        return;
    SetSplashStatus(_("Connecting..."));
    if (!CheckFaultWhileConnecting() || !LoadConfiguration() || !RestoreAfterUpdate() || !CheckFirmware())
        return;
    CompleteConnection();
}

bool VandorFrame::ReadIdentity()
{
    qorcode::Response reply;
    try {
        reply = deviceInterface.getSerialNumber();
    } catch (const zelutil::IOException& e) {
        if (connectFailureCount == 0)
            wxLogError("Unable to read serial number: %s", MessageOf(e));
        ++connectFailureCount;
        if (BootloaderAnswers()) {
            // Often an accepted update whose image was cut short: finishing it must still bring the user's
            // settings back.
            OfferRecovery(PendingWriteBack::Keep);
            return false;
        }
        DropConnection();
        if (connectFailureCount == 10) {
            StopTimer();
            wxMessageBox(wxT("Unable to communicate with device. If the problem persists, please send your log "
                             "files to vuCAN support."),
                         _("Error"), wxOK | wxICON_ERROR, nullptr);
            RestartTimer();
        }
        if (connectFailureCount % 10 == 0) {
            StopTimer();
            RestartTimer();
        }
        return false;
    }

    serialNumber = SerialFromReply(reply);
    const wxString serialDigits = wxString::Format(wxT("%.6u"), serialNumber);
    serialText = wxString::Format(wxT("VU%.1u %s %s"), static_cast<unsigned>(reply.at(0)), serialDigits.Left(3),
                                  serialDigits.Right(3));
    connectFailureCount = 0;
    readFailureCount = 0;
    wxLogMessage("Serial number: %s", serialText);

    try {
        deviceInterface.getVersions(deviceVersions);
    } catch (const zelutil::Exception& e) {
        ExitAfterError(e);
        return false;
    }
    wxLogMessage("Version details: %s", VersionLine());
    return true;
}

// An update that stopped mid-image leaves the controller in its bootloader, which ignores the serial-number
// request but answers its own frames; an application never answers those.
bool VandorFrame::BootloaderAnswers()
{
    const int readTimeout = hidPort.getReadTimeout();
    hidPort.setTimeouts(250, 250);
    bool answered = false;
    try {
        const unsigned state = deviceInterface.getBootloaderState();
        wxLogMessage("Bootloader state: %u", state);
        answered = true;
    } catch (const zelutil::Exception&) {
        // no answer in time: not a bootloader
    }
    hidPort.setTimeouts(readTimeout, readTimeout);
    if (answered)
        deviceVersions = qorcode::DeviceVersions(); // none could be read
    return answered;
}

bool VandorFrame::ReadProductId()
{
    try {
        connectedDevice.ReadProductId();
        return true;
    } catch (const zelutil::Exception& e) {
        wxLogError("%s", MessageOf(e));
        OfferRecovery(PendingWriteBack::Drop);
        return false;
    }
}

bool VandorFrame::CheckFaultWhileConnecting()
{
    if (deviceVersions.versionAMinor < 18)
        return true;
    uint32_t code = 0;
    try {
        code = connectedDevice.CheckConfigurationFault();
    } catch (const zelutil::Exception& e) {
        DropConnection(0, &e);
        return false;
    }
    if (code == 0)
        return true;
    wxLogError("Configuration fault detected: %d", static_cast<int>(code));
    if (code == 7 || code == 8)
        return true; // the first connected tick acts on these
    faultHandled = true;
    StopTimer();
    try {
        ActOnFaultCode(code);
    } catch (const zelutil::Exception& e) {
        // Fault handling may have stopped the timer; the next ticks must connect again.
        DropConnection(DropRestartsTimer, &e);
    }
    return false;
}

bool VandorFrame::LoadConfiguration()
{
    try {
        connectedDevice.CreateConfiguration();
    } catch (const zelutil::Exception& e) {
        if (connectedDevice.GetCurrentConfiguration())
            throw; // the hardware definition could not be read: the last-chance handler decides
        // A product without a configuration of its own is refused, never served with another's settings.
        ExitAfterError(e);
        return false;
    }
    try {
        connectedDevice.GetCurrentConfiguration()->LoadFromDevice();
    } catch (const zelutil::Exception& e) {
        ExitAfterError(e);
        return false;
    }
    return true;
}

bool VandorFrame::RestoreAfterUpdate()
{
    if (!restoreAfterUpdate)
        return true;
    restoreAfterUpdate = false;
    if (deviceVersions.versionAMinor == updateVersionAMinor && deviceVersions.versionDMinor == updateVersionDMinor)
        return true;
    wxLogMessage("Restoring previous configuration.");
    try {
        connectedDevice.RestorePreviousConfiguration();
        return true;
    } catch (const zelutil::Exception& e) {
        wxLogError("%s", MessageOf(e));
        StopTimer();
        wxMessageBox(wxT("Unable to restore previous settings after update. Please reconfigure your settings "
                         "manually."),
                     _("Error"), wxOK | wxICON_ERROR, nullptr);
        wxLogError("Error restoring configuration after update. Restoring defaults.");
        try {
            deviceInterface.restoreDefaults();
        } catch (const zelutil::Exception& failure) {
            wxLogError("%s", MessageOf(failure));
        }
        DropConnection(DropRestartsTimer);
        return false;
    }
}

bool VandorFrame::CheckFirmware()
{
    try {
        CheckFirmwareVersion();
        return true;
    } catch (const zelutil::Exception& verdict) {
        StopTimer();
        wxLogError("%s", MessageOf(verdict));
        ActOnFirmwareVerdict(verdict);
        return serialNumber != 0;
    }
}

void VandorFrame::ExitAfterError(const zelutil::Exception& e)
{
    StopTimer();
    DropConnection();
    wxLogError("%s", MessageOf(e));
    wxMessageBox(MessageOf(e) + wxT(" ") + _("Application will exit."), _("Warning"), wxOK | wxICON_ERROR, nullptr);
    ExitApplication();
}

void VandorFrame::CompleteConnection()
{
    // This connection's build reads every rating afresh; none of an earlier one stands for it.
    for (wxString& label : knownFuseLabels)
        label.clear();
    BuildChannelPanels();
    ShowConnectionState(true);
    ShowMeasuredState();
    SplashScreen* splash = wxGetApp().GetSplashScreen();
    if (splash && splash->IsShown())
        splash->Close(false);
    Show();
}
