// The 200 ms connection state machine: the tick, the timer, and the polling road that makes sure the same
// controller is still there and polls it.
#include "app/Diagnostics.h"
#include "app/SplashScreen.h"
#include "app/VandorApp.h"
#include "app/VandorFrame.h"
#include "link/CLinkException.h"
#include "link/Response.h"
#include "util/Exception.h"
#include "util/IOException.h"

#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

uint32_t VandorFrame::SerialFromReply(const qorcode::Response& reply)
{
    return (static_cast<uint32_t>(reply.at(2)) << 24) | (static_cast<uint32_t>(reply.at(3)) << 16) |
           (static_cast<uint32_t>(reply.at(4)) << 8) | static_cast<uint32_t>(reply.at(5));
}

wxString VandorFrame::MessageOf(const zelutil::Exception& e)
{
    return wxString::FromUTF8(e.what());
}

void VandorFrame::OnConnectionTimer(wxTimerEvent&)
{
    ticked = true;
    UpdateStatusBanner();
    if (serialNumber != 0)
        PollConnectedDevice();
    else if (!SplashHasBoxOpen())
        IdentifyDevice();
}

bool VandorFrame::SplashHasBoxOpen() const
{
    // While the splash screen is up every box is its own: the main window is hidden. The box stays on top and
    // modal, and a main window shown behind it would take no clicks while the box's owner is gone: the controller
    // is connected once the box is closed.
    const SplashScreen* splash = wxGetApp().GetSplashScreen();
    return splash && splash->IsShown() && wxGetApp().ModalBoxesUp() > 0;
}

void VandorFrame::FirstAttempt()
{
    // A tick that came first, or a stopped timer, leaves nothing to do.
    if (ticked || !connectionTimer.IsRunning())
        return;
    wxTimerEvent event(connectionTimer);
    OnConnectionTimer(event);
}

void VandorFrame::RestartTimer()
{
    connectionTimer.Start(200, wxTIMER_CONTINUOUS);
}

void VandorFrame::StopTimer()
{
    connectionTimer.Stop();
}

void VandorFrame::ExitApplication()
{
    Close(false);
    wxGetApp().Exit();
}

void VandorFrame::SetSplashStatus(const wxString& text)
{
    SplashScreen* splash = wxGetApp().GetSplashScreen();
    if (splash && splash->statusText && splash->statusText->GetLabel() != text)
        splash->statusText->SetLabel(text);
}

wxString VandorFrame::FormatWithVersions(const wxString& format) const
{
    const qorcode::DeviceVersions& v = deviceVersions;
    return wxString::Format(format, v.numberB, v.versionCMajor, v.versionCMinor, v.versionAMajor, v.versionAMinor,
                            v.versionDMajor, v.versionDMinor);
}

wxString VandorFrame::VersionLine() const
{
    return FormatWithVersions(wxT("%d - %d.%d - %d.%d - %d.%d"));
}

// ---- polling road ----

void VandorFrame::PollConnectedDevice()
{
    if (deviceInterface.getPort() == nullptr) {
        DropConnection(DropKeepsPort);
        return;
    }
    if (pollingPaused)
        return;

    try {
        const qorcode::Response reply = deviceInterface.getSerialNumber();
        const uint32_t current = SerialFromReply(reply);
        if (current != serialNumber) {
            const uint32_t previous = serialNumber;
            DropConnection(DropKeepsPort);
            wxLogError("Serial Number change - old: %u new: %u", previous, current);
            // Shown with the timer running: the new controller may be identified before they are closed.
            wxMessageBox(wxT("Device changed!"), _("Warning"), wxOK | wxICON_ERROR, nullptr);
            wxMessageBox(wxT("New device detected, will attempt to reconnect..."), _("Warning"), wxOK | wxICON_ERROR,
                         nullptr);
            readFailureCount = 0;
            return;
        }
        // Only consecutive failures end a connection.
        readFailureCount = 0;
    } catch (const qorcode::CLinkException& e) {
        wxLogError("Error reading serial number: %s", MessageOf(e));
        if (++readFailureCount >= 3) {
            DropConnection(DropKeepsPort);
            return;
        }
    } catch (const zelutil::IOException& e) {
        DropConnection(DropKeepsPort | DropClearsFuses, &e);
        return;
    }

    diagnosticsDialog->RefreshMeasurements();
    UpdateFuseStates();

    if (deviceVersions.versionAMinor < 18)
        return; // older firmware reports no fault code

    try {
        const uint32_t code = connectedDevice.CheckConfigurationFault();
        if (code == 0) {
            faultHandled = false;
            return;
        }
        if (faultHandled)
            return;
        wxLogError("Configuration fault detected: %d", static_cast<int>(code));
        faultHandled = true;
        StopTimer();
        ActOnFaultCode(code);
    } catch (const zelutil::Exception& e) {
        // Fault handling may have stopped the timer; the next ticks must connect again.
        DropConnection(DropClearsFuses | DropRestartsTimer, &e);
    }
}
